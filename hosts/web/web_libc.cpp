// What the browser's C library lacks and the platform's printer code names: a page has no
// processes to start. Printing in the browser goes through the host (PrintJob), so these
// only answer "not supported" should anything else reach them.
#include <spawn.h>
#include <sys/mman.h>

#include <cerrno>

extern "C" {

int memfd_create(const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}

int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const*, char* const*) {
  return ENOSYS;
}

}  // extern "C"
