// kelvarondis-tool pcx and the size a PNG header claims: a picture of more than 8192
// pixels a side is refused with its size named, before anything is allocated for it (a
// header may claim a million pixels a side in a file of a few hundred bytes). And the
// colours of a 16-bit PNG, which are sRGB unless a chunk says otherwise.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

void PutBig32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An RGB PNG of `width` x `height` whose data holds one black row (enough for a picture
// one row high; a taller one is cut short, which a refused picture never gets to).
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBig32(ihdr, width);
  PutBig32(ihdr, height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  PutChunk(out, "IHDR", ihdr);
  const std::string row(1 + static_cast<std::size_t>(width) * 3 > 1u << 20 ? 1 : 1 + width * 3, '\0');
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(row.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(row.data()), static_cast<uLong>(row.size()));
  PutChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packed_size));
  PutChunk(out, "IEND", "");
  return out;
}

TEST(ToolPictureSize, PicturesOfMoreThan8192PixelsASideAreRefusedByTheirSize) {
  const std::string dir = kvtest::ScratchDir("tool-picture-size");
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    bool refused;
  };
  for (const Case& c : {Case{8192, 1, false}, Case{8193, 1, true}, Case{1, 8193, true}, Case{60000, 60000, true},
                        Case{1000000, 1000000, true}}) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    const std::string png = dir + "/" + size + ".png";
    const std::string pcx = dir + "/" + size + ".PCX";
    kvtest::WriteFile(png, PngClaiming(c.width, c.height));
    const auto r = kvtest::RunProgram("tools/kelvarondis-tool", {"pcx", png, pcx});
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.err.find("the picture is " + size + " pixels; at most 8192 pixels a side"), std::string::npos)
          << r.err;
      EXPECT_NE(access(pcx.c_str(), F_OK), 0) << "no output for a refused picture";
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    }
  }
}

// A 16-bit RGB PNG of 4 x 4 pixels of one colour, with `tag` (a chunk's type and data) or
// none before its data.
std::string Png16(std::uint16_t r, std::uint16_t g, std::uint16_t b, const char* tag, const std::string& tag_data) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBig32(ihdr, 4);
  PutBig32(ihdr, 4);
  ihdr += std::string("\x10\x02\x00\x00\x00", 5);  // 16 bits, RGB, no interlace
  PutChunk(out, "IHDR", ihdr);
  if (tag != nullptr) PutChunk(out, tag, tag_data);
  std::string rows;
  for (int y = 0; y < 4; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < 4; ++x)
      for (std::uint16_t v : {r, g, b}) rows += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  }
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
  PutChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packed_size));
  PutChunk(out, "IEND", "");
  return out;
}

// The palette colour of the PCX picture's centre pixel (a picture of one colour, laid in
// the middle of the screen).
std::string CentreColour(const std::string& pcx) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 128; i + 769 < pcx.size() && pixels.size() < 320 * 200;) {
    const auto b = static_cast<std::uint8_t>(pcx[i++]);
    if (b >= 0xC0)
      pixels.insert(pixels.end(), b & 0x3F, static_cast<std::uint8_t>(pcx[i++]));
    else
      pixels.push_back(b);
  }
  if (pixels.size() < 320 * 200) return "short";
  const std::size_t colour = pcx.size() - 768 + pixels[100 * 320 + 160] * 3u;
  return std::to_string(static_cast<std::uint8_t>(pcx[colour])) + "," + std::to_string(static_cast<std::uint8_t>(pcx[colour + 1])) +
         "," + std::to_string(static_cast<std::uint8_t>(pcx[colour + 2]));
}

TEST(ToolPictureColours, SixteenBitPngsAreSrgbUnlessTheySayOtherwise) {
  const std::string dir = kvtest::ScratchDir("tool-picture-16-bit");
  std::string linear_gamma;
  PutBig32(linear_gamma, 100000);  // gAMA 1.0: the values are linear light
  struct Case {
    const char* name;
    const char* tag;
    std::string data;
    const char* colour;
  };
  for (const Case& c : {Case{"untagged", nullptr, "", "200,40,40"}, Case{"srgb", "sRGB", std::string(1, '\0'), "200,40,40"},
                        Case{"linear", "gAMA", linear_gamma, "228,110,110"}}) {
    SCOPED_TRACE(c.name);
    const std::string png = dir + "/" + c.name + ".png", pcx = dir + "/" + c.name + ".PCX";
    kvtest::WriteFile(png, Png16(200 * 257, 40 * 257, 40 * 257, c.tag, c.data));
    const auto r = kvtest::RunProgram("tools/kelvarondis-tool", {"pcx", png, pcx});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(CentreColour(kvtest::ReadFile(pcx)), c.colour);
  }
}

}  // namespace
