/*
 * Drives a headless host with scripted key, mouse, wait and dump tokens and checks what reaches
 * the machine, and at which frame of virtual time. Start builds the host from launch options,
 * installs it and powers the machine on; time then passes as the test waits. Poll delivers what is
 * due now, an Input wait can return early when something arrives, and a Display wait runs to its
 * deadline. A used-up script ends the program with a thrown halt of code 124, which RunUntilHalt
 * turns back into a number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "hosts/headless/headless_host.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/video_memory.h"
#include "tests/support/machine_fixture.h"

namespace {

// One frame of virtual time in nanoseconds. Times in these tests are written as multiples of it,
// so they can be read against the script's own frame counts.
constexpr std::int64_t F = pc::kFramePeriodNs;

// A machine on a headless host made from `options`, halts thrown as kvtest::Halted.
class HeadlessTest : public testing::Test {
 protected:
  // The host has to be installed before PowerOn, and it stays owned by the fixture: pc gets only
  // the raw pointer. The hook throws so that a halt unwinds out of whatever wait it happened in
  // and the test can go on to check the clock.
  pc::Host& Start(launch::Options options) {
    std::string error;
    host_ = headless::CreateHeadlessHost(options, error);
    if (!host_) ADD_FAILURE() << error;
    pc::SetHost(host_.get());
    pc::SetHaltHook([](int code) { throw kvtest::Halted{code}; });
    pc::PowerOn(options.machine);
    return *host_;
  }
  pc::Host& Start(const std::string& keys) {
    launch::Options o;
    o.keys = keys;
    return Start(o);
  }
  // Runs before host_ is destroyed with the fixture, so pc is not left with a pointer to a dead
  // host, nor the next test with a hook that throws.
  void TearDown() override {
    pc::SetHost(nullptr);
    pc::SetHaltHook(nullptr);
  }
  static int KeysWaiting() { return pc::Machine().keyboard.count; }
  static std::uint8_t Port60() { return pc::Machine().keyboard.port60; }

  std::unique_ptr<pc::Host> host_;
};

TEST_F(HeadlessTest, InputWaitsReturnWhenTheNextTokenArrives) {
  pc::Host& h = Start("Enter wait:5 a");
  EXPECT_EQ(h.NowNs(), 0);
  h.Poll();
  EXPECT_EQ(KeysWaiting(), 1);
  EXPECT_EQ(Port60(), 0x1C);
  // The release code is the make code with the top bit set: 1Ch | 80h = 9Ch. It changes port 60h
  // but adds no key to the buffer, and it is enough to end an Input wait long before its deadline.
  h.WaitUntil(100 * F, pc::WaitReason::Input);  // Enter's release
  EXPECT_EQ(h.NowNs(), 1 * F);
  EXPECT_EQ(Port60(), 0x9C);
  // Enter takes up frame 0, so wait:5 counts from frame 1 and puts 'a' at frame 6. Nobody has read
  // Enter yet, which makes two keys in the buffer.
  h.WaitUntil(100 * F, pc::WaitReason::Input);  // 'a', five frames later
  EXPECT_EQ(h.NowNs(), 6 * F);
  EXPECT_EQ(KeysWaiting(), 2);
  h.WaitUntil(100 * F, pc::WaitReason::Input);
  EXPECT_EQ(h.NowNs(), 7 * F);
  EXPECT_EQ(Port60(), 0x9E);
  // The script is used up, but keys still wait: time goes on to the deadline.
  h.WaitUntil(100 * F, pc::WaitReason::Input);
  EXPECT_EQ(h.NowNs(), 100 * F);
  EXPECT_EQ(pc::BiosReadKey(), 0x1C0D);
  EXPECT_EQ(pc::BiosReadKey(), 0x1E61);
  // The rest of the pass that read the last key is not the end: a wait for input that
  // begins in a later frame is.
  EXPECT_EQ(kvtest::RunUntilHalt([&] { h.WaitUntil(200 * F, pc::WaitReason::Input); }), -1);
  // The first wait after the last read moves just one frame, from 100 to 101, and returns without
  // a halt (-1). The second, begun in frame 101, halts without moving the clock.
  EXPECT_EQ(h.NowNs(), 101 * F);
  EXPECT_EQ(kvtest::RunUntilHalt([&] { h.WaitUntil(200 * F, pc::WaitReason::Input); }), 124);
  EXPECT_EQ(h.NowNs(), 101 * F);
}

// A trailing wait:N lets the program run on, waiting, before the end.
TEST_F(HeadlessTest, ATrailingWaitDelaysTheEnd) {
  pc::Host& h = Start("Esc wait:50");
  // No Poll is needed first: the read itself obtains the Esc that is due at frame 0.
  EXPECT_EQ(pc::BiosReadKey(), 0x011B);
  EXPECT_EQ(kvtest::RunUntilHalt([&] {
              for (;;) h.WaitUntil(h.NowNs() + F, pc::WaitReason::Input);
            }),
            124);
  // Esc takes one frame and wait:50 fifty more, so the script ends at 51 and the grace frames are
  // counted from there.
  EXPECT_EQ(h.NowNs(), (51 + headless::kScriptGraceFrames) * F);
}

TEST_F(HeadlessTest, DisplayWaitsRunToTheDeadlineDeliveringOnTheWay) {
  pc::Host& h = Start("wait:10 a");
  h.WaitUntil(5 * F, pc::WaitReason::Display);
  EXPECT_EQ(h.NowNs(), 5 * F);
  EXPECT_EQ(KeysWaiting(), 0);
  // 'a' is due at frame 10 and its release at 11. The wait passes over both without stopping, so
  // the key is in the buffer and port 60h holds the later code, 1Eh | 80h = 9Eh.
  h.WaitUntil(20 * F, pc::WaitReason::Display);
  EXPECT_EQ(h.NowNs(), 20 * F);
  EXPECT_EQ(KeysWaiting(), 1);
  EXPECT_EQ(Port60(), 0x9E);
  // A deadline in the past changes nothing; a Display wait never ends the program.
  h.WaitUntil(3 * F, pc::WaitReason::Display);
  EXPECT_EQ(h.NowNs(), 20 * F);
  h.WaitUntil(30 * F, pc::WaitReason::Display);
  EXPECT_EQ(h.NowNs(), 30 * F);
}

TEST_F(HeadlessTest, HeldKeysAndMouseTokens) {
  pc::Host& h = Start("hold:Esc:5 click:L@3,2 mouse:80,25 press:R");
  h.Poll();
  EXPECT_EQ(Port60(), 0x01);
  h.WaitUntil(4 * F, pc::WaitReason::Display);
  // hold:Esc:5 puts the release at frame 5, so at frame 4 the port still shows the make code.
  EXPECT_EQ(Port60(), 0x01);
  h.WaitUntil(5 * F, pc::WaitReason::Display);
  EXPECT_EQ(Port60(), 0x81);
  // The click waits while Esc is in the buffer...
  const pc::Mouse& mouse = pc::Machine().mouse;
  h.WaitUntil(10 * F, pc::WaitReason::Input);
  EXPECT_EQ(h.NowNs(), 10 * F);
  EXPECT_EQ(mouse.buttons, 0);
  // ...and, once it has been read, for the program to look for input in a later frame.
  EXPECT_EQ(pc::BiosReadKey(), 0x011B);
  h.Poll();
  EXPECT_EQ(mouse.buttons, 0);
  // Reaching frame 11 does not bring the click by itself; the Poll made within that frame does.
  h.WaitUntil(11 * F, pc::WaitReason::Input);
  EXPECT_EQ(mouse.buttons, 0);
  h.Poll();
  // Tokens count text cells from 1 and the mouse counts pixels from 0, eight to a cell: column 3
  // is (3 - 1) * 8 = 16 and row 2 is 8.
  EXPECT_EQ(mouse.x, 16);
  EXPECT_EQ(mouse.y, 8);
  EXPECT_EQ(mouse.buttons, 1);
  // The later tokens keep their spacing from there.
  h.WaitUntil(20 * F, pc::WaitReason::Input);
  // The script put the click at frame 5 and it came at 11, so what follows is six frames late as
  // well: the button's release and the move to 80,25 go from 6 to 12, and press:R goes from 7 to
  // 13.
  EXPECT_EQ(h.NowNs(), 12 * F);
  EXPECT_EQ(mouse.buttons, 0);
  EXPECT_EQ(mouse.x, 632);
  EXPECT_EQ(mouse.y, 192);
  h.WaitUntil(20 * F, pc::WaitReason::Input);
  EXPECT_EQ(h.NowNs(), 13 * F);
  EXPECT_EQ(mouse.buttons, 2);
}

// A dump waits for the key before it to be read, but not for ever.
TEST_F(HeadlessTest, ADumpWaitsForTheKeysBeforeItAtMostAMinute) {
  const std::string dir = kvtest::ScratchDir("headless-patience");
  pc::Host& h = Start("a dump:" + dir + "/a.txt");
  // The dump is due at frame 1, after 'a', but the key is never read here. Up to a frame before
  // the limit there must be no file; shortly after it the dump is written, with the key still in
  // the buffer.
  const std::int64_t minute = headless::kPatienceFrames * F;
  while (h.NowNs() < minute - F) h.WaitUntil(h.NowNs() + F, pc::WaitReason::Display);
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.txt"));
  h.WaitUntil(minute + 2 * F, pc::WaitReason::Display);
  h.WaitUntil(minute + 3 * F, pc::WaitReason::Display);
  EXPECT_TRUE(std::filesystem::exists(dir + "/a.txt"));
  EXPECT_EQ(KeysWaiting(), 1);
}

TEST_F(HeadlessTest, DumpsTakeTheScreenAtTheirMoment) {
  std::string dir = kvtest::ScratchDir("headless-dumps");
  pc::Host& h = Start("wait:3 dump:" + dir + "/a.txt wait:3 dump:" + dir + "/b.bin dump:" + dir + "/c.png");
  pc::Poke(pc::kSegColourText, 0, 'X');
  // The dumps are due at frames 3, 6 and 6. Stopping at 4 puts the following pokes between the
  // first and the other two, so a.txt must show the X and b.bin the later byte.
  h.WaitUntil(4 * F, pc::WaitReason::Display);
  pc::Poke(pc::kSegColourText, 0, 0x8F);  // Á
  pc::Poke(pc::kSegColourText, 3, 0x1E);
  pc::WriteChar(7);  // the bell: nothing on the screen, one more in the text dump's count
  h.WaitUntil(10 * F, pc::WaitReason::Display);

  std::string text = kvtest::ReadFile(dir + "/a.txt");
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  // 25 rows of characters, an empty line, 25 rows of attributes in hex and the bell line make 52.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "X" + std::string(79, ' '));
  EXPECT_EQ(lines[24], std::string(80, ' '));
  EXPECT_EQ(lines[25], "");
  std::string attrs = "07";
  for (int i = 1; i < 80; ++i) attrs += " 07";
  EXPECT_EQ(lines[26], attrs);
  EXPECT_EQ(lines[50], attrs);
  EXPECT_EQ(lines[51], "bell 0");

  std::string bin = kvtest::ReadFile(dir + "/b.bin");
  // 80 * 25 cells of two bytes, character first and attribute second, so offset 3 is the attribute
  // of the second cell.
  ASSERT_EQ(bin.size(), 4000u);
  EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0x8F);
  EXPECT_EQ(static_cast<unsigned char>(bin[3]), 0x1E);
  // A PNG file begins with the byte 89h, so the letters are looked for from offset 1.
  EXPECT_EQ(kvtest::ReadFile(dir + "/c.png").substr(1, 3), "PNG");
  std::string error;
  ASSERT_TRUE(headless::WriteDump(pc::Machine(), 10, dir + "/d.txt", error)) << error;
  EXPECT_THAT(kvtest::ReadFile(dir + "/d.txt"), testing::EndsWith("\nbell 1\n"));
}

TEST_F(HeadlessTest, UsedUpScriptWritesTheDumpOnceAndEndsWith124) {
  std::string dir = kvtest::ScratchDir("headless-final");
  launch::Options o;
  o.keys = "Esc";
  o.dump_path = dir + "/final.txt";
  pc::Host& h = Start(o);
  EXPECT_EQ(pc::BiosReadKey(), 0x011B);
  EXPECT_EQ(kvtest::RunUntilHalt([&] {
              for (;;) h.WaitUntil(h.NowNs() + F, pc::WaitReason::Input);
            }),
            124);
  // Esc's release at frame 1 ends the script; the grace frames follow.
  EXPECT_EQ(h.NowNs(), (1 + headless::kScriptGraceFrames) * F);
  EXPECT_TRUE(std::filesystem::exists(o.dump_path));
  // With the file removed, a second write by Shutdown would show as the file coming back.
  std::filesystem::remove(o.dump_path);
  h.Shutdown(124);
  EXPECT_FALSE(std::filesystem::exists(o.dump_path));
}

TEST_F(HeadlessTest, ShutdownWritesTheDumpWhenTheProgramEnds) {
  std::string dir = kvtest::ScratchDir("headless-shutdown");
  launch::Options o;
  o.keys = "Enter";
  o.dump_path = dir + "/end.bin";
  pc::Host& h = Start(o);
  pc::Poke(pc::kSegColourText, 0, 'Z');
  // Time has not moved and Enter is still unread: the dump on shutdown doesn't depend on the
  // script being used up.
  h.Shutdown(0);
  EXPECT_EQ(kvtest::ReadFile(o.dump_path)[0], 'Z');
}

TEST_F(HeadlessTest, MaxFramesStopsVirtualTime) {
  launch::Options o;
  o.keys = "wait:100 Esc";
  o.max_frames = 5;
  pc::Host& h = Start(o);
  h.WaitUntil(5 * F, pc::WaitReason::Display);
  EXPECT_EQ(h.NowNs(), 5 * F);
  // Frame 5 itself may be reached; going past it halts, even in a Display wait, and the clock
  // stays at 5. Esc, due at 100, never arrives.
  EXPECT_EQ(kvtest::RunUntilHalt([&] { h.WaitUntil(6 * F, pc::WaitReason::Display); }), 124);
  EXPECT_EQ(h.NowNs(), 5 * F);
  EXPECT_EQ(KeysWaiting(), 0);
}

TEST_F(HeadlessTest, GraphicsModeDumps) {
  std::string dir = kvtest::ScratchDir("headless-graphics");
  pc::Host& h = Start("");
  (void)h;
  // The dump functions take the state as an argument, so the test fills in one of its own and
  // leaves the running machine alone.
  pc::MachineState m;
  m.video.mode = pc::kModeVga320;
  m.mem.a000[5] = 9;
  m.dac.rgb[767] = 63;
  std::string bin = headless::BinaryDump(m);
  // 320 * 200 pixels, one byte each, then 256 * 3 palette bytes. The last palette byte, index 767,
  // lands at 64000 + 767 = 64767.
  ASSERT_EQ(bin.size(), 64000u + 768u);
  EXPECT_EQ(bin[5], 9);
  EXPECT_EQ(bin[64767], 63);
  std::string text = headless::TextDump(m);
  EXPECT_THAT(text, testing::StartsWith("mode 13h\ndigest "));
  m.mem.a000[6] = 1;
  EXPECT_NE(headless::TextDump(m), text);  // the digest follows the picture

  m.video.mode = pc::kModeCga640;
  m.mem.b800[0x3FFF] = 0xAA;
  bin = headless::BinaryDump(m);
  // The whole 16K of display memory is dumped, not just the 16000 bytes that 640 * 200 dots at one
  // bit each fill, so offset 3FFFh is the last byte.
  ASSERT_EQ(bin.size(), 16384u);
  EXPECT_EQ(static_cast<unsigned char>(bin[0x3FFF]), 0xAA);
  EXPECT_THAT(headless::TextDump(m), testing::StartsWith("mode 06h\ndigest "));

  std::string error;
  EXPECT_TRUE(headless::WriteDump(m, 0, dir + "/cga.png", error)) << error;
  // The file name's extension picks the format: an unknown one makes WriteDump return false, as
  // does a path that can't be created.
  EXPECT_FALSE(headless::WriteDump(m, 0, dir + "/cga.gif", error));
  EXPECT_FALSE(headless::WriteDump(m, 0, "/nonexistent-dir/x.txt", error));
}

TEST_F(HeadlessTest, TheMonochromeDisplayIsDumpedFromB000) {
  launch::Options o;
  o.machine.adapter = pc::Adapter::Mono;
  Start(o);
  pc::Poke(pc::kSegMonoText, 0, 'M');
  EXPECT_EQ(headless::BinaryDump(pc::Machine())[0], 'M');
  EXPECT_EQ(headless::TextDump(pc::Machine())[0], 'M');
}

// A source that counts, so the recording shows every frame rendered once, in order.
class CountingSource : public pc::AudioSource {
 public:
  // The left channel holds the running frame number and the right its negative, so a lost or
  // repeated frame shows as a wrong value. The cast wraps above 32767, so a value equals its frame
  // number only below that.
  void Render(std::int16_t* out, int frames) override {
    for (int i = 0; i < frames; ++i) {
      out[i * 2] = static_cast<std::int16_t>(next_);
      out[i * 2 + 1] = static_cast<std::int16_t>(-next_);
      ++next_;
    }
  }
  int next_ = 0;
};

TEST_F(HeadlessTest, AudioIsRecordedAsVirtualTimePasses) {
  {
    // With sound switched off in the machine, StartAudio refuses. The next block shows that it
    // accepts a source even when no recording was asked for.
    launch::Options o;
    o.machine.sound = false;
    CountingSource s;
    EXPECT_FALSE(Start(o).StartAudio(&s, 48000));
  }
  {
    CountingSource s;
    EXPECT_TRUE(Start("").StartAudio(&s, 48000));
  }
  std::string dir = kvtest::ScratchDir("headless-audio");
  launch::Options o;
  o.audio_out = dir + "/out.wav";
  pc::Host& h = Start(o);
  CountingSource s;
  ASSERT_TRUE(h.StartAudio(&s, 48000));
  h.WaitUntil(70 * F, pc::WaitReason::Display);
  h.Shutdown(0);
  // Multiplying before dividing keeps the fraction of a sample from being lost in each frame; only
  // the total is rounded down.
  const std::int64_t frames = 70 * F * 48000 / 1000000000;
  EXPECT_EQ(s.next_, frames);
  std::string wav = kvtest::ReadFile(o.audio_out);
  ASSERT_EQ(wav.size(), 44u + frames * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // WAV numbers are stored low byte first. Each char is made unsigned before widening, or a byte
  // of 80h and more would spread its sign over the higher bits.
  auto u32 = [&](int at) {
    return std::uint32_t(static_cast<unsigned char>(wav[at])) | std::uint32_t(static_cast<unsigned char>(wav[at + 1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(wav[at + 2])) << 16 | std::uint32_t(static_cast<unsigned char>(wav[at + 3])) << 24;
  };
  // The size field at 4 leaves out itself and the four letters before it, hence 8 less than the
  // file. Offset 24 holds the sample rate and 40 the size of the sample data.
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(40), frames * 4);
  // Sample 1000's left channel holds 1000.
  EXPECT_EQ(static_cast<unsigned char>(wav[44 + 1000 * 4]) | static_cast<unsigned char>(wav[44 + 1000 * 4 + 1]) << 8, 1000);
}

TEST_F(HeadlessTest, StoppedSoundIsSilenceInTheRecording) {
  std::string dir = kvtest::ScratchDir("headless-audio-gap");
  launch::Options o;
  o.audio_out = dir + "/gap.wav";
  pc::Host& h = Start(o);
  h.WaitUntil(7 * F, pc::WaitReason::Display);  // nothing recorded before the start
  CountingSource s;
  ASSERT_TRUE(h.StartAudio(&s, 48000));
  h.WaitUntil(17 * F, pc::WaitReason::Display);
  h.StopAudio();
  h.WaitUntil(27 * F, pc::WaitReason::Display);
  ASSERT_TRUE(h.StartAudio(&s, 48000));
  h.WaitUntil(37 * F, pc::WaitReason::Display);
  h.Shutdown(0);
  // The recording begins with StartAudio at frame 7, so positions in it are counted from there and
  // not from time zero.
  auto frames_at = [](std::int64_t t) { return (t - 7 * F) * 48000 / 1000000000; };
  std::string wav = kvtest::ReadFile(o.audio_out);
  ASSERT_EQ(wav.size(), 44u + frames_at(37 * F) * 4);
  auto left = [&](std::int64_t frame) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + frame * 4]) |
                                     static_cast<unsigned char>(wav[44 + frame * 4 + 1]) << 8);
  };
  const std::int64_t stop = frames_at(17 * F), restart = frames_at(27 * F);
  EXPECT_EQ(left(stop - 1), stop - 1);
  EXPECT_EQ(left(stop), 0);
  EXPECT_EQ(left(restart - 1), 0);
  EXPECT_EQ(left(restart), stop);  // the source goes on where it stopped
  // The source was asked only for the two sounding stretches; the host filled the ten frames
  // between them with zeros and did not call Render.
  EXPECT_EQ(s.next_, stop + frames_at(37 * F) - restart);
}

TEST(HeadlessCreate, BadScriptsAreRefused) {
  std::string error;
  launch::Options o;
  o.keys = "Enter Bogus";
  EXPECT_EQ(headless::CreateHeadlessHost(o, error), nullptr);
  EXPECT_THAT(error, testing::HasSubstr("'Bogus'"));
  // The keys are cleared so that the next errors can come only from the script file.
  o.keys = "";
  o.script_path = "/nonexistent/script.txt";
  EXPECT_EQ(headless::CreateHeadlessHost(o, error), nullptr);
  EXPECT_THAT(error, testing::HasSubstr("/nonexistent/script.txt"));
  std::string dir = kvtest::ScratchDir("headless-script");
  o.script_path = dir + "/s.txt";
  kvtest::WriteFile(o.script_path, "# a comment\nEnter\nwait:x\n");
  EXPECT_EQ(headless::CreateHeadlessHost(o, error), nullptr);
  EXPECT_THAT(error, testing::HasSubstr("'wait:x'"));
  EXPECT_THAT(error, testing::HasSubstr("s.txt"));
  // Editors' line ends and byte order mark are fine.
  kvtest::WriteFile(o.script_path, "\xEF\xBB\xBF# a comment\r\nEnter\r\nwait:3\r\n");
  EXPECT_NE(headless::CreateHeadlessHost(o, error), nullptr) << error;
}

// The test support itself: halts come back as codes, screen rows through the glyphs.
TEST(MachineFixture, StartsAMachineOnTheScriptAndCatchesHalts) {
  kvtest::StartMachine("a");
  EXPECT_EQ(pc::BiosReadKey(), 0x1E61);
  // The script is used up and no key is left, so a read that would block for ever ends in the halt
  // 124 instead.
  EXPECT_EQ(kvtest::RunUntilHalt([] { pc::BiosReadKey(); }), 124);
  EXPECT_EQ(kvtest::RunUntilHalt([] { pc::Halt(7); }), 7);
  EXPECT_EQ(kvtest::RunUntilHalt([] {}), -1);
  pc::Poke(pc::kSegColourText, 0, 0x01);
  pc::Poke(pc::kSegColourText, 2, 0x93);
  // Offsets 0 and 2 are the first two cells. Their codes come back as UTF-8 glyphs of several
  // bytes, so the row is 80 characters but more than 80 bytes long.
  EXPECT_EQ(kvtest::ScreenRow(1), "☺ő" + std::string(78, ' '));
  EXPECT_EQ(kvtest::ScreenRows().size(), 25u);
  EXPECT_THROW(kvtest::StartMachine("Bogus"), std::invalid_argument);
}

}  // namespace
