// The one small interface between the machine and whatever shows it (a window, a
// terminal, or the headless test host). The platform calls the host; the host feeds input
// back through the functions in namespace pc::input. No host type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

struct Keystroke;

// Why the machine is waiting: for input (a polling service found nothing pending), or for
// the display (a retrace edge).
enum class WaitReason : std::uint8_t { Input, Display };

// Something that fills audio buffers; called from the host's audio thread. Thread-safe.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fill `frames` stereo frames of signed 16-bit samples at the rate given to StartAudio.
  virtual void Render(std::int16_t* interleaved, int frames) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Machine time in nanoseconds since power-on: real time, or virtual time.
  virtual std::int64_t NowNs() = 0;

  // Deliver pending input without blocking. Present a frame if a frame boundary has been
  // crossed since the last one.
  virtual void Poll() = 0;

  // Deliver input and block until input arrives (reason Input only) or until machine time
  // reaches `deadline_ns`. Present a frame at every frame boundary crossed. The headless
  // host advances virtual time instead of sleeping, delivering its script; when its script
  // is used up and the reason is Input, it ends the program (exit code 124).
  virtual void WaitUntil(std::int64_t deadline_ns, WaitReason reason) = 0;

  // The BIOS bell.
  virtual void Bell() {}

  // A sound device for the module player. Returns false when there is none (the "no
  // sound card" case); the source is then never called.
  virtual bool StartAudio(AudioSource* source, int sample_rate) { (void)source; (void)sample_rate; return false; }
  virtual void StopAudio() {}
  // The preferred output rate of the host's sound device.
  virtual int AudioSampleRate() const { return 48000; }

  // A message for the person at the machine, outside the emulated screen (a print job
  // that failed, a missing sound device). One line without its newline. The default writes
  // it to standard error at once; a host whose screen covers the terminal holds its
  // messages and prints them, in order, once the terminal is restored.
  virtual void Message(const std::string& line);

  // What the program writes to DOS standard output, as UTF-8 (platform/dos.h). The
  // default writes it to the real standard output at once; a host whose screen covers the
  // terminal holds it, with its messages, until the terminal is restored.
  virtual void StandardOutput(const std::string& text);

  // A print job for the "lp" printer, as UTF-8 text. A host that prints by itself (the
  // browser offers the text to the user) returns true; otherwise it goes to `lp`.
  virtual bool PrintJob(const std::string& utf8_text) { (void)utf8_text; return false; }

  // Called once on every way out, before the exit code is returned to the system: restore
  // the terminal, close the window, write dumps.
  virtual void Shutdown(int exit_code) { (void)exit_code; }
};

// The host the machine uses (the launcher sets it before the program starts; tests may
// install their own). The machine does not own it.
void SetHost(Host* host);
Host* CurrentHost();

// A message for the user, prefixed with the program's name ("kelvarondis9: ..."), through
// the current host (standard error when there is none); one line, its text through
// Printable (runtime.h).
void UserMessage(const std::string& text);

// Input from the host, in PC terms.
namespace input {
// A key went down: its set-1 make code and the BIOS ASCII byte (0 for extended keys).
// Puts the key into the BIOS buffer (dropped with a bell when 15 are waiting, as a real
// BIOS does) and the make code on port 60h.
void KeyDown(std::uint8_t scan, std::uint8_t ascii);
// The same for a key of the BIOS keyboard table (platform/keyboard.h): `make` on port
// 60h, and `word` into the buffer unless it is 0.
void KeyDown(const Keystroke& key);
// A key went up: the break code (scan | 80h) on port 60h.
void KeyUp(std::uint8_t scan);
// Only port 60h changes (a key event that the BIOS buffer does not see).
void SetPort60(std::uint8_t code);
// Ctrl-Break: ends the program with 255 while break checking is on, else the byte 3.
void CtrlBreak();
// The mouse wheel, an addition to the PC: `notches` turned away from the user (> 0) or
// towards them (< 0). In text modes each notch types Up or Down MachineConfig::wheel_keys
// times (as many as the BIOS buffer has room for); in graphics modes it does nothing.
// True when a key was typed. Every host's wheel goes through here.
bool WheelNotch(int notches);
// The pointer in driver units (0..639, 0..199) and the buttons (bit 0 left, bit 1 right).
void MouseMoveTo(int x, int y);
void MouseButtons(std::uint8_t buttons);
}  // namespace input

}  // namespace pc
