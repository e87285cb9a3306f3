// Sound for the terminal host: an SDL2 audio device without any window.
#pragma once

#include "platform/host.h"

namespace ttyhost {

class WindowlessAudio {
 public:
  WindowlessAudio() = default;
  ~WindowlessAudio();
  WindowlessAudio(const WindowlessAudio&) = delete;
  WindowlessAudio& operator=(const WindowlessAudio&) = delete;

  // Opens the default output at `sample_rate`, stereo, signed 16-bit, and starts pulling
  // from `source`. False when there is no sound device.
  bool Start(pc::AudioSource* source, int sample_rate);
  void Stop();

 private:
  unsigned device_ = 0;
  bool subsystem_up_ = false;
};

}  // namespace ttyhost
