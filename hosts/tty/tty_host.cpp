// Placeholder until the terminal host lands.
#include "hosts/tty/tty_host.h"

namespace ttyhost {
std::unique_ptr<pc::Host> CreateTtyHost(const launch::Options&, const launch::ProgramInfo&, std::string& error) {
  error = "the terminal host is not built yet";
  return nullptr;
}
}  // namespace ttyhost
