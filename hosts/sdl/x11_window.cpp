// Kept apart from the rest of the host: Xlib's header defines names (None, Window ...)
// that clash with ordinary code.
#include "hosts/sdl/x11_window.h"

#include <SDL.h>

#ifdef KV_HAVE_XLIB
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace sdlhost {

#ifdef KV_HAVE_XLIB
namespace {

// Passes the title and class straight to the X server, using the display and window handles SDL
// already holds. Both setters get those handles from X11Of and do nothing when it fails, so the
// window must exist before they are called. Each ends with a flush, because Xlib otherwise keeps
// requests in its own buffer. Built without Xlib, both are empty.
bool X11Of(SDL_Window* window, Display*& display, ::Window& xwindow) {
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  // SDL reads this version to know which struct layout the caller was built with, so it must be
  // set before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr && xwindow != 0;
}

}  // namespace

void SetX11Title(SDL_Window* window, const std::string& utf8_title) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8_title.data());
  const int length = static_cast<int>(utf8_title.size());
  for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    XChangeProperty(display, xwindow, XInternAtom(display, property, False), utf8, 8, PropModeReplace, bytes, length);
  // Xutf8 converts from UTF-8 itself; the locale does not enter.
  char* list[] = {const_cast<char*>(utf8_title.c_str())};
  XTextProperty text{};
  // Negative results are errors; a positive one counts characters that could not be converted, and
  // the property is still filled in.
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
    XSetWMName(display, xwindow, &text);
    XSetWMIconName(display, xwindow, &text);
    XFree(text.value);
  }
  XFlush(display);
}

void SetX11Class(SDL_Window* window, const std::string& name) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  XClassHint* hint = XAllocClassHint();
  if (hint == nullptr) return;
  hint->res_name = const_cast<char*>(name.c_str());
  hint->res_class = const_cast<char*>(name.c_str());
  // The strings are only read here, and XFree below releases the struct alone, so they stay owned
  // by `name`.
  XSetClassHint(display, xwindow, hint);
  XFree(hint);
  XFlush(display);
}
#else
void SetX11Title(SDL_Window*, const std::string&) {}
void SetX11Class(SDL_Window*, const std::string&) {}
#endif

}  // namespace sdlhost
