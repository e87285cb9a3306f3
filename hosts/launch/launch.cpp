// The common entry of the programs: options, the host, the machine, the program.
#include "hosts/launch/launch.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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

namespace fs = std::filesystem;

// 09:00:00.00, the headless machine's time of day at power-on.
constexpr std::int64_t kHeadlessTimeOfDayNs = 9LL * 3600 * 1000000000;

// "--name=value": the value when `arg` is that option, else nothing.
bool OptionValue(const std::string& arg, std::string_view name, std::string& value) {
  if (arg.size() < name.size() + 1 || arg.compare(0, name.size(), name) != 0 || arg[name.size()] != '=') return false;
  value = arg.substr(name.size() + 1);
  return true;
}

bool ParseInt(const std::string& s, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  p = p.lexically_normal();
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();  // "dir/" from "dir/."
  return p.string();
}

// The sample issue of an installed program: <prefix>/share/kelvarondis/<the build's sample
// issue's name> beside <prefix>/bin/<program>, found from the running executable, so an
// installed tree works from any prefix. "" when the program is not installed that way.
std::string InstalledSampleIssue(const ProgramInfo& info) {
  if (info.sample_issue == nullptr) return "";
  const fs::path name = fs::path(info.sample_issue).filename();
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || name.empty()) return "";
  const fs::path dir = exe.parent_path().parent_path() / "share" / "kelvarondis" / name;
  return IsDirectory(dir.string()) ? dir.lexically_normal().string() : "";
}

// Without --issue: the current directory when it holds an issue, else the installed
// sample issue, else the build tree's.
std::string DefaultIssue(const ProgramInfo& info) {
  if (HoldsIssue(".")) return Absolute(".");
  const std::string installed = InstalledSampleIssue(info);
  if (!installed.empty()) return installed;
  return info.sample_issue != nullptr ? std::string(info.sample_issue) : Absolute(".");
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool HoldsIssue(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 3 && (name[0] == 'D' || name[0] == 'd') && (name[1] == 'A' || name[1] == 'a') &&
        (name[2] == 'T' || name[2] == 't') && entry.is_directory(ec))
      return true;
  }
  return false;
}

bool ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info, Options& out, std::string& error) {
  out = Options{};
  out.machine.program_name = info.dos_name;
  bool issue_given = false;
  bool options_done = false;
  for (const std::string& arg : args) {
    std::string v;
    if (options_done || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (!options_done && arg == "-h") {
        out.help = true;
        continue;
      }
      if (!info.takes_dos_args) {
        error = "unexpected argument '" + arg + "': " + info.name + " takes no arguments";
        return false;
      }
      out.machine.args.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
    } else if (OptionValue(arg, "--host", v)) {
      if (v != "sdl" && v != "tty" && v != "headless") {
        error = "--host=" + v + ": the host is sdl, tty or headless";
        return false;
      }
      out.host = v;
    } else if (OptionValue(arg, "--issue", v)) {
      if (v.empty() || !IsDirectory(v)) {
        error = "--issue=" + v + ": no such directory";
        return false;
      }
      out.machine.issue_dir = Absolute(v);
      issue_given = true;
    } else if (OptionValue(arg, "--adapter", v)) {
      if (v == "colour" || v == "color") out.machine.adapter = pc::Adapter::Colour;
      else if (v == "mono") out.machine.adapter = pc::Adapter::Mono;
      else if (v == "both") out.machine.adapter = pc::Adapter::Both;
      else {
        error = "--adapter=" + v + ": the adapter is colour, mono or both";
        return false;
      }
    } else if (arg == "--no-mouse") {
      out.machine.mouse_installed = false;
    } else if (arg == "--no-sound") {
      out.machine.sound = false;
    } else if (OptionValue(arg, "--printer", v)) {
      if (v.empty()) {
        error = "--printer needs a file name or lp";
        return false;
      }
      out.machine.printer = v;
    } else if (OptionValue(arg, "--keys", v)) {
      out.keys = v;
    } else if (OptionValue(arg, "--script", v)) {
      if (v.empty()) {
        error = "--script needs a file name";
        return false;
      }
      out.script_path = v;
    } else if (OptionValue(arg, "--dump", v)) {
      if (!headless::IsDumpPath(v)) {
        error = "--dump=" + v + ": a dump path ends in .txt, .bin or .png";
        return false;
      }
      out.dump_path = v;
    } else if (OptionValue(arg, "--max-frames", v)) {
      if (!ParseInt(v, 0, INT64_MAX / pc::kFramePeriodNs, out.max_frames)) {
        error = "--max-frames=" + v + ": needs a number of frames";
        return false;
      }
    } else if (OptionValue(arg, "--audio-out", v)) {
      if (v.empty()) {
        error = "--audio-out needs a file name";
        return false;
      }
      out.audio_out = v;
    } else if (OptionValue(arg, "--scale", v)) {
      std::int64_t n;
      if (!ParseInt(v, 0, 16, n)) {
        error = "--scale=" + v + ": the scale is 1 to 16, or 0 to fit the window";
        return false;
      }
      out.scale = static_cast<int>(n);
    } else if (OptionValue(arg, "--aspect", v)) {
      if (v != "on" && v != "off") {
        error = "--aspect=" + v + ": on or off";
        return false;
      }
      out.aspect = v == "on";
    } else if (arg == "--fullscreen") {
      out.fullscreen = true;
    } else if (arg == "--help") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (!out.keys.empty() && !out.script_path.empty()) {
    error = "--keys and --script cannot be used together";
    return false;
  }
  if (!issue_given) out.machine.issue_dir = DefaultIssue(info);
  return true;
}

std::string UsageText(const ProgramInfo& info) {
  std::string name = info.name;
  std::string s;
  s += "Usage: " + name + " [OPTION]..." + (info.takes_dos_args ? " [ARGUMENT]..." : "") + "\n";
  s += std::string(info.title) + ": " + info.summary + "\n";
  if (info.extra_usage && *info.extra_usage) s += std::string("\nArguments:\n") + info.extra_usage;
  s += "\n"
       "Options:\n"
       "  --host=sdl|tty|headless  where to show the PC: a window, the terminal, or nowhere\n"
       "                           (default: a window when there is a display, else the\n"
       "                           terminal)\n"
       "  --issue=DIR              the issue directory, the program's current DOS directory\n"
       "                           (default: this directory if it holds DAT, else the\n"
       "                           sample issue)\n"
       "  --adapter=colour|mono|both  the display adapter (default colour)\n"
       "  --no-mouse               no mouse driver installed\n"
       "  --no-sound               no sound card\n"
       "  --printer=PATH|lp        where LPT1 prints: a file, or lp for the system printer\n"
       "                           (default: no printer)\n"
       "  --help, -h               this text\n"
       "  --version                the version\n"
       "  --                       what follows are arguments, not options\n"
       "\n"
       "Window (--host=sdl):\n"
       "  --scale=N                N times the PC's pixels (default 0: fit the window)\n"
       "  --aspect=on|off          the 4:3 picture of a PC monitor (default on)\n"
       "  --fullscreen             start full screen\n"
       "\n"
       "Headless (--host=headless; other hosts ignore these):\n"
       "  --keys=\"TOKENS\"          the input script\n"
       "  --script=FILE            the input script from a file ('#' starts a comment line)\n"
       "  --dump=PATH              the screen when the program ends or stops waiting\n"
       "                           (.txt readable, .bin raw memory, .png picture)\n"
       "  --max-frames=N           stop after N frames (1/70 s) of virtual time\n"
       "  --audio-out=FILE.wav     record the sound (48000 Hz, 16-bit stereo)\n"
       "\n"
       "Script tokens: Enter Esc Space Up Down Left Right Home End PgUp PgDn Tab Backspace\n"
       "F1-F12 Ctrl-Break, a character (x or 'x'), wait:N, hold:KEY:N, mouse:COL,ROW,\n"
       "click:L@COL,ROW, click:R@COL,ROW, press:L|R, release:L|R, dump:PATH.\n"
       "When the script is used up and the program waits for input, it ends with exit\n"
       "code 124.\n";
  return s;
}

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
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, error.c_str(), info.name);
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
  if (!ChooseHost(options, CurrentHostEnvironment(), info, error)) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  // The host lives until the process ends: the exit chain and Halt still use it.
  static std::unique_ptr<pc::Host> host;
  if (options.host == "headless") host = headless::CreateHeadlessHost(options, error);
  else if (options.host == "sdl") host = sdlhost::CreateSdlHost(options, info, error);
  else host = ttyhost::CreateTtyHost(options, info, error);
  if (!host) {
    std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
    return 2;
  }
  // A headless run starts at a fixed time of day, so the same script gives the same run.
  if (options.host == "headless" && options.machine.time_of_day_start_ns < 0)
    options.machine.time_of_day_start_ns = kHeadlessTimeOfDayNs;
  std::fflush(stdout);
  pc::SetHost(host.get());
  pc::PowerOn(options.machine);
  pc::Host* h = host.get();
  pc::AtExit([h](int code) { h->Shutdown(code); });
  int code = program();
  pc::Halt(code);
}

}  // namespace launch
