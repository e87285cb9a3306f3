// Terminal input: any bytes a terminal (or a paste) may send. Fed at once or split at any
// points, with no pause between the pieces, the decoder gives the same events and leaves
// the same bytes pending; once the Esc pause has passed nothing stays pending; mouse
// reports land on the screen.
//
// One known exception to the first rule: a control sequence that runs on past the
// decoder's limit (64 bytes) without its final byte is dropped as garbage as far as it
// has come, so when it is split the part after the split reads as typed keys. No terminal
// sends such a sequence; inputs that hold one are not compared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/tty/tty_input.h"

namespace {

void CheckMouse(const std::vector<ttyhost::InputEvent>& events) {
  ttyhost::MouseTracker mouse;
  const ttyhost::ScreenArea area;
  for (const ttyhost::InputEvent& e : events) {
    if (e.kind != ttyhost::InputKind::Mouse) continue;
    ttyhost::ApplyMouseReport(mouse, e, area);
    if ((mouse.buttons & ~3u) != 0) std::abort();
    // -1, -1 until a report has placed the pointer (a wheel report does not).
    const bool placed = mouse.x != -1 || mouse.y != -1;
    if (placed && (mouse.x < 0 || mouse.x > 639 || mouse.y < 0 || mouse.y > 199)) std::abort();
  }
}

// Whether an ESC [ is followed by 60 or more bytes of a sequence's parameters and
// intermediates (20h-3Fh), near or past the decoder's limit.
bool HasOverlongSequence(std::string_view bytes) {
  for (std::size_t k = 0; k + 1 < bytes.size(); ++k) {
    if (bytes[k] != '\x1b' || bytes[k + 1] != '[') continue;
    std::size_t n = 0;
    while (k + 2 + n < bytes.size() && bytes[k + 2 + n] >= 0x20 && bytes[k + 2 + n] <= 0x3F) ++n;
    if (n >= 60) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<ttyhost::InputEvent> direct;
  const std::size_t used = ttyhost::DecodeInput(bytes, false, direct);
  if (used > size) std::abort();
  std::vector<ttyhost::InputEvent> timed;
  if (ttyhost::DecodeInput(bytes, true, timed) > size) std::abort();

  // The same bytes in pieces of 1 to 8 bytes, the piece sizes taken from the data.
  constexpr std::int64_t kStart = 1'000'000'000;
  ttyhost::InputQueue whole;
  ttyhost::FeedInput(whole, bytes, kStart);
  std::vector<ttyhost::InputEvent> whole_events;
  ttyhost::TakeInput(whole, kStart, whole_events);

  ttyhost::InputQueue pieces;
  std::vector<ttyhost::InputEvent> piece_events;
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t n = std::min<std::size_t>(size - pos, 1 + data[pos] % 8);
    ttyhost::FeedInput(pieces, bytes.substr(pos, n), kStart);
    ttyhost::TakeInput(pieces, kStart, piece_events);
    pos += n;
  }
  if (!HasOverlongSequence(bytes) && (piece_events != whole_events || pieces.pending != whole.pending))
    std::abort();

  // After the pause every pending byte is taken, however many pauses that needs.
  std::int64_t now = kStart;
  for (std::size_t round = 0; round <= size && !whole.pending.empty(); ++round) {
    now += ttyhost::kEscTimeoutNs + 1;
    ttyhost::TakeInput(whole, now, whole_events);
  }
  if (!whole.pending.empty()) std::abort();
  CheckMouse(whole_events);
  CheckMouse(timed);
  return 0;
}
