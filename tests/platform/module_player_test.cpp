// The module player kit on a fresh machine: the card is the host's sound device, loading
// needs the card and a module, and the exit chain stops the music.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/module_player.h"
#include "platform/runtime.h"
#include "tests/support/machine_fixture.h"

namespace {

std::string Issue() {
  std::string dir = kvtest::ScratchDir("module-player");
  kvtest::WriteFile(dir + "/ZELMORI.MOD", kvtest::ReadFile(std::string(KV_BUILD_DIR) + "/issue-ix/ZELMORI.MOD"));
  kvtest::WriteFile(dir + "/NOTAMOD.MOD", std::string(3000, 'x'));
  return dir;
}

void Start(bool sound) {
  pc::MachineConfig config;
  config.issue_dir = Issue();
  config.sound = sound;
  kvtest::StartMachine("", config);
}

TEST(ModulePlayer, LoadsOnlyWithACardAndAModule) {
  struct Case {
    bool sound;
    const char* file;
    int loaded;
  };
  for (Case c : {Case{true, "ZELMORI.MOD", 1}, Case{true, "zelmori.mod", 1}, Case{false, "ZELMORI.MOD", 0},
                 Case{true, "NINCS.MOD", 0}, Case{true, "NOTAMOD.MOD", 0}}) {
    Start(c.sound);
    EXPECT_EQ(pc::ModInit(0, 0, 0, 0), c.sound) << c.file;
    EXPECT_EQ(pc::ModLoad(c.file), c.loaded) << c.file << (c.sound ? "" : " without a card");
    pc::ModStop();
    EXPECT_FALSE(pc::ModPlaying());
  }
}

TEST(ModulePlayer, PlaysUntilTheExitChainStopsIt) {
  Start(true);
  ASSERT_TRUE(pc::ModInit(0, 0, 0, 0));
  ASSERT_EQ(pc::ModLoad("ZELMORI.MOD"), 1);
  EXPECT_FALSE(pc::ModPlaying());
  pc::ModStart(1);
  EXPECT_TRUE(pc::ModPlaying());
  EXPECT_EQ(kvtest::RunUntilHalt([] { pc::RunError(2, "ZELMORI.PCX"); }), 2);
  EXPECT_FALSE(pc::ModPlaying());
}

// A module larger than 16 MiB is refused before it is read; one of 16 MiB still loads
// (the real module, padded with zeros behind it). A file beyond what DOS can size, too.
TEST(ModulePlayer, AModuleLargerThan16MiBDoesNotLoad) {
  const std::string dir = Issue();
  for (const char* name : {"EXACT.MOD", "LARGER.MOD", "HUGE.MOD"})
    kvtest::WriteFile(dir + "/" + name, kvtest::ReadFile(dir + "/ZELMORI.MOD"));
  std::filesystem::resize_file(dir + "/EXACT.MOD", pc::kModMaxFileBytes);
  std::filesystem::resize_file(dir + "/LARGER.MOD", pc::kModMaxFileBytes + 1);
  std::filesystem::resize_file(dir + "/HUGE.MOD", (5ULL << 30) + 1);
  pc::MachineConfig config;
  config.issue_dir = dir;
  config.sound = true;
  kvtest::StartMachine("", config);
  ASSERT_TRUE(pc::ModInit(0, 0, 0, 0));
  EXPECT_EQ(pc::ModLoad("EXACT.MOD"), 1);
  EXPECT_EQ(pc::ModLoad("LARGER.MOD"), 0);
  EXPECT_EQ(pc::ModLoad("HUGE.MOD"), 0);
  pc::ModStop();
}

}  // namespace
