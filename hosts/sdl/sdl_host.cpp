// The window host: the emulated screen in an SDL2 window, the keyboard and mouse as a
// PC's, and the sound card as an SDL2 audio device.
//
// Machine time is real time since the host was created. A frame is presented when machine
// time has crossed a retrace boundary and the program yields (a poll or a wait), so
// pacing follows the 70.086 Hz retrace whatever the monitor does, and the program is
// never shown in the middle of its drawing. A frame whose screen has not changed is not
// rendered again, which keeps a waiting menu nearly free.
#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_image.h>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "hosts/audio/sdl_audio.h"
#include "hosts/render/render.h"
#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/display_probe.h"
#include "hosts/sdl/keyboard_input.h"
#include "hosts/sdl/letterbox.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/x11_window.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace sdlhost {

namespace {

using Clock = std::chrono::steady_clock;

// How long the display may take to answer: the probe, then SDL's own connection. Past
// that the program ends with exit code 2, whatever SDL is waiting for.
constexpr int kProbeLimitMs = 3000;
constexpr int kOpenLimitMs = 4500;

// How long the window's title names a screenshot just taken.
constexpr std::int64_t kShotTitleNs = 2'000'000'000;

// The PC speaker's beep: a square wave of about 900 Hz (the BIOS divides the 1.19 MHz
// timer clock by 1331) for a quarter of a second.
constexpr int kBeepRate = 48000;
constexpr int kBeepHz = 896;
constexpr int kBeepFrames = kBeepRate / 4;
constexpr std::int16_t kBeepLevel = 6000;

// A signal that asks the program to end (SIGINT, SIGTERM, SIGHUP): taken at the next
// poll, through the exit chain, with the shell's exit code for it (128 + the signal).
volatile std::sig_atomic_t g_end_signal = 0;
extern "C" void NoteEndSignal(int sig) { g_end_signal = sig; }

void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// The X server went away: the window is gone with it, and any further call on the
// connection would wait for ever. The program ends at once through the exit chain, with
// exit code 1 as Xlib's own handler would give.
bool g_display_lost = false;
std::string g_program_name = "kelvarondis";
[[noreturn]] void EndOnDisplayLoss() {
  g_display_lost = true;
  std::fprintf(stderr, "%s: the display went away\n", g_program_name.c_str());
  pc::Halt(1);
}

std::string WindowTitle(const launch::Options& options, const launch::ProgramInfo& info) {
  std::string title = info.title != nullptr ? info.title : "Kelvarondis";
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::weakly_canonical(
      std::filesystem::absolute(options.machine.issue_dir, ec), ec);
  std::string name = dir.filename().string();
  if (name.empty()) name = dir.string();
  if (!name.empty()) title += " \xE2\x80\x94 " + name;  // an em dash
  return title;
}

// "cannot open a window on DISPLAY=:99: the reason".
std::string WindowError(const DisplayChoice& display, const std::string& reason) {
  std::string e = "cannot open a window";
  if (!display.name.empty()) e += " on " + display.name;
  return e + ": " + reason;
}

// Ends the program when opening the window takes longer than the limit: SDL and Xlib
// wait for a display's answer as long as the network lets them.
class OpenWatchdog {
 public:
  OpenWatchdog(const std::string& program, const std::string& message, int limit_ms)
      : thread_([this, program, message, limit_ms] {
          std::unique_lock<std::mutex> guard(lock_);
          if (done_.wait_for(guard, std::chrono::milliseconds(limit_ms), [this] { return finished_; })) return;
          std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
          std::fflush(stderr);
          _exit(2);
        }) {}
  ~OpenWatchdog() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  OpenWatchdog(const OpenWatchdog&) = delete;
  OpenWatchdog& operator=(const OpenWatchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// Mesa's GL driver (swrast_dri.so and the like), loaded for the first renderer, stays
// loaded when that renderer is given up for SDL's own: the driver leaves allocations that
// only its globals point to, which an unloaded driver would turn into leaks.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// The icon of packaging/ (compiled in at build time), drawn at 64x64.
void SetWindowIcon(SDL_Window* window) {
  SDL_RWops* rw = SDL_RWFromConstMem(kWindowIconSvg, static_cast<int>(std::strlen(kWindowIconSvg)));
  if (rw == nullptr) return;
  SDL_Surface* icon = IMG_LoadSizedSVG_RW(rw, 64, 64);
  SDL_RWclose(rw);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

class SdlHost final : public pc::Host {
 public:
  SdlHost() : start_(Clock::now()) {}
  ~SdlHost() override { Close(); }

  bool Open(const launch::Options& options, const launch::ProgramInfo& info, std::string& error);

  std::int64_t NowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
  }
  void Poll() override;
  void WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) override;
  void Bell() override;
  bool StartAudio(pc::AudioSource* source, int sample_rate) override;
  void StopAudio() override;
  int AudioSampleRate() const override { return 48000; }
  void Shutdown(int exit_code) override {
    (void)exit_code;
    Close();
  }

 private:
  bool CreateWindowAndRenderer(const std::string& title, int w, int h, Uint32 flags, std::string& error);
  bool DrawsInSoftwareGl();
  void Close();
  // Handles every pending event; true when any of them reached the machine.
  bool PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void OnKeyDown(const SDL_KeyboardEvent& key);
  void OnMouseAt(int window_x, int window_y);
  void OnMouseButton(const SDL_MouseButtonEvent& button);
  void PresentIfDue();
  bool ScreenChanged(std::int64_t frame);
  Rect CurrentViewport();
  void Draw();
  void ToggleFullscreen();
  void TakeScreenshot();
  void SetTitle(const std::string& title);
  static void BeepCallback(void* userdata, Uint8* stream, int len);

  Clock::time_point start_;
  std::string program_name_;
  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;    // the emulated screen at its own size
  SDL_Texture* upscaled_ = nullptr;   // the screen at whole multiples, for smooth final scaling
  int texture_w_ = 0, texture_h_ = 0;
  int upscaled_w_ = 0, upscaled_h_ = 0;
  bool upscaled_stale_ = true;
  bool can_upscale_ = false;
  bool software_renderer_ = false;
  int max_texture_w_ = 0, max_texture_h_ = 0;
  Fit fit_;
  Rect viewport_;
  bool fullscreen_ = false;
  launch::Filter filter_ = launch::Filter::Sharp;
  bool shot_raw_ = false;
  std::string title_;
  std::int64_t title_restore_ns_ = -1;  // when a screenshot's title goes back to the title

  // Presentation.
  std::int64_t last_frame_ = -1;
  bool redraw_ = true;  // the window needs drawing again (exposed, resized)
  bool have_image_ = false;
  render::Image image_;
  std::vector<std::uint8_t> snapshot_, last_snapshot_;

  KeyboardInput keyboard_;
  bool delivered_ = false;  // the events of this pump reached the machine

  // Mouse.
  bool mouse_driver_ = true;
  bool system_cursor_shown_ = true;
  int mouse_x_ = -1, mouse_y_ = -1;
  std::uint8_t buttons_ = 0;
  bool button_pressed_ = false;  // a button went down in this batch of events
  bool press_held_ = false;      // the events after a press wait a little
  std::int64_t press_hold_until_ns_ = 0;

  // Sound.
  bool sound_ = true;
  hostaudio::CardOutput card_;
  hostaudio::OutputDevice beeper_;
  bool beeper_failed_ = false;
  bool beeping_ = false;  // the beeper's device runs only while it has a beep to play
  std::atomic<int> beep_left_{0};
  int beep_phase_ = 0;  // audio thread only
};

bool SdlHost::Open(const launch::Options& options, const launch::ProgramInfo& info, std::string& error) {
  program_name_ = info.name != nullptr ? info.name : "kelvarondis";
  fit_.aspect = options.aspect;
  fit_.integer = options.scale > 0;
  // Pixels repeated evenly: every row as often (and without the correction every column),
  // unless --scale asks for a size of its own.
  fit_.whole_rows = options.filter == launch::Filter::Nearest && options.scale <= 0;
  fullscreen_ = options.fullscreen;
  filter_ = options.filter;
  shot_raw_ = options.shot_raw;
  mouse_driver_ = options.machine.mouse_installed;
  sound_ = options.machine.sound;

  hostaudio::QuietSystemLibraries();
  SDL_SetHint(SDL_HINT_APP_NAME, info.title != nullptr ? info.title : "Kelvarondis");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  CatchEndSignals();

  // A display that is there and answers, or a clear end: never one of SDL's drivers that
  // draw nowhere, never a wait on a display that does not answer.
  const auto open_start = Clock::now();
  const DisplayChoice display = ProbeDisplay(kProbeLimitMs);
  if (!display.usable) {
    error = WindowError(display, display.reason);
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, display.driver.c_str());
  PassOverRefusedRequests();
  const int left_ms = kOpenLimitMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           Clock::now() - open_start).count());
  {
    // Only the connection is timed: a display that answers may take its time to map the
    // window (a software GL driver, a loaded machine, the sanitizers).
    OpenWatchdog watchdog(program_name_, WindowError(display, "no answer within 4.5 s"), std::max(left_ms, 1000));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      // Something listens there, but it would not take this program as a client.
      error = WindowError(display, std::string("the display server did not accept the connection (") + SDL_GetError() + ")");
      return false;
    }
  }
  video_up_ = true;
  g_program_name = program_name_;
  WatchForDisplayLoss(EndOnDisplayLoss);

  int area_w = 1024, area_h = 768;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    area_w = usable.w;
    area_h = usable.h;
  }
  int w = 0, h = 0;
  // The default filter is sharp at any size; nearest repeats pixels evenly only at whole
  // multiples.
  InitialWindowSize(options.scale, options.aspect, options.filter == launch::Filter::Nearest, area_w, area_h, w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  title_ = WindowTitle(options, info);
  if (!CreateWindowAndRenderer(title_, w, h, flags, error)) {
    error = WindowError(display, error);
    return false;
  }
  // OpenGL on a software rasteriser (a desktop without a GPU driver, a virtual machine,
  // Xvfb) costs several times what SDL's own software renderer does for this picture.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && DrawsInSoftwareGl()) {
    KeepGlDriverLoaded();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (!CreateWindowAndRenderer(title_, w, h, flags, error)) {
      error = WindowError(display, error);
      return false;
    }
  }
  SDL_RendererInfo rinfo;
  if (SDL_GetRendererInfo(renderer_, &rinfo) == 0) {
    can_upscale_ = (rinfo.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    software_renderer_ = rinfo.name != nullptr && std::string(rinfo.name) == "software";
    max_texture_w_ = rinfo.max_texture_width > 0 ? rinfo.max_texture_width : 4096;
    max_texture_h_ = rinfo.max_texture_height > 0 ? rinfo.max_texture_height : 4096;
  }
  // What the window manager and the dock read before the window is mapped.
  SetTitle(title_);
  SetX11Class(window_, program_name_);
  SetWindowIcon(window_);
  SDL_ShowWindow(window_);
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlHost::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_, title.c_str());
  SetX11Title(window_, title);
}

bool SdlHost::CreateWindowAndRenderer(const std::string& title, int w, int h, Uint32 flags, std::string& error) {
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // No vsync: presenting must never block, the machine's retrace sets the pace.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  return true;
}

bool SdlHost::DrawsInSoftwareGl() {
  SDL_RendererInfo rinfo;
  if (SDL_GetRendererInfo(renderer_, &rinfo) != 0 || rinfo.name == nullptr) return false;
  const std::string name = rinfo.name;
  if (name.rfind("opengl", 0) != 0 || SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* r = get_string(kGlRenderer);
  if (r == nullptr) return false;
  const std::string gl = reinterpret_cast<const char*>(r);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (gl.find(soft) != std::string::npos) return true;
  return false;
}

void SdlHost::Close() {
  StopAudio();
  beeper_.Close();
  if (g_display_lost) {
    // Nothing of the window can be released any more; the process is ending.
    upscaled_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    video_up_ = false;
    return;
  }
  if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  upscaled_ = texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_up_) {
    // Cleared first: should the teardown end the process (a library that calls exit()),
    // the host's destructor must not start it a second time from inside the first.
    video_up_ = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
}

// ---- time and presentation ----------------------------------------------------------

void SdlHost::Poll() {
  if (window_ == nullptr) return;
  PumpEvents();
  PresentIfDue();
}

void SdlHost::WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) {
  if (window_ == nullptr) {
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(deadline_ns));
    return;
  }
  for (;;) {
    const bool input = PumpEvents();
    PresentIfDue();
    if (reason == pc::WaitReason::Input && input) return;
    const std::int64_t now = NowNs();
    if (now >= deadline_ns) return;
    const std::int64_t next_frame = (now / pc::kFramePeriodNs + 1) * pc::kFramePeriodNs;
    std::int64_t until = std::min(deadline_ns, next_frame);
    if (press_held_) until = std::min(until, press_hold_until_ns_);
    if (reason == pc::WaitReason::Input && !press_held_) {
      // Wakes at once for an event; the millisecond rounds up, so a frame boundary is
      // crossed late by under a millisecond, never early.
      const auto ms = static_cast<int>((until - now + 999999) / 1000000);
      SDL_WaitEventTimeout(nullptr, std::max(ms, 1));
    } else {
      std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(until));
    }
  }
}

void SdlHost::PresentIfDue() {
  if (beeping_ && beep_left_.load() == 0) {
    beeper_.Pause(true);
    beeping_ = false;
  }
  if (title_restore_ns_ >= 0 && NowNs() >= title_restore_ns_) {
    title_restore_ns_ = -1;
    SetTitle(title_);
  }
  const std::int64_t frame = NowNs() / pc::kFramePeriodNs;
  if (frame == last_frame_ && !redraw_) return;
  const bool new_frame = frame != last_frame_;
  last_frame_ = frame;
  bool changed = false;
  if (new_frame && ScreenChanged(frame)) {
    render::RenderScreen(pc::Machine(), frame, image_);
    have_image_ = true;
    changed = true;
  }
  if (!have_image_) return;
  if (changed) {
    if (texture_ == nullptr || texture_w_ != image_.width || texture_h_ != image_.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, image_.width,
                                   image_.height);
      if (texture_ == nullptr) return;
      SDL_SetTextureScaleMode(texture_, filter_ == launch::Filter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);  // opaque: a copy, not a blend
      texture_w_ = image_.width;
      texture_h_ = image_.height;
    }
    SDL_UpdateTexture(texture_, nullptr, image_.rgba.data(), image_.width * 4);
    upscaled_stale_ = true;
  }
  if (changed || redraw_) Draw();
}

// The bytes the displayed picture is made of. The renderer is run only when they differ
// from the last frame's.
bool SdlHost::ScreenChanged(std::int64_t frame) {
  const pc::MachineState& m = pc::Machine();
  snapshot_.clear();
  snapshot_.push_back(m.video.mode);
  snapshot_.push_back(static_cast<std::uint8_t>(m.config.adapter));
  auto append = [this](const std::uint8_t* p, std::size_t n) { snapshot_.insert(snapshot_.end(), p, p + n); };
  switch (m.video.mode) {
    case pc::kModeVga320:
      append(m.mem.a000.data(), 320 * 200);
      append(m.dac.rgb.data(), m.dac.rgb.size());
      break;
    case pc::kModeCga640:
      append(m.mem.b800.data(), 0x4000);
      break;
    default: {
      const std::uint8_t* seg =
          render::DisplayedTextSegment(m) == pc::kSegMonoText ? m.mem.b000.data() : m.mem.b800.data();
      append(seg, pc::kTextScreenBytes);
      const std::uint8_t cursor[] = {m.video.cursor_start, m.video.cursor_end, m.video.cursor_row,
                                     m.video.cursor_col};
      append(cursor, sizeof cursor);
      // Blinking characters and the cursor change the picture with the blink phase.
      int first_line = 0, last_line = 0;
      bool blinks = render::CursorScanLines(m, first_line, last_line);
      for (int i = 1; i < pc::kTextScreenBytes && !blinks; i += 2) blinks = (seg[i] & 0x80) != 0;
      if (blinks) snapshot_.push_back(static_cast<std::uint8_t>((frame / render::kBlinkHalfPeriodFrames) & 1));
      break;
    }
  }
  if (have_image_ && snapshot_ == last_snapshot_) return false;
  last_snapshot_.swap(snapshot_);
  return true;
}

// Where the screen is in the window now (before the first picture: where text mode goes).
Rect SdlHost::CurrentViewport() {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const int w = texture_w_ > 0 ? texture_w_ : 720;
  const int h = texture_h_ > 0 ? texture_h_ : 400;
  return ComputeViewport(out_w, out_h, w, h, fit_);
}

void SdlHost::Draw() {
  redraw_ = false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  viewport_ = CurrentViewport();
  // The bars are black; a screen that fills the window covers everything anyway.
  if (viewport_.x != 0 || viewport_.y != 0 || viewport_.w != out_w || viewport_.h != out_h) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect dst{viewport_.x, viewport_.y, viewport_.w, viewport_.h};
  SDL_Texture* source = texture_;
  // A picture stretched by a fraction is first enlarged by whole multiples (each pixel a
  // sharp block), then smoothed to the viewport: no uneven rows, little blur. Enlarged
  // past the viewport and smoothed down is the sharpest; SDL's software renderer enlarges
  // less, to twice or more below the viewport, and smooths up, at half the cost.
  const bool whole = viewport_.w % texture_w_ == 0 && viewport_.h % texture_h_ == 0;
  if (filter_ == launch::Filter::Sharp && !whole && can_upscale_) {
    auto factor = [this](int view, int size, int max_size) {
      int k = (view + size - 1) / size;
      if (software_renderer_ && view / size >= 2) k = view / size;
      return std::clamp(k, 1, std::max(1, max_size / size));
    };
    const int kx = factor(viewport_.w, texture_w_, max_texture_w_);
    const int ky = factor(viewport_.h, texture_h_, max_texture_h_);
    const int uw = texture_w_ * kx, uh = texture_h_ * ky;
    if (upscaled_ == nullptr || upscaled_w_ != uw || upscaled_h_ != uh) {
      if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
      upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, uw, uh);
      if (upscaled_ != nullptr) {
        SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(upscaled_, SDL_BLENDMODE_NONE);
      }
      upscaled_w_ = uw;
      upscaled_h_ = uh;
      upscaled_stale_ = true;
    }
    if (upscaled_ != nullptr) {
      if (upscaled_stale_ && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        upscaled_stale_ = false;
      }
      if (!upscaled_stale_) source = upscaled_;
    }
  }
  SDL_RenderCopy(renderer_, source, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

// ---- events -------------------------------------------------------------------------

bool SdlHost::PumpEvents() {
  // The program reads the buttons' state, not their events: a press stays down for two
  // frames at least, even when its release came at once (a tap on a touchpad), so that
  // every pass of a polling loop sees it. Meanwhile the events wait.
  if (g_end_signal != 0) pc::Halt(128 + g_end_signal);
  if (press_held_) {
    if (NowNs() < press_hold_until_ns_) return false;
    press_held_ = false;
  }
  delivered_ = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    if (button_pressed_) {
      button_pressed_ = false;
      press_held_ = true;
      press_hold_until_ns_ = NowNs() + 2 * pc::kFramePeriodNs;
      break;
    }
  }
  return delivered_;
}

void SdlHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The window closed: the same way out as a normal end.
      pc::Halt(0);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: pc::Halt(0);
        case SDL_WINDOWEVENT_FOCUS_LOST: delivered_ |= ReleaseHeldKeys(keyboard_); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: redraw_ = true; break;
        case SDL_WINDOWEVENT_LEAVE:
          if (!system_cursor_shown_) {
            SDL_ShowCursor(SDL_ENABLE);
            system_cursor_shown_ = true;
          }
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      upscaled_stale_ = true;
      redraw_ = true;
      break;
    case SDL_KEYDOWN: OnKeyDown(event.key); break;
    case SDL_KEYUP: delivered_ |= KeyUpEvent(keyboard_, event.key); break;
    case SDL_TEXTINPUT: delivered_ |= TextInputEvent(keyboard_, event.text.text); break;
    case SDL_MOUSEMOTION: OnMouseAt(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(event.button); break;
    case SDL_MOUSEWHEEL: {
      // Whole notches only (a touchpad's fine scrolling adds up to none); "flipped"
      // devices report the other way round.
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches != 0) delivered_ |= pc::input::WheelNotch(notches);
      break;
    }
    default: break;
  }
}

void SdlHost::OnKeyDown(const SDL_KeyboardEvent& key) {
  const KeyOutcome outcome = KeyDownEvent(keyboard_, key);
  delivered_ |= outcome.delivered;
  switch (outcome.window) {
    case WindowKey::Fullscreen: ToggleFullscreen(); break;
    case WindowKey::Screenshot: TakeScreenshot(); break;
    case WindowKey::None: break;
  }
}

void SdlHost::OnMouseAt(int window_x, int window_y) {
  int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
  SDL_GetWindowSize(window_, &win_w, &win_h);
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const double px = win_w > 0 ? window_x * static_cast<double>(out_w) / win_w : window_x;
  const double py = win_h > 0 ? window_y * static_cast<double>(out_h) / win_h : window_y;
  viewport_ = CurrentViewport();
  // The driver draws its own cursor into the screen; the desktop's arrow would sit on
  // top of it.
  const bool show_arrow = !(mouse_driver_ && InsideViewport(viewport_, px, py));
  if (show_arrow != system_cursor_shown_) {
    SDL_ShowCursor(show_arrow ? SDL_ENABLE : SDL_DISABLE);
    system_cursor_shown_ = show_arrow;
  }
  const MouseUnits units = ViewportToMouse(viewport_, px, py);
  if (units.x == mouse_x_ && units.y == mouse_y_) return;
  mouse_x_ = units.x;
  mouse_y_ = units.y;
  pc::input::MouseMoveTo(units.x, units.y);
  delivered_ = true;
}

void SdlHost::OnMouseButton(const SDL_MouseButtonEvent& button) {
  std::uint8_t bit = 0;
  if (button.button == SDL_BUTTON_LEFT) bit = 1;
  else if (button.button == SDL_BUTTON_RIGHT) bit = 2;
  else return;
  OnMouseAt(button.x, button.y);
  const std::uint8_t buttons = button.state == SDL_PRESSED ? (buttons_ | bit) : (buttons_ & ~bit);
  if (buttons == buttons_) return;
  if (buttons & ~buttons_) button_pressed_ = true;
  buttons_ = buttons;
  pc::input::MouseButtons(buttons_);
  delivered_ = true;
}

// ---- the window's own keys ----------------------------------------------------------

void SdlHost::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  redraw_ = true;
}

void SdlHost::TakeScreenshot() {
  render::Image machine_picture;
  render::RenderScreen(pc::Machine(), NowNs() / pc::kFramePeriodNs, machine_picture);
  // As the window shows it (its size, its shape, its scaling), or the PC's own pixels.
  render::Image shot;
  viewport_ = CurrentViewport();
  if (shot_raw_ || viewport_.w <= 0 || viewport_.h <= 0) shot = std::move(machine_picture);
  else ScalePicture(machine_picture, viewport_.w, viewport_.h, filter_, shot);
  std::vector<std::uint8_t> png;
  std::string path, error;
  if (!render::EncodePng(shot, png, error) ||
      !SaveScreenshot(png, ScreenshotDirectory(), program_name_, path, error)) {
    std::fprintf(stderr, "%s: no screenshot: %s\n", program_name_.c_str(), error.c_str());
    return;
  }
  std::fprintf(stderr, "%s: screenshot %s\n", program_name_.c_str(), path.c_str());
  SetTitle(title_ + " \xE2\x80\x94 " + path);
  title_restore_ns_ = NowNs() + kShotTitleNs;
}

// ---- sound --------------------------------------------------------------------------

bool SdlHost::StartAudio(pc::AudioSource* source, int sample_rate) {
  if (!sound_) return false;
  return card_.Start(source, sample_rate);
}

void SdlHost::StopAudio() { card_.Stop(); }

void SdlHost::BeepCallback(void* userdata, Uint8* stream, int len) {
  auto* host = static_cast<SdlHost*>(userdata);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const int frames = len / 2;
  int left = host->beep_left_.load();
  const int half_period = kBeepRate / (2 * kBeepHz);
  for (int i = 0; i < frames; ++i) {
    std::int16_t v = 0;
    if (left > 0) {
      v = (host->beep_phase_ / half_period) % 2 ? kBeepLevel : static_cast<std::int16_t>(-kBeepLevel);
      ++host->beep_phase_;
      --left;
    }
    out[i] = v;
  }
  host->beep_left_.store(left);
}

void SdlHost::Bell() {
  if (!sound_ || beeper_failed_) return;
  if (!beeper_.IsOpen()) {
    std::string why;
    if (!beeper_.Open(kBeepRate, 1, 512, &SdlHost::BeepCallback, this, why)) {
      beeper_failed_ = true;
      return;
    }
  }
  beep_left_.store(kBeepFrames);
  if (!beeping_) {
    beeper_.Pause(false);
    beeping_ = true;
  }
}

}  // namespace

std::unique_ptr<pc::Host> CreateSdlHost(const launch::Options& options, const launch::ProgramInfo& info,
                                        std::string& error) {
  auto host = std::make_unique<SdlHost>();
  if (!host->Open(options, info, error)) return nullptr;
  return host;
}

}  // namespace sdlhost
