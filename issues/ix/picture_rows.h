// The rows only the issue IX build has: the picture menu and its root entry.
#pragma once

#include "issues/issue_data.h"
#include "issues/issue_table.h"

namespace issues {

inline constexpr IssueRow kPictureRows[] = {
    {4, kKindSubmenu, Title("Graffitik, fresók meg hasonlók"_cwi), Target("3"_cwi), 1},
    // Menu 3, pictures.
    {21, kKindPicture, Title("Pacsmag : Tűzsárkány"_cwi), Target("GFX\\GFX4.PCX"_cwi), 3},
    {22, kKindPicture, Title("Festéktüske : Ködös hajnal"_cwi), Target("GFX\\GFX2.PCX"_cwi), 3},
    {23, kKindPicture, Title("Pacsmag & Grafitkéz : A kristályváros"_cwi), Target("GFX\\GFX8.PCX"_cwi), 3},
    {24, kKindPictureSeries, Title("Grafitkéz : Évszakok"_cwi), Target("GFX\\GFX5.PCX"_cwi), 3},
    {35, kKindSubmenu, Title("Vissza"_cwi), Target("1"_cwi), 3},
};

}  // namespace issues
