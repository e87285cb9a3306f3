// The issue IX reader's title picture on a pseudo-terminal whose other side is this
// test, playing a terminal that answers the start's questions: with sixel in its device
// attributes the picture comes as sixel images, with the kitty graphics protocol's answer
// as images of that protocol, with neither as half blocks. The images are decoded here
// and laid on a canvas of the terminal's pixels, which must show the headless host's PNG
// of the same moment scaled to the text screen's cells at 4:3.
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hosts/tty/tty_graphics.h"
#include "hosts/tty/tty_screen.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/pty_program.h"
#include "tests/support/png_rgb.h"

namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
  const char* env = std::getenv("KV_BUILD_DIR");
  return env && *env ? env : KV_BUILD_DIR;
}

// The terminal: 80x25 cells of 10x20 pixels.
constexpr int kCols = 80, kRows = 25, kCellW = 10, kCellH = 20;

// The issue IX reader (or the intro) on the terminal, with the given --graphics option.
class Terminal : public kvtest::PtyProgram {
 public:
  Terminal(const std::string& issue, const std::string& graphics_option, bool intro = false)
      : PtyProgram(BuildDir() + (intro ? "/intro/kelvarondis-intro" : "/reader/kelvarondis9"),
                   intro ? std::vector<std::string>{"--host=tty", "--issue=" + issue, graphics_option}
                         : std::vector<std::string>{"--host=tty", "--issue=" + issue, graphics_option, "s"},
                   {{"TERM", "xterm-256color"}, {"TMUX", ""}, {"COLORTERM", "truecolor"}, {"SDL_AUDIODRIVER", "disk"},
                    {"SDL_DISKAUDIOFILE", "/dev/null"}},
                   kCols, kRows) {}
};

// The terminal's pixels, 0xRRGGBB.
struct Canvas {
  int width = kCols * kCellW, height = kRows * kCellH;
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xFF000000u);
  void Put(int x, int y, std::uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) px[static_cast<std::size_t>(y * width + x)] = c;
  }
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

int Number(const std::string& s, std::size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return v;
}

// One sixel image (from after "q" to before ESC \) at pixel (x0, y0).
void DecodeSixel(const std::string& s, int x0, int y0, Canvas& canvas, int& images) {
  ++images;
  std::uint32_t colours[256] = {};
  std::uint32_t colour = 0;
  int x = 0, y = 0;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '"') {  // raster attributes
      ++i;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    } else if (c == '#') {
      ++i;
      const int n = Number(s, i) & 255;
      if (i < s.size() && s[i] == ';') {
        ++i;
        Number(s, i);  // 2: RGB
        int rgb[3];
        for (int& v : rgb) {
          ++i;
          v = (Number(s, i) * 255 + 50) / 100;
        }
        colours[n] = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
      } else {
        colour = colours[n];
      }
    } else if (c == '$') {
      x = 0;
      ++i;
    } else if (c == '-') {
      x = 0;
      y += 6;
      ++i;
    } else if (c == '!') {
      ++i;
      const int n = Number(s, i);
      const int bits = s[i++] - 63;
      for (int k = 0; k < n; ++k, ++x)
        for (int b = 0; b < 6; ++b)
          if (bits >> b & 1) canvas.Put(x0 + x, y0 + y + b, colour);
    } else if (c >= 63 && c <= 126) {
      for (int b = 0; b < 6; ++b)
        if ((c - 63) >> b & 1) canvas.Put(x0 + x, y0 + y + b, colour);
      ++x;
      ++i;
    } else {
      ++i;
    }
  }
}

std::vector<std::uint8_t> Base64(const std::string& s) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) continue;
    acc = acc << 6 | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

// Everything the program drew, in order: cursor positions, sixel images and kitty
// images (whose chunks are gathered until m=0) laid on the canvas.
struct Replay {
  Canvas canvas;
  int sixel_images = 0, kitty_images = 0;
  bool torn = false;  // an image began inside another
};
Replay ReplayOutput(const std::string& out) {
  Replay r;
  int row = 1, col = 1;
  std::string kitty_keys, kitty_payload;
  int kitty_row = 1, kitty_col = 1;
  for (std::size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      std::size_t j = i + 2;
      std::vector<int> n{0};
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?')) {
        if (out[j] == ';') n.push_back(0);
        else if (out[j] != '?') n.back() = n.back() * 10 + (out[j] - '0');
        ++j;
      }
      if (j < out.size() && out[j] == 'H') {
        row = n.size() > 0 && n[0] > 0 ? n[0] : 1;
        col = n.size() > 1 && n[1] > 0 ? n[1] : 1;
      }
      i = j + 1;
    } else if (out.compare(i, 2, "\x1bP") == 0) {
      const std::size_t end = out.find("\x1b\\", i);
      if (end == std::string::npos) break;
      const std::size_t q = out.find('q', i);
      if (out.find("\x1bP", i + 2) < end || out.find("\x1b_G", i + 2) < end) r.torn = true;
      DecodeSixel(out.substr(q + 1, end - q - 1), (col - 1) * kCellW, (row - 1) * kCellH, r.canvas, r.sixel_images);
      i = end + 2;
    } else if (out.compare(i, 3, "\x1b_G") == 0) {
      const std::size_t end = out.find("\x1b\\", i);
      if (end == std::string::npos) break;
      if (out.find("\x1bP", i + 3) < end) r.torn = true;
      const std::string body = out.substr(i + 3, end - i - 3);
      const std::size_t semi = body.find(';');
      const std::string keys = body.substr(0, semi);
      if (keys.find("a=T") != std::string::npos) {
        kitty_keys = keys;
        kitty_payload.clear();
        kitty_row = row;
        kitty_col = col;
      }
      if (semi != std::string::npos) kitty_payload += body.substr(semi + 1);
      if (keys.find("m=0") != std::string::npos && !kitty_keys.empty()) {
        auto key = [&](const std::string& k) {
          const std::size_t at = ("," + kitty_keys).find("," + k + "=");
          if (at == std::string::npos) return 0;
          std::size_t p = at + k.size() + 1;
          return Number(kitty_keys, p);
        };
        const int w = key("s"), h = key("v");
        std::vector<std::uint8_t> packed = Base64(kitty_payload);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
        uLongf size = static_cast<uLongf>(rgb.size());
        if (kitty_keys.find("o=z") != std::string::npos) {
          EXPECT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
        } else {
          rgb = packed;
        }
        EXPECT_EQ(size, rgb.size());
        const int x0 = (kitty_col - 1) * kCellW + key("X"), y0 = (kitty_row - 1) * kCellH + key("Y");
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::size_t p = static_cast<std::size_t>((y * w + x) * 3);
            if (p + 2 < rgb.size())
              r.canvas.Put(x0 + x, y0 + y, static_cast<std::uint32_t>(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]));
          }
        ++r.kitty_images;
        kitty_keys.clear();
      }
      i = end + 2;
    } else {
      ++i;
    }
  }
  return r;
}

using Png = kvtest::RgbPicture;
using kvtest::ReadPngRgb;

// How many pixels of `canvas` in the rectangle differ (by more than `tolerance` in a
// component) from `png` scaled to the rectangle by nearest neighbour; only its first
// `rows` rows when that is given.
int Mismatches(const Canvas& canvas, const Png& png, int x0, int y0, int w, int h, int tolerance, int rows = -1) {
  int bad = 0;
  for (int y = 0; y < (rows < 0 ? h : rows); ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * png.width / w);
      const int sy = static_cast<int>(static_cast<long long>(y) * png.height / h);
      const std::uint8_t* p = &png.rgb[static_cast<std::size_t>((sy * png.width + sx) * 3)];
      const std::uint32_t c = canvas.At(x0 + x, y0 + y);
      const int d[3] = {static_cast<int>(c >> 16 & 0xFF) - p[0], static_cast<int>(c >> 8 & 0xFF) - p[1],
                        static_cast<int>(c & 0xFF) - p[2]};
      if ((c >> 24) != 0 || std::abs(d[0]) > tolerance || std::abs(d[1]) > tolerance || std::abs(d[2]) > tolerance) {
        if (bad < 3)  // the first few, to see what went wrong
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << c << " against " << int(p[0]) << "," << int(p[1])
                        << "," << int(p[2]);
        ++bad;
      }
    }
  return bad;
}

class TerminalGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample = BuildDir() + "/issue-ix";
    ASSERT_TRUE(fs::is_directory(sample)) << sample << " missing: build kv_sample_issues";
    dir_ = kvtest::ScratchDir(std::string("tty-graphics-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    issue_ = dir_ + "/issue";
    fs::copy(sample, issue_, fs::copy_options::recursive);
    // The title picture is one of three, by chance: here all three are the same.
    for (const char* other : {"GFX1.PCX", "GFX2.PCX"})
      fs::copy_file(issue_ + "/GFX/GFX3.PCX", issue_ + "/GFX/" + other, fs::copy_options::overwrite_existing);
    // The title picture once it has faded in, as the headless host shows it.
    const std::string png = dir_ + "/title.png";
    const kvtest::ProgramResult r = kvtest::RunProgram(
        "reader/kelvarondis9", {"--host=headless", "--issue=" + issue_, "--keys=wait:300", "--dump=" + png, "s"});
    ASSERT_EQ(r.exit_code, 124) << r.err;
    title_ = ReadPngRgb(png);
    ASSERT_EQ(title_.width, 320);
  }

  // Answers the start's questions as `answer` says, once the device attributes query has
  // come; returns where the queries were.
  std::size_t Answer(Terminal& t, const std::string& answer) {
    const std::size_t at = t.WaitFor("\x1b[c");
    EXPECT_NE(at, std::string::npos) << t.output();
    t.Send(answer);
    return at;
  }

  std::string dir_, issue_;
  Png title_;
};

constexpr char kCellSize[] = "\x1b[6;20;10t";

// A sixel terminal: the picture fills the 4:3 part of the text screen's cells without
// their last row (24 rows of 20 pixels: 640x480, from pixel 80, column 9).
TEST_F(TerminalGraphics, SixelPictureIsTheHeadlessPictureScaled) {
  Terminal t(issue_, "--graphics=auto");
  ASSERT_TRUE(t.started());
  const std::size_t queries = Answer(t, std::string(kCellSize) + "\x1b[?62;4;22c");
  EXPECT_NE(t.output().find("\x1b_Gi=31", queries > 200 ? queries - 200 : 0), std::string::npos)
      << "the graphics protocol is asked for too";
  ASSERT_NE(t.WaitFor("\x1bP"), std::string::npos);
  t.ReadUntilQuiet(1500);
  const Replay r = ReplayOutput(t.output());
  EXPECT_GT(r.sixel_images, 0);
  EXPECT_EQ(r.kitty_images, 0);
  EXPECT_FALSE(r.torn);
  EXPECT_EQ(Mismatches(r.canvas, title_, 80, 0, 640, 480, 3), 0);
  // No half blocks for the picture.
  EXPECT_EQ(t.output().find("▀"), std::string::npos);
}

// The kitty protocol places to the pixel: 80x25 cells of 10x20 are 800x500, the 4:3
// picture 666x499 from pixel 67 (column 7 and 7 pixels into it).
TEST_F(TerminalGraphics, KittyPictureIsTheHeadlessPictureScaled) {
  Terminal t(issue_, "--graphics=auto");
  ASSERT_TRUE(t.started());
  Answer(t, std::string("\x1b_Gi=31;OK\x1b\\") + kCellSize + "\x1b[?62;22c");
  ASSERT_NE(t.WaitFor("\x1b_Ga=T"), std::string::npos);
  t.ReadUntilQuiet(1500);
  const Replay r = ReplayOutput(t.output());
  EXPECT_GT(r.kitty_images, 0);
  EXPECT_EQ(r.sixel_images, 0);
  EXPECT_FALSE(r.torn);
  EXPECT_EQ(Mismatches(r.canvas, title_, 67, 0, 666, 499, 0), 0);
}

// Neither answer, or a forced --graphics=blocks: half blocks, no image.
TEST_F(TerminalGraphics, HalfBlocksWithoutAnAnswerOrWhenAsked) {
  struct Case {
    const char* option;
    std::string answer;
  };
  const Case cases[] = {{"--graphics=auto", std::string(kCellSize) + "\x1b[?62;22c"},
                        {"--graphics=blocks", std::string(kCellSize) + "\x1b[?62;4;22c"}};
  for (const Case& c : cases) {
    Terminal t(issue_, c.option);
    ASSERT_TRUE(t.started());
    Answer(t, c.answer);
    ASSERT_NE(t.WaitFor("▀"), std::string::npos) << c.option;
    t.ReadUntilQuiet(300);
    EXPECT_EQ(t.output().find("\x1bP"), std::string::npos) << c.option;
    EXPECT_EQ(t.output().find("\x1b_Ga=T"), std::string::npos) << c.option;
  }
}

// The intro: its picture once, then only the band of its scroller (rows 182-199 of 200)
// again and again, in both protocols; above the band the canvas stays the headless picture.
TEST_F(TerminalGraphics, IntroSendsItsScrollerAsABand) {
  const std::string png = dir_ + "/intro.png";
  const kvtest::ProgramResult h = kvtest::RunProgram(
      "intro/kelvarondis-intro", {"--host=headless", "--issue=" + issue_, "--keys=wait:200", "--dump=" + png});
  ASSERT_EQ(h.exit_code, 124) << h.err;
  const Png intro = ReadPngRgb(png);
  ASSERT_EQ(intro.width, 320);
  struct Case {
    const char* option;
    std::string answer;
    int x, width, height;  // the picture's place, as in the tests above
    const char* band_start;  // how a band image begins
  };
  const Case cases[] = {
      {"--graphics=sixel", std::string(kCellSize) + "\x1b[?62;4;22c", 80, 640, 480, "\x1bP0;1;0q\"1;1;640;"},
      {"--graphics=kitty", std::string("\x1b_Gi=31;OK\x1b\\") + kCellSize + "\x1b[?62;22c", 67, 666, 499,
       "\x1b_Ga=T,f=24,o=z,s=666,v="},
  };
  for (const Case& c : cases) {
    Terminal t(issue_, c.option, true);
    ASSERT_TRUE(t.started());
    Answer(t, c.answer);
    t.ReadFor(1500);
    const Replay r = ReplayOutput(t.output());
    EXPECT_FALSE(r.torn) << c.option;
    // Many images, nearly all of them bands: less than a fifth of the picture's rows.
    int bands = 0;
    for (std::size_t at = t.output().find(c.band_start); at != std::string::npos;
         at = t.output().find(c.band_start, at + 1)) {
      std::size_t p = at + std::string(c.band_start).size();
      if (Number(t.output(), p) * 5 < c.height) ++bands;
    }
    EXPECT_GT(bands, 20) << c.option;
    // Above the band: the picture, as the headless host shows it.
    const int above = 176 * c.height / 200;
    EXPECT_EQ(Mismatches(r.canvas, intro, c.x, 0, c.width, c.height, c.x == 80 ? 3 : 0, above), 0) << c.option;
  }
}

// Every image after the first covers whole cell rows: a terminal with 19-pixel cells
// (mlterm's) clears the rest of a cell row that a sixel image ends in, which would blank
// a strip of the picture under the scroller's band. The kitty protocol's bands the same.
TEST_F(TerminalGraphics, BandsCoverWholeCellRowsOfNineteenPixels) {
  constexpr int kTallCell = 19;
  struct Case {
    const char* option;
    std::string answer;
    const char* image_start;  // how an image begins, up to its width
  };
  const Case cases[] = {
      {"--graphics=sixel", "\x1b[6;19;10t\x1b[?62;4;22c", "\x1bP0;1;0q\"1;1;"},
      {"--graphics=kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;19;10t\x1b[?62;22c", "\x1b_Ga=T,f=24,o=z,s="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Terminal t(issue_, c.option, true);
    ASSERT_TRUE(t.started());
    Answer(t, c.answer);
    t.ReadFor(1500);
    const std::string& out = t.output();
    // Each image's pixel rows in the terminal: from the top of the cell row the cursor was
    // moved to, plus its Y offset, for its height.
    int picture_end = -1, bands = 0;
    for (std::size_t at = out.find(c.image_start); at != std::string::npos; at = out.find(c.image_start, at + 1)) {
      const std::size_t cup = out.rfind("\x1b[", at - 1);
      std::size_t p = cup + 2;
      const int row = Number(out, p);
      p = at + std::string(c.image_start).size();
      Number(out, p);  // the width
      ++p;             // ";" (sixel) or ",v=" (kitty)
      if (out[p] == 'v') p += 2;
      const int height = Number(out, p);
      const std::size_t end_of_keys = out.find(';', p);
      const std::size_t y_key = out.find(",Y=", p);
      std::size_t yp = y_key + 3;
      const int y = y_key < end_of_keys ? Number(out, yp) : 0;
      const int start = (row - 1) * kTallCell + y, end = start + height;
      if (picture_end < 0) {
        picture_end = end;  // the first image is the whole picture
        continue;
      }
      ++bands;
      EXPECT_EQ(start % kTallCell, 0) << "a band starting at pixel " << start;
      EXPECT_TRUE(end % kTallCell == 0 || end == picture_end) << "a band ending at pixel " << end;
    }
    EXPECT_GT(bands, 20);
  }
}

// The colour a terminal of 256 colours shows for an index of its cube or grey ramp.
std::uint32_t Xterm256Rgb(int index) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + (index - 232) * 10);
    return v << 16 | v << 8 | v;
  }
  const int i = index - 16;
  return static_cast<std::uint32_t>(kLevels[i / 36] << 16 | kLevels[i / 6 % 6] << 8 | kLevels[i % 6]);
}

// The half cells of `area` as colours, top and bottom of each cell.
std::vector<std::uint32_t> Halves(const ttyhost::CellGrid& grid, const ttyhost::ScreenArea& area) {
  std::vector<std::uint32_t> out;
  for (int half = 0; half < area.rows * 2; ++half)
    for (int col = 0; col < area.cols; ++col) {
      const ttyhost::Cell& cell = grid.At(area.col - 1 + col, area.row - 1 + half / 2);
      out.push_back(half % 2 == 0 ? cell.fg : cell.bg);
    }
  return out;
}

// sRGB to linear light, and linear light to OKLab (Björn Ottosson's matrices).
double LinearLight(std::uint32_t component) {
  const double c = component / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
std::array<double, 3> OkLab(double r, double g, double b) {
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The mean difference, in OKLab units times 100 (about one just noticeable difference
// each), between two pictures of half cells seen from a step back: every half the mix in
// linear light of the 4x4 halves around it, as the eye mixes a pattern it does not resolve.
double MeanSeenDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int cols,
                          int first_half_row, int half_rows) {
  const int rows = static_cast<int>(a.size()) / cols;
  auto seen = [&](const std::vector<std::uint32_t>& p, int x, int y) {
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int dy = -2; dy <= 1; ++dy)
      for (int dx = -2; dx <= 1; ++dx) {
        const int xx = std::clamp(x + dx, 0, cols - 1), yy = std::clamp(y + dy, 0, rows - 1);
        const std::uint32_t c = p[static_cast<std::size_t>(yy * cols + xx)];
        sum[0] += LinearLight(c >> 16 & 0xFF);
        sum[1] += LinearLight(c >> 8 & 0xFF);
        sum[2] += LinearLight(c & 0xFF);
        ++n;
      }
    return OkLab(sum[0] / n, sum[1] / n, sum[2] / n);
  };
  double total = 0;
  int n = 0;
  for (int y = first_half_row; y < first_half_row + half_rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const auto p = seen(a, x, y), q = seen(b, x, y);
      total += 100 * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
      ++n;
    }
  return total / n;
}

// Half blocks in a terminal of 16 colours: each half is the nearest of the 16 as the eye
// sees it, dithered, so that the title picture's purple and orange sky stays purple and
// orange instead of grey and red. Measured against the 256-colour half blocks, seen from
// a step back, it must come out far closer than the nearest colour by RGB distance alone.
TEST_F(TerminalGraphics, SixteenColourHalfBlocksLookLikeTheTwoHundredFiftySix) {
  render::Image image;
  image.width = title_.width;
  image.height = title_.height;
  for (std::size_t i = 0; i < title_.rgb.size(); i += 3)
    image.rgba.insert(image.rgba.end(), {title_.rgb[i], title_.rgb[i + 1], title_.rgb[i + 2], 0xFF});
  const ttyhost::ScreenArea area = ttyhost::PlaceGraphics(kCols, kRows, kCellW, kCellH);
  auto paint = [&](ttyhost::ColourDepth depth) {
    ttyhost::CellGrid grid;
    ttyhost::ResetGrid(grid, kCols, kRows);
    ttyhost::HalfBlockPainter painter;
    painter.Paint(image, area, depth, grid);
    return Halves(grid, area);
  };
  std::vector<std::uint32_t> shown256 = paint(ttyhost::ColourDepth::Xterm256);
  std::vector<std::uint32_t> nearest16 = shown256;
  for (std::uint32_t& c : nearest16) c = render::kTextPalette[ttyhost::NearestBiosColour(c)];
  for (std::uint32_t& c : shown256) c = Xterm256Rgb(ttyhost::NearestXterm256(c));
  const std::vector<std::uint32_t> dithered16 = paint(ttyhost::ColourDepth::Ansi16);
  for (std::uint32_t c : dithered16)
    ASSERT_NE(std::find(std::begin(render::kTextPalette), std::end(render::kTextPalette), c),
              std::end(render::kTextPalette));
  // The whole picture, and its sky (the top third).
  const int half_rows = area.rows * 2;
  // Measured: 5.7 and 4.9 dithered, 7.9 and 7.3 by the nearest colour (a grey sky).
  for (auto [first, rows, bound] : {std::tuple{0, half_rows, 6.5}, std::tuple{0, half_rows / 3, 6.0}}) {
    const double dithered = MeanSeenDifference(dithered16, shown256, area.cols, first, rows);
    const double nearest = MeanSeenDifference(nearest16, shown256, area.cols, first, rows);
    EXPECT_LT(dithered, bound) << "half rows from " << first << ": nearest " << nearest;
    EXPECT_LT(dithered * 1.2, nearest) << "half rows from " << first << ": dithered " << dithered;
  }
}

// A terminal that stops reading during the fade-in: the program goes on at its own pace,
// the frames it drew meanwhile collapse into the newest, and every image that went out
// is whole. Read promptly, the same fade is many images.
TEST_F(TerminalGraphics, SlowTerminalDropsFramesOfAFade) {
  int prompt_images = 0;
  {
    Terminal t(issue_, "--graphics=sixel");
    ASSERT_TRUE(t.started());
    Answer(t, std::string(kCellSize) + "\x1b[?62;4;22c");
    ASSERT_NE(t.WaitFor("\x1bP"), std::string::npos);
    t.ReadUntilQuiet(1500);
    prompt_images = ReplayOutput(t.output()).sixel_images;
  }
  Terminal t(issue_, "--graphics=sixel");
  ASSERT_TRUE(t.started());
  Answer(t, std::string(kCellSize) + "\x1b[?62;4;22c");
  ASSERT_NE(t.WaitFor("\x1bP"), std::string::npos);
  // Longer than the whole fade-in takes (a third of a second).
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  t.ReadUntilQuiet(1500);
  const Replay r = ReplayOutput(t.output());
  EXPECT_FALSE(r.torn);
  EXPECT_LT(r.sixel_images * 3, prompt_images) << r.sixel_images << " images against " << prompt_images;
  EXPECT_EQ(Mismatches(r.canvas, title_, 80, 0, 640, 480, 3), 0);
}

}  // namespace
