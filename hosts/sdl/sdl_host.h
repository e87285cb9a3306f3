#pragma once
#include <memory>
#include <string>
#include "hosts/launch/options.h"
#include "platform/host.h"

namespace sdlhost {
// The window host. Returns nullptr with a message in `error` when no window can be opened.
std::unique_ptr<pc::Host> CreateSdlHost(const launch::Options& options, const launch::ProgramInfo& info,
                                        std::string& error);
}  // namespace sdlhost
