// What the terminal's answers and environment make of the colours.
#include <gtest/gtest.h>

#include "hosts/tty/tty_detect.h"

namespace ttyhost {
namespace {

TEST(ColourDepth, FromTheEnvironmentAndWhatTheTerminalSaid) {
  struct Case {
    const char* colorterm;
    const char* term;
    int colours;  // what the terminal said
    ColourDepth depth;
  };
  const Case cases[] = {
      {"truecolor", "xterm", 0, ColourDepth::TrueColour},
      {"24bit", "screen", 0, ColourDepth::TrueColour},
      {nullptr, "xterm-256color", 0, ColourDepth::Xterm256},
      {"", "tmux-256color", 0, ColourDepth::Xterm256},
      {nullptr, "xterm-kitty", 0, ColourDepth::TrueColour},
      {nullptr, "xterm-direct", 0, ColourDepth::TrueColour},
      {nullptr, "xterm", 0, ColourDepth::Xterm256},
      {nullptr, "linux", 0, ColourDepth::Ansi16},
      {nullptr, "screen", 0, ColourDepth::Ansi16},
      {nullptr, "vt100", 0, ColourDepth::Ansi16},
      {nullptr, nullptr, 0, ColourDepth::Ansi16},
      // mlterm says nothing in COLORTERM; its TERM is known, and it answers the questions.
      {nullptr, "mlterm", 0, ColourDepth::Xterm256},
      {nullptr, "mlterm", kDirectColours, ColourDepth::TrueColour},
      // An unknown name: what the terminal said counts.
      {nullptr, "vt220", 256, ColourDepth::Xterm256},
      {nullptr, "vt220", 88, ColourDepth::Ansi16},
      {nullptr, "xterm", kDirectColours, ColourDepth::TrueColour},
      {"", "", kDirectColours, ColourDepth::TrueColour},
  };
  for (const Case& c : cases) {
    TerminalReplies replies;
    replies.colours = c.colours;
    EXPECT_EQ(ChooseColourDepth(c.colorterm, c.term, replies), c.depth)
        << (c.term ? c.term : "(no TERM)") << " " << c.colours;
  }
}

TEST(ColourDepth, AskedOnlyWhereTheAnswerCountsAndIsSafe) {
  EXPECT_TRUE(AskForColours(nullptr, "mlterm", false));
  EXPECT_TRUE(AskForColours("", "xterm", false));
  EXPECT_FALSE(AskForColours("truecolor", "xterm-kitty", false));
  EXPECT_FALSE(AskForColours(nullptr, "screen", true));
  EXPECT_FALSE(AskForColours(nullptr, "linux", false));
}

}  // namespace
}  // namespace ttyhost
