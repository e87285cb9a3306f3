// kelvarondis-tool web, run as a program on copies of the sample issues, with a stand-in
// web reader (the page template and the programs' files), so that no browser build is
// needed: what lands in OUT, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "issues/contents.h"
#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;
using tooltest::kTool;

namespace {

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A name as the page's list has it: a JSON string with & < > as \u escapes (the sample
// issue has "HIRD&ES.DAT").
std::string Listed(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // Only & is turned into its escape. A name with a quote, a backslash, < or > would not match
    // the page through this helper; the tests that use such names spell out the expected text
    // themselves.
    if (c == '&') out += "\\u0026";
    else out += c;
  }
  return out + "\"";
}

// A scratch folder with a copy of a sample issue and a web reader as scripts/build-web.sh
// leaves it, each program's files holding its name.
struct Scene {
  // issue and reader both lie inside dir, and the tests put their output folder there too, beside
  // them.
  std::string dir, issue, reader;
};
Scene MakeScene(const std::string& scratch, const std::string& sample = "issue-ix") {
  Scene s;
  s.dir = kvtest::ScratchDir(scratch);
  s.issue = s.dir + "/" + sample;
  // The tests change the issue, so they work on a copy. Without recursive, subfolders such as GFX
  // and DAT would be missing from it; and as no overwrite option is given, a file already at the
  // target would be an error.
  fs::copy(std::string(KV_BUILD_DIR) + "/" + sample, s.issue, fs::copy_options::recursive);
  s.reader = s.dir + "/reader";
  // From here to the end of the function dir is the reader's folder, not s.dir.
  const std::string& dir = s.reader;
  fs::create_directories(dir);
  // The title stands in three places: as element text, inside an attribute, and between doubled @
  // signs. @@@TITLE@@@ reads as @@, @TITLE@, @@ and must come out as the title between two single
  // @.
  kvtest::WriteFile(dir + "/reader.html",
                    "<title>@TITLE@</title><p aria-label=\"@TITLE@\">@@@TITLE@@@</p>"
                    "<script type=\"application/json\">@CONFIG@</script><script src=\"@PROGRAM@.js\"></script>");
  kvtest::WriteFile(dir + "/reader.css", "reader.css");
  // Each file's content is its own name, so reading a file back from the output tells which
  // program it was copied from.
  for (const char* p : {"kelvarondis9", "kelvarondis8", "kelvarondis", "kelvarondis-intro"})
    for (const char* ext : {".js", ".wasm"}) kvtest::WriteFile(dir + "/" + p + ext, std::string(p) + ext);
  return s;
}

// The sample issue's contents file, under another name: a new issue.
void NameIssue(const std::string& issue, const std::string& utf8) {
  const std::string toc = issue + "/TARTALOM.TOC";
  const std::string bytes = kvtest::ReadFile(toc);
  issues::ContentsResult read =
      issues::ReadContents({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // A failed ASSERT returns from this helper only; the calling test runs on with the issue under
  // its old name.
  ASSERT_TRUE(read.contents) << read.error;
  // The conversion's result is used directly, so utf8 must hold only characters that CWI-2 has.
  read.contents->name = *cwi2::FromUtf8(utf8);
  const std::vector<std::uint8_t> written = issues::WriteContents(*read.contents);
  kvtest::WriteFile(toc, std::string(written.begin(), written.end()));
}

kvtest::ProgramResult Web(const std::vector<std::string>& args) {
  std::vector<std::string> all{"web"};
  all.insert(all.end(), args.begin(), args.end());
  return kvtest::RunProgram(kTool, all, 30000);
}

TEST(ToolWeb, TheSiteHoldsTheReaderThePageAndEveryFileOfTheIssue) {
  struct Case {
    const char* issue;
    std::vector<std::string> options;
    const char* program;
    const char* title;
  };
  const Case cases[] = {
      {"issue-ix", {}, "kelvarondis9", "Kelvarondis IX"},
      {"issue-viii", {"--issue=viii"}, "kelvarondis8", "Kelvarondis VIII"},
      {"issue-ix", {"--intro"}, "kelvarondis-intro", "Kelvarondis IX intro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // Named after the program, not the issue: issue-ix comes up twice in the table, and each case
    // needs a folder of its own.
    const std::string scratch = std::string("web-site-") + c.program;
    const Scene scene = MakeScene(scratch, c.issue);
    const std::string& reader = scene.reader;
    const std::string& issue = scene.issue;
    const std::string out = scene.dir + "/site";
    std::vector<std::string> args{issue, out, "--web-reader=" + reader};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = Web(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kvtest::ReadFile(out + "/" + c.program + ".js"), std::string(c.program) + ".js");
    EXPECT_EQ(kvtest::ReadFile(out + "/" + c.program + ".wasm"), std::string(c.program) + ".wasm");
    const std::string index = kvtest::ReadFile(out + "/index.html");
    EXPECT_TRUE(Contains(index, std::string("<title>") + c.title + "</title>"));
    EXPECT_TRUE(Contains(index, std::string("<script src=\"") + c.program + ".js\">"));
    // Every file of the issue, unchanged under issue/, and named in the page's list.
    int files = 0;
    // The walk goes over the source issue, so a file that never reached the output is still asked
    // for, both under issue/ and in the page.
    for (const auto& e : fs::recursive_directory_iterator(issue)) {
      if (!e.is_regular_file()) continue;
      // The path relative to the issue, with forward slashes (as in "GFX/GFX8.PCX"), is the form
      // used both in the list and below issue/.
      const std::string rel = fs::relative(e.path(), issue).generic_string();
      EXPECT_EQ(kvtest::ReadFile(out + "/issue/" + rel), kvtest::ReadFile(e.path().string())) << rel;
      EXPECT_TRUE(Contains(index, Listed(rel))) << rel;
      ++files;
    }
    // Guards the loop above: with an empty issue folder it would check nothing and pass.
    EXPECT_GT(files, 10);
    // The template itself is not part of the site; index.html, filled in from it, takes its place,
    // while the style sheet is copied as it is.
    EXPECT_FALSE(fs::exists(out + "/reader.html"));
    EXPECT_EQ(kvtest::ReadFile(out + "/reader.css"), "reader.css");
  }
}

// An issue made with the tool, with a contents file of its own: the reader of any issue.
TEST(ToolWeb, ANewIssueGetsTheReaderOfAnyIssue) {
  const Scene scene = MakeScene("web-new");
  // The copy is still issue IX in its other files, and no option is given, so the new name in the
  // contents file is what moves the choice from kelvarondis9 to kelvarondis.
  NameIssue(scene.issue, "Próbaszám");
  const std::string out = scene.dir + "/site";
  const auto r = Web({scene.issue, out, "--web-reader=" + scene.reader});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(kvtest::ReadFile(out + "/kelvarondis.wasm"), "kelvarondis.wasm");
  const std::string index = kvtest::ReadFile(out + "/index.html");
  EXPECT_TRUE(Contains(index, "<title>Próbaszám</title>")) << index.substr(0, 200);
  EXPECT_TRUE(Contains(index, "<script src=\"kelvarondis.js\">"));
}

TEST(ToolWeb, NamesThatCouldEndThePageScriptAreEscapedAndLinksAreLeftOut) {
  const Scene scene = MakeScene("web-names");
  const std::string& reader = scene.reader;
  const std::string& issue = scene.issue;
  // The slash in the name makes this a folder "<" holding a file script><b>".TXT; joined again as
  // a relative path, the two spell a closing script tag.
  kvtest::WriteFile(issue + "/</script><b>\".TXT", "x");
  fs::create_symlink("/etc/passwd", issue + "/PASSWD.TXT");
  // Opening a pipe to read it would wait for a writer, so the tool has to tell it by its type and
  // not by trying to copy it.
  ASSERT_EQ(::mkfifo((issue + "/PIPE").c_str(), 0600), 0);
  const std::string out = scene.dir + "/site";
  const auto r = Web({issue, out, "--web-reader=" + reader});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string index = kvtest::ReadFile(out + "/index.html");
  // The template has closing script tags of its own, so the check looks for the tag together with
  // the <b> that only the file name brings.
  EXPECT_FALSE(Contains(index, "</script><b>"));
  EXPECT_TRUE(Contains(index, "\\u003c/script\\u003e\\u003cb\\u003e\\\".TXT"));
  EXPECT_EQ(kvtest::ReadFile(out + "/issue/</script><b>\".TXT"), "x");
  // symlink_status looks at the entry itself; plain exists would follow a link and report a
  // dangling one as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/issue/PASSWD.TXT")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/issue/PIPE")));
  EXPECT_TRUE(Contains(r.err, "PASSWD.TXT: left out: not a plain file")) << r.err;
  EXPECT_TRUE(Contains(r.err, "PIPE: left out: not a plain file")) << r.err;
}

// A hostile issue name and file names: each value escaped for where it stands, none read
// again for placeholders (the template is filled in one pass).
TEST(ToolWeb, TheTemplateIsFilledOnceWithEachValueEscapedForItsPlace) {
  const Scene scene = MakeScene("web-inject");
  // The name mixes placeholders with characters special to HTML and to JSON. A second pass over
  // the filled page would replace the @TITLE@ and @CONFIG@ that came in with it.
  NameIssue(scene.issue, "@TITLE@\"+alert(1)+\"<i>&'@CONFIG@");
  kvtest::WriteFile(scene.issue + "/@PROGRAM@", "p");
  kvtest::WriteFile(scene.issue + "/@CONFIG@", "c");
  kvtest::WriteFile(scene.issue + "/line\u2028sep", "l");
  const std::string out = scene.dir + "/site";
  const auto r = Web({scene.issue, out, "--web-reader=" + scene.reader});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string index = kvtest::ReadFile(out + "/index.html");
  // One expected form serves both element text and attribute, since quotes are escaped in both;
  // the @ signs stay as they are.
  const std::string html = "@TITLE@&quot;+alert(1)+&quot;&lt;i&gt;&amp;&#39;@CONFIG@";
  EXPECT_TRUE(Contains(index, "<title>" + html + "</title>")) << index.substr(0, 300);
  EXPECT_TRUE(Contains(index, "aria-label=\"" + html + "\""));
  EXPECT_TRUE(Contains(index, "<p aria-label=\"" + html + "\">@" + html + "@</p>")) << "@@ is one @";
  EXPECT_TRUE(Contains(index, "\"title\":\"@TITLE@\\\"+alert(1)+\\\"\\u003ci\\u003e\\u0026'@CONFIG@\"")) << index;
  EXPECT_TRUE(Contains(index, "\"@PROGRAM@\"")) << "a file named @PROGRAM@ is listed as itself";
  EXPECT_TRUE(Contains(index, "\"@CONFIG@\""));
  EXPECT_TRUE(Contains(index, "\"line\\u2028sep\""));
  // U+2028 is a line separator, and must be in the page only as the six characters of its escape,
  // never raw.
  EXPECT_FALSE(Contains(index, "\u2028"));
  EXPECT_EQ(kvtest::ReadFile(out + "/issue/@PROGRAM@"), "p");
}

TEST(ToolWeb, AnOutputThatHoldsSomethingIsLeftAlone) {
  const Scene scene = MakeScene("web-out");
  const std::string& reader = scene.reader;
  const std::string& issue = scene.issue;
  const std::string& scratch = scene.dir;
  // A folder with a file in it, a plain file, and a link: refused, untouched.
  fs::create_directories(scratch + "/full");
  kvtest::WriteFile(scratch + "/full/keep.txt", "keep");
  kvtest::WriteFile(scratch + "/file", "file");
  // The link's target is empty, so a tool that followed the link would take it for a usable folder
  // and fill it; the check on elsewhere below would show that.
  fs::create_directories(scratch + "/elsewhere");
  fs::create_directory_symlink(scratch + "/elsewhere", scratch + "/link");
  for (const char* name : {"full", "file", "link"}) {
    SCOPED_TRACE(name);
    const auto r = Web({issue, scratch + "/" + name, "--web-reader=" + reader});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "exists and is not an empty folder")) << r.err;
  }
  EXPECT_EQ(kvtest::ReadFile(scratch + "/full/keep.txt"), "keep");
  EXPECT_EQ(kvtest::ReadFile(scratch + "/file"), "file");
  EXPECT_TRUE(fs::is_empty(scratch + "/elsewhere"));
  // An empty folder is filled; nothing is left beside it.
  fs::create_directories(scratch + "/empty");
  const auto r = Web({issue, scratch + "/empty", "--web-reader=" + reader});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(scratch + "/empty/index.html"));
  // Looks only at the entries directly in the scratch folder, where a half-built site under a
  // temporary name would stand next to the finished one.
  for (const auto& e : fs::directory_iterator(scratch))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(ToolWeb, UsageAndAMissingReader) {
  const Scene scene = MakeScene("web-usage");
  const std::string& issue = scene.issue;
  const std::string out = scene.dir + "/site";
  // A reader whose page asks for a value the tool does not have.
  const std::string damaged = scene.dir + "/damaged";
  // The whole reader is copied and only its page replaced, so the unknown placeholder is the one
  // thing wrong with it.
  fs::copy(scene.reader, damaged, fs::copy_options::recursive);
  kvtest::WriteFile(damaged + "/reader.html", "<title>@NAME@</title>");
  // Exit code 2 is for arguments that are wrong in themselves, 1 for a reader that cannot be used.
  // The cases with 2 name no reader, so their messages must not depend on one.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* message;
  } cases[] = {
      {{}, 2, "Usage: kelvarondis-tool web"},
      {{issue}, 2, "an issue directory and an output folder are needed"},
      {{issue, out, "--issue=x"}, 2, "--issue must be ix or viii"},
      {{issue, out, "--frobnicate"}, 2, "unknown option --frobnicate"},
      {{issue + "/DAT/BEVEZ.DAT", out}, 2, "is not a directory"},
      {{issue, out, "--web-reader=" + issue}, 1, "no web reader in"},
      {{issue, out, "--web-reader=" + damaged}, 1, "not the web reader's page (page template: no value for @NAME@)"},
  };
  for (const auto& c : cases) {
    const auto r = Web(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    // All cases share one output path, which works because none of them may create it.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
