// kelvarondis-tool new and build run as programs: the example source folder made into an
// issue directory that check finds clean and the reader of any issue reads; broken source
// folders, each with the error it must give and nothing written; the sample issues built
// from their source folders equal to the sample issues the build made, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "issues/catalog.h"
#include "issues/contents.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;

// Runs the tool's new and build commands as programs and judges them by exit code, message text
// and the files left on disk. Example() gives the source folder the larger tests start from; a
// test that changes it takes CopyOfExample(), edits the text by find and replace, and passes the
// result to build. PlaceOf() works out the expected LINE:COLUMN from the changed issue.toml, so
// the tables of broken input carry a piece of text instead of numbers. Tests of refusals also
// compare the output, or the tree around it, with its state before the run. Output folders come
// from ScratchDir(), which empties a folder when the same test asks for the same name again.
constexpr int kReaderTimeoutMs = 60000;

// One example source folder for the whole test program, made by `new`.
const std::string& Example() {
  // A function-local static runs the lambda at the first call, so a test program that runs several
  // tests calls `new` once, and one that needs no example does not call it. The scratch folder
  // carries the name of the test that asked first, and later tests in the same process read it
  // there.
  static const std::string dir = [] {
    // ScratchDir creates the folder it returns, and `new` refuses a folder that exists, so the
    // target has to be a name below it.
    const std::string d = kvtest::ScratchDir("build-example") + "/src";
    const auto r = RunTool({"new", d});
    // An ASSERT would not compile here, since it returns without a value. After a failure the path
    // is still handed out, and the tests that use it then fail on a missing or partial folder.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return d;
  }();
  return dir;
}

// Gives a test a folder it may change; Example() itself is shared by the tests of one process and
// has to stay as `new` made it. The copy is one level below the scratch folder, which leaves room
// beside it for links, outputs and files that must lie outside the source. The error-throwing form
// of fs::copy is used, so a failed copy ends the test.
std::string CopyOfExample(const std::string& name) {
  const std::string dir = kvtest::ScratchDir(name) + "/src";
  fs::copy(Example(), dir, fs::copy_options::recursive);
  return dir;
}

// Opens an issue in the headless reader, plays `keys` and leaves the screen in the file `dump`,
// which the caller reads afterwards. Callers expect exit code 124, the normal end here: the script
// ran out while the reader was waiting for input. A reader that hangs is killed and gives -1, so
// it cannot pass for 124.
kvtest::ProgramResult Read(const std::string& issue, const std::string& keys, const std::string& dump) {
  return kvtest::RunProgram("reader/kelvarondis",
                            {"--host=headless", "--issue=" + issue, "s", "--keys=" + keys, "--dump=" + dump},
                            kReaderTimeoutMs);
}

// Takes one issue through the whole chain: build, check, export, then the reader twice. The build
// must succeed before anything else is worth trying, so it alone is an ASSERT. The later output
// paths go through `out` and \"..\", which resolves because the build has created `out` by then.
TEST(ToolBuild, NewThenBuildThenCheckThenRead) {
  const std::string src = Example();
  const std::string out = kvtest::ScratchDir("build-scenario") + "/issue";
  const auto built = RunTool({"build", src, out});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ(built.out, "");
  const auto checked = RunTool({"check", out});
  EXPECT_EQ(checked.exit_code, 0) << checked.out;
  EXPECT_NE(checked.out.find("a new issue (Kelvarondis X.), by its contents file TARTALOM.TOC"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("all is well"), std::string::npos) << checked.out;
  // export takes the new issue's table as well.
  const std::string site = out + "/../site";
  const auto exported = RunTool({"export", out, site});
  EXPECT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  const std::string index = kvtest::ReadFile(site + "/index.html");
  for (const char* title : {"Beköszöntő", "Ködvándor : Az utolsó fogadó", "Balra igazítás"})
    EXPECT_NE(index.find(title), std::string::npos) << title;

  // The root menu lists the titles of the example; the first entry opens its article.
  const std::string menu = out + "/../menu.txt", article = out + "/../article.txt";
  // The first run stops at the root menu. The second plays the same keys and adds Enter, so a
  // failure in the second alone points to opening the article and not to reaching the menu.
  EXPECT_EQ(Read(out, "wait:30 Space wait:30", menu).exit_code, 124);
  const std::string shown = kvtest::ReadFile(menu);
  for (const char* title : {"Kelvarondis X.", "Beköszöntő", "Novellák és versek", "A szerkesztő : Téli alkony",
                            "Beállítások", "Kilépés"})
    EXPECT_NE(shown.find(title), std::string::npos) << title << "\n" << shown;
  EXPECT_EQ(Read(out, "wait:30 Space wait:30 Enter wait:5", article).exit_code, 124);
  const std::string page = kvtest::ReadFile(article);
  EXPECT_NE(page.find("Kedves Olvasó!"), std::string::npos) << page;
  EXPECT_NE(page.find("Beköszöntő"), std::string::npos) << page;  // its title on row 1
}

// An article with an attached picture: the text becomes the stem's "1", the PNG its "2",
// the 640x500 two-colour bitmap the viewer shows in the CGA mode.
TEST(ToolBuild, ArticleWithPicture) {
  // The new entry needs an index the example does not use yet, as an index used twice is an error;
  // 13 follows the example's 12. Its target ends in a two-letter extension, so adding the digit
  // gives TERKEP.DA1 and TERKEP.DA2, still within the three letters of a DOS extension. The TOML
  // literal quotes around the target keep its backslash as it is.
  const std::string src = CopyOfExample("build-attached");
  std::string toml = kvtest::ReadFile(src + "/issue.toml");
  toml += "\n[[entry]]\nindex = 13\nmenu = 2\nkind = \"article-with-picture\"\ntitle = \"A térkép\"\n"
          "target = 'DAT\\TERKEP.DA'\nsource = \"texts/vers.txt\"\npicture_source = \"pictures/alkony.png\"\n";
  kvtest::WriteFile(src + "/issue.toml", toml);
  const std::string out = kvtest::ScratchDir("build-attached-out") + "/issue";
  const auto r = RunTool({"build", src, out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Both files come from texts/vers.txt, so an attached picture must not change how the text is
  // stored.
  EXPECT_EQ(kvtest::ReadFile(out + "/DAT/TERKEP.DA1"), kvtest::ReadFile(out + "/DAT/VERS.DAT"));
  const std::string bitmap = kvtest::ReadFile(out + "/DAT/TERKEP.DA2");
  // 640 pixels at one bit each are 80 bytes a row, and 500 rows of 80 bytes make 40000. This is an
  // ASSERT because the substr below throws when the bitmap is shorter than its offset.
  ASSERT_EQ(bitmap.size(), 40000u);
  // The picture is lit in places and dark in others; the picture's 4:3 fits 640 x 480 rows
  // of 2.4 to 1, so rows below the picture (from about 200) are dark.
  EXPECT_NE(bitmap.find_first_not_of('\0'), std::string::npos);
  EXPECT_NE(bitmap.find_first_not_of('\xFF'), std::string::npos);
  // Byte 80 * 210 = 16800 is the start of row 210. The picture ends near row 480 / 2.4 = 200, so
  // ten rows are left for rounding, and the 290 rows from there to the end must be zero.
  EXPECT_EQ(bitmap.substr(80 * 210).find_first_not_of('\0'), std::string::npos);
  const auto checked = RunTool({"check", out});
  EXPECT_EQ(checked.exit_code, 0) << checked.out;
}

// An empty folder is refused too: ScratchDir has just created this one. The last check shows that
// the refusal came before anything was put into it.
TEST(ToolBuild, NewRefusesAFolderThatExists) {
  const std::string dir = kvtest::ScratchDir("build-new-exists");
  const auto r = RunTool({"new", dir});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("kelvarondis-tool new: " + dir + ": already exists"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(dir));
}

// One change to the example and the error it must cause. `from` is replaced at its first
// occurrence only, and `anchor` is also looked up by its first occurrence, so both must be long
// enough to hit the right place. With an anchor, `error` is the message after \"error: \"; with an
// empty one, `error` begins with the path below the source folder and brings its own line number.
struct Broken {
  const char* name;
  const char* file;    // in the source folder
  const char* from;    // replaced ...
  const char* to;      // ... by this
  const char* anchor;  // the error is at this text in issue.toml (after the change) ...
  int offset;          // ... this many characters into it; "" for an error of another file
  const char* error;   // a part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Broken.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

class BrokenSourceFolder : public testing::TestWithParam<Broken> {};

// "LINE:COLUMN" of the character `offset` characters after the start of `anchor` in `text`.
std::string PlaceOf(const std::string& text, const std::string& anchor, int offset) {
  // The anchor may span lines. In the TwiceIndex case it runs on to the kind of the entry, because
  // two entries have index 1 after the change and the error belongs to the picture's.
  std::size_t to = text.find(anchor);
  // This text cannot occur in the tool's message, so a wrong anchor fails the test and shows up in
  // the \"wanted:\" line.
  if (to == std::string::npos) return "(no " + anchor + ")";
  // Goes on by characters, not bytes: after one step it skips UTF-8 continuation bytes (10xxxxxx).
  // From \"Beköszöntő”\" an offset of 10 passes ten letters, which are 13 bytes because ö, ö and ő
  // take two each, and stops on the closing quote. The offset must stay within the text.
  for (int k = 0; k < offset; ++k)
    while ((static_cast<unsigned char>(text[++to]) & 0xC0) == 0x80) {
    }
  // The search starts before `to`, so a newline at `to` itself does not count as the start of its
  // line. At 0 there is nothing before, and to - 1 would wrap around to the largest index.
  const std::size_t line_start = to == 0 ? std::string::npos : text.rfind('\n', to - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  // Columns count from 1 and an accented letter is one column, whatever its bytes. In \"menu = =
  // 2\" with offset 7 the place is the second equals sign, column 8 when the line begins with
  // menu.
  std::size_t column = 1;
  for (std::size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(to), '\n')) + ":" +
         std::to_string(column);
}

// The change is made in the named file, but the expected place is read from issue.toml afterwards,
// since a fault in another file may be reported there: a bad PNG is reported at its picture_source
// or source value. The check is on a part of the message, so the tool may say more around it.
TEST_P(BrokenSourceFolder, GivesItsErrorAndWritesNothing) {
  const Broken& b = GetParam();
  const std::string src = CopyOfExample(std::string("build-broken-") + b.name);
  const std::string path = src + "/" + b.file;
  std::string text = kvtest::ReadFile(path);
  const std::size_t at = text.find(b.from);
  // Stops when the example no longer has the text to be changed; replace() at npos would throw
  // without saying which text was missing.
  ASSERT_NE(at, std::string::npos) << b.from;
  text.replace(at, std::string(b.from).size(), b.to);
  kvtest::WriteFile(path, text);
  // The file has to exist, so that the SourceOutside case is refused for where the file lies and
  // not because it is missing. The other cases do not refer to it.
  kvtest::WriteFile(src + "/../outside.txt", "Egy sor.\n");  // a text beside the folder, not in it
  std::string expected = src + b.error;
  if (b.anchor[0] != '\0')
    expected = src + "/issue.toml:" + PlaceOf(kvtest::ReadFile(src + "/issue.toml"), b.anchor, b.offset) + ": error: " + b.error;
  // Into a new directory, and into one that exists: neither gets anything.
  const std::string fresh = kvtest::ScratchDir(std::string("build-broken-out-") + b.name) + "/issue";
  const std::string old = tooltest::CopySampleIssue("issue-viii", std::string("build-broken-old-") + b.name);
  // A snapshot holds modification times as well as bytes, so rewriting a file of the old issue
  // with the same contents would also be noticed.
  const auto before = tooltest::SnapshotTree(old);
  for (const std::string& out : {fresh, old}) {
    const auto r = RunTool({"build", src, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(expected), std::string::npos) << "wanted: " << expected << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  }
  // Not even the empty output directory may be left behind.
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(tooltest::SnapshotTree(old), before);
}

// The names become test names and parts of scratch folder names, so they must be unique and made
// of letters, digits or underscores. Lengths in messages are in characters: the long title has 71,
// though its eight accented letters make it 79 bytes. The Syntax case has an empty `error`, so for
// it just the place and the word error are compared.
INSTANTIATE_TEST_SUITE_P(
    Problems, BrokenSourceFolder,
    testing::Values(
        Broken{"LongTitle", "issue.toml", "title = \"Beköszöntő\"",
               "title = \"Beköszöntő, avagy egy nagyon hosszú cím, amely már nem fér el a menüben\"",
               "\"Beköszöntő, avagy", 0, "title has 71 characters; at most 60 fit"},
        Broken{"TwiceIndex", "issue.toml", "index = 3\n", "index = 1\n", "[[entry]]\nindex = 1\nmenu = 1\nkind = \"picture\"", 0,
               "index 1 is used twice"},
        Broken{"NotDecimal", "issue.toml", "target = \"2\"", "target = \"2x\"", "\"2x\"", 0,
               "the target of a submenu entry must be a decimal number, not '2x'"},
        Broken{"EmptyMenu", "issue.toml", "target = \"2\"", "target = \"3\"", "\"3\"", 0,
               "the submenu entry leads to menu 3, which has no entries"},
        Broken{"Shares", "issue.toml", "percent = 100", "percent = 90", "[\n  { file = 'GFX", 0,
               "the title pictures' percents add up to 90, not 100"},
        Broken{"SeriesWithoutFollowers", "issue.toml", "kind = \"picture\"", "kind = \"picture-series\"",
               "'GFX\\ALKONY.PCX'", 0, "'GFX\\GFX6.PCX' has no source"},
        Broken{"MissingSource", "issue.toml", "source = \"texts/vers.txt\"", "source = \"texts/nincs.txt\"",
               "\"texts/nincs.txt\"", 0, "source 'texts/nincs.txt': No such file or directory"},
        Broken{"SourceOutside", "issue.toml", "source = \"texts/vers.txt\"", "source = \"../outside.txt\"",
               "\"../outside.txt\"", 0, "source '../outside.txt' lies outside"},
        Broken{"Syntax", "issue.toml", "menu = 2\n", "menu = = 2\n", "menu = = 2", 7, ""},
        Broken{"TextCharacter", "texts/vers.txt", "Fehér a táj", "Fehér ☃ táj", "", 0,
               "/texts/vers.txt:3:27: error: U+2603 \xE2\x80\x98☃\xE2\x80\x99 is not a CWI-2 character\n"},
        Broken{"LongTextLine", "texts/fogado.txt", "Az utolsó fogadó", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "", 0,
               "/texts/fogado.txt:1: error: the line has"},
        Broken{"NotAPicture", "pictures/alkony.png", "\x89PNG", "GIF8", "\"pictures/alkony.png\"", 0,
               "source 'pictures/alkony.png': "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolBuild, EveryProblemIsReported) {
  const std::string src = CopyOfExample("build-every-problem");
  std::string toml = kvtest::ReadFile(src + "/issue.toml");
  // The numbers are the lengths of the replaced texts: target = \"2\" is 12 characters and percent
  // = 100 is 13. When the example lacks such a text, find() gives npos and replace() throws, which
  // fails the test.
  toml.replace(toml.find("target = \"2\""), 12, "target = \"2x\"");
  toml.replace(toml.find("percent = 100"), 13, "percent = 50");
  kvtest::WriteFile(src + "/issue.toml", toml);
  const auto r = RunTool({"build", src, kvtest::ScratchDir("build-every-problem-out") + "/issue"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("not '2x'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("add up to 50"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 problems; nothing written"), std::string::npos) << r.err;
}

// One broken source folder with problems of every phase: each is said once, at its line
// and column, in one run, and the count is theirs.
TEST(ToolBuild, EveryProblemInOneRunAtItsPlace) {
  const std::string src = CopyOfExample("build-every-problem-at-its-place");
  // Like Broken, but the changes are applied together. A row with an empty `from` changes nothing:
  // it stands for a second problem brought in by the row before it, such as the closing quote of
  // the title or the missing music file, so that the number of rows equals the number of problems.
  struct Change {
    const char* file;
    const char* from;
    const char* to;
    const char* anchor;  // in issue.toml after the changes; "" for another file's problem
    int offset;
    const char* error;
  };
  // The rows are applied from top to bottom, and each `from` must still be found after the changes
  // above it. A new row must cause exactly one problem, or come with further rows for the others,
  // because the total is checked too. In the colour row, offset 9 leads from the field name to its
  // value 4, where the error is placed.
  const Change changes[] = {
      {"issue.toml", "title = \"Beköszöntő\"", "title = \"„Beköszöntő”\"", "„Beköszöntő”\"", 0,
       "title: U+201E \xE2\x80\x98„\xE2\x80\x99 is not a CWI-2 character; write \xE2\x80\x98\"\xE2\x80\x99 instead (build --replace"},
      {"issue.toml", "", "", "Beköszöntő”\"", 10, "title: U+201D"},
      {"issue.toml", "target = 'DAT\\BEKOSZ.DAT'", "target = 'DAT\\BEKOSZONTO.DAT'", "'DAT\\BEKOSZONTO.DAT'", 0,
       "target 'DAT\\BEKOSZONTO.DAT' is not a DOS file name"},
      {"issue.toml", "source = \"pictures/alkony.png\"", "source = \"pictures/nincs.png\"", "\"pictures/nincs.png\"", 0,
       "source 'pictures/nincs.png': No such file or directory"},
      {"issue.toml", "percent = 100", "percent = 90", "[\n  { file = 'GFX", 0, "the title pictures' percents add up to 90, not 100"},
      {"issue.toml", "target = \"2\"", "target = \"2x\"", "\"2x\"", 0, "the target of a submenu entry must be a decimal number, not '2x'"},
      {"issue.toml", "settings_file = \"RODO10.CFG\"", "settings_file = \"tartalom.toc\"", "\"tartalom.toc\"", 0,
       "settings_file 'tartalom.toc' is the contents file"},
      {"issue.toml", "index = 12\n", "index = 12\ncolour = 4\n", "colour = 4", 9, "[[entry]] has no field 'colour'"},
      {"issue.toml", "\n[[file]]\n", "\n[[file]]\ntarget = 'TARTALOM.TOC'\nsource = \"texts/vers.txt\"\n\n[[file]]\n",
       "'TARTALOM.TOC'", 0, "'TARTALOM.TOC' is the contents file"},
      {"issue.toml", "target = 'ZELMORI.MOD'\nsource = \"music/intro.mod\"", "target = 'ZELMORI.MODX'\nsource = \"music/nincs.mod\"",
       "'ZELMORI.MODX'", 0, "target 'ZELMORI.MODX' is not a DOS file name"},
      {"issue.toml", "", "", "\"music/nincs.mod\"", 0, "source 'music/nincs.mod': No such file or directory"},
      {"pictures/cimkep.png", "\x89PNG", "GIF8", "\"pictures/cimkep.png\"", 0, "source 'pictures/cimkep.png': not a PNG"},
      {"texts/bekosz.txt", "Kedves", "“Kedves", "", 0, "/texts/bekosz.txt:1:28: error: U+201C"},
      {"texts/fogado.txt", "Az utolsó fogadó", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "", 0,
       "/texts/fogado.txt:1: error: the line has 115 characters"},
      {"texts/vers.txt", "Fehér a táj", "Fehér \xFF táj", "", 0, "/texts/vers.txt:3:27: error: invalid UTF-8 (byte FFh)"},
  };
  for (const Change& c : changes) {
    if (c.from[0] == '\0') continue;
    const std::string path = src + "/" + c.file;
    std::string text = kvtest::ReadFile(path);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    kvtest::WriteFile(path, text);
  }
  // Read after the last change, since the changes move one another: the colour field adds one line
  // and the extra [[file]] table adds four. Places taken earlier would be off for what follows
  // them.
  const std::string toml = kvtest::ReadFile(src + "/issue.toml");
  const std::string out = kvtest::ScratchDir("build-every-problem-at-its-place-out") + "/issue";
  const auto r = RunTool({"build", src, out});
  EXPECT_EQ(r.exit_code, 1);
  for (const Change& c : changes) {
    const std::string expected = c.anchor[0] == '\0' ? src + c.error
                                                     : src + "/issue.toml:" + PlaceOf(toml, c.anchor, c.offset) + ": error: " + c.error;
    EXPECT_NE(r.err.find(expected), std::string::npos) << "wanted: " << expected << "\n" << r.err;
  }
  // The loop above proves that no expected problem is missing; the count proves that there is no
  // other. With the 15 rows here the tool must say 15 problems.
  EXPECT_NE(r.err.find(": " + std::to_string(std::size(changes)) + " problems; nothing written\n"), std::string::npos) << r.err;
  // One line for each problem and one for the summary, 16 in all, so a message printed twice or
  // broken over two lines fails here.
  EXPECT_EQ(static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n')), std::size(changes) + 1) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

// Texts as a modern editor writes them: refused with the way out named, made with
// --replace or [build] replace = true, the same issue both ways.
TEST(ToolBuild, TypographicCharactersWithAndWithoutReplace) {
  // The title gets four typographic characters and the text eight, the narrow no-break space
  // U+202F among them. These are the 12 problems of the refused build and the 4 and 8 replacements
  // counted in the build that succeeds.
  const std::string src = CopyOfExample("build-typographic");
  std::string toml = kvtest::ReadFile(src + "/issue.toml");
  const std::string title = "title = \"Beköszöntő\"";
  toml.replace(toml.find(title), title.size(), "title = \"„Beköszöntő” – …\"");
  kvtest::WriteFile(src + "/issue.toml", toml);
  kvtest::WriteFile(src + "/texts/bekosz.txt", "„Kedves Olvasó!” – írta…\n‘Idézet’ — vége\u202Fitt.\n");
  const std::string out = kvtest::ScratchDir("build-typographic-out");
  const auto refused = RunTool({"build", src, out + "/without"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("/texts/bekosz.txt:2:1: error: U+2018 \xE2\x80\x98‘\xE2\x80\x99 is not a CWI-2 character; write "
                             "\xE2\x80\x98'\xE2\x80\x99 instead (build --replace, or replace = true in [build], does)"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("/texts/bekosz.txt:2:16: error: U+202F \xE2\x80\x98\u202F\xE2\x80\x99 is not a CWI-2 character; write a space instead"),
            std::string::npos)
      << refused.err;
  // The place is written out here, so it depends on the layout of the example's issue.toml: adding
  // a line above the title changes the 58. Column 25 follows from the title line: nine characters
  // up to and including the straight quote, „ at 10, the word at 11 to 20, ” at 21, the dash at 23
  // and … at 25.
  EXPECT_NE(refused.err.find("/issue.toml:58:25: error: title: U+2026"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("12 problems; nothing written"), std::string::npos) << refused.err;

  const auto replaced = RunTool({"build", "--replace", src, out + "/option"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_NE(replaced.err.find("build: " + src + "/issue.toml: 4 characters replaced by their CWI-2 forms\n"), std::string::npos)
      << replaced.err;
  EXPECT_NE(replaced.err.find("build: " + src + "/texts/bekosz.txt: 8 characters replaced by their CWI-2 forms\n"),
            std::string::npos)
      << replaced.err;
  const auto decoded = RunTool({"decode", out + "/option/DAT/BEKOSZ.DAT"});
  EXPECT_EQ(decoded.out, "\"Kedves Olvasó!\" - írta...\n'Idézet' - vége itt.\n");
  const auto read = issues::LoadIssueContents(out + "/option");
  ASSERT_TRUE(read.contents) << read.error;
  // The loaded title is in CWI-2, where \\x94 is ö and \\x93 is ő. The dash has become a hyphen
  // and the ellipsis three full stops.
  EXPECT_EQ(read.contents->entries[0].title, "\"Bek\x94sz\x94nt\x93\" - ...");

  // Now the source folder asks for the replacement itself and the command line has no option. The
  // text must be in the example as `replace = false`, 15 characters, or replace() throws.
  toml.replace(toml.find("replace = false"), 15, "replace = true");
  kvtest::WriteFile(src + "/issue.toml", toml);
  const auto asked = RunTool({"build", src, out + "/table"});
  ASSERT_EQ(asked.exit_code, 0) << asked.err;
  // The snapshots cannot be compared whole, because the two builds have different modification
  // times. So the number of entries is compared, and then the bytes of the two files that the
  // replaced characters reach.
  EXPECT_EQ(tooltest::SnapshotTree(out + "/table").size(), tooltest::SnapshotTree(out + "/option").size());
  EXPECT_EQ(kvtest::ReadFile(out + "/table/TARTALOM.TOC"), kvtest::ReadFile(out + "/option/TARTALOM.TOC"));
  EXPECT_EQ(kvtest::ReadFile(out + "/table/DAT/BEKOSZ.DAT"), kvtest::ReadFile(out + "/option/DAT/BEKOSZ.DAT"));
}

// Hostile issue.toml files and sources, each through the real tool under a timeout that
// kills: refused with its line and nothing written, or made with every file inside OUT.
struct Hostile {
  const char* name;
  std::string toml;    // appended to a small issue that builds
  std::string text;    // its one article's text
  const char* error;   // a part of the message; "" for a build that succeeds
  bool one_line;       // the whole message is one line (refused unread)
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const Hostile kHostile[] = {
    {"DottedKey", "a" + Repeat(".a", 60000) + " = 1\n", "Egy sor.\n", "a key of more than 8 dotted parts", true},
    {"DottedHeader", "[" + Repeat("a.", 60000) + "a]\n", "Egy sor.\n", "a key of more than 8 dotted parts", true},
    {"DottedArrayOfTables", "[[" + Repeat("a.", 60000) + "a]]\n", "Egy sor.\n", "a key of more than 8 dotted parts", true},
    {"DottedKeyInInlineTable", "x = { " + Repeat("a.", 60000) + "a = 1 }\n", "Egy sor.\n", "more than 8 dotted parts", true},
    {"NestedArrays", "x = " + Repeat("[", 100000) + "\n", "Egy sor.\n", "nested more than 8 deep", true},
    {"NestedInlineTables", "x = " + Repeat("{ a = ", 5000) + "1" + Repeat(" }", 5000) + "\n", "Egy sor.\n",
     "nested more than 8 deep", true},
    {"QuotesThatEndLate", "x = [ \"\"\"a\"\"\"\" , { " + Repeat("a.", 60000) + "a = 1 } ]\n", "Egy sor.\n",
     "more than 8 dotted parts", true},
    {"Large", "# " + std::string(300000, 'x') + "\n", "Egy sor.\n", "larger than 262144 bytes", true},
    {"DotsAndBracketsInStringsAndComments",
     "# [[[[[[[[[[ a.b.c.d.e.f.g.h.i.j\n[[file]]\ntarget = 'DAT\\B.DAT'\nsource = \"b.c.d.e.f.g.h.i.j.k.txt\"\n",
     "Egy sor.\n", "", false},
    {"BackslashInDoubleQuotes", "[[file]]\ntarget = \"DAT\\B.DAT\"\nsource = \"a.txt\"\n", "Egy sor.\n",
     "20:14: error: Error while parsing string: unknown escape sequence '\\B'; in double quotes a backslash starts an "
     "escape: write a DOS name in single quotes",
     false},
    {"ContentsFileAsTarget", "[[file]]\ntarget = 'tartalom.toc'\nsource = \"a.txt\"\n", "Egy sor.\n",
     "20:10: error: 'tartalom.toc' is the contents file, which the build writes", false},
    {"SettingsFileAsTarget", "[[file]]\ntarget = 'x.cfg'\nsource = \"a.txt\"\n", "Egy sor.\n",
     "20:10: error: 'x.cfg' is the settings file", false},
    {"FileWhereAFolderGoes", "[[file]]\ntarget = 'DAT'\nsource = \"a.txt\"\n", "Egy sor.\n",
     "20:10: error: 'DAT' is a file, and 'DAT\\A.DAT' needs a folder 'DAT' (line 11)", false},
    {"ContentsFileAsFolder", "[[file]]\ntarget = 'TARTALOM.TOC\\A.DAT'\nsource = \"a.txt\"\n", "Egy sor.\n",
     "needs a folder 'TARTALOM.TOC', and that name is the contents file", false},
    {"ArticleAsIntroPicture", "[[file]]\ntarget = 'ZELMORI.PCX'\nsource = \"a.txt\"\n", "Egy sor.\n",
     "'ZELMORI.PCX' is the intro's picture: its source must be a PNG", false},
    {"MegabyteOfBadUtf8", "", std::string(1 << 20, '\xFF'), "a.txt: note: 1048566 more problems like those above not shown",
     false},
};

class HostileSource : public testing::TestWithParam<Hostile> {};

// A row without an error must build, and the others must be refused. Both kinds must leave the
// source folder as it was, including the modification times.
TEST_P(HostileSource, IsRefusedWithItsLineOrBuiltInsideOut) {
  const Hostile& h = GetParam();
  const std::string dir = kvtest::ScratchDir(std::string("build-hostile-") + h.name);
  const std::string src = dir + "/src", out = dir + "/out";
  kvtest::WriteFile(src + "/issue.toml",
                    "[issue]\ntitle_line = \"X\"\nbackdrop = \"X \"\nsettings_file = \"X.CFG\"\n\n"
                    "[[entry]]\nindex = 1\nmenu = 1\nkind = \"article\"\ntitle = \"A\"\ntarget = 'DAT\\A.DAT'\n"
                    "source = \"a.txt\"\n\n[[entry]]\nindex = 2\nmenu = 1\nkind = \"exit\"\ntitle = \"Ki\"\n" + h.toml);
  kvtest::WriteFile(src + "/a.txt", h.text);
  // Used by the row that has many dots in a file name, which shows that dots inside a string do
  // not count as parts of a key.
  kvtest::WriteFile(src + "/b.c.d.e.f.g.h.i.j.k.txt", "Még egy.\n");
  const auto before = tooltest::SnapshotTree(src);
  const auto r = RunTool({"build", src, out});
  // Checked first and as an ASSERT: a run that was killed says nothing about the message or the
  // files, and its code -2 should not be reported as a wrong exit code.
  ASSERT_NE(r.exit_code, tooltest::kTimedOut);
  EXPECT_EQ(tooltest::SnapshotTree(src), before);
  if (h.error[0] == '\0') {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> made;
    // Paths in the snapshot are relative to `dir`, so leaving out those that begin with src shows
    // what was made both in and beside OUT. The map is sorted by path, and the expected list has
    // to be in the same order. X.CFG is named in the source but is not among the files built.
    for (const auto& [path, entry] : tooltest::SnapshotTree(dir))
      if (path.rfind("src", 0) != 0) made.push_back(path);
    EXPECT_EQ(made, (std::vector<std::string>{"out", "out/DAT", "out/DAT/A.DAT", "out/DAT/B.DAT", "out/TARTALOM.TOC"}));
    return;
  }
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(h.error), std::string::npos) << r.err.substr(0, 4000);
  // Keeps the tool from repeating its input: a key of 60000 parts or a million bad bytes must
  // still give a short message.
  EXPECT_LT(r.err.size(), 4000u);
  if (h.one_line) {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileSource, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// An output that would replace a source: OUT the source folder itself, or a target that
// lands on a source in another case. Refused before anything is written.
TEST(ToolBuild, NoOutputReplacesASource) {
  const std::string dir = kvtest::ScratchDir("build-over-source");
  const std::string src = dir + "/src";
  kvtest::WriteFile(src + "/issue.toml",
                    "[issue]\ntitle_line = \"X\"\nbackdrop = \"X \"\nsettings_file = \"X.CFG\"\n\n"
                    "[[entry]]\nindex = 1\nmenu = 1\nkind = \"article\"\ntitle = \"A\"\ntarget = 'SRC\\A.TXT'\n"
                    "source = \"a.txt\"\n\n[[entry]]\nindex = 2\nmenu = 1\nkind = \"exit\"\ntitle = \"Ki\"\n");
  kvtest::WriteFile(src + "/a.txt", "Egy sor.\n");
  const auto before = tooltest::SnapshotTree(dir);
  const auto same = RunTool({"build", src, src});
  EXPECT_EQ(same.exit_code, 1);
  EXPECT_NE(same.err.find("build: " + src + ": is the source folder itself"), std::string::npos) << same.err;
  const auto over = RunTool({"build", src, dir});
  EXPECT_EQ(over.exit_code, 1);
  EXPECT_NE(over.err.find(src + "/issue.toml:11:10: error: 'SRC\\A.TXT' would be written over " + dir + "/src/a.txt"),
            std::string::npos)
      << over.err;
  EXPECT_EQ(tooltest::SnapshotTree(dir), before);
}

// SRC and OUT named as links to folders are those folders, as for any program; OUT a link
// to SRC is still SRC, a link to nothing is no folder, and inside OUT no link is followed.
TEST(ToolBuild, SourceAndOutputNamedByLinks) {
  const std::string src = CopyOfExample("build-links");
  const std::string dir = src + "/..";
  // The link targets are absolute, as ScratchDir gives absolute paths; a relative one would be
  // resolved from the folder that holds the link.
  fs::create_directory_symlink(src, dir + "/src-link");
  fs::create_directories(dir + "/real-out");
  fs::create_directory_symlink(dir + "/real-out", dir + "/out-link");
  const auto built = RunTool({"build", dir + "/src-link", dir + "/out-link"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  // symlink_status looks at the name itself without following a link there. The file must be a
  // real one in the real folder, and the link given as OUT must still be a link, not a folder put
  // in its place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/real-out/TARTALOM.TOC")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/out-link")));
  EXPECT_EQ(RunTool({"check", dir + "/out-link"}).exit_code, 0);

  fs::create_directory_symlink(src, dir + "/src-again");
  const auto same = RunTool({"build", src, dir + "/src-again"});
  EXPECT_EQ(same.exit_code, 1);
  EXPECT_NE(same.err.find("is the source folder itself"), std::string::npos) << same.err;

  fs::create_directory_symlink(dir + "/nowhere", dir + "/dangling");
  const auto dangling = RunTool({"build", src, dir + "/dangling"});
  EXPECT_EQ(dangling.exit_code, 1);
  EXPECT_NE(dangling.err.find("dangling: not a folder"), std::string::npos) << dangling.err;
  // Creating OUT through the dangling link would have made this folder.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/nowhere")));

  fs::create_directories(dir + "/out2");
  fs::create_directories(dir + "/elsewhere");
  // Here the link stands where the build needs its own folder DAT. Following it would put the
  // articles outside OUT, so the build must refuse, and the folder behind the link must stay
  // empty.
  fs::create_directory_symlink(dir + "/elsewhere", dir + "/out2/DAT");
  const auto inside = RunTool({"build", src, dir + "/out2"});
  EXPECT_EQ(inside.exit_code, 1);
  EXPECT_NE(inside.err.find("is not a folder (a file or a link stands there)"), std::string::npos) << inside.err;
  EXPECT_TRUE(fs::is_empty(dir + "/elsewhere"));
}

// The sample issues from their source folders, into copies of their pictures and intro
// files (which the build paints, so they are targets that already exist).
TEST(ToolBuild, SampleIssuesBuiltBothWaysAreEqual) {
  for (const auto& [id, issue] : {std::pair{issues::IssueId::Ix, "ix"}, {issues::IssueId::Viii, "viii"}}) {
    SCOPED_TRACE(issue);
    const std::string sample = std::string(KV_BUILD_DIR) + "/issue-" + issue;
    const std::string out = kvtest::ScratchDir(std::string("build-sample-") + issue) + "/issue";
    fs::create_directories(out);
    // The articles, the contents file and the settings file are left out of the copy. Copied files
    // would make the comparisons below hold even if the build wrote nothing.
    for (const auto& e : fs::directory_iterator(sample))
      if (e.path().filename() != "DAT" && e.path().filename() != "TARTALOM.TOC" && e.path().extension() != ".CFG")
        fs::copy(e.path(), out + "/" + e.path().filename().string(), fs::copy_options::recursive);
    const std::string data = std::string(KV_SOURCE_DIR) + "/data";
    const auto r = RunTool({"build", "--root=" + data, data + "/" + issue, out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int articles = 0;
    for (const auto& e : fs::directory_iterator(sample + "/DAT")) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(kvtest::ReadFile(out + "/DAT/" + name), kvtest::ReadFile(e.path().string())) << name;
      ++articles;
    }
    // Guards the loop above, which would pass without comparing anything if the sample's DAT
    // folder were empty. With the next check it also shows that the build added no file of its
    // own: both folders hold 37 entries.
    EXPECT_EQ(articles, 37);
    EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(out + "/DAT"), fs::directory_iterator())), articles);
    const std::string toc = kvtest::ReadFile(out + "/TARTALOM.TOC");
    EXPECT_EQ(toc, kvtest::ReadFile(sample + "/TARTALOM.TOC"));
    // A third way to the same bytes: the contents table kept in the program, written out in
    // memory, must equal both the file just built and the sample's.
    const std::vector<std::uint8_t> compiled = issues::WriteContents(issues::CatalogContents(id));
    EXPECT_EQ(toc, std::string(compiled.begin(), compiled.end()));
  }
}

}  // namespace
