// Placeholders for verbs whose files have not landed; each owner deletes its line here.
#include <cstdio>

#include "tools/verbs.h"

namespace tool {
namespace {
int NotYet(const char* verb) {
  std::fprintf(stderr, "kelvarondis-tool: %s is not built yet\n", verb);
  return 2;
}
}  // namespace
int VerbPcx(const Args&) { return NotYet("pcx"); }
int VerbPng(const Args&) { return NotYet("png"); }
}  // namespace tool
