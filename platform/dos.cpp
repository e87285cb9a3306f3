// DOS: files by DOS name inside the issue directory, the printer device LPT1, the
// command line, the time of day and string output. The only place POSIX file calls live.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

extern char** environ;

#include "platform/bios.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/machine_internal.h"

namespace pc {

namespace {

constexpr DosHandle kFirstHandle = 5;  // 0 to 4 are the standard devices
constexpr int kMaxOpenFiles = 15;

// Device information words (function 4400h): bit 7 marks a device, bit 5 raw mode; for a
// file the low bits are the drive (2 = C:) and bit 6 says "not written yet".
constexpr std::uint16_t kInfoRaw = 0x0020;
constexpr std::uint16_t kInfoPrinterBase = 0x8080;  // the device bit, and IOCTL support
constexpr std::uint16_t kInfoFileDriveC = 0x0002;
constexpr std::uint16_t kInfoNotWritten = 0x0040;

enum class Kind : std::uint8_t { Free, ReadFile, CreatedFile, Printer };

struct OpenFile {
  Kind kind = Kind::Free;
  int fd = -1;
  std::string temp_path;    // created files: the content written aside
  std::string target_path;  // created files: renamed to this on a good close
  int write_error = kDosOk; // the first failed write of a created file
  bool written = false;
  bool raw = false;         // printer: raw mode
};

// A job handed to `lp`, which runs on by itself; its result is collected later.
struct LpJob {
  pid_t pid = -1;
  int err_fd = -1;  // what lp writes to its standard error, for the message on failure
};

struct Printer {
  int fd = -1;       // a path printer, opened on the first write
  std::string job;   // the "lp" printer: the bytes of the job being collected
  std::vector<LpJob> running;
};

std::array<OpenFile, kMaxOpenFiles> g_files;
Printer g_printer;

// ---- names -----------------------------------------------------------------------

struct Resolved {
  int error = kDosOk;
  bool printer = false;
  bool exists = false;
  bool is_directory = false;
  std::string path;
};

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool IsPrinterName(std::string_view name) {
  return SameNameFolded(name, "LPT1") || SameNameFolded(name, "LPT1:");
}

// A DOS name part in the host's spelling (CWI-2 letters become UTF-8).
std::string HostSpelling(std::string_view part) { return cwi2::ToUtf8(part); }

struct Entry {
  std::string name;
  bool is_directory = false;
};

// The entry of `dir` that `want` names, ignoring case: an exact spelling first, else the
// first of the others in byte order, so the choice never depends on the directory's order.
std::optional<Entry> FindEntry(const std::string& dir, const std::string& want, int& dir_error) {
  dir_error = kDosOk;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    dir_error = kDosPathNotFound;
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!SameNameFolded(name, want)) continue;
    if (name == want) {
      best = std::string(name);
      break;
    }
    if (!best || name < *best) best = std::string(name);
  }
  closedir(d);
  if (!best) return std::nullopt;
  struct stat st {};
  const std::string full = dir + "/" + *best;
  const bool is_dir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return Entry{*best, is_dir};
}

// Splits a DOS name into its parts; refuses what could leave the issue directory or is not
// a plain relative name: drive letters, absolute names, "." and "..", empty parts.
bool SplitDosName(std::string_view name, std::vector<std::string>& parts) {
  if (name.empty()) return false;
  if (name.front() == '\\' || name.front() == '/') return false;
  if (name.find(':') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("\\/", start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    parts.emplace_back(HostSpelling(part));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

Resolved Resolve(std::string_view dos_name, bool for_create) {
  Resolved r;
  if (IsPrinterName(dos_name)) {
    r.printer = true;
    return r;
  }
  std::vector<std::string> parts;
  if (!SplitDosName(dos_name, parts)) {
    r.error = kDosFileNotFound;
    return r;
  }
  std::string dir = detail::State().config.issue_dir;
  if (dir.empty()) dir = ".";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int dir_error = kDosOk;
    const auto entry = FindEntry(dir, parts[i], dir_error);
    if (!entry || !entry->is_directory) {
      r.error = kDosPathNotFound;
      return r;
    }
    dir += "/" + entry->name;
  }
  int dir_error = kDosOk;
  const auto leaf = FindEntry(dir, parts.back(), dir_error);
  if (dir_error != kDosOk) {
    r.error = dir_error;
    return r;
  }
  if (leaf) {
    r.exists = true;
    r.is_directory = leaf->is_directory;
    r.path = dir + "/" + leaf->name;
  } else if (for_create) {
    r.path = dir + "/" + parts.back();
  } else {
    r.error = kDosFileNotFound;
  }
  return r;
}

// ---- the user's configuration directory ----------------------------------------------
//
// The settings file (and no other file: DosOpenSettingsRead and DosCreateSettings only)
// that the issue directory cannot take, because the directory cannot be written (an
// installed sample issue, a CD-ROM), is saved in $XDG_CONFIG_HOME/kelvarondis/<the issue
// directory's own name>/ instead (~/.config/kelvarondis/... when XDG_CONFIG_HOME is unset or
// not absolute). It is read from there when the issue directory holds no such file, and
// also when the issue directory cannot be written, so what was saved is what is loaded.
// The file is the same.

bool IsPlainName(std::string_view dos_name) { return dos_name.find_first_of("\\/") == std::string_view::npos; }

std::string IssueDirectory() {
  const std::string& dir = detail::State().config.issue_dir;
  return dir.empty() ? std::string(".") : dir;
}

bool IssueDirectoryWritable() { return ::access(IssueDirectory().c_str(), W_OK) == 0; }

std::string UserConfigDirectory() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return "";
    base = std::string(home) + "/.config";
  }
  std::string issue = IssueDirectory();
  if (char* real = ::realpath(issue.c_str(), nullptr)) {
    issue = real;
    std::free(real);
  }
  while (issue.size() > 1 && issue.back() == '/') issue.pop_back();
  std::string name = issue.substr(issue.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") name = "issue";
  return base + "/kelvarondis/" + name;
}

// Makes `dir` and its missing parents, for the user only.
bool MakeDirectories(const std::string& dir) {
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A plain name in the user's configuration directory: the file there in any case, or, to
// create one, the name as given (the directory made if need be).
Resolved ResolveInUserConfig(std::string_view dos_name, bool for_create) {
  Resolved r;
  r.error = kDosFileNotFound;
  std::vector<std::string> parts;
  if (!SplitDosName(dos_name, parts) || parts.size() != 1) return r;
  const std::string dir = UserConfigDirectory();
  if (dir.empty()) return r;
  int dir_error = kDosOk;
  if (const auto leaf = FindEntry(dir, parts[0], dir_error)) {
    r.error = kDosOk;
    r.exists = true;
    r.is_directory = leaf->is_directory;
    r.path = dir + "/" + leaf->name;
  } else if (for_create) {
    if (!MakeDirectories(dir)) return r;
    r.error = kDosOk;
    r.path = dir + "/" + parts[0];
  }
  return r;
}

bool IsPermissionError(int err) { return err == EACCES || err == EPERM || err == EROFS; }

int DosErrorFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return kDosAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDosDiskFull;
    default: return fallback;
  }
}

// ---- handles ---------------------------------------------------------------------

OpenFile* FileFor(DosHandle handle) {
  const int i = handle - kFirstHandle;
  if (i < 0 || i >= kMaxOpenFiles || g_files[static_cast<std::size_t>(i)].kind == Kind::Free) return nullptr;
  return &g_files[static_cast<std::size_t>(i)];
}

int FreeSlot() {
  for (int i = 0; i < kMaxOpenFiles; ++i)
    if (g_files[static_cast<std::size_t>(i)].kind == Kind::Free) return i;
  return -1;
}

DosResult Opened(int slot, OpenFile file) {
  g_files[static_cast<std::size_t>(slot)] = std::move(file);
  return DosResult{kDosOk, static_cast<std::uint32_t>(kFirstHandle + slot)};
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void DropFile(OpenFile& f) {
  CloseFd(f.fd);
  if (f.kind == Kind::CreatedFile && !f.temp_path.empty()) ::unlink(f.temp_path.c_str());
  f = OpenFile{};
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, std::size_t& done, int& err) {
  done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (w == 0) {
      err = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// The permissions a newly made file gets: the read and write bits of the regular file it
// replaces, else the usual ones. Never execute or set-ID bits: a settings file is data.
mode_t DefaultCreateMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// What a save finds at `path`: a regular file is replaced (when it may be written) and
// lends the new file its read and write bits; a link is replaced by the new file, never
// written through, its target never looked at; nothing there gets the usual mode.
// Anything else (a directory, a FIFO, a device) cannot be saved over: access denied.
int InspectSaveTarget(const std::string& path, mode_t& mode) {
  mode = DefaultCreateMode();
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0) return errno == ENOENT ? kDosOk : DosErrorFromErrno(errno, kDosAccessDenied);
  if (S_ISLNK(old.st_mode)) return kDosOk;
  if (!S_ISREG(old.st_mode)) return kDosAccessDenied;
  if (::access(path.c_str(), W_OK) != 0) return kDosAccessDenied;
  mode = old.st_mode & 0666;
  return kDosOk;
}

// Opens an existing file of the issue for reading without ever blocking: only a regular
// file is read (a FIFO, a device, a directory or a socket is access denied, and is not
// even opened when it is seen to be one). Returns the descriptor or -1 with `error` set.
int OpenRegularForReading(const std::string& path, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = DosErrorFromErrno(errno, kDosAccessDenied);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = kDosAccessDenied;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = DosErrorFromErrno(errno, kDosAccessDenied);
    return -1;
  }
  // Looked at again through the descriptor: the name may have changed in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = kDosAccessDenied;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  error = kDosOk;
  return fd;
}

// ---- the printer -------------------------------------------------------------------

// CR LF ends a line on a DOS printer, LF on ours; the bytes become UTF-8.
std::string JobAsUtf8(const std::string& job) {
  std::string lf;
  lf.reserve(job.size());
  for (std::size_t i = 0; i < job.size(); ++i) {
    if (job[i] == '\r' && i + 1 < job.size() && job[i + 1] == '\n') continue;
    lf += job[i];
  }
  return cwi2::ToUtf8(lf);
}

// The first line lp wrote to its standard error, printable characters only.
std::string FirstLineOf(int fd) {
  char buf[256];
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  std::string line;
  for (ssize_t i = 0; i < n && buf[i] != '\n'; ++i) {
    const auto c = static_cast<unsigned char>(buf[i]);
    if (c >= 0x20 && c != 0x7F) line += static_cast<char>(c);
  }
  return line;
}

void ReportLpResult(const LpJob& job, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    UserMessage("printer: cannot run lp (the print job is lost)");
    return;
  }
  const std::string why = FirstLineOf(job.err_fd);
  UserMessage("printer: lp failed" + (why.empty() ? std::string() : ": " + why) + " (the print job is lost)");
}

// Collects the result of every job lp has finished with; with `wait_ns` > 0 waits up to
// that long for the others. A job still running after that is left to lp.
void CollectLpJobs(std::int64_t wait_ns) {
  std::int64_t waited = 0;
  constexpr std::int64_t kStepNs = 10'000'000;
  while (!g_printer.running.empty()) {
    for (std::size_t i = 0; i < g_printer.running.size();) {
      LpJob& job = g_printer.running[i];
      int status = 0;
      const pid_t done = ::waitpid(job.pid, &status, WNOHANG);
      if (done == 0 || (done < 0 && errno == EINTR)) {
        ++i;
        continue;
      }
      if (done == job.pid) ReportLpResult(job, status);
      CloseFd(job.err_fd);
      g_printer.running.erase(g_printer.running.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (g_printer.running.empty() || waited >= wait_ns) break;
    const timespec step{0, kStepNs};
    ::nanosleep(&step, nullptr);
    waited += kStepNs;
  }
}

// A file in memory holding `bytes`, read from its start; -1 when none can be made.
int MemoryFile(const char* name, const std::string& bytes) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t done = 0;
  int err = 0;
  if (!WriteAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), done, err) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Hands one job to the default printer through `lp`, no shell involved, and does not wait
// for it: lp reads the job from a file in memory, so however slow it is the program goes
// on at once. Its result is collected at the next polls and told when it is a failure.
void RunLp(const std::string& text) {
  int job_fd = MemoryFile("print job", text);
  int err_fd = MemoryFile("lp errors", "");
  if (job_fd < 0 || err_fd < 0) {
    CloseFd(job_fd);
    CloseFd(err_fd);
    UserMessage("printer: cannot run lp: no room for the job (the print job is lost)");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, job_fd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  // lp gets the default signal handling, not the program's (a broken pipe ends it).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char lp[] = "lp";
  char* argv[] = {lp, nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, lp, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(job_fd);
  if (rc != 0) {
    CloseFd(err_fd);
    UserMessage("printer: cannot run lp (the print job is lost)");
    return;
  }
  g_printer.running.push_back(LpJob{pid, err_fd});
}

// How long a write may wait for a printer that takes nothing (a full pipe, a busy device)
// before the printer counts as off-line, as a DOS printer's time-out.
constexpr int kPrinterTimeoutMs = 5000;

// Writes all bytes to the printer's descriptor, which is non-blocking.
bool PrinterWriteAll(int fd, const std::uint8_t* p, std::size_t n, std::size_t& done) {
  done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      int ready = 0;
      do ready = ::poll(&pfd, 1, kPrinterTimeoutMs);
      while (ready < 0 && errno == EINTR);
      if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

DosResult PrinterWrite(std::span<const std::uint8_t> bytes) {
  const std::string& dest = detail::State().config.printer;
  if (dest.empty()) return DosResult{kDosDeviceNotReady, 0};  // no printer: off-line
  if (dest == "lp") {
    g_printer.job.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return DosResult{kDosOk, static_cast<std::uint32_t>(bytes.size())};
  }
  if (g_printer.fd < 0) {
    // Never waits: a FIFO that nobody reads is a printer that is off-line (tried again at
    // the next write).
    g_printer.fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (g_printer.fd < 0) return DosResult{kDosDeviceNotReady, 0};
  }
  std::size_t done = 0;
  if (!PrinterWriteAll(g_printer.fd, bytes.data(), bytes.size(), done)) {
    // Opened afresh at the next write: the reader of a pipe may have come back.
    CloseFd(g_printer.fd);
    return DosResult{kDosDeviceNotReady, static_cast<std::uint32_t>(done)};
  }
  return DosResult{kDosOk, static_cast<std::uint32_t>(done)};
}

}  // namespace

namespace detail {

void PrinterEndJob() {
  if (!g_printer.running.empty()) CollectLpJobs(0);
  if (g_printer.job.empty()) return;
  const std::string text = JobAsUtf8(g_printer.job);
  g_printer.job.clear();
  if (Host* host = CurrentHost(); host != nullptr && host->PrintJob(text)) return;
  RunLp(text);
}

void DosShutdown() {
  PrinterEndJob();
  // The results of the last jobs, if lp is quick enough to give them.
  constexpr std::int64_t kLastJobsWaitNs = 2'000'000'000;
  CollectLpJobs(kLastJobsWaitNs);
  // lp goes on by itself; only its result cannot be told any more.
  for (LpJob& job : g_printer.running) {
    UserMessage("printer: lp is still at work on the print job (its result is not known)");
    CloseFd(job.err_fd);
  }
  g_printer.running.clear();
  CloseFd(g_printer.fd);
  // A file still being written was never saved: the old one stays as it was.
  for (OpenFile& f : g_files) DropFile(f);
}

void ResetDos() {
  DosShutdown();
  g_printer = Printer{};
  // A write past the file size limit, or to a printer pipe that has gone, must come back
  // as a failed write, not end the program.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace detail

std::string DosResolve(std::string_view dos_name) {
  const Resolved r = Resolve(dos_name, false);
  if (r.error != kDosOk || r.printer) return "";
  return r.path;
}

namespace {

// `saved_copy`: the settings file, which the user's configuration directory may hold.
DosResult OpenRead(std::string_view dos_name, bool saved_copy) {
  Resolved r = Resolve(dos_name, false);
  if (saved_copy && !r.printer && IsPlainName(dos_name) &&
      (r.error == kDosFileNotFound || (r.error == kDosOk && !IssueDirectoryWritable()))) {
    const Resolved saved = ResolveInUserConfig(dos_name, false);
    if (saved.error == kDosOk && !saved.is_directory) r = saved;
  }
  if (r.error != kDosOk) return DosResult{r.error, 0};
  if (r.printer || r.is_directory) return DosResult{kDosAccessDenied, 0};
  const int slot = FreeSlot();
  if (slot < 0) return DosResult{kDosTooManyFiles, 0};
  OpenFile f;
  f.kind = Kind::ReadFile;
  int error = kDosOk;
  f.fd = OpenRegularForReading(r.path, error);
  if (f.fd < 0) return DosResult{error, 0};
  return Opened(slot, std::move(f));
}

DosResult Create(std::string_view dos_name, bool saved_copy) {
  Resolved r = Resolve(dos_name, true);
  if (r.error != kDosOk) return DosResult{r.error, 0};
  const int slot = FreeSlot();
  if (slot < 0) return DosResult{kDosTooManyFiles, 0};
  OpenFile f;
  if (r.printer) {
    f.kind = Kind::Printer;
    return Opened(slot, std::move(f));
  }
  // A settings file the issue directory cannot take goes to the user's configuration.
  bool aside = false;
  if (saved_copy && IsPlainName(dos_name) && !IssueDirectoryWritable()) {
    r = ResolveInUserConfig(dos_name, true);
    if (r.error != kDosOk) return DosResult{kDosAccessDenied, 0};
    aside = true;
  }
  mode_t mode = 0;
  if (const int error = InspectSaveTarget(r.path, mode); error != kDosOk) return DosResult{error, 0};
  // The new content goes into a file of its own made in the same directory (a new name,
  // created exclusively), and only a close after writes that all succeeded renames it
  // over the old file.
  std::string temp;
  while (true) {
    const std::size_t slash = r.path.rfind('/');
    temp = r.path.substr(0, slash + 1) + "." + r.path.substr(slash + 1) + ".XXXXXX";
    f.fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (f.fd >= 0) break;
    const int err = errno;
    // A directory that looked writable but refuses the file (a policy of its own).
    if (!saved_copy || aside || !IsPlainName(dos_name) || !IsPermissionError(err))
      return DosResult{DosErrorFromErrno(err, kDosAccessDenied), 0};
    r = ResolveInUserConfig(dos_name, true);
    if (r.error != kDosOk || InspectSaveTarget(r.path, mode) != kDosOk)
      return DosResult{DosErrorFromErrno(err, kDosAccessDenied), 0};
    aside = true;
  }
  f.kind = Kind::CreatedFile;
  ::fchmod(f.fd, mode);
  f.temp_path = temp;
  f.target_path = r.path;
  return Opened(slot, std::move(f));
}

}  // namespace

DosResult DosOpenRead(std::string_view dos_name) { return OpenRead(dos_name, false); }
DosResult DosCreate(std::string_view dos_name) { return Create(dos_name, false); }
DosResult DosOpenSettingsRead(std::string_view plain_name) { return OpenRead(plain_name, true); }
DosResult DosCreateSettings(std::string_view plain_name) { return Create(plain_name, true); }

DosResult DosRead(DosHandle handle, std::span<std::uint8_t> buffer) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind != Kind::ReadFile) return DosResult{kDosAccessDenied, 0};
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(f->fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosResult{kDosReadFault, static_cast<std::uint32_t>(got)};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return DosResult{kDosOk, static_cast<std::uint32_t>(got)};
}

DosResult DosWrite(DosHandle handle, std::span<const std::uint8_t> bytes) {
  if (handle == kDosStdOut) {
    std::string text = cwi2::ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    if (Host* host = CurrentHost()) {
      host->StandardOutput(text);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
    return DosResult{kDosOk, static_cast<std::uint32_t>(bytes.size())};
  }
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind == Kind::Printer) return PrinterWrite(bytes);
  if (f->kind != Kind::CreatedFile) return DosResult{kDosAccessDenied, 0};
  f->written = true;
  std::size_t done = 0;
  int err = 0;
  if (!WriteAll(f->fd, bytes.data(), bytes.size(), done, err)) {
    const int error = DosErrorFromErrno(err, kDosDiskFull);
    if (f->write_error == kDosOk) f->write_error = error;
    return DosResult{error, static_cast<std::uint32_t>(done)};
  }
  return DosResult{kDosOk, static_cast<std::uint32_t>(done)};
}

DosResult DosFileSize(DosHandle handle) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind == Kind::Printer) return DosResult{kDosOk, 0};
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return DosResult{kDosReadFault, 0};
  // DOS sizes have 32 bits: a larger file counts as the largest size, never as a small one.
  constexpr off_t kLargest = 0xFFFFFFFF;
  return DosResult{kDosOk, static_cast<std::uint32_t>(std::min<off_t>(st.st_size, kLargest))};
}

DosResult DosSeek(DosHandle handle, std::uint32_t position) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind == Kind::Printer) return DosResult{kDosOk, 0};
  const off_t at = ::lseek(f->fd, static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return DosResult{kDosReadFault, 0};
  return DosResult{kDosOk, static_cast<std::uint32_t>(at)};
}

DosResult DosClose(DosHandle handle) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  DosResult result;
  switch (f->kind) {
    case Kind::Printer: detail::PrinterEndJob(); break;
    case Kind::ReadFile: break;
    case Kind::CreatedFile:
      if (f->write_error != kDosOk) {
        result.error = f->write_error;
      } else if (::fsync(f->fd) != 0 || ::close(f->fd) != 0) {
        f->fd = -1;
        result.error = kDosDiskFull;
      } else {
        f->fd = -1;
        if (::rename(f->temp_path.c_str(), f->target_path.c_str()) == 0) {
          f->temp_path.clear();  // it is the file now
        } else {
          result.error = DosErrorFromErrno(errno, kDosAccessDenied);
        }
      }
      break;
    case Kind::Free: break;
  }
  DropFile(*f);
  return result;
}

DosResult DosGetDeviceInfo(DosHandle handle) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind == Kind::Printer) return DosResult{kDosOk, static_cast<std::uint32_t>(kInfoPrinterBase | (f->raw ? kInfoRaw : 0))};
  return DosResult{kDosOk, static_cast<std::uint32_t>(kInfoFileDriveC | (f->written ? 0 : kInfoNotWritten))};
}

DosResult DosSetDeviceInfo(DosHandle handle, std::uint8_t info_low) {
  OpenFile* f = FileFor(handle);
  if (f == nullptr) return DosResult{kDosInvalidHandle, 0};
  if (f->kind == Kind::Printer) f->raw = (info_low & kInfoRaw) != 0;
  return DosResult{};
}

int DosArgCount() { return static_cast<int>(detail::State().config.args.size()); }

std::string DosArg(int index) {
  const auto& args = detail::State().config.args;
  if (index < 1 || index > static_cast<int>(args.size())) return "";
  const std::string& arg = args[static_cast<std::size_t>(index - 1)];
  // The program sees its arguments in its own code page.
  return cwi2::FromUtf8(arg).value_or(arg);
}

DosTime DosTimeOfDay() {
  constexpr std::int64_t kDayNs = 86400LL * 1000000000LL;
  std::int64_t ns_of_day = 0;
  const std::int64_t start = detail::State().config.time_of_day_start_ns;
  if (start >= 0) {
    ns_of_day = (start + NowNs()) % kDayNs;
  } else {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t secs = now.tv_sec;
    ::localtime_r(&secs, &local);
    ns_of_day = ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000000000LL + now.tv_nsec;
  }
  if (ns_of_day < 0) ns_of_day += kDayNs;
  const std::int64_t hundredths = ns_of_day / 10000000;
  return DosTime{static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
                 static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

void DosWriteDollarString(std::span<const std::uint8_t> text) {
  for (std::uint8_t ch : text) {
    if (ch == '$') break;
    if (ch == '\t') {  // the CON device expands tabs to the next multiple of 8
      do BiosTeletype(' ');
      while (BiosGetCursor().column % 8 != 0);
      continue;
    }
    BiosTeletype(ch);
  }
}

}  // namespace pc
