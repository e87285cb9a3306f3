// The colour table and the display settings, their two default schemes, and the 266-byte
// settings file (colour table, screen mode flag, highlight mask, menu alignment, backdrop
// style, in that order, stored as they are).
#include "settings/settings.h"

#include <cstdint>
#include <span>

#include "issues/issue_table.h"
#include "platform/dos.h"

namespace settings {
namespace {

DisplaySettings settings;

struct ClassRange {
  int first, last;
  std::uint8_t colour, mono;
};

// Character classes of the CWI-2 code page and their default attributes.
constexpr std::uint8_t kControlColour = 13, kControlMono = 7;
constexpr std::uint8_t kPunctColour = 3, kPunctMono = 7;
constexpr std::uint8_t kDigitColour = 6, kDigitMono = 7;
constexpr std::uint8_t kShadeColour = 6, kShadeMono = 7;
constexpr std::uint8_t kCapitalColour = 10, kCapitalMono = 15;
constexpr std::uint8_t kSmallColour = 2, kSmallMono = 7;
constexpr std::uint8_t kBoxColour = 14, kBoxMono = 15;
constexpr std::uint8_t kGreekColour = 12, kGreekMono = 7;
constexpr std::uint8_t kOtherColour = 13, kOtherMono = 7;

constexpr ClassRange kClasses[] = {
    // control characters and the space
    {1, 32, kControlColour, kControlMono},
    // punctuation and signs
    {33, 47, kPunctColour, kPunctMono},
    {58, 64, kPunctColour, kPunctMono},
    {91, 96, kPunctColour, kPunctMono},
    {123, 127, kPunctColour, kPunctMono},
    {155, 159, kPunctColour, kPunctMono},
    {166, 166, kPunctColour, kPunctMono},
    {168, 175, kPunctColour, kPunctMono},
    // digits
    {48, 57, kDigitColour, kDigitMono},
    // shades and blocks
    {176, 178, kShadeColour, kShadeMono},
    {219, 223, kShadeColour, kShadeMono},
    // capital letters, the accented ones among them
    {65, 90, kCapitalColour, kCapitalMono},
    {128, 128, kCapitalColour, kCapitalMono},
    {141, 144, kCapitalColour, kCapitalMono},
    {146, 146, kCapitalColour, kCapitalMono},
    {149, 149, kCapitalColour, kCapitalMono},
    {151, 154, kCapitalColour, kCapitalMono},
    {165, 165, kCapitalColour, kCapitalMono},
    {167, 167, kCapitalColour, kCapitalMono},
    // small letters, the accented ones among them
    {97, 122, kSmallColour, kSmallMono},
    {129, 140, kSmallColour, kSmallMono},
    {145, 145, kSmallColour, kSmallMono},
    {147, 148, kSmallColour, kSmallMono},
    {150, 150, kSmallColour, kSmallMono},
    {160, 164, kSmallColour, kSmallMono},
    // box drawing
    {179, 218, kBoxColour, kBoxMono},
    // Greek letters and mathematical signs
    {224, 240, kGreekColour, kGreekMono},
    // other signs
    {241, 255, kOtherColour, kOtherMono},
};

// Entries 256..261: backdrop capitals, small letters, full stop, space, header, pattern.
constexpr std::uint8_t kUiColour[] = {3, 11, 10, 11, 11, 9};
constexpr std::uint8_t kUiMono[] = {15, 7, 15, 7, 15, 7};

constexpr std::uint8_t kMaskColour = 5;
constexpr std::uint8_t kMaskMono = 7;

// Reads into `field` what the file still holds, up to its size; false when it got less.
bool ReadField(pc::DosHandle handle, std::span<std::uint8_t> field) {
  std::size_t got = 0;
  while (got < field.size()) {
    pc::DosResult r = pc::DosRead(handle, field.subspan(got));
    if (!r.ok() || r.value == 0) return false;
    got += r.value;
  }
  return true;
}

bool WriteField(pc::DosHandle handle, std::span<const std::uint8_t> field) {
  pc::DosResult r = pc::DosWrite(handle, field);
  return r.ok() && r.value == field.size();
}

}  // namespace

DisplaySettings& Settings() { return settings; }

void BuildDefaultColours() {
  const bool colour = settings.screen_mode == kModeColour;
  settings.colours.fill(0);
  for (const ClassRange& c : kClasses)
    for (int code = c.first; code <= c.last; ++code) settings.colours[code] = colour ? c.colour : c.mono;
  for (int i = 0; i < 6; ++i) settings.colours[kBackdropCapitals + i] = colour ? kUiColour[i] : kUiMono[i];
  settings.colours[0] = 0;
  settings.highlight_mask = colour ? kMaskColour : kMaskMono;
  settings.menu_alignment = 1;
  settings.backdrop_style = 1;
}

bool LoadSettings() {
  pc::DosResult open = pc::DosOpenRead(issues::Texts().settings_file);
  if (!open.ok()) return false;
  const auto handle = static_cast<pc::DosHandle>(open.value);
  // Each field gets what is still present; a short field fails the load but keeps the
  // bytes it got, and the fields behind it are still read.
  bool complete = ReadField(handle, settings.colours);
  complete = ReadField(handle, std::span(&settings.screen_mode, 1)) && complete;
  complete = ReadField(handle, std::span(&settings.highlight_mask, 1)) && complete;
  complete = ReadField(handle, std::span(&settings.menu_alignment, 1)) && complete;
  complete = ReadField(handle, std::span(&settings.backdrop_style, 1)) && complete;
  pc::DosClose(handle);
  if (!complete) {
    BuildDefaultColours();
    return false;
  }
  return true;
}

bool SaveSettings() {
  pc::DosResult create = pc::DosCreate(issues::Texts().settings_file);
  if (!create.ok()) return false;
  const auto handle = static_cast<pc::DosHandle>(create.value);
  bool complete = WriteField(handle, settings.colours);
  complete = complete && WriteField(handle, std::span(&settings.screen_mode, 1));
  complete = complete && WriteField(handle, std::span(&settings.highlight_mask, 1));
  complete = complete && WriteField(handle, std::span(&settings.menu_alignment, 1));
  complete = complete && WriteField(handle, std::span(&settings.backdrop_style, 1));
  // Closing is what puts the new file in place; a failed close keeps the old one.
  const bool closed = pc::DosClose(handle).ok();
  return complete && closed;
}

}  // namespace settings
