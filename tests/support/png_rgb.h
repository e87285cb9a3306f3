// Test support: a PNG file read as RGB (a test that includes this links libpng).
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// A picture of 8-bit red, green and blue, row by row; width 0 when it could not be read.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};
inline RgbPicture ReadPngRgb(const std::string& path) {
  RgbPicture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) p.width = 0;
  return p;
}

}  // namespace kvtest
