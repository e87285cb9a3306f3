// The renderer's picture as a PNG file (screenshots, dumps); the browser makes its own.
#include <png.h>

#include "hosts/render/render.h"
#include "platform/host_files.h"

namespace render {

// The whole PNG is built in memory first, so a picture that cannot be encoded never touches the
// file. Either failure is told with the path in front, as in "a.png: no picture to write".
bool WritePng(const Image& image, const std::string& path, std::string& error) {
  std::vector<std::uint8_t> png;
  std::string why;
  if (!EncodePng(image, png, why) ||
      !hostfs::WriteOutput(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool EncodePng(const Image& image, std::vector<std::uint8_t>& png, std::string& error) {
  // libpng trusts the width and height, so the buffer must match them exactly: 720x400 needs
  // 1152000 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    error = "no picture to write";
    return false;
  }
  png_image info{};
  info.version = PNG_IMAGE_VERSION;
  info.width = static_cast<png_uint_32>(image.width);
  info.height = static_cast<png_uint_32>(image.height);
  info.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer, this call only finds the size needed.
  if (!png_image_write_to_memory(&info, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    error = info.message;
    png_image_free(&info);
    return false;
  }
  png.resize(size);
  if (!png_image_write_to_memory(&info, png.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    error = info.message;
    png_image_free(&info);
    return false;
  }
  // The second call put the number of bytes written into size.
  png.resize(size);
  return true;
}

}  // namespace render
