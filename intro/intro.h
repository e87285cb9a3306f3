// The intro: the music, its picture, and a one-line pixel scroller of greetings
// and credits in the black band at the bottom, until Esc is held.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace intro {

// The scroller texts, shown one after another and then again from the start.
inline constexpr std::uint32_t kText1Length = 230;
inline constexpr std::uint32_t kText2Length = 232;
inline constexpr std::uint32_t kText3Length = 249;
inline constexpr std::uint32_t kText4Length = 50;
inline constexpr std::uint32_t kTextTotal = kText1Length + kText2Length + kText3Length + kText4Length;  // 761
// Before the character at this position a line end goes to the standard output.
inline constexpr std::uint32_t kLineEndPosition = 255;

// The character at text position 1..761 (CWI-2).
std::uint8_t ScrollerCharacter(std::uint32_t position);
// An issue's own four texts (CWI-2, of the lengths above, without "$") in place of the
// intro's; any other texts bring back the intro's own.
void UseScrollerTexts(const std::array<std::string, 4>& texts);

// The screen in mode 13h: the picture fills rows 0-181, the band is rows 182-199; the
// scroller shifts rows 183-192, and a new character lands at columns 312-319 of rows
// 185-192 (text row 23, column 79 of the BIOS's 8x8 layout).
inline constexpr int kBandFirstRow = 182;
inline constexpr int kBandLastRow = 199;
inline constexpr int kShiftFirstRow = 183;
inline constexpr int kShiftLastRow = 192;
inline constexpr std::uint8_t kCharacterRow = 23;
inline constexpr std::uint8_t kCharacterColumn = 79;
inline constexpr int kFramesPerCharacter = 8;

struct ScrollerState {
  std::uint32_t position = 0;       // 0 before the first character, then 1..761
  std::uint32_t frame_counter = 0;  // passes since the last character was printed
};

// One pass of the scroller loop: a retrace, perhaps a character, the band shifted one
// pixel left. Returns false when port 60h shows the make code of Esc.
bool RunScrollerPass(ScrollerState& state);

// The picture step: "ZELMORI.PCX" decoded into A000h, its palette written at once, the
// band cleared and DAC entry 7 made green. The video mode is 13h with a black DAC already.
void ShowIntroPicture();

// The whole intro; returns the exit code.
int IntroMain();

}  // namespace intro
