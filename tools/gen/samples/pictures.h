// The sample issue's pictures, painted in true colour.
#pragma once

#include "tools/gen/samples/canvas.h"

namespace samples {

Canvas PaintTitlePlasma();     // GFX1: the magazine's name over a plasma
Canvas PaintMistyDawn();       // GFX2: "Ködös hajnal"
Canvas PaintTitleSunset();     // GFX3: the magazine's name over a sunset grid
Canvas PaintFireDragon();      // GFX4: "Tűzsárkány"
Canvas PaintSeason(int season);  // GFX5-7: "Évszakok", 0 spring, 1 autumn, 2 winter
Canvas PaintCrystalCity();     // GFX8: "A kristályváros"
Canvas PaintIntroFractal();    // ZELMORI: rows 0-181, the band below left black

}  // namespace samples
