// A tiny host for the machine's own tests: a virtual clock that only waits move, input
// injected at given machine times, and a record of every wait.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace kvplatform {

struct Wait {
  std::int64_t deadline_ns;
  pc::WaitReason reason;
};

class FakeHost : public pc::Host {
 public:
  std::int64_t now_ns = 0;
  std::int64_t oversleep_ns = 0;  // added to every wait, as a busy real host might
  int polls = 0;
  int bells = 0;
  std::vector<Wait> waits;

  // `event` runs when machine time reaches `at_ns` (delivered in Poll or WaitUntil).
  void At(std::int64_t at_ns, std::function<void()> event) { events_.push_back({at_ns, std::move(event)}); }

  std::int64_t NowNs() override { return now_ns; }
  void Poll() override {
    ++polls;
    Deliver();
  }
  void WaitUntil(std::int64_t deadline_ns, pc::WaitReason reason) override {
    waits.push_back({deadline_ns, reason});
    if (reason == pc::WaitReason::Input) {
      // Input ends the wait early.
      std::int64_t first = deadline_ns;
      for (const auto& e : events_)
        if (e.at_ns < first) first = e.at_ns;
      if (first > now_ns) now_ns = first;
    } else if (deadline_ns + oversleep_ns > now_ns) {
      now_ns = deadline_ns + oversleep_ns;
    }
    Deliver();
  }
  void Bell() override { ++bells; }
  std::vector<std::string> messages;  // for the person at the machine, in order
  void Message(const std::string& line) override { messages.push_back(line); }
  std::string standard_output;  // what the program wrote to DOS standard output
  void StandardOutput(const std::string& text) override { standard_output += text; }

 private:
  struct Event {
    std::int64_t at_ns;
    std::function<void()> run;
  };
  std::vector<Event> events_;

  void Deliver() {
    for (std::size_t i = 0; i < events_.size();) {
      if (events_[i].at_ns <= now_ns) {
        auto run = std::move(events_[i].run);
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
        run();
      } else {
        ++i;
      }
    }
  }
};

// Thrown by the halt hook, so a test sees Halt and RunError come back.
struct Halted {
  int code;
};

// A freshly powered machine on the fake host.
class MachineTest : public ::testing::Test {
 protected:
  FakeHost host;

  void PowerOn(pc::MachineConfig config = {}) {
    pc::SetHost(&host);
    pc::SetHaltHook([](int code) { throw Halted{code}; });
    pc::PowerOn(config);
  }
  void SetUp() override { PowerOn(); }
  void TearDown() override {
    pc::SetHaltHook(nullptr);
    pc::SetHost(nullptr);
  }

  // The exit code if `body` halted, else -1.
  static int HaltCode(const std::function<void()>& body) {
    try {
      body();
    } catch (const Halted& h) {
      return h.code;
    }
    return -1;
  }
};

inline std::uint16_t CellWord(std::uint16_t segment, int row, int column) {  // 1-based
  const auto at = static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2);
  const auto& m = pc::Machine().mem;
  const auto& seg = segment == pc::kSegMonoText ? m.b000 : m.b800;
  return static_cast<std::uint16_t>(seg[at] | seg[at + 1] << 8);
}

}  // namespace kvplatform
