// The real window under Xvfb, driven with xdotool: keys, a click, the F12 screenshot and
// the way out, against the headless host's picture of the same input; and the intro's
// music through SDL's disk audio driver, ended by holding Esc. Skipped, with a message,
// where xvfb-run or xdotool is not installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/machine_fixture.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

bool ReadPng(const std::string& path, Picture& out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.rgba.assign(PNG_IMAGE_SIZE(png), 0);
  const bool ok = png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// A copy of the sample issue of its own, so that no other test's settings file changes
// what the reader shows.
std::string CopyIssue(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  return to;
}

// Runs `script` (sh) under xvfb-run in `dir`, with generous time; returns its status.
// Each test process starts its search for a free display number at a place of its own,
// and a server that fails to start (two runs racing for one number) is tried again. The
// server never resets: by default it starts over each time its last client leaves (each
// xdotool that looks for the window), and a program connecting meanwhile is turned away.
int RunUnderXvfb(const std::string& dir, const std::string& script) {
  kvtest::WriteFile(dir + "/drive.sh", script);
  int status = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int server = 100 + static_cast<int>((getpid() * 7 + attempt * 131) % 3000);
    const std::string cmd = "cd '" + dir + "' && timeout 180 xvfb-run -a -n " + std::to_string(server) +
                            " -s '-screen 0 1280x1024x24 -noreset' sh ./drive.sh >drive.log 2>&1";
    status = std::system(cmd.c_str());
    if (kvtest::ReadFile(dir + "/drive.log").find("Xvfb failed to start") == std::string::npos) break;
  }
  return status;
}

// The helper that closes a window as a window manager would (built with the tests).
std::string CloseWindowTool() {
#ifdef KV_CLOSE_WINDOW
  return KV_CLOSE_WINDOW;
#else
  return "";
#endif
}

class WindowScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xvfb-run", "xdotool"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (Debian packages xvfb and xdotool)";
    if (CloseWindowTool().empty()) GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)";
  }
};

// The script's common part: start the program in the background, wait for its window and
// give it the keyboard. PROG, ARGS, TITLE come from the caller.
const char* kStartWindow = R"(
set -u
export HOME="$PWD/home"
mkdir -p "$HOME"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$PWD/audio.raw" "$PROG" --host=sdl $ARGS 2>window.err &
pid=$!
# A window that goes away while xdotool looks at it ends that search: look again.
win=""
for i in $(seq 300); do
  win=$(xdotool search --onlyvisible --name "$TITLE" 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.2
done
if [ -z "$win" ]; then echo "no window"; kill "$pid"; exit 3; fi
xdotool windowfocus --sync "$win"
)";

TEST_F(WindowScenario, ReaderScreenshotIsTheHeadlessPicture) {
  const std::string dir = kvtest::ScratchDir("sdl-window-reader");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  ASSERT_TRUE(fs::exists(prog)) << prog;

  // The title picture goes with Space, the bar moves down twice, and the pointer goes to
  // the second entry of the root menu (text column 40, row 9) and clicks there, which
  // opens it as Up and Enter would. With no --scale the first window is the largest 4:3
  // that leaves room for a frame on the 1280x1024 screen, 1264x948: a text cell is 15.8 x
  // 37.92 pixels and the cell's middle at 79/160 of the width, 17/50 of the height.
  // --shot=raw: the PC's own pixels, into the pictures folder the desktop names.
  std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue + " --shot=raw s") +
                       "\nTITLE='Kelvarondis IX'\nCLOSE=" + kvtest::Quote(CloseWindowTool()) + "\n" +
                       "mkdir -p home/.config && echo 'XDG_PICTURES_DIR=\"$HOME/Képek\"' >home/.config/user-dirs.dirs\n" +
                       kStartWindow + R"(
xdotool getwindowgeometry "$win" | grep Geometry >geometry.txt
for k in space Down Down; do xdotool key "$k"; sleep 0.3; done
sleep 1.5
size=$(sed -n 's/.*Geometry: //p' geometry.txt)
xdotool mousemove --window "$win" $((${size%x*} * 79 / 160)) $((${size#*x} * 17 / 50))
sleep 0.3
xdotool click 1
sleep 1.5
# A notch of the wheel towards the user: Down three times in the article.
xdotool click 5
sleep 0.5
xdotool key F12
for i in $(seq 1 60); do
  if ls "$HOME"/Képek/Kelvarondis/kelvarondis9-*.png >/dev/null 2>&1; then break; fi
  sleep 0.5
done
sleep 0.5
# Closed as a window manager closes it: the program ends as after a normal exit.
"$CLOSE" "$win"
wait "$pid"
echo $? >exit-code
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  EXPECT_EQ(kvtest::ReadFile(dir + "/exit-code"), "0\n") << kvtest::ReadFile(dir + "/window.err");
  EXPECT_THAT(kvtest::ReadFile(dir + "/geometry.txt"), testing::HasSubstr("Geometry: 1264x948\n"));

  std::string shot;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir + "/home/Képek/Kelvarondis", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("kelvarondis9-", 0) == 0 && entry.path().extension() == ".png") shot = entry.path().string();
  }
  ASSERT_FALSE(shot.empty()) << "no screenshot; stderr: " << kvtest::ReadFile(dir + "/window.err");
  // Its full path is told on standard error.
  EXPECT_NE(kvtest::ReadFile(dir + "/window.err").find("screenshot " + shot + "\n"), std::string::npos)
      << kvtest::ReadFile(dir + "/window.err");

  // A second of waiting lets the article open before the wheel's three Downs and the
  // headless host's final picture.
  const std::string headless_png = dir + "/headless.png";
  const kvtest::ProgramResult r = kvtest::RunProgram(
      "reader/kelvarondis9",
      {"--host=headless", "--issue=" + issue, "--keys=Space Down Down mouse:40,9 Up Enter wait:70 Down Down Down wait:10", "--dump=" + headless_png, "s"});
  ASSERT_EQ(r.exit_code, 124) << r.err;

  Picture window, headless;
  ASSERT_TRUE(ReadPng(shot, window));
  ASSERT_TRUE(ReadPng(headless_png, headless));
  ASSERT_EQ(window.width, headless.width);
  ASSERT_EQ(window.height, headless.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < window.rgba.size(); i += 4)
    if (std::equal(&window.rgba[i], &window.rgba[i] + 4, &headless.rgba[i]) == false) ++differing;
  EXPECT_EQ(differing, 0u) << "pixels differ between " << shot << " and " << headless_png;
}

TEST_F(WindowScenario, IntroPlaysItsMusicAndEndsWhileEscIsHeld) {
  const std::string dir = kvtest::ScratchDir("sdl-window-intro");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/intro/kelvarondis-intro";
  ASSERT_TRUE(fs::exists(prog)) << prog;

  // Esc held for half a second ends the intro (the port shows its make code meanwhile).
  std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue) + "\nTITLE='Kelvarondis'\n" +
                       kStartWindow + R"(
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then echo "ended early"; fi
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
for i in $(seq 1 40); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then echo "still running"; kill -TERM "$pid"; fi
wait "$pid"
echo $? >exit-code
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  const std::string log = kvtest::ReadFile(dir + "/drive.log");
  EXPECT_EQ(log.find("ended early"), std::string::npos) << log;
  EXPECT_EQ(log.find("still running"), std::string::npos) << log;
  EXPECT_EQ(kvtest::ReadFile(dir + "/exit-code"), "0\n") << kvtest::ReadFile(dir + "/window.err");

  // A second and more of 48 kHz stereo 16-bit music, not silence.
  const std::string audio = kvtest::ReadFile(dir + "/audio.raw");
  EXPECT_GT(audio.size(), 48000u * 4u);
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < audio.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(audio[i]) |
                                                  static_cast<std::uint8_t>(audio[i + 1]) << 8);
    if (sample > 256 || sample < -256) ++loud;
  }
  EXPECT_GT(loud, audio.size() / 100) << "the music is silent";
}

// No audio device (ALSA's default device is a card that is not there, which ALSA itself
// would report on standard error): the emulated card plays into silence, the intro shows
// its picture and scroller until Esc, and one line says so, without a word of ALSA's own.
TEST_F(WindowScenario, TheIntroPlaysWithoutAnAudioDevice) {
  const std::string dir = kvtest::ScratchDir("sdl-window-no-sound");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/intro/kelvarondis-intro";
  const std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue) + R"(
export HOME="$PWD/home"
mkdir -p "$HOME"
echo 'pcm.!default { type hw card 7 }' >no-card.conf
ALSA_CONFIG_PATH="$PWD/no-card.conf" SDL_AUDIODRIVER=alsa "$PROG" --host=sdl $ARGS >stdout.txt 2>window.err &
pid=$!
win=""
for i in $(seq 300); do
  win=$(xdotool search --onlyvisible --name 'Kelvarondis' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.2
done
if [ -z "$win" ]; then echo "no window"; kill "$pid"; exit 3; fi
xdotool windowfocus --sync "$win"
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then echo "ended early"; fi
xdotool keydown Escape
sleep 0.5
xdotool keyup Escape
for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
if kill -0 "$pid" 2>/dev/null; then echo "still running"; kill -TERM "$pid"; fi
wait "$pid"
echo $? >exit-code
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  const std::string log = kvtest::ReadFile(dir + "/drive.log");
  EXPECT_EQ(log.find("ended early"), std::string::npos) << log;
  EXPECT_EQ(log.find("still running"), std::string::npos) << log;
  EXPECT_EQ(kvtest::ReadFile(dir + "/exit-code"), "0\n") << kvtest::ReadFile(dir + "/window.err");
  EXPECT_EQ(kvtest::ReadFile(dir + "/stdout.txt"), "");  // not "Nincs hangkártyád! Kilépek."
  const std::string err = kvtest::ReadFile(dir + "/window.err");
  EXPECT_THAT(err, testing::StartsWith("kelvarondis-intro: no audio device ("));
  EXPECT_THAT(err, testing::EndsWith("); the sound card plays into silence\n"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// What the window manager and the dock read: the title in UTF-8 (an em dash in it), the
// class the desktop entries name, the icon; and a first window that fits the screen even
// when --scale asks for more. F12 saves the picture as the window shows it, 4:3, into
// ~/Pictures/Kelvarondis when the desktop names no pictures folder, and the title tells
// where for two seconds.
TEST_F(WindowScenario, TitleClassIconSizeAndTheScreenshotsPlace) {
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop is not installed (Debian package x11-utils)";
  const std::string dir = kvtest::ScratchDir("sdl-window-props");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue + " --scale=2 s") +
                       "\nTITLE='Kelvarondis IX'\n" + kStartWindow + R"(
xprop -id "$win" _NET_WM_NAME WM_CLASS >props.txt
xprop -id "$win" _NET_WM_ICON | head -n 1 >>props.txt
xdotool getwindowgeometry "$win" | grep Geometry >>props.txt
xdotool key space
sleep 1
xdotool key F12
for i in $(seq 1 40); do
  if ls "$HOME"/Pictures/Kelvarondis/kelvarondis9-*.png >/dev/null 2>&1; then break; fi
  sleep 0.25
done
xprop -id "$win" _NET_WM_NAME >title-after-shot.txt
sleep 3
xprop -id "$win" _NET_WM_NAME >title-later.txt
kill -TERM "$pid"
wait "$pid" || true
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  const std::string props = kvtest::ReadFile(dir + "/props.txt");
  const std::string title = "_NET_WM_NAME(UTF8_STRING) = \"Kelvarondis IX \xE2\x80\x94 issue\"\n";
  EXPECT_THAT(props, testing::HasSubstr(title));
  EXPECT_THAT(props, testing::HasSubstr("WM_CLASS(STRING) = \"kelvarondis9\", \"kelvarondis9\"\n"));
  EXPECT_THAT(props, testing::HasSubstr("_NET_WM_ICON(CARDINAL) = "));
  // --scale=2 (1440x1080) does not fit 1280x1024: the largest step that does.
  EXPECT_THAT(props, testing::HasSubstr("Geometry: 720x540\n"));

  std::string shot;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir + "/home/Pictures/Kelvarondis", ec)) shot = entry.path().string();
  ASSERT_FALSE(shot.empty()) << kvtest::ReadFile(dir + "/window.err");
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  EXPECT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 540);
  EXPECT_THAT(kvtest::ReadFile(dir + "/title-after-shot.txt"), testing::HasSubstr(shot + "\""));
  EXPECT_EQ(kvtest::ReadFile(dir + "/title-later.txt"), title);
}

// --filter=nearest repeats every pixel row evenly: on the 1280x1024 screen the first
// window is the 4:3 picture of 800 rows, 1067x800, where each row of the title picture
// (mode 13h, 200 rows) is four rows and each row of the menu's text (400) two. F12 saves
// what the window shows, once at the picture and once at the menu.
TEST_F(WindowScenario, NearestRepeatsEveryRowEvenly) {
  const std::string dir = kvtest::ScratchDir("sdl-window-nearest");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue + " --filter=nearest s") +
                       "\nTITLE='Kelvarondis IX'\n" + kStartWindow + R"(
xdotool getwindowgeometry "$win" | grep Geometry >geometry.txt
shots() { ls "$HOME"/Pictures/Kelvarondis/kelvarondis9-*.png 2>/dev/null | wc -l; }
sleep 1.5
xdotool key F12
for i in $(seq 1 40); do [ $(shots) -ge 1 ] && break; sleep 0.25; done
xdotool key space
sleep 1.5
xdotool key F12
for i in $(seq 1 40); do [ $(shots) -ge 2 ] && break; sleep 0.25; done
kill -TERM "$pid"
wait "$pid" || true
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  EXPECT_THAT(kvtest::ReadFile(dir + "/geometry.txt"), testing::HasSubstr("Geometry: 1067x800\n"));
  // The rows of each group of `repeat` are the same.
  auto rows_repeat = [](const Picture& p, int repeat) {
    const std::size_t row = static_cast<std::size_t>(p.width) * 4;
    for (int y = 0; y < p.height; ++y)
      if (!std::equal(p.rgba.begin() + y * row, p.rgba.begin() + (y + 1) * row, p.rgba.begin() + (y - y % repeat) * row))
        return false;
    return true;
  };
  std::vector<std::string> shots;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir + "/home/Pictures/Kelvarondis", ec)) shots.push_back(entry.path());
  ASSERT_EQ(shots.size(), 2u) << kvtest::ReadFile(dir + "/window.err");
  int pictures = 0;
  for (const std::string& shot : shots) {
    SCOPED_TRACE(shot);
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, picture));
    EXPECT_EQ(picture.width, 1067);
    EXPECT_EQ(picture.height, 800);
    EXPECT_TRUE(rows_repeat(picture, 2));
    pictures += rows_repeat(picture, 4);
  }
  EXPECT_EQ(pictures, 1);  // the title picture's rows four times, the text's not
}

TEST_F(WindowScenario, LosingTheDisplayEndsTheProgram) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const std::string dir = kvtest::ScratchDir("sdl-window-display-lost");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  // A server of the script's own, so that it can kill it under the running program.
  const int display = 3200 + static_cast<int>(getpid() % 3000);
  const std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue + " s") +
                             "\nexport DISPLAY=:" + std::to_string(display) + R"(
Xvfb "$DISPLAY" -nolisten tcp -noreset -screen 0 1280x1024x24 >/dev/null 2>&1 &
x=$!
for i in $(seq 1 40); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.25; done
"$PROG" --host=sdl $ARGS 2>window.err &
pid=$!
timeout 60 xdotool search --sync --onlyvisible --name 'Kelvarondis IX' >/dev/null
sleep 0.5
kill "$x"
for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
if kill -0 "$pid" 2>/dev/null; then echo "still running"; kill -9 "$pid"; fi
wait "$pid"
echo $? >exit-code
)";
  kvtest::WriteFile(dir + "/drive.sh", script);
  ASSERT_EQ(std::system(("cd '" + dir + "' && timeout 120 sh ./drive.sh >drive.log 2>&1").c_str()), 0)
      << kvtest::ReadFile(dir + "/drive.log");
  EXPECT_EQ(kvtest::ReadFile(dir + "/drive.log").find("still running"), std::string::npos);
  EXPECT_EQ(kvtest::ReadFile(dir + "/exit-code"), "1\n");
  EXPECT_NE(kvtest::ReadFile(dir + "/window.err").find("the display went away"), std::string::npos)
      << kvtest::ReadFile(dir + "/window.err");
}

TEST_F(WindowScenario, SignalsEndTheProgramWithTheShellsCode) {
  const std::string dir = kvtest::ScratchDir("sdl-window-signal");
  const std::string issue = CopyIssue(std::string(KV_BUILD_DIR) + "/issue-ix", dir + "/issue");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  std::string script = "PROG=" + kvtest::Quote(prog) + "\nARGS=" + kvtest::Quote("--issue=" + issue + " s") +
                       "\nTITLE='Kelvarondis IX'\n" + kStartWindow + R"(
sleep 0.5
kill -TERM "$pid"
wait "$pid"
echo $? >exit-code
)";
  ASSERT_EQ(RunUnderXvfb(dir, script), 0) << kvtest::ReadFile(dir + "/drive.log");
  EXPECT_EQ(kvtest::ReadFile(dir + "/exit-code"), "143\n") << kvtest::ReadFile(dir + "/window.err");
}

}  // namespace
