// The controlling terminal: raw mode, the alternate screen, the mouse and keyboard modes,
// the signals, and the restore that runs on every way out (a crash included, with a
// signal-safe write of the reset sequence). One terminal per process; this module owns
// its state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ttyhost::term {

// Takes the terminal on standard input and output: saves its modes, switches to raw
// input, turns mouse reporting on when `mouse`, installs the signal handlers. False with
// a message when standard input or output is not a terminal.
bool Open(bool mouse, std::string& error);
bool IsOpen();

int InputFd();
// Readable when a signal has arrived; TakeSignal reads them.
int SignalFd();
// The next signal that arrived (SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH), or 0.
int TakeSignal();

// Writes everything (after what is queued), retrying on interruption. False once the
// terminal is gone.
bool WriteAll(std::string_view bytes);

// Frames go through a queue written without blocking, so a terminal that reads slowly
// never holds the program up. Text is sent in order; an image queued while the one
// before has not started replaces it (a frame once started is always completed).
void Send(std::string_view bytes);
void SendImage(std::string bytes);
// Removes a queued image not yet started; true when there was one.
bool DropUnstartedImage();
// Removes everything queued that has not started (the caller then draws afresh).
void DropUnstarted();
// The bytes queued and not yet written.
std::size_t QueuedBytes();
// Writes what the terminal takes now (timeout 0), or waits until everything is written
// or `timeout_ms` has passed (-1: no limit). False once the terminal is gone.
bool Flush(int timeout_ms);
// The descriptor to wait on for POLLOUT while QueuedBytes() is not 0.
int OutputFd();

// The alternate screen (entered lazily, at the first frame with something to show).
void EnterAlternateScreen();
bool InAlternateScreen();

// The keyboard protocol's release events (kitty: CSI > 3 u), once the terminal has
// answered the query: pushed on the alternate screen (at once, or when it is entered),
// popped by the restore before the normal screen is back.
void PushKeyboardFlags();
// Whether the flags are pushed, so the terminal reports releases.
bool KeyboardFlagsPushed();

// The terminal's title (OSC 2), the old one saved on the terminal's title stack before
// the first change; RestoreTitle (and the restore) takes it back from there.
void SetTitle(std::string_view utf8);
void RestoreTitle();

// The terminal's size in cells (80x25 when it cannot be told).
void QuerySize(int& cols, int& rows);

// The text area's size in pixels as the kernel has it (0 x 0 when the terminal does not
// tell).
void QueryPixelSize(int& width, int& height);

// Back to the modes the terminal had: reset sequence (mouse and keyboard modes off,
// colours, cursor shape and visibility, normal screen), then the saved termios,
// discarding unread input. `keep_handlers` leaves the signal handlers (for a suspend).
// Safe to call more than once.
void Restore(bool keep_handlers);
// After a suspend: raw mode, mouse, keyboard flags and the alternate screen as they were
// before Restore(true). After a stop from outside (no Restore): raw mode and the input
// modes applied again.
void Reenter();
// Stops the process the way Ctrl+Z does in a shell (the terminal already restored).
void StopProcess();

// Reads what the terminal sends within `timeout_ms` into `out` (for draining replies).
// False when nothing came or the terminal is gone.
bool ReadWithin(int timeout_ms, std::string& out);

}  // namespace ttyhost::term
