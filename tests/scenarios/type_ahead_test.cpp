// Headless scripts that type ahead, through the real programs: keys wait in the BIOS
// buffer as on a PC, a dump waits for the keys before it to be read, a click for the
// screen that the key before it opened, and the script ends only once every key has
// been read and the program waits for input again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// A text dump's lines: 25 screen rows (or the mode and digest lines), the attributes,
// then "bell N".
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(kvtest::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Repeat(const std::string& token, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += token + " ";
  return s;
}

struct Script {
  const char* name;
  const char* program;
  const char* issue;
  std::string keys;  // "{dir}" stands for the test's own folder
  int exit_code;
  // Checks the dumps in `dir`: end.txt (the final one) and any the script wrote.
  std::function<void(const std::string& dir)> check;
};

void ExpectArticle(const std::string& dump, const std::string& title) {
  const std::vector<std::string> lines = Lines(dump);
  ASSERT_GE(lines.size(), 25u) << dump;
  EXPECT_THAT(lines[0], testing::EndsWith(title + " ")) << "the article's title at the right of row 1";
  EXPECT_THAT(lines[24], testing::HasSubstr("Vissza")) << "the status line";
}

const Script kScripts[] = {
    // Space waits in the buffer through the title picture's fade-in, dismisses it, and
    // Enter opens the first article: the dump shows that article, not the fade.
    {"DumpAfterTheKeysBeforeItAreRead", "reader/kelvarondis9", "issue-ix", "Space Enter dump:{dir}/mid.txt", 124,
     [](const std::string& dir) {
       ExpectArticle(dir + "/mid.txt", "Start");
       ExpectArticle(dir + "/end.txt", "Start");
     }},
    // With no key pending a dump is written at the next wait, frame by frame in a fade.
    {"DumpsFollowAFadeFrameByFrame", "reader/kelvarondis9", "issue-ix", "wait:3 dump:{dir}/a.txt wait:1 dump:{dir}/b.txt", 124,
     [](const std::string& dir) {
       const std::vector<std::string> a = Lines(dir + "/a.txt"), b = Lines(dir + "/b.txt");
       ASSERT_GE(a.size(), 2u);
       ASSERT_GE(b.size(), 2u);
       EXPECT_EQ(a[0], "mode 13h");
       EXPECT_EQ(b[0], "mode 13h");
       EXPECT_NE(a[1], b[1]) << "the palette moved on by a frame";
     }},
    // Typed at once, the whole walk runs: through two articles and out of the reader.
    {"KeysTypedAtOnceRunToTheEnd", "reader/kelvarondis9", "issue-ix", "Space Enter End Esc Down Enter PgDn Esc Esc", 0,
     nullptr},
    // The script ends once the last key has been read and the reader waits again.
    {"TheEndComesAfterTheLastKeyIsRead", "reader/kelvarondis9", "issue-ix", "Space Enter", 124,
     [](const std::string& dir) { ExpectArticle(dir + "/end.txt", "Start"); }},
    // A click right after Enter reaches the stories menu that Enter opened (its second
    // story on row 12), not the root menu, where row 12 holds the debate.
    {"AClickReachesTheMenuTheKeyOpened", "reader/kelvarondis8", "issue-viii", "Down Down Enter click:L@30,12", 124,
     [](const std::string& dir) { ExpectArticle(dir + "/end.txt", "Szürke Hollós : Éjféli vásár"); }},
    // Twenty keys at once during the title picture: the buffer holds 15, the rest wait for
    // room, none is lost (no bell). 18 Downs in the root menu of 11 entries land on the
    // eighth, the cyberpunk menu.
    {"AFullBufferLosesNoKey", "reader/kelvarondis9", "issue-ix", "Space " + Repeat("Down", 18) + "Enter", 124,
     [](const std::string& dir) {
       const std::vector<std::string> lines = Lines(dir + "/end.txt");
       ASSERT_GE(lines.size(), 25u);
       bool found = false;
       for (int row = 1; row < 25; ++row) found = found || lines[row].find("Cyberpunk 2020 ismertető") != std::string::npos;
       EXPECT_TRUE(found) << "the cyberpunk menu";
       EXPECT_EQ(lines.back(), "bell 0");
     }},
    // The intro looks at the keyboard port and never takes its keys from the buffer: it
    // ends after the script as a program that polls, keys or none.
    {"TheIntroEndsAfterItsScript", "intro/kelvarondis-intro", "issue-ix", "wait:10", 124,
     [](const std::string& dir) { EXPECT_EQ(Lines(dir + "/end.txt").at(0), "mode 13h"); }},
    {"TheIntroEndsWithKeysInItsBuffer", "intro/kelvarondis-intro", "issue-ix", "a b c", 124,
     [](const std::string& dir) { EXPECT_EQ(Lines(dir + "/end.txt").at(0), "mode 13h"); }},
};

void PrintTo(const Script& s, std::ostream* os) { *os << s.program << " --keys=\"" << s.keys << "\""; }

class TypeAhead : public ::testing::TestWithParam<Script> {};

TEST_P(TypeAhead, EndsOnItsScreen) {
  const Script& s = GetParam();
  const std::string dir = kvtest::ScratchDir("type-ahead");
  std::string keys = s.keys;
  for (std::size_t at; (at = keys.find("{dir}")) != std::string::npos;) keys.replace(at, 5, dir);
  const kvtest::ProgramResult run =
      kvtest::RunProgram(s.program, {"--host=headless", "--issue=" + std::string(KV_BUILD_DIR) + "/" + s.issue,
                                     "--keys=" + keys, "--dump=" + dir + "/end.txt", "s"});
  ASSERT_EQ(run.exit_code, s.exit_code) << run.err;
  if (s.check) s.check(dir);
}

INSTANTIATE_TEST_SUITE_P(Scripts, TypeAhead, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// --time sets the time of day the headless PC starts at, and with it the random seed: the
// title picture is chosen by it, the same each time.
TEST(HeadlessTime, TheTimeOfDayChoosesTheTitlePicture) {
  const std::string dir = kvtest::ScratchDir("headless-time");
  auto picture = [&](const std::string& time) {
    std::vector<std::string> args = {"--host=headless", "--issue=" + std::string(KV_BUILD_DIR) + "/issue-ix",
                                     "--keys=wait:40", "--dump=" + dir + "/t.txt", "s"};
    if (!time.empty()) args.push_back("--time=" + time);
    EXPECT_EQ(kvtest::RunProgram("reader/kelvarondis9", args).exit_code, 124) << time;
    const std::vector<std::string> lines = Lines(dir + "/t.txt");
    return lines.size() > 1 ? lines[1] : std::string();
  };
  const std::string nine = picture("09:00:00");
  EXPECT_EQ(picture(""), nine) << "09:00:00 is the default";
  EXPECT_NE(picture("09:00:01"), nine);
  EXPECT_EQ(picture("09:00:01"), picture("09:00:01"));
  for (const char* bad : {"9:00", "24:00:00", "12:60:00", "12:00:60", "12:00:00.5", "noon", ""}) {
    const kvtest::ProgramResult run = kvtest::RunProgram(
        "reader/kelvarondis9", {"--host=headless", std::string("--time=") + bad, "--keys=wait:1"});
    EXPECT_EQ(run.exit_code, 2) << bad;
    EXPECT_THAT(run.err, testing::HasSubstr("--time")) << bad;
  }
}

}  // namespace
