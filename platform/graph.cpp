// The graphics kernel: the CGA high-resolution mode and the way back to text.
#include "platform/bios.h"
#include "platform/graph.h"
#include "platform/machine.h"

namespace pc {

namespace {
std::uint8_t g_crt_mode = kModeText80;  // the text mode to return to
}  // namespace

bool GraphEnterCgaHigh() {
  const std::uint8_t mode = BiosVideoMode();
  if (mode != kModeCga640) g_crt_mode = mode == kModeText80 ? mode : kModeText80;
  BiosSetVideoMode(kModeCga640);
  return true;
}

void GraphRestoreCrtMode() { BiosSetVideoMode(g_crt_mode); }

}  // namespace pc
