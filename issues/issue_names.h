// Each issue's name and settings file, shared by its own build and by the tool's catalog.
#pragma once

#include "platform/cwi2.h"

namespace issues {

inline constexpr auto kIxName = "Kelvarondis IX."_cwi;
inline constexpr auto kIxSettingsFile = "RODO9.CFG"_cwi;
inline constexpr auto kViiiName = "Kelvarondis VIII."_cwi;
inline constexpr auto kViiiSettingsFile = "RADO8.CFG"_cwi;

}  // namespace issues
