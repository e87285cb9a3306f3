// The display probe: one connection attempt to the display server's socket, on a thread of
// its own so that a name lookup or a TCP connection that hangs cannot hold the program.
#include "hosts/sdl/display_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace sdlhost {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Connects `fd` to `address` within `limit_ms`; "" when it connected, else the reason.
std::string ConnectWithin(int fd, const sockaddr* address, socklen_t length, int limit_ms) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (connect(fd, address, length) == 0) return "";
  if (errno != EINPROGRESS) return std::strerror(errno);
  pollfd p{fd, POLLOUT, 0};
  const int ready = poll(&p, 1, limit_ms);
  if (ready == 0) return "no answer within " + std::to_string(limit_ms / 1000.0).substr(0, 3) + " s";
  if (ready < 0) return std::strerror(errno);
  int error = 0;
  socklen_t size = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  return error == 0 ? "" : std::strerror(error);
}

// A Unix socket by path, or in the abstract namespace when `abstract` (Linux X servers
// listen on both).
std::string ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return "the socket's name is too long";
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  const std::string why = ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&address), length, 1000);
  close(fd);
  return why;
}

std::string ConnectTcp(const std::string& host, int port, int limit_ms) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int looked_up = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (looked_up != 0) return std::string("the host ") + host + " is unknown (" + gai_strerror(looked_up) + ")";
  std::string why = "no address";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    why = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, limit_ms);
    close(fd);
    if (why.empty()) break;
  }
  freeaddrinfo(found);
  return why;
}

std::string ProbeX11(const std::string& display, int limit_ms) {
  std::string host;
  int number = 0;
  if (!ParseX11Display(display, host, number)) return "not an X display name";
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    if (ConnectUnix(path, true).empty()) return "";
    const std::string why = ConnectUnix(path, false);
    if (why.empty()) return "";
    return "no X server is running there (" + path + ": " + why + ")";
  }
  const std::string why = ConnectTcp(host, 6000 + number, limit_ms);
  return why.empty() ? "" : "the X server does not answer (" + host + " port " + std::to_string(6000 + number) + ": " + why + ")";
}

std::string ProbeWayland(const std::string& display) {
  std::string path = display;
  if (path.empty() || path[0] != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return "XDG_RUNTIME_DIR is not set, so the compositor's socket cannot be found";
    path = runtime + "/" + (path.empty() ? "wayland-0" : path);
  }
  const std::string why = ConnectUnix(path, false);
  return why.empty() ? "" : "no Wayland compositor there (" + path + ": " + why + ")";
}

// The probe of one display on a thread: the result, or a timeout after `limit_ms`.
std::string ProbeWithin(int limit_ms, std::string (*probe)(const std::string&, int), const std::string& name) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::string why;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, probe, name, limit_ms] {
    std::string why = probe(name, limit_ms);
    std::lock_guard<std::mutex> guard(shared->lock);
    shared->why = std::move(why);
    shared->finished = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(shared->lock);
  if (!shared->done.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return shared->finished; }))
    return "no answer within " + std::to_string(limit_ms / 1000) + " s";
  return shared->why;
}

}  // namespace

bool ParseX11Display(const std::string& display, std::string& host, int& number) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  host = display.substr(0, colon);
  const std::size_t slash = host.find('/');  // "tcp/host"
  if (slash != std::string::npos) host = host.substr(slash + 1);
  const char* digits = display.c_str() + colon + 1;
  const char* end = display.c_str() + display.size();
  const auto [after, ec] = std::from_chars(digits, end, number);
  if (ec != std::errc() || after == digits || number < 0 || number > 65535 - 6000) return false;
  return after == end || *after == '.';
}

DisplayChoice ProbeDisplay(int limit_ms) {
  DisplayChoice c;
  const std::string forced = Env("SDL_VIDEODRIVER");
  const std::string x11 = Env("DISPLAY");
  const std::string wayland = Env("WAYLAND_DISPLAY");
  if (!forced.empty() && forced != "x11" && forced != "wayland") {
    c.driver = forced;
    c.name = "SDL_VIDEODRIVER=" + forced;
    if (forced == "offscreen" || forced == "dummy" || forced == "evdev") {
      c.reason = "that driver shows nothing on any screen";
      return c;
    }
    c.usable = true;  // kmsdrm, directfb ...: SDL's to judge
    return c;
  }
  const bool want_x11 = forced == "x11" || (forced.empty() && !x11.empty());
  if (want_x11) {
    c.driver = "x11";
    c.name = "DISPLAY=" + x11;
    if (x11.empty()) {
      c.reason = "DISPLAY is not set";
      return c;
    }
    // A local server is a Unix socket, whose non-blocking connection answers at once: no
    // thread and no time limit, which a loaded machine could exceed for a live server.
    // Only a server over the network can leave a connection hanging.
    std::string host;
    int number = 0;
    const bool local = ParseX11Display(x11, host, number) && (host.empty() || host == "unix");
    c.reason = local ? ProbeX11(x11, limit_ms) : ProbeWithin(limit_ms, ProbeX11, x11);
    c.usable = c.reason.empty();
    // Where both are set and X does not answer, a Wayland session may still be there.
    if (c.usable || !forced.empty() || wayland.empty()) return c;
  }
  if (forced == "wayland" || !wayland.empty()) {
    DisplayChoice w;
    w.driver = "wayland";
    w.name = "WAYLAND_DISPLAY=" + wayland;
    w.reason = ProbeWayland(wayland);  // a Unix socket, as a local X server
    w.usable = w.reason.empty();
    return w.usable || !want_x11 ? w : c;
  }
  c.name = "";
  c.reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  return c;
}

}  // namespace sdlhost
