#pragma once
#include <memory>
#include <string>
#include "hosts/launch/options.h"
#include "platform/host.h"

namespace ttyhost {
// The terminal host. Returns nullptr with a message in `error` when standard input and
// output are not a terminal (or TERM is dumb). The terminal is restored on every way
// out; SIGTERM and SIGHUP end the program with exit code 128 + the signal's number,
// SIGINT and Ctrl+C are Ctrl-Break, Ctrl+Z suspends under a job-control shell.
std::unique_ptr<pc::Host> CreateTtyHost(const launch::Options& options, const launch::ProgramInfo& info,
                                        std::string& error);
}  // namespace ttyhost
