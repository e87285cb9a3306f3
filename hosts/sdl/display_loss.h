// Noticing an X server that goes away under the window (the session ended, the server was
// killed). Xlib's own answer is to end the process from inside the broken call, after
// which tearing the window down waits for ever on the dead connection.
#pragma once

namespace sdlhost {

// From now on, a broken X connection calls `on_loss`, which must not return. Does nothing
// where the host is built without Xlib, or runs on another display system.
void WatchForDisplayLoss(void (*on_loss)());

}  // namespace sdlhost
