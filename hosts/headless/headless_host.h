#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "hosts/launch/options.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace headless {
// The scripted host of the headless contract (virtual time, script tokens, dumps).
// Returns nullptr with a message in `error` when the script cannot be read or parsed.
std::unique_ptr<pc::Host> CreateHeadlessHost(const launch::Options& options, std::string& error);

// After the script's end, a program that waits for input goes on for this many frames
// before the host ends it with 124: a polling loop may still be on its way out after the
// last key (two idle polls within a frame count as a wait for input).
inline constexpr int kScriptGraceFrames = 8;
// How long the host waits for a program that does not take its keys (60 s of virtual
// time): a token that waits for the keys before it to be read is delivered after this
// long in any case, and unread keys keep a program running after the script's end for
// at most this long, so that no run goes on for ever.
inline constexpr int kPatienceFrames = 70 * 60;

// ---- the script, as a timeline ------------------------------------------------------

// One thing the script does to the machine, at an absolute virtual time. The tokens turn
// into these at parse time: the first token is due at 0; after an input token the next
// one is due a frame later, after wait:N N frames later, after dump:PATH at once; a key's
// release comes a frame after its press (hold:KEY:N: N frames), a click's button release
// a frame after the press. The host delivers them in order; one that has to wait (see
// the type-ahead rules in headless_host.cpp) moves every later one by as long.
struct ScriptEvent {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, CtrlBreak, MouseMove, MouseButtons, Dump };
  Kind kind = Kind::KeyDown;
  std::int64_t time_ns = 0;
  pc::Keystroke key;         // KeyDown; KeyUp: the make code
  int x = 0;                 // MouseMove, in driver units
  int y = 0;
  std::uint8_t buttons = 0;  // MouseButtons: the new button state (bit 0 left, bit 1 right)
  std::string path;          // Dump
};

// The type-ahead rules that a scripted host keeps (the headless host, and the web page's
// type()): a key goes into the BIOS buffer when it is due, but only while the buffer has
// room (for a program that reads the keyboard port the key is on the port in any case, and
// it is typed); mouse input waits for the program to have read every key before it and to
// look for input again (a poll or a wait for input) in a later frame than the one in which
// it read the last key: the rest of that pass still belongs to the screen that read it.
class TypeAhead {
 public:
  // A key of the script went into the machine.
  void KeyTyped() { port_seen_ = false; }
  // Keys typed that the program has not read yet: still in the BIOS buffer, unless the
  // program looks at the keyboard port (the intro) and has read it since the last key.
  // Notes `frame`, the current one, as the frame in which the last of them was read.
  bool UnreadKeys(std::int64_t frame);
  // The frame in which the program read the last key typed (-1: none yet).
  std::int64_t KeysReadFrame() const { return keys_read_frame_; }
  // Whether a key or mouse event has to wait, at a host call that began in `start_frame`
  // and is a poll or a wait for input (`for_input`) or not. Other kinds never wait here.
  bool Blocked(const ScriptEvent& e, bool for_input, std::int64_t start_frame, std::int64_t frame);

 private:
  bool port_seen_ = true;              // the program has read port 60h since the last key
  bool unread_ = false;                // keys were unread at the last look
  std::int64_t keys_read_frame_ = -1;  // the frame in which the last key typed was read
};

// Parses tokens separated by white space. With `comment_lines` (a script file) a line
// whose first non-blank character is '#' is skipped. On a bad token returns false with a
// message naming it. `end_ns`, when given, receives the time a token after the last would
// be due: the script's end, which a trailing wait:N moves on.
bool ParseScript(std::string_view text, bool comment_lines, std::vector<ScriptEvent>& out, std::string& error,
                 std::int64_t* end_ns = nullptr);

// The key a single-key token stands for (a key name or one character), from the BIOS
// keyboard table. False when the token names no key.
bool KeyForToken(std::string_view token, pc::Keystroke& key);

// ---- dumps ----------------------------------------------------------------------------

// Writes the display at `frame` to `path` by its extension: ".png" a screenshot, ".txt"
// the readable dump, ".bin" the raw display memory. In the graphics modes the ".txt" dump
// is the line "mode 13h" or "mode 06h" and then "digest " with the 16 hex digits of the
// 64-bit FNV-1a hash of what the ".bin" dump holds. Every ".txt" dump ends with the line
// "bell N": how often the BIOS bell has rung since the machine was switched on.
bool WriteDump(const pc::MachineState& machine, std::int64_t frame, const std::string& path, std::string& error);
// True when `path` ends in one of the three dump extensions.
bool IsDumpPath(std::string_view path);
// The readable text dump (text modes): 25 rows of display glyphs in UTF-8, a blank line,
// then 25 rows of 80 attributes as two hex digits separated by spaces, then "bell N".
std::string TextDump(const pc::MachineState& machine);
// The raw display bytes of the ".bin" dump.
std::string BinaryDump(const pc::MachineState& machine);
}  // namespace headless
