// The browser host. Machine time is the page's clock; a wait hands the browser its turn
// until the deadline or the next input event, so the page never freezes and an idle menu
// costs next to nothing.
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/render/render.h"
#include "hosts/sdl/keyboard_input.h"
#include "hosts/sdl/letterbox.h"
#include "platform/cwi2.h"
#include "platform/machine.h"

// ---- the page's side (hosts/web/page/kelvarondis.js) -----------------------------------
// clang-format off
EM_JS(int, kv_take_event, (int* out), { return KV.takeEvent(out); });
EM_JS(int, kv_take_text, (char* buf, int cap), {
  return stringToUTF8(KV.takeText(), buf, cap);
});
EM_JS(void, kv_wait, (double ms, int wake_on_input), {
  Asyncify.handleSleep(function (wakeUp) { KV.wait(ms, !!wake_on_input, wakeUp); });
});
EM_JS(void, kv_present, (const void* rgba, int w, int h), { KV.present(rgba, w, h); });
EM_JS(void, kv_place, (int x, int y, int w, int h), { KV.place(x, y, w, h); });
EM_JS(int, kv_stage_width, (), { return KV.stageSize()[0]; });
EM_JS(int, kv_stage_height, (), { return KV.stageSize()[1]; });
EM_JS(void, kv_ready, (const void* text, const void* mode, const void* dac, int mouse, const void* glyphs), {
  KV.ready(text, mode, dac, !!mouse, glyphs);
});
EM_JS(void, kv_settle, (), { KV.settle(); });
EM_JS(void, kv_ended, (int code), { KV.ended(code); });
EM_JS(void, kv_message, (const char* text), { KV.message(UTF8ToString(text)); });
EM_JS(void, kv_print, (const char* text), { KV.print(UTF8ToString(text)); });
EM_JS(void, kv_sync_files, (), { KV.syncFiles(); });
EM_JS(int, kv_audio_rate, (), { return KV.audioRate(); });
EM_JS(int, kv_audio_start, (), { return KV.audioStart(); });
EM_JS(int, kv_audio_room, (), { return KV.audio ? KV.audio.room() : 0; });
EM_JS(void, kv_audio_push, (const void* samples, int frames), { if (KV.audio) KV.audio.push(samples, frames); });
EM_JS(void, kv_audio_stop, (), { if (KV.audio) KV.audio.stop(); });
// clang-format on

namespace webhost {

namespace {

// The page's events (the numbers kelvarondis.js sends).
enum Event : int { kKeyDown = 1, kKeyUp = 2, kText = 3, kMouseAt = 4, kButtons = 5, kBlur = 6, kResize = 7,
                   kScript = 8, kWheel = 9 };

// After the script's end, a program waiting for input has taken it all after this many frames.
constexpr int kSettleFrames = headless::kScriptGraceFrames;
// A blinking screen changes every kBlinkHalfPeriodFrames frames; an idle program still wakes
// that often, and for sound more often.
constexpr double kAudioWakeMs = 40;
// How long nothing must happen before a polling program is let wait for the next blink.
constexpr std::int64_t kIdleAfterNs = 250'000'000;

SDL_KeyboardEvent KeyEvent(int scancode, int mod, int sym, int repeat) {
  SDL_KeyboardEvent e{};
  e.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.keysym.mod = static_cast<Uint16>(mod);
  e.keysym.sym = sym;
  e.repeat = static_cast<Uint8>(repeat);
  return e;
}

class WebHost final : public pc::Host {
 public:
  explicit WebHost(const launch::Options& options)
      : start_ms_(emscripten_get_now()), mouse_driver_(options.machine.mouse_installed),
        sound_(options.machine.sound) {
    stage_w_ = kv_stage_width();
    stage_h_ = kv_stage_height();
  }

  std::int64_t NowNs() override { return static_cast<std::int64_t>((emscripten_get_now() - start_ms_) * 1e6); }

  void Poll() override {
    Started();
    PumpEvents(true);
    PresentIfDue();
    FeedAudio();
  }

  void WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) override {
    Started();
    const bool for_input = reason == pc::WaitReason::Input;
    if (for_input && Idle()) {
      // Nothing moves: the program's polling pass may wait for input or the next blink of
      // the screen, not for every frame, so an idle page costs next to nothing.
      const std::int64_t half = render::kBlinkHalfPeriodFrames * pc::kFramePeriodNs;
      deadline_ns = std::max(deadline_ns, (NowNs() / half + 1) * half);
    }
    for (;;) {
      const bool input = PumpEvents(for_input);
      PresentIfDue();
      FeedAudio();
      if (for_input && input) return;
      const std::int64_t now = NowNs();
      if (for_input) kv_sync_files();  // what the program saved goes to the browser's storage
      CheckSettled(now, for_input);
      if (now >= deadline_ns) return;
      // Wake at the deadline, at the next frame while the screen may change under a retrace
      // wait, at the next blink, for the next script event and to keep the sound fed.
      std::int64_t until = deadline_ns;
      const std::int64_t frame = now / pc::kFramePeriodNs;
      if (!for_input) until = std::min(until, (frame + 1) * pc::kFramePeriodNs);
      const std::int64_t half = render::kBlinkHalfPeriodFrames;
      until = std::min(until, ((frame / half) + 1) * half * pc::kFramePeriodNs);
      if (next_ < events_.size()) until = std::min(until, std::max(now, events_[next_].time_ns));
      if (!script_settled_) until = std::min(until, now + pc::kFramePeriodNs);
      if (press_held_) until = std::min(until, press_hold_until_ns_);
      // Whole milliseconds, rounded up: the browser's timers do not keep fractions, and a
      // wake just short of the deadline would only cost another wait.
      double ms = std::ceil(static_cast<double>(until - now) / 1e6);
      if (audio_ != nullptr) ms = std::min(ms, kAudioWakeMs);
      kv_wait(std::max(ms, 1.0), press_held_ ? 0 : 1);
    }
  }

  bool StartAudio(pc::AudioSource* source, int sample_rate) override {
    if (!sound_ || kv_audio_start() == 0) return false;
    audio_ = source;
    audio_rate_ = sample_rate;
    return true;
  }
  void StopAudio() override {
    audio_ = nullptr;
    kv_audio_stop();
  }
  int AudioSampleRate() const override {
    const int rate = kv_audio_rate();
    return rate > 0 ? rate : 48000;
  }

  void Message(const std::string& line) override { kv_message(line.c_str()); }
  bool PrintJob(const std::string& utf8) override {
    kv_print(utf8.c_str());
    return true;
  }

  void Shutdown(int exit_code) override {
    audio_ = nullptr;
    kv_sync_files();
    kv_ended(exit_code);
  }

 private:
  // No input for a while, none held or to come, no sound, and the screen unchanged: the
  // program only polls.
  bool Idle() {
    const std::int64_t now = NowNs();
    if (audio_ != nullptr || press_held_ || buttons_ != 0 || !script_settled_ || next_ < events_.size()) return false;
    for (std::uint8_t make : keyboard_.held)
      if (make != 0) return false;
    return now - last_input_ns_ > kIdleAfterNs && now - last_change_ns_ > kIdleAfterNs;
  }

  // The first call from the running program: the page learns where the screen is kept.
  void Started() {
    if (started_) return;
    started_ = true;
    const pc::MachineState& m = pc::Machine();
    const void* text = pc::DisplayedTextSegment() == pc::kSegMonoText ? m.mem.b000.data() : m.mem.b800.data();
    // The code page's glyphs, for the page's text copy of the screen.
    kv_ready(text, &m.video.mode, m.dac.rgb.data(), mouse_driver_ ? 1 : 0, cwi2::kGlyphs.data());
  }

  // Delivers the page's events and the script's due ones; true when the machine saw input.
  bool PumpEvents(bool for_input) {
    const bool input = PumpPageEvents(for_input);
    if (input) last_input_ns_ = NowNs();
    return input;
  }

  bool PumpPageEvents(bool for_input) {
    bool input = DeliverScript(for_input);
    // A button press shows for two frames before the events after it (its release, say)
    // are taken, so that every pass of a polling loop sees it, as in the window.
    if (press_held_) {
      if (NowNs() < press_hold_until_ns_) return input;
      press_held_ = false;
    }
    std::array<int, 5> ev{};
    while (!press_held_ && kv_take_event(ev.data()) != 0) {
      switch (ev[0]) {
        case kKeyDown: {
          const sdlhost::KeyOutcome out = sdlhost::KeyDownEvent(keyboard_, KeyEvent(ev[1], ev[2], ev[3], ev[4]));
          input |= out.delivered;
          break;
        }
        case kKeyUp: input |= sdlhost::KeyUpEvent(keyboard_, KeyEvent(ev[1], ev[2], 0, 0)); break;
        case kText: {
          char text[64];
          kv_take_text(text, sizeof text);
          input |= sdlhost::TextInputEvent(keyboard_, text);
          break;
        }
        case kMouseAt: input |= MouseAt(ev[1], ev[2]); break;
        case kButtons:
          if (mouse_driver_) {
            const auto buttons = static_cast<std::uint8_t>(ev[1] & 3);
            if ((buttons & ~buttons_) != 0) {
              press_held_ = true;
              press_hold_until_ns_ = NowNs() + 2 * pc::kFramePeriodNs;
            }
            buttons_ = buttons;
            pc::input::MouseButtons(buttons);
            input = true;
          }
          break;
        case kBlur: input |= sdlhost::ReleaseHeldKeys(keyboard_); break;
        case kResize:
          stage_w_ = ev[1];
          stage_h_ = ev[2];
          Place();
          break;
        case kScript: AddScript(); break;
        case kWheel: input |= pc::input::WheelNotch(ev[1]); break;
        default: break;
      }
    }
    return input;
  }

  bool MouseAt(int px, int py) {
    if (!mouse_driver_) return false;
    const sdlhost::MouseUnits units = sdlhost::ViewportToMouse(viewport_, px, py);
    if (units.x == mouse_x_ && units.y == mouse_y_) return false;
    mouse_x_ = units.x;
    mouse_y_ = units.y;
    pc::input::MouseMoveTo(units.x, units.y);
    return true;
  }

  // ---- type(): headless script tokens on the page's clock ----
  void AddScript() {
    std::string tokens;
    std::vector<char> buf(1 << 16);
    kv_take_text(buf.data(), static_cast<int>(buf.size()));
    tokens = buf.data();
    std::vector<headless::ScriptEvent> events;
    std::string error;
    std::int64_t end_ns = 0;
    if (!headless::ParseScript(tokens, false, events, error, &end_ns)) {
      kv_message(("type(): " + error).c_str());
      ++settles_owed_;
      return;
    }
    // Events already waiting keep their place; the new ones follow the last.
    const std::int64_t base = std::max(NowNs(), script_end_ns_);
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = 0;
    for (headless::ScriptEvent& e : events) {
      e.time_ns += base;
      events_.push_back(std::move(e));
    }
    script_end_ns_ = base + end_ns;
    ++settles_owed_;
    script_settled_ = false;
  }

  bool UnreadKeys() { return type_ahead_.UnreadKeys(NowNs() / pc::kFramePeriodNs); }

  // The headless host's type-ahead rules.
  bool Blocked(const headless::ScriptEvent& e, bool for_input, std::int64_t start_frame) {
    return type_ahead_.Blocked(e, for_input, start_frame, NowNs() / pc::kFramePeriodNs);
  }

  bool DeliverScript(bool for_input) {
    bool input = false;
    const std::int64_t now = NowNs();
    const std::int64_t frame = now / pc::kFramePeriodNs;
    while (next_ < events_.size() && events_[next_].time_ns <= now && !Blocked(events_[next_], for_input, frame)) {
      const std::int64_t late = now - events_[next_].time_ns;
      for (std::size_t i = next_; i < events_.size(); ++i) events_[i].time_ns += late;
      script_end_ns_ += late;
      const headless::ScriptEvent e = events_[next_++];
      using Kind = headless::ScriptEvent::Kind;
      switch (e.kind) {
        case Kind::KeyDown:
          pc::input::KeyDown(e.key);
          type_ahead_.KeyTyped();
          input = true;
          break;
        case Kind::KeyUp: pc::input::KeyUp(e.key.make); input = true; break;
        case Kind::CtrlBreak: input = true; pc::input::CtrlBreak(); break;
        case Kind::MouseMove: pc::input::MouseMoveTo(e.x, e.y); input = true; break;
        case Kind::MouseButtons: pc::input::MouseButtons(e.buttons); input = true; break;
        case Kind::Dump: break;  // the page has textScreen() instead
      }
    }
    return input;
  }

  // The script is used up and the program waits for input (or, for a program that only
  // polls, a while has passed): the type() promises resolve.
  void CheckSettled(std::int64_t now, bool for_input) {
    if (script_settled_ || next_ < events_.size()) return;
    const std::int64_t end = script_end_ns_ + kSettleFrames * pc::kFramePeriodNs;
    const bool waits = for_input && !UnreadKeys() && now / pc::kFramePeriodNs > type_ahead_.KeysReadFrame();
    if (now < end || (!waits && now < end + 4 * kSettleFrames * pc::kFramePeriodNs)) return;
    script_settled_ = true;
    for (; settles_owed_ > 0; --settles_owed_) kv_settle();
  }

  // ---- the screen ----
  void PresentIfDue() {
    const std::int64_t frame = NowNs() / pc::kFramePeriodNs;
    if (frame == last_frame_) return;
    last_frame_ = frame;
    const std::uint64_t digest = ScreenDigest(frame);
    if (have_image_ && digest == last_digest_) return;
    last_digest_ = digest;
    last_change_ns_ = NowNs();
    render::RenderScreen(pc::Machine(), frame, image_);
    const bool resized = !have_image_ || image_.width != image_w_ || image_.height != image_h_;
    have_image_ = true;
    image_w_ = image_.width;
    image_h_ = image_.height;
    kv_present(image_.rgba.data(), image_.width, image_.height);
    if (resized) Place();
  }

  // The canvas at the window host's 4:3 letterbox in the page's stage.
  void Place() {
    if (!have_image_) return;
    viewport_ = sdlhost::ComputeViewport(stage_w_, stage_h_, image_w_, image_h_, sdlhost::Fit{});
    kv_place(viewport_.x, viewport_.y, viewport_.w, viewport_.h);
  }

  // FNV-1a over what the picture is made of, so that an unchanged screen is not drawn again.
  static std::uint64_t ScreenDigest(std::int64_t frame) {
    const pc::MachineState& m = pc::Machine();
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](const std::uint8_t* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    };
    const std::uint8_t head[] = {m.video.mode, static_cast<std::uint8_t>(m.config.adapter), m.video.cursor_start,
                                 m.video.cursor_end, m.video.cursor_row, m.video.cursor_col};
    mix(head, sizeof head);
    if (m.video.mode == pc::kModeVga320) {
      mix(m.mem.a000.data(), 320 * 200);
      mix(m.dac.rgb.data(), m.dac.rgb.size());
    } else if (m.video.mode == pc::kModeCga640) {
      mix(m.mem.b800.data(), 0x4000);
    } else {
      const auto& seg = pc::DisplayedTextSegment() == pc::kSegMonoText ? m.mem.b000 : m.mem.b800;
      mix(seg.data(), pc::kTextScreenBytes);
      // The blink phase counts only where something blinks: a blinking character or the cursor.
      int first_line = 0, last_line = 0;
      bool cursor = render::CursorScanLines(m, first_line, last_line);
      bool blinks = false;
      for (int i = 1; i < pc::kTextScreenBytes && !blinks; i += 2) blinks = (seg[static_cast<std::size_t>(i)] & 0x80) != 0;
      const std::uint8_t phase[] = {static_cast<std::uint8_t>(blinks && render::BlinkOffPhase(frame)),
                                    static_cast<std::uint8_t>(cursor && render::CursorOnPhase(frame))};
      mix(phase, sizeof phase);
    }
    return h;
  }

  // ---- the sound ----
  void FeedAudio() {
    if (audio_ == nullptr) return;
    int room = kv_audio_room();
    while (room > 0) {
      const int frames = std::min(room, 1024);
      samples_.assign(static_cast<std::size_t>(frames) * 2, 0);
      audio_->Render(samples_.data(), frames);
      kv_audio_push(samples_.data(), frames);
      room -= frames;
    }
  }

  double start_ms_;
  bool started_ = false;
  bool mouse_driver_;
  bool sound_;
  sdlhost::KeyboardInput keyboard_;
  int mouse_x_ = -1, mouse_y_ = -1;
  std::uint8_t buttons_ = 0;
  bool press_held_ = false;  // the events after a press wait a little
  std::int64_t press_hold_until_ns_ = 0;
  int stage_w_ = 0, stage_h_ = 0;
  sdlhost::Rect viewport_;

  std::int64_t last_frame_ = -1;
  std::int64_t last_input_ns_ = 0;
  std::int64_t last_change_ns_ = 0;
  std::uint64_t last_digest_ = 0;
  bool have_image_ = false;
  int image_w_ = 0, image_h_ = 0;
  render::Image image_;

  pc::AudioSource* audio_ = nullptr;
  int audio_rate_ = 0;
  std::vector<std::int16_t> samples_;

  std::vector<headless::ScriptEvent> events_;
  std::size_t next_ = 0;
  std::int64_t script_end_ns_ = 0;
  bool script_settled_ = true;
  headless::TypeAhead type_ahead_;
  int settles_owed_ = 0;
};

}  // namespace

std::unique_ptr<pc::Host> CreateWebHost(const launch::Options& options) {
  return std::make_unique<WebHost>(options);
}

void EndedEarly(int exit_code) { kv_ended(exit_code); }

}  // namespace webhost
