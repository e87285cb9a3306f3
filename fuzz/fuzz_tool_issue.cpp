// kelvarondis-tool check and export over issue directories made from the input: the bytes
// are a list of files, each a name chosen from the issue's own (the settings and contents
// files, articles, pictures, the intro's module and picture) and its contents. Both verbs
// must end with exit code 0 or 1, whatever the directory holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "tools/verbs.h"

namespace {

constexpr const char* kNames[] = {
    "RODO9.CFG",    "RADO8.CFG",    "TARTALOM.TOC", "DAT/BEVEZ.DAT", "dat/wanted.dat", "DAT/KRITIKA.DAT",
    "GFX/GFX1.PCX", "GFX/GFX4.PCX", "GFX/GFX6.PCX", "ZELMORI.MOD",   "ZELMORI.PCX",    "DAT/LOVAG1.DAT",
};
constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FILE* const devnull = std::fopen("/dev/null", "w");
  namespace fs = std::filesystem;
  std::error_code ec;
  // The site goes to memory where it can: export flushes what it wrote to the disk, which
  // on a disk takes longer than everything else it does.
  static const std::string site_base = fs::is_directory("/dev/shm", ec)
                                           ? "/dev/shm/kv-fuzz-site-" + std::to_string(::getpid())
                                           : kvfuzz::IssueDir();
  // Removed again when the fuzzer ends.
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(site_base, ignored);
    }
  } cleanup;
  const std::string dir = kvfuzz::IssueDir() + "/issue", out = site_base + "/site";
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  // Each file: a name byte, a 16-bit length, the bytes.
  std::size_t pos = 1;
  while (pos + 3 <= size) {
    const std::string name = kNames[data[pos] % kNameCount];
    std::size_t length = static_cast<std::size_t>(data[pos + 1]) | static_cast<std::size_t>(data[pos + 2]) << 8;
    pos += 3;
    length = std::min(length, size - pos);
    kvfuzz::WriteIssueFile("issue/" + name, data + pos, length);
    pos += length;
  }
  // The first byte: which issue --issue names, if any.
  tool::Args options;
  if (size > 0 && data[0] % 3 == 1) options.push_back("--issue=ix");
  if (size > 0 && data[0] % 3 == 2) options.push_back("--issue=viii");
  FILE* const saved_out = stdout;
  FILE* const saved_err = stderr;
  stdout = devnull;
  stderr = devnull;
  tool::Args check = options, exporting = options;
  check.push_back(dir);
  exporting.push_back(dir);
  exporting.push_back(out);
  const int checked = tool::VerbCheck(check);
  // The module is checked, not rendered: a long song would take export seconds to play.
  fs::remove(dir + "/ZELMORI.MOD", ec);
  const int exported = tool::VerbExport(exporting);
  stdout = saved_out;
  stderr = saved_err;
  if (checked != 0 && checked != 1) std::abort();
  if (exported != 0 && exported != 1) std::abort();
  return 0;
}
