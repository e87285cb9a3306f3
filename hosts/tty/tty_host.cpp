// The terminal host: the machine shown in an xterm-compatible terminal.
//
// Time is real. Input is read whenever the machine polls and decoded into BIOS keys,
// port 60h codes and mouse driver state; with nothing pending the host blocks in ppoll
// on the terminal and the signal pipe until input, the next frame to show, the Esc
// deadline or a made-up key release. A frame is presented at most once per retrace and
// only when the display changed; an unchanged frame costs no write at all.
//
// The terminal's own screen is left alone until the display first shows something; the
// alternate screen is entered then. When the program ends normally, what it left on the
// text screen is printed on the normal screen after the restore, as a DOS program's last
// screen stays for the prompt (the intro's "no sound card" line is seen that way).
//
// Signals: SIGINT is Ctrl-Break; SIGTERM and SIGHUP end the program through Halt with
// 128 + the signal's number after the restore; SIGTSTP (and Ctrl+Z) restores the
// terminal and stops, SIGCONT re-enters and repaints; SIGWINCH repaints, centred anew.
#include "hosts/tty/tty_host.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/audio/sdl_audio.h"
#include "hosts/tty/tty_abilities.h"
#include "hosts/tty/tty_detect.h"
#include "hosts/tty/tty_frame.h"
#include "hosts/tty/tty_graphics.h"
#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_pixels.h"
#include "hosts/tty/tty_screen.h"
#include "hosts/tty/tty_terminal.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace ttyhost {
namespace {

// Queries: the graphics protocol (a one-pixel image that is only checked), the text
// area's and a cell's size in pixels, the keyboard protocol's flags, then the primary
// device attributes, which every terminal answers, so the answers to the others are
// known to be missing once it has come.
constexpr char kQueryKittyGraphics[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char kQueryPixelSizes[] = "\x1b[14t\x1b[16t";
constexpr char kQueryKeyboardFlags[] = "\x1b[?u";
constexpr char kQueryDeviceAttributes[] = "\x1b[c";
// The colours: the termcap's colour count and RGB (XTGETTCAP), and the SGR state after a
// 24-bit colour is set (DECRQSS), which a terminal that takes such colours keeps.
constexpr char kQueryColours[] = "\x1bP+q436f\x1b\\\x1bP+q524742\x1b\\\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[m";
// How long the start waits for the answers.
constexpr int kDetectTimeoutMs = 300;
// Frames queued for a terminal that reads slowly, beyond which the queue is dropped and
// the next frame drawn afresh.
constexpr std::size_t kBacklogLimit = 4u << 20;
// The image number of the whole picture and of a band over it (kitty protocol).
constexpr int kKittyPicture = 1;
constexpr int kKittyBand = 2;

GraphicsChoice ChoiceOf(const std::string& option) {
  if (option == "sixel") return GraphicsChoice::Sixel;
  if (option == "kitty") return GraphicsChoice::Kitty;
  if (option == "blocks") return GraphicsChoice::Blocks;
  return GraphicsChoice::Auto;
}
// How long the restore waits for the terminal's late replies.
constexpr int kDrainTimeoutMs = 250;

// Whether the tmux this runs in passes the panes' titles to the terminal (its option
// set-titles), asked of tmux itself; false when it does not answer within 2 s.
bool TmuxPassesTitles() {
  FILE* p = ::popen("timeout 2 tmux display-message -p '#{set-titles}' 2>/dev/null", "r");
  if (!p) return false;
  char answer[8] = {};
  const bool read = std::fgets(answer, sizeof answer, p) != nullptr;
  ::pclose(p);
  return read && answer[0] == '1';
}

bool IsTextMode(const pc::MachineState& m) {
  return m.video.mode != pc::kModeVga320 && m.video.mode != pc::kModeCga640;
}

class TtyHost final : public pc::Host {
 public:
  explicit TtyHost(const launch::Options& options)
      : start_(std::chrono::steady_clock::now()),
        mouse_enabled_(options.machine.mouse_installed) {
    term::QuerySize(cols_, rows_);
    Detect(ChoiceOf(options.graphics));
  }

  ~TtyHost() override {
    audio_.Stop();
    term::Restore(false);
  }

  std::int64_t NowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
  }

  void Poll() override {
    Pump(-1);
    PresentIfDue();
  }

  void WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) override {
    // The program has run since the last call: what it drew is shown at the next frame.
    bool shown_since_run = false;
    for (;;) {
      if (PresentIfDue()) shown_since_run = true;
      const std::int64_t now = NowNs();
      if (now >= deadline_ns) return;
      std::int64_t wake = deadline_ns;
      if (!shown_since_run) wake = std::min(wake, (now / pc::kFramePeriodNs + 1) * pc::kFramePeriodNs);
      const bool delivered = Pump(wake);
      if (delivered) {
        shown_since_run = false;
        if (reason == pc::WaitReason::Input) {
          PresentIfDue();
          return;
        }
      }
    }
  }

  void Bell() override {
    term::Send("\a");
    term::Flush(0);
  }

  // The program's screen covers the terminal: messages wait until it is restored.
  void Message(const std::string& line) override {
    if (shut_down_) {
      pc::Host::Message(line);
    } else {
      held_messages_.push_back(line);
    }
  }

  // The same for what the program writes to DOS standard output.
  void StandardOutput(const std::string& text) override {
    if (shut_down_) {
      pc::Host::StandardOutput(text);
    } else {
      held_output_ += text;
    }
  }

  bool StartAudio(pc::AudioSource* source, int sample_rate) override { return audio_.Start(source, sample_rate); }
  void StopAudio() override { audio_.Stop(); }

  void Shutdown(int exit_code) override {
    (void)exit_code;
    if (shut_down_) return;
    shut_down_ = true;
    audio_.Stop();
    term::DropUnstartedImage();
    if (protocol_ == GraphicsProtocol::Kitty) term::Send(kKittyDeleteAll);
    if (ending_signal_ != SIGHUP) DrainReplies();
    // A program that ended by a signal leaves nothing behind; one that ended by itself
    // leaves its last text screen, as on DOS.
    const std::string left = ending_signal_ == 0 ? TextLeftOnScreen(pc::Machine()) : std::string();
    term::Restore(false);
    if (!left.empty()) term::WriteAll(left);
    if (!held_output_.empty()) pc::Host::StandardOutput(held_output_);
    held_output_.clear();
    for (const std::string& line : held_messages_) pc::Host::Message(line);
    held_messages_.clear();
    // tmux keeps a pane's title to itself unless told otherwise: said once, at the end.
    const bool tmux = multiplexer_ == Multiplexer::Tmux || multiplexer_ == Multiplexer::Both;
    if (title_ever_set_ && ending_signal_ != SIGHUP && tmux && !TmuxPassesTitles())
      pc::UserMessage("the title line was the pane's title (at the right of tmux's status line); "
                      "`tmux set -g set-titles on` puts it into the terminal's title");
  }

 private:
  // Reads and delivers input, waiting until `until_ns` at most (-1: not at all) for the
  // first of: input, a signal, the Esc deadline, a made-up release. Returns whether any
  // input reached the machine.
  bool Pump(std::int64_t until_ns) {
    std::int64_t wake = until_ns;
    for (std::int64_t t : {InputDeadline(queue_), NextReleaseDue(releases_), NextMouseReportDue(mouse_queue_)})
      if (t >= 0 && (wake < 0 || t < wake)) wake = t;
    std::int64_t timeout_ns = 0;
    if (until_ns >= 0 && wake >= 0) timeout_ns = std::max<std::int64_t>(0, wake - NowNs());

    // Queued output is written as the terminal takes it.
    const bool writing = term::QueuedBytes() > 0;
    struct pollfd fds[3] = {{term::InputFd(), POLLIN, 0}, {term::SignalFd(), POLLIN, 0}, {term::OutputFd(), POLLOUT, 0}};
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(timeout_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(timeout_ns % 1'000'000'000);
    const int ready = ::ppoll(fds, writing ? 3 : 2, &ts, nullptr);
    if (writing && ready > 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) term::Flush(0);

    bool delivered = false;
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      while (const int sig = term::TakeSignal()) delivered |= HandleSignal(sig);
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadTerminal(fds[0].revents);

    std::vector<InputEvent> events;
    events.swap(early_);
    const std::int64_t now = NowNs();
    TakeInput(queue_, now, events);
    for (const InputEvent& e : events) delivered |= Deliver(e, now);
    std::vector<InputEvent> mouse_reports;
    TakeDueMouseReports(mouse_queue_, now, mouse_reports);
    for (const InputEvent& e : mouse_reports) delivered |= ApplyMouse(e);
    std::vector<std::uint8_t> released;
    TakeDueReleases(releases_, now, released);
    for (std::uint8_t scan : released) {
      pc::input::KeyUp(scan);
      delivered = true;
    }
    return delivered;
  }

  void ReadTerminal(short revents) {
    char buf[4096];
    const ssize_t n = ::read(term::InputFd(), buf, sizeof buf);
    if (n > 0) {
      empty_reads_ = 0;
      FeedInput(queue_, std::string_view(buf, static_cast<std::size_t>(n)), NowNs());
      return;
    }
    // End of input on a terminal is a hang-up; so is input that is ready yet never there.
    if (n == 0) ++empty_reads_;
    if ((n == 0 && (revents & (POLLHUP | POLLERR))) || (n < 0 && errno == EIO) || empty_reads_ > 100) HangUp();
  }

  [[noreturn]] void HangUp() {
    ending_signal_ = SIGHUP;
    pc::Halt(128 + SIGHUP);
  }

  // The screen does not fit: the request to enlarge shows, and no key or click
  // reaches the program until it fits again.
  bool TooSmall() const {
    return cols_ < kMinimumColumns || rows_ < kMinimumRows;
  }

  bool Deliver(const InputEvent& e, std::int64_t now) {
    if ((e.kind == InputKind::Key || e.kind == InputKind::Mouse || e.kind == InputKind::CtrlBreak) && TooSmall())
      return false;
    switch (e.kind) {
      case InputKind::Key:
        pc::input::KeyDown(e.scan, e.ascii);
        NoteKeyPress(releases_, e, term::KeyboardFlagsPushed(), now);
        if (term::KeyboardFlagsPushed() && e.from_sequence && e.scan != 0) held_.insert(e.scan);
        return true;
      case InputKind::KeyUp:
        if (e.scan == 0) return false;
        held_.erase(e.scan);
        if (!TakeReportedRelease(releases_, e.scan, now)) return false;
        pc::input::KeyUp(e.scan);
        return true;
      case InputKind::Mouse: {
        if (!mouse_enabled_) return false;
        if (e.button == MouseButton::WheelUp || e.button == MouseButton::WheelDown) {
          if (!e.pressed) return false;
          return pc::input::WheelNotch(e.button == MouseButton::WheelUp ? 1 : -1);
        }
        std::vector<InputEvent> ready;
        QueueMouseReport(mouse_queue_, e, now, ready);
        bool delivered = false;
        for (const InputEvent& r : ready) delivered |= ApplyMouse(r);
        return delivered;
      }
      case InputKind::CtrlBreak:
        pc::input::CtrlBreak();
        return true;
      case InputKind::Suspend:
        Suspend();
        return false;
      case InputKind::KeyboardFlags:
        term::PushKeyboardFlags();
        return false;
      case InputKind::DeviceAttributes:
        if (replies_outstanding_ > 0) --replies_outstanding_;
        return false;
      case InputKind::GraphicsReply:
      case InputKind::PixelSize:
      case InputKind::ColourReply:
        return false;  // late answers to the start's questions
    }
    return false;
  }

  // A mouse report to the driver: the pointer in driver units, then the buttons.
  bool ApplyMouse(const InputEvent& report) {
    if (!mouse_area_valid_) return false;
    const MouseTracker before = mouse_;
    if (!ApplyMouseReport(mouse_, report, mouse_area_)) return false;
    if (mouse_.x != before.x || mouse_.y != before.y) pc::input::MouseMoveTo(mouse_.x, mouse_.y);
    if (mouse_.buttons != before.buttons) pc::input::MouseButtons(mouse_.buttons);
    return true;
  }

  bool HandleSignal(int sig) {
    switch (sig) {
      case SIGINT:
        pc::input::CtrlBreak();
        return true;
      case SIGTERM:
      case SIGHUP:
        ending_signal_ = sig;
        pc::Halt(128 + sig);  // does not return
      case SIGTSTP:
        Suspend();
        return false;
      case SIGCONT:
        if (continued_by_suspend_) {
          continued_by_suspend_ = false;
          return false;
        }
        // Stopped from outside: the shell may have changed the modes meanwhile.
        term::Reenter();
        Repaint();
        return false;
      case SIGWINCH:
        Repaint();
        return false;
      default:
        return false;
    }
  }

  void Suspend() {
    // Without a job-control shell nobody would continue a stopped process (the kernel
    // drops the stop for an orphaned process group anyway): Ctrl+Z then does nothing.
    if (::getpgrp() == ::getsid(0)) return;
    DrainReplies();
    term::Restore(true);
    continued_by_suspend_ = true;
    term::StopProcess();
    term::Reenter();
    Repaint();
  }

  // Asks the terminal what it can show and waits up to kDetectTimeoutMs for the answers
  // (ended by the device attributes). Keys typed meanwhile are kept for the program.
  void Detect(GraphicsChoice choice) {
    const bool multiplexer = InMultiplexer(std::getenv("TERM"), std::getenv("TMUX"));
    const bool ask_graphics = choice == GraphicsChoice::Sixel || choice == GraphicsChoice::Kitty ||
                              (choice == GraphicsChoice::Auto && !multiplexer);
    std::string queries;
    if (ask_graphics) {
      if (choice != GraphicsChoice::Sixel) queries += kQueryKittyGraphics;
      queries += kQueryPixelSizes;
    }
    const char* colorterm = std::getenv("COLORTERM");
    const char* term = std::getenv("TERM");
    if (AskForColours(colorterm, term, multiplexer)) queries += kQueryColours;
    queries += kQueryKeyboardFlags;
    queries += kQueryDeviceAttributes;
    TerminalReplies replies;
    term::QueryPixelSize(replies.area_width, replies.area_height);
    if (term::WriteAll(queries)) {
      ReadReplies(kDetectTimeoutMs, [&](const InputEvent& e) {
        switch (e.kind) {
          case InputKind::DeviceAttributes:
            replies.answered = true;
            replies.sixel = (e.flags & kSixelAttribute) != 0;
            return true;
          case InputKind::GraphicsReply: replies.kitty = e.flags == 1; break;
          case InputKind::PixelSize:
            if (e.flags == 6) {
              replies.cell_width = e.col;
              replies.cell_height = e.row;
            } else if (e.col > 0 && e.row > 0) {
              replies.area_width = e.col;
              replies.area_height = e.row;
            }
            break;
          case InputKind::KeyboardFlags: term::PushKeyboardFlags(); break;
          case InputKind::ColourReply: replies.colours = std::max(replies.colours, e.flags); break;
          default: early_.push_back(e); break;
        }
        return false;
      });
    }
    // A late answer is swallowed when it comes.
    if (!replies.answered) ++replies_outstanding_;
    protocol_ = ChooseGraphics(choice, multiplexer, replies);
    depth_ = ChooseColourDepth(colorterm, term, replies);
    abilities_ = AbilitiesFromEnvironment(depth_);
    replies_ = replies;
  }

  // Reads until the terminal has answered every query sent (a device attributes query
  // is sent last, so its answer comes after all others) and has reported the release of
  // every key it reported pressed (kitty reports a release by the flags the key was
  // pressed under, so the shell would get the release of the key that ended the
  // program), or until the time is up.
  void DrainReplies() {
    if (!term::WriteAll(kQueryDeviceAttributes)) return;
    ++replies_outstanding_;
    ReadReplies(kDrainTimeoutMs, [this](const InputEvent& e) {
      if (e.kind == InputKind::DeviceAttributes && replies_outstanding_ > 0) --replies_outstanding_;
      if (e.kind == InputKind::KeyUp) held_.erase(e.scan);
      return replies_outstanding_ == 0 && held_.empty();
    });
    replies_outstanding_ = 0;
    held_.clear();
    queue_ = InputQueue{};
  }

  // Reads what the terminal sends for up to `timeout_ms`, each decoded event to `take`,
  // until a read brings nothing or `take` has said it has what it waited for.
  template <typename Take>
  void ReadReplies(int timeout_ms, Take take) {
    const std::int64_t deadline = NowNs() + std::int64_t{timeout_ms} * 1'000'000;
    std::vector<InputEvent> events;
    for (bool done = false; !done;) {
      const std::int64_t left_ms = (deadline - NowNs()) / 1'000'000;
      if (left_ms <= 0) return;
      std::string bytes;
      if (!term::ReadWithin(static_cast<int>(left_ms), bytes)) return;
      FeedInput(queue_, bytes, NowNs());
      events.clear();
      TakeInput(queue_, NowNs(), events);
      for (const InputEvent& e : events) done |= take(e);
    }
  }

  // A new size, or a terminal whose contents are unknown: everything drawn again.
  void Repaint() {
    term::QuerySize(cols_, rows_);
    writer_ = WriterState{};
    title_known_ = false;
    image_shown_ = false;
    force_present_ = true;
  }

  // Presents when a frame boundary has been crossed since the last present (or a
  // repaint is owed). Returns whether it presented.
  bool PresentIfDue() {
    const std::int64_t frame = NowNs() / pc::kFramePeriodNs;
    if (frame == last_frame_ && !force_present_) return false;
    last_frame_ = frame;
    Present();
    return true;
  }

  void Present() {
    const pc::MachineState& m = pc::Machine();
    if (!term::InAlternateScreen()) {
      if (!DisplayShowsSomething(m)) return;
      term::EnterAlternateScreen();
      writer_ = WriterState{};
    }
    if (!force_present_ && SameDisplayAsLast(m)) return;
    force_present_ = false;
    RememberDisplay(m);
    // A terminal that has not kept up for a long while: what waits is dropped, and the
    // next frame is drawn on a cleared screen.
    if (term::QueuedBytes() > kBacklogLimit) {
      term::DropUnstarted();
      writer_ = WriterState{};
      image_shown_ = false;
    }

    const bool too_small = TooSmall();
    const bool pixels = !too_small && !IsTextMode(m) && protocol_ != GraphicsProtocol::Blocks && PixelLayoutNow().valid;
    if (!pixels && image_on_screen_) LeavePixels();
    ResetGrid(grid_, cols_, rows_);
    CursorView cursor;
    if (too_small) {
      // The text screens and the pictures alike.
      mouse_area_valid_ = false;
      DrawTooSmall(grid_, multiplexer_);
      ShowTitleLine(m, false);
    } else if (IsTextMode(m)) {
      mouse_area_valid_ = PlaceTextScreen(cols_, rows_, mouse_area_);
      DrawTextScreen(m, mouse_area_, grid_, cursor);
      ShowTitleLine(m, TitleLineHidden(mouse_area_));
    } else if (pixels) {
      // The grid stays blank: the picture lies over it.
      const PixelLayout layout = PixelLayoutNow();
      mouse_area_ = ScreenArea{layout.col, layout.row,
                               std::max(1, (layout.x_offset + layout.width) / layout.cell_width),
                               std::max(1, (layout.y_offset + layout.height) / layout.cell_height)};
      mouse_area_valid_ = true;
      if (!image_on_screen_) writer_ = WriterState{};  // clears what the text or half blocks left
    } else {
      int cw = 0, ch = 0;
      CellPixels(replies_, cols_, rows_, cw, ch);
      mouse_area_ = PlaceGraphics(cols_, rows_, cw, ch);
      mouse_area_valid_ = true;
      render::RenderScreen(m, last_frame_, image_);
      painter_.Paint(image_, mouse_area_, depth_, grid_);
    }
    std::string out;
    WriteFrame(grid_, cursor, abilities_, writer_, out);
    term::Send(out);
    if (pixels) SendPicture(m);
    term::Flush(0);
  }

  PixelLayout PixelLayoutNow() const {
    int cw = 0, ch = 0;
    CellPixels(replies_, cols_, rows_, cw, ch);
    return PlacePixels(protocol_, cols_, rows_, cw, ch);
  }

  // The picture as an image: all of it when the layout or the palette changed or nothing
  // is shown yet; else the band of rows that changed since what the terminal will show.
  // An image still waiting in the queue is replaced, and the new one then covers what it
  // would have changed too.
  void SendPicture(const pc::MachineState& m) {
    if (!CapturePicture(m, picture_)) return;
    const PixelLayout layout = PixelLayoutNow();
    const bool dropped = term::DropUnstartedImage();
    const IndexedPicture& base = dropped ? pending_base_ : last_sent_;
    bool full = !image_shown_ || !(layout == layout_) || (dropped && pending_full_);
    int first = 0, last = picture_.height - 1;
    if (!full && !ChangedRows(base, picture_, first, last)) {
      if (dropped) last_sent_ = base;  // back to what the terminal shows already
      return;
    }
    if (!full && (base.palette != picture_.palette || base.width != picture_.width)) full = true;
    ScalePicture(picture_, layout.width, layout.height, scaled_);
    // The scaled rows showing source rows first..last.
    int top = 0, bottom = layout.height - 1;
    if (!full) {
      top = static_cast<int>((static_cast<long long>(first) * layout.height + picture_.height - 1) / picture_.height);
      bottom = static_cast<int>((static_cast<long long>(last + 1) * layout.height + picture_.height - 1) / picture_.height) - 1;
      bottom = std::min(bottom, layout.height - 1);
      WholeCellRows(layout, top, bottom);
    }
    std::string image = "\x1b[?2026h";
    if (protocol_ == GraphicsProtocol::Sixel) {
      AppendCursorTo(image, layout.col, layout.row + top / layout.cell_height);
      EncodeSixel(scaled_, top, bottom - top + 1, image);
    } else {
      if (full) {
        band_top_ = band_bottom_ = -1;
        image += "\x1b_Ga=d,d=i,i=2,q=2\x1b\\";
        AppendCursorTo(image, layout.col, layout.row);
        EncodeKitty(scaled_, 0, layout.height, kKittyPicture, layout.x_offset, layout.y_offset, image);
      } else {
        // The band image replaces the one before, so it covers that one's rows too.
        if (band_top_ >= 0) {
          top = std::min(top, band_top_);
          bottom = std::max(bottom, band_bottom_);
        }
        band_top_ = top;
        band_bottom_ = bottom;
        const int y = layout.y_offset + top;
        AppendCursorTo(image, layout.col, layout.row + y / layout.cell_height);
        EncodeKitty(scaled_, top, bottom - top + 1, kKittyBand, layout.x_offset, y % layout.cell_height, image);
      }
    }
    image += "\x1b[?2026l";
    if (&base != &pending_base_) pending_base_ = base;
    pending_full_ = full;
    last_sent_ = picture_;
    layout_ = layout;
    image_shown_ = true;
    image_on_screen_ = true;
    term::SendImage(std::move(image));
  }

  static void AppendCursorTo(std::string& out, int col, int row) {
    out += "\x1b[" + std::to_string(std::max(1, row)) + ";" + std::to_string(std::max(1, col)) + "H";
  }

  // Back to text or half blocks: the images go, the screen is drawn afresh.
  void LeavePixels() {
    term::DropUnstartedImage();
    if (protocol_ == GraphicsProtocol::Kitty) term::Send(kKittyDeleteAll);
    writer_ = WriterState{};
    image_on_screen_ = false;
    image_shown_ = false;
  }

  // In 23 or 24 rows the title line is the terminal's title; elsewhere the terminal's own title
  // is back.
  void ShowTitleLine(const pc::MachineState& m, bool hidden) {
    if (!hidden) {
      if (title_set_) term::RestoreTitle();
      title_set_ = false;
      return;
    }
    const std::string title = TitleLineText(m);
    if (title_set_ && title_known_ && title == title_) return;
    term::SetTitle(title);
    title_ = title;
    title_set_ = true;
    title_ever_set_ = true;
    title_known_ = true;
  }

  // The display as last presented: mode, adapter, cursor and the memory it shows.
  bool SameDisplayAsLast(const pc::MachineState& m) const {
    if (m.video.mode != last_mode_ || m.config.adapter != last_adapter_) return false;
    if (IsTextMode(m)) {
      if (m.video.cursor_start != last_cursor_[0] || m.video.cursor_end != last_cursor_[1] ||
          m.video.cursor_row != last_cursor_[2] || m.video.cursor_col != last_cursor_[3])
        return false;
      return std::memcmp(DisplayedMemory(m), last_memory_.data(), pc::kTextScreenBytes) == 0;
    }
    if (m.video.mode == pc::kModeVga320)
      return std::memcmp(m.mem.a000.data(), last_memory_.data(), 64000) == 0 &&
             std::memcmp(m.dac.rgb.data(), last_dac_.data(), last_dac_.size()) == 0;
    return std::memcmp(m.mem.b800.data(), last_memory_.data(), 0x4000) == 0;
  }

  void RememberDisplay(const pc::MachineState& m) {
    last_mode_ = m.video.mode;
    last_adapter_ = m.config.adapter;
    last_cursor_ = {m.video.cursor_start, m.video.cursor_end, m.video.cursor_row, m.video.cursor_col};
    if (IsTextMode(m)) {
      last_memory_.assign(DisplayedMemory(m), DisplayedMemory(m) + pc::kTextScreenBytes);
    } else if (m.video.mode == pc::kModeVga320) {
      last_memory_.assign(m.mem.a000.begin(), m.mem.a000.begin() + 64000);
      last_dac_ = m.dac.rgb;
    } else {
      last_memory_.assign(m.mem.b800.begin(), m.mem.b800.begin() + 0x4000);
    }
  }

  static const std::uint8_t* DisplayedMemory(const pc::MachineState& m) {
    return render::DisplayedTextSegment(m) == pc::kSegMonoText ? m.mem.b000.data() : m.mem.b800.data();
  }

  const std::chrono::steady_clock::time_point start_;
  const bool mouse_enabled_;
  const Multiplexer multiplexer_ = MultiplexerFrom(std::getenv("TMUX"), std::getenv("STY"));
  ColourDepth depth_ = ColourDepth::Ansi16;
  TerminalAbilities abilities_;
  int cols_ = 80;
  int rows_ = 25;

  InputQueue queue_;
  ReleaseSchedule releases_;
  std::set<std::uint8_t> held_;  // keys the terminal reported pressed and not yet released
  MouseTracker mouse_;
  MouseReportQueue mouse_queue_;
  ScreenArea mouse_area_;
  bool mouse_area_valid_ = false;
  int replies_outstanding_ = 0;
  bool title_set_ = false;    // the terminal's title shows the title line
  bool title_known_ = false;  // ... and is known to show `title_`
  bool title_ever_set_ = false;
  std::string title_;
  int empty_reads_ = 0;

  WriterState writer_;
  CellGrid grid_;
  render::Image image_;
  HalfBlockPainter painter_;
  std::int64_t last_frame_ = -1;
  bool force_present_ = false;
  std::uint8_t last_mode_ = 0xFF;
  pc::Adapter last_adapter_ = pc::Adapter::Colour;
  std::array<std::uint8_t, 4> last_cursor_{};
  std::vector<std::uint8_t> last_memory_;
  std::array<std::uint8_t, 768> last_dac_{};

  // Real pixels.
  GraphicsProtocol protocol_ = GraphicsProtocol::Blocks;
  TerminalReplies replies_;
  std::vector<InputEvent> early_;  // keys typed while the start waited for answers
  IndexedPicture picture_, scaled_;
  IndexedPicture last_sent_;     // the picture of the newest image queued
  IndexedPicture pending_base_;  // what that image was made against
  bool pending_full_ = false;    // ... and it was the whole picture
  PixelLayout layout_;
  bool image_shown_ = false;     // the terminal shows (or will) an image of last_sent_
  bool image_on_screen_ = false; // an image is on the screen (until the next clear)
  int band_top_ = -1, band_bottom_ = -1;  // the kitty band image's rows

  hostaudio::CardOutput audio_;
  int ending_signal_ = 0;
  bool continued_by_suspend_ = false;
  bool shut_down_ = false;
  std::vector<std::string> held_messages_;
  std::string held_output_;
};

}  // namespace

std::unique_ptr<pc::Host> CreateTtyHost(const launch::Options& options, const launch::ProgramInfo& info,
                                        std::string& error) {
  (void)info;
  if (!term::Open(options.machine.mouse_installed, error)) return nullptr;
  return std::make_unique<TtyHost>(options);
}

}  // namespace ttyhost
