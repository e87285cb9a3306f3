// F12: the picture as the window shows it, saved where the desktop keeps pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/launch/options.h"
#include "hosts/render/render.h"

namespace sdlhost {

// The PC's picture at w x h as the window draws it with `filter`: sharp enlarges by whole
// multiples (each pixel a block) past the size and smooths down to it; nearest repeats
// pixels; linear smooths the PC's own pixels.
void ScalePicture(const render::Image& in, int w, int h, launch::Filter filter, render::Image& out);

// $XDG_PICTURES_DIR/Kelvarondis as `xdg-user-dir PICTURES` tells it, else (no such tool,
// no answer, or only the home directory) ~/Pictures/Kelvarondis.
std::string ScreenshotDirectory();

// Writes `png` into `dir` (created, with its parents, when missing; never through a link)
// as PROGRAM-YYYYMMDD-HHMMSS.png, -2, -3 ... when the name is taken: written to a new
// temporary file and renamed without replacing anything. The full path in `path`.
bool SaveScreenshot(const std::vector<std::uint8_t>& png, const std::string& dir, const std::string& program,
                    std::string& path, std::string& error);

}  // namespace sdlhost
