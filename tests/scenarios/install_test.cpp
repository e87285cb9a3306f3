// cmake --install into a scratch prefix: the programs, the sample issues, the man pages
// and the desktop entry land where they belong, and an installed reader started where
// there is no issue opens the installed sample issue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;

namespace {

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new std::string(kvtest::ScratchDir("install"));
    prefix_ = new std::string(*scratch_ + "/prefix");
    const auto r = kvtest::RunProgram("/usr/bin/cmake", {"--install", KV_BUILD_DIR, "--prefix", *prefix_});
    install_result_ = new kvtest::ProgramResult(r);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*scratch_, ec);
    delete scratch_;
    delete prefix_;
    delete install_result_;
  }
  void SetUp() override { ASSERT_EQ(install_result_->exit_code, 0) << install_result_->out << install_result_->err; }

  // Runs an installed program from an empty directory, with a home of its own.
  kvtest::ProgramResult RunInstalled(const std::string& program, const std::vector<std::string>& args) {
    const std::string empty = *scratch_ + "/empty-" + program;
    fs::create_directories(empty);
    const std::string home = *scratch_ + "/home";
    fs::create_directories(home);
    const fs::path here = fs::current_path();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::current_path(empty);
    auto r = kvtest::RunProgram(*prefix_ + "/bin/" + program, args);
    fs::current_path(here);
    return r;
  }

  static std::string* scratch_;
  static std::string* prefix_;
  static kvtest::ProgramResult* install_result_;
};

std::string* Installed::scratch_ = nullptr;
std::string* Installed::prefix_ = nullptr;
kvtest::ProgramResult* Installed::install_result_ = nullptr;

TEST_F(Installed, EverythingIsInItsPlace) {
  const std::string p = *prefix_;
  for (const char* exe : {"kelvarondis9", "kelvarondis8", "kelvarondis", "kelvarondis-intro", "kelvarondis-tool"}) {
    SCOPED_TRACE(exe);
    EXPECT_EQ(access((p + "/bin/" + exe).c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(p + "/share/man/man1/" + exe + ".1"));
  }
  for (const char* file : {"issue-ix/DAT/BEVEZ.DAT", "issue-ix/GFX/GFX4.PCX", "issue-ix/ZELMORI.MOD",
                           "issue-ix/ZELMORI.PCX", "issue-ix/TARTALOM.TOC", "issue-viii/DAT/BEVEZ.DAT", "issue-viii/ZELMORI.MOD",
                           "issue-viii/TARTALOM.TOC"})
    EXPECT_TRUE(fs::is_regular_file(p + "/share/kelvarondis/" + file)) << file;
  EXPECT_TRUE(fs::is_regular_file(p + "/share/icons/hicolor/scalable/apps/kelvarondis.svg"));
  // The installed issues are whole: the tool finds nothing wrong with them.
  EXPECT_EQ(kvtest::RunProgram(p + "/bin/kelvarondis-tool", {"check", p + "/share/kelvarondis/issue-ix"}).exit_code, 0);
  EXPECT_EQ(kvtest::RunProgram(p + "/bin/kelvarondis-tool",
                               {"check", p + "/share/kelvarondis/issue-viii", "--issue=viii"})
                .exit_code,
            0);
}

// The build's bin/ holds every program the install puts in bin/, each reaching the
// program itself (the README's commands run them from there).
TEST_F(Installed, TheBuildsBinHoldsEveryInstalledProgram) {
  int programs = 0;
  for (const auto& e : fs::directory_iterator(*prefix_ + "/bin")) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    ++programs;
    const std::string link = std::string(KV_BUILD_DIR) + "/bin/" + name;
    EXPECT_EQ(access(link.c_str(), X_OK), 0);
    const auto r = kvtest::RunProgram(link, {"--version"}, 30000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
  }
  EXPECT_GE(programs, 5);
}

// An installed program finds its sample issue from its own place: no path of the source or
// build tree is in it (not in its strings, not in its debug information).
TEST_F(Installed, ProgramsCarryNoPathOfTheBuild) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer names every module by its full source path in the globals it
  // registers; a sanitizer build is for tests only and is never installed.
  GTEST_SKIP() << "a sanitizer build carries its source paths by design";
#endif
  for (const char* exe : {"kelvarondis9", "kelvarondis8", "kelvarondis", "kelvarondis-intro", "kelvarondis-tool"}) {
    SCOPED_TRACE(exe);
    const std::string bytes = kvtest::ReadFile(*prefix_ + "/bin/" + exe);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(KV_SOURCE_DIR), std::string::npos);
    EXPECT_EQ(bytes.find(KV_BUILD_DIR), std::string::npos);
  }
}

// A desktop entry for each reader and the intro: it starts the installed program in a
// window (the readers in colour, without the start-up question), and names the window's
// class, so that a dock shows the entry's icon for the running window.
TEST_F(Installed, DesktopEntriesStartTheInstalledPrograms) {
  const struct {
    const char* entry;
    const char* exec;
  } cases[] = {
      {"kelvarondis9", "kelvarondis9 --host=sdl S"},
      {"kelvarondis8", "kelvarondis8 --host=sdl S"},
      {"kelvarondis-intro", "kelvarondis-intro --host=sdl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    std::istringstream entry(kvtest::ReadFile(*prefix_ + "/share/applications/" + c.entry + ".desktop"));
    std::string line, exec, icon, type, wm_class;
    bool group = false;
    while (std::getline(entry, line)) {
      if (line == "[Desktop Entry]") group = true;
      if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
      if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
      if (line.rfind("Type=", 0) == 0) type = line.substr(5);
      if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(15);
    }
    EXPECT_TRUE(group);
    EXPECT_EQ(type, "Application");
    EXPECT_EQ(icon, "kelvarondis");
    EXPECT_EQ(exec, c.exec);
    const std::string program = exec.substr(0, exec.find(' '));
    EXPECT_EQ(wm_class, program);  // the window host's WM_CLASS is the program's name
    EXPECT_EQ(access((*prefix_ + "/bin/" + program).c_str(), X_OK), 0);
  }
  EXPECT_EQ(access((*prefix_ + "/share/icons/hicolor/scalable/apps/kelvarondis.svg").c_str(), R_OK), 0);
}

// The installed pages list the options each program takes, as --help does.
TEST_F(Installed, ManPagesListEachProgramsOptions) {
  const std::string reader = kvtest::ReadFile(*prefix_ + "/share/man/man1/kelvarondis9.1");
  const std::string intro = kvtest::ReadFile(*prefix_ + "/share/man/man1/kelvarondis-intro.1");
  for (const char* option : {"\\-\\-printer", "\\-\\-wheel", "\\-\\-filter", "\\-\\-issue"})
    EXPECT_NE(reader.find(option), std::string::npos) << option;
  EXPECT_EQ(intro.find("\\-\\-printer"), std::string::npos);
  EXPECT_NE(intro.find("\\-\\-no\\-sound"), std::string::npos);
  EXPECT_EQ(reader.find("@OPTIONS@"), std::string::npos);
}

TEST_F(Installed, ManPagesFormatWithoutWarnings) {
  if (access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"kelvarondis9", "kelvarondis8", "kelvarondis", "kelvarondis-intro", "kelvarondis-tool"}) {
    const auto r = kvtest::RunProgram("/usr/bin/groff", {"-man", "-Tutf8", "-ww", "-z",
                                                         *prefix_ + "/share/man/man1/" + page + ".1"});
    EXPECT_EQ(r.exit_code, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

// As man shows them where no locale is set (LANG unset: the C locale, plain ASCII): every
// character a page asks for has a form there, so groff warns about none.
TEST_F(Installed, ManPagesShowInTheCLocaleWithoutWarnings) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed";
  for (const char* page : {"kelvarondis9", "kelvarondis8", "kelvarondis", "kelvarondis-intro", "kelvarondis-tool"}) {
    const auto r = kvtest::RunProgram("/usr/bin/env", {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LC_CTYPE", "LANG=",
                                                       "MANWIDTH=80", "/usr/bin/man", "-l",
                                                       *prefix_ + "/share/man/man1/" + page + ".1"},
                                      60000);
    EXPECT_EQ(r.exit_code, 0) << page << r.err;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
  }
}

// The installed tool's web verb takes the web reader installed beside it (the package
// kelvarondis-web, or cmake --install after the browser build); where there is none, it
// names the package that holds one.
TEST_F(Installed, WebVerbTakesTheInstalledWebReader) {
  const std::string p = *prefix_;
  const std::string tool = p + "/bin/kelvarondis-tool";
  const std::string issue = p + "/share/kelvarondis/issue-ix";
  const std::string web = p + "/share/kelvarondis/web";
  if (fs::is_regular_file(web + "/reader.html")) {
    const auto r = kvtest::RunProgram(tool, {"web", issue, *scratch_ + "/site"}, 60000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const char* file : {"index.html", "issue/DAT/BEVEZ.DAT", "issue/TARTALOM.TOC"})
      EXPECT_TRUE(fs::is_regular_file(*scratch_ + "/site/" + file)) << file;
    int programs = 0;
    for (const auto& e : fs::directory_iterator(*scratch_ + "/site")) programs += e.path().extension() == ".wasm";
    EXPECT_EQ(programs, 1);
    fs::remove_all(web);
  }
  const auto r = kvtest::RunProgram(tool, {"web", issue, *scratch_ + "/no-site"}, 60000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("install the package kelvarondis-web"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(*scratch_ + "/no-site"));
}

// The installed readers open their installed sample issue, not the build tree's: the
// installed first article is given a text of its own.
TEST_F(Installed, ReaderWithoutAnIssueOpensTheInstalledSample) {
  struct Case {
    const char* program;
    const char* issue;
    const char* keys;
  };
  for (const Case& c : {Case{"kelvarondis9", "issue-ix", "--keys=wait:30 Space wait:30 Enter wait:5"},
                        Case{"kelvarondis8", "issue-viii", "--keys=Enter wait:5"},
                        Case{"kelvarondis", "issue-ix", "--keys=wait:30 Space wait:30 Enter wait:5"}}) {
    SCOPED_TRACE(c.program);
    const std::string marker = std::string("Telepitett mintaszam: ") + c.issue;
    kvtest::WriteFile(*prefix_ + "/share/kelvarondis/" + c.issue + "/DAT/BEVEZ.DAT",
                      tooltest::StoredLine(marker) + "\r\n");
    const std::string dump = *scratch_ + "/" + c.program + ".txt";
    const auto r = RunInstalled(c.program, {"--host=headless", "s", c.keys, "--dump=" + dump});
    EXPECT_EQ(r.exit_code, 124) << r.err;
    EXPECT_NE(kvtest::ReadFile(dump).find(marker), std::string::npos) << kvtest::ReadFile(dump);
  }
}

TEST_F(Installed, IntroWithoutAnIssueUsesTheInstalledFiles) {
  // The installed picture taken away: the intro plays the installed module and then stops
  // on the missing picture with DOS error 2, which the build tree's sample would not do.
  const std::string dump = *scratch_ + "/intro.txt";
  const auto whole = RunInstalled("kelvarondis-intro", {"--host=headless", "--keys=wait:20", "--dump=" + dump});
  EXPECT_EQ(whole.exit_code, 124) << whole.err;
  ASSERT_TRUE(fs::remove(*prefix_ + "/share/kelvarondis/issue-ix/ZELMORI.PCX"));
  const auto missing = RunInstalled("kelvarondis-intro", {"--host=headless", "--keys=wait:20", "--dump=" + dump});
  EXPECT_EQ(missing.exit_code, 2) << missing.err;
  EXPECT_NE(missing.err.find("ZELMORI.PCX"), std::string::npos) << missing.err;
}

}  // namespace
