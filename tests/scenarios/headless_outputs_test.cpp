// The headless host's outputs (the final dump, a script's dump token, the recorded sound)
// written into hostile places: a link planted at the name, pointing at a victim file; a
// directory; a FIFO nobody reads; a device; a full disk. Each run is killed when it does
// not end in time, so a hang fails at once and is never taken for an exit code.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/hostile_places.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kIntro = std::string(KV_BUILD_DIR) + "/intro/kelvarondis-intro";

enum class Output { FinalDump, ScriptDump, Sound };
enum class Target { OldFile, LinkToVictim, Directory, Fifo, Device, FullDisk };

struct Case {
  Output output;
  Target target;
  const char* outcome;
};

const char* OutputName(Output o) {
  switch (o) {
    case Output::FinalDump: return "final_dump";
    case Output::ScriptDump: return "script_dump";
    case Output::Sound: return "sound";
  }
  return "?";
}

const char* TargetName(Target t) {
  switch (t) {
    case Target::OldFile: return "old_file";
    case Target::LinkToVictim: return "link_to_victim";
    case Target::Directory: return "directory";
    case Target::Fifo: return "fifo";
    case Target::Device: return "device";
    case Target::FullDisk: return "full_disk";
  }
  return "?";
}

void PrintTo(const Case& c, std::ostream* os) { *os << OutputName(c.output) << " into " << TargetName(c.target); }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What the run came to, in words: the exit, what stands at the output's name, the message.
std::string Outcome(const kvtest::ProgramResult& r, const std::string& path, const std::string& victim) {
  std::string s = r.timed_out ? "hung (killed)" : "exit " + std::to_string(r.exit_code);
  const mode_t mode = ModeOf(path);
  if (S_ISREG(mode)) {
    const std::string bytes = kvtest::ReadFile(path);
    s += bytes == "old" ? ", the old file whole" : bytes.empty() ? ", an empty file" : ", written";
  } else if (S_ISDIR(mode)) {
    s += ", the directory left";
  } else if (S_ISFIFO(mode)) {
    s += ", the FIFO left";
  } else if (S_ISCHR(mode)) {
    s += ", the device left";
  } else if (S_ISLNK(mode)) {
    s += ", still a link";
  } else {
    s += ", nothing";
  }
  if (kvtest::ReadFile(victim) != "victim") s += ", the victim changed";
  const std::string told = "kelvarondis-intro: cannot write the ";
  const std::size_t start = r.err.find(told);
  const std::size_t at = start == std::string::npos ? start : r.err.find(": ", start + told.size());
  if (at != std::string::npos) s += ", told: " + r.err.substr(at + 2, r.err.find('\n', at) - at - 2);
  return s;
}

class HeadlessOutputs : public ::testing::TestWithParam<Case> {};

TEST_P(HeadlessOutputs, AreWrittenSafelyOrRefused) {
  const Case& c = GetParam();
  const std::string dir = kvtest::ScratchDir(std::string("headless-outputs-") + OutputName(c.output) + "-" +
                                             TargetName(c.target));
  const std::string victim = kvtest::ScratchDir("headless-outputs-victim") + "/victim";
  kvtest::WriteFile(victim, "victim");
  // Each larger than the file size limit below (the script's dump is taken in mode 13h).
  const std::string name = c.output == Output::Sound ? "out.wav" : c.output == Output::ScriptDump ? "out.bin" : "out.txt";
  const std::string path = dir + "/" + name;
  switch (c.target) {
    case Target::OldFile:
    case Target::FullDisk: kvtest::WriteFile(path, "old"); break;
    case Target::LinkToVictim: fs::create_symlink(victim, path); break;
    case Target::Directory: fs::create_directory(path); break;
    case Target::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Target::Device:
      // The null device under the output's name (making one takes root).
      if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod needs root";
      break;
  }
  std::vector<std::string> args = {"--host=headless", "--issue=" + std::string(KV_BUILD_DIR) + "/issue-ix"};
  switch (c.output) {
    case Output::FinalDump: args.insert(args.end(), {"--keys=wait:70 Esc", "--dump=" + path}); break;
    case Output::ScriptDump: args.push_back("--keys=wait:70 dump:" + path + " Esc"); break;
    case Output::Sound: args.insert(args.end(), {"--keys=wait:70 Esc", "--audio-out=" + path}); break;
  }
  std::string program = kIntro;
  if (c.target == Target::FullDisk) {
    // A file size limit fails the write as a full disk does (the messages, caught in a
    // file, stay below it).
    args.insert(args.begin(), {"--fsize=4096", "--", kIntro});
    program = "/usr/bin/prlimit";
  }
  const kvtest::ProgramResult r = kvtest::RunProgram(program, args, kvtest::kHostileRunTimeoutMs);
  EXPECT_EQ(Outcome(r, path, victim), c.outcome) << r.err;
  // Nothing of the write is left beside the output.
  EXPECT_EQ(Names(dir), std::vector<std::string>{name});
  if (c.output == Output::Sound && S_ISREG(ModeOf(path)) && c.target != Target::FullDisk) {
    EXPECT_EQ(kvtest::ReadFile(path).substr(0, 4), "RIFF");
  }
}

// A failed output is told on standard error, in the program's name; the exit code is the
// program's own.
INSTANTIATE_TEST_SUITE_P(
    Headless, HeadlessOutputs,
    ::testing::Values(
        Case{Output::FinalDump, Target::OldFile, "exit 0, written"},
        Case{Output::FinalDump, Target::LinkToVictim, "exit 0, written"},
        Case{Output::FinalDump, Target::Directory, "exit 0, the directory left, told: the target is a directory"},
        Case{Output::FinalDump, Target::Fifo, "exit 0, the FIFO left, told: nobody reads the FIFO"},
        Case{Output::FinalDump, Target::Device, "exit 0, the device left"},
        Case{Output::FinalDump, Target::FullDisk, "exit 0, the old file whole, told: File too large"},
        Case{Output::ScriptDump, Target::OldFile, "exit 0, written"},
        Case{Output::ScriptDump, Target::LinkToVictim, "exit 0, written"},
        Case{Output::ScriptDump, Target::Directory, "exit 0, the directory left, told: the target is a directory"},
        Case{Output::ScriptDump, Target::Fifo, "exit 0, the FIFO left, told: nobody reads the FIFO"},
        Case{Output::ScriptDump, Target::Device, "exit 0, the device left"},
        Case{Output::ScriptDump, Target::FullDisk, "exit 0, the old file whole, told: File too large"},
        Case{Output::Sound, Target::OldFile, "exit 0, written"},
        Case{Output::Sound, Target::LinkToVictim, "exit 0, written"},
        Case{Output::Sound, Target::Directory, "exit 0, the directory left, told: the target is a directory"},
        Case{Output::Sound, Target::Fifo, "exit 0, the FIFO left, told: nobody reads the FIFO"},
        Case{Output::Sound, Target::Device, "exit 0, the device left"},
        Case{Output::Sound, Target::FullDisk, "exit 0, the old file whole, told: File too large"}),
    [](const auto& info) {
      return std::string(OutputName(info.param.output)) + "_into_" + TargetName(info.param.target);
    });

// Standard output, under any of its names, is written where it is.
TEST(HeadlessOutputs, TheSoundGoesToStandardOutput) {
  const kvtest::ProgramResult r = kvtest::RunProgram(
      kIntro, {"--host=headless", "--issue=" + std::string(KV_BUILD_DIR) + "/issue-ix", "--keys=wait:70 Esc",
               "--audio-out=/dev/stdout"},
      kvtest::kHostileRunTimeoutMs);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "RIFF");
  EXPECT_GT(r.out.size(), 48000u);
}

// A quarter of an hour of sound (160 MB of samples) is written as it is made: the
// program's memory stays far below the recording's size.
TEST(HeadlessOutputs, ALongRecordingIsWrittenInBoundedMemory) {
  const kvtest::ProgramResult r = kvtest::RunProgram(
      kIntro, {"--host=headless", "--issue=" + std::string(KV_BUILD_DIR) + "/issue-ix", "--keys=wait:60000 hold:Esc:2",
               "--audio-out=/dev/null"},
      60000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct rusage usage {};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "KiB at most";
}

// SIGTERM in the middle of a long recording ends the run as the shell expects (143), with
// the final dump and the sound so far written whole, and no temporary file left behind.
TEST(HeadlessOutputs, ASignalEndsTheRunWithItsOutputsWritten) {
  const std::string dir = kvtest::ScratchDir("headless-signal");
  const std::string run = "'" + kIntro + "' --host=headless --issue='" + KV_BUILD_DIR +
                          "/issue-ix' --keys='wait:6000000 hold:Esc:2' --audio-out='" + dir + "/a.wav' --dump='" +
                          dir + "/d.txt'";
  // Killed as soon as the recording has begun.
  const kvtest::ProgramResult r = kvtest::RunProgram(
      "/bin/sh", {"-c", run + " & p=$!; i=0; while ! ls '" + dir + "'/.a.wav.* >/dev/null 2>&1 && [ $i -lt 500 ]; do "
                  "sleep 0.01; i=$((i+1)); done; kill -TERM $p; wait $p; echo $?"},
      kvtest::kHostileRunTimeoutMs);
  EXPECT_EQ(r.out, "143\n") << r.err;
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.wav", "d.txt"}));
  const std::string wav = kvtest::ReadFile(dir + "/a.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const std::uint32_t data = static_cast<std::uint8_t>(wav[40]) | static_cast<std::uint8_t>(wav[41]) << 8 |
                             static_cast<std::uint8_t>(wav[42]) << 16 |
                             static_cast<std::uint32_t>(static_cast<std::uint8_t>(wav[43])) << 24;
  EXPECT_EQ(data, wav.size() - 44);
  EXPECT_NE(kvtest::ReadFile(dir + "/d.txt").find("bell 0"), std::string::npos);
  fs::remove(dir + "/a.wav");
}

// A script that is not a regular file, or larger than any script is, is refused at once;
// standard input may be anything.
TEST(HeadlessScript, AFifoAnEndlessFileOrAHugeOneIsRefusedAndStandardInputIsRead) {
  const std::string dir = kvtest::ScratchDir("headless-script");
  ASSERT_EQ(::mkfifo((dir + "/script.txt").c_str(), 0644), 0);
  std::string huge;
  for (int i = 0; i < (1 << 19) + 1; ++i) huge += "a ";
  kvtest::WriteFile(dir + "/huge.txt", huge);
  const std::string issue = "--issue=" + std::string(KV_BUILD_DIR) + "/issue-ix";
  for (const std::string& script : {dir + "/script.txt", std::string("/dev/zero"), dir + "/huge.txt"}) {
    const kvtest::ProgramResult r =
        kvtest::RunProgram(kIntro, {"--host=headless", issue, "--script=" + script}, kvtest::kHostileRunTimeoutMs);
    EXPECT_FALSE(r.timed_out) << script;
    EXPECT_NE(r.exit_code, 0) << script;
    const std::string why = script == dir + "/huge.txt" ? ": larger than 1048576 bytes" : ": not a regular file";
    EXPECT_NE(r.err.find("cannot read the script " + script + why), std::string::npos) << r.err;
  }
  const kvtest::ProgramResult r = kvtest::RunProgram(
      "/bin/sh", {"-c", "echo 'wait:70 Esc' | '" + kIntro + "' --host=headless " + issue + " --script=/dev/stdin"},
      kvtest::kHostileRunTimeoutMs);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
