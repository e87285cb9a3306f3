// The conversions of the encode, pcx and png verbs, for the verbs that make or publish whole
// issues (build, export): a UTF-8 text to an article file, a PNG to the picture show's PCX,
// pixels to a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/problems.h"

namespace tool {

struct EncodedArticle {
  std::string article;     // the article file's bytes, when there is no problem
  FileProblems problems;   // each with its line and column (a column counts characters)
  int replaced = 0;        // characters written as their stand-ins
};
// `replace` writes the usual stand-ins for the characters CWI-2 lacks (typographic quotes,
// dashes: cwi2::StandIn) instead of refusing them; without it, the message for such a
// character names `replace_hint` as what does that ("--replace").
EncodedArticle EncodeArticleText(std::string_view text, bool replace, std::string_view replace_hint);

// How a PNG of square pixels is laid onto the 4:3 screen of 320x200 pixels.
enum class Fit { Contain, Cover, Stretch };
// A PNG file read as 8-bit RGB, transparency over black (at most 8192 pixels a side).
bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb, std::string& error);
// A PNG file as a 320x200 256-colour PCX picture. `intro`: the intro's picture, which keeps
// off colour 0 (black, the scroller's band) and colour 7 (the scroller's text).
bool PngToPcx(const std::string& path, Fit fit, std::vector<std::uint8_t>& pcx, std::string& error, bool intro = false);
// A PNG file's bytes for `width` x `height` RGB pixels (png and export). False with `error`.
bool EncodePngBytes(int width, int height, const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error);
// The PNG of a 320x200 picture as the 4:3 screen shows it (png --aspect, export): 1600 x
// 1200 pixels, every pixel of the picture a 5 x 6 block.
bool EncodeAspectPngBytes(const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error);

}  // namespace tool
