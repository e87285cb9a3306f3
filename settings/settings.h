// The colour table and the display settings, their two default schemes and the settings
// file. Owned here for the whole run; the drawing modules read them directly.
#pragma once

#include <array>
#include <cstdint>

namespace settings {

inline constexpr int kColourTableSize = 262;
// The UI attributes behind the 256 character attributes.
inline constexpr int kBackdropCapitals = 256;
inline constexpr int kBackdropSmall = 257;
inline constexpr int kBackdropFullStop = 258;
inline constexpr int kBackdropSpace = 259;
inline constexpr int kHeaderAttr = 260;
inline constexpr int kPatternAttr = 261;

inline constexpr std::uint8_t kModeColour = 0;
inline constexpr std::uint8_t kModeMono = 1;
inline constexpr std::uint8_t kModeUndecided = 2;

struct DisplaySettings {
  std::array<std::uint8_t, kColourTableSize> colours{};
  std::uint8_t screen_mode = kModeUndecided;
  std::uint8_t highlight_mask = 0;
  std::uint8_t menu_alignment = 1;  // 1 centred, anything else left-aligned
  std::uint8_t backdrop_style = 1;  // 1 title text, 2 pattern, anything else none
};

DisplaySettings& Settings();

// The classes of the CWI-2 character codes: the default schemes colour a class alike, and
// the colour setup changes a class together ("Egyéb" is the control characters, the
// shades and blocks and the other signs).
enum class CharClass : std::uint8_t { Control, Punctuation, Digit, Shade, Capital, Small, Box, Greek, Other };
// The class of a character code (0 counts as a control character).
CharClass ClassOf(std::uint8_t code);
// The attribute a character code is drawn in.
inline std::uint8_t AttrOf(std::uint8_t ch) { return Settings().colours[ch]; }

void BuildDefaultColours();
bool LoadSettings();
bool SaveSettings();

}  // namespace settings
