#pragma once
#include <memory>
#include <string>
#include "hosts/launch/launch.h"
#include "platform/host.h"

namespace headless {
// The scripted host of the headless contract (virtual time, script tokens, dumps).
// Returns nullptr with a message in `error` when the script cannot be read or parsed.
std::unique_ptr<pc::Host> CreateHeadlessHost(const launch::Options& options, std::string& error);
}  // namespace headless
