// Hostile places planted under a file's name, for the programs' scenarios.
#include "tests/support/hostile_places.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/machine_fixture.h"

namespace kvtest {

namespace fs = std::filesystem;

// Plant replaces whatever stands at a path with one of six things other than a plain file, and
// PlaceName gives a short label for each, or "?" for a value outside the enumeration.
const char* PlaceName(Place place) {
  switch (place) {
    case Place::Fifo: return "fifo";
    case Place::Device: return "device";
    case Place::Directory: return "directory";
    case Place::LinkOut: return "link_out";
    case Place::ReadFails: return "read_fails";
    case Place::Zero: return "dev_zero";
  }
  return "?";
}

void Plant(Place place, const std::string& path, const std::string& outside_bytes) {
  std::error_code ec;
  // The old entry goes first, since mkfifo and create_symlink fail on an existing name.
  fs::remove_all(path, ec);
  fs::create_directories(fs::path(path).parent_path());
  switch (place) {
    case Place::Fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("Plant: mkfifo " + path);
      return;
    case Place::Device: fs::create_symlink("/dev/null", path); return;
    case Place::Directory: fs::create_directory(path); return;
    case Place::LinkOut: {
      // The only case that uses outside_bytes.
      const std::string outside = ScratchDir("outside-" + fs::path(path).filename().string()) + "/target";
      WriteFile(outside, outside_bytes);
      fs::create_symlink(outside, path);
      return;
    }
    // This can be opened, but reading from offset 0 fails because nothing is mapped there.
    case Place::ReadFails: fs::create_symlink("/proc/self/mem", path); return;
    case Place::Zero: fs::create_symlink("/dev/zero", path); return;
  }
}

}  // namespace kvtest
