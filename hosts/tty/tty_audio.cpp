// SDL2 audio alone (SDL_INIT_AUDIO, no video). SDL's own signal handlers stay out: the
// terminal host has its own.
#include "hosts/tty/tty_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace ttyhost {
namespace {

void Fill(void* userdata, Uint8* stream, int len) {
  auto* source = static_cast<pc::AudioSource*>(userdata);
  source->Render(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

// Sound libraries report a missing device on standard error; on the terminal that
// would land in the middle of the screen. While the device is probed, such lines go
// nowhere (when standard error is a file they are kept).
class QuietStandardError {
 public:
  QuietStandardError() {
    if (!::isatty(STDERR_FILENO)) return;
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0) {
      if (null >= 0) ::close(null);
      return;
    }
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

WindowlessAudio::~WindowlessAudio() { Stop(); }

bool WindowlessAudio::Start(pc::AudioSource* source, int sample_rate) {
  Stop();
  if (!source || sample_rate <= 0) return false;
  QuietStandardError quiet;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystem_up_ = true;
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Fill;
  want.userdata = source;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Stop();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void WindowlessAudio::Stop() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_up_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_up_ = false;
  }
}

}  // namespace ttyhost
