// The settings file: any bytes. A file of at least 266 bytes loads its first 266 (the 262
// colours, the mode, the highlight mask, the alignment, the backdrop style); a shorter one
// fails, keeps the single-byte fields it reached and the default colours. What loads is
// saved back byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "issues/issue_table.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t kFileBytes = settings::kColourTableSize + 4;

std::vector<std::uint8_t> ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(issues::Texts().settings_file);
  kvfuzz::WriteIssueFile(name, data, size);
  kvfuzz::PowerOnMachine();
  bool loaded = false;
  if (kvfuzz::RunUntilHalt([&] { loaded = settings::LoadSettings(); }) != -1) std::abort();
  if (loaded != (size >= kFileBytes)) std::abort();
  const settings::DisplaySettings& s = settings::Settings();
  if (loaded) {
    if (!std::equal(s.colours.begin(), s.colours.end(), data)) std::abort();
    const std::uint8_t* tail = data + settings::kColourTableSize;
    if (s.screen_mode != tail[0] || s.highlight_mask != tail[1] || s.menu_alignment != tail[2] ||
        s.backdrop_style != tail[3])
      std::abort();
    bool saved = false;
    if (kvfuzz::RunUntilHalt([&] { saved = settings::SaveSettings(); }) != -1 || !saved) std::abort();
    const std::vector<std::uint8_t> back = ReadBack(kvfuzz::IssueDir() + "/" + name);
    if (back.size() != kFileBytes || !std::equal(back.begin(), back.end(), data)) std::abort();
  }
  return 0;
}
