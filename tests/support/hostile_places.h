// Hostile places for the programs' scenarios: what may stand under the name of an issue
// file instead of a regular file.
#pragma once

#include <string>

namespace kvtest {

enum class Place {
  Fifo,       // a FIFO nobody writes to
  Device,     // a link to a device (/dev/null)
  Directory,  // a directory
  LinkOut,    // a link to a regular file outside the issue
  ReadFails,  // a link to /proc/self/mem: a regular file whose first read fails (EIO)
  Zero,       // a link to /dev/zero, which never ends
};

inline constexpr Place kAllPlaces[] = {Place::Fifo,     Place::Device,    Place::Directory,
                                       Place::LinkOut,  Place::ReadFails, Place::Zero};

// A name fit for a test name: "fifo", "link_out", ...
const char* PlaceName(Place place);

// Puts `place` at `path` (what was there goes); a link out points to a file of its own
// scratch folder holding `outside_bytes`.
void Plant(Place place, const std::string& path, const std::string& outside_bytes = "");

// Hostile runs are killed after this long: each ends well within a second when it works.
inline constexpr int kHostileRunTimeoutMs = 10000;

}  // namespace kvtest
