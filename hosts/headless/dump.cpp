// Dumps of the display: the readable text dump, the raw memory and the screenshot.
#include <cstdio>
#include <string>

#include "hosts/headless/headless_host.h"
#include "hosts/render/render.h"
#include "platform/cwi2.h"
#include "platform/host_files.h"

namespace headless {

namespace {

// Turns the emulated machine's display into bytes and writes them to a file, with the path's
// ending choosing the form. A .bin dump is copied straight from display memory, a .txt dump spells
// out the text screen or gives a digest of the .bin bytes in a graphics mode, and a .png dump is
// drawn by the renderer. All three end in one write helper, which rewords a failure to name the
// dump's path. The machine is only read.
bool EndsWith(std::string_view s, std::string_view tail) {
  // Strictly longer, so a bare ".txt" with no name before it does not match.
  return s.size() > tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsGraphicsMode(std::uint8_t mode) { return mode == pc::kModeVga320 || mode == pc::kModeCga640; }

// 64-bit FNV-1a: a short, stable fingerprint of a graphics screen in the text dump.
std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : bytes) {
    // Without the cast, a signed char of 80h or more would sign-extend and change the digest's
    // upper bits.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ULL;
  }
  return h;
}

const std::uint8_t* TextSegment(const pc::MachineState& machine) {
  return render::DisplayedTextSegment(machine) == pc::kSegMonoText ? machine.mem.b000.data()
                                                                     : machine.mem.b800.data();
}

std::string DumpError(const std::string& path, std::string_view reason) {
  constexpr std::string_view kPrefix = "cannot write: ";
  // Keeps the message from saying it twice: "cannot write: disk full" becomes "cannot write the
  // dump a.txt: disk full".
  if (reason.substr(0, kPrefix.size()) == kPrefix) reason.remove_prefix(kPrefix.size());
  return "cannot write the dump " + path + ": " + std::string(reason);
}

// Written safely (see host_files.h): a failed write leaves the old dump whole.
bool WriteBytes(const std::string& path, std::string_view bytes, std::string& error) {
  if (hostfs::WriteOutput(path, bytes, error)) return true;
  error = DumpError(path, error);
  return false;
}

// The bell leaves nothing on the screen; the dump counts how often it has rung.
std::string BellLine(const pc::MachineState& machine) {
  return "bell " + std::to_string(machine.bell_count) + "\n";
}

}  // namespace

std::string BinaryDump(const pc::MachineState& machine) {
  const auto& mem = machine.mem;
  switch (machine.video.mode) {
    case pc::kModeVga320: {
      // 320 x 200 pixels at one byte each, then the palette, so a change of colours alone also
      // changes the digest in TextDump.
      std::string out(reinterpret_cast<const char*>(mem.a000.data()), 64000);
      out.append(reinterpret_cast<const char*>(machine.dac.rgb.data()), machine.dac.rgb.size());
      return out;
    }
    case pc::kModeCga640:
      // The full 16 KB, since the even and odd scan lines lie in separate 8 KB banks.
      return std::string(reinterpret_cast<const char*>(mem.b800.data()), 16384);
    default:
      return std::string(reinterpret_cast<const char*>(TextSegment(machine)), pc::kTextScreenBytes);
  }
}

std::string TextDump(const pc::MachineState& machine) {
  std::uint8_t mode = machine.video.mode;
  if (IsGraphicsMode(mode)) {
    char line[64];
    std::snprintf(line, sizeof line, "mode %02Xh\ndigest %016llx\n", mode,
                  static_cast<unsigned long long>(Fnv1a64(BinaryDump(machine))));
    return line + BellLine(machine);
  }
  const std::uint8_t* seg = TextSegment(machine);
  std::string out;
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string chars;
    // A cell is a character byte, then its attribute: row 1, column 2 has its character at offset
    // 164 and its attribute at 165.
    for (int col = 0; col < pc::kTextColumns; ++col) chars.push_back(static_cast<char>(seg[(row * 80 + col) * 2]));
    out += cwi2::ToUtf8Glyphs(chars);
    out += '\n';
  }
  out += '\n';
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int col = 0; col < pc::kTextColumns; ++col) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", seg[(row * 80 + col) * 2 + 1]);
      if (col) out += ' ';
      out += hex;
    }
    out += '\n';
  }
  return out + BellLine(machine);
}

bool WriteDump(const pc::MachineState& machine, std::int64_t frame, const std::string& path, std::string& error) {
  if (EndsWith(path, ".png")) {
    render::Image image;
    render::RenderScreen(machine, frame, image);
    std::vector<std::uint8_t> png;
    // Encoding comes before any writing, so a failure here leaves an existing file untouched.
    if (!render::EncodePng(image, png, error)) {
      error = DumpError(path, error);
      return false;
    }
    return WriteBytes(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
  }
  if (EndsWith(path, ".txt")) return WriteBytes(path, TextDump(machine), error);
  if (EndsWith(path, ".bin")) return WriteBytes(path, BinaryDump(machine), error);
  error = "a dump path ends in .txt, .bin or .png: " + path;
  return false;
}

}  // namespace headless
