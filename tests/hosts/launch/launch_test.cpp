#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "hosts/launch/launch.h"
#include "tests/support/machine_fixture.h"

namespace {

const launch::ProgramInfo kReader{"kelvarondis9", "Kelvarondis IX", "KELVAR9", "/nonexistent/sample-issue",
                                  "the magazine reader", "  M, m    monochrome\n", true};
const launch::ProgramInfo kIntro{"kelvarondis-intro", "Kelvarondis IX intro", "INTRO", "/nonexistent/sample-issue",
                                 "the intro", "", false};

launch::Options Parse(std::vector<std::string> args, const launch::ProgramInfo& info = kReader) {
  launch::Options o;
  std::string error;
  EXPECT_TRUE(launch::ParseOptions(args, info, o, error)) << error;
  return o;
}

TEST(LaunchOptions, Defaults) {
  launch::Options o = Parse({});
  EXPECT_EQ(o.host, "");
  EXPECT_EQ(o.machine.issue_dir, "/nonexistent/sample-issue");  // the build directory holds no DAT
  EXPECT_EQ(o.machine.adapter, pc::Adapter::Colour);
  EXPECT_TRUE(o.machine.mouse_installed);
  EXPECT_TRUE(o.machine.sound);
  EXPECT_EQ(o.machine.printer, "");
  EXPECT_EQ(o.machine.program_name, "KELVAR9");
  EXPECT_TRUE(o.machine.args.empty());
  EXPECT_EQ(o.keys, "");
  EXPECT_EQ(o.max_frames, -1);
  EXPECT_EQ(o.scale, 0);
  EXPECT_TRUE(o.aspect);
  EXPECT_FALSE(o.fullscreen);
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.version);
}

TEST(LaunchOptions, EachOption) {
  std::string issue = kvtest::ScratchDir("launch-issue");
  launch::Options o = Parse({"--host=headless", "--issue=" + issue, "--adapter=mono", "--no-mouse", "--no-sound",
                             "--printer=lp", "--keys=Enter Esc", "--dump=out.png", "--max-frames=700",
                             "--audio-out=a.wav", "--scale=3", "--aspect=off", "--fullscreen"});
  EXPECT_EQ(o.host, "headless");
  EXPECT_EQ(o.machine.issue_dir, issue);
  EXPECT_EQ(o.machine.adapter, pc::Adapter::Mono);
  EXPECT_FALSE(o.machine.mouse_installed);
  EXPECT_FALSE(o.machine.sound);
  EXPECT_EQ(o.machine.printer, "lp");
  EXPECT_EQ(o.keys, "Enter Esc");
  EXPECT_EQ(o.dump_path, "out.png");
  EXPECT_EQ(o.max_frames, 700);
  EXPECT_EQ(o.audio_out, "a.wav");
  EXPECT_EQ(o.scale, 3);
  EXPECT_FALSE(o.aspect);
  EXPECT_TRUE(o.fullscreen);

  EXPECT_EQ(Parse({"--adapter=both"}).machine.adapter, pc::Adapter::Both);
  EXPECT_EQ(Parse({"--adapter=colour"}).machine.adapter, pc::Adapter::Colour);
  EXPECT_EQ(Parse({"--script=s.txt"}).script_path, "s.txt");
  EXPECT_EQ(Parse({"--printer=/tmp/p.txt"}).machine.printer, "/tmp/p.txt");
  EXPECT_EQ(Parse({"--host=sdl"}).host, "sdl");
  EXPECT_EQ(Parse({"--host=tty"}).host, "tty");
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_EQ(Parse({"--keys="}).keys, "");
  // A relative issue directory becomes absolute, so it names the same place throughout.
  EXPECT_TRUE(std::filesystem::path(Parse({"--issue=."}).machine.issue_dir).is_absolute());
}

TEST(LaunchOptions, DosArguments) {
  using testing::ElementsAre;
  EXPECT_THAT(Parse({"m"}).machine.args, ElementsAre("m"));
  EXPECT_THAT(Parse({"S", "--no-mouse", "x"}).machine.args, ElementsAre("S", "x"));
  EXPECT_THAT(Parse({"--", "--help", "-h"}).machine.args, ElementsAre("--help", "-h"));
  EXPECT_FALSE(Parse({"--", "--help"}).help);
  EXPECT_THAT(Parse({"-", "/M"}).machine.args, ElementsAre("-", "/M"));
}

TEST(LaunchOptions, Errors) {
  const struct {
    std::vector<std::string> args;
    const launch::ProgramInfo* info;
    const char* message;
  } cases[] = {
      {{"--bogus"}, &kReader, "--bogus"},
      {{"--host=x11"}, &kReader, "sdl, tty or headless"},
      {{"--host"}, &kReader, "--host"},
      {{"--issue=/nonexistent/dir"}, &kReader, "no such directory"},
      {{"--issue="}, &kReader, "no such directory"},
      {{"--adapter=cga"}, &kReader, "colour, mono or both"},
      {{"--printer="}, &kReader, "--printer"},
      {{"--dump=shot.jpg"}, &kReader, ".txt, .bin or .png"},
      {{"--max-frames=-1"}, &kReader, "--max-frames"},
      {{"--max-frames=ten"}, &kReader, "--max-frames"},
      {{"--scale=17"}, &kReader, "--scale"},
      {{"--aspect=maybe"}, &kReader, "on or off"},
      {{"--no-mouse=yes"}, &kReader, "--no-mouse=yes"},
      {{"--keys=Enter", "--script=s.txt"}, &kReader, "--keys and --script"},
      {{"x"}, &kIntro, "takes no arguments"},
      {{"--", "x"}, &kIntro, "takes no arguments"},
  };
  for (const auto& c : cases) {
    launch::Options o;
    std::string error;
    EXPECT_FALSE(launch::ParseOptions(c.args, *c.info, o, error)) << c.args[0];
    EXPECT_THAT(error, testing::HasSubstr(c.message)) << c.args[0];
  }
}

TEST(LaunchOptions, IssueDefaultsToTheCurrentDirectoryWhenItHoldsAnIssue) {
  std::string with_dat = kvtest::ScratchDir("launch-cwd-issue");
  std::filesystem::create_directory(with_dat + "/dat");  // any case
  std::string with_file = kvtest::ScratchDir("launch-cwd-file");
  kvtest::WriteFile(with_file + "/DAT", "not a directory");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(with_dat.c_str()), 0);
  std::string chosen = Parse({}).machine.issue_dir;
  ASSERT_EQ(chdir(with_file.c_str()), 0);
  std::string not_chosen = Parse({}).machine.issue_dir;
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(chosen, with_dat);
  EXPECT_EQ(not_chosen, "/nonexistent/sample-issue");
  EXPECT_TRUE(launch::HoldsIssue(with_dat));
  EXPECT_FALSE(launch::HoldsIssue(with_file));
  EXPECT_FALSE(launch::HoldsIssue("/nonexistent/dir"));
}

TEST(LaunchHost, ChoiceWithoutHostOption) {
  const struct {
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
  o = Parse({"--keys=Esc", "--dump=x.txt"});
  EXPECT_TRUE(launch::ChooseHost(o, {false, true, true}, kReader, error));
  EXPECT_EQ(o.host, "tty");
}

TEST(LaunchHost, EnvironmentReadsDisplayVariables) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(launch::CurrentHostEnvironment().display);
  setenv("DISPLAY", "", 1);
  EXPECT_FALSE(launch::CurrentHostEnvironment().display);  // set but empty is no display
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(launch::CurrentHostEnvironment().display);
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":0", 1);
  EXPECT_TRUE(launch::CurrentHostEnvironment().display);
  if (display) setenv("DISPLAY", saved_display.c_str(), 1);
  else unsetenv("DISPLAY");
  if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

TEST(LaunchUsage, NamesTheProgramAndEveryOption) {
  std::string usage = launch::UsageText(kReader);
  for (const char* s : {"kelvarondis9", "M, m", "--host=sdl|tty|headless", "--issue=DIR", "--adapter=", "--no-mouse",
                        "--no-sound", "--printer=", "--keys=", "--script=", "--dump=", "--max-frames=",
                        "--audio-out=", "--scale=", "--aspect=", "--fullscreen", "--help", "--version"})
    EXPECT_THAT(usage, testing::HasSubstr(s));
  EXPECT_THAT(launch::UsageText(kIntro), testing::Not(testing::HasSubstr("[ARGUMENT]")));
}

}  // namespace
