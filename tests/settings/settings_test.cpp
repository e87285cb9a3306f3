// The colour table's default schemes and the settings file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "tests/support/machine_fixture.h"

namespace {

using settings::Settings;

// Checks the default colour schemes and how the settings are read from and written to RODO9.CFG:
// 262 colour bytes, then mode, highlight mask, menu alignment and backdrop style, 266 in all.
// Start gives a test its scratch directory and keeps it in this shared string, which SettingsPath
// reads, so Start must run before a test touches the file. The live settings are one record that
// all tests change in place, so a test puts known values there before it loads or saves. Expected
// values come from Defaults, which leaves that record as it found it.
std::string issue_dir;

void Start(const std::string& name) {
  issue_dir = kvtest::ScratchDir("settings-" + name);
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  kvtest::StartMachine("", config);
}

std::string SettingsPath() { return issue_dir + "/RODO9.CFG"; }

// 266 bytes, every one distinct from the defaults of either scheme.
std::string FileBytes(std::uint8_t mode, std::uint8_t mask, std::uint8_t alignment, std::uint8_t style) {
  std::string bytes;
  // The step of 37 is odd, so the first 256 bytes all differ and a shifted or swapped entry shows.
  // Entry 0 is 101, and entry 65 is 2506 & 0xFF = 202.
  for (int i = 0; i < settings::kColourTableSize; ++i) bytes.push_back(static_cast<char>((i * 37 + 101) & 0xFF));
  bytes.push_back(static_cast<char>(mode));
  bytes.push_back(static_cast<char>(mask));
  bytes.push_back(static_cast<char>(alignment));
  bytes.push_back(static_cast<char>(style));
  return bytes;
}

// BuildDefaultColours works only on the live record, so that is saved, rebuilt for the mode,
// copied and put back. This lets a test pass Settings() and Defaults() to one ExpectSame call, in
// whichever order the arguments are evaluated.
settings::DisplaySettings Defaults(std::uint8_t mode) {
  const settings::DisplaySettings saved = Settings();
  Settings().screen_mode = mode;
  settings::BuildDefaultColours();
  settings::DisplaySettings d = Settings();
  Settings() = saved;
  return d;
}

// Compares field by field, so that a failure names the field that differs.
void ExpectSame(const settings::DisplaySettings& a, const settings::DisplaySettings& b) {
  EXPECT_EQ(a.colours, b.colours);
  EXPECT_EQ(a.screen_mode, b.screen_mode);
  EXPECT_EQ(a.highlight_mask, b.highlight_mask);
  EXPECT_EQ(a.menu_alignment, b.menu_alignment);
  EXPECT_EQ(a.backdrop_style, b.backdrop_style);
}

// An entry of the colour table and its attribute in each scheme. Codes 0 to 255 are characters;
// 256 to 261 are the UI attributes behind them.
struct ClassCase {
  int code;
  std::uint8_t colour, mono;
};

// Both ends of every code range of every class.
constexpr ClassCase kClassCases[] = {
    {0, 0, 0},      {1, 13, 7},     {32, 13, 7},    {33, 3, 7},     {47, 3, 7},     {48, 6, 7},
    {57, 6, 7},     {58, 3, 7},     {64, 3, 7},     {65, 10, 15},   {90, 10, 15},   {91, 3, 7},
    {96, 3, 7},     {97, 2, 7},     {122, 2, 7},    {123, 3, 7},    {127, 3, 7},    {128, 10, 15},
    {129, 2, 7},    {140, 2, 7},    {141, 10, 15},  {144, 10, 15},  {145, 2, 7},    {146, 10, 15},
    {147, 2, 7},    {148, 2, 7},    {149, 10, 15},  {150, 2, 7},    {151, 10, 15},  {154, 10, 15},
    {155, 3, 7},    {159, 3, 7},    {160, 2, 7},    {164, 2, 7},    {165, 10, 15},  {166, 3, 7},
    {167, 10, 15},  {168, 3, 7},    {175, 3, 7},    {176, 6, 7},    {178, 6, 7},    {179, 14, 15},
    {196, 14, 15},  {218, 14, 15},  {219, 6, 7},    {223, 6, 7},    {224, 12, 7},   {240, 12, 7},
    {241, 13, 7},   {255, 13, 7},
    // the UI attributes
    {256, 3, 15},   {257, 11, 7},   {258, 10, 15},  {259, 11, 7},   {260, 11, 15},  {261, 9, 7},
};

TEST(DefaultColours, EveryClassInBothSchemes) {
  Start("defaults");
  for (std::uint8_t mode : {settings::kModeColour, settings::kModeMono}) {
    // The values set before the build differ from every expected result, so an entry or field that
    // BuildDefaultColours skips is noticed.
    Settings().colours.fill(0xEE);
    Settings().screen_mode = mode;
    Settings().highlight_mask = 0;
    Settings().menu_alignment = 2;
    Settings().backdrop_style = 2;
    settings::BuildDefaultColours();
    for (const ClassCase& c : kClassCases)
      EXPECT_EQ(Settings().colours[c.code], mode == settings::kModeColour ? c.colour : c.mono)
          << "code " << c.code << " mode " << int(mode);
    // The mode is the input that selects the scheme, and the build must not change it.
    EXPECT_EQ(Settings().screen_mode, mode);
    EXPECT_EQ(Settings().highlight_mask, mode == settings::kModeColour ? 5 : 7);
    EXPECT_EQ(Settings().menu_alignment, 1);
    EXPECT_EQ(Settings().backdrop_style, 1);
  }
}

TEST(DefaultColours, EveryCharacterCodeHasAClass) {
  Start("classes");
  for (std::uint8_t mode : {settings::kModeColour, settings::kModeMono}) {
    Settings().screen_mode = mode;
    settings::BuildDefaultColours();
    // Starts at 1 because code 0 has attribute 0 in both schemes.
    for (int code = 1; code <= 255; ++code) EXPECT_NE(Settings().colours[code], 0) << code;
  }
}

TEST(DefaultColours, AnyFlagButColourGivesTheMonochromeScheme) {
  Start("undecided");
  // Taken before the mode is changed, as Defaults puts back whatever mode it finds.
  const settings::DisplaySettings mono = Defaults(settings::kModeMono);
  Settings().screen_mode = settings::kModeUndecided;
  settings::BuildDefaultColours();
  EXPECT_EQ(Settings().colours, mono.colours);
  EXPECT_EQ(Settings().highlight_mask, mono.highlight_mask);
  EXPECT_EQ(Settings().screen_mode, settings::kModeUndecided);
}

TEST(LoadSettings, WholeFileRestoresEverything) {
  for (std::size_t extra : {std::size_t{0}, std::size_t{34}}) {
    Start("whole");
    const std::string bytes = FileBytes(1, 0x13, 3, 3);
    // With 34 extra bytes the file is 300 long. Loading must still succeed and ignore the tail.
    kvtest::WriteFile(SettingsPath(), bytes + std::string(extra, '\x55'));
    Settings() = Defaults(settings::kModeColour);
    ASSERT_TRUE(settings::LoadSettings()) << extra;
    for (int i = 0; i < settings::kColourTableSize; ++i)
      ASSERT_EQ(Settings().colours[i], static_cast<std::uint8_t>(bytes[i])) << i;
    // Stored as they are: no range checks on any of the four.
    EXPECT_EQ(Settings().screen_mode, 1);
    EXPECT_EQ(Settings().highlight_mask, 0x13);
    EXPECT_EQ(Settings().menu_alignment, 3);
    EXPECT_EQ(Settings().backdrop_style, 3);
  }
}

TEST(LoadSettings, FileEndingBehindTheModeByte) {
  Start("short263");
  // 263 bytes are the whole colour table and the mode. The mask is the first byte missing, and
  // that is enough to discard the 262 colours already present in the file.
  kvtest::WriteFile(SettingsPath(), FileBytes(settings::kModeMono, 1, 2, 2).substr(0, 263));
  Settings() = Defaults(settings::kModeColour);
  EXPECT_FALSE(settings::LoadSettings());
  // The file's mode byte stays; everything else is the defaults for it.
  ExpectSame(Settings(), Defaults(settings::kModeMono));
}

TEST(LoadSettings, FileEndingInsideTheColourTable) {
  Start("short100");
  // The mode byte at offset 262 is cut off, so the colour mode in memory decides the defaults,
  // although the full file would have said monochrome.
  kvtest::WriteFile(SettingsPath(), FileBytes(settings::kModeMono, 1, 2, 2).substr(0, 100));
  Settings() = Defaults(settings::kModeColour);
  EXPECT_FALSE(settings::LoadSettings());
  ExpectSame(Settings(), Defaults(settings::kModeColour));
}

TEST(LoadSettings, EmptyFileKeepsTheFlagAndBuildsItsDefaults) {
  for (std::uint8_t mode : {settings::kModeColour, settings::kModeMono, settings::kModeUndecided}) {
    Start("empty");
    kvtest::WriteFile(SettingsPath(), "");
    Settings() = Defaults(settings::kModeColour);
    // These two changes must be gone afterwards: even an empty file causes a rebuild, from the
    // mode held in memory.
    Settings().colours[65] = 0x77;
    Settings().backdrop_style = 2;
    Settings().screen_mode = mode;
    EXPECT_FALSE(settings::LoadSettings());
    ExpectSame(Settings(), Defaults(mode));
  }
}

TEST(LoadSettings, NoFileChangesNothing) {
  Start("none");
  Settings() = Defaults(settings::kModeColour);
  Settings().colours[65] = 0x77;
  Settings().menu_alignment = 2;
  const settings::DisplaySettings before = Settings();
  // The result is false as for an empty file, but here nothing is rebuilt, so the return value
  // alone does not tell the two apart.
  EXPECT_FALSE(settings::LoadSettings());
  ExpectSame(Settings(), before);
}

TEST(SaveSettings, WritesTheFiveFieldsInFileOrder) {
  Start("save");
  Settings() = Defaults(settings::kModeColour);
  // Counts down and wraps in the byte: entry 255 is 0, entry 256 is 255 again, and the last, 261,
  // is 250.
  for (int i = 0; i < settings::kColourTableSize; ++i) Settings().colours[i] = static_cast<std::uint8_t>(255 - i);
  Settings().highlight_mask = 6;
  Settings().menu_alignment = 2;
  Settings().backdrop_style = 2;
  ASSERT_TRUE(settings::SaveSettings());
  const std::string file = kvtest::ReadFile(SettingsPath());
  ASSERT_EQ(file.size(), 266u);
  for (int i = 0; i < settings::kColourTableSize; ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(file[i]), static_cast<std::uint8_t>(255 - i)) << i;
  // The length is given because the first byte is zero, which would otherwise end the string at
  // once.
  EXPECT_EQ(file.substr(262), std::string("\x00\x06\x02\x02", 4));

  // Saving and loading in the same run gives back the saved values.
  const settings::DisplaySettings saved = Settings();
  // Replaces every saved value first, so that a load which did nothing could not pass.
  Settings() = Defaults(settings::kModeMono);
  ASSERT_TRUE(settings::LoadSettings());
  ExpectSame(Settings(), saved);
}

TEST(SaveSettings, OverwritesALongerFile) {
  Start("overwrite");
  kvtest::WriteFile(SettingsPath(), std::string(400, 'x'));
  Settings() = Defaults(settings::kModeMono);
  ASSERT_TRUE(settings::SaveSettings());
  // The old 400 bytes must be cut, not just overwritten at the front.
  EXPECT_EQ(kvtest::ReadFile(SettingsPath()).size(), 266u);
}

}  // namespace
