// The tool's messages and arguments.
#include "tools/tool_io.h"

#include <cstdio>

namespace tool {
namespace {

// Empty until SetVerb runs; Say then leaves the verb out of its prefix.
std::string g_verb;
std::string g_usage;
std::string g_tool_command = "kelvarondis-tool";

}  // namespace

// ---- messages ---------------------------------------------------------------------------

void SetVerb(std::string_view verb, std::string_view usage) {
  g_verb = verb;
  g_usage = usage;
}

const std::string& VerbName() { return g_verb; }

void SetToolCommand(std::string_view argv0) {
  // A bare name, as when the shell finds the tool through PATH, gives the fixed name; a path is
  // kept as given so that a suggested command can be run again.
  g_tool_command = argv0.find('/') == std::string_view::npos ? "kelvarondis-tool" : std::string(argv0);
}

const std::string& ToolCommand() { return g_tool_command; }

// Only an "s" is added, so the noun needs a regular plural and its last word must be the one
// counted: 3 and "more problem" give "3 more problems".
std::string CountOf(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

void Say(std::string_view path, std::string_view reason) {
  std::string line = "kelvarondis-tool";
  if (!g_verb.empty()) line += " " + g_verb;
  line += ": ";
  if (!path.empty()) {
    line += Printable(path);
    line += ": ";
  }
  // Filtered before the line end is added, since Printable would turn that into "?" too.
  line += Printable(reason);
  line += '\n';
  std::fflush(stdout);  // the report and the messages in the order they were made
  std::fputs(line.c_str(), stderr);
}

int Fail(std::string_view path, std::string_view reason) {
  Say(path, reason);
  return kExitFailed;
}

int UsageError(std::string_view reason) {
  Say("", reason);
  // Both fields come from SetVerb, which has to run before this for the usage to name anything.
  std::fprintf(stderr, "Usage: kelvarondis-tool %s\nkelvarondis-tool %s --help tells more.\n", g_usage.c_str(),
               g_verb.c_str());
  return kExitUsage;
}

void Report::Error(std::string_view path, std::string_view reason) {
  std::printf("%s: error: %s\n", Printable(path).c_str(), Printable(reason).c_str());
  ++errors;
}

void Report::Warning(std::string_view path, std::string_view reason) {
  std::printf("%s: warning: %s\n", Printable(path).c_str(), Printable(reason).c_str());
  ++warnings;
}

// ---- arguments --------------------------------------------------------------------------

Arguments SplitArguments(const std::vector<std::string>& args) {
  // For example --raw - -- --x gives the option --raw and the operands - and --x; the first "--"
  // itself is dropped, a later one is an operand.
  Arguments out;
  bool options_end = false;
  for (const std::string& a : args) {
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      out.options.push_back(a);
    } else {
      out.operands.push_back(a);
    }
  }
  return out;
}

bool Arguments::TakeValue(std::string_view name, std::string& value) {
  bool found = false;
  for (auto it = options.begin(); it != options.end();) {
    const std::string& o = *it;
    // The "=" must follow the name directly, so --output=x is not taken for --out; the size test
    // keeps that index in range.
    if (o.size() > name.size() && o.compare(0, name.size(), name) == 0 && o[name.size()] == '=') {
      // Copied before the erase, which ends the life of the string o refers to. "--name=" counts
      // as found, with an empty value.
      value = o.substr(name.size() + 1);
      found = true;
      it = options.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

// Takes every repeat of the flag; "--name=x" does not match and stays for Leftover.
bool Arguments::TakeFlag(std::string_view name) {
  bool found = false;
  for (auto it = options.begin(); it != options.end();) {
    if (*it == name) {
      found = true;
      it = options.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

// Tells of unknown options only once the verb has taken all it knows. An option has at least two
// characters, so "" can only mean none is left.
std::string Arguments::Leftover() const { return options.empty() ? std::string() : options.front(); }

}  // namespace tool
