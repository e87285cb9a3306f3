// kelvarondis-tool pcx: any bytes as the PNG. A picture the tool accepts becomes a PCX
// file that the show decodes to a full screen with a palette.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "pictures/pcx_decoder.h"
#include "tools/verbs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FILE* const devnull = std::fopen("/dev/null", "w");
  const std::string dir = kvfuzz::IssueDir();
  const std::string png = dir + "/in.png", pcx = dir + "/OUT.PCX";
  std::remove(pcx.c_str());
  kvfuzz::WriteIssueFile("in.png", data, size);
  FILE* const saved = stderr;
  stderr = devnull;
  const int rc = tool::VerbPcx({png, pcx});
  stderr = saved;
  if (rc != 0) {
    if (rc != 1) std::abort();
    return 0;
  }
  std::ifstream in(pcx, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> screen(pictures::kScreenBytes);
  pictures::Palette palette{};
  if (!pictures::DecodePcxFile(file, screen, palette)) std::abort();
  return 0;
}
