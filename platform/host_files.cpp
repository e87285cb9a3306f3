// Files of the host's file system, read and written safely (see host_files.h).
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hostfs {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a plain file";
}

// Inode numbers repeat across file systems, so the device has to match as well.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` names the file that standard output is (/dev/stdout, /proc/self/fd/1, a
// terminal's device...).
bool IsStandardOutput(const std::string& path) {
  // stat follows links, so /dev/stdout leads to whatever descriptor 1 has open, including a
  // regular file that output is redirected to.
  struct stat target {}, out {};
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && SameFile(target, out);
}

// The standard descriptors 0 to 2 are only forgotten, not closed, because "-" borrows them.
// Setting -1 makes a second call harmless.
void CloseFd(int& fd) {
  if (fd > 2) ::close(fd);
  fd = -1;
}

}  // namespace

// ---- inputs -----------------------------------------------------------------------------

Input::~Input() { CloseFd(fd_); }

// Can be called again on the same object: the previous file is let go first, and a failed call
// leaves the object closed with size 0.
bool Input::Open(const std::string& path, std::string& error) {
  CloseFd(fd_);
  size_ = 0;
  if (path == "-") {
    fd_ = STDIN_FILENO;
    return true;
  }
  // Without blocking: a FIFO nobody writes to, or a device, must not hold the program up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(errno);
    return false;
  }
  // The type is taken from the open descriptor, not the path, so the file checked is the one that
  // will be read.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = ErrnoText(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = std::string("not a regular file (") + KindOfFile(st.st_mode) + ")";
    ::close(fd);
    return false;
  }
  if (st.st_size == 0) {
    // An empty file, or one whose size the system does not know (/proc): a first read
    // tells them apart, and finds a file that cannot be read at all.
    char probe = 0;
    // pread leaves the file position alone, so the first Read still starts at byte 0. Here 0 means
    // truly empty, 1 means content despite a reported size of 0, and -1 a read error.
    ssize_t n;
    while ((n = ::pread(fd, &probe, 1, 0)) < 0 && errno == EINTR) {
    }
    if (n != 0) {
      error = n < 0 ? "cannot read: " + ErrnoText(errno) : std::string("not a regular file (its size is not known)");
      ::close(fd);
      return false;
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// May return fewer bytes than asked before the end, as a pipe or terminal on standard input does;
// callers needing a full block use ReadFull.
long Input::Read(std::span<std::uint8_t> into, std::string& error) {
  for (;;) {
    const ssize_t n = ::read(fd_, into.data(), into.size());
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    error = "cannot read: " + ErrnoText(errno);
    return -1;
  }
}

// With 512 bytes wanted and a pipe giving 300 and then 212, the loop returns 512; if the pipe ends
// after 300, it returns 300. An error gives -1 even when some bytes have already been stored.
long Input::ReadFull(std::span<std::uint8_t> into, std::string& error) {
  std::size_t done = 0;
  while (done < into.size()) {
    const long n = Read(into.subspan(done), error);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool Input::Seek(std::uint64_t offset, std::string& error) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error = "cannot read: " + ErrnoText(errno);
    return false;
  }
  return true;
}

// `bytes` counts only on true: a failure before the clear leaves the caller's old content, a later
// one leaves the part read so far.
bool ReadInput(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error) {
  Input in;
  if (!in.Open(path, error)) return false;
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes, the most that is read";
  if (in.size() > limit) {
    error = too_large;
    return false;
  }
  bytes.clear();
  std::uint8_t block[65536];
  for (;;) {
    const long n = in.Read(block, error);
    if (n < 0) return false;
    if (n == 0) return true;
    // The size check above cannot settle it: standard input reports 0 and a file can grow while
    // being read. With a limit of 100000, a second full block would make 131072 and is refused;
    // exactly 100000 passes.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      error = too_large;
      return false;
    }
    bytes.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
  }
}

// ---- outputs ----------------------------------------------------------------------------

Output::~Output() { Discard(); }

// Harmless to repeat, and after a successful Finish it finds nothing to close or remove. Its
// system calls can change errno, so callers build their error text first.
void Output::Discard() {
  if (owns_fd_) CloseFd(fd_);
  fd_ = -1;
  owns_fd_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool Output::Open(const std::string& path, std::string& error, bool sync) {
  Discard();
  sync_ = sync;
  target_ = path;
  in_place_ = false;
  // If standard output is redirected to this very file, renaming a new file over it would part the
  // name from the file descriptor 1 still writes to.
  if (path == "-" || IsStandardOutput(path)) {
    fd_ = STDOUT_FILENO;
    in_place_ = true;
    return true;
  }
  mode_t mode = 0;
  struct stat st {};
  // lstat describes a link itself, not what it points to, so a link falls through with mode 0 and
  // gets fresh permissions.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
      error = std::string("cannot write: the target is ") + KindOfFile(st.st_mode);
      return false;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // Written where it is; a FIFO without a reader is an error, not a wait.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        error = errno == ENXIO ? std::string("cannot write: nobody reads the FIFO") : "cannot write: " + ErrnoText(errno);
        return false;
      }
      struct stat opened {};
      // The path could have come to name something else between lstat and open; only the object
      // already examined is accepted.
      if (::fstat(fd, &opened) != 0 || !SameFile(opened, st)) {
        ::close(fd);
        error = "cannot write: the file changed while it was opened";
        return false;
      }
      // Blocking again from here, so a full FIFO makes Write wait instead of failing with EAGAIN.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      fd_ = fd;
      owns_fd_ = true;
      in_place_ = true;
      return true;
    }
    // A regular file keeps its read and write permissions; a link is replaced by a new file.
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 0666;
  } else if (errno != ENOENT) {
    // A missing target is the normal case of a new file; any other lstat failure stops here.
    error = "cannot write: " + ErrnoText(errno);
    return false;
  }
  if (mode == 0) {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = path.rfind('/');
  // The temporary file shares the target's directory because rename works only within one file
  // system: "out/a.txt" gives "out/.a.txt.XXXXXX".
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created exclusively, mode 0600
  if (fd < 0) {
    error = "cannot create a file beside it: " + ErrnoText(errno);
    return false;
  }
  ::fchmod(fd, mode);
  fd_ = fd;
  owns_fd_ = true;
  // Copied only now, when mkostemp has filled in the real name; after a failed creation temp_
  // stays empty and Discard removes nothing.
  temp_ = temp;
  return true;
}

bool Output::Write(std::string_view bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot write: " + ErrnoText(errno);
      return false;
    }
    // Treated as a full disk, since retrying a write that makes no progress could loop forever.
    if (n == 0) {
      error = "cannot write: " + ErrnoText(ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Output::Rewrite(std::uint64_t offset, std::string_view bytes, std::string& error) {
  if (!CanRewrite()) {
    error = "cannot write: not a file that can be written again";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite does not move the file position, so a later Write still continues where the last one
    // ended.
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write: " + ErrnoText(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Output::Finish(std::string& error) {
  if (fd_ < 0) {
    error = "cannot write: not open";
    return false;
  }
  // Nothing to rename here; standard output is left open for the rest of the process.
  if (in_place_) {
    if (owns_fd_ && ::close(fd_) != 0) {
      fd_ = -1;
      owns_fd_ = false;
      error = "cannot write: " + ErrnoText(errno);
      return false;
    }
    fd_ = -1;
    owns_fd_ = false;
    return true;
  }
  // The content must reach the disk before the rename, or a crash could leave the target's name on
  // an incomplete file.
  if (sync_ && ::fsync(fd_) != 0) {
    error = "cannot write: " + ErrnoText(errno);
    Discard();
    return false;
  }
  // close can report a delayed write error, so it is checked before the old file is replaced. fd_
  // is cleared either way, so Discard cannot close the number twice.
  const int closed = ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
  if (closed != 0) {
    error = "cannot write: " + ErrnoText(errno);
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error = "cannot write: " + ErrnoText(errno);
    Discard();
    return false;
  }
  // The temporary name is gone; forgetting it keeps the destructor from unlinking it.
  temp_.clear();
  if (!sync_) return true;
  // The rename itself kept on the disk too.
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the new file is already in place, so a failure here does not change the result.
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

bool Output::IsTerminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error, bool sync) {
  Output out;
  // The first failing step ends the chain, and the destructor of `out` then removes the temporary
  // file.
  return out.Open(path, error, sync) && out.Write(bytes, error) && out.Finish(error);
}

// Needs only some descriptor on the file system, here the directory's; one call covers many
// outputs finished with `sync` false.
bool SyncFiles(const std::string& dir, std::string& error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) {
    error = "cannot write: " + ErrnoText(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace hostfs
