// issue.toml read into a table of contents: a small complete source, and a table of broken
// ones, each with the line and the reason it must give.
#include "issues/source.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSmall = R"(# A small issue.
[issue]
title_line = "Kelvarondis X."
backdrop = "Kelvarondis X.  "
settings_file = "RODO10.CFG"
pictures = true
title_pictures = [ { file = 'GFX\GFX1.PCX', percent = 100, source = "title.png" } ]
parents = { 17 = 9 }

[[entry]]
index = 1
menu = 1
kind = "article"
title = "Bevezető"
target = 'DAT\BEVEZ.DAT'
source = "texts/bevez.txt"

[[entry]]
index = 100
menu = 1
kind = "exit"
title = "Kilépés"

[[entry]]
index = 3
menu = 1
kind = 8
title = "Képek"
target = "3"

[[entry]]
index = 21
menu = 3
kind = "picture-series"
title = "Évszakok"
target = "GFX/GFX5.PCX"
source = "pictures/tavasz.png"

[[file]]
target = 'GFX\GFX6.PCX'
source = "pictures/nyar.png"
)";

// Kinds may be given by name or by number: "article" comes out as 1, "exit" as 2, "picture-series"
// as 13, and the plain 8 stays 8. Menu n has its parent at parents[n - 1], so the key 17 fills
// parents[16]; menu 18, not listed, gets 1, and menu 1 gets 0. Titles come out as single CWI-2
// bytes (ő is 93h, é is 82h), and the slash in GFX/GFX5.PCX becomes a backslash.
TEST(IssueSource, ASmallIssueReadWhole) {
  const issues::SourceResult r = issues::ReadIssueSource(kSmall);
  for (const auto& p : r.problems) ADD_FAILURE() << p.at.line << ": " << p.reason;
  ASSERT_TRUE(r.contents);
  const issues::IssueContents& c = *r.contents;
  EXPECT_EQ(c.name, "Kelvarondis X.");
  EXPECT_EQ(c.settings_file, "RODO10.CFG");
  EXPECT_TRUE(c.has_pictures);
  ASSERT_EQ(c.title_pictures.size(), 1u);
  EXPECT_EQ(c.title_pictures[0].file, "GFX\\GFX1.PCX");
  EXPECT_EQ(c.parents[0], 0);
  EXPECT_EQ(c.parents[16], 9);
  EXPECT_EQ(c.parents[17], 1);
  ASSERT_EQ(c.entries.size(), 4u);  // in index order
  EXPECT_EQ(c.entries[0], (issues::ContentsEntry{1, 1, 1, "Bevezet\x93", "DAT\\BEVEZ.DAT"}));
  EXPECT_EQ(c.entries[1], (issues::ContentsEntry{3, 8, 1, "K\x82pek", "3"}));
  EXPECT_EQ(c.entries[2], (issues::ContentsEntry{21, 13, 3, "\x90vszakok", "GFX\\GFX5.PCX"}));
  EXPECT_EQ(c.entries[3], (issues::ContentsEntry{100, 2, 1, "Kil\x82p\x82s", ""}));

  // The order is checked too: entry targets come first, then the [[file]] target, and the title
  // picture last although it stands first in the text. GFX7.PCX is named nowhere in kSmall, yet it
  // is listed, with an empty source.
  std::vector<std::string> made;
  for (const issues::IssueFile& f : r.files) made.push_back(f.target + " <- " + f.source);
  EXPECT_EQ(made, (std::vector<std::string>{"DAT\\BEVEZ.DAT <- texts/bevez.txt", "GFX\\GFX5.PCX <- pictures/tavasz.png",
                                            "GFX\\GFX6.PCX <- pictures/nyar.png", "GFX\\GFX7.PCX <- ",
                                            "GFX\\GFX1.PCX <- title.png"}));
}

// One edit of kSmall and the problem it must cause. The edit hits the first place where `from`
// occurs, so `from` has to be unique up to there; it may also be part of a line or span two.
struct Broken {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* name;
  const char* from;  // a line of kSmall ...
  // An empty string deletes the text, as NoTarget does with a whole line.
  const char* to;    // ... replaced by this
  int line;
  // A part of the reason is enough; the empty one of Syntax fits any reason, so that case checks
  // the line alone.
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Broken;
// without it a parameter would be printed as raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

class BrokenSource : public testing::TestWithParam<Broken> {};

TEST_P(BrokenSource, NamesTheLineAndTheReason) {
  std::string text = kSmall;
  const std::size_t at = text.find(GetParam().from);
  // Stops here when kSmall no longer holds the text, since replace at npos would throw instead of
  // telling which text is gone.
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  text.replace(at, std::string(GetParam().from).size(), GetParam().to);
  const issues::SourceResult r = issues::ReadIssueSource(text);
  EXPECT_FALSE(r.contents);
  // One edit may cause several problems, so the expected one need only be among them, but its line
  // and reason must match in the same problem. The full list is kept for the failure message.
  bool found = false;
  std::string all;
  for (const auto& p : r.problems) {
    all += std::to_string(p.at.line) + ": " + p.reason + "\n";
    if (p.at.line == GetParam().line && p.reason.find(GetParam().reason) != std::string::npos) found = true;
  }
  EXPECT_TRUE(found) << all;
}

// A fault in a field is expected on that field's line, but a missing field has no line, so
// NoTarget expects the [[entry]] line, 24. TwiceIndex and Alignment also point at the entry's
// header. BackslashInDoubleQuotes and TabInDoubleQuotes differ because \B is no TOML escape and
// fails in parsing, while \t is one and reaches the file name check as a tab.
INSTANTIATE_TEST_SUITE_P(
    Problems, BrokenSource,
    testing::Values(
        Broken{"Syntax", "menu = 3\n", "menu = = 3\n", 33, ""},
        Broken{"LongTitle", "title = \"Kilépés\"", "title = \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"", 22, "61 characters"},
        Broken{"NotCwi2", "title = \"Kilépés\"", "title = \"Kilépés ☃\"", 22, "title: U+2603 \xE2\x80\x98☃\xE2\x80\x99 is not a CWI-2 character"},
        Broken{"TwiceIndex", "index = 3\n", "index = 1\n", 24, "index 1 is used twice (first on line 10)"},
        Broken{"IndexRange", "index = 3\n", "index = 101\n", 25, "index is 101"},
        Broken{"MenuRange", "menu = 3\n", "menu = 0\n", 33, "menu is 0"},
        Broken{"KindName", "kind = \"exit\"", "kind = \"quit\"", 21, "kind 'quit' is none of"},
        Broken{"KindNumber", "kind = 8\n", "kind = 14\n", 27, "kind is 14"},
        Broken{"NotDecimal", "target = \"3\"", "target = \"3x\"", 29, "must be a decimal number, not '3x'"},
        Broken{"TrailingBlank", "target = \"3\"", "target = \"3 \"", 29, "must be a decimal number"},
        Broken{"EmptyMenu", "target = \"3\"", "target = \"4\"", 29, "leads to menu 4, which has no entries"},
        Broken{"NoDosName", "target = 'DAT\\BEVEZ.DAT'", "target = 'DAT\\BEVEZETO.TEXT'", 15, "not a DOS file name"},
        Broken{"Absolute", "source = \"texts/bevez.txt\"", "source = \"/etc/passwd\"", 16, "not a path relative"},
        Broken{"Shares", "percent = 100", "percent = 90", 7, "add up to 90, not 100"},
        Broken{"NoPictures", "pictures = true", "pictures = false", 31, "without pictures"},
        Broken{"Alignment", "kind = \"exit\"\ntitle = \"Kilépés\"", "kind = \"alignment\"\ntitle = \"Kilépés\"\ntarget = \"1\"",
               18, "returns to menu 9, the settings menu, which has no entries"},
        Broken{"UnknownField", "menu = 3\n", "menu = 3\ncolour = 4\n", 34, "[[entry]] has no field 'colour'"},
        Broken{"ExitTarget", "kind = \"exit\"\n", "kind = \"exit\"\ntarget = \"x\"\n", 22, "has no target"},
        Broken{"NoTarget", "target = \"3\"\n", "", 24, "needs a target"},
        Broken{"ArticleSource", "source = \"texts/bevez.txt\"", "source = \"texts/bevez.doc\"", 16, "UTF-8 text (.txt)"},
        Broken{"ParentMenu", "{ 17 = 9 }", "{ 300 = 9 }", 8, "'300' is not a menu number"},
        Broken{"Scroller", "parents = { 17 = 9 }", "scroller = [\"a\", \"b\", \"c\", \"d\"]", 8,
               "scroller text 1 has 1 characters; it must have exactly 230"},
        Broken{"NoSettingsFile", "settings_file = \"RODO10.CFG\"\n", "", 2, "needs settings_file"},
        Broken{"SettingsFileIsTheContentsFile", "\"RODO10.CFG\"", "\"Tartalom.toc\"", 5,
               "settings_file 'Tartalom.toc' is the contents file, which the build writes"},
        Broken{"SettingsFileIsATarget", "target = 'DAT\\BEVEZ.DAT'", "target = 'rodo10.cfg'", 15,
               "'rodo10.cfg' is the settings file (settings_file), which the reader writes"},
        Broken{"FileWhereAFolderGoes", "target = 'GFX\\GFX6.PCX'", "target = 'GFX'", 40,
               "'GFX' is a file, and 'GFX\\GFX5.PCX' needs a folder 'GFX' (line 36)"},
        Broken{"BackslashInDoubleQuotes", "target = 'DAT\\BEVEZ.DAT'", "target = \"DAT\\BEVEZ.DAT\"", 15,
               "unknown escape sequence '\\B'; in double quotes a backslash starts an escape: write a DOS name in single quotes"},
        Broken{"TabInDoubleQuotes", "target = 'DAT\\BEVEZ.DAT'", "target = \"DAT\\tEVEZ.DAT\"", 15,
               "not a DOS file name inside the issue (8.3 names separated by \\); in double quotes a backslash starts an escape"},
        Broken{"LongNoDosName", "target = 'DAT\\BEVEZ.DAT'", "target = 'DAT\\BEVEZETO_ES_ELOSZO.DAT'", 15,
               "target 'DAT\\BEVEZETO_ES_ELOSZO.DAT' is not a DOS file name"},
        Broken{"BuildField", "# A small issue.\n", "[build]\nreplace = 1\n", 2, "replace must be true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// A character's column counts the characters before it in the line, escapes as they are
// written; with replace the characters CWI-2 lacks become their stand-ins, counted.
TEST(IssueSource, ACharacterIsFoundAtItsColumn) {
  const std::string head = "[issue]\ntitle_line = ";
  // Completes a valid issue, so that the character in the title is the sole problem.
  const std::string rest = "\nbackdrop = \"X \"\nsettings_file = \"X.CFG\"\n[[entry]]\nindex = 1\nmenu = 1\nkind = \"exit\"\ntitle = \"Ki\"\n";
  struct Case {
    const char* title;
    int column;
  };
  for (const Case& c : {Case{"\"ab„\"", 17}, Case{"'ő—'", 16}, Case{"\"\\u00e9\\t–\"", 23}, Case{"\"\\\"…\"", 17}}) {
    SCOPED_TRACE(c.title);
    const issues::SourceResult r = issues::ReadIssueSource(head + c.title + rest);
    // An assertion, because the lines below index problems[0].
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].at.line, 2);
    EXPECT_EQ(r.problems[0].at.column, c.column);
    EXPECT_NE(r.problems[0].reason.find("is not a CWI-2 character; write"), std::string::npos) << r.problems[0].reason;
    const issues::SourceResult replaced = issues::ReadIssueSource(head + c.title + rest, true);
    EXPECT_TRUE(replaced.problems.empty());
    EXPECT_EQ(replaced.replaced, 1);
  }
}

// The reader's own checks of a table run last: what build accepts, the reader runs.
TEST(IssueSource, ATableTheReaderCannotRunIsRefused) {
  // Both replaced lengths, 10 and 13, must match the searched texts exactly. The result has menus
  // 1 and 3 as their own parents and no entry of kind exit.
  std::string text = kSmall;
  text.replace(text.find("{ 17 = 9 }"), 10, "{ 1 = 1, 3 = 3 }");
  text.replace(text.find("kind = \"exit\""), 13, "kind = \"colour-setup\"");
  const issues::SourceResult r = issues::ReadIssueSource(text);
  EXPECT_FALSE(r.contents);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_NE(r.problems[0].reason.find("the reader cannot be left"), std::string::npos) << r.problems[0].reason;
}

TEST(IssueSource, TwentyOneEntriesInAMenu) {
  std::string text = "[issue]\ntitle_line = \"X\"\nbackdrop = \"X \"\nsettings_file = \"X.CFG\"\n";
  for (int i = 1; i <= 21; ++i)
    text += "[[entry]]\nindex = " + std::to_string(i) + "\nmenu = 1\nkind = \"exit\"\ntitle = \"x\"\n";
  const issues::SourceResult r = issues::ReadIssueSource(text);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].at.line, 5 + 20 * 5);
  EXPECT_NE(r.problems[0].reason.find("more than 20 entries"), std::string::npos);
}

}  // namespace
