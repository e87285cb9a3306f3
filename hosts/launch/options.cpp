// The programs' options: one row each, with the programs that take it.
#include "hosts/launch/options.h"

#include <charconv>
#include <filesystem>

#include "platform/runtime.h"

#ifndef KV_DATA_FROM_BIN
// Relative path from the executable's folder to the data folder. SampleIssue joins it between the
// two, so it must stay relative: joining an absolute path would discard the executable's folder.
// The #ifndef lets a build define another layout on the compiler's command line.
#define KV_DATA_FROM_BIN "../share/kelvarondis"
#endif

namespace launch {

namespace {

namespace fs = std::filesystem;

// The mask for rows that both programs take. A row that only the reader takes names kReaderProgram
// alone.
constexpr unsigned kBoth = kReaderProgram | kIntroProgram;

// The group headings of the option rows. Rows of one group stand together in kRows, since the
// table's order is also the order of the help.
constexpr const char* kGeneral = "Options";
constexpr const char* kWindow = "Window (--host=sdl)";
constexpr const char* kWindowAndTerminal = "Window and terminal";
constexpr const char* kTerminal = "Terminal (--host=tty)";
constexpr const char* kHeadless = "Headless (--host=headless; other hosts ignore these)";

// Reads a whole decimal number within min to max, both included. from_chars takes a leading minus
// but no plus sign or leading space, and it stops at the first character that doesn't fit.
// Comparing end with the string's end therefore rejects "12x", which would otherwise read as 12. A
// number too large for 64 bits comes back in ec. When the number parses but lies outside the
// range, out already holds it although the result is false, so callers must use out only after
// true.
bool ParseInt(const std::string& s, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// directory. A symbolic link to a directory counts as one.
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Makes the path independent of the current directory without resolving symbolic links. In
// /home/x, "." becomes "/home/x/.", is normalised to "/home/x/" and loses its trailing slash
// below. The has_relative_path test leaves the root "/" as it is. If the system can't give an
// absolute path, the argument comes back unchanged.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  p = p.lexically_normal();
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();  // "dir/" from "dir/."
  return p.string();
}

// A value that must not be empty (a file name).
bool NonEmpty(const std::string& v, const char* option, const char* what, std::string& error) {
  // Only emptiness is tested here; whether the file can be opened or written is not known until it
  // is used.
  if (!v.empty()) return true;
  error = std::string(option) + " needs " + what;
  return false;
}

// Each row holds the option's name, its value's form (nullptr for a plain switch), the help text,
// a longer note or nullptr, the heading, the programs' mask, the function that applies it and, for
// help, a short letter. The functions capture nothing and write straight into the Options passed
// in. They return false with a one-line error that names the option and, where one was given, the
// rejected value.
const OptionRow kRows[] = {
    {"host", "sdl|tty|headless", "where to show the PC: a window, the terminal, or nowhere\n"
     "(default: a window when there is a display, else the\nterminal)",
     "A window needs a display that answers (DISPLAY or WAYLAND_DISPLAY); when it does not, the "
     "terminal is used if standard input and output are terminals, else the program ends with "
     "exit code 2 and a line that names the display and the reason. With --host=sdl and no usable "
     "display the program ends that way too.",
     kGeneral, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       // Only the name is checked. Whether a display or terminal is there is not tested here, and
       // without this option host stays empty.
       if (v != "sdl" && v != "tty" && v != "headless") {
         error = "--host=" + v + ": the host is sdl, tty or headless";
         return false;
       }
       o.host = v;
       return true;
     }},
    {"issue", "DIR", "the issue directory, the program's current DOS directory\n"
     "(default: this directory if it holds DAT, else the\nsample issue)",
     "The DAT directory is found in any case; without one here, the installed sample issue "
     "(prefix/share/kelvarondis/) is read, else the build tree's.",
     kGeneral, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (v.empty() || !IsDirectory(v)) {
         // The second look at the path only picks the message: a path that exists, such as a plain
         // file, is "not a directory", while an empty or missing one is "no such directory".
         std::error_code ec;
         const bool there = !v.empty() && fs::exists(v, ec);
         error = "--issue=" + v + (there ? ": not a directory" : ": no such directory");
         return false;
       }
       o.machine.issue_dir = Absolute(v);
       // ParseOptions reads this flag after the whole command line is parsed; without it, the
       // directory just stored would be replaced by the default one.
       o.issue_given = true;
       return true;
     }},
    {"adapter", "colour|mono|both", "the display adapter (default colour)", nullptr, kGeneral, kReaderProgram,
     [](Options& o, const std::string& v, std::string& error) {
       // Both spellings are accepted, though the help lists only "colour".
       if (v == "colour" || v == "color") o.machine.adapter = pc::Adapter::Colour;
       else if (v == "mono") o.machine.adapter = pc::Adapter::Mono;
       else if (v == "both") o.machine.adapter = pc::Adapter::Both;
       else {
         error = "--adapter=" + v + ": the adapter is colour, mono or both";
         return false;
       }
       return true;
     }},
    {"no-mouse", nullptr, "no mouse driver installed", nullptr, kGeneral, kReaderProgram,
     [](Options& o, const std::string&, std::string&) {
       o.machine.mouse_installed = false;
       return true;
     }},
    {"no-sound", nullptr, "no sound card", "Without this option the PC has its sound card; when the machine has "
     "no audio device the card plays into silence and one line says so.",
     kGeneral, kBoth,
     [](Options& o, const std::string&, std::string&) {
       o.machine.sound = false;
       return true;
     }},
    {"printer", "PATH|lp", "where LPT1 prints: a file, or lp for the system printer\n(default: no printer)",
     "A file gets the raw bytes, CWI-2 text as the DOS program sent it (iconv -f CWI-2 -t UTF-8 reads it); "
     "lp sends one UTF-8 job per print to the default printer. Without it the printer is off-line.",
     kGeneral, kReaderProgram,
     [](Options& o, const std::string& v, std::string& error) {
       if (!NonEmpty(v, "--printer", "a file name or lp", error)) return false;
       o.machine.printer = v;
       return true;
     }},
    {"help", nullptr, "show this help and end", nullptr, kGeneral, kBoth,
     [](Options& o, const std::string&, std::string&) {
       o.help = true;
       return true;
     },
     'h'},
    {"version", nullptr, "show the version and end", nullptr, kGeneral, kBoth,
     [](Options& o, const std::string&, std::string&) {
       o.version = true;
       return true;
     }},

    {"scale", "N", "N times the PC's text screen (default 0: the largest size\nthat fits the screen)", nullptr, kWindow,
     kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       // n has no starting value because it is read only after ParseInt returns true, and the 0 to
       // 16 range makes the cast to int lossless.
       std::int64_t n;
       if (!ParseInt(v, 0, 16, n)) {
         error = "--scale=" + v + ": the scale is 1 to 16, or 0 for the largest that fits";
         return false;
       }
       o.scale = static_cast<int>(n);
       return true;
     }},
    {"aspect", "on|off", "the 4:3 picture of a PC monitor (default on)", nullptr, kWindow, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (v != "on" && v != "off") {
         error = "--aspect=" + v + ": on or off";
         return false;
       }
       // The check above leaves only "on" and "off", so a comparison with one of them settles the
       // value.
       o.aspect = v == "on";
       return true;
     }},
    {"filter", "sharp|nearest|linear", "how the picture is scaled: whole multiples smoothed to\n"
     "the size (default sharp); pixels repeated, the picture\n"
     "800, 1200... rows tall, every row repeated evenly (the\n"
     "columns fill the 4:3 width; --aspect=off: whole multiples;\n"
     "--scale: its size); or smoothed", nullptr, kWindow, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (v == "sharp") o.filter = Filter::Sharp;
       else if (v == "nearest") o.filter = Filter::Nearest;
       else if (v == "linear") o.filter = Filter::Linear;
       else {
         error = "--filter=" + v + ": sharp, nearest or linear";
         return false;
       }
       return true;
     }},
    {"fullscreen", nullptr, "start full screen", nullptr, kWindow, kBoth,
     [](Options& o, const std::string&, std::string&) {
       o.fullscreen = true;
       return true;
     }},
    {"shot", "window|raw", "what F12 saves: the picture as the window shows it\n(default window), or the PC's own pixels",
     "Screenshots go to $XDG_PICTURES_DIR/Kelvarondis/ (xdg-user-dir PICTURES), else ~/Pictures/Kelvarondis/.",
     kWindow, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (v != "window" && v != "raw") {
         error = "--shot=" + v + ": window or raw";
         return false;
       }
       o.shot_raw = v == "raw";
       return true;
     }},

    {"graphics", "auto|sixel|kitty|blocks", "pictures in real pixels where the terminal shows them\n"
     "(default auto: as it answers at start), or in half blocks",
     "Inside tmux or screen, auto means half blocks.", kTerminal, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (v != "auto" && v != "sixel" && v != "kitty" && v != "blocks") {
         error = "--graphics=" + v + ": auto, sixel, kitty or blocks";
         return false;
       }
       o.graphics = v;
       return true;
     }},

    {"wheel", "N", "keys a notch of the mouse wheel types in text modes:\nUp or Down N times (default 3, 0 for none)",
     nullptr, kWindowAndTerminal, kReaderProgram,
     [](Options& o, const std::string& v, std::string& error) {
       std::int64_t n;
       if (!ParseInt(v, 0, 15, n)) {
         error = "--wheel=" + v + ": 0 to 15 keys a notch";
         return false;
       }
       o.machine.wheel_keys = static_cast<int>(n);
       return true;
     }},

    {"keys", "TOKENS", "the input script", nullptr, kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string&) {
       // The tokens are stored unchecked. An empty value looks the same as no --keys at all, so it
       // does not conflict with --script in ParseOptions.
       o.keys = v;
       return true;
     }},
    {"script", "FILE", "the input script from a file ('#' starts a comment line)", nullptr, kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (!NonEmpty(v, "--script", "a file name", error)) return false;
       o.script_path = v;
       return true;
     }},
    {"dump", "PATH", "the screen when the program ends or stops waiting\n(.txt readable, .bin raw memory, .png picture)",
     "The .txt dump holds the 25 rows in UTF-8 and the attributes in hex (in the graphics modes "
     "the mode and a digest of the picture), then the line \"bell N\": how often the bell has rung.",
     kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string&) {
       o.dump_path = v;  // the headless host checks the kind
       return true;
     }},
    {"max-frames", "N", "stop after N frames (1/70 s) of virtual time", nullptr, kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       // The upper limit keeps the frame count times the frame period in nanoseconds within 64
       // bits. Zero is accepted and differs from the default -1, which means that no count was
       // given.
       if (!ParseInt(v, 0, INT64_MAX / pc::kFramePeriodNs, o.max_frames)) {
         error = "--max-frames=" + v + ": needs a number of frames";
         return false;
       }
       return true;
     }},
    {"time", "HH:MM:SS", "the time of day when the PC starts (default 09:00:00);\nthe random choices follow it", nullptr,
     kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       std::int64_t h = 0, m = 0, sec = 0;
       // Finds both colons; without a first one, b becomes npos too, so one test covers both
       // cases.
       const std::size_t a = v.find(':'), b = a == std::string::npos ? a : v.find(':', a + 1);
       // The npos test must come first, since the lengths and substrings rely on real positions.
       // Minutes and seconds need exactly two characters, while the hour may have one: "9:05:30"
       // passes and "9:5:30" does not.
       if (b == std::string::npos || v.size() - b - 1 != 2 || b - a - 1 != 2 || !ParseInt(v.substr(0, a), 0, 23, h) ||
           !ParseInt(v.substr(a + 1, 2), 0, 59, m) || !ParseInt(v.substr(b + 1), 0, 59, sec)) {
         error = "--time=" + v + ": a time of day HH:MM:SS, 00:00:00 to 23:59:59";
         return false;
       }
       // Nanoseconds since midnight: 09:05:30 gives (9 * 60 + 5) * 60 + 30 = 32730 seconds, stored
       // as 32730000000000.
       o.time_of_day_ns = ((h * 60 + m) * 60 + sec) * 1000000000LL;
       return true;
     }},
    {"audio-out", "FILE.wav", "record the sound (48000 Hz, 16-bit stereo)", nullptr, kHeadless, kBoth,
     [](Options& o, const std::string& v, std::string& error) {
       if (!NonEmpty(v, "--audio-out", "a file name", error)) return false;
       o.audio_out = v;
       return true;
     }},
};

// The sample issue: <its name> in the data folder, which lies at KV_DATA_FROM_BIN from the
// running executable's folder (<prefix>/share/kelvarondis beside <prefix>/bin), so an
// installed tree works from any prefix and no path of the build is built in. The build
// tree has the same place (build/share/kelvarondis, links to the sample issues it made).
// "" without a name.
std::string SampleIssue(const ProgramInfo& info) {
  if (info.sample_issue == nullptr) return "";
  // Only the last path component is kept, so the sample lies directly in the data folder whatever
  // path the name carried.
  const fs::path name = fs::path(info.sample_issue).filename();
  std::error_code ec;
  // On Linux this link names the running executable itself, so the result does not depend on the
  // current directory or on how the program was started.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || name.empty()) return "";
  // For /opt/bin/prog and the name "issue-ix", the default layout gives
  // /opt/bin/../share/kelvarondis/issue-ix, normalised to /opt/share/kelvarondis/issue-ix. Nothing
  // checks here that it exists.
  return (exe.parent_path() / KV_DATA_FROM_BIN / name).lexically_normal().string();
}

// Without --issue: the current directory when it holds an issue, else the sample issue
// (where it should be, when it is missing: the error then names that place).
std::string DefaultIssue(const ProgramInfo& info) {
  if (HoldsIssue(".")) return Absolute(".");
  const std::string sample = SampleIssue(info);
  // With no sample to name, the current directory is used even though it holds no DAT directory.
  return sample.empty() ? Absolute(".") : sample;
}

}  // namespace

// The span refers to the static table, so it stays valid for the program's whole run.
std::span<const OptionRow> OptionTable() { return kRows; }

// If the directory can't be opened, the iterator starts at its end and the answer is false.
// Letters are compared one by one because file names may be case-sensitive. The search goes on
// past a plain file named "dat", since a directory "DAT" may stand beside it.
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

// Starts from fresh defaults, lets the table's rows fill in out, then settles what depends on
// several options together. On false, out may be partly filled and should not be used.
bool ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info, Options& out, std::string& error) {
  out = Options{};
  out.machine.program_name = info.dos_name;
  cli::Parsed parsed;
  if (!cli::ParseCommandLine(OptionTable(), info.program, args, out, parsed, error)) return false;
  // Every other argument is the DOS command line (the intro reads none of it).
  out.machine.args = std::move(parsed.operands);
  // Tested after parsing because the two options may come in either order, and neither row's
  // function looks at the other's value.
  if (!out.keys.empty() && !out.script_path.empty()) {
    error = "--keys and --script cannot be used together";
    return false;
  }
  if (!out.issue_given) out.machine.issue_dir = DefaultIssue(info);
  return true;
}

std::string UsageText(const ProgramInfo& info) {
  std::string name = info.name;
  std::string s;
  s += "Usage: " + name + " [OPTION]..." + (info.takes_dos_args ? " [ARGUMENT]..." : "") + "\n";
  s += std::string(info.title) + ": " + info.summary + "\n";
  // The pointer is tested before its first character, so both null and "" leave out the Arguments
  // section. The text must bring its own final newline for a blank line to follow it.
  if (info.extra_usage && *info.extra_usage) s += std::string("\nArguments:\n") + info.extra_usage;
  s += "\nAn option's value follows it after '=' or as the next argument (--issue DIR);\n"
       "'--' ends the options.\n\n";
  // The same table and program mask go to the parser in ParseOptions, so a new row in kRows serves
  // both parsing and help.
  s += cli::HelpText(OptionTable(), info.program);
  s += "\n"
       "Script tokens: Enter Esc Space Up Down Left Right Home End PgUp PgDn Tab Backspace\n"
       "F1-F12 Ctrl-Break, a character (x or 'x'), wait:N, hold:KEY:N, mouse:COL,ROW,\n"
       "click:L@COL,ROW, click:R@COL,ROW, press:L|R, release:L|R, dump:PATH.\n"
       "When the script is used up and the program waits for input, it ends with exit\n"
       "code 124.\n";
  return s;
}

}  // namespace launch
