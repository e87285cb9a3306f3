// Terminal input in PC terms: the bytes a terminal sends, decoded into BIOS keys, key
// releases, mouse reports and the terminal's replies. Small pure functions over a byte
// buffer, so every encoding can be tested with a byte string in and events out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttyhost {

enum class InputKind : std::uint8_t {
  Key,               // a key went down (or repeats): scan, ascii
  KeyUp,             // a key went up (the keyboard protocol's release event): scan
  Mouse,             // a mouse report
  CtrlBreak,         // Ctrl+C
  Suspend,           // Ctrl+Z
  KeyboardFlags,     // reply to the keyboard protocol query: flags
  DeviceAttributes,  // reply to the primary device attributes query: flags kSixelAttribute
  GraphicsReply,     // reply to the kitty graphics query: flags 1 when it says OK
  PixelSize,         // reply to CSI 14 t (flags 4: the text area) or 16 t (flags 6: a cell): col x row pixels
  ColourReply,       // reply to a termcap (XTGETTCAP) or SGR state (DECRQSS) query: flags the colours said, 0 none
};

// In a DeviceAttributes event's flags: the terminal named sixel graphics (attribute 4).
inline constexpr int kSixelAttribute = 1;
// In a ColourReply event's flags: 24-bit colour (the termcap's RGB or Tc, or an SGR state
// that kept a 24-bit colour set before the question, in either the ";" or the ":" form).
inline constexpr int kDirectColours = 1 << 24;

enum class MouseButton : std::uint8_t { Left, Middle, Right, None, WheelUp, WheelDown };

struct InputEvent {
  InputKind kind = InputKind::Key;
  std::uint8_t scan = 0;
  std::uint8_t ascii = 0;
  // The key came as an escape sequence; with the keyboard protocol on, its release is
  // reported by the terminal.
  bool from_sequence = false;
  MouseButton button = MouseButton::None;
  bool pressed = false;  // mouse: press (or a drag with the button held); false: release
  bool motion = false;   // mouse: the pointer moved with a button held
  int col = 0;           // mouse: terminal cell, 1-based
  int row = 0;
  int flags = 0;         // keyboard protocol flags
  bool operator==(const InputEvent&) const = default;
};

// A lone ESC is the Esc key once this long has passed without a following byte.
inline constexpr std::int64_t kEscTimeoutNs = 50'000'000;

// Decodes every complete piece of input at the front of `bytes` into `out` and returns
// how many bytes it used. An escape sequence or UTF-8 character still incomplete at the
// end is left in place, unless `timed_out` (no byte has followed for kEscTimeoutNs): then
// a leading ESC is the Esc key and what follows it is decoded on its own.
std::size_t DecodeInput(std::string_view bytes, bool timed_out, std::vector<InputEvent>& out);

// The bytes read so far that do not yet form complete input, with the time of the last.
struct InputQueue {
  std::string pending;
  std::int64_t last_byte_ns = 0;
};

// Bytes read from the terminal at `now_ns`.
void FeedInput(InputQueue& queue, std::string_view bytes, std::int64_t now_ns);
// Moves the decoded events to `out`; an incomplete sequence is taken as it stands once
// kEscTimeoutNs have passed since its last byte.
void TakeInput(InputQueue& queue, std::int64_t now_ns, std::vector<InputEvent>& out);
// When TakeInput will have something without further bytes (the Esc deadline), or -1.
std::int64_t InputDeadline(const InputQueue& queue);

// Port 60h break codes. Where the terminal reports releases (the keyboard protocol is on
// and the key came as an escape sequence) the terminal's release is used; elsewhere the
// release is made up this long after the press.
inline constexpr std::int64_t kSynthesisedReleaseNs = 100'000'000;

// A release the terminal reports hard on its press (both in one read, as a scripted key
// does) is held back until the press has been there this long, so that a program that
// reads port 60h once a frame (the intro's Esc) sees the make code.
inline constexpr std::int64_t kMinimumPressNs = 50'000'000;

struct PendingRelease {
  std::uint8_t scan = 0;
  std::int64_t due_ns = 0;
};
struct ReleaseSchedule {
  std::vector<PendingRelease> pending;
  std::vector<PendingRelease> pressed;  // keys whose release the terminal reports: when pressed
};

// A key press delivered at `now_ns`: schedules its made-up release when the terminal
// will not report one. A repeated press moves the release of the same key later.
void NoteKeyPress(ReleaseSchedule& schedule, const InputEvent& key, bool protocol_on,
                  std::int64_t now_ns);
// A release the terminal reported at `now_ns`: true when it is delivered now, false when
// it is held back until kMinimumPressNs after its press (TakeDueReleases then gives it).
bool TakeReportedRelease(ReleaseSchedule& schedule, std::uint8_t scan, std::int64_t now_ns);
// Moves the scan codes whose release is due at `now_ns` to `out`, in press order.
void TakeDueReleases(ReleaseSchedule& schedule, std::int64_t now_ns, std::vector<std::uint8_t>& out);
// The next due time, or -1.
std::int64_t NextReleaseDue(const ReleaseSchedule& schedule);

// Mouse reports on their way to the driver. A program reads the buttons by polling
// (INT 33h function 3), so a release that comes hard on its press (both in one read, as
// a pasted or scripted click does) is held back until the press has been visible for
// kMinimumClickNs; later reports queue behind it, in order.
inline constexpr std::int64_t kMinimumClickNs = 50'000'000;

struct MouseReportQueue {
  std::vector<std::pair<InputEvent, std::int64_t>> held;  // report, when it is due
  std::int64_t pressed_ns[2] = {-kMinimumClickNs, -kMinimumClickNs};  // left, right
};

// A report that arrived at `now_ns`: to `out` at once, or held back.
void QueueMouseReport(MouseReportQueue& queue, const InputEvent& report, std::int64_t now_ns,
                      std::vector<InputEvent>& out);
// Moves the held reports that are due at `now_ns` to `out`.
void TakeDueMouseReports(MouseReportQueue& queue, std::int64_t now_ns, std::vector<InputEvent>& out);
// When the next held report is due, or -1.
std::int64_t NextMouseReportDue(const MouseReportQueue& queue);

// The INT 33h driver's view of the terminal's mouse.
struct MouseTracker {
  std::uint8_t buttons = 0;  // bit 0 left, bit 1 right
  int x = -1;                // driver units 0..639; -1 until the first report, so that
  int y = -1;                // 0..199; the first one always moves the driver's cursor
};

// Where the PC screen lies in the terminal: its top-left cell (1-based) and its size in
// cells. The text screen is 80x25 cells, one cell per text cell.
struct ScreenArea {
  int col = 1;
  int row = 1;
  int cols = 80;
  int rows = 25;
};

// Applies a mouse report: the pointer cell turned into driver units (a text cell is 8x8
// units, clamped to the screen) and the left and right buttons. Returns whether the
// position or the buttons changed.
bool ApplyMouseReport(MouseTracker& mouse, const InputEvent& report, const ScreenArea& area);

}  // namespace ttyhost
