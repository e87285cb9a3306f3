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
  CharClass cls;
};

// The character classes of the CWI-2 code page.
constexpr ClassRange kClasses[] = {
    // control characters and the space
    {1, 32, CharClass::Control},
    // punctuation and signs
    {33, 47, CharClass::Punctuation},
    {58, 64, CharClass::Punctuation},
    {91, 96, CharClass::Punctuation},
    {123, 127, CharClass::Punctuation},
    {155, 159, CharClass::Punctuation},
    {166, 166, CharClass::Punctuation},
    {168, 175, CharClass::Punctuation},
    // digits
    {48, 57, CharClass::Digit},
    // shades and blocks
    {176, 178, CharClass::Shade},
    {219, 223, CharClass::Shade},
    // capital letters, the accented ones among them
    {65, 90, CharClass::Capital},
    {128, 128, CharClass::Capital},
    {141, 144, CharClass::Capital},
    {146, 146, CharClass::Capital},
    {149, 149, CharClass::Capital},
    {151, 154, CharClass::Capital},
    {165, 165, CharClass::Capital},
    {167, 167, CharClass::Capital},
    // small letters, the accented ones among them
    {97, 122, CharClass::Small},
    {129, 140, CharClass::Small},
    {145, 145, CharClass::Small},
    {147, 148, CharClass::Small},
    {150, 150, CharClass::Small},
    {160, 164, CharClass::Small},
    // box drawing
    {179, 218, CharClass::Box},
    // Greek letters and mathematical signs
    {224, 240, CharClass::Greek},
    // other signs
    {241, 255, CharClass::Other},
};

// The default attributes of each class, in the order of CharClass: colour, monochrome.
struct ClassColours {
  std::uint8_t colour, mono;
};
constexpr ClassColours kClassColours[] = {
    {13, 7},   // control characters and the space
    {3, 7},    // punctuation
    {6, 7},    // digits
    {6, 7},    // shades and blocks
    {10, 15},  // capitals
    {2, 7},    // small letters
    {14, 15},  // box drawing
    {12, 7},   // Greek and mathematics
    {13, 7},   // other signs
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

CharClass ClassOf(std::uint8_t code) {
  for (const ClassRange& c : kClasses)
    if (code >= c.first && code <= c.last) return c.cls;
  return CharClass::Control;  // 0
}

void BuildDefaultColours() {
  const bool colour = settings.screen_mode == kModeColour;
  settings.colours.fill(0);
  for (int code = 1; code < 256; ++code) {
    const ClassColours& c = kClassColours[static_cast<int>(ClassOf(static_cast<std::uint8_t>(code)))];
    settings.colours[static_cast<std::size_t>(code)] = colour ? c.colour : c.mono;
  }
  for (int i = 0; i < 6; ++i) settings.colours[kBackdropCapitals + i] = colour ? kUiColour[i] : kUiMono[i];
  settings.colours[0] = 0;
  settings.highlight_mask = colour ? kMaskColour : kMaskMono;
  settings.menu_alignment = 1;
  settings.backdrop_style = 1;
}

bool LoadSettings() {
  pc::DosResult open = pc::DosOpenSettingsRead(issues::Texts().settings_file);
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
  pc::DosResult create = pc::DosCreateSettings(issues::Texts().settings_file);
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
