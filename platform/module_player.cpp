// The module player kit on libxmp. The "card" is the host's sound device: detection is
// whether the host can open one. The module is read by DOS name from the issue directory
// and rendered at the host's rate from its audio thread, under a mutex.
#include "platform/module_player.h"

#include <xmp.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/machine_internal.h"
#include "platform/runtime.h"

namespace pc {
namespace {

class ModuleAudio : public AudioSource {
 public:
  void Render(std::int16_t* interleaved, int frames) override;
};

struct ModulePlayer {
  std::mutex lock;           // guards everything below against the audio thread
  xmp_context context = nullptr;
  bool card = false;         // the host's sound device is open
  bool loaded = false;
  bool playing = false;
  int rate = 48000;
  ModuleAudio audio;
};

ModulePlayer& Player() {
  static ModulePlayer player;
  return player;
}

void ModuleAudio::Render(std::int16_t* interleaved, int frames) {
  ModulePlayer& p = Player();
  std::lock_guard<std::mutex> guard(p.lock);
  int bytes = frames * 2 * static_cast<int>(sizeof(std::int16_t));
  // Loop count 0: the module plays on without end.
  if (!p.playing || xmp_play_buffer(p.context, interleaved, bytes, 0) != 0)
    for (int i = 0; i < frames * 2; ++i) interleaved[i] = 0;
}

// Reads the whole module through DOS; false when it cannot be opened or read, or is
// larger than any module can be (refused before a byte of it is read).
bool ReadModuleFile(std::string_view dos_name, std::vector<std::uint8_t>& bytes) {
  DosResult opened = DosOpenRead(dos_name);
  if (!opened.ok()) return false;
  auto handle = static_cast<DosHandle>(opened.value);
  DosResult size = DosFileSize(handle);
  bool ok = size.ok() && size.value <= kModMaxFileBytes;
  if (ok) {
    bytes.resize(size.value);
    DosResult got = DosRead(handle, bytes);
    ok = got.ok() && got.value == size.value;
  }
  DosClose(handle);
  return ok;
}

}  // namespace

bool ModInit(int card, int, int, int) {
  ModulePlayer& p = Player();
  if (p.card) return true;
  (void)card;  // 0 asks for detection; every choice ends up at the host's device
  // The machine has its card unless it was configured without one (--no-sound).
  Host* host = CurrentHost();
  if (host == nullptr || !detail::State().config.sound) return false;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    p.rate = host->AudioSampleRate();
    if (p.context == nullptr) p.context = xmp_create_context();
    if (p.context == nullptr) return false;
  }
  if (!host->StartAudio(&p.audio, p.rate)) return false;
  p.card = true;
  // The stop joins the exit chain each time the card is taken; a second stop does nothing.
  AtExit([](int) { ModStop(); });
  return true;
}

int ModLoad(std::string_view dos_name) {
  ModulePlayer& p = Player();
  if (!p.card) return 0;
  std::vector<std::uint8_t> bytes;
  if (!ReadModuleFile(dos_name, bytes) || bytes.empty()) return 0;
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.loaded) {
    if (p.playing) xmp_end_player(p.context);
    xmp_release_module(p.context);
    p.loaded = p.playing = false;
  }
  if (xmp_load_module_from_memory(p.context, bytes.data(), static_cast<long>(bytes.size())) != 0) return 0;
  p.loaded = true;
  return 1;
}

void ModStart(int) {
  ModulePlayer& p = Player();
  std::lock_guard<std::mutex> guard(p.lock);
  if (!p.loaded || p.playing) return;
  if (xmp_start_player(p.context, p.rate, 0) == 0) p.playing = true;
}

void ModStop() {
  ModulePlayer& p = Player();
  if (p.card) {
    // The device first, so the audio thread is done with the player before it goes.
    if (Host* host = CurrentHost()) host->StopAudio();
    p.card = false;
  }
  std::lock_guard<std::mutex> guard(p.lock);
  if (p.playing) xmp_end_player(p.context);
  if (p.loaded) xmp_release_module(p.context);
  if (p.context != nullptr) xmp_free_context(p.context);
  p.context = nullptr;
  p.playing = p.loaded = false;
}

bool ModPlaying() {
  ModulePlayer& p = Player();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.playing;
}

}  // namespace pc
