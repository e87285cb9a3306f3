// Which display the window goes to, and whether it answers, decided within a time limit
// before SDL is asked: SDL itself would wait as long as the network does for a remote X
// server, try Wayland where there is none (and say so on standard error), and in the end
// fall back to drivers that draw nowhere.
#pragma once

#include <string>

namespace sdlhost {

struct DisplayChoice {
  std::string driver;  // the SDL video driver to use: "x11", "wayland", or the one SDL_VIDEODRIVER names
  std::string name;    // how the user knows the display: "DISPLAY=:99", "WAYLAND_DISPLAY=wayland-0"
  bool usable = false;
  std::string reason;  // why not, when not usable
};

// Looks at SDL_VIDEODRIVER, DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR, and connects to
// the display server's socket (an X server's Unix socket or TCP port, a Wayland
// compositor's socket) to see that something listens there. Returns within `limit_ms`.
// SDL's drivers that draw nowhere (offscreen, dummy) are never usable.
DisplayChoice ProbeDisplay(int limit_ms);

// The parts of an X display name "[host]:display[.screen]": the host ("" or "unix" for
// this machine) and the display number. False when the name has no such form.
bool ParseX11Display(const std::string& display, std::string& host, int& number);

}  // namespace sdlhost
