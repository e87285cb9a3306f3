// kelvarondis-tool pcx and png: pictures to and from the show's 320x200 256-colour PCX.
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "tools/gen/samples/pcx_writer.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr int kW = pictures::kScreenWidth;
constexpr int kH = pictures::kScreenHeight;

int Fail(const char* verb, const std::string& what) {
  std::fprintf(stderr, "kelvarondis-tool %s: %s\n", verb, what.c_str());
  return 1;
}

// The largest picture the tool reads, a side: 8192 x 8192 pixels are 192 MiB of RGB.
// A PNG header may claim up to a million pixels a side; such a picture is refused before
// anything is allocated for it.
constexpr png_uint_32 kMaxPngSide = 8192;

// Reads any PNG as 8-bit RGB, transparency composed over black.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return false;
  }
  if (image.width > kMaxPngSide || image.height > kMaxPngSide) {
    error = path + ": the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " pixels; at most " + std::to_string(kMaxPngSide) + " pixels a side are read";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  // Counted in size_t: the library's own size macro is 32-bit and wraps for large pictures.
  rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// Scales to fit 320x200 keeping the aspect, centred on black: each screen pixel is the
// average of the source pixels under it (or the nearest one when enlarging). RGBA out.
std::vector<std::uint8_t> FitToScreen(int width, int height, const std::vector<std::uint8_t>& rgb) {
  double scale = std::min(static_cast<double>(kW) / width, static_cast<double>(kH) / height);
  int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, kW);
  int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, kH);
  int left = (kW - w) / 2, top = (kH - h) / 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kW) * kH * 4, 0);
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int x0 = x * width / w, x1 = std::max(x0 + 1, (x + 1) * width / w);
      int y0 = y * height / h, y1 = std::max(y0 + 1, (y + 1) * height / h);
      std::uint64_t sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += rgb[(static_cast<std::size_t>(sy) * width + sx) * 3 + c];
      std::uint8_t* p = &out[(static_cast<std::size_t>(top + y) * kW + left + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  return out;
}

bool Quantise(const std::vector<std::uint8_t>& rgba, std::array<std::uint8_t, kW * kH>& pixels,
              std::array<std::uint8_t, 768>& palette) {
  liq_attr* attr = liq_attr_create();
  if (attr == nullptr) return false;
  liq_set_max_colors(attr, 256);
  liq_image* image = liq_image_create_rgba(attr, rgba.data(), kW, kH, 0);
  liq_result* result = nullptr;
  bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
  if (ok) {
    liq_set_dithering_level(result, 1.0f);
    ok = liq_write_remapped_image(result, image, pixels.data(), pixels.size()) == LIQ_OK;
  }
  if (ok) {
    const liq_palette* pal = liq_get_palette(result);
    palette.fill(0);
    for (unsigned i = 0; i < pal->count && i < 256; ++i) {
      palette[i * 3] = pal->entries[i].r;
      palette[i * 3 + 1] = pal->entries[i].g;
      palette[i * 3 + 2] = pal->entries[i].b;
    }
  }
  if (result != nullptr) liq_result_destroy(result);
  if (image != nullptr) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return ok;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int VerbPcx(const Args& args) {
  if (args.size() != 2) return Fail("pcx", "usage: kelvarondis-tool pcx IN.png OUT.PCX");
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;
  if (!ReadPng(args[0], width, height, rgb, error)) return Fail("pcx", error);
  std::vector<std::uint8_t> rgba = FitToScreen(width, height, rgb);
  std::array<std::uint8_t, kW * kH> pixels{};
  std::array<std::uint8_t, 768> palette{};
  if (!Quantise(rgba, pixels, palette)) return Fail("pcx", args[0] + ": the colours could not be reduced to 256");
  if (!WriteFile(args[1], pcxout::EncodePcx(pixels, palette))) return Fail("pcx", args[1] + ": cannot write");
  return 0;
}

int VerbPng(const Args& args) {
  if (args.size() != 2) return Fail("png", "usage: kelvarondis-tool png IN.PCX OUT.png");
  std::ifstream in(args[0], std::ios::binary);
  if (!in) return Fail("png", args[0] + ": cannot open");
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail("png", args[0] + ": cannot read");
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  pictures::Palette palette{};
  if (!pictures::DecodePcxFile(file, screen, palette))
    std::fprintf(stderr, "kelvarondis-tool png: %s has no palette; the show shows it black\n", args[0].c_str());
  std::vector<std::uint8_t> rgb(pictures::kScreenBytes * 3);
  for (std::size_t i = 0; i < screen.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = palette[static_cast<std::size_t>(screen[i]) * 3 + c];
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kW;
  image.height = kH;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, args[1].c_str(), 0, rgb.data(), 0, nullptr))
    return Fail("png", args[1] + ": " + image.message);
  return 0;
}

}  // namespace tool
