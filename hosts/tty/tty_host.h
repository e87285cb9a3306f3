#pragma once
#include <memory>
#include <string>
#include "hosts/launch/launch.h"
#include "platform/host.h"

namespace ttyhost {
// The terminal host. Returns nullptr with a message in `error` when standard input and
// output are not a terminal.
std::unique_ptr<pc::Host> CreateTtyHost(const launch::Options& options, const launch::ProgramInfo& info,
                                        std::string& error);
}  // namespace ttyhost
