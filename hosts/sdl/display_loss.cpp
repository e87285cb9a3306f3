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
#endif
}  // namespace

void WatchForDisplayLoss(void (*on_loss)()) {
  g_on_loss = on_loss;
#ifdef KV_HAVE_XLIB
  XSetIOErrorHandler(OnIoError);
#endif
}

}  // namespace sdlhost
