// What the terminal can do beyond the basic set the frame writer always uses: found in its
// terminfo entry (as curses finds it), and for tmux, which does more than the entries it
// installs ("screen", "tmux-256color") say, from its version.
#pragma once

#include "hosts/tty/tty_screen.h"

namespace ttyhost {

// `term` names the terminfo entry; `tmux_version` is the version of the tmux whose pane
// this is (null when not in one).
TerminalAbilities AbilitiesFor(ColourDepth depth, const char* term, const char* tmux_version);

// The same from this process's environment: in tmux's pane when TMUX is set and
// TERM_PROGRAM says tmux (3.2 and later put their version there), and no GNU screen
// (STY) runs inside it.
TerminalAbilities AbilitiesFromEnvironment(ColourDepth depth);

}  // namespace ttyhost
