// The browser host: the machine in a web page. The screen is drawn by the shared renderer
// into the page's canvas, the keyboard and the mouse come from the page's events through
// the window host's keyboard table and letterbox, the sound goes to Web Audio, and the
// program's blocking waits give the browser its turn (Asyncify).
#pragma once

#include <memory>

#include "hosts/launch/launch.h"
#include "platform/host.h"

namespace webhost {

std::unique_ptr<pc::Host> CreateWebHost(const launch::Options& options);
// The program ended before it ran (the page's options were wrong): the page says so.
void EndedEarly(int exit_code);

}  // namespace webhost
