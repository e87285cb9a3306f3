// The window's icon: packaging/kelvarondis.svg, compiled in at build time.
#pragma once

namespace sdlhost {
extern const char kWindowIconSvg[];
}  // namespace sdlhost
