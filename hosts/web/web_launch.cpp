// The programs' common entry in the browser: the page's arguments, the browser host, the
// machine, then the program. The issue is the folder the page loaded into /issue.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hosts/launch/launch.h"
#include "hosts/web/web_host.h"
#include "platform/host.h"
#include "platform/runtime.h"

namespace launch {

namespace {

// The page passes the options a user may choose there (adapter, mouse, sound) and the
// program's DOS arguments; anything else is the page's mistake and is named.
bool ParseWebOptions(const std::vector<std::string>& args, const ProgramInfo& info, Options& out,
                     std::string& error) {
  out = Options{};
  out.machine.program_name = info.dos_name;
  out.machine.issue_dir = "/issue";
  out.machine.printer = "lp";  // a print job is the page's: it offers the text as a file
  out.host = "web";
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0) {
      if (info.takes_dos_args) out.machine.args.push_back(arg);
      continue;
    }
    if (arg == "--adapter=colour" || arg == "--adapter=color") out.machine.adapter = pc::Adapter::Colour;
    else if (arg == "--adapter=mono") out.machine.adapter = pc::Adapter::Mono;
    else if (arg == "--adapter=both") out.machine.adapter = pc::Adapter::Both;
    else if (arg == "--no-mouse") out.machine.mouse_installed = false;
    else if (arg == "--no-sound") out.machine.sound = false;
    else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

}  // namespace

int Run(int argc, char** argv, const ProgramInfo& info, int (*program)()) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  std::string error;
  if (!ParseWebOptions(args, info, options, error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  // The browser's C library starts with a umask of 0777, so files the program saves would
  // have no permissions at all; a login shell's usual mask instead.
  ::umask(022);
  // The host lives until the page closes: the exit chain and Halt still use it.
  static std::unique_ptr<pc::Host> host;
  host = webhost::CreateWebHost(options);
  pc::SetHost(host.get());
  pc::PowerOn(options.machine);
  pc::Host* h = host.get();
  pc::AtExit([h](int code) { h->Shutdown(code); });
  const int code = program();
  pc::Halt(code);
}

}  // namespace launch
