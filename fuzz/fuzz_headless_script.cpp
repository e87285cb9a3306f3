// Headless scripts: any text, as --keys and as a script file. A refused script names its
// reason; an accepted one gives events at times from 0 on, mouse positions on the
// screen, and dumps with a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool comment_lines : {false, true}) {
    std::vector<headless::ScriptEvent> events;
    std::string error;
    std::int64_t end_ns = -1;
    if (!headless::ParseScript(text, comment_lines, events, error, &end_ns)) {
      if (error.empty()) std::abort();
      continue;
    }
    for (const headless::ScriptEvent& e : events) {
      if (e.time_ns < 0) std::abort();
      if (e.kind == headless::ScriptEvent::Kind::MouseMove && (e.x < 0 || e.x > 639 || e.y < 0 || e.y > 199))
        std::abort();
      if (e.kind == headless::ScriptEvent::Kind::Dump && e.path.empty()) std::abort();
    }
    if (end_ns < 0) std::abort();
  }
  pc::Keystroke key;
  headless::KeyForToken(text, key);
  return 0;
}
