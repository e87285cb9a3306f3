// The reader in real terminal emulators under Xvfb, as a user meets it: xterm with sixel
// (-ti vt340) and with half blocks (its default, 6x13 cells), kitty with its graphics
// protocol (software GL), mlterm where it starts.
// One table of terminals, one scenario for each:
//
//   the shell's state first (stty -g, the keyboard protocol's and device attributes'
//   answers, the window's title), two cells drawn to learn where the cells lie;
//   the title picture, from a screenshot of the window (xwd), against the headless PNG
//   scaled the same way; Space, and the menu's cells against the headless dump; Down,
//   Down, a click on an entry and a notch of the wheel in the article it opens, against
//   the dump of the same input; Esc Esc out; the shell's state again, then a click, the
//   wheel and a key typed at the shell, which must reach it as the key alone;
//   the program once more, ended by SIGTERM, and the shell's state again; the intro,
//   left with Esc, and the shell's state again.
//
// A terminal whose program is not installed is skipped with a line that says so; one
// that is installed and cannot start is skipped too where the table allows it (mlterm),
// and fails where it does not (xterm, kitty). Every wait has a limit and every process
// started is killed at the end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/tty/tty_detect.h"
#include "hosts/tty/tty_graphics.h"
#include "hosts/tty/tty_pixels.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/png_rgb.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BuildDir() {
  const char* env = std::getenv("KV_BUILD_DIR");
  return env && *env ? env : KV_BUILD_DIR;
}

std::string ProbeTool() {
#ifdef KV_TERMINAL_PROBE
  return KV_TERMINAL_PROBE;
#else
  return "";
#endif
}

using kvtest::Quote;

// Runs a shell command under a timeout of its own, returns its standard output.
std::string Shell(const std::string& command, int* status = nullptr) {
  return kvtest::Shell("timeout 20 sh -c " + Quote(command) + " 2>/dev/null", status);
}

bool OnPath(const std::string& program) {
  int status = -1;
  Shell("command -v " + program + " >/dev/null", &status);
  return status == 0;
}

bool WaitForFile(const std::string& path, int seconds) {
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Touch(const std::string& path) { std::ofstream{path}; }

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// A process of its own group, killed (with its children) when this ends; `env` changes
// its environment (an empty value unsets).
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
          int keep_fd = -1) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      for (const auto& [name, value] : env) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
      }
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      for (int fd = 3; fd < 256; ++fd)
        if (fd != keep_fd) ::close(fd);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  ~Process() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool Running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// An X server of the test's own, on a display number it picks itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset", "-screen",
                                 "0", "1280x1024x24"},
        std::vector<std::pair<std::string, std::string>>{}, fds[1]);
    ::close(fds[1]);
    std::string number;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
      struct pollfd p {fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[16];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos) display_ = ":" + Trimmed(number);
  }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Process> server_;
  std::string display_;
};

// A screenshot read from xwd's file: 24 or 32 bits per pixel, in the server's order.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000u;
    return px[static_cast<std::size_t>(y * width + x)];
  }
};

bool ReadXwd(const std::string& path, Shot& shot) {
  const std::string d = kvtest::ReadFile(path);
  if (d.size() < 100) return false;
  auto field = [&](int i) {
    const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + i * 4;
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  };
  const std::uint32_t header = field(0), format = field(2), width = field(4), height = field(5), byte_order = field(7),
                      bpp = field(11), bytes_per_line = field(12), red = field(14), green = field(15), blue = field(16),
                      colours = field(19);
  if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 8192 || height > 8192) return false;
  const std::size_t start = header + colours * 12;
  if (d.size() < start + static_cast<std::size_t>(bytes_per_line) * height) return false;
  auto shift_of = [](std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.px.resize(static_cast<std::size_t>(width) * height);
  const int step = static_cast<int>(bpp / 8);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + start + y * bytes_per_line + x * step;
      std::uint32_t v = 0;
      for (int k = 0; k < step; ++k) v |= std::uint32_t{p[k]} << (byte_order == 0 ? 8 * k : 8 * (step - 1 - k));
      const std::uint32_t r = (v & red) >> shift_of(red), g = (v & green) >> shift_of(green), b = (v & blue) >> shift_of(blue);
      shot.px[static_cast<std::size_t>(y * width + x)] = r << 16 | g << 8 | b;
    }
  return true;
}

// A screenshot kept as a PNG beside the test's files, to see what went wrong.
void SavePng(const Shot& shot, const std::string& path) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(shot.width);
  out.height = static_cast<png_uint_32>(shot.height);
  out.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t p : shot.px)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
  png_image_write_to_file(&out, path.c_str(), 0, rgb.data(), 0, nullptr);
}

int Distance2(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    const int c = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    d += c * c;
  }
  return d;
}

std::string FirstFew(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < 5; ++i) out += (i ? "; " : "") + items[i];
  return out;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
  return (a >> 24) == 0 && (b >> 24) == 0;
}

// The headless dump: 25 rows of glyphs (UTF-8) and 25 rows of attributes in hex.
struct Dump {
  std::vector<std::vector<std::string>> glyphs;
  std::vector<std::vector<int>> attrs;
};
Dump ReadDump(const std::string& path) {
  Dump d;
  std::istringstream in(kvtest::ReadFile(path));
  std::string line;
  for (int r = 0; r < 25 && std::getline(in, line); ++r) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < line.size();) {
      const auto c = static_cast<unsigned char>(line[i]);
      const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      row.push_back(line.substr(i, len));
      i += len;
    }
    row.resize(80, " ");
    d.glyphs.push_back(row);
  }
  std::getline(in, line);  // the blank line between
  while (std::getline(in, line) && d.attrs.size() < 25) {
    std::vector<int> row;
    std::istringstream hex(line);
    std::string h;
    while (hex >> h) row.push_back(std::stoi(h, nullptr, 16));
    d.attrs.push_back(row);
  }
  return d;
}

// Where the cells lie in the window: the top-left pixel of cell (1,1) and a cell's size.
struct Cells {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};

// The bounding box of the pixels of exactly `colour`.
bool FindBox(const Shot& s, std::uint32_t colour, int& x0, int& y0, int& x1, int& y1) {
  x0 = y0 = 1 << 30;
  x1 = y1 = -1;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.At(x, y) == colour) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 >= 0;
}

// One terminal emulator: how it is started, what it shows pictures with.
struct Emulator {
  const char* name;
  const char* program;
  std::vector<std::string> argv;  // "SCRIPT" stands for the script it runs
  std::vector<std::pair<std::string, std::string>> env;
  ttyhost::GraphicsProtocol protocol;
  bool may_fail_to_start;
};

const Emulator kEmulators[] = {
    {"xterm_sixel", "xterm", {"xterm", "-ti", "vt340", "-T", "kvterm", "-geometry", "80x24", "-e", "sh", "SCRIPT"}, {},
     ttyhost::GraphicsProtocol::Sixel, false},
    {"xterm_half_blocks", "xterm", {"xterm", "-T", "kvterm", "-geometry", "80x24", "-e", "sh", "SCRIPT"}, {},
     ttyhost::GraphicsProtocol::Blocks, false},
    {"kitty",
     "kitty",
     {"kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o", "initial_window_height=24c", "-o",
      "remember_window_size=no", "-o", "confirm_os_window_close=0", "--title", "kvterm", "sh", "SCRIPT"},
     {{"LIBGL_ALWAYS_SOFTWARE", "1"}},
     ttyhost::GraphicsProtocol::Kitty,
     false},
    {"mlterm", "mlterm", {"mlterm", "-T", "kvterm", "-g", "80x24", "-e", "sh", "SCRIPT"}, {},
     ttyhost::GraphicsProtocol::Sixel, true},
};

// What the shell runs in the terminal: its state, the calibration cells, then the reader
// twice and the intro once, each time waiting for the test's go.
constexpr char kInsideScript[] = R"(set -u
cd "$DIR"
wait_for() { i=0; while [ ! -e "$1" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done; }
# A terminal under load may start the shell before its window has its size: wait for it
# (at most 10 s) before noting it.
i=0; while size=$(stty size); [ "$size" != "24 80" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
stty size >size
stty -g >stty-before
"$PROBE" ask answers-before
rows=$(cut -d' ' -f1 size)
printf '\033[?25l\033[H\033[2J\033[48;5;196m \033[%d;79H\033[48;5;21m \033[0m\033[H' "$rows"
touch calibrate
# run N PROGRAM ARGS...: at the test's go, PROGRAM with its pid in pid-N, its exit code in
# exit-N, then the shell's state after it.
run() {
  n=$1
  shift
  wait_for go-$n
  printf '\033[H\033[2J\033[?25h'
  sh -c 'echo $$ >"pid-$0.tmp"; mv "pid-$0.tmp" "pid-$0"; exec "$@"' "$n" "$@" 2>err-$n
  echo $? >exit-$n.tmp
  mv exit-$n.tmp exit-$n
  stty -g >stty-after-$n
  "$PROBE" ask answers-after-$n
  "$PROBE" listen heard-$n 5000
}
run 1 "$PROG" --host=tty --issue="$ISSUE" s
run 2 "$PROG" --host=tty --issue="$ISSUE" s
run 3 "$INTRO" --host=tty --issue="$ISSUE"
wait_for finish
)";

void PrintTo(const Emulator& e, std::ostream* os) { *os << e.name; }

class TerminalEmulators : public ::testing::TestWithParam<Emulator> {
 protected:
  void SetUp() override {
    const Emulator& e = GetParam();
    if (!OnPath(e.program)) GTEST_SKIP() << e.program << " is not installed: the " << e.name << " case is skipped";
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xwd"))
      GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed: the emulator cases are skipped";
    ASSERT_FALSE(ProbeTool().empty());
    const std::string sample = BuildDir() + "/issue-ix";
    ASSERT_TRUE(fs::is_directory(sample)) << sample << " missing: build kv_sample_issues";
    dir_ = kvtest::ScratchDir(std::string("emulator-") + e.name);
    issue_ = dir_ + "/issue";
    fs::copy(sample, issue_, fs::copy_options::recursive);
    // The title picture is one of three, by chance: here all three are the same.
    for (const char* other : {"GFX1.PCX", "GFX2.PCX"})
      fs::copy_file(issue_ + "/GFX/GFX3.PCX", issue_ + "/GFX/" + other, fs::copy_options::overwrite_existing);
    // What the headless host shows: the title picture faded in, the menu after Space, then
    // after the pointer's move to a cell outside the menu box, the article that Down, Down,
    // the click and a notch of the wheel (Down three times) open. The backdrop's text is
    // one of two, by chance (the time of day): the headless host is run at times of day
    // until it has shown both, and the terminal may show either.
    for (int second = 0; second < 60 && variants_.size() < 2; ++second) {
      const std::string prefix = dir_ + "/" + std::to_string(second) + "-";
      const std::string keys = "wait:300 dump:" + dir_ + "/title.png space wait:30 dump:" + prefix +
                               "menu-first.txt mouse:70,20 wait:10 dump:" + prefix +
                               "menu.txt Down Down click:L@40,9 wait:60 Down Down Down wait:60 dump:" + prefix +
                               "article.txt";
      const std::string time = (second < 10 ? "09:00:0" : "09:00:") + std::to_string(second);
      const kvtest::ProgramResult r = kvtest::RunProgram(
          "reader/kelvarondis9", {"--host=headless", "--issue=" + issue_, "--time=" + time, "--keys=" + keys, "s"});
      ASSERT_EQ(r.exit_code, 124) << r.err;
      const std::string backdrop = ReadDump(prefix + "menu-first.txt").glyphs.at(1).at(12);
      if (!seen_backdrops_.count(backdrop)) {
        seen_backdrops_.insert(backdrop);
        variants_.push_back(prefix);
      }
    }
    title_ = kvtest::ReadPngRgb(dir_ + "/title.png");
    ASSERT_EQ(title_.width, 320);
  }

  std::string X(const std::string& command) { return Shell("DISPLAY=" + display_ + " " + command); }

  bool Screenshot(Shot& shot) {
    const std::string path = dir_ + "/shot.xwd";
    fs::remove(path);
    X("xwd -silent -id " + window_ + " -out " + Quote(path));
    return ReadXwd(path, shot);
  }

  // The top-left pixel of a terminal cell (1-based).
  int CellX(int col) const { return cells_.x0 + (col - 1) * cells_.width; }
  int CellY(int row) const { return cells_.y0 + (row - 1) * cells_.height; }

  // A point of the window and the colour it must have.
  struct Point {
    int x, y;
    std::uint32_t colour;
  };

  // What the title picture must look like: with real pixels every pixel of its place, the
  // headless picture scaled to it; with half blocks a point in each half of each cell,
  // in the colour the painter gives that half of the headless picture, the area 4:3 by
  // the cells' real size.
  std::vector<Point> TitlePicturePoints() const {
    std::vector<Point> points;
    auto title_at = [&](int x, int y) {
      const std::uint8_t* p = &title_.rgb[static_cast<std::size_t>((y * title_.width + x) * 3)];
      return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    if (GetParam().protocol == ttyhost::GraphicsProtocol::Blocks) {
      const ttyhost::ScreenArea area = ttyhost::PlaceGraphics(cols_, rows_, cells_.width, cells_.height);
      const double shape = static_cast<double>(area.cols * cells_.width) / (area.rows * cells_.height);
      EXPECT_NEAR(shape, 4.0 / 3.0, 0.04) << area.cols << "x" << area.rows << " cells";
      render::Image image;
      image.width = title_.width;
      image.height = title_.height;
      for (int y = 0; y < title_.height; ++y)
        for (int x = 0; x < title_.width; ++x) {
          const std::uint32_t c = title_at(x, y);
          image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                               static_cast<std::uint8_t>(c), 0xFF});
        }
      ttyhost::CellGrid grid;
      ttyhost::ResetGrid(grid, cols_, rows_);
      ttyhost::HalfBlockPainter painter;
      painter.Paint(image, area, ttyhost::ColourDepth::TrueColour, grid);
      for (int r = area.row; r < area.row + area.rows; ++r)
        for (int c = area.col; c < area.col + area.cols; ++c) {
          const ttyhost::Cell& cell = grid.At(c - 1, r - 1);
          const int x = CellX(c) + cells_.width / 2;
          points.push_back({x, CellY(r) + cells_.height / 4, cell.fg});
          points.push_back({x, CellY(r) + cells_.height * 3 / 4, cell.bg});
        }
      return points;
    }
    const ttyhost::PixelLayout layout = ttyhost::PlacePixels(GetParam().protocol, cols_, rows_, cells_.width, cells_.height);
    EXPECT_TRUE(layout.valid);
    const int x0 = CellX(layout.col) + layout.x_offset, y0 = CellY(layout.row) + layout.y_offset;
    for (int y = 0; y < layout.height; ++y)
      for (int x = 0; x < layout.width; ++x)
        points.push_back({x0 + x, y0 + y,
                          title_at(static_cast<int>(static_cast<long long>(x) * title_.width / layout.width),
                                   static_cast<int>(static_cast<long long>(y) * title_.height / layout.height))});
    return points;
  }

  // Waits (8 s at most) for the title picture to be in place, every point of it (within
  // the rounding of sixel's colours); how many points differ at the end, and of how many.
  std::pair<int, int> WaitForTitlePicture() {
    const std::vector<Point> points = TitlePicturePoints();
    int bad = static_cast<int>(points.size());
    const auto until = Clock::now() + std::chrono::seconds(8);
    Shot shot;
    while (Clock::now() < until && !points.empty()) {
      if (Screenshot(shot)) {
        bad = 0;
        for (const Point& p : points) bad += !Near(shot.At(p.x, p.y), p.colour, 8);
      }
      if (bad == 0) return {0, static_cast<int>(points.size())};
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (Screenshot(shot)) SavePng(shot, dir_ + "/title.seen.png");
    return {bad, static_cast<int>(points.size())};
  }

  // The cells that do not show what the dump has: the background colour over a good part
  // of the cell, and, for a glyph with ink, some pixels in the foreground colour. At 80x24
  // the terminal shows the screen's rows 2-25 (row 1 is the title).
  std::vector<std::string> CellMismatches(const Shot& shot, const Dump& dump) const {
    std::vector<std::string> bad;
    const int first_row = rows_ == 24 ? 2 : 1;
    const int area_row = rows_ >= 25 ? (rows_ - 25) / 2 + 1 : 1, area_col = (cols_ - 80) / 2 + 1;
    for (int r = first_row; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const int attr = dump.attrs[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        const std::string& glyph = dump.glyphs[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
        const std::uint32_t fg = render::kTextPalette[attr & 15], bg = render::kTextPalette[attr >> 4 & 7];
        const int x0 = CellX(area_col + c - 1), y0 = CellY(area_row + r - first_row);
        // A glyph's ink is smoothed at its edges and a thin one (a quote mark, a line of
        // a frame) may have no pixel of the full colour: ink is what lies nearer to the
        // foreground than to the background.
        int with_bg = 0, with_fg = 0;
        for (int y = 0; y < cells_.height; ++y)
          for (int x = 0; x < cells_.width; ++x) {
            const std::uint32_t p = shot.At(x0 + x, y0 + y);
            with_bg += Near(p, bg, 12);
            with_fg += Distance2(p, fg) * 4 < Distance2(fg, bg) || Near(p, fg, 12);
          }
        const bool solid = glyph == "█" || glyph == "▓" || glyph == "▒" || glyph == "░";
        const bool inked = glyph != " " && fg != bg && !(attr & 0x80);
        if ((!solid && with_bg * 4 < cells_.width * cells_.height) || (inked && with_fg == 0))
          bad.push_back("row " + std::to_string(r) + " column " + std::to_string(c) + " '" + glyph + "'");
      }
    return bad;
  }

  // Waits (5 s at most) for the cells to show the dump `name` of one of the variants; the
  // fewest mismatches last seen.
  std::vector<std::string> WaitForCells(const std::string& name) {
    std::vector<Dump> dumps;
    for (const std::string& prefix : variants_) dumps.push_back(ReadDump(prefix + name));
    std::vector<std::string> bad{"no screenshot"};
    const auto until = Clock::now() + std::chrono::seconds(5);
    Shot shot;
    while (Clock::now() < until) {
      if (Screenshot(shot)) {
        bad.assign(1, "no dump");
        for (const Dump& dump : dumps) {
          if (dump.glyphs.size() < 25 || dump.attrs.size() < 25) continue;
          std::vector<std::string> mismatches = CellMismatches(shot, dump);
          if (bad == std::vector<std::string>{"no dump"} || mismatches.size() < bad.size()) bad = std::move(mismatches);
        }
      }
      if (bad.empty()) return bad;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    SavePng(shot, dir_ + "/" + name + ".seen.png");
    return bad;
  }

  void Key(const std::string& key) {
    X("xdotool key " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  // The pointer to the middle of a terminal cell, then `buttons` (none, or X button
  // numbers: 1 the left, 4 and 5 the wheel) clicked there.
  void ClickCell(int col, int row, const std::string& buttons) {
    X("xdotool mousemove --window " + window_ + " " + std::to_string(CellX(col) + cells_.width / 2) + " " +
      std::to_string(CellY(row) + cells_.height / 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (std::istringstream in(buttons); in;) {
      std::string b;
      if (!(in >> b)) break;
      X("xdotool click " + b);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The program of run `run` ends (by `how`) with `exit_code`; then the shell's modes, the
  // terminal's answers and title are as before, and a click, the wheel and the key "a"
  // reach the shell as "a" alone.
  void ExpectEndedAndShellAsBefore(const std::string& run, const std::string& exit_code, const std::string& how) {
    SCOPED_TRACE("after " + how);
    ASSERT_TRUE(WaitForFile(dir_ + "/exit-" + run, 10)) << "the program did not end";
    EXPECT_EQ(kvtest::ReadFile(dir_ + "/exit-" + run), exit_code + "\n") << kvtest::ReadFile(dir_ + "/err-" + run);
    ASSERT_TRUE(WaitForFile(dir_ + "/heard-" + run + ".ready", 10)) << kvtest::ReadFile(dir_ + "/err-" + run);
    EXPECT_EQ(kvtest::ReadFile(dir_ + "/stty-after-" + run), kvtest::ReadFile(dir_ + "/stty-before"));
    EXPECT_EQ(kvtest::ReadFile(dir_ + "/answers-after-" + run), kvtest::ReadFile(dir_ + "/answers-before"))
        << "the keyboard protocol's flags (CSI ? u) or the attributes differ";
    EXPECT_EQ(Trimmed(X("xdotool getwindowname " + window_)), "kvterm") << "the window's title";
    ClickCell(10, 5, "1 4 5");
    Key("a");
    ASSERT_TRUE(WaitForFile(dir_ + "/heard-" + run + ".done", 10));
    EXPECT_EQ(kvtest::ReadFile(dir_ + "/heard-" + run), "a") << "what reached the shell";
  }

  std::string dir_, issue_, display_, window_;
  std::vector<std::string> variants_;  // where the headless dumps of each backdrop are
  std::set<std::string> seen_backdrops_;
  kvtest::RgbPicture title_;
  Cells cells_;
  int cols_ = 80, rows_ = 24;
};

TEST_P(TerminalEmulators, PicturesMenusMouseAndTheShellAfterwards) {
  const Emulator& e = GetParam();
  XServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  display_ = x.display();
  kvtest::WriteFile(dir_ + "/inside.sh", kInsideScript);
  std::vector<std::string> argv{"timeout", "120"};
  for (const std::string& a : e.argv) argv.push_back(a == "SCRIPT" ? dir_ + "/inside.sh" : a);
  std::vector<std::pair<std::string, std::string>> env = e.env;
  env.insert(env.end(), {{"DISPLAY", display_},
                         {"WAYLAND_DISPLAY", ""},
                         {"DIR", dir_},
                         {"ISSUE", issue_},
                         {"PROG", BuildDir() + "/reader/kelvarondis9"},
                         {"INTRO", BuildDir() + "/intro/kelvarondis-intro"},
                         {"PROBE", ProbeTool()},
                         {"HOME", dir_},
                         {"XDG_CONFIG_HOME", dir_ + "/config"},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", "/dev/null"}});
  Process terminal(argv, env);
  if (!WaitForFile(dir_ + "/calibrate", 20)) {
    if (e.may_fail_to_start) GTEST_SKIP() << e.program << " did not start under Xvfb here: the " << e.name << " case is skipped";
    FAIL() << e.program << " did not start under Xvfb";
  }
  window_ = Trimmed(X("xdotool search --name '^kvterm$' | head -n 1"));
  ASSERT_FALSE(window_.empty()) << "no window named kvterm";
  X("xdotool windowfocus --sync " + window_);

  // Where the cells are: the red cell at (1,1), the blue one at (79, last row).
  std::istringstream size(kvtest::ReadFile(dir_ + "/size"));
  size >> rows_ >> cols_;
  ASSERT_EQ(cols_, 80);
  ASSERT_EQ(rows_, 24);
  {
    Shot shot;
    int rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0, bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
      found = Screenshot(shot) && FindBox(shot, 0xFF0000, rx0, ry0, rx1, ry1) && FindBox(shot, 0x0000FF, bx0, by0, bx1, by1);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(found) << "the calibration cells are not on the screenshot";
    cells_ = Cells{rx0, ry0, rx1 - rx0 + 1, ry1 - ry0 + 1};
    EXPECT_EQ(bx0, CellX(79));
    EXPECT_EQ(by0, CellY(rows_));
  }
  // The pointer into the window before the program runs (kitty reports the first move
  // after the pointer has entered the window), then it stays until the menu is up.
  ClickCell(70, rows_ == 24 ? 18 : 19, "");

  // The program, left with Esc Esc.
  Touch(dir_ + "/go-1");
  const auto [title_bad, title_points] = WaitForTitlePicture();
  EXPECT_GT(title_points, 0);
  EXPECT_EQ(title_bad, 0) << title_bad << " points of " << title_points << " differ from the headless picture";
  // Space ends the picture; the pointer moves once the menu is up (during the fade-out it
  // would point into the picture).
  Key("space");
  std::vector<std::string> bad = WaitForCells("menu-first.txt");
  EXPECT_TRUE(bad.empty()) << bad.size() << " cells of the menu differ: " << FirstFew(bad);
  ClickCell(70, rows_ == 24 ? 19 : 20, "");
  bad = WaitForCells("menu.txt");
  EXPECT_TRUE(bad.empty()) << bad.size() << " cells of the menu with the pointer differ: " << FirstFew(bad);
  Key("Down");
  Key("Down");
  // The entry at the screen's row 9 (the terminal's row 8 at 80x24), then the wheel there,
  // so the mouse cursor stays where the headless host has it.
  const int entry_row = 9 - (rows_ == 24 ? 1 : 0);
  ClickCell(40, entry_row, "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ClickCell(40, entry_row, "5");
  bad = WaitForCells("article.txt");
  EXPECT_TRUE(bad.empty()) << bad.size() << " cells of the article differ: " << FirstFew(bad);
  Key("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key("Escape");
  ExpectEndedAndShellAsBefore("1", "0", "Esc Esc");

  // The program once more, ended by SIGTERM while it shows the title picture.
  Touch(dir_ + "/go-2");
  ASSERT_TRUE(WaitForFile(dir_ + "/pid-2", 10));
  WaitForTitlePicture();
  const int pid = std::atoi(kvtest::ReadFile(dir_ + "/pid-2").c_str());
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  ExpectEndedAndShellAsBefore("2", "143", "SIGTERM");

  // The intro, left with Esc while its scroller runs.
  Touch(dir_ + "/go-3");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Key("Escape");
  ExpectEndedAndShellAsBefore("3", "0", "the intro's Esc");
  Touch(dir_ + "/finish");
}

INSTANTIATE_TEST_SUITE_P(Each, TerminalEmulators, ::testing::ValuesIn(kEmulators),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
