// kelvarondis-tool encode: any bytes as the text. A text the encoder accepts decodes to a
// text that encodes to the same article file again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "tools/verbs.h"

namespace {

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The verbs' messages are not wanted while fuzzing; the sanitizers write to the
// descriptor directly and are still heard.
int Quietly(int (*verb)(const tool::Args&), const tool::Args& args) {
  static FILE* const devnull = std::fopen("/dev/null", "w");
  FILE* const saved = stderr;
  stderr = devnull;
  const int rc = verb(args);
  stderr = saved;
  return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = kvfuzz::IssueDir();
  const std::string text = dir + "/in.txt", article = dir + "/OUT.DAT";
  const std::string again = dir + "/again.txt", article2 = dir + "/OUT2.DAT";
  std::remove(article.c_str());
  kvfuzz::WriteIssueFile("in.txt", data, size);
  const int rc = Quietly(tool::VerbEncode, {text, article});
  if (rc != 0) {
    if (rc != 1) std::abort();
    if (access(article.c_str(), F_OK) == 0) std::abort();  // a refused text leaves no file
    return 0;
  }
  if (Quietly(tool::VerbDecode, {article, again}) != 0) std::abort();
  if (Quietly(tool::VerbEncode, {again, article2}) != 0) std::abort();
  if (ReadBack(article) != ReadBack(article2)) std::abort();
  return 0;
}
