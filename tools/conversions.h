// The conversions of the encode, pcx and png verbs, for the verbs that make or publish whole
// issues (build, export): a UTF-8 text to an article file, a PNG to the picture show's PCX,
// pixels to a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

struct EncodedArticle {
  std::string article;  // the article file's bytes, when there is no problem
  int problems = 0;     // each said as "kelvarondis-tool VERB: PATH: line N, column C: reason"
  int replaced = 0;
};
// `path` names the text in the messages; `replace` writes the usual stand-ins for the
// characters CWI-2 lacks (typographic quotes, dashes) instead of refusing them.
EncodedArticle EncodeArticleText(std::string_view text, const std::string& path, bool replace);

// How a PNG of square pixels is laid onto the 4:3 screen of 320x200 pixels.
enum class Fit { Contain, Cover, Stretch };
// A PNG file read as 8-bit RGB, transparency over black (at most 8192 pixels a side).
bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb, std::string& error);
// A PNG file as a 320x200 256-colour PCX picture. `intro`: the intro's picture, which keeps
// off colour 0 (black, the scroller's band) and colour 7 (the scroller's text).
bool PngToPcx(const std::string& path, Fit fit, std::vector<std::uint8_t>& pcx, std::string& error, bool intro = false);
// A PNG file's bytes for `width` x `height` RGB pixels (png and export). False with `error`.
bool EncodePngBytes(int width, int height, const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error);

}  // namespace tool
