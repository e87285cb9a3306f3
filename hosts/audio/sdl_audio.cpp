// SDL2 audio for every host. SDL talks to PulseAudio, PipeWire or ALSA; ALSA in
// particular writes its failures ("cannot find card '0'") straight to standard error,
// unless the program gives it an error handler, which here passes them on to SDL's log,
// whose output function keeps the last line for a reason and shows nothing.
#include "hosts/audio/sdl_audio.h"

#include <SDL.h>

#ifdef KV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace hostaudio {

namespace {

std::mutex g_log_lock;
std::string g_last_message;

void KeepLogMessage(void*, int, SDL_LogPriority priority, const char* message) {
  if (priority < SDL_LOG_PRIORITY_WARN || message == nullptr) return;
  std::lock_guard<std::mutex> guard(g_log_lock);
  g_last_message = message;
}

#ifdef KV_HAVE_ALSA
// ALSA's own messages, as SDL's: one line each. ALSA passes err = 0 for a plain message.
void AlsaToSdlLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  (void)file;
  (void)line;
  if (err != 0)
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "ALSA %s: %s: %s", function ? function : "", text, snd_strerror(err));
  else
    SDL_LogWarn(SDL_LOG_CATEGORY_AUDIO, "ALSA %s: %s", function ? function : "", text);
}
#endif

}  // namespace

void QuietSystemLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    SDL_LogSetOutputFunction(KeepLogMessage, nullptr);
#ifdef KV_HAVE_ALSA
    snd_lib_error_set_handler(AlsaToSdlLog);
#endif
    // SDL would turn SIGINT and SIGTERM into a quit event; the hosts have their own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  });
}

std::string TakeLibraryMessage() {
  std::lock_guard<std::mutex> guard(g_log_lock);
  std::string m;
  m.swap(g_last_message);
  return m;
}

bool OutputDevice::Open(int rate, int channels, int buffer_frames, Fill fill, void* userdata, std::string& why) {
  Close();
  QuietSystemLibraries();
  if (!subsystem_up_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    subsystem_up_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = static_cast<Uint16>(buffer_frames);
  want.callback = fill;
  want.userdata = userdata;
  // SDL converts if the device wants anything else, so the callback always gets what it
  // was promised.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    why = SDL_GetError();
    Close();
    return false;
  }
  return true;
}

void OutputDevice::Pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void OutputDevice::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_up_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_up_ = false;
  }
}

// ---- the sound card ------------------------------------------------------------------

namespace {
// 1024 frames at 48 kHz: about 21 ms.
constexpr int kCardBufferFrames = 1024;
}  // namespace

void CardOutput::FillFromSource(void* userdata, std::uint8_t* stream, int bytes) {
  static_cast<pc::AudioSource*>(userdata)->Render(reinterpret_cast<std::int16_t*>(stream), bytes / 4);
}

bool CardOutput::Start(pc::AudioSource* source, int sample_rate) {
  Stop();
  if (source == nullptr || sample_rate <= 0) return false;
  std::string why;
  if (device_.Open(sample_rate, 2, kCardBufferFrames, &CardOutput::FillFromSource, source, why)) {
    device_.Pause(false);
    return true;
  }
  if (!told_) {
    told_ = true;
    const std::string detail = TakeLibraryMessage();
    pc::UserMessage("no audio device (" + (why.empty() ? detail : why) +
                    "); the sound card plays into silence");
  }
  return true;
}

void CardOutput::Stop() { device_.Close(); }

}  // namespace hostaudio
