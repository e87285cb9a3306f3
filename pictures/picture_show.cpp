// The PCX picture show: mode 13h, the picture decoded while every colour is black, a
// 16-step fade-in, one key, the fade-out and text mode 3.
#include "pictures/picture_show.h"

#include "pictures/pcx_decoder.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace pictures {
namespace {

constexpr int kFadeSteps = 16;

// One fade step right after the start of a retrace: all 256 entries at `step` / 16.
void WriteFadeStep(const Palette& palette, bool has_palette, int step) {
  WaitForRetrace();
  for (int i = 0; i < 256; ++i) {
    if (!has_palette) {
      SetDacEntry(static_cast<std::uint8_t>(i), 0, 0, 0);
      continue;
    }
    const std::uint8_t* c = &palette[static_cast<std::size_t>(i) * 3];
    SetDacEntry(static_cast<std::uint8_t>(i), FadeComponent(c[0], step), FadeComponent(c[1], step),
                FadeComponent(c[2], step));
  }
}

void MakeGrey(Palette& palette) {
  for (std::size_t i = 0; i < palette.size(); i += 3) {
    std::uint8_t g = GreyLevel(palette[i], palette[i + 1], palette[i + 2]);
    palette[i] = palette[i + 1] = palette[i + 2] = g;
  }
}

}  // namespace

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  pc::PortOut(pc::kPortDacWriteIndex, index);
  // No interrupt handler may come between the three components of one register.
  pc::DisableInterrupts();
  pc::PortOut(pc::kPortDacData, red);
  pc::PortOut(pc::kPortDacData, green);
  pc::PortOut(pc::kPortDacData, blue);
  pc::EnableInterrupts();
}

void WaitForRetrace() {
  while (pc::PortIn(pc::kPortInputStatus) & pc::kRetraceBit) {
  }
  while (!(pc::PortIn(pc::kPortInputStatus) & pc::kRetraceBit)) {
  }
}

void BlackenDac() {
  for (int i = 0; i < 256; ++i) SetDacEntry(static_cast<std::uint8_t>(i), 0, 0, 0);
}

void ShowPicture(const pc::PString<255>& file_name, std::uint8_t colour_flag) {
  pc::BiosSetVideoMode(pc::kModeVga320);
  BlackenDac();
  Palette palette{};
  bool has_palette = DecodePictureFile(file_name, palette);
  if (has_palette && colour_flag == 0) MakeGrey(palette);

  for (int step = 1; step <= kFadeSteps; ++step) WriteFadeStep(palette, has_palette, step);
  // Any key ends the wait; the scan code of an extended key is taken too, so it is not
  // left behind for whoever reads keys next.
  if (pc::ReadKey() == pc::kExtendedKey) pc::ReadKey();
  for (int step = kFadeSteps - 1; step >= 0; --step) WriteFadeStep(palette, has_palette, step);

  pc::BiosSetVideoMode(pc::kModeText80);
}

}  // namespace pictures
