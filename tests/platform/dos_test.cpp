// DOS files by DOS name, the aside-written create, the printer device, the command line,
// the time of day and string output.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/dos.h"
#include "platform/video_memory.h"
#include "tests/platform/fake_host.h"

namespace kvplatform {
namespace {

namespace fs = std::filesystem;

// Empties the directory as well as making it, so files of an earlier run cannot turn up in
// DirectoryNames. A second call with the same name therefore deletes what the first one collected.
std::string Scratch(const std::string& name) {
  const fs::path dir = fs::path(KV_BUILD_DIR) / "test-scratch" / "platform" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return fs::absolute(dir).string();
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is destroyed at the end of the statement, so the bytes are in the file
  // when Write returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only a view: the string must outlive the DOS call that gets it.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The iterator gives names in no fixed order, hence the sort. It also lists dot files, so a
// temporary file left behind by a save would show up in the comparisons.
std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DosTest : public MachineTest {
 protected:
  std::string dir;
  // The directory is emptied before the machine is powered on with it. Most tests put their files
  // there afterwards, so names have to be looked up when they are opened and not at power-on. A
  // second call starts a new machine.
  void UseIssueDir(const std::string& name, pc::MachineConfig config = {}) {
    dir = Scratch(name);
    config.issue_dir = dir;
    PowerOn(config);
  }
  // An error comes back as text, such as "<error 2>", so that a failed comparison prints the code.
  // The content is fetched with one read of the size DosFileSize gives; a short read would leave
  // NUL bytes at the end.
  std::string ReadWhole(std::string_view dos_name) {
    const pc::DosResult open = pc::DosOpenRead(dos_name);
    if (!open.ok()) return "<error " + std::to_string(open.error) + ">";
    const auto h = static_cast<pc::DosHandle>(open.value);
    std::string out(pc::DosFileSize(h).value, '\0');
    pc::DosRead(h, {reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    pc::DosClose(h);
    return out;
  }
};

TEST_F(DosTest, NamesResolveCaseInsensitivelyInsideTheIssueDirectoryOnly) {
  UseIssueDir("names");
  Write(fs::path(dir) / "DAT" / "BEVEZ.DAT", "bevez");
  Write(fs::path(dir) / "rodo9.cfg", "cfg");
  Write(fs::path(dir) / "gfx" / "Gfx1.pcx", "pcx");
  Write(fs::path(dir).parent_path() / "outside.txt", "secret");
  struct Case {
    const char* name;
    int error;            // of DosOpenRead
    const char* content;  // when it opens
  };
  // A missing last component is "file not found", while a missing or non-directory component
  // before it is "path not found". Names with dots, a drive, a leading slash or an empty component
  // are "file not found" even where the file they point to exists.
  const Case cases[] = {
      {"DAT\\BEVEZ.DAT", pc::kDosOk, "bevez"},
      {"dat\\bevez.dat", pc::kDosOk, "bevez"},
      {"DAT/Bevez.Dat", pc::kDosOk, "bevez"},
      {"RODO9.CFG", pc::kDosOk, "cfg"},
      {"GFX\\GFX1.PCX", pc::kDosOk, "pcx"},
      {"DAT\\NOPE.DAT", pc::kDosFileNotFound, nullptr},
      {"NOPE\\BEVEZ.DAT", pc::kDosPathNotFound, nullptr},
      {"RODO9.CFG\\X", pc::kDosPathNotFound, nullptr},  // a file is no directory
      {"..\\outside.txt", pc::kDosFileNotFound, nullptr},
      {"DAT\\..\\RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {".\\RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {"\\RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {"/RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {"C:RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {"C:\\RODO9.CFG", pc::kDosFileNotFound, nullptr},
      {"", pc::kDosFileNotFound, nullptr},
      {"DAT\\", pc::kDosFileNotFound, nullptr},
      {"DAT\\\\BEVEZ.DAT", pc::kDosFileNotFound, nullptr},
      {"DAT", pc::kDosAccessDenied, nullptr},  // a directory cannot be opened as a file
      {"LPT1", pc::kDosAccessDenied, nullptr},  // the printer cannot be read
  };
  for (const Case& c : cases) {
    const pc::DosResult r = pc::DosOpenRead(c.name);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (r.ok()) {
      // ReadWhole opens the file a second time while the first handle is still open, so two
      // readers of one file must work together.
      EXPECT_EQ(ReadWhole(c.name), c.content) << c.name;
      pc::DosClose(static_cast<pc::DosHandle>(r.value));
    }
    if (std::string_view(c.name) != "LPT1") {
      // A directory does resolve to a path, although opening it is denied; an empty path goes with
      // the two not-found errors.
      EXPECT_EQ(pc::DosResolve(c.name).empty(), c.error != pc::kDosOk && c.error != pc::kDosAccessDenied) << c.name;
    }
  }
  // The result has the spelling found on the disk, not the one asked for.
  EXPECT_EQ(pc::DosResolve("dat\\bevez.dat"), dir + "/DAT/BEVEZ.DAT");
}

// Standard output is always open: the CWI-2 text reaches the host as UTF-8, CR LF as LF,
// and nothing of it lands on the emulated screen.
TEST_F(DosTest, StandardOutputGoesToTheHostAsUtf8) {
  UseIssueDir("dos-stdout");
  const std::uint8_t text[] = {'K', 0x82, 'p', '\r', '\n', 'x', '\n'};  // "Kép", CR LF, "x", LF
  const auto screen = pc::Segment(pc::kSegColourText);
  // A copy, because `screen` views the live memory and is compared with it after the write.
  const std::vector<std::uint8_t> before(screen.begin(), screen.end());
  const pc::DosResult r = pc::DosWrite(pc::kDosStdOut, text);
  EXPECT_TRUE(r.ok());
  // The count is of the bytes taken from the caller. Here the host also receives seven: é grows to
  // two bytes and the CR is dropped.
  EXPECT_EQ(r.value, sizeof text);
  EXPECT_EQ(host.standard_output, "K\xC3\xA9p\nx\n");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.begin()));
}

TEST_F(DosTest, ReadSeekSizeAndHandleErrors) {
  UseIssueDir("handles");
  Write(fs::path(dir) / "A.DAT", "0123456789");
  const pc::DosResult open = pc::DosOpenRead("a.dat");
  ASSERT_TRUE(open.ok());
  const auto h = static_cast<pc::DosHandle>(open.value);
  // DOS keeps handles 0 to 4 for its standard devices.
  EXPECT_GE(h, 5);
  std::uint8_t buf[4];
  // Position 6 of 10 leaves exactly the four bytes "6789" for the read below. If the size call
  // moved to the end and stayed there, that read would return 0.
  EXPECT_EQ(pc::DosSeek(h, 6).error, pc::kDosOk);
  EXPECT_EQ(pc::DosFileSize(h).value, 10u);
  EXPECT_EQ(pc::DosRead(h, buf).value, 4u);  // the size call kept the position
  EXPECT_EQ(buf[0], '6');
  EXPECT_EQ(pc::DosRead(h, buf).value, 0u);  // at the end
  EXPECT_EQ(pc::DosWrite(h, Bytes("x")).error, pc::kDosAccessDenied);
  EXPECT_EQ(pc::DosClose(h).error, pc::kDosOk);
  // The handle just closed, two of the standard numbers, the first number past fifteen files
  // counted from 5, and a negative one.
  for (pc::DosHandle bad : {h, 0, 4, 20, -1})
    EXPECT_EQ(pc::DosRead(bad, buf).error, pc::kDosInvalidHandle) << bad;
  EXPECT_EQ(pc::DosClose(h).error, pc::kDosInvalidHandle);
}

// Only regular files are read, and opening never waits: whatever else stands under an
// issue file's name is access denied, as a file DOS cannot open.
TEST_F(DosTest, OnlyRegularFilesAreOpenedAndOpeningNeverWaits) {
  UseIssueDir("hostile-read");
  const fs::path d(dir);
  const std::string outside = Scratch("hostile-read-outside");
  Write(fs::path(outside) / "plain.txt", "outside");
  // A plain open of a FIFO for reading blocks until somebody opens it for writing. Nobody does
  // here, so an open that waited would hang the test.
  ASSERT_EQ(::mkfifo((d / "FIFO.DAT").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((fs::path(outside) / "fifo").c_str(), 0600), 0);
  fs::create_directory(d / "DIR.DAT");
  fs::create_symlink("/dev/null", d / "NULL.DAT");
  fs::create_symlink("/dev/zero", d / "ZERO.DAT");
  fs::create_symlink(fs::path(outside) / "plain.txt", d / "OUT.DAT");
  fs::create_symlink(fs::path(outside) / "fifo", d / "OUTFIFO.DAT");
  fs::create_symlink(fs::path(outside) / "none", d / "DANGLING.DAT");
  struct Case {
    const char* name;
    int error;
  };
  // The type that counts is that of the link's target: OUTFIFO.DAT is denied like FIFO.DAT, and
  // OUT.DAT opens although its target is outside the issue directory. A link without a target is a
  // missing file, not a denied one.
  for (const Case& c : {Case{"FIFO.DAT", pc::kDosAccessDenied}, Case{"DIR.DAT", pc::kDosAccessDenied},
                        Case{"NULL.DAT", pc::kDosAccessDenied}, Case{"ZERO.DAT", pc::kDosAccessDenied},
                        Case{"OUTFIFO.DAT", pc::kDosAccessDenied}, Case{"DANGLING.DAT", pc::kDosFileNotFound},
                        Case{"OUT.DAT", pc::kDosOk}}) {
    const pc::DosResult r = pc::DosOpenRead(c.name);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (r.ok()) pc::DosClose(static_cast<pc::DosHandle>(r.value));
  }
  // A link to a regular file is read as the file: an issue may be put together from links.
  EXPECT_EQ(ReadWhole("OUT.DAT"), "outside");
}

// /proc/self/mem is a regular file whose first read fails: a read error, not a hang.
TEST_F(DosTest, AReadThatFailsIsAReadFault) {
  UseIssueDir("read-fault");
  fs::create_symlink("/proc/self/mem", fs::path(dir) / "MEM.DAT");
  const pc::DosResult r = pc::DosOpenRead("MEM.DAT");
  // The open has to succeed, for the failure comes with the read: it starts at address 0, which is
  // not mapped in the process.
  ASSERT_TRUE(r.ok()) << r.error;
  const auto h = static_cast<pc::DosHandle>(r.value);
  std::uint8_t buf[16];
  EXPECT_EQ(pc::DosRead(h, buf).error, pc::kDosReadFault);
  pc::DosClose(h);
}

// DOS sizes have 32 bits; a larger file must not look small (a sparse file costs nothing).
TEST_F(DosTest, ALargerFileThanDosCanSizeHasTheLargestSize) {
  UseIssueDir("huge");
  Write(fs::path(dir) / "HUGE.DAT", "");
  // The size is above 4 GiB on purpose. Cut to 32 bits, 5 GiB + 10 would be 1 GiB + 10 and look
  // like a believable size.
  fs::resize_file(fs::path(dir) / "HUGE.DAT", (5ULL << 30) + 10);
  const pc::DosResult r = pc::DosOpenRead("HUGE.DAT");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(pc::DosFileSize(static_cast<pc::DosHandle>(r.value)).value, 0xFFFFFFFFu);
  pc::DosClose(static_cast<pc::DosHandle>(r.value));
}

TEST_F(DosTest, FifteenHandlesAtMost) {
  UseIssueDir("many");
  Write(fs::path(dir) / "A.DAT", "a");
  std::vector<pc::DosHandle> handles;
  // Twenty handles of a DOS program less the five standard ones.
  for (int i = 0; i < 15; ++i) {
    const pc::DosResult r = pc::DosOpenRead("A.DAT");
    ASSERT_TRUE(r.ok()) << i;
    handles.push_back(static_cast<pc::DosHandle>(r.value));
  }
  EXPECT_EQ(pc::DosOpenRead("A.DAT").error, pc::kDosTooManyFiles);
  // Files being created count against the same limit as files being read.
  EXPECT_EQ(pc::DosCreate("B.DAT").error, pc::kDosTooManyFiles);
  // A handle from the middle, so the freed place must be found again and not just the last one.
  pc::DosClose(handles[3]);
  EXPECT_TRUE(pc::DosOpenRead("A.DAT").ok());
}

TEST_F(DosTest, CreateReplacesTheFileOnlyAtAGoodClose) {
  UseIssueDir("replace");
  Write(fs::path(dir) / "rodo9.cfg", "old settings");
  ::chmod((fs::path(dir) / "rodo9.cfg").c_str(), 0640);
  // The name is asked for in capitals while the entry on disk is in small letters; the save must
  // find that entry and not add a second one.
  const pc::DosResult create = pc::DosCreate("RODO9.CFG");
  ASSERT_TRUE(create.ok());
  const auto h = static_cast<pc::DosHandle>(create.value);
  EXPECT_EQ(pc::DosWrite(h, Bytes("new")).value, 3u);
  EXPECT_EQ(Read(fs::path(dir) / "rodo9.cfg"), "old settings");  // still whole meanwhile
  // The size is that of the new content behind the handle, not the 12 bytes still standing under
  // the name.
  EXPECT_EQ(pc::DosFileSize(h).value, 3u);
  EXPECT_EQ(pc::DosClose(h).error, pc::kDosOk);
  // The existing entry is replaced under its own spelling, with its permissions.
  EXPECT_EQ(DirectoryNames(dir), std::vector<std::string>{"rodo9.cfg"});
  EXPECT_EQ(Read(fs::path(dir) / "rodo9.cfg"), "new");
  EXPECT_EQ(fs::status(fs::path(dir) / "rodo9.cfg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A new file takes the DOS spelling; a directory component must exist.
  const pc::DosResult fresh = pc::DosCreate("NEW.CFG");
  ASSERT_TRUE(fresh.ok());
  pc::DosClose(static_cast<pc::DosHandle>(fresh.value));
  EXPECT_TRUE(fs::exists(fs::path(dir) / "NEW.CFG"));
  // Create and close without a write still makes the file, with nothing in it.
  EXPECT_EQ(Read(fs::path(dir) / "NEW.CFG"), "");
  EXPECT_EQ(pc::DosCreate("NODIR\\X.CFG").error, pc::kDosPathNotFound);
  EXPECT_EQ(pc::DosCreate("..\\X.CFG").error, pc::kDosFileNotFound);
}

TEST_F(DosTest, AFileNeverClosedLeavesTheOldOneAndNoTemporary) {
  UseIssueDir("unclosed");
  Write(fs::path(dir) / "RODO9.CFG", "old");
  const pc::DosResult create = pc::DosCreate("RODO9.CFG");
  ASSERT_TRUE(create.ok());
  pc::DosWrite(static_cast<pc::DosHandle>(create.value), Bytes("half"));
  // Halting with the handle open must drop the half-written content: only a close puts it in
  // place. The directory listing below shows that no temporary file stays either.
  EXPECT_EQ(HaltCode([] { pc::Halt(0); }), 0);
  EXPECT_EQ(DirectoryNames(dir), std::vector<std::string>{"RODO9.CFG"});
  EXPECT_EQ(Read(fs::path(dir) / "RODO9.CFG"), "old");
}

// In a child process, so the file size limit touches nothing else: a save that cannot be
// written completely reports the failure and leaves the old file whole.
TEST_F(DosTest, AFailedWriteKeepsTheOldFileAndReportsAtClose) {
  UseIssueDir("full");
  // Written by the parent before the limit exists, so the old file may be longer than the 100
  // bytes the child can write.
  const std::string old(300, 'o');
  Write(fs::path(dir) / "RODO9.CFG", old);
  const std::string issue = dir;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Of the 266 bytes written below, 100 fit. The write must report both that count and the full
    // disk, and the close must report the error again, since a caller may look only there.
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    pc::MachineConfig config;
    config.issue_dir = issue;
    pc::SetHost(nullptr);
    pc::PowerOn(config);
    const pc::DosResult create = pc::DosCreate("RODO9.CFG");
    // The child reports through exit codes, because a gtest failure would be recorded only in its
    // own copy of the test. _exit also skips the exit handlers and stream buffers inherited from
    // the parent.
    if (!create.ok()) ::_exit(10);
    const auto h = static_cast<pc::DosHandle>(create.value);
    const std::string content(266, 'n');
    const pc::DosResult w = pc::DosWrite(h, Bytes(content));
    if (w.error != pc::kDosDiskFull || w.value != 100) ::_exit(11);
    if (pc::DosClose(h).error != pc::kDosDiskFull) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Writing past the limit raises SIGXFSZ, which ends a process that does not ignore or handle it.
  // That death is told apart from the child's own codes 10 to 12.
  ASSERT_TRUE(WIFEXITED(status)) << "child died from signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(fs::path(dir) / "RODO9.CFG"), old);
  EXPECT_EQ(DirectoryNames(dir), std::vector<std::string>{"RODO9.CFG"});
}

// A save never writes through what stands at the file's name: a link there is replaced by
// the new file (its target untouched), a FIFO, a directory or a device is access denied
// and left as it was.
TEST_F(DosTest, ASaveReplacesALinkAndRefusesWhatIsNoRegularFile) {
  UseIssueDir("hostile-save");
  const fs::path d(dir);
  const std::string outside = Scratch("hostile-save-outside");
  const fs::path victim = fs::path(outside) / "victim";
  Write(victim, "victim");
  ASSERT_EQ(::mkfifo((d / "FIFO.CFG").c_str(), 0600), 0);
  fs::create_directory(d / "DIR.CFG");
  fs::create_symlink("/dev/null", d / "NULL.CFG");
  // These are refused at the create, before a handle exists, so the caller learns of it without
  // writing anything.
  for (const char* name : {"FIFO.CFG", "DIR.CFG"}) {
    EXPECT_EQ(pc::DosCreate(name).error, pc::kDosAccessDenied) << name;
  }
  EXPECT_TRUE(fs::is_fifo(d / "FIFO.CFG"));
  EXPECT_TRUE(fs::is_directory(d / "DIR.CFG"));

  fs::create_symlink(victim, d / "LINK.CFG");
  fs::create_symlink(fs::path(outside) / "fifo", d / "LINKFIFO.CFG");
  ASSERT_EQ(::mkfifo((fs::path(outside) / "fifo").c_str(), 0600), 0);
  // For a save it is the entry itself that counts, not the target as when reading: a link to a
  // FIFO or to a device is replaced like a link to a file.
  for (const char* name : {"LINK.CFG", "LINKFIFO.CFG", "NULL.CFG"}) {
    const pc::DosResult create = pc::DosCreate(name);
    ASSERT_TRUE(create.ok()) << name;
    const auto h = static_cast<pc::DosHandle>(create.value);
    EXPECT_TRUE(pc::DosWrite(h, Bytes("saved")).ok()) << name;
    EXPECT_EQ(pc::DosClose(h).error, pc::kDosOk) << name;
    EXPECT_FALSE(fs::is_symlink(d / name)) << name;
    EXPECT_EQ(Read(d / name), "saved") << name;
  }
  EXPECT_EQ(Read(victim), "victim");
  EXPECT_TRUE(fs::is_fifo(fs::path(outside) / "fifo"));
  // The list also proves that the saves left no temporary files.
  EXPECT_EQ(DirectoryNames(dir),
            (std::vector<std::string>{"DIR.CFG", "FIFO.CFG", "LINK.CFG", "LINKFIFO.CFG", "NULL.CFG"}));
}

// A saved file gets the read and write bits of the file it replaces, else 0666 less the
// umask; never execute or set-ID bits, and never the mode of a link's target.
TEST_F(DosTest, ASavedFileGetsOnlyReadAndWriteBits) {
  UseIssueDir("save-mode");
  const fs::path d(dir);
  const std::string outside = Scratch("save-mode-outside");
  const fs::path setuid = fs::path(outside) / "setuid";
  Write(setuid, "program");
  ASSERT_EQ(::chmod(setuid.c_str(), 04755), 0);
  fs::create_symlink(setuid, d / "LINK.CFG");
  Write(d / "OLD.CFG", "old");
  ASSERT_EQ(::chmod((d / "OLD.CFG").c_str(), 04775), 0);
  // The umask belongs to the whole process, so it is set to a known value for the three saves and
  // restored before the checks.
  const mode_t mask = ::umask(022);
  // ASSERT_TRUE returns from the lambda only; the test itself goes on with the next save.
  auto save = [](const char* name) {
    const pc::DosResult create = pc::DosCreate(name);
    ASSERT_TRUE(create.ok()) << name;
    const auto h = static_cast<pc::DosHandle>(create.value);
    pc::DosWrite(h, Bytes("new"));
    EXPECT_EQ(pc::DosClose(h).error, pc::kDosOk) << name;
  };
  auto mode_of = [](const fs::path& p) {
    // lstat does not follow links. If LINK.CFG were still a link, its own mode would show here and
    // not that of its target.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  save("LINK.CFG");
  save("OLD.CFG");
  save("NEW.CFG");
  ::umask(mask);
  // The link has no mode worth keeping, so the file counts as new: 0666 less 022 is 0644.
  EXPECT_EQ(mode_of(d / "LINK.CFG"), 0644u);
  // 04775 cut to the read and write bits is 0664. The group's write bit stays although the umask
  // of 022 would remove it from a new file.
  EXPECT_EQ(mode_of(d / "OLD.CFG"), 0664u);
  EXPECT_EQ(mode_of(d / "NEW.CFG"), 0644u);
  EXPECT_EQ(mode_of(setuid), 04755u);
  EXPECT_EQ(Read(setuid), "program");
}

TEST_F(DosTest, ReadOnlyTargetIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
  UseIssueDir("readonly");
  Write(fs::path(dir) / "RODO9.CFG", "keep");
  ::chmod((fs::path(dir) / "RODO9.CFG").c_str(), 0444);
  // Replacing a directory entry needs write permission on the directory alone, so the system would
  // not refuse it for a file of mode 0444. The create has to look at the file's own permission.
  EXPECT_EQ(pc::DosCreate("RODO9.CFG").error, pc::kDosAccessDenied);
  EXPECT_EQ(Read(fs::path(dir) / "RODO9.CFG"), "keep");
}

// ---- the printer ----

pc::DosHandle OpenPrinter(std::string_view name = "LPT1") {
  const pc::DosResult r = pc::DosCreate(name);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
  EXPECT_TRUE(r.ok()) << name;
  return static_cast<pc::DosHandle>(r.value);
}

TEST_F(DosTest, PrinterDeviceInformationAndNames) {
  UseIssueDir("printer-info");
  for (const char* name : {"LPT1", "lpt1", "Lpt1:"}) {
    const pc::DosHandle h = OpenPrinter(name);
    const pc::DosResult info = pc::DosGetDeviceInfo(h);
    ASSERT_TRUE(info.ok());
    // Bit 7 says that the handle is a character device, bit 5 that it is in raw mode. The printer
    // starts out cooked; the test switches bit 5 on and reads it back.
    EXPECT_TRUE(info.value & 0x80);
    EXPECT_FALSE(info.value & 0x20);
    // Only the low byte is handed back; the call takes no more than that.
    EXPECT_TRUE(pc::DosSetDeviceInfo(h, static_cast<std::uint8_t>((info.value | 0x20) & 0xFF)).ok());
    EXPECT_TRUE(pc::DosGetDeviceInfo(h).value & 0x20);
    pc::DosClose(h);
  }
  EXPECT_TRUE(DirectoryNames(dir).empty());  // no file called LPT1
}

TEST_F(DosTest, NoPrinterConfiguredIsAnOfflinePrinter) {
  UseIssueDir("printer-none");
  const pc::DosHandle h = OpenPrinter();
  const pc::DosResult w = pc::DosWrite(h, Bytes("line\r\n"));
  // Opening the printer succeeds even so. The error comes with the first write, which takes no
  // bytes.
  EXPECT_EQ(w.error, pc::kDosDeviceNotReady);
  EXPECT_EQ(w.value, 0u);
}

TEST_F(DosTest, APrinterPathGetsTheRawBytesAppended) {
  const std::string out = Scratch("printer-path-out") + "/printer.out";
  Write(out, "earlier\n");
  pc::MachineConfig config;
  // Must be set before UseIssueDir, which powers the machine on with this configuration.
  config.printer = out;
  UseIssueDir("printer-path", config);
  const pc::DosHandle h = OpenPrinter();
  EXPECT_FALSE(fs::exists(fs::path(dir) / "LPT1"));
  const std::string line = "\x8F" "rv\x93z\r\n\x0C";  // CWI-2 bytes, CR LF, form feed
  // Nothing is converted on the way to a path: the CWI-2 bytes, the CR and the form feed arrive as
  // they are, unlike in a job for lp.
  EXPECT_EQ(pc::DosWrite(h, Bytes(line)).value, line.size());
  EXPECT_EQ(pc::DosWrite(h, Bytes("2\r\n")).error, pc::kDosOk);
  pc::DosClose(h);
  EXPECT_EQ(Read(out), "earlier\n" + line + "2\r\n");

  // Scratch empties the directory again, which is harmless as printer.out has been read by now.
  // The missing directories are not created for the printer, so it counts as offline.
  config.printer = Scratch("printer-path-out") + "/no/such/dir/printer.out";
  UseIssueDir("printer-path", config);
  EXPECT_EQ(pc::DosWrite(OpenPrinter(), Bytes("x")).error, pc::kDosDeviceNotReady);
}

// The machine finds lp through PATH, so these tests put their own lp, or none, in front of it.
// PATH belongs to the whole process and is put back in TearDown.
class LpTest : public DosTest {
 protected:
  std::string bin;
  std::string saved_path;
  void SetUp() override {
    DosTest::SetUp();
    // Copied into a string, since the pointer from getenv may not survive the later setenv.
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin = Scratch(std::string("lp-bin-") + testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    DosTest::TearDown();
  }
  // A stand-in for lp that appends each job, with a separator, to a file.
  std::string InstallFakeLp() {
    const std::string jobs = bin + "/jobs.txt";
    // cat ends when the program closes its end of the pipe, so the separator is written only after
    // the whole job has arrived. The old PATH stays behind `bin` because the script needs it to
    // find cat.
    Write(bin + "/lp", "#!/bin/sh\ncat >> '" + jobs + "'\necho '<end of job>' >> '" + jobs + "'\n");
    ::chmod((bin + "/lp").c_str(), 0755);
    ::setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    return jobs;
  }
};

// Polls as the program does while idle until `done` holds (10 s at most: lp runs on
// by itself).
bool PollUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    // Called for its side effect, so the result is ignored: an idle poll hands over a finished job
    // and picks up what lp has reported.
    pc::KeyPressed();
    if (done()) return true;
    ::usleep(10000);
  }
  return done();
}

TEST_F(LpTest, AJobIsSentAsUtf8AtTheNextIdleInputPoll) {
  const std::string jobs = InstallFakeLp();
  pc::MachineConfig config;
  config.printer = "lp";
  UseIssueDir("lp-job", config);
  const pc::DosHandle h = OpenPrinter();
  EXPECT_TRUE(pc::DosWrite(h, Bytes("\x8F" "rv\xA1z\r\n")).ok());
  EXPECT_TRUE(pc::DosWrite(h, Bytes("t\x96k\x94r\r\n")).ok());
  EXPECT_FALSE(fs::exists(jobs));  // still collecting
  pc::input::KeyDown(0x1E, 'a');
  // With a key waiting the poll returns true and does not count as idle. ReadKey takes the key,
  // and the poll after it, returning false, is the one that sends the job.
  EXPECT_TRUE(pc::KeyPressed());  // busy with input: not idle
  pc::ReadKey();
  EXPECT_FALSE(pc::KeyPressed());
  // Waits for the separator and not just for the file, which the shell creates before cat has
  // copied anything.
  EXPECT_TRUE(PollUntil([&] { return fs::exists(jobs) && Read(jobs).find("<end of job>") != std::string::npos; }));
  EXPECT_EQ(Read(jobs), "Árvíz\ntűkör\n<end of job>\n");
  // The handle stays open across jobs; a write after the hand-over starts the next one.
  EXPECT_TRUE(pc::DosWrite(h, Bytes("second\r\n")).ok());
  EXPECT_EQ(HaltCode([] { pc::Halt(0); }), 0);  // the end of the program ends the job too
  // Read straight after the halt without polling, so the halt itself must wait until lp has
  // finished.
  EXPECT_EQ(Read(jobs), "Árvíz\ntűkör\n<end of job>\nsecond\n<end of job>\n");
}

// lp gets the job and the program goes on at once; what lp says when it fails is told
// once it is known.
TEST_F(LpTest, ASlowLpHoldsNothingAndItsFailureIsToldWhenKnown) {
  // The fake lp waits for `go`, for 500 turns of 0.02 s or about 10 s, and leaves `late` if it
  // gave up. A poll that waited for lp would return only after that, so a missing `late` shows
  // that the program went on at once.
  const std::string go = bin + "/go", late = bin + "/late", got = bin + "/got";
  Write(bin + "/lp",
        "#!/bin/sh\n"
        "i=0\n"
        "while [ ! -e '" + go + "' ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\n"
        "[ -e '" + go + "' ] || echo late > '" + late + "'\n"
        "cat > '" + got + "'\n"
        "echo 'lp: Error - no default destination available.' >&2\n"
        "exit 1\n");
  ::chmod((bin + "/lp").c_str(), 0755);
  ::setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
  pc::MachineConfig config;
  config.printer = "lp";
  UseIssueDir("lp-slow", config);
  const pc::DosHandle h = OpenPrinter();
  EXPECT_TRUE(pc::DosWrite(h, Bytes("page\r\n")).ok());
  pc::KeyPressed();  // handed over; lp is still waiting for its go
  EXPECT_FALSE(fs::exists(late));
  // lp has not ended yet, so there is nothing to tell.
  EXPECT_TRUE(host.messages.empty());
  Write(go, "");
  EXPECT_TRUE(PollUntil([&] { return !host.messages.empty(); }));
  EXPECT_FALSE(fs::exists(late));
  EXPECT_EQ(Read(got), "page\n");
  ASSERT_EQ(host.messages.size(), 1u);
  // The line takes over what lp wrote to its error output and adds that the job is lost.
  EXPECT_NE(host.messages[0].find(": printer: lp failed: lp: Error - no default destination available. "
                                  "(the print job is lost)"),
            std::string::npos)
      << host.messages[0];
}

TEST_F(LpTest, WithoutLpTheWriteSucceedsAndOneLineTellsTheJobIsLost) {
  ::setenv("PATH", bin.c_str(), 1);  // no lp there
  pc::MachineConfig config;
  config.printer = "lp";
  UseIssueDir("lp-missing", config);
  const pc::DosHandle h = OpenPrinter();
  // The write only collects text, so it cannot know yet that there is no lp. The poll below tries
  // to start it and reports.
  EXPECT_TRUE(pc::DosWrite(h, Bytes("text\r\n")).ok());
  pc::KeyPressed();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("printer: cannot run lp (the print job is lost)"), std::string::npos)
      << host.messages[0];
}

// ---- command line, time, string output ----

TEST_F(DosTest, CommandLineArguments) {
  pc::MachineConfig config;
  // Arguments are given in UTF-8 and counted from 1. Numbers outside 1 to the count give an empty
  // string.
  config.args = {"m", "Árvíz"};
  PowerOn(config);
  EXPECT_EQ(pc::DosArgCount(), 2);
  EXPECT_EQ(pc::DosArg(1), "m");
  EXPECT_EQ(pc::DosArg(2), "\x8F" "rv\xA1z");  // in the program's code page
  EXPECT_EQ(pc::DosArg(0), "");
  EXPECT_EQ(pc::DosArg(3), "");
}

TEST_F(DosTest, TimeOfDayFollowsMachineTimeFromTheConfiguredStart) {
  pc::MachineConfig config;
  config.time_of_day_start_ns = 9LL * 3600 * 1000000000LL;
  PowerOn(config);
  // Added to the start at 9:00:00 this is 9:01:01.23, so minutes, seconds and hundredths are each
  // checked with a carry or a remainder.
  host.now_ns = (61LL * 1000 + 230) * 1000000LL;  // 61.23 s
  const pc::DosTime t = pc::DosTimeOfDay();
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 23);
  // 9 + 15 hours make 24, which must wrap to 0.
  host.now_ns = 15LL * 3600 * 1000000000LL;  // past midnight
  EXPECT_EQ(pc::DosTimeOfDay().hour, 0);
}

TEST_F(DosTest, DollarStringStopsAtTheDollar) {
  pc::DosWriteDollarString(Bytes("ab\tc$de"));
  // Text memory holds two bytes for each cell, the character first and then its attribute, so
  // column n is at offset 2 * n: 'c' in column 8 is at 16.
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), 'a');
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 2), 'b');
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 16), 'c');  // the tab went to column 8
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 18), ' ');
  // Right after the 'c': neither the dollar nor the text behind it moves the cursor.
  EXPECT_EQ(pc::BiosGetCursor().column, 9);
}

}  // namespace
}  // namespace kvplatform
