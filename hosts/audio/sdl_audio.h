// The one place an audio device is opened, for every host that plays sound (the window
// and the terminal): SDL2 audio, with SDL's and ALSA's own messages kept off the user's
// terminal. The emulated sound card is always there unless --no-sound; without an audio
// device it plays into silence, and one line says so.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

namespace hostaudio {

// SDL's log output and ALSA's error messages go to a function of the host's own instead
// of standard error, where they would land in the middle of a terminal's screen or after
// a window's last words. The last message is kept for an error's reason. Called before
// SDL starts anything; calling it again does nothing.
void QuietSystemLibraries();
// The last message SDL or ALSA gave since the call before ("" for none).
std::string TakeLibraryMessage();

// One SDL audio output device: signed 16-bit samples at `rate`, `channels` interleaved,
// pulled from `fill` on SDL's audio thread.
class OutputDevice {
 public:
  using Fill = void (*)(void* userdata, std::uint8_t* stream, int bytes);

  OutputDevice() = default;
  ~OutputDevice() { Close(); }
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Opens the default output, paused. False with the reason in `why` when there is none.
  bool Open(int rate, int channels, int buffer_frames, Fill fill, void* userdata, std::string& why);
  void Pause(bool paused);
  // Waits for a running callback to finish, so `userdata` is free afterwards.
  void Close();
  bool IsOpen() const { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;
  bool subsystem_up_ = false;
};

// The emulated sound card's output: the host's audio device when one opens, else a
// silent sink that never calls the source (the card is there, its music goes nowhere).
class CardOutput {
 public:
  // True: the card is there. With no device, one message through pc::UserMessage, once.
  bool Start(pc::AudioSource* source, int sample_rate);
  void Stop();
  bool Audible() const { return device_.IsOpen(); }

 private:
  static void FillFromSource(void* userdata, std::uint8_t* stream, int bytes);

  OutputDevice device_;
  bool told_ = false;
};

}  // namespace hostaudio
