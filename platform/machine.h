// The PC the programs run on: one machine state made of plain records, named after the
// devices they stand for. The system's code reaches the devices only through the service
// headers beside this one (video_memory.h, ports.h, bios.h, keyboard.h, console.h, dos.h,
// mouse_driver.h, runtime.h, random.h, module_player.h); hosts read the whole state
// through Machine() to show it, and feed input through host.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios.h"          // the video modes
#include "platform/video_memory.h"  // the segments and the text screen's size

namespace pc {

// Display adapters the machine can have. With Both, console text lands in both text
// segments (the reader's adapter test then finds the monochrome one).
enum class Adapter : std::uint8_t { Colour, Mono, Both };

struct VideoMemory {
  std::array<std::uint8_t, 0x8000> b800{};
  std::array<std::uint8_t, 0x8000> b000{};
  std::array<std::uint8_t, 0x10000> a000{};
};

// VGA DAC: 256 entries of 6-bit red, green, blue; the write index steps after every
// third component written to port 3C9h.
struct Dac {
  std::array<std::uint8_t, 768> rgb{};
  std::uint8_t write_index = 0;
  std::uint8_t component = 0;  // 0 red, 1 green, 2 blue: the next one written
};

struct BiosVideo {
  std::uint8_t mode = kModeText80;
  std::uint8_t cursor_start = 0x06;  // start scan line; bit 5 set hides the cursor
  std::uint8_t cursor_end = 0x07;
  std::uint8_t cursor_row = 0;  // 0-based
  std::uint8_t cursor_col = 0;  // 0-based
};

// The BIOS keyboard buffer holds 15 keys: ASCII in the low byte, scan code in the high.
inline constexpr int kKeyBufferSize = 15;
struct Keyboard {
  std::array<std::uint16_t, kKeyBufferSize> buffer{};
  int head = 0;
  int count = 0;
  std::uint8_t port60 = 0;       // the last make or break code the keyboard sent
  bool pending_scan = false;     // the console has returned 0 and owes the scan code
  std::uint8_t scan_owed = 0;
  bool break_pending = false;    // Ctrl-Break seen while break checking is on
  bool port60_fresh = false;     // a code arrived on port 60h since it was last read
};

// The INT 33h driver's state. The cursor is visible while hide_counter is 0; the reset
// leaves it at -1 (hidden). In text mode the cursor is drawn into the cell under it
// (screen mask 77FFh, cursor mask 7700h) and the cell restored when it hides or moves.
struct Mouse {
  bool installed = true;   // false with --no-mouse: the reset then answers AX = 0
  bool reset_done = false;
  int hide_counter = -1;
  std::uint16_t x = 0;     // 0..639
  std::uint16_t y = 0;     // 0..199
  std::uint8_t buttons = 0;  // bit 0 left, bit 1 right
  bool cursor_drawn = false;
  std::uint16_t drawn_offset = 0;  // byte offset of the cell under the drawn cursor
  std::uint16_t drawn_segment = 0;
  std::uint16_t saved_cell = 0;    // the cell's word before the cursor was drawn
  bool motion_pending = false;     // the pointer moved while interrupts were disabled
  std::uint16_t pending_x = 0;
  std::uint16_t pending_y = 0;
  bool event_fresh = false;        // motion or buttons changed since function 3 last ran
};

struct Console {
  std::uint8_t text_attr = 0x07;
  bool check_break = true;
  std::uint8_t window_rows = kTextRows;
};

// What the user configured for this machine (from the common options).
struct MachineConfig {
  std::string issue_dir = ".";         // the directory that acts as the current DOS directory
  Adapter adapter = Adapter::Colour;
  bool mouse_installed = true;
  bool sound = true;                   // false: no sound card
  std::string printer;                 // "" no printer (off-line), a path, or "lp"
  std::string program_name = "KELVAR"; // the DOS program name
  std::vector<std::string> args;       // the DOS command-line arguments
  int wheel_keys = 3;                  // the keys a mouse wheel notch types in text modes
  // The time of day at power-on, in nanoseconds after midnight; -1 reads the host's
  // local clock. The headless host sets it (09:00:00.00) so its runs are repeatable: the
  // time of day then follows machine time.
  std::int64_t time_of_day_start_ns = -1;
};

struct MachineState {
  MachineConfig config;
  VideoMemory mem;
  Dac dac;
  BiosVideo video;
  Keyboard keyboard;
  Mouse mouse;
  Console console;
  bool interrupts_enabled = true;
  std::uint64_t bell_count = 0;  // how often the bell rang
};

// Powers the machine on with `config`: mode 3 with a blank screen, default DAC, empty
// keyboard buffer, mouse driver per config. Called once by the launcher, and by tests.
// Everything is reset (open files, the exit chain, the random generator, the virtual
// clock); the host and the halt hook stay as they were set.
void PowerOn(const MachineConfig& config);

// The whole state, read-only, for hosts and tests.
const MachineState& Machine();

// Machine time. Frames are the vertical retraces of a 70.086 Hz display.
inline constexpr double kRetraceHz = 70.086;
inline constexpr std::int64_t kFramePeriodNs = 14268185;  // 1e9 / 70.086
// Current machine time in nanoseconds since power-on (real or virtual, by host).
std::int64_t NowNs();
// The number of the frame that `now` lies in (blink and the text cursor count frames).
std::int64_t FrameNumber();

// The text segment the display shows: B800h with the colour adapter, B000h with the
// monochrome one and when both are fitted (the reader then writes there).
std::uint16_t DisplayedTextSegment();

}  // namespace pc
