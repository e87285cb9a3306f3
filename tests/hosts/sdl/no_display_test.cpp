// Without a display the window host says so instead of starting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/sdl/sdl_host.h"

namespace {

TEST(WindowHost, NoDisplayIsAClearError) {
  // An X display that does not exist, and no other driver to fall back on.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", ":65000", 1);
  unsetenv("WAYLAND_DISPLAY");
  launch::Options options;
  const launch::ProgramInfo info{"kelvarondis9", "Kelvarondis IX", "KELVAR9", "/", "", "", true};
  std::string error;
  EXPECT_EQ(sdlhost::CreateSdlHost(options, info, error), nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
}

}  // namespace
