// What the window tells an X11 window manager beyond what SDL sets: the title as UTF-8
// whatever the process's locale (_NET_WM_NAME; SDL converts through the C locale and
// leaves it out), and the window's class, which docks match against the desktop entry's
// StartupWMClass. Does nothing on other display systems or without Xlib.
#pragma once

#include <string>

struct SDL_Window;

namespace sdlhost {

// The title in UTF-8: _NET_WM_NAME and _NET_WM_ICON_NAME as UTF8_STRING, and the old
// WM_NAME as compound text, so old window managers show it right too.
void SetX11Title(SDL_Window* window, const std::string& utf8_title);
// WM_CLASS: both the instance and the class are `name` (the program's name).
void SetX11Class(SDL_Window* window, const std::string& name);

}  // namespace sdlhost
