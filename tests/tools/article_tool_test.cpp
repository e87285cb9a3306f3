// kelvarondis-tool encode and decode, run as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"

namespace {

const char* const kTool = "tools/kelvarondis-tool";

struct Paths {
  std::string dir, txt, dat, back;
};

// Only names the files; the folder starts empty, so none of them exists until a test or the tool
// writes it.
Paths Scratch(const std::string& name) {
  Paths p;
  p.dir = kvtest::ScratchDir(name);
  p.txt = p.dir + "/in.txt";
  p.dat = p.dir + "/OUT.DAT";
  p.back = p.dir + "/back.txt";
  return p;
}

// Takes one line in CWI-2 without its line end. Counting down from the size makes an empty line
// give an empty result.
std::string Stored(const std::string& cwi) {
  std::string s;
  for (std::size_t i = cwi.size(); i-- > 0;)
    s.push_back(static_cast<char>(articles::LineEncodingTable()[static_cast<unsigned char>(cwi[i])]));
  return s;
}

TEST(ArticleTool, RoundTripGivesTheTextBack) {
  // Every storable CWI-2 character, in lines of 64; the line end codes 0Ah and 0Dh are
  // written as their screen glyphs, as decode gives them.
  std::string every_utf8;
  // Counts characters, not UTF-8 bytes. Lines of 64 stay under the 80 characters that encode
  // accepts.
  int in_line = 0;
  for (int c = 1; c < 256; ++c) {
    // Leaves out characters such as 7Fh, for which encode would refuse the whole text.
    if (!articles::IsStorableCharacter(static_cast<std::uint8_t>(c))) continue;
    cwi2::AppendUtf8(every_utf8, c == 0x0A || c == 0x0D ? cwi2::kGlyphs[static_cast<std::size_t>(c)]
                                                        : cwi2::kToUnicode[static_cast<std::size_t>(c)]);
    if (++in_line == 64) {
      every_utf8 += "\n";
      in_line = 0;
    }
  }
  every_utf8 += "\n";
  // The empty text, the lone line end and the text without a final one check that decode neither
  // adds nor drops a line end; the 80 x's are the longest line allowed.
  const std::vector<std::string> texts = {
      "",
      "\n",
      "Egy sor\n",
      "Árvíztűrő tükörfúrógép\nŐSZI ÚTON\n\n  ┌──┐ αβ ░▒▓█\n",
      "nincs sorvég a végén",
      std::string(80, 'x') + "\n",
      every_utf8,
  };
  // All texts share these three files, so encode and decode must also replace a file left by the
  // previous round.
  const Paths p = Scratch("tool-round-trip");
  for (const std::string& text : texts) {
    kvtest::WriteFile(p.txt, text);
    const kvtest::ProgramResult enc = kvtest::RunProgram(kTool, {"encode", p.txt, p.dat});
    // Stops here on failure, as decode would otherwise read the previous text's OUT.DAT.
    ASSERT_EQ(enc.exit_code, 0) << enc.err;
    const kvtest::ProgramResult to_file = kvtest::RunProgram(kTool, {"decode", p.dat, p.back});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(kvtest::ReadFile(p.back), text);
    const kvtest::ProgramResult to_stdout = kvtest::RunProgram(kTool, {"decode", p.dat});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, text);
    // Nothing on standard error: even the line of exactly 80 characters must not bring the warning
    // about cut lines.
    EXPECT_EQ(to_stdout.err, "");
  }
}

// The article file is DOS text the reader reads: lines backwards through the table,
// CR LF after each; a CR LF source gives the same file as an LF one.
TEST(ArticleTool, WritesScrambledDosText) {
  const Paths p = Scratch("tool-format");
  // Mixes both line ends: CR LF after the first two lines, a bare LF after the third. The empty
  // middle line becomes a CR LF alone.
  kvtest::WriteFile(p.txt, "Első sor\r\n\r\nHárom\n");
  ASSERT_EQ(kvtest::RunProgram(kTool, {"encode", p.txt, p.dat}).exit_code, 0);
  // Converted before it is reversed, because ő takes two bytes in UTF-8 but one in CWI-2;
  // reversing the UTF-8 bytes would tear it apart.
  EXPECT_EQ(kvtest::ReadFile(p.dat), Stored(*cwi2::FromUtf8("Első sor")) + "\r\n\r\n" +
                                          Stored(*cwi2::FromUtf8("Három")) + "\r\n");
}

struct ErrorCase {
  const char* what;
  // A std::string rather than a pointer, since the NUL case needs its length of 4 to reach past
  // the zero byte.
  std::string text;
  std::string message;  // a part of the error line
};

TEST(ArticleTool, RefusesTextsTheReaderCannotShow) {
  // Columns count characters from 1: in the first case the euro sign is the 11th character of its
  // line, though ő and é before it take two bytes each. The literal after 7Fh is split because the
  // c would otherwise be read as part of the hex escape.
  const std::vector<ErrorCase> cases = {
      {"outside CWI-2", "jó\nAz ő és a € itt\n", "line 2, column 11: U+20AC \xE2\x80\x98\xE2\x82\xAC\xE2\x80\x99 is not a CWI-2 character"},
      {"a storable-less character", "ab\x7F" "c\n", "line 1, column 3: character 7Fh cannot be stored"},
      {"NUL", std::string("a\0b\n", 4), "line 1, column 2: character 00h cannot be stored"},
      {"too long", "rövid\n" + std::string(81, 'y') + "\n", "line 2: the line has 81 characters; the reader shows only 80"},
      {"a lone CR", "egy\rketto\n", "line 1, column 4: a carriage return inside a line"},
      {"bad UTF-8", "ok\n\xC3(\n", "line 2, column 1"},
  };
  const Paths p = Scratch("tool-errors");
  for (const ErrorCase& c : cases) {
    kvtest::WriteFile(p.txt, c.text);
    const kvtest::ProgramResult r = kvtest::RunProgram(kTool, {"encode", p.txt, p.dat});
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // A refused text must leave no output file. The cases share one folder, so a file left by one
    // would fail the later ones as well.
    EXPECT_FALSE(std::filesystem::exists(p.dat)) << c.what;
  }
}

TEST(ArticleTool, UsageAndFailures) {
  const Paths p = Scratch("tool-usage");
  // Code 2 stands for a wrong command line, 1 for a well-formed command that fails on its files.
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // The --frob case has the right number of arguments, so it is the unknown option that must be
  // refused.
  const std::vector<Case> cases = {
      {{"encode"}, 2},
      {{"encode", p.txt}, 2},
      {{"encode", p.txt, p.dat, "extra"}, 2},
      {{"encode", "--frob", p.dat}, 2},
      {{"decode"}, 2},
      {{"decode", "a", "b", "c"}, 2},
      {{"encode", p.dir + "/nincs.txt", p.dat}, 1},
      {{"decode", p.dir + "/NINCS.DAT"}, 1},
  };
  for (const Case& c : cases) {
    const kvtest::ProgramResult r = kvtest::RunProgram(kTool, c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args.size();
    EXPECT_FALSE(r.err.empty());
  }
  // The source exists from here on, so the next failure can only come from the output, whose
  // folder is absent and must not be created by encode.
  kvtest::WriteFile(p.txt, "szöveg\n");
  const kvtest::ProgramResult r = kvtest::RunProgram(kTool, {"encode", p.txt, p.dir + "/nincs/OUT.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

// A file the reader would cut is decoded whole, with a warning.
TEST(ArticleTool, DecodeWarnsAboutLinesTheReaderCuts) {
  const Paths p = Scratch("tool-decode-long");
  kvtest::WriteFile(p.dat, Stored(std::string(90, 'a')) + "\r\n" + Stored("b") + "\x1A" + "szemet");
  const kvtest::ProgramResult r = kvtest::RunProgram(kTool, {"decode", p.dat});
  // A line that is too long is an error for encode but only a warning for decode.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(90, 'a') + "\nb");
  EXPECT_NE(r.err.find("line 1: 90 characters; the reader shows only the first 80"), std::string::npos) << r.err;
}

}  // namespace
