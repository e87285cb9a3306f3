// Inside the machine: what the device modules of platform/ share with each other and
// nobody else. The system's code and the hosts never include this header.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "platform/machine.h"

namespace pc::detail {

// The one machine state, writable, for the device modules.
MachineState& State();

// The input services that follow the polling rule, each with its own idle record.
enum class PollService : std::uint8_t { KeyPressed, BiosKey, Mouse, Port60, Count };

// The polling rule. Delivers host events (host->Poll()) while interrupts are enabled,
// then asks `pending`. When nothing is pending and the same service already answered
// "nothing" within the current frame, waits for the start of the next frame (or for
// input) before answering, so a busy loop sleeps instead of spinning. That wait is always
// a wait for input (WaitReason::Input), even right after a key, so a key typed then is
// answered at once; after the wait, the service's next idle poll counts as a first one
// again. Telling the rest of the pass that took the last key (a look at
// both mouse buttons) from the program waiting for input is the host's part: the headless
// host ends a run only at a wait that begins in a later frame than the last key's read.
// An idle answer also ends a collected print job: the program has gone back to waiting
// for input.
bool PollInput(PollService service, bool (*pending)());

// One step of a blocking read: deliver events, and when `pending` is still false wait
// for the next frame or for input. Returns `pending()` afterwards.
bool WaitForInput(bool (*pending)());

// Host waits that respect the interrupt flag: with interrupts disabled nothing is
// delivered and nothing waits. Without a host the virtual clock jumps to the deadline.
void HostPoll();
void HostWaitUntil(std::int64_t deadline_ns, WaitReason reason);

// The start of the frame after the current one.
std::int64_t NextFrameStartNs();

// The text segments console output and the BIOS land in, by adapter (one or both).
int TextSegments(std::uint16_t (&out)[2]);

// Console output that no pending Ctrl-Break stops (the run-time error line).
void ConsoleWriteRaw(std::string_view text);

// Rings the BIOS bell.
void RingBell();

// Device hooks the other modules call.
void MouseModeChanged();          // a BIOS mode set: the driver forgets or redraws its cursor
void MouseApplyPendingMotion();   // interrupts enabled again: motion seen under CLI
void PrinterEndJob();             // the program waits for input: a collected job is sent
void DosShutdown();               // the program ends: the print job sent, unsaved files dropped
void ResetDos();
void ResetRuntime();
void ResetRandom();
void ResetPorts();
void ResetPolling();

}  // namespace pc::detail
