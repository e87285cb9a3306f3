// kelvarondis-tool decode: any bytes as the article file. Only a PNG or PCX picture is
// refused; anything else is decoded, line by line, into one text line for each line the
// loader's rules find.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_machine.h"
#include "tools/file_kinds.h"
#include "tools/verbs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FILE* const devnull = std::fopen("/dev/null", "w");
  namespace fs = std::filesystem;
  std::error_code ec;
  // The text goes to memory where it can: decode flushes its output to the disk, which on
  // a disk takes longer than the decoding.
  static const std::string text_dir = fs::is_directory("/dev/shm", ec)
                                          ? "/dev/shm/kv-fuzz-decode-" + std::to_string(::getpid())
                                          : kvfuzz::IssueDir();
  static const struct Cleanup {
    Cleanup() {
      std::error_code ignored;
      fs::create_directories(text_dir, ignored);
    }
    ~Cleanup() {
      std::error_code ignored;
      if (text_dir != kvfuzz::IssueDir()) fs::remove_all(text_dir, ignored);
    }
  } cleanup;
  const std::string article = kvfuzz::IssueDir() + "/IN.DAT", text = text_dir + "/out.txt";
  std::remove(text.c_str());
  kvfuzz::WriteIssueFile("IN.DAT", data, size);
  FILE* const saved = stderr;
  stderr = devnull;
  const int rc = tool::VerbDecode({article, text});
  stderr = saved;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (tool::PictureKind(bytes.substr(0, tool::kKindHeadBytes)) != nullptr) {
    if (rc != 1) std::abort();
    return 0;
  }
  if (rc != 0) std::abort();
  // The line ends of the text: one for each carriage return before the text's end.
  std::size_t ends = 0;
  for (char c : bytes.substr(0, bytes.find('\x1A'))) ends += c == '\r';
  std::ifstream in(text, std::ios::binary);
  const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t newlines = 0;
  for (char c : out) newlines += c == '\n';
  if (newlines != ends) std::abort();
  return 0;
}
