/*
 * Command lines, sample environments and scratch directories go in here, and the parsed options,
 * the chosen host and the help text are checked against expected values. Two program descriptions,
 * one for the reader and one for the intro, run through the same functions, so that an option
 * accepted for one program and refused for the other shows up. Parsing leaves the host empty when
 * none is asked for; a separate choice then fills it from the environment. Some tests change the
 * process's current directory or environment variables, which the other tests share, so they put
 * them back at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "hosts/launch/launch.h"
#include "tests/support/machine_fixture.h"

namespace {

// The fourth string names a directory that must not exist. Defaults expects a path ending in
// /share/kelvarondis/sample-issue, which this string does not, so the test shows that the parser
// settled on another place.
const launch::ProgramInfo kReader{"kelvarondis9", "Kelvarondis IX", "KELVAR9", "/nonexistent/sample-issue",
                                  "the magazine reader", "  M, m    monochrome\n", true};
// The last member is the value later handed to cli::ManOptions to pick the intro's rows; kReader
// leaves it out. In the table below --printer, --no-mouse and --wheel are unknown options with
// this description.
const launch::ProgramInfo kIntro{"kelvarondis-intro", "Kelvarondis IX intro", "INTRO", "/nonexistent/sample-issue",
                                 "the intro", "", false, launch::kIntroProgram};

// Parses into fresh options, so nothing carries over from an earlier call. A refused command line
// is reported with its error text, but the options are still returned and the caller goes on: the
// fatal ASSERT macros need a void function and cannot be used here.
launch::Options Parse(std::vector<std::string> args, const launch::ProgramInfo& info = kReader) {
  launch::Options o;
  std::string error;
  EXPECT_TRUE(launch::ParseOptions(args, info, o, error)) << error;
  return o;
}

TEST(LaunchOptions, Defaults) {
  launch::Options o = Parse({});
  EXPECT_EQ(o.host, "");
  // The build directory holds no DAT: the sample issue's place beside the executable.
  EXPECT_THAT(o.machine.issue_dir, testing::EndsWith("/share/kelvarondis/sample-issue"));
  EXPECT_EQ(o.machine.adapter, pc::Adapter::Colour);
  EXPECT_TRUE(o.machine.mouse_installed);
  EXPECT_TRUE(o.machine.sound);
  EXPECT_EQ(o.machine.printer, "");
  EXPECT_EQ(o.machine.program_name, "KELVAR9");
  EXPECT_TRUE(o.machine.args.empty());
  EXPECT_EQ(o.keys, "");
  // A value the command line cannot give: --max-frames=-1 is an error in the table below.
  EXPECT_EQ(o.max_frames, -1);
  EXPECT_EQ(o.scale, 0);
  EXPECT_TRUE(o.aspect);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
}

// Every option in both of its forms, and the errors: one row per command line.
TEST(LaunchOptions, TheTable) {
  using testing::ElementsAre;
  const std::string issue = kvtest::ScratchDir("launch-issue");
  using Check = void (*)(const launch::Options&, const std::string& issue);
  const struct {
    std::vector<std::string> args;
    const launch::ProgramInfo* info;
    const char* error;  // nullptr: parses
    // A plain function pointer, so the lambdas cannot capture anything; the issue directory
    // reaches them as a parameter. Null in a row that parses means that success alone is checked.
    Check check;
  } cases[] = {
      {{"--host=headless"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.host, "headless"); }},
      {{"--host", "tty"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.host, "tty"); }},
      {{"--issue=%I"}, &kReader, nullptr, [](const launch::Options& o, const std::string& d) { EXPECT_EQ(o.machine.issue_dir, d); }},
      {{"--issue", "%I"}, &kIntro, nullptr, [](const launch::Options& o, const std::string& d) { EXPECT_EQ(o.machine.issue_dir, d); }},
      {{"--adapter=mono"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.adapter, pc::Adapter::Mono); }},
      {{"--adapter", "both"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.adapter, pc::Adapter::Both); }},
      {{"--no-mouse", "--no-sound"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) {
         EXPECT_FALSE(o.machine.mouse_installed);
         EXPECT_FALSE(o.machine.sound);
       }},
      {{"--printer", "lp"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.printer, "lp"); }},
      {{"--printer=/tmp/p.txt"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.printer, "/tmp/p.txt"); }},
      {{"--keys", "Enter Esc", "--dump", "out.png"}, &kIntro, nullptr, [](const launch::Options& o, const std::string&) {
         EXPECT_EQ(o.keys, "Enter Esc");
         EXPECT_EQ(o.dump_path, "out.png");
       }},
      {{"--keys="}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.keys, ""); }},
      {{"--script=s.txt", "--max-frames", "700", "--audio-out=a.wav"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) {
         EXPECT_EQ(o.script_path, "s.txt");
         EXPECT_EQ(o.max_frames, 700);
         EXPECT_EQ(o.audio_out, "a.wav");
       }},
      {{"--scale", "3", "--aspect=off", "--fullscreen"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) {
         EXPECT_EQ(o.scale, 3);
         EXPECT_FALSE(o.aspect);
         EXPECT_TRUE(o.fullscreen);
       }},
      {{"--filter=nearest", "--shot", "raw"}, &kIntro, nullptr, [](const launch::Options& o, const std::string&) {
         EXPECT_EQ(o.filter, launch::Filter::Nearest);
         EXPECT_TRUE(o.shot_raw);
       }},
      {{"--filter", "linear"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.filter, launch::Filter::Linear); }},
      {{"--wheel=5"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.wheel_keys, 5); }},
      {{"--wheel", "0"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_EQ(o.machine.wheel_keys, 0); }},
      {{"--help"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_TRUE(o.help); }},
      {{"-h"}, &kIntro, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_TRUE(o.help); }},
      {{"--version"}, &kIntro, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_TRUE(o.version); }},
      // Every other argument is the DOS command line, in order; the intro ignores its own.
      {{"m"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_THAT(o.machine.args, ElementsAre("m")); }},
      {{"S", "--no-mouse", "x"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_THAT(o.machine.args, ElementsAre("S", "x")); }},
      {{"--", "--help", "-h"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) {
         // After -- even known options are plain arguments, and the -- itself is dropped.
         EXPECT_THAT(o.machine.args, ElementsAre("--help", "-h"));
         EXPECT_FALSE(o.help);
       }},
      {{"-", "/M", "-x"}, &kReader, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_THAT(o.machine.args, ElementsAre("-", "/M", "-x")); }},
      {{"foo", "M"}, &kIntro, nullptr, [](const launch::Options& o, const std::string&) { EXPECT_THAT(o.machine.args, ElementsAre("foo", "M")); }},
      {{"--", "x"}, &kIntro, nullptr, nullptr},
      // Errors.
      {{"--bogus"}, &kReader, "unknown option --bogus", nullptr},
      {{"--bogus=1"}, &kReader, "unknown option --bogus", nullptr},
      {{"--printer=lp"}, &kIntro, "unknown option --printer", nullptr},   // the intro prints nothing
      {{"--no-mouse"}, &kIntro, "unknown option --no-mouse", nullptr},    // nor reads a mouse
      {{"--wheel=3"}, &kIntro, "unknown option --wheel", nullptr},
      {{"--host=x11"}, &kReader, "sdl, tty or headless", nullptr},
      {{"--host"}, &kReader, "--host needs a value", nullptr},
      {{"--issue=/nonexistent/dir"}, &kReader, "no such directory", nullptr},
      {{"--issue="}, &kReader, "no such directory", nullptr},
      {{"--issue=/dev/null"}, &kReader, "--issue=/dev/null: not a directory", nullptr},  // there, but a file
      {{"--adapter=cga"}, &kReader, "colour, mono or both", nullptr},
      {{"--printer="}, &kReader, "--printer", nullptr},
      {{"--max-frames=-1"}, &kReader, "--max-frames", nullptr},
      {{"--max-frames", "ten"}, &kReader, "--max-frames", nullptr},
      {{"--scale=17"}, &kReader, "--scale", nullptr},
      {{"--aspect=maybe"}, &kReader, "on or off", nullptr},
      {{"--filter=blur"}, &kReader, "sharp, nearest or linear", nullptr},
      {{"--shot=jpeg"}, &kReader, "window or raw", nullptr},
      {{"--wheel=16"}, &kReader, "--wheel", nullptr},
      {{"--no-mouse=yes"}, &kReader, "--no-mouse takes no value", nullptr},
      {{"--keys=Enter", "--script=s.txt"}, &kReader, "--keys and --script", nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::string shown;
    for (std::string& a : args) {
      if (a.find("%I") != std::string::npos) a.replace(a.find("%I"), 2, issue);
      shown += a + " ";
    }
    SCOPED_TRACE(std::string(c.info->name) + " " + shown);
    launch::Options o;
    std::string error;
    const bool ok = launch::ParseOptions(args, *c.info, o, error);
    if (c.error == nullptr) {
      // Ends the whole test, later rows included, because the checks would otherwise read options
      // from a failed parse.
      ASSERT_TRUE(ok) << error;
      if (c.check != nullptr) c.check(o, issue);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_THAT(error, testing::HasSubstr(c.error));
    }
  }
  // A relative issue directory becomes absolute, so it names the same place throughout.
  EXPECT_TRUE(std::filesystem::path(Parse({"--issue=."}).machine.issue_dir).is_absolute());
}

TEST(LaunchOptions, IssueDefaultsToTheCurrentDirectoryWhenItHoldsAnIssue) {
  std::string with_dat = kvtest::ScratchDir("launch-cwd-issue");
  std::filesystem::create_directory(with_dat + "/dat");  // any case
  std::string with_file = kvtest::ScratchDir("launch-cwd-file");
  // A plain file named DAT must not count as an issue, so both the name and the kind of entry are
  // tested.
  kvtest::WriteFile(with_file + "/DAT", "not a directory");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(with_dat.c_str()), 0);
  // Both results are kept and compared after the last chdir, when the process is back where it
  // started. The directory belongs to the whole process, and Defaults relies on one without a DAT.
  std::string chosen = Parse({}).machine.issue_dir;
  ASSERT_EQ(chdir(with_file.c_str()), 0);
  std::string not_chosen = Parse({}).machine.issue_dir;
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(chosen, with_dat);
  EXPECT_THAT(not_chosen, testing::EndsWith("/share/kelvarondis/sample-issue"));
  EXPECT_TRUE(launch::HoldsIssue(with_dat));
  EXPECT_FALSE(launch::HoldsIssue(with_file));
  EXPECT_FALSE(launch::HoldsIssue("/nonexistent/dir"));
}

TEST(LaunchHost, ChoiceWithoutHostOption) {
  const struct {
    // The first flag alone is enough for sdl, whatever the others say. Without it tty needs the
    // second and third together; one of them is not enough.
    launch::HostEnvironment env;
    const char* host;  // "" : no host, an error
  } cases[] = {
      {{true, true, true}, "sdl"},   {{true, false, false}, "sdl"}, {{false, true, true}, "tty"},
      {{false, true, false}, ""},    {{false, false, true}, ""},    {{false, false, false}, ""},
  };
  for (const auto& c : cases) {
    launch::Options o;
    std::string error;
    bool ok = launch::ChooseHost(o, c.env, kReader, error);
    EXPECT_EQ(ok, *c.host != '\0');
    EXPECT_EQ(o.host, c.host);
    if (!ok) {
      EXPECT_THAT(error, testing::HasSubstr("neither a display nor a terminal"));
      EXPECT_THAT(error, testing::HasSubstr("--host=headless --keys="));
    }
  }
  // An explicit --host wins over everything; headless options do not choose headless.
  launch::Options o = Parse({"--host=tty"});
  std::string error;
  EXPECT_TRUE(launch::ChooseHost(o, {true, false, false}, kReader, error));
  EXPECT_EQ(o.host, "tty");
  // Assigning a fresh result clears the tty left in host, which would otherwise count as an
  // explicit choice.
  o = Parse({"--keys=Esc", "--dump=x.txt"});
  EXPECT_TRUE(launch::ChooseHost(o, {false, true, true}, kReader, error));
  EXPECT_EQ(o.host, "tty");
}

TEST(LaunchHost, EnvironmentReadsDisplayVariables) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copies, because the text getenv points to may be overwritten or freed by the calls below. The
  // two pointers are used afterwards only to tell whether a variable was set at all, which an
  // empty copy could not show.
  std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(launch::CurrentHostEnvironment().display);
  setenv("DISPLAY", "", 1);
  EXPECT_FALSE(launch::CurrentHostEnvironment().display);  // set but empty is no display
  // DISPLAY is still set but empty here, so the Wayland variable alone makes the difference.
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(launch::CurrentHostEnvironment().display);
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":0", 1);
  EXPECT_TRUE(launch::CurrentHostEnvironment().display);
  if (display) setenv("DISPLAY", saved_display.c_str(), 1);
  else unsetenv("DISPLAY");
  // No else is needed: the variable was unset a few lines above and has not been set since.
  if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

TEST(LaunchUsage, ListsWhatEachProgramTakes) {
  std::string usage = launch::UsageText(kReader);
  for (const char* s : {"kelvarondis9", "M, m", "--host=sdl|tty|headless", "--issue=DIR", "--adapter=", "--no-mouse",
                        "--no-sound", "--printer=", "--keys=", "--script=", "--dump=", "--max-frames=",
                        "--audio-out=", "--scale=", "--aspect=", "--filter=", "--shot=", "--fullscreen", "--wheel=",
                        "-h, --help", "--version"})
    EXPECT_THAT(usage, testing::HasSubstr(s));
  const std::string intro = launch::UsageText(kIntro);
  EXPECT_THAT(intro, testing::Not(testing::HasSubstr("[ARGUMENT]")));
  for (const char* s : {"--printer", "--no-mouse", "--adapter", "--wheel"}) EXPECT_THAT(intro, testing::Not(testing::HasSubstr(s)));
  for (const char* s : {"--no-sound", "--issue=DIR", "--scale=", "--keys="}) EXPECT_THAT(intro, testing::HasSubstr(s));
  // The man page's list comes from the same rows.
  const std::string man = cli::ManOptions(launch::OptionTable(), launch::kIntroProgram);
  // In man page markup \fB, \fI and \fR switch to bold, italic and roman, and \- is a literal
  // minus. The entry for --issue=DIR thus has its name in bold and its value in italics; each
  // backslash is doubled for C++.
  EXPECT_THAT(man, testing::HasSubstr("\\fB\\-\\-issue\\fR=\\fIDIR\\fR"));
  EXPECT_THAT(man, testing::HasSubstr("\\fB\\-h\\fR, \\fB\\-\\-help\\fR"));
  // No dashes in the search text: the page writes them as \-\-, so --printer would never be found
  // and the check would pass for nothing.
  EXPECT_THAT(man, testing::Not(testing::HasSubstr("printer")));
}

}  // namespace
