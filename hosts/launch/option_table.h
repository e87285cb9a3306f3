// A program's command line as one table: every row is an option with its value's name,
// its help text and what it does. The parser, the --help text and the OPTIONS section of
// the man page all come from the same rows, so they cannot drift apart.
//
// The command line is read as GNU tools read it: --name=VALUE and --name VALUE, switches
// without a value, -h for --help, "--" ends the options; an unknown --option is an error;
// every other argument is an operand, kept in order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

template <class Target>
struct Option {
  const char* name;     // without the dashes: "issue" is --issue
  const char* value;    // the value's name in the help ("DIR", "sdl|tty|headless"); nullptr: a switch
  const char* help;     // for --help: short lines separated by '\n'
  const char* details;  // more for the man page, after the help (nullptr: nothing more)
  const char* section;  // the heading the option is listed under
  unsigned programs;    // the programs that take it, one bit each (the table's owner numbers them)
  // Stores the value (a switch gets ""). False with a message in `error` on a bad value.
  bool (*apply)(Target& target, const std::string& value, std::string& error);
  char short_name = 0;  // 'h' for -h; 0 for none
};

// The result of reading a command line besides what the rows stored.
struct Parsed {
  std::vector<std::string> operands;  // every argument that is not an option, in order
};

template <class Target>
const Option<Target>* FindOption(std::span<const Option<Target>> table, unsigned program, std::string_view name) {
  for (const Option<Target>& o : table)
    if ((o.programs & program) != 0 && name == o.name) return &o;
  return nullptr;
}

// Reads `args` (without the program's name) for `program` (one bit). False with a one-line
// message in `error` at the first bad argument.
template <class Target>
bool ParseCommandLine(std::span<const Option<Target>> table, unsigned program, const std::vector<std::string>& args,
                      Target& target, Parsed& parsed, std::string& error) {
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    const Option<Target>* option = nullptr;
    std::string shown = arg;  // the option as the message names it
    std::string value;
    bool has_value = false;
    if (arg[1] != '-') {
      // A single dash: the short names only; anything else is an operand ("-", "/M", "-x").
      if (arg.size() == 2)
        for (const Option<Target>& o : table)
          if ((o.programs & program) != 0 && o.short_name == arg[1]) option = &o;
      if (option == nullptr) {
        parsed.operands.push_back(arg);
        continue;
      }
    } else {
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      option = FindOption(table, program, name);
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        has_value = true;
        shown = arg.substr(0, eq);
      }
      if (option == nullptr) {
        error = "unknown option " + shown;
        return false;
      }
    }
    if (option->value == nullptr) {
      if (has_value) {
        error = shown + " takes no value";
        return false;
      }
    } else if (!has_value) {
      if (i + 1 >= args.size()) {
        error = shown + " needs a value: " + shown + "=" + option->value;
        return false;
      }
      value = args[++i];
    }
    if (!option->apply(target, value, error)) return false;
  }
  return true;
}

namespace detail {
inline void AppendLines(std::string& out, std::string_view text, std::size_t indent) {
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!first) out += std::string(indent, ' ');
    out += line;
    out += '\n';
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

inline std::string Roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '-') out += "\\-";
    else if (c == '\\') out += "\\e";
    else out += c;
    line_start = c == '\n';
  }
  return out;
}

// The value's name in roff: each alternative of "a|b|c" in italics.
inline std::string RoffValue(std::string_view value) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = value.find('|', start);
    out += "\\fI" + Roff(value.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)) +
           "\\fR";
    if (bar == std::string_view::npos) break;
    out += "|";
    start = bar + 1;
  }
  return out;
}
// The section headings of `program`'s rows, each where its first row stands.
template <class Target>
std::vector<std::string> Sections(std::span<const Option<Target>> table, unsigned program) {
  std::vector<std::string> sections;
  for (const Option<Target>& o : table) {
    if ((o.programs & program) == 0) continue;
    bool seen = false;
    for (const std::string& s : sections) seen |= s == o.section;
    if (!seen) sections.push_back(o.section);
  }
  return sections;
}
}  // namespace detail

// The option list of --help: the rows of `program` under their section headings, in table
// order (each section where its first row stands).
template <class Target>
std::string HelpText(std::span<const Option<Target>> table, unsigned program) {
  constexpr std::size_t kHelpColumn = 27;
  std::string out;
  const std::vector<std::string> sections = detail::Sections(table, program);
  for (const std::string& section : sections) {
    if (!out.empty()) out += '\n';
    out += section + ":\n";
    for (const Option<Target>& o : table) {
      if ((o.programs & program) == 0 || section != o.section) continue;
      std::string left = "  ";
      if (o.short_name != 0) left += std::string("-") + o.short_name + ", ";
      left += std::string("--") + o.name;
      if (o.value != nullptr) left += std::string("=") + o.value;
      if (left.size() + 2 > kHelpColumn) {
        out += left + '\n' + std::string(kHelpColumn, ' ');
      } else {
        out += left + std::string(kHelpColumn - left.size(), ' ');
      }
      detail::AppendLines(out, o.help, kHelpColumn);
    }
  }
  return out;
}

// The same list as the body of a man page's OPTIONS section: a subsection per section,
// a tagged paragraph per option with its help and details.
template <class Target>
std::string ManOptions(std::span<const Option<Target>> table, unsigned program) {
  std::string out;
  const std::vector<std::string> sections = detail::Sections(table, program);
  for (const std::string& section : sections) {
    out += ".SS " + detail::Roff(section) + "\n";
    for (const Option<Target>& o : table) {
      if ((o.programs & program) == 0 || section != o.section) continue;
      out += ".TP\n";
      if (o.short_name != 0) out += std::string("\\fB\\-") + o.short_name + "\\fR, ";
      out += "\\fB\\-\\-" + detail::Roff(o.name) + "\\fR";
      if (o.value != nullptr) out += "=" + detail::RoffValue(o.value);
      out += "\n";
      std::string text = o.help;
      for (char& c : text)
        if (c == '\n') c = ' ';
      if (!text.empty() && text.back() != '.') text += '.';
      text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
      if (o.details != nullptr) text += std::string(" ") + o.details;
      out += detail::Roff(text) + "\n";
    }
  }
  return out;
}

}  // namespace cli
