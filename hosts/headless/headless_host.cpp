// The headless host: no display, a script for input, virtual time, dumps on request.
//
// Virtual time starts at 0 and moves only in WaitUntil, from one due script event to the
// next or to the deadline; nothing here reads a real clock, so the same script gives the
// same run every time.
#include "hosts/headless/headless_host.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/host_files.h"
#include "platform/runtime.h"

namespace headless {

namespace {

// A signal that asks the program to end (SIGINT, SIGTERM, SIGHUP) is taken where the host
// is next called or virtual time moves on: the program ends through the exit chain with
// the shell's exit code for it (128 + the signal), the final dump and the sound recorded
// so far written as at any end, nothing left half written. A second one ends the process
// at once, as the signal does by default.
volatile std::sig_atomic_t g_end_signal = 0;
extern "C" void NoteHeadlessEndSignal(int sig) { g_end_signal = sig; }

void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = NoteHeadlessEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// The recorded sound, written to its file as virtual time passes (in bounded memory,
// however long the run) and put in place at shutdown, written safely (host_files.h). The
// recording runs from the first start to the end; while the sound is stopped it holds
// silence, so it stays in step with the run. A file gets the WAV header's sizes at the
// end; standard output, a FIFO or a device, written as the sound comes, gets the sizes a
// stream of unknown length has (0xFFFFFFFF).
class WavRecorder {
 public:
  explicit WavRecorder(std::string path) : path_(std::move(path)) {}

  void Start(pc::AudioSource* source, int sample_rate, std::int64_t now_ns) {
    if (sample_rate_ == 0) {
      sample_rate_ = sample_rate;
      start_ns_ = now_ns;
      Open();
    } else {
      AdvanceTo(now_ns);  // silence up to the restart
    }
    source_ = source;
  }
  void Stop() { source_ = nullptr; }

  // Renders the stereo frames that fall between the start and `now_ns`.
  void AdvanceTo(std::int64_t now_ns) {
    if (sample_rate_ == 0) return;
    const std::int64_t due = (now_ns - start_ns_) * sample_rate_ / 1000000000;
    while (frames_done_ < due && g_end_signal == 0) {  // a run that is asked to end ends now
      const int n = static_cast<int>(std::min<std::int64_t>(due - frames_done_, 4096));
      frames_done_ += n;
      if (!error_.empty()) continue;  // the file is lost already: the run goes on
      block_.assign(static_cast<std::size_t>(n) * 2, 0);  // zeros: silence
      if (source_) source_->Render(block_.data(), n);
      for (std::int16_t sample : block_) {
        pending_.push_back(static_cast<char>(sample & 0xFF));
        pending_.push_back(static_cast<char>((sample >> 8) & 0xFF));
      }
      if (pending_.size() >= kFlushBytes) Flush();
    }
  }

  // The file completed and put in place; false with the first failure in `error`.
  bool Finish(std::string& error) {
    Open();  // a recording that never started: the header alone
    Flush();
    if (error_.empty() && out_.CanRewrite()) out_.Rewrite(0, Header(data_bytes_), error_);
    if (error_.empty()) out_.Finish(error_);
    if (error_.empty()) return true;
    constexpr std::string_view kPrefix = "cannot write: ";
    if (error_.compare(0, kPrefix.size(), kPrefix) == 0) error_.erase(0, kPrefix.size());
    error = "cannot write the audio file " + path_ + ": " + error_;
    return false;
  }

 private:
  static constexpr std::size_t kFlushBytes = 1 << 16;
  static constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

  void Open() {
    if (opened_) return;
    opened_ = true;
    if (!out_.Open(path_, error_)) return;
    out_.Write(Header(out_.CanRewrite() ? 0 : kUnknownSize), error_);
  }

  void Flush() {
    if (error_.empty() && !pending_.empty() && out_.Write(pending_, error_)) data_bytes_ += pending_.size();
    pending_.clear();
  }

  // The 44-byte header of 16-bit stereo PCM; `data_bytes` past 4 GiB is held at the most
  // the header can say.
  std::string Header(std::uint64_t data_bytes) const {
    const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(data_bytes, kUnknownSize - 36));
    const std::uint32_t riff = data_bytes == kUnknownSize ? kUnknownSize : 36 + data;
    const std::uint32_t rate = static_cast<std::uint32_t>(sample_rate_ > 0 ? sample_rate_ : 48000);
    std::string h;
    auto u32 = [&h](std::uint32_t v) { for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&h](std::uint16_t v) { h.push_back(static_cast<char>(v)); h.push_back(static_cast<char>(v >> 8)); };
    h += "RIFF";
    u32(riff);
    h += "WAVEfmt ";
    u32(16);
    u16(1);         // PCM
    u16(2);         // stereo
    u32(rate);
    u32(rate * 4);  // bytes a second
    u16(4);         // bytes a frame
    u16(16);        // bits a sample
    h += "data";
    u32(data_bytes == kUnknownSize ? kUnknownSize : data);
    return h;
  }

  std::string path_;
  hostfs::Output out_;
  bool opened_ = false;
  std::string error_;  // the first failure; nothing more is written after it
  pc::AudioSource* source_ = nullptr;
  int sample_rate_ = 0;
  std::int64_t start_ns_ = 0;
  std::int64_t frames_done_ = 0;
  std::uint64_t data_bytes_ = 0;
  std::vector<std::int16_t> block_;
  std::string pending_;
};

class HeadlessHost final : public pc::Host {
 public:
  HeadlessHost(const launch::Options& options, std::vector<ScriptEvent> events, std::int64_t script_end_ns)
      : events_(std::move(events)),
        script_end_ns_(script_end_ns),
        dump_path_(options.dump_path),
        audio_out_(options.audio_out),
        sound_(options.machine.sound),
        max_frames_(options.max_frames),
        wav_(options.audio_out) {}

  std::int64_t NowNs() override { return now_ns_; }

  // A poll types the keys that are due; mouse input and dumps wait for the program's
  // waits, so that they never meet a pass half done.
  void Poll() override {
    EndOnSignal();
    const std::int64_t frame = Frame();
    if (frame != last_poll_frame_) {
      previous_poll_frame_ = last_poll_frame_;
      last_poll_frame_ = frame;
    }
    Delivery d{false, true, Frame()};  // the program looks for input
    DeliverDue(d);
  }

  void WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) override {
    Delivery d{true, reason == pc::WaitReason::Input, Frame()};
    for (;;) {
      if (DeliverDue(d) && d.for_input) return;
      if (next_ == events_.size()) {
        // The script is used up. The program ends once every key it was typed has been
        // read and it waits for input again, after the grace frames (a loop that polls
        // the keyboard port between retraces, like the intro's, waits too).
        const std::int64_t end_ns = script_end_ns_ + shift_ns_ + kScriptGraceFrames * pc::kFramePeriodNs;
        // A loop that polls every frame (the intro's look at port 60h), not a single read.
        const bool polling = last_poll_frame_ >= Frame() - 1 && previous_poll_frame_ == last_poll_frame_ - 1;
        const bool unread = UnreadKeys();
        // The pass that read the last key is still on its way: the end comes at a wait
        // that begins in a later frame.
        const bool just_read = d.start_frame <= type_ahead_.KeysReadFrame();
        if ((d.for_input || polling) && !unread && !just_read && now_ns_ >= end_ns) StopWaiting();
        // A program that never takes its keys is not waited for without end.
        if (unread && now_ns_ >= end_ns + kPatienceFrames * pc::kFramePeriodNs) StopWaiting();
        if (d.for_input && !unread) {
          const std::int64_t next_frame_ns = (Frame() + 1) * pc::kFramePeriodNs;
          deadline_ns = std::min(deadline_ns, std::max({end_ns, now_ns_, just_read ? next_frame_ns : 0}));
        }
      }
      if (next_ < events_.size() && !Blocked(next_, d) && EventTime(next_) <= deadline_ns) {
        AdvanceTo(std::max(now_ns_, EventTime(next_)));
        continue;
      }
      if (deadline_ns > now_ns_) AdvanceTo(deadline_ns);
      DeliverDue(d);
      return;
    }
  }

  bool StartAudio(pc::AudioSource* source, int sample_rate) override {
    if (!sound_) return false;
    if (!audio_out_.empty()) wav_.Start(source, sample_rate, now_ns_);
    return true;
  }
  void StopAudio() override {
    wav_.AdvanceTo(now_ns_);
    wav_.Stop();
  }

  void Shutdown(int exit_code) override {
    (void)exit_code;
    WriteFinalDump();
    if (!audio_out_.empty() && !audio_written_) {
      audio_written_ = true;
      wav_.AdvanceTo(now_ns_);
      wav_.Stop();
      std::string error;
      if (!wav_.Finish(error)) pc::UserMessage(error);
    }
  }

 private:
  // What a host call may deliver: a poll keys and mouse input, a wait for the display
  // keys and dumps, a wait for input all three.
  struct Delivery {
    bool in_wait;
    bool for_input;            // a poll, or a wait for input: the program looks for input
    std::int64_t start_frame;  // the frame in which the call began
    bool input = false;        // input delivered in this call
  };

  std::int64_t Frame() const { return now_ns_ / pc::kFramePeriodNs; }

  std::int64_t EventTime(std::size_t i) const { return events_[i].time_ns + shift_ns_; }

  bool UnreadKeys() { return type_ahead_.UnreadKeys(Frame()); }

  // The type-ahead rules (TypeAhead), and a dump's: it waits for the same as mouse input,
  // at a wait of any kind, and for the program to have taken the input delivered in the
  // same call.
  bool Blocked(std::size_t i, const Delivery& d) {
    // A program that never takes its keys does not hold the script up for ever.
    if (now_ns_ - EventTime(i) >= kPatienceFrames * pc::kFramePeriodNs) return false;
    if (events_[i].kind == ScriptEvent::Kind::Dump)
      return !d.in_wait || d.input || UnreadKeys() || d.start_frame <= type_ahead_.KeysReadFrame();
    return type_ahead_.Blocked(events_[i], d.for_input, d.start_frame, Frame());
  }

  // Delivers the events due by now, in order, up to the first that must wait; true when
  // one of them was input. An event delivered late moves every later event by as much.
  bool DeliverDue(Delivery& d) {
    bool input = false;
    while (next_ < events_.size() && EventTime(next_) <= now_ns_ && !Blocked(next_, d)) {
      shift_ns_ += now_ns_ - EventTime(next_);
      // Move on first: delivering Ctrl-Break may end the program from inside.
      const ScriptEvent& e = events_[next_++];
      switch (e.kind) {
        case ScriptEvent::Kind::KeyDown:
          pc::input::KeyDown(e.key);
          type_ahead_.KeyTyped();
          input = true;
          break;
        case ScriptEvent::Kind::KeyUp: pc::input::KeyUp(e.key.make); input = true; break;
        case ScriptEvent::Kind::CtrlBreak: d.input = input = true; pc::input::CtrlBreak(); break;
        case ScriptEvent::Kind::MouseMove: pc::input::MouseMoveTo(e.x, e.y); input = true; break;
        case ScriptEvent::Kind::MouseButtons: pc::input::MouseButtons(e.buttons); input = true; break;
        case ScriptEvent::Kind::Dump: {
          std::string error;
          if (!WriteDump(pc::Machine(), Frame(), e.path, error)) pc::UserMessage(error);
          break;
        }
      }
      if (input) d.input = true;
    }
    return input;
  }

  // --max-frames: virtual time may reach the start of frame N and no further.
  void AdvanceTo(std::int64_t t) {
    EndOnSignal();
    if (max_frames_ >= 0 && t > max_frames_ * pc::kFramePeriodNs) {
      now_ns_ = std::max(now_ns_, max_frames_ * pc::kFramePeriodNs);
      wav_.AdvanceTo(now_ns_);
      StopWaiting();
    }
    now_ns_ = t;
    wav_.AdvanceTo(now_ns_);
    EndOnSignal();
  }

  // Ends the program once a signal has asked for it (see NoteHeadlessEndSignal); only once, since
  // the exit chain may wait for the display again.
  void EndOnSignal() {
    if (g_end_signal == 0 || ending_) return;
    ending_ = true;
    pc::Halt(128 + g_end_signal);
  }

  // The script is used up (or the frame limit reached) while the program waits.
  [[noreturn]] void StopWaiting() {
    WriteFinalDump();
    pc::Halt(pc::kExitNoMoreInput);
  }

  void WriteFinalDump() {
    if (dump_path_.empty() || dump_written_) return;
    dump_written_ = true;
    std::string error;
    if (!WriteDump(pc::Machine(), Frame(), dump_path_, error)) pc::UserMessage(error);
  }

  std::vector<ScriptEvent> events_;
  std::int64_t script_end_ns_ = 0;  // the script's end: its last token's time, or a trailing wait's
  std::int64_t shift_ns_ = 0;       // how much later than written the script runs
  TypeAhead type_ahead_;
  std::int64_t last_poll_frame_ = -10;      // the last two frames in which the program polled
  std::int64_t previous_poll_frame_ = -10;  // for input
  std::size_t next_ = 0;
  std::int64_t now_ns_ = 0;
  std::string dump_path_;
  std::string audio_out_;
  bool sound_ = true;
  std::int64_t max_frames_ = -1;
  bool dump_written_ = false;
  bool audio_written_ = false;
  bool ending_ = false;  // ending on a signal
  WavRecorder wav_;
};

// More than any script is (half a million keys, hours of typing); a larger file is
// refused before it is read, so a script's events take a few tens of megabytes at most.
constexpr std::uint64_t kMaxScriptBytes = 1 << 20;

// The script file: a regular file, or standard input ("-", or a name for it such as
// /dev/stdin), read without blocking on anything else and in bounded memory.
bool ReadScript(const std::string& path, std::string& out, std::string& error) {
  struct stat named {}, in {};
  const bool is_stdin = path == "-" || (::stat(path.c_str(), &named) == 0 && ::fstat(STDIN_FILENO, &in) == 0 &&
                                        named.st_dev == in.st_dev && named.st_ino == in.st_ino);
  return hostfs::ReadInput(is_stdin ? "-" : path, kMaxScriptBytes, out, error);
}

}  // namespace

std::unique_ptr<pc::Host> CreateHeadlessHost(const launch::Options& options, std::string& error) {
  std::vector<ScriptEvent> events;
  std::int64_t end_ns = 0;
  if (!options.script_path.empty()) {
    std::string text;
    std::string why;
    if (!ReadScript(options.script_path, text, why)) {
      error = "cannot read the script " + options.script_path + ": " + why;
      return nullptr;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a UTF-8 byte order mark
    if (!ParseScript(text, true, events, error, &end_ns)) {
      error = options.script_path + ": " + error;
      return nullptr;
    }
  } else if (!ParseScript(options.keys, false, events, error, &end_ns)) {
    return nullptr;
  }
  if (!options.dump_path.empty() && !IsDumpPath(options.dump_path)) {
    error = "--dump=" + options.dump_path + ": a dump path ends in .txt, .bin or .png";
    return nullptr;
  }
  CatchEndSignals();
  return std::make_unique<HeadlessHost>(options, std::move(events), end_ns);
}

}  // namespace headless
