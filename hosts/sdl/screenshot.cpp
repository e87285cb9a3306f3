/*
 * Scales the machine's picture to the window's size and stores finished PNG bytes under a name
 * that is still free. The two jobs share no state: a caller scales, encodes elsewhere, asks for
 * the directory, then saves. Scaling runs through SDL surfaces that borrow the images' own pixel
 * buffers. Saving creates the directory, writes and syncs a hidden temporary file there, and only
 * then gives it its final name. Failures come back as text in `error`, mostly built from errno, so
 * the helpers leave errno as the failing call set it.
 */
#include "hosts/sdl/screenshot.h"

#include <SDL.h>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace sdlhost {

namespace {

// An RGBA surface over `image`'s pixels (not a copy).
SDL_Surface* SurfaceOf(render::Image& image) {
  // The surface borrows the pixel buffer, so `image` must outlive it and its `rgba` must not be
  // resized meanwhile. Rows are packed, hence the pitch of four bytes per pixel.
  return SDL_CreateRGBSurfaceWithFormatFrom(image.rgba.data(), image.width, image.height, 32, image.width * 4,
                                            SDL_PIXELFORMAT_RGBA32);
}

// A relative or empty HOME is passed over for the password database, and "/" is the last resort,
// so the result is not empty unless the database entry itself is.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* pw = getpwuid(getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "/";
}

// What `xdg-user-dir PICTURES` prints (one line), or "" when it cannot be run.
std::string AskXdgUserDir() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the child keeps its standard output while both
  // original pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  char name[] = "xdg-user-dir", what[] = "PICTURES";
  char* argv[] = {name, what, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read below would never see the end of the
  // output.
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; text.size() < 4096 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Closed before the wait: if reading stopped at the size cap, a child still writing gets an
  // error instead of blocking on a full pipe, and waitpid can return.
  close(out[0]);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.find('\n') == std::string::npos ? text : "";
}

// mkdir -p, each level with the usual mode.
bool MakeDirectories(const std::string& path, std::string& error) {
  std::string at;
  std::size_t start = 0;
  // Each pass extends the prefix to the next slash: "/a/b" makes "/a", then "/a/b". Searching from
  // start + 1 steps over the slash the last pass ended on.
  while (start < path.size()) {
    std::size_t slash = path.find('/', start + 1);
    if (slash == std::string::npos) slash = path.size();
    at = path.substr(0, slash);
    start = slash;
    if (at.empty() || at == "/") continue;
    // EEXIST also covers a plain file of that name; the next level's mkdir or the caller's
    // O_DIRECTORY open then fails.
    if (mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
      error = at + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, so the loop goes on from `done`. Zero progress
    // counts as failure, which keeps it from spinning.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Renames `from` to `to` in `dir` unless `to` exists.
bool RenameNew(int dir, const char* from, const char* to) {
  if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
  // Other errors, EEXIST among them, go back with errno intact; SaveScreenshot reads it to decide
  // whether to try the next number.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link fails the same way on a taken name.
  if (linkat(dir, from, dir, to, 0) != 0) return false;
  // The link leaves the file under both names. The new name already holds, so a failure to remove
  // the old one does not change the result.
  unlinkat(dir, from, 0);
  return true;
}

}  // namespace

void ScalePicture(const render::Image& in, int w, int h, launch::Filter filter, render::Image& out) {
  out.width = w;
  out.height = h;
  // Sized before a surface is made over it, since the surface keeps the buffer's address. If SDL
  // fails later, the picture stays transparent black.
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  if (w <= 0 || h <= 0 || in.width <= 0 || in.height <= 0) return;
  // SDL wants writable pixels and `in` is const, so the stretch reads from a copy.
  render::Image source = in;
  if (w == in.width && h == in.height) {
    out = in;
    return;
  }
  SDL_Surface* src = SurfaceOf(source);
  SDL_Surface* dst = SurfaceOf(out);
  render::Image big;
  SDL_Surface* mid = nullptr;
  if (src != nullptr && dst != nullptr) {
    switch (filter) {
      case launch::Filter::Nearest: SDL_SoftStretch(src, nullptr, dst, nullptr); break;
      case launch::Filter::Linear: SDL_SoftStretchLinear(src, nullptr, dst, nullptr); break;
      case launch::Filter::Sharp: {
        // Rounded up so the enlarged picture is never smaller than the target: 320x200 to 800x600
        // gives 3 and 3, so 960x600 is smoothed down to 800x600.
        const int kx = (w + in.width - 1) / in.width, ky = (h + in.height - 1) / in.height;
        if (w % in.width == 0 && h % in.height == 0) {
          SDL_SoftStretch(src, nullptr, dst, nullptr);  // whole multiples: blocks only
          break;
        }
        big.width = in.width * kx;
        big.height = in.height * ky;
        big.rgba.assign(static_cast<std::size_t>(big.width) * big.height * 4, 0);
        mid = SurfaceOf(big);
        if (mid != nullptr && SDL_SoftStretch(src, nullptr, mid, nullptr) == 0)
          SDL_SoftStretchLinear(mid, nullptr, dst, nullptr);
        break;
      }
    }
  }
  // Frees only the surfaces, as the pixels belong to the images; SDL accepts null for those never
  // made.
  SDL_FreeSurface(mid);
  SDL_FreeSurface(dst);
  SDL_FreeSurface(src);
}

std::string ScreenshotDirectory() {
  const std::string home = HomeDirectory();
  std::string pictures = AskXdgUserDir();
  while (pictures.size() > 1 && pictures.back() == '/') pictures.pop_back();
  // Both paths lose their trailing slashes so that "/home/u/" and "/home/u" compare equal below.
  std::string trimmed_home = home;
  while (trimmed_home.size() > 1 && trimmed_home.back() == '/') trimmed_home.pop_back();
  // Without a configured pictures folder the tool names the home directory itself.
  if (pictures.empty() || pictures[0] != '/' || pictures == trimmed_home) pictures = trimmed_home + "/Pictures";
  return pictures + "/Kelvarondis";
}

bool SaveScreenshot(const std::vector<std::uint8_t>& png, const std::string& dir, const std::string& program,
                    std::string& path, std::string& error) {
  if (!MakeDirectories(dir, error)) return false;
  // Every later step works relative to this descriptor, so the file stays in this directory even
  // if its path is renamed meanwhile.
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = program + "-" + stamp;
  // The process id keeps two running programs apart within the same second, and O_EXCL refuses a
  // leftover of the same name.
  const std::string temp = "." + base + "." + std::to_string(getpid()) + ".part";
  const int fd = openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = dir + "/" + temp + ": " + std::strerror(errno);
    close(dfd);
    return false;
  }
  // On the disk before it takes its name, so a crash never leaves an empty screenshot.
  const bool written = WriteAll(fd, png) && fsync(fd) == 0;
  // Saved because close may overwrite errno. The close comes first in the condition, so the
  // descriptor is released even after a failed write, and its own failure counts too.
  const int saved_errno = errno;
  if (close(fd) != 0 || !written) {
    error = dir + "/" + temp + ": " + std::strerror(written ? errno : saved_errno);
    unlinkat(dfd, temp.c_str(), 0);
    close(dfd);
    return false;
  }
  bool renamed = false;
  // Tries base.png, then base-2.png up to base-999.png. Only a taken name moves on to the next
  // number; another error ends the search.
  for (int n = 1; n < 1000 && !renamed; ++n) {
    const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    if (RenameNew(dfd, temp.c_str(), name.c_str())) {
      renamed = true;
      path = dir + "/" + name;
    } else if (errno != EEXIST) {
      error = dir + "/" + name + ": " + std::strerror(errno);
      break;
    }
  }
  if (!renamed) {
    if (error.empty()) error = dir + ": every name for this second is taken";
    unlinkat(dfd, temp.c_str(), 0);
  }
  close(dfd);
  return renamed;
}

}  // namespace sdlhost
