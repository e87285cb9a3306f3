// Small helpers for the screen tests: a fresh machine with the reader's settings in a
// known state, and whole-screen snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/video_memory.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace screentest {

using Snapshot = std::array<std::uint8_t, pc::kTextScreenBytes>;

inline void Prepare(std::uint8_t screen_mode = settings::kModeColour, const std::string& script = "",
                    pc::MachineConfig config = {}) {
  kvtest::StartMachine(script, config);
  screen::SetAdapterFlag(screen::kAdapterColour);
  screen::SetMousePresent(false);
  settings::Settings().screen_mode = screen_mode;
  settings::BuildDefaultColours();
}

inline Snapshot Take() {
  Snapshot s{};
  auto seg = pc::Segment(screen::VideoSegment());
  for (int i = 0; i < pc::kTextScreenBytes; ++i) s[i] = seg[i];
  return s;
}

// Every cell a different character and attribute, so that any change shows.
inline void FillDistinct() {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      screen::StoreChar(r, c, static_cast<std::uint8_t>(r * 7 + c));
      screen::StoreAttr(r, c, static_cast<std::uint8_t>(r * 13 + c * 3));
    }
}

inline std::string RowChars(int row, int first = 1, int last = 80) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(screen::CharAt(row, c)));
  return s;
}

}  // namespace screentest
