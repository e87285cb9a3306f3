// The intro's module through the module player kit: any bytes as ZELMORI.MOD, loaded by
// DOS name with a sound card present, started, and a few buffers of music rendered, then
// the kit stopped as the exit chain stops it. Whatever the bytes, the kit either refuses
// them or plays; only a loaded module plays, and a stopped kit plays nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "platform/host.h"
#include "platform/module_player.h"

namespace {

// A host with a sound device and nothing else: the music is rendered when asked.
class SoundHost : public pc::Host {
 public:
  pc::AudioSource* source = nullptr;
  std::int64_t NowNs() override { return 0; }
  void Poll() override {}
  void WaitUntil(std::int64_t, pc::WaitReason) override {}
  bool StartAudio(pc::AudioSource* s, int) override {
    source = s;
    return true;
  }
  void StopAudio() override { source = nullptr; }
  int AudioSampleRate() const override { return 22050; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::WriteIssueFile("ZELMORI.MOD", data, size);
  kvfuzz::PowerOnMachine();
  static SoundHost host;
  pc::SetHost(&host);
  if (!pc::ModInit(0, 0, 0, 0) || host.source == nullptr) std::abort();
  const int loaded = pc::ModLoad("zelmori.mod");
  if (loaded != 0 && loaded != 1) std::abort();
  if (loaded == 1 && size == 0) std::abort();
  pc::ModStart(1);
  if (pc::ModPlaying() && loaded != 1) std::abort();
  // Two seconds of music at most, in the buffers a sound device asks for.
  std::vector<std::int16_t> buffer(2 * 1024);
  for (int i = 0; i < 43 && host.source != nullptr; ++i) host.source->Render(buffer.data(), 1024);
  pc::ModStop();
  if (pc::ModPlaying() || host.source != nullptr) std::abort();
  pc::SetHost(nullptr);
  return 0;
}
