// Noticing an X server that goes away under the window (the session ended, the server was
// killed), and requests the server refuses. Xlib's own answer to either is to end the
// process from inside the call, after which tearing the window down waits for ever on the
// dead connection or crashes.
#pragma once

namespace sdlhost {

// From now on, a broken X connection calls `on_loss`, which must not return, and a request
// the X server refuses is passed over instead of ending the process from inside Xlib.
// Does nothing where the host is built without Xlib, or runs on another display system.
void WatchForDisplayLoss(void (*on_loss)());
// Only the second half: a refused request is passed over. Called before SDL's video
// starts, since SDL puts the handler it found back when its video ends.
void PassOverRefusedRequests();

}  // namespace sdlhost
