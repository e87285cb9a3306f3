// The intro, headless, with hostile places under the names of its module and picture: a
// FIFO, a device, a directory, a link out of the issue, a file whose reads fail, /dev/zero,
// and a module too large to be one. Each run is killed when it does not end in time, so
// a hang fails at once. A module that is no regular file does not load (the no-card
// message); a picture that is none stops the intro with run-time error 5.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/module_player.h"
#include "tests/support/hostile_places.h"
#include "tests/support/machine_fixture.h"

namespace {

using kvtest::Place;

const std::string kIntro = "intro/kelvarondis-intro";
const std::string kSample = std::string(KV_BUILD_DIR) + "/issue-ix";
const std::string kNoCard = "Nincs hangkártyád! Kilépek.\n";

struct IntroCase {
  const char* file;
  Place place;
  const char* outcome;
};

void PrintTo(const IntroCase& c, std::ostream* os) { *os << c.file << " as " << kvtest::PlaceName(c.place); }

// What the run came to, in words.
std::string Outcome(const kvtest::ProgramResult& r) {
  if (r.timed_out) return "hung (killed)";
  std::string said = "exit " + std::to_string(r.exit_code);
  if (r.out == kNoCard) said += ", no card";
  else if (!r.out.empty()) said += ", said " + r.out;
  if (r.err.find("ZELMORI.PCX: access denied (run-time error 5)") != std::string::npos) said += ", run-time error 5 told";
  else if (!r.err.empty()) said += ", " + r.err;
  return said;
}

kvtest::ProgramResult RunIntro(const std::string& dir) {
  return kvtest::RunProgram(kIntro,
                            {"--host=headless", "--issue=" + dir, "--audio-out=" + dir + "/music.wav",
                             "--keys=wait:20 hold:Esc:2", "--dump=" + dir + "/end.bin"},
                            kvtest::kHostileRunTimeoutMs);
}

class IntroReadsHostilePlaces : public ::testing::TestWithParam<IntroCase> {};

TEST_P(IntroReadsHostilePlaces, EndsAsForAFileThatCannotBeOpened) {
  const IntroCase& c = GetParam();
  const std::string dir = kvtest::ScratchDir("intro-hostile");
  for (const char* f : {"ZELMORI.MOD", "ZELMORI.PCX"})
    kvtest::WriteFile(dir + "/" + f, kvtest::ReadFile(kSample + "/" + f));
  kvtest::Plant(c.place, dir + "/" + c.file, kvtest::ReadFile(kSample + "/" + c.file));
  EXPECT_EQ(Outcome(RunIntro(dir)), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Intro, IntroReadsHostilePlaces,
    ::testing::Values(IntroCase{"ZELMORI.MOD", Place::Fifo, "exit 0, no card"},
                      IntroCase{"ZELMORI.MOD", Place::Device, "exit 0, no card"},
                      IntroCase{"ZELMORI.MOD", Place::Directory, "exit 0, no card"},
                      IntroCase{"ZELMORI.MOD", Place::LinkOut, "exit 0"},
                      IntroCase{"ZELMORI.MOD", Place::ReadFails, "exit 0, no card"},
                      IntroCase{"ZELMORI.MOD", Place::Zero, "exit 0, no card"},
                      IntroCase{"ZELMORI.PCX", Place::Fifo, "exit 5, run-time error 5 told"},
                      IntroCase{"ZELMORI.PCX", Place::Device, "exit 5, run-time error 5 told"},
                      IntroCase{"ZELMORI.PCX", Place::Directory, "exit 5, run-time error 5 told"},
                      IntroCase{"ZELMORI.PCX", Place::LinkOut, "exit 0"},
                      IntroCase{"ZELMORI.PCX", Place::ReadFails, "exit 0"},  // its size is 0: nothing is read
                      IntroCase{"ZELMORI.PCX", Place::Zero, "exit 5, run-time error 5 told"}),
    [](const auto& info) {
      std::string name = std::string(info.param.file) + "_" + kvtest::PlaceName(info.param.place);
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// A module larger than any module can be (the real one with zeros behind it, a sparse
// file of 5 GiB) is refused before it is read: the no-card message, at once.
TEST(IntroModuleSize, AModuleOver16MiBIsRefusedBeforeLoading) {
  for (const std::uintmax_t size : {std::uintmax_t{pc::kModMaxFileBytes} + 1, std::uintmax_t{5} << 30}) {
    const std::string dir = kvtest::ScratchDir("intro-huge-module");
    kvtest::WriteFile(dir + "/ZELMORI.MOD", kvtest::ReadFile(kSample + "/ZELMORI.MOD"));
    kvtest::WriteFile(dir + "/ZELMORI.PCX", kvtest::ReadFile(kSample + "/ZELMORI.PCX"));
    std::filesystem::resize_file(dir + "/ZELMORI.MOD", size);
    EXPECT_EQ(Outcome(RunIntro(dir)), "exit 0, no card") << size;
  }
}

}  // namespace
