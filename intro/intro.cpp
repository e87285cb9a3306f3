// The intro's main sequence, its picture step and the scroller.
#include "intro/intro.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "pictures/picture_show.h"
#include "platform/bios.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/module_player.h"
#include "platform/ports.h"
#include "platform/pstring.h"
#include "platform/video_memory.h"

namespace intro {
namespace {

constexpr auto kNoSoundCard = "Nincs hangkártyád! Kilépek."_cwi;
constexpr auto kModuleName = "ZELMORI.MOD"_cwi;
constexpr auto kPictureName = "ZELMORI.PCX"_cwi;

// The console draws text in colour 7; the scroller makes it pure green.
constexpr std::uint8_t kTextColour = 7;

// The message goes to DOS standard output, which is the real standard output, so a user
// at a terminal reads it once the terminal is restored.
void WriteNoSoundCard() {
  std::vector<std::uint8_t> line(kNoSoundCard.view().begin(), kNoSoundCard.view().end());
  line.push_back('\r');
  line.push_back('\n');
  pc::DosWrite(pc::kDosStdOut, line);
}

void ShiftBand() {
  auto vga = pc::Segment(pc::kSegVga);
  for (int y = kShiftFirstRow; y <= kShiftLastRow; ++y) {
    auto row = vga.begin() + y * pictures::kScreenWidth;
    std::copy(row + 1, row + pictures::kScreenWidth, row);  // column 319 keeps its value
  }
}

}  // namespace

bool RunScrollerPass(ScrollerState& s) {
  pictures::WaitForRetrace();
  ++s.frame_counter;
  if (s.frame_counter >= kFramesPerCharacter) {
    if (s.position == kTextTotal) s.position = 0;
    ++s.position;
    std::uint8_t ch = ScrollerCharacter(s.position);
    if (s.position == kLineEndPosition) {
      // The cursor stands past the last column of text row 23: CR LF only moves it to the
      // start of row 24, drawing and scrolling nothing.
      const std::uint8_t line_end[] = {'\r', '\n', '$'};
      pc::DosWriteDollarString(line_end);
    }
    const std::uint8_t text[] = {ch, '$'};
    pictures::WaitForRetrace();
    pc::BiosSetCursorPosition(kCharacterRow, kCharacterColumn);
    pc::DosWriteDollarString(text);
    s.frame_counter = 0;
  }
  ShiftBand();
  return pc::PortIn(pc::kPortKeyboardData) != pc::kScanEsc;
}

void ShowIntroPicture() {
  pictures::Palette palette{};
  bool has_palette = pictures::DecodePictureFile(pc::MakePString<255>(kPictureName.view()), palette);
  if (has_palette)
    for (int n = 0; n < 256; ++n) {
      const std::uint8_t* c = &palette[static_cast<std::size_t>(n) * 3];
      pictures::SetDacEntry(static_cast<std::uint8_t>(n), c[0] / 4, c[1] / 4, c[2] / 4);
    }
  auto vga = pc::Segment(pc::kSegVga);
  std::fill(vga.begin() + kBandFirstRow * pictures::kScreenWidth,
            vga.begin() + (kBandLastRow + 1) * pictures::kScreenWidth, std::uint8_t{0});
  pictures::SetDacEntry(kTextColour, 0, 63, 0);
}

int IntroMain() {
  pc::ModInit(0, 0, 0, 0);
  if (pc::ModLoad(kModuleName.view()) == 0) {
    WriteNoSoundCard();
    return 0;
  }
  pc::ModStart(1);
  pc::BiosSetVideoMode(pc::kModeVga320);
  pictures::BlackenDac();
  ShowIntroPicture();
  ScrollerState state;
  while (RunScrollerPass(state)) {
  }
  pc::BiosSetVideoMode(pc::kModeText80);
  return 0;  // the kit's exit handler stops the music
}

}  // namespace intro
