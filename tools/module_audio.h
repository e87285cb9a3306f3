// The intro's music for the web: the module played once through by the module player and
// encoded as Ogg Vorbis, which every browser plays.
#pragma once

#include <string>

namespace tool {

// `module`: the module file's bytes. False with `error` set.
bool RenderModuleToOgg(const std::string& module, std::string& ogg, std::string& error);

}  // namespace tool
