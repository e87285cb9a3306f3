// Kept apart from the rest of the host: Xlib's header defines names (None, Window ...)
// that clash with ordinary code.
#include "hosts/sdl/display_loss.h"

#ifdef KV_HAVE_XLIB
#include <X11/Xlib.h>
#endif

namespace sdlhost {

namespace {
void (*g_on_loss)() = nullptr;

#ifdef KV_HAVE_XLIB
int OnIoError(Display*) {
  if (g_on_loss != nullptr) g_on_loss();
  return 0;  // not reached; Xlib ends the process if a handler returns
}

// A request the server refused (a wake-up SDL sends on a connection of its own to a
// window that has just been destroyed, a property of a window that is gone): Xlib's own
// handler prints it and calls exit() from inside the call, on whatever thread made it,
// and the exit tears SDL and the window down under the code still using them, which
// ended the program with a crash. A refused request changes nothing the program relies
// on, so it goes on. SDL puts back the handler it found when its video ends, and the
// connection it closes last may still hold such a refusal: this handler is installed
// before SDL's video starts, so that it is the one put back.
int OnProtocolError(Display*, XErrorEvent*) { return 0; }
#endif
}  // namespace

void WatchForDisplayLoss(void (*on_loss)()) {
  g_on_loss = on_loss;
#ifdef KV_HAVE_XLIB
  XSetIOErrorHandler(OnIoError);
  PassOverRefusedRequests();
#endif
}

void PassOverRefusedRequests() {
#ifdef KV_HAVE_XLIB
  XSetErrorHandler(OnProtocolError);
#endif
}

}  // namespace sdlhost
