// The common entry of the programs: options, the host, the machine, the program.
#include "hosts/launch/launch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "hosts/headless/headless_host.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/tty/tty_host.h"
#include "platform/host.h"
#include "platform/runtime.h"

#ifndef KV_VERSION
#define KV_VERSION "0"
#endif

namespace launch {

namespace {

// 09:00:00.00, the headless machine's time of day at power-on.
constexpr std::int64_t kHeadlessTimeOfDayNs = 9LL * 3600 * 1000000000;

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

HostEnvironment CurrentHostEnvironment() {
  HostEnvironment env;
  env.display = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
  env.stdin_tty = isatty(STDIN_FILENO) == 1;
  env.stdout_tty = isatty(STDOUT_FILENO) == 1;
  return env;
}

bool ChooseHost(Options& options, const HostEnvironment& env, const ProgramInfo& info, std::string& error) {
  if (!options.host.empty()) return true;
  if (env.display) {
    options.host = "sdl";
  } else if (env.stdin_tty && env.stdout_tty) {
    options.host = "tty";
  } else {
    error = std::string("there is neither a display nor a terminal; to run without one, use ") +
            "--host=headless with --keys=\"TOKENS\", e.g. " + info.name +
            " --host=headless --keys=\"wait:70 Esc\" --dump=screen.png";
    return false;
  }
  return true;
}

int Run(int argc, char** argv, const ProgramInfo& info, int (*program)()) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, info, options, error)) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, pc::Printable(error).c_str(), info.name);
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(info).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", info.name, KV_VERSION);
    return 0;
  }
  if (info.check_before_host != nullptr && !info.check_before_host(options, error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, pc::Printable(error).c_str());
    return 2;
  }
  const HostEnvironment env = CurrentHostEnvironment();
  const bool host_given = !options.host.empty();
  if (!ChooseHost(options, env, info, error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, pc::Printable(error).c_str());
    return 2;
  }
  // The host lives until the process ends: the exit chain and Halt still use it.
  static std::unique_ptr<pc::Host> host;
  if (options.host == "headless") host = headless::CreateHeadlessHost(options, error);
  else if (options.host == "sdl") host = sdlhost::CreateSdlHost(options, info, error);
  else host = ttyhost::CreateTtyHost(options, info, error);
  // A display that does not answer (a stale DISPLAY over SSH, a reattached tmux): the
  // terminal, when the program runs in one and no host was asked for.
  if (!host && options.host == "sdl" && !host_given && env.stdin_tty && env.stdout_tty) {
    options.host = "tty";
    host = ttyhost::CreateTtyHost(options, info, error);
  }
  if (!host) {
    std::fprintf(stderr, "%s: %s\n", info.name, pc::Printable(error).c_str());
    return 2;
  }
  // A headless run starts at a fixed time of day (--time), so the same script gives the
  // same run.
  if (options.host == "headless" && options.machine.time_of_day_start_ns < 0)
    options.machine.time_of_day_start_ns = options.time_of_day_ns >= 0 ? options.time_of_day_ns : kHeadlessTimeOfDayNs;
  std::fflush(stdout);
  pc::SetHost(host.get());
  pc::PowerOn(options.machine);
  pc::Host* h = host.get();
  pc::AtExit([h](int code) { h->Shutdown(code); });
  int code = program();
  pc::Halt(code);
}

}  // namespace launch
