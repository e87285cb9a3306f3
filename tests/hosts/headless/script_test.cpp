/*
 * Checks the script language on its own, with no host or machine running. KeyForToken turns one
 * token into a make code and a BIOS key word; ParseScript turns a whole script into events with
 * due times, or into an error. Timeline parses a script and passes its events through Describe, so
 * the tests can compare a schedule as short strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"

namespace {

using headless::ScriptEvent;
using Kind = ScriptEvent::Kind;
constexpr std::int64_t F = pc::kFramePeriodNs;

// The word is what a BIOS key read returns: scan code in the high byte, character in the low one,
// so 'a' is 1Eh and 61h. Keys without a character have 0 there. F12 shows that the high byte need
// not equal the make code.
TEST(ScriptKeys, TokensNameBiosKeys) {
  const struct {
    const char* token;
    std::uint8_t make;
    std::uint16_t word;
  } cases[] = {
      {"Enter", 0x1C, 0x1C0D}, {"Esc", 0x01, 0x011B}, {"esc", 0x01, 0x011B},   {"Space", 0x39, 0x3920},
      {"Up", 0x48, 0x4800},    {"Down", 0x50, 0x5000}, {"Left", 0x4B, 0x4B00}, {"Right", 0x4D, 0x4D00},
      {"Home", 0x47, 0x4700},  {"End", 0x4F, 0x4F00},  {"PgUp", 0x49, 0x4900}, {"PgDn", 0x51, 0x5100},
      {"Tab", 0x0F, 0x0F09},   {"Backspace", 0x0E, 0x0E08}, {"F1", 0x3B, 0x3B00}, {"F10", 0x44, 0x4400},
      {"F12", 0x58, 0x8600},   {"a", 0x1E, 0x1E61},    {"A", 0x1E, 0x1E41},    {"m", 0x32, 0x326D},
      {"S", 0x1F, 0x1F53},     {"1", 0x02, 0x0231},    {"!", 0x02, 0x0221},    {"?", 0x35, 0x353F},
      {":", 0x27, 0x273A},     {"#", 0x04, 0x0423},    {"'x'", 0x2D, 0x2D78},  {"' '", 0x39, 0x3920},
      {"'''", 0x28, 0x2827},   {"'F'", 0x21, 0x2146},  {"\"", 0x28, 0x2822},   {"á", 0x28, 0x28A0},
      {"Ő", 0x1A, 0x1AA7},     {"'é'", 0x27, 0x2782},  {"ű", 0x2B, 0x2B96},
  };
  for (const auto& c : cases) {
    // The filler values match no case in the table, so a key left unset by KeyForToken can't pass.
    pc::Keystroke key{0xEE, 0xEEEE};
    ASSERT_TRUE(headless::KeyForToken(c.token, key)) << c.token;
    EXPECT_EQ(key.make, c.make) << c.token;
    EXPECT_EQ(key.word, c.word) << c.token;
  }
}

TEST(ScriptParse, BadTokensAreErrorsNamingTheToken) {
  for (const char* token : {"Foo", "ab", "€", "F13", "wait:", "wait:x", "wait:-1", "wait:1.5", "hold:Esc:0",
                            "hold:Esc", "hold:Nope:3", "hold::3", "mouse:0,1", "mouse:81,1", "mouse:1,26",
                            "mouse:1", "mouse:a,b", "click:X@1,1", "click:L1,1", "click:L@0,0", "press:M",
                            "release:", "dump:foo.jpg", "dump:", "''", "'ab'"}) {
    std::vector<ScriptEvent> events;
    std::string error;
    // The bad token stands between two good ones, so the error has to pick it out. Cells run from
    // 1 to 80 and 1 to 25, which is why 0, 81 and 26 are refused. A hold of 0 frames is an error,
    // though wait:0 is accepted further down.
    EXPECT_FALSE(headless::ParseScript(std::string("Enter ") + token + " Esc", false, events, error)) << token;
    EXPECT_THAT(error, testing::HasSubstr(std::string("'") + token + "'")) << token;
  }
}

// The time is given in whole frames, and a "+" marks one that is not a whole number of them. Codes
// are decimal: Enter, make 1Ch and character 0Dh, becomes "0 down 28/13".
std::string Describe(const ScriptEvent& e) {
  std::string s = std::to_string(e.time_ns / F) + (e.time_ns % F ? "+" : "") + " ";
  switch (e.kind) {
    case Kind::KeyDown: return s + "down " + std::to_string(e.key.make) + "/" + std::to_string(e.key.word & 0xFF);
    case Kind::KeyUp: return s + "up " + std::to_string(e.key.make);
    case Kind::CtrlBreak: return s + "break";
    case Kind::MouseMove: return s + "move " + std::to_string(e.x) + "," + std::to_string(e.y);
    case Kind::MouseButtons: return s + "buttons " + std::to_string(e.buttons);
    case Kind::Dump: return s + "dump " + e.path;
  }
  return s;
}

std::vector<std::string> Timeline(const std::string& script, bool comment_lines = false) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(headless::ParseScript(script, comment_lines, events, error)) << error;
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(Describe(e));
  return out;
}

// The due times: the first token at 0, an input token then a frame, wait:N N frames,
// dump: nothing; a key's release a frame after its press (hold: N frames).
TEST(ScriptParse, TokensBecomeATimeline) {
  using testing::ElementsAre;
  EXPECT_THAT(Timeline("Enter"), ElementsAre("0 down 28/13", "1 up 28"));
  EXPECT_THAT(Timeline("a b"), ElementsAre("0 down 30/97", "1 up 30", "1 down 48/98", "2 up 48"));
  EXPECT_THAT(Timeline("wait:3 Esc"), ElementsAre("3 down 1/27", "4 up 1"));
  EXPECT_THAT(Timeline("dump:a.txt Esc dump:b.png wait:2 dump:c.bin"),
              ElementsAre("0 dump a.txt", "0 down 1/27", "1 up 1", "1 dump b.png", "3 dump c.bin"));
  // The hold takes up its whole length: x comes in the frame where Esc is released, with the
  // release first.
  EXPECT_THAT(Timeline("hold:Esc:5 x"), ElementsAre("0 down 1/27", "5 up 1", "5 down 45/120", "6 up 45"));
  EXPECT_THAT(Timeline("hold:'a':2"), ElementsAre("0 down 30/97", "2 up 30"));
  EXPECT_THAT(Timeline("mouse:1,1 mouse:80,25 wait:1 Up"),
              ElementsAre("0 move 0,0", "1 move 632,192", "3 down 72/0", "4 up 72"));
  // A click is three events: the move and the press in one frame, in that order, and the release
  // in the next, where the second click also begins.
  EXPECT_THAT(Timeline("click:L@3,2 click:R@1,1"),
              ElementsAre("0 move 16,8", "0 buttons 1", "1 buttons 0", "1 move 0,0", "1 buttons 2", "2 buttons 0"));
  // Left is 1 and right is 2, and each event carries the full set of buttons then held: 1, 1 + 2 =
  // 3, 2, 0.
  EXPECT_THAT(Timeline("press:L press:R release:L release:R"),
              ElementsAre("0 buttons 1", "1 buttons 3", "2 buttons 2", "3 buttons 0"));
  EXPECT_THAT(Timeline("Ctrl-Break Enter"), ElementsAre("0 break", "1 down 28/13", "2 up 28"));
  // A character on a key sends that key's break code; one without a key sends none.
  EXPECT_THAT(Timeline("á Enter"), ElementsAre("0 down 40/160", "1 up 40", "1 down 28/13", "2 up 28"));
  // With no key of its own this letter gets make code 0 and no release, yet it still takes up a
  // frame, so Enter comes at 1.
  EXPECT_THAT(Timeline("ä Enter"), ElementsAre("0 down 0/132", "1 down 28/13", "2 up 28"));
  EXPECT_THAT(Timeline("wait:0 Enter"), ElementsAre("0 down 28/13", "1 up 28"));
  EXPECT_THAT(Timeline(""), ElementsAre());
}

TEST(ScriptParse, TheEndIsWhereTheNextTokenWouldBeDue) {
  const struct {
    const char* script;
    std::int64_t end_frames;
  } cases[] = {{"", 0}, {"Enter", 1}, {"Enter Esc", 2}, {"Esc wait:50", 51}, {"dump:x.txt", 0},
               {"hold:Up:9", 9}, {"wait:3 dump:x.bin", 3}, {"click:L@1,1", 1}};
  for (const auto& c : cases) {
    std::vector<ScriptEvent> events;
    std::string error;
    // Starts at a value no case expects, so an end that ParseScript failed to set would show, even
    // for the empty script.
    std::int64_t end = -1;
    ASSERT_TRUE(headless::ParseScript(c.script, false, events, error, &end)) << error;
    EXPECT_EQ(end, c.end_frames * F) << c.script;
  }
}

TEST(ScriptParse, ScriptFilesHaveCommentLines) {
  using testing::ElementsAre;
  // A '#' opens a comment only as the first thing on its line, after any blanks; after Esc it is a
  // key. That '#' is pressed at frame 1 and ends at 2, so wait:2 puts the quoted one at 4.
  const std::string text = "# the opening\n  # indented comment Enter\nEsc #\n\twait:2\t'#'\n";
  EXPECT_THAT(Timeline(text, true), ElementsAre("0 down 1/27", "1 up 1", "1 down 4/35", "2 up 4",
                                                "4 down 4/35", "5 up 4"));
  // In --keys '#' is just a key.
  EXPECT_THAT(Timeline("# Esc", false), ElementsAre("0 down 4/35", "1 up 4", "1 down 1/27", "2 up 1"));
}

}  // namespace
