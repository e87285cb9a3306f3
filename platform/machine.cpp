// The machine state, the clock, the host connection and the polling rule.
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/bios.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/runtime.h"

namespace pc {

namespace {

MachineState g_machine;
Host* g_host = nullptr;
// Machine time without a host: only waits move it, so nothing ever spins for ever.
std::int64_t g_virtual_now_ns = 0;
// The frame in which each polling service last answered "nothing"; -1 never.
std::array<std::int64_t, static_cast<int>(detail::PollService::Count)> g_idle_frame{};

}  // namespace

namespace detail {

MachineState& State() { return g_machine; }

void HostPoll() {
  if (!g_machine.interrupts_enabled) return;
  if (g_host != nullptr) g_host->Poll();
}

void HostWaitUntil(std::int64_t deadline_ns, WaitReason reason) {
  if (!g_machine.interrupts_enabled) return;
  if (g_host != nullptr) {
    g_host->WaitUntil(deadline_ns, reason);
  } else if (deadline_ns > g_virtual_now_ns) {
    g_virtual_now_ns = deadline_ns;
  }
}

std::int64_t NextFrameStartNs() { return (FrameNumber() + 1) * kFramePeriodNs; }

int TextSegments(std::uint16_t (&out)[2]) {
  switch (g_machine.config.adapter) {
    case Adapter::Colour: out[0] = kSegColourText; return 1;
    case Adapter::Mono: out[0] = kSegMonoText; return 1;
    case Adapter::Both: out[0] = kSegColourText; out[1] = kSegMonoText; return 2;
  }
  out[0] = kSegColourText;
  return 1;
}

void RingBell() {
  ++g_machine.bell_count;
  if (g_host != nullptr) g_host->Bell();
}

void ResetPolling() {
  g_idle_frame.fill(-1);
}

bool PollInput(PollService service, bool (*pending)()) {
  HostPoll();
  if (pending()) return true;
  PrinterEndJob();
  auto& idle = g_idle_frame[static_cast<int>(service)];
  const std::int64_t frame = FrameNumber();
  if (idle == frame) {
    // The loop has polled this service in vain twice within a frame: it waits for input
    // or the next frame, whichever comes first.
    HostWaitUntil(NextFrameStartNs(), WaitReason::Input);
    // The wait is the loop's pause; its next poll in the new frame counts as its first.
    idle = -1;
    return pending();
  }
  idle = frame;
  return false;
}

bool WaitForInput(bool (*pending)()) {
  HostPoll();
  if (pending()) return true;
  PrinterEndJob();
  // Without a host no input can ever come: end as the headless host does when its
  // script is used up, rather than wait for ever.
  if (g_host == nullptr && g_machine.interrupts_enabled) Halt(kExitNoMoreInput);
  HostWaitUntil(NextFrameStartNs(), WaitReason::Input);
  return pending();
}

}  // namespace detail

void PowerOn(const MachineConfig& config) {
  detail::DosShutdown();
  g_machine = MachineState{};
  g_machine.config = config;
  g_machine.mouse.installed = config.mouse_installed;
  g_virtual_now_ns = 0;
  detail::ResetPolling();
  detail::ResetPorts();
  detail::ResetDos();
  detail::ResetRuntime();
  detail::ResetRandom();
  BiosSetVideoMode(kModeText80);
}

const MachineState& Machine() { return g_machine; }

std::int64_t NowNs() { return g_host != nullptr ? g_host->NowNs() : g_virtual_now_ns; }

std::int64_t FrameNumber() {
  const std::int64_t now = NowNs();
  return now >= 0 ? now / kFramePeriodNs : 0;
}

std::uint16_t DisplayedTextSegment() {
  return g_machine.config.adapter == Adapter::Colour ? kSegColourText : kSegMonoText;
}

void SetHost(Host* host) { g_host = host; }
Host* CurrentHost() { return g_host; }

void Host::Message(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void Host::StandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void UserMessage(const std::string& text) {
  const char* name = program_invocation_short_name;
  const std::string line = std::string(name != nullptr && *name != '\0' ? name : "kelvarondis") + ": " + Printable(text);
  if (g_host != nullptr) {
    g_host->Message(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace pc
