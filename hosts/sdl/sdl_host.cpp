// Placeholder until the window host lands.
#include "hosts/sdl/sdl_host.h"

namespace sdlhost {
std::unique_ptr<pc::Host> CreateSdlHost(const launch::Options&, const launch::ProgramInfo&, std::string& error) {
  error = "the window host is not built yet";
  return nullptr;
}
}  // namespace sdlhost
