// The programs' common entry: options, the host, the machine, then the program itself.
// The entry points (main) of the reader builds and the intro call Run; this layer is the
// only one that knows every host.
#pragma once

#include <string>

#include "hosts/launch/options.h"

namespace launch {

// What the host choice looks at when --host is absent.
struct HostEnvironment {
  bool display = false;     // DISPLAY or WAYLAND_DISPLAY is set (and not empty)
  bool stdin_tty = false;
  bool stdout_tty = false;
};
HostEnvironment CurrentHostEnvironment();
// Fills in options.host when it is "": "sdl" with a display, else "tty" when standard
// input and output are terminals. With neither returns false with the advice to run
// headless in `error`.
bool ChooseHost(Options& options, const HostEnvironment& env, const ProgramInfo& info, std::string& error);

// The whole program: parse, choose and create the host, power the machine on, run
// `program` (which returns the exit code for Halt), and end with that code. Never returns
// to a caller that expects more.
int Run(int argc, char** argv, const ProgramInfo& info, int (*program)());

}  // namespace launch
