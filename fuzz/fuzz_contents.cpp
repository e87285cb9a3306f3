// The contents file TARTALOM.TOC: any bytes, with the right check sum appended unless the
// last four bytes already are one (so that mutations reach the table, not only the sum).
// What reads as a table of contents is written back byte for byte (the format has one form
// for each table); everything else is refused with a reason. A table that CheckContents
// passes is what the reader of any issue runs: its menu loop is driven by up to 15 keys
// taken from the input, with no host, so it ends when the keys are used up (or by the exit
// entry, Esc from the root menu, a missing picture). The loop ending by itself in a menu
// without entries is its guard against a walk without input: a finding, as is a spin
// (libFuzzer's timeout).
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "issues/any_issue.h"
#include "issues/contents.h"
#include "issues/issue_table.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "reader/reader_shell.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "settings/settings.h"

namespace {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

bool EndsWithItsCheckSum(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const std::size_t body = bytes.size() - 4;
  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(bytes[body + static_cast<std::size_t>(i)]) << (8 * i);
  return stored == Crc32(bytes.first(body));
}

// Up, Down, Enter and Esc, two bits each of the input's check sum.
void TypeKeys(std::uint32_t bits) {
  constexpr std::array<std::uint8_t, 4> kScans = {pc::kScanUp, pc::kScanDown, pc::kScanEnter, pc::kScanEsc};
  for (int i = 0; i < 15; ++i, bits = (bits >> 2) | (bits << 30))
    pc::input::KeyDown(pc::BiosKey(kScans[bits & 3], pc::KeyShift::Normal));
}

void RunMenus(const issues::IssueContents& contents, std::uint32_t key_bits) {
  issues::UseIssueContents(contents);
  kvfuzz::PowerOnMachine();
  const int code = kvfuzz::RunUntilHalt([key_bits] {
    screen::SetAdapterFlag(screen::kAdapterColour);
    settings::Settings().screen_mode = settings::kModeColour;
    settings::BuildDefaultColours();
    screen::DrawTitleLine();
    screen::DrawBackdrop();
    issues::BuildIssueTable();
    reader::SetCurrentMenu(issues::kRootMenu);
    TypeKeys(key_bits);
    reader::RunMenuLoop();
  });
  if (code != -1) return;  // the keys were used up, or a picture was missing
  const std::uint8_t menu = reader::CurrentMenu();
  if (menu == 0) return;
  for (const issues::ContentsEntry& e : contents.entries)
    if (e.menu == menu) return;  // the exit entry
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (!EndsWithItsCheckSum(bytes)) {
    const std::uint32_t crc = Crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  }
  const issues::ContentsResult r = issues::ReadContents(bytes);
  if (!r.contents) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  if (issues::WriteContents(*r.contents) != bytes) std::abort();
  const std::vector<issues::ContentsProblem> problems = issues::CheckContents(*r.contents);
  for (const issues::ContentsProblem& p : problems)
    if (p.reason.empty()) std::abort();
  if (problems.empty()) RunMenus(*r.contents, Crc32(bytes));
  return 0;
}
