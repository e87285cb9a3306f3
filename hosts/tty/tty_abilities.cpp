// The terminfo lookup. <term.h> defines a macro for every capability name, so it is kept
// to this file.
#include "hosts/tty/tty_abilities.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace ttyhost {
namespace {

// tmux erases and scrolls in the pen's background and knows ECH and REP (3.2 and later:
// the versions that name themselves in the environment).
bool TmuxDoesAll(const char* version) {
  if (!version) return false;
  // "3.3a", "next-3.4": the first number is the major version.
  const char* digits = version;
  while (*digits && (*digits < '0' || *digits > '9')) ++digits;
  return std::atoi(digits) >= 3;
}

bool HasString(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

}  // namespace

TerminalAbilities AbilitiesFor(ColourDepth depth, const char* term, const char* tmux_version) {
  TerminalAbilities abilities(depth);
  if (TmuxDoesAll(tmux_version)) {
    abilities.erase_in_colour = abilities.erase_characters = abilities.repeat = true;
    return abilities;
  }
  if (!term || !*term) return abilities;
  int error = 0;
  TERMINAL* before = cur_term;
  // Output to /dev/null's descriptor would do as well: the entry is only read.
  if (setupterm(term, -1, &error) != OK) {
    if (before) set_curterm(before);
    return abilities;
  }
  abilities.erase_in_colour = tigetflag(const_cast<char*>("bce")) > 0;
  abilities.erase_characters = HasString("ech");
  abilities.repeat = HasString("rep");
  TERMINAL* read = set_curterm(before);
  if (read) del_curterm(read);
  return abilities;
}

TerminalAbilities AbilitiesFromEnvironment(ColourDepth depth) {
  const char* tmux = std::getenv("TMUX");
  const char* screen = std::getenv("STY");
  const char* program = std::getenv("TERM_PROGRAM");
  const bool in_tmux = tmux && *tmux && !(screen && *screen) && program && std::strcmp(program, "tmux") == 0;
  return AbilitiesFor(depth, std::getenv("TERM"), in_tmux ? std::getenv("TERM_PROGRAM_VERSION") : nullptr);
}

}  // namespace ttyhost
