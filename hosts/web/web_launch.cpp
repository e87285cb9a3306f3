// The programs' common entry in the browser: the page's options, the browser host, the
// machine, then the program. The issue is the folder the page loaded into /issue; a print
// job goes to the page (the host's PrintJob), which offers it as a UTF-8 text file.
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

int Run(int argc, char** argv, const ProgramInfo& info, int (*program)()) {
  // The issue is the page's folder, printing the page's; then the page's own options
  // (its settings, and the address's ?adapter=mono&no-sound and the like).
  std::vector<std::string> args{"--issue=/issue"};
  if ((info.program & kReaderProgram) != 0) args.push_back("--printer=lp");
  args.insert(args.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, info, options, error)) {
    pc::UserMessage(error);
    webhost::EndedEarly(2);
    return 2;
  }
  // A program that reads something of the issue before its host opens (the reader of any
  // issue and its contents file) does so here too.
  if (info.check_before_host != nullptr && !info.check_before_host(options, error)) {
    pc::UserMessage(error);
    webhost::EndedEarly(2);
    return 2;
  }
  options.host = "web";
  // ?time=HH:MM:SS: the PC starts at that time of day, so its random choices (the title
  // picture, the backdrop) are those of a headless run started at the same time.
  if (options.time_of_day_ns >= 0) options.machine.time_of_day_start_ns = options.time_of_day_ns;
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
