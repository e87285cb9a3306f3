// The graphics kernel of the run-time library, as far as the reader uses it.
#pragma once

namespace pc {

// Enter the CGA 640x200 two-colour mode (the CGA driver, high-resolution mode) with a
// cleared screen, black background and white foreground; remembers the text mode.
// Returns false when it cannot be entered (never on this machine).
bool GraphEnterCgaHigh();
// Return to the text mode that was active before (which clears the screen).
void GraphRestoreCrtMode();

}  // namespace pc
