// I/O ports: the VGA DAC, the input status register, the keyboard controller's data port,
// and the interrupt flag.
#include "platform/machine_internal.h"
#include "platform/ports.h"

namespace pc {

namespace {

// The vertical sync pulse of the 400-line text timing lasts two of the frame's 449 lines;
// bit 3 of 3DAh is set for that long at the start of every frame.
constexpr std::int64_t kRetraceNs = kFramePeriodNs * 2 / 449;

struct RetraceReads {
  bool any = false;   // 3DAh has been read since power-on
  bool last = false;  // the retrace state the previous read returned
};
RetraceReads g_retrace;

bool InRetraceAt(std::int64_t t) {
  if (t < 0) t = 0;
  return t % kFramePeriodNs < kRetraceNs;
}

std::int64_t NextRetraceEdgeAfter(std::int64_t t) {
  if (t < 0) t = 0;
  const std::int64_t frame_start = t - t % kFramePeriodNs;
  return InRetraceAt(t) ? frame_start + kRetraceNs : frame_start + kFramePeriodNs;
}

// A read that would repeat the previous answer waits for the next edge and returns the
// state after it. Each "wait while set, wait until set" thus ends on the start of the
// next retrace, one frame after the last, however late the host wakes up.
std::uint8_t ReadInputStatus() {
  const bool now_state = InRetraceAt(NowNs());
  bool answer = now_state;
  if (g_retrace.any && now_state == g_retrace.last) {
    answer = !g_retrace.last;
    if (detail::State().interrupts_enabled) {
      const std::int64_t edge = NextRetraceEdgeAfter(NowNs());
      // A host may wake early; the display does not.
      for (int tries = 0; tries < 1000 && NowNs() < edge; ++tries)
        detail::HostWaitUntil(edge, WaitReason::Display);
    }
  }
  g_retrace.any = true;
  g_retrace.last = answer;
  return answer ? kRetraceBit : 0;
}

bool Port60Fresh() { return detail::State().keyboard.port60_fresh; }

std::uint8_t ReadKeyboardData() {
  detail::PollInput(detail::PollService::Port60, Port60Fresh);
  Keyboard& kb = detail::State().keyboard;
  kb.port60_fresh = false;
  return kb.port60;
}

// 3C9h takes red, green and blue in turn, 6 bits each; after blue the index steps on.
void WriteDacData(std::uint8_t value) {
  Dac& dac = detail::State().dac;
  dac.rgb[dac.write_index * 3 + dac.component] = value & 0x3F;
  if (++dac.component == 3) {
    dac.component = 0;
    ++dac.write_index;
  }
}

}  // namespace

namespace detail {
void ResetPorts() { g_retrace = RetraceReads{}; }
}  // namespace detail

std::uint8_t PortIn(std::uint16_t port) {
  switch (port) {
    case kPortInputStatus: return ReadInputStatus();
    case kPortKeyboardData: return ReadKeyboardData();
    default: return 0xFF;  // nothing answers: the bus floats high
  }
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  Dac& dac = detail::State().dac;
  switch (port) {
    case kPortDacWriteIndex:
      dac.write_index = value;
      dac.component = 0;
      break;
    case kPortDacData: WriteDacData(value); break;
    default: break;
  }
}

void DisableInterrupts() { detail::State().interrupts_enabled = false; }

void EnableInterrupts() {
  MachineState& m = detail::State();
  if (m.interrupts_enabled) return;
  m.interrupts_enabled = true;
  detail::MouseApplyPendingMotion();
}

}  // namespace pc
