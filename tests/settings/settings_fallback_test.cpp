// The settings file of an issue directory that cannot be written: saved to and loaded from
// $XDG_CONFIG_HOME/kelvarondis/<the issue directory's name>/, the same 266-byte file.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "settings/settings.h"
#include "tests/support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Makes `dir` read-only for this process and its children: by its mode for a user; for
// root, whom modes do not stop, by a read-only bind mount in a mount namespace of the
// test's own. False when neither is possible here.
bool MakeReadOnly(const std::string& dir) {
  if (geteuid() != 0) return ::chmod(dir.c_str(), 0555) == 0 && ::access(dir.c_str(), W_OK) != 0;
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Nothing done in this namespace may reach the system's mounts.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return false;
  return ::access(dir.c_str(), W_OK) != 0;
}

class SettingsFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::ScratchDir("settings-fallback");
    issue_ = scratch_ + "/KELVAR9";
    config_ = scratch_ + "/config";
    fs::create_directories(issue_ + "/DAT");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("HOME", (scratch_ + "/home").c_str(), 1);
  }
  void TearDown() override {
    if (geteuid() != 0) ::chmod(issue_.c_str(), 0755);
  }
  void Start() {
    pc::MachineConfig config;
    config.issue_dir = issue_;
    kvtest::StartMachine("", config);
  }
  std::string Saved() const { return config_ + "/kelvarondis/KELVAR9/RODO9.CFG"; }

  // Settings with recognisable values: every attribute `attr`, alignment 2, pattern.
  static void SetSettings(std::uint8_t attr) {
    settings::DisplaySettings& s = settings::Settings();
    s.colours.fill(attr);
    s.screen_mode = settings::kModeColour;
    s.highlight_mask = 3;
    s.menu_alignment = 2;
    s.backdrop_style = 2;
  }
  static std::string FileBytes(std::uint8_t attr) {
    return std::string(262, static_cast<char>(attr)) + std::string("\x00\x03\x02\x02", 4);
  }

  std::string scratch_, issue_, config_;
};

TEST_F(SettingsFallback, SaveFromAReadOnlyIssueGoesToTheUserConfigAndLoadsBack) {
  if (!MakeReadOnly(issue_)) GTEST_SKIP() << "cannot make a read-only directory here";
  Start();
  SetSettings(0x1E);
  ASSERT_TRUE(settings::SaveSettings());
  EXPECT_FALSE(fs::exists(issue_ + "/RODO9.CFG"));
  EXPECT_EQ(kvtest::ReadFile(Saved()), FileBytes(0x1E));  // the same 266-byte file
  // The directories made for it are the user's own.
  EXPECT_EQ(fs::status(config_ + "/kelvarondis").permissions() & fs::perms::others_all, fs::perms::none);

  SetSettings(0x07);
  ASSERT_TRUE(settings::LoadSettings());
  EXPECT_EQ(settings::Settings().colours[65], 0x1E);
  EXPECT_EQ(settings::Settings().backdrop_style, 2);

  // Saving again replaces it there.
  SetSettings(0x2F);
  ASSERT_TRUE(settings::SaveSettings());
  EXPECT_EQ(kvtest::ReadFile(Saved()), FileBytes(0x2F));
}

TEST_F(SettingsFallback, AReadOnlyIssueWithItsOwnFileLoadsWhatTheUserSaved) {
  kvtest::WriteFile(issue_ + "/RODO9.CFG", FileBytes(0x4F));
  if (!MakeReadOnly(issue_)) GTEST_SKIP() << "cannot make a read-only directory here";
  Start();
  ASSERT_TRUE(settings::LoadSettings());  // nothing saved yet: the issue's own file
  EXPECT_EQ(settings::Settings().colours[65], 0x4F);
  SetSettings(0x1E);
  ASSERT_TRUE(settings::SaveSettings());
  EXPECT_EQ(kvtest::ReadFile(issue_ + "/RODO9.CFG"), FileBytes(0x4F));
  SetSettings(0x07);
  ASSERT_TRUE(settings::LoadSettings());
  EXPECT_EQ(settings::Settings().colours[65], 0x1E);
}

TEST_F(SettingsFallback, AWritableIssueKeepsItsFileWhereItIs) {
  Start();
  SetSettings(0x1E);
  ASSERT_TRUE(settings::SaveSettings());
  EXPECT_EQ(kvtest::ReadFile(issue_ + "/RODO9.CFG"), FileBytes(0x1E));
  EXPECT_FALSE(fs::exists(config_ + "/kelvarondis"));
}

TEST_F(SettingsFallback, LoadUsesTheUserConfigOnlyWhenTheIssueHoldsNone) {
  kvtest::WriteFile(Saved(), FileBytes(0x1E));
  Start();
  SetSettings(0x07);
  ASSERT_TRUE(settings::LoadSettings());
  EXPECT_EQ(settings::Settings().colours[65], 0x1E);
  // Any case of the name in the issue directory is its file, and it wins.
  kvtest::WriteFile(issue_ + "/rodo9.cfg", FileBytes(0x4F));
  ASSERT_TRUE(settings::LoadSettings());
  EXPECT_EQ(settings::Settings().colours[65], 0x4F);
}

TEST_F(SettingsFallback, ConfigHomeDefaultsToDotConfig) {
  const std::string dot_config = scratch_ + "/home/.config/kelvarondis/KELVAR9/RODO9.CFG";
  for (const char* xdg : {"", "relative/config"}) {  // unset, or not absolute: ignored
    SCOPED_TRACE(xdg);
    if (*xdg) setenv("XDG_CONFIG_HOME", xdg, 1);
    else unsetenv("XDG_CONFIG_HOME");
    kvtest::WriteFile(dot_config, FileBytes(0x3B));
    Start();
    SetSettings(0x07);
    ASSERT_TRUE(settings::LoadSettings());
    EXPECT_EQ(settings::Settings().colours[65], 0x3B);
  }
}

// The saved copy stands in for the settings file only: an article, a picture or any other
// file the issue lacks is never read from the user's configuration, with or without a
// directory part, nor is any other file saved there.
TEST_F(SettingsFallback, OnlyTheSettingsFileIsInTheUserConfig) {
  for (const char* name : {"BEVEZ.DAT", "C.DAT", "DAT/BEVEZ.DAT", "GFX/GFX1.PCX"})
    kvtest::WriteFile(config_ + "/kelvarondis/KELVAR9/" + name, "x");
  Start();
  for (const char* name : {"C.DAT", "c.dat", "DAT\\BEVEZ.DAT", "GFX\\GFX1.PCX", "..\\config\\kelvarondis\\KELVAR9\\BEVEZ.DAT"})
    EXPECT_NE(pc::DosOpenRead(name).error, pc::kDosOk) << name;
  if (!MakeReadOnly(issue_)) GTEST_SKIP() << "cannot make a read-only directory here";
  EXPECT_EQ(pc::DosOpenRead("C.DAT").error, pc::kDosFileNotFound);
  EXPECT_EQ(pc::DosCreate("NEW.DAT").error, pc::kDosAccessDenied);
  EXPECT_FALSE(fs::exists(config_ + "/kelvarondis/KELVAR9/NEW.DAT"));
}

TEST_F(SettingsFallback, NoHomeAtAllFailsTheSaveFromAReadOnlyIssue) {
  if (!MakeReadOnly(issue_)) GTEST_SKIP() << "cannot make a read-only directory here";
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  Start();
  SetSettings(0x1E);
  EXPECT_FALSE(settings::SaveSettings());
  EXPECT_FALSE(settings::LoadSettings());
}

}  // namespace
