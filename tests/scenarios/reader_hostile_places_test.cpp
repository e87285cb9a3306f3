// The issue IX reader, headless, with hostile places under the names of its files: a FIFO,
// a device, a directory, a link out of the issue, a file whose reads fail, /dev/zero. Each
// run is killed when it does not end in time, so a hang fails at once, and a kill is never
// taken for an exit code. Whatever is no regular file counts as a file DOS cannot open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/hostile_places.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Place;

const std::string kReader = "reader/kelvarondis9";
const std::string kSample = std::string(KV_BUILD_DIR) + "/issue-ix";

// The title picture fades in, a key dismisses it, and its fade-out takes a moment.
const std::string kPastTitle = "wait:30 Space wait:30 ";
// The headless host ends a program that is still polling when its script runs out; a
// trailing key nothing uses lets the reader act on the last real one.
const std::string kTail = " F12";

// A settings file whose every colour is 1Eh: seen at once in the header attribute.
std::string Settings1E() {
  std::string bytes(266, '\x1E');
  bytes[262] = 0;
  bytes[263] = 5;
  bytes[264] = 1;
  bytes[265] = 1;
  return bytes;
}

// An issue with the title pictures and the first article of the sample issue.
std::string Issue(const std::string& name) {
  const std::string dir = kvtest::ScratchDir(name);
  for (const char* f : {"GFX/GFX1.PCX", "GFX/GFX2.PCX", "GFX/GFX3.PCX", "DAT/BEVEZ.DAT"})
    kvtest::WriteFile(dir + "/" + f, kvtest::ReadFile(kSample + "/" + f));
  return dir;
}

kvtest::ProgramResult RunReader(const std::string& dir, const std::string& keys, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"--host=headless", "--issue=" + dir, "--keys=" + keys, "s"};
  args.insert(args.end(), more.begin(), more.end());
  return kvtest::RunProgram(kReader, args, kvtest::kHostileRunTimeoutMs);
}

std::string ExitOf(const kvtest::ProgramResult& r) {
  return r.timed_out ? "hung (killed)" : "exit " + std::to_string(r.exit_code);
}

// A dump of the text screen: character, attribute.
struct Screen {
  std::string bytes;
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s.push_back(bytes.at(static_cast<std::size_t>((row - 1) * 160 + c * 2)));
    return s;
  }
  std::uint8_t Attr(int row, int column) const {
    return static_cast<std::uint8_t>(bytes.at(static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2 + 1)));
  }
};

Screen ReadScreen(const std::string& path) { return fs::exists(path) ? Screen{kvtest::ReadFile(path)} : Screen{}; }

// ---- the files read: settings, article, title picture ----

struct ReadCase {
  const char* file;  // under the issue directory
  Place place;
  const char* outcome;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.file << " as " << kvtest::PlaceName(c.place); }

// What the run came to, in words: the exit and what the file's reading gave.
std::string ReadOutcome(const ReadCase& c, const std::string& dir) {
  const std::string screen = dir + "/screen.bin";
  const std::string file = c.file;
  if (file == "RODO9.CFG") {
    const kvtest::ProgramResult r = RunReader(dir, kPastTitle + "dump:" + screen + " Esc" + kTail);
    const std::uint8_t header = ReadScreen(screen).bytes.empty() ? 0 : ReadScreen(screen).Attr(1, 40);
    return ExitOf(r) + (header == 0x1E ? ", loaded" : header == 0x0B ? ", colour defaults" : ", header ?");
  }
  if (file == "DAT/BEVEZ.DAT") {
    // "Start", the first entry of the root menu.
    const kvtest::ProgramResult r = RunReader(dir, kPastTitle + "Enter wait:5 dump:" + screen + " Esc Esc" + kTail);
    const Screen s = ReadScreen(screen);
    if (s.bytes.empty()) return ExitOf(r) + ", no article";
    bool blank = true;
    for (int row = 2; row <= 24; ++row) blank = blank && s.Row(row) == std::string(80, ' ');
    const bool one_line = s.Row(25).find("Sor:    1      100 %") != std::string::npos;
    return ExitOf(r) + (blank && one_line ? ", one empty line" : blank ? ", blank ?" : ", the article");
  }
  // The title pictures: whichever is chosen, it is the planted kind.
  const kvtest::ProgramResult r = RunReader(dir, kPastTitle + "Esc" + kTail);
  const bool error_line = r.err.find(".PCX: access denied (run-time error 5)") != std::string::npos;
  return ExitOf(r) + (error_line ? ", run-time error 5 told" : r.err.empty() ? "" : ", " + r.err);
}

class ReaderReadsHostilePlaces : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderReadsHostilePlaces, EndsAsForAFileThatCannotBeOpened) {
  const ReadCase& c = GetParam();
  const std::string dir = Issue("hostile-read");
  const std::string file = c.file;
  std::vector<std::string> targets = {file};
  std::string outside = file == "RODO9.CFG" ? Settings1E() : kvtest::ReadFile(kSample + "/" + file);
  if (file == "GFX") targets = {"GFX/GFX1.PCX", "GFX/GFX2.PCX", "GFX/GFX3.PCX"};
  for (const std::string& t : targets) {
    if (file == "GFX") outside = kvtest::ReadFile(kSample + "/" + t);
    kvtest::Plant(c.place, dir + "/" + t, outside);
  }
  EXPECT_EQ(ReadOutcome(c, dir), c.outcome);
}

// A link to a regular file is read as that file (an issue may be put together from links);
// a link to /proc/self/mem is a regular file of size 0 whose reads fail.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderReadsHostilePlaces,
    ::testing::Values(
        ReadCase{"RODO9.CFG", Place::Fifo, "exit 0, colour defaults"},
        ReadCase{"RODO9.CFG", Place::Device, "exit 0, colour defaults"},
        ReadCase{"RODO9.CFG", Place::Directory, "exit 0, colour defaults"},
        ReadCase{"RODO9.CFG", Place::LinkOut, "exit 0, loaded"},
        ReadCase{"RODO9.CFG", Place::ReadFails, "exit 0, colour defaults"},
        ReadCase{"RODO9.CFG", Place::Zero, "exit 0, colour defaults"},
        ReadCase{"DAT/BEVEZ.DAT", Place::Fifo, "exit 0, one empty line"},
        ReadCase{"DAT/BEVEZ.DAT", Place::Device, "exit 0, one empty line"},
        ReadCase{"DAT/BEVEZ.DAT", Place::Directory, "exit 0, one empty line"},
        ReadCase{"DAT/BEVEZ.DAT", Place::LinkOut, "exit 0, the article"},
        ReadCase{"DAT/BEVEZ.DAT", Place::ReadFails, "exit 0, one empty line"},
        ReadCase{"DAT/BEVEZ.DAT", Place::Zero, "exit 0, one empty line"},
        ReadCase{"GFX", Place::Fifo, "exit 5, run-time error 5 told"},
        ReadCase{"GFX", Place::Device, "exit 5, run-time error 5 told"},
        ReadCase{"GFX", Place::Directory, "exit 5, run-time error 5 told"},
        ReadCase{"GFX", Place::LinkOut, "exit 0"},
        ReadCase{"GFX", Place::ReadFails, "exit 0"},  // its size is 0: nothing is read
        ReadCase{"GFX", Place::Zero, "exit 5, run-time error 5 told"}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (ch == '/' || ch == '.') ch = '_';
      return name + "_" + kvtest::PlaceName(info.param.place);
    });

// ---- the settings file saved ----

// From the root menu: "Állítsd föl!", "Beállítások elmentése", back out of both menus.
const std::string kSave = kPastTitle + "End Up Enter Down Down Down Enter Esc Esc" + kTail;

// The names in `dir`, sorted: a save leaves no file of its own behind.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(ReaderSavesSettings, OverAFifoOrADirectoryTheSaveFailsAndLeavesItAlone) {
  for (Place place : {Place::Fifo, Place::Directory}) {
    const std::string dir = Issue("hostile-save");
    kvtest::Plant(place, dir + "/RODO9.CFG");
    const kvtest::ProgramResult r = RunReader(dir, kSave);
    EXPECT_EQ(ExitOf(r), "exit 0") << kvtest::PlaceName(place) << r.err;
    EXPECT_EQ(place == Place::Fifo ? S_ISFIFO(ModeOf(dir + "/RODO9.CFG")) : S_ISDIR(ModeOf(dir + "/RODO9.CFG")), true)
        << kvtest::PlaceName(place);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"DAT", "GFX", "RODO9.CFG"})) << kvtest::PlaceName(place);
  }
}

// A link at the settings file's name is replaced by the saved file; the file it pointed
// to, here a set-user-ID program, keeps its bytes and its mode, and the saved file gets
// 0666 less the umask. A set-ID settings file that is replaced lends only its read and
// write bits.
TEST(ReaderSavesSettings, ALinkIsReplacedAndNoSetIdOrExecuteBitIsEverGiven) {
  const mode_t mask = ::umask(022);
  struct Case {
    bool link;
    mode_t old_mode;
    mode_t saved_mode;
  };
  for (Case c : {Case{true, 04755, 0644}, Case{false, 04775, 0664}}) {
    const std::string dir = Issue("hostile-save-mode");
    const std::string target = kvtest::ScratchDir("hostile-save-mode-outside") + "/program";
    kvtest::WriteFile(c.link ? target : dir + "/RODO9.CFG", "program");
    ASSERT_EQ(::chmod((c.link ? target : dir + "/RODO9.CFG").c_str(), c.old_mode), 0);
    if (c.link) fs::create_symlink(target, dir + "/RODO9.CFG");
    const kvtest::ProgramResult r = RunReader(dir, kSave);
    EXPECT_EQ(ExitOf(r), "exit 0") << r.err;
    const mode_t saved = ModeOf(dir + "/RODO9.CFG");
    EXPECT_TRUE(S_ISREG(saved)) << c.link;
    EXPECT_EQ(saved & 07777, c.saved_mode) << c.link;
    EXPECT_EQ(fs::file_size(dir + "/RODO9.CFG"), 266u) << c.link;
    if (c.link) {
      EXPECT_EQ(kvtest::ReadFile(target), "program");
      EXPECT_EQ(ModeOf(target) & 07777, 04755u);
    }
  }
  ::umask(mask);
}

// A disk that is full (a file size limit does the same) fails the save: the old file stays
// whole and nothing is left behind.
TEST(ReaderSavesSettings, OnAFullDiskTheOldFileStaysWhole) {
  const std::string dir = Issue("hostile-save-full");
  kvtest::WriteFile(dir + "/RODO9.CFG", Settings1E());
  const std::string reader = std::string(KV_BUILD_DIR) + "/" + kReader;
  const kvtest::ProgramResult r =
      kvtest::RunProgram("/usr/bin/prlimit", {"--fsize=100", "--", reader, "--host=headless", "--issue=" + dir,
                                              "--keys=" + kSave, "s"},
                         kvtest::kHostileRunTimeoutMs);
  EXPECT_EQ(ExitOf(r), "exit 0") << r.err;
  EXPECT_EQ(kvtest::ReadFile(dir + "/RODO9.CFG"), Settings1E());
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"DAT", "GFX", "RODO9.CFG"}));
}

// ---- the printer ----

// "Start", P to print it, then out.
const std::string kPrint = kPastTitle + "Enter wait:5 P wait:5 Esc Esc" + kTail;

TEST(ReaderPrints, AFifoNobodyReadsIsAPrinterThatIsOffLine) {
  const std::string dir = Issue("hostile-printer-fifo");
  const std::string fifo = kvtest::ScratchDir("hostile-printer-fifo-out") + "/printer";
  kvtest::Plant(Place::Fifo, fifo);
  const kvtest::ProgramResult r = RunReader(dir, kPrint, {"--printer=" + fifo});
  EXPECT_EQ(ExitOf(r), "exit 0") << r.err;
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

// lp gets the job and the reader goes on at once. One that has not finished when the
// reader ends is left to finish, and the reader says so.
TEST(ReaderPrints, AnLpThatTakesLongHoldsNothing) {
  const std::string dir = Issue("hostile-printer-lp");
  const std::string bin = kvtest::ScratchDir("hostile-printer-lp-bin");
  const std::string go = bin + "/go", got = bin + "/got";
  kvtest::WriteFile(bin + "/lp",
                    "#!/bin/sh\n"
                    "i=0\n"
                    "while [ ! -e '" + go + "' ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done\n"
                    "cat > '" + got + "'\n");
  ::chmod((bin + "/lp").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin + ":" + path).c_str(), 1);
  const kvtest::ProgramResult r = RunReader(dir, kPrint, {"--printer=lp"});
  kvtest::WriteFile(go, "");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ExitOf(r), "exit 0") << r.err;
  EXPECT_NE(r.err.find("printer: lp is still at work on the print job"), std::string::npos) << r.err;
  // The job reached lp whole, after the reader had ended.
  for (int i = 0; i < 500 && !fs::exists(got); ++i) ::usleep(10000);
  for (int i = 0; i < 100 && fs::exists(got) && fs::file_size(got) == 0; ++i) ::usleep(10000);
  EXPECT_TRUE(fs::exists(got));
}

}  // namespace
