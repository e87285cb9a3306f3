// The tool's file verbs run as a program: the pixel shape of pcx and png, each verb given
// the wrong kind of input, encode on a word processor's text, decode to a terminal, and
// the one voice of its messages.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "pictures/pcx_decoder.h"
#include "pictures/pcx_encoder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/png_rgb.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;

namespace {

std::string Built(const std::string& rel) { return std::string(KV_BUILD_DIR) + "/" + rel; }

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

bool WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// A PCX as 320 x 200 brightness values (the sum of the palette colour's components).
std::vector<int> PcxBrightness(const std::string& path) {
  const std::string s = kvtest::ReadFile(path);
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  pictures::Palette palette{};
  pictures::DecodePcxFile(std::vector<std::uint8_t>(s.begin(), s.end()), screen, palette);
  std::vector<int> out(screen.size());
  for (std::size_t i = 0; i < screen.size(); ++i)
    out[i] = palette[screen[i] * 3u] + palette[screen[i] * 3u + 1] + palette[screen[i] * 3u + 2];
  return out;
}

// The columns and rows of the PCX where any pixel is bright.
struct Extent {
  int left = 320, right = -1, top = 200, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
Extent BrightExtent(const std::vector<int>& brightness) {
  Extent e;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (brightness[static_cast<std::size_t>(y) * 320 + x] > 384) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
  return e;
}

kvtest::ProgramResult Tool(const std::vector<std::string>& args) { return tooltest::RunTool(args); }

// ---- one pixel shape --------------------------------------------------------------------

// The reader shows 320 x 200 on a 4:3 screen, a pixel 1.2 times as tall as wide: a disk
// must be 1.2 times as wide in pixels as it is tall to look round there.
TEST(ToolPixelShape, ADiskStaysRoundAndA43PictureFillsTheScreen) {
  const std::string dir = kvtest::ScratchDir("tool-pixel-shape");
  // A white disk of diameter 400 on black, 480 x 480.
  std::vector<std::uint8_t> disk(480 * 480 * 3, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 480; ++x)
      if ((x - 239.5) * (x - 239.5) + (y - 239.5) * (y - 239.5) <= 200.0 * 200.0)
        std::memset(&disk[(static_cast<std::size_t>(y) * 480 + x) * 3], 255, 3);
  ASSERT_TRUE(WritePng(dir + "/disk.png", 480, 480, disk));
  ASSERT_EQ(Tool({"pcx", dir + "/disk.png", dir + "/DISK.PCX"}).exit_code, 0);
  const Extent e = BrightExtent(PcxBrightness(dir + "/DISK.PCX"));
  // 480 square pixels fill the 240 units of the screen's height: the disk is 200 units,
  // 200 columns and 200 / 1.2 = 167 rows, centred.
  EXPECT_NEAR(e.width(), 200, 2);
  EXPECT_NEAR(e.height(), 167, 2);
  EXPECT_NEAR(static_cast<double>(e.width()) / e.height(), 1.2, 0.03);
  EXPECT_NEAR((e.left + e.right) / 2.0, 159.5, 1.5);
  EXPECT_NEAR((e.top + e.bottom) / 2.0, 99.5, 1.5);

  // A 640 x 480 photo (4:3) fills all 320 x 200 pixels, in every fit.
  std::vector<std::uint8_t> frame(640 * 480 * 3, 220);
  ASSERT_TRUE(WritePng(dir + "/frame.png", 640, 480, frame));
  for (const char* fit : {"--fit=contain", "--fit=cover", "--fit=stretch"}) {
    ASSERT_EQ(Tool({"pcx", fit, dir + "/frame.png", dir + "/FRAME.PCX"}).exit_code, 0) << fit;
    const Extent f = BrightExtent(PcxBrightness(dir + "/FRAME.PCX"));
    EXPECT_EQ(f.width(), 320) << fit;
    EXPECT_EQ(f.height(), 200) << fit;
  }
}

TEST(ToolPixelShape, FitsOfAWidePicture) {
  const std::string dir = kvtest::ScratchDir("tool-fits");
  // 320 x 100, white: twice as wide as 8:5.
  std::vector<std::uint8_t> wide(320 * 100 * 3, 255);
  ASSERT_TRUE(WritePng(dir + "/wide.png", 320, 100, wide));
  struct Case {
    const char* fit;
    int width, height;
  };
  // contain: 320 units wide, 100 units tall = 83 rows; cover and stretch fill the screen.
  for (const Case& c : {Case{"contain", 320, 83}, Case{"cover", 320, 200}, Case{"stretch", 320, 200}}) {
    ASSERT_EQ(Tool({"pcx", std::string("--fit=") + c.fit, dir + "/wide.png", dir + "/W.PCX"}).exit_code, 0);
    const Extent e = BrightExtent(PcxBrightness(dir + "/W.PCX"));
    EXPECT_EQ(e.width(), c.width) << c.fit;
    EXPECT_NEAR(e.height(), c.height, 1) << c.fit;
  }
  const auto bad = Tool({"pcx", "--fit=zoom", dir + "/wide.png", dir + "/W.PCX"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_TRUE(Contains(bad.err, "kelvarondis-tool pcx: --fit must be contain, cover or stretch")) << bad.err;
}

// png writes the machine's 320 x 200; --aspect the 4:3 picture, every pixel a sharp 5 x 6
// block, which pcx takes back onto the same pixels.
TEST(ToolPixelShape, PngAspectAndBack) {
  const std::string dir = kvtest::ScratchDir("tool-png-aspect");
  const std::string sample = Built("issue-ix/GFX/GFX8.PCX");
  ASSERT_EQ(Tool({"png", sample, dir + "/plain.png"}).exit_code, 0);
  const kvtest::RgbPicture plain = kvtest::ReadPngRgb(dir + "/plain.png");
  EXPECT_EQ(plain.width, 320);
  EXPECT_EQ(plain.height, 200);
  ASSERT_EQ(Tool({"png", "--aspect", sample, dir + "/shown.png"}).exit_code, 0);
  const kvtest::RgbPicture shown = kvtest::ReadPngRgb(dir + "/shown.png");
  ASSERT_EQ(shown.width, 1600);
  ASSERT_EQ(shown.height, 1200);
  int unsharp = 0;
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x)
      for (int c = 0; c < 3; ++c)
        unsharp += shown.rgb[(static_cast<std::size_t>(y) * 1600 + x) * 3 + c] !=
                   plain.rgb[(static_cast<std::size_t>(y / 6) * 320 + x / 5) * 3 + c];
  EXPECT_EQ(unsharp, 0);
  ASSERT_EQ(Tool({"pcx", dir + "/shown.png", dir + "/BACK.PCX"}).exit_code, 0);
  const std::vector<int> a = PcxBrightness(sample), b = PcxBrightness(dir + "/BACK.PCX");
  int far = 0;
  for (std::size_t i = 0; i < a.size(); ++i) far += std::abs(a[i] - b[i]) > 36;
  EXPECT_LT(far, 640) << "pixels whose brightness changed";
}

// ---- the wrong kind of input ----------------------------------------------------------------

TEST(ToolInputs, EachVerbRefusesTheWrongKindOfInput) {
  const std::string dir = kvtest::ScratchDir("tool-wrong-kind");
  ASSERT_EQ(Tool({"png", Built("issue-ix/GFX/GFX8.PCX"), dir + "/p.png"}).exit_code, 0);
  const std::string pcx = Built("issue-ix/GFX/GFX8.PCX"), png = dir + "/p.png", text = dir + "/t.txt";
  kvtest::WriteFile(text, "Szöveg\n");
  kvtest::WriteFile(dir + "/four.pcx", std::string("\x0A\x05\x01\x08", 4));
  struct Case {
    std::vector<std::string> args;
    std::string said;  // after "kelvarondis-tool VERB: PATH: "
  };
  const std::vector<Case> cases = {
      {{"png", png, dir + "/out"}, "this is a PNG picture, not a PCX"},
      {{"png", text, dir + "/out"}, "not a PCX picture"},
      {{"png", dir + "/four.pcx", dir + "/out"}, "4 bytes: no picture data behind the 128-byte header"},
      {{"pcx", pcx, dir + "/out"}, "this is a PCX picture, not a PNG"},
      {{"pcx", text, dir + "/out"}, "not a PNG picture"},
      {{"decode", png, dir + "/out"}, "this is a PNG picture, not an article file"},
      {{"decode", pcx, dir + "/out"}, "this is a PCX picture, not an article file"},
      {{"encode", png, dir + "/out"}, "this is a PNG picture, not a text"},
      {{"check", text}, "not a directory"},
      {{"export", text, dir + "/site"}, "not a directory"},
      {{"decode", dir}, "not a regular file (a directory)"},
      {{"encode", dir + "/none.txt", dir + "/out"}, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = Tool(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kelvarondis-tool " + c.args[0] + ": " + c.args[1] + ": " + c.said + "\n");
    EXPECT_FALSE(fs::exists(dir + "/out"));
  }
}

// A path with control codes in it (a terminal's title command, a line end) reaches the
// messages as "?", on one line.
TEST(ToolInputs, ControlCodesInPathsAreShownAsQuestionMarks) {
  const std::string dir = kvtest::ScratchDir("tool-control-path");
  const std::string name = dir + "/a\x1B]0;x\x07\nb.txt";
  const auto r = Tool({"encode", name, dir + "/out"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "kelvarondis-tool encode: " + dir + "/a?]0;x??b.txt: No such file or directory\n");
}

// Usage errors: exit code 2 for every verb, the verb's usage line; --help and --version.
TEST(ToolInputs, UsageHelpAndVersion) {
  for (const char* verb : {"encode", "decode", "pcx", "png", "check", "export"}) {
    SCOPED_TRACE(verb);
    const auto wrong = Tool({verb, "--no-such-option", "a", "b"});
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_TRUE(Contains(wrong.err, std::string("kelvarondis-tool ") + verb + ": unknown option --no-such-option\n"))
        << wrong.err;
    EXPECT_TRUE(Contains(wrong.err, std::string("Usage: kelvarondis-tool ") + verb)) << wrong.err;
    const auto help = Tool({verb, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(Contains(help.out, std::string("Usage: kelvarondis-tool ") + verb)) << help.out;
  }
  const auto version = Tool({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("kelvarondis-tool ", 0), 0u) << version.out;
  const auto unknown = Tool({"frobnicate"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_TRUE(Contains(unknown.err, "kelvarondis-tool: unknown verb 'frobnicate'")) << unknown.err;
}

// ---- encode and a word processor's text --------------------------------------------------------

TEST(ToolEncode, ReportsEveryCharacterAndReplacesTheUsualOnes) {
  const std::string dir = kvtest::ScratchDir("tool-typography");
  const std::string in = dir + "/in.txt", out = dir + "/OUT.DAT";
  kvtest::WriteFile(in,
                    "\xE2\x80\x9EIdéz\xE2\x80\x9D \xE2\x80\x93 mondta\xE2\x80\xA6\n"       // „Idéz” – mondta…
                    "a\xC2\xA0" "b \xE2\x80\x98x\xE2\x80\x99 \xE2\x82\xAC\n");  // a b ‘x’ €; the no-break
                                                                                  // space is CWI-2's FFh
  const auto r = Tool({"encode", in, out});
  EXPECT_EQ(r.exit_code, 1);
  const std::string p = "kelvarondis-tool encode: " + in + ": ";
  for (const std::string line : {
           "line 1, column 1: U+201E \xE2\x80\x98\xE2\x80\x9E\xE2\x80\x99 is not a CWI-2 character; write \xE2\x80\x98\"\xE2\x80\x99 instead (--replace does)",
           "line 1, column 6: U+201D",
           "line 1, column 8: U+2013 \xE2\x80\x98\xE2\x80\x93\xE2\x80\x99 is not a CWI-2 character; write \xE2\x80\x98-\xE2\x80\x99 instead",
           "line 1, column 16: U+2026 \xE2\x80\x98\xE2\x80\xA6\xE2\x80\x99 is not a CWI-2 character; write \xE2\x80\x98...\xE2\x80\x99 instead",
           "line 2, column 5: U+2018", "line 2, column 7: U+2019",
           "line 2, column 9: U+20AC \xE2\x80\x98\xE2\x82\xAC\xE2\x80\x99 is not a CWI-2 character\n",
           "7 problems; nothing was written"})
    EXPECT_TRUE(Contains(r.err, p + line)) << line << "\n" << r.err;
  EXPECT_FALSE(fs::exists(out));

  // --replace takes the suggestions; only the euro sign is left.
  const auto replaced = Tool({"encode", "--replace", in, out});
  EXPECT_EQ(replaced.exit_code, 1);
  EXPECT_TRUE(Contains(replaced.err, "line 2, column 9: U+20AC")) << replaced.err;
  EXPECT_TRUE(Contains(replaced.err, "1 problem; nothing was written")) << replaced.err;
  kvtest::WriteFile(in, "\xE2\x80\x9EIdéz\xE2\x80\x9D \xE2\x80\x93 mondta\xE2\x80\xA6\n");
  const auto done = Tool({"encode", "--replace", in, out});
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(done.err, p + "4 characters replaced by their CWI-2 forms\n");
  EXPECT_EQ(Tool({"decode", out}).out, "\"Idéz\" - mondta...\n");
}

// ---- decode to a terminal -----------------------------------------------------------------------

TEST(ToolDecode, ControlCodesReachATerminalOnlyAsGlyphs) {
  const std::string dir = kvtest::ScratchDir("tool-decode-pty");
  // An article line holding ESC ] 0 ; x BEL (a terminal's title) and ESC [ 2 J.
  const std::string shown = std::string("A\x1B]0;x\x07 B\x1B[2J C");
  std::string stored;
  for (std::size_t i = shown.size(); i-- > 0;)
    stored.push_back(static_cast<char>(articles::LineEncodingTable()[static_cast<unsigned char>(shown[i])]));
  kvtest::WriteFile(dir + "/ESC.DAT", stored + "\r\n");
  tooltest::RunOptions pty;
  pty.stdout_on_pty = true;
  const auto r = tooltest::RunTool({"decode", dir + "/ESC.DAT"}, pty);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
  EXPECT_TRUE(Contains(r.out, "A\xE2\x86\x90]0;x\xE2\x80\xA2 B\xE2\x86\x90[2J C")) << r.out;  // ← and •
  // --raw, or anything but a terminal, gets the bytes as they are.
  const auto raw = tooltest::RunTool({"decode", "--raw", dir + "/ESC.DAT"}, pty);
  EXPECT_TRUE(Contains(raw.out, "A\x1B]0;x\x07 B")) << raw.out;
  EXPECT_EQ(tooltest::RunTool({"decode", dir + "/ESC.DAT"}).out, shown + "\n");
}

}  // namespace
