// kelvarondis-tool pcx and png: pictures to and from the show's 320x200 256-colour PCX.
//
// The reader shows its 320x200 pixels on a 4:3 screen, so each pixel is 1.2 times as tall
// as it is wide. pcx maps a PNG (of square pixels) onto that screen, and png --aspect
// gives back the picture the screen shows.
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "pictures/pcx_encoder.h"
#include "tools/conversions.h"
#include "tools/file_kinds.h"
#include "tools/issue_files.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr int kW = pictures::kScreenWidth;
constexpr int kH = pictures::kScreenHeight;
// The screen in square units: 320 wide, 240 tall (4:3); a pixel is 1.2 units tall.
constexpr double kPixelHeight = 240.0 / kH;
// The 4:3 picture png --aspect writes: every screen pixel 5 wide and 6 tall, exactly.
constexpr int kAspectScaleX = 5;
constexpr int kAspectScaleY = 6;

// The largest picture the tool reads, a side: 8192 x 8192 pixels are 192 MiB of RGB.
// A PNG header may claim up to a million pixels a side; such a picture is refused before
// anything is allocated for it.
constexpr png_uint_32 kMaxPngSide = 8192;
constexpr std::uint64_t kMaxPngFileBytes = 256u << 20;

// A PNG says how its values are encoded in a gAMA or sRGB chunk. Without one, libpng takes
// 16-bit values as linear light, which washes their colours out; image viewers, and the
// editors that wrote the file, take untagged values as sRGB whatever their depth. So an
// untagged 16-bit picture gets the sRGB chunk (perceptual intent) after its header, before
// libpng reads it.
void TagUntaggedAsSrgb(std::string& png) {
  constexpr std::size_t kSignature = 8, kIhdrEnd = kSignature + 8 + 13 + 4, kBitDepth = kSignature + 8 + 8;
  if (png.size() < kIhdrEnd || png.compare(kSignature + 4, 4, "IHDR") != 0 || png[kBitDepth] != 16) return;
  for (std::size_t at = kSignature; at + 8 <= png.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + i])); };
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const std::string_view type = std::string_view(png).substr(at + 4, 4);
    if (type == "gAMA" || type == "sRGB" || type == "iCCP") return;
    if (type == "IDAT" || type == "IEND" || length > png.size() - at - 8) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  static constexpr char kSrgbChunk[] = "\x00\x00\x00\x01sRGB\x00\xAE\xCE\x1C\xE9";  // CRC-32 of "sRGB\0"
  png.insert(kIhdrEnd, kSrgbChunk, sizeof kSrgbChunk - 1);
}

bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb, std::string& error) {
  std::string bytes;
  if (!ReadInput(path, kMaxPngFileBytes, bytes, error)) return false;
  if (!IsPngSignature(bytes)) {
    error = IsPcxHeader(bytes) ? "this is a PCX picture, not a PNG" : "not a PNG picture";
    return false;
  }
  TagUntaggedAsSrgb(bytes);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("not a readable PNG picture: ") + image.message;
    return false;
  }
  if (image.width > kMaxPngSide || image.height > kMaxPngSide) {
    error = "the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " pixels; at most " + std::to_string(kMaxPngSide) + " pixels a side are read";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  // Counted in size_t: the library's own size macro is 32-bit and wraps for large pictures.
  rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  png_color black{0, 0, 0};  // transparency composed over black
  if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
    error = std::string("not a readable PNG picture: ") + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// The source rectangle under each screen pixel: screen pixel (x, y) covers source
// [origin_x + x * step_x, + step_x) x [origin_y + y * step_y, + step_y).
struct Mapping {
  double origin_x, origin_y, step_x, step_y;
};

Mapping MapOntoScreen(int width, int height, Fit fit) {
  if (fit == Fit::Stretch)
    return {0.0, 0.0, static_cast<double>(width) / kW, static_cast<double>(height) / kH};
  const double sx = kW / static_cast<double>(width), sy = kW * 0.75 / height;
  const double scale = fit == Fit::Contain ? std::min(sx, sy) : std::max(sx, sy);  // units a source pixel
  const double step_x = 1.0 / scale, step_y = kPixelHeight / scale;
  return {(width - kW * step_x) / 2.0, (height - kH * step_y) / 2.0, step_x, step_y};
}

// Each screen pixel is the average of the source pixels under it (the nearest one when
// enlarging); a pixel whose centre lies outside the source is black. RGBA out.
std::vector<std::uint8_t> ScreenPixels(int width, int height, const std::vector<std::uint8_t>& rgb, Fit fit) {
  const Mapping m = MapOntoScreen(width, height, fit);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kW) * kH * 4, 0);
  for (int y = 0; y < kH; ++y) {
    const double top = m.origin_y + y * m.step_y, centre_y = top + m.step_y / 2;
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &out[(static_cast<std::size_t>(y) * kW + x) * 4];
      p[3] = 255;
      const double left = m.origin_x + x * m.step_x, centre_x = left + m.step_x / 2;
      if (centre_x < 0 || centre_y < 0 || centre_x >= width || centre_y >= height) continue;
      int x0 = std::clamp(static_cast<int>(std::lround(left)), 0, width - 1);
      int x1 = std::clamp(static_cast<int>(std::lround(left + m.step_x)), x0 + 1, width);
      int y0 = std::clamp(static_cast<int>(std::lround(top)), 0, height - 1);
      int y1 = std::clamp(static_cast<int>(std::lround(top + m.step_y)), y0 + 1, height);
      if (m.step_x < 1) x1 = (x0 = std::min(static_cast<int>(centre_x), width - 1)) + 1;
      if (m.step_y < 1) y1 = (y0 = std::min(static_cast<int>(centre_y), height - 1)) + 1;
      std::uint64_t sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += rgb[(static_cast<std::size_t>(sy) * width + sx) * 3 + c];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

bool Quantise(const std::vector<std::uint8_t>& rgba, std::array<std::uint8_t, kW * kH>& pixels,
              std::array<std::uint8_t, 768>& palette, int colours = 256) {
  liq_attr* attr = liq_attr_create();
  if (attr == nullptr) return false;
  liq_set_max_colors(attr, colours);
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

}  // namespace

bool EncodePngBytes(int width, int height, const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    error = std::string("cannot make the PNG: ") + image.message;
    return false;
  }
  png.resize(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    error = std::string("cannot make the PNG: ") + image.message;
    return false;
  }
  png.resize(size);
  return true;
}

namespace {

// The 4:3 picture of a 320 x 200 one: every pixel a 5 x 6 block.
std::vector<std::uint8_t> AspectPicture(const std::vector<std::uint8_t>& rgb) {
  const int w = kW * kAspectScaleX;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * kH * kAspectScaleY * 3);
  std::size_t o = 0;
  for (int y = 0; y < kH * kAspectScaleY; ++y)
    for (int x = 0; x < w; ++x, o += 3)
      std::memcpy(&out[o], &rgb[(static_cast<std::size_t>(y / kAspectScaleY) * kW + x / kAspectScaleX) * 3], 3);
  return out;
}

}  // namespace

bool EncodeAspectPngBytes(const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error) {
  return EncodePngBytes(kW * kAspectScaleX, kH * kAspectScaleY, AspectPicture(rgb), png, error);
}

bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb, std::string& error) {
  return ReadPng(path, width, height, rgb, error);
}

bool PngToPcx(const std::string& path, Fit fit, std::vector<std::uint8_t>& pcx, std::string& error, bool intro) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  if (!ReadPng(path, width, height, rgb, error)) return false;
  const std::vector<std::uint8_t> rgba = ScreenPixels(width, height, rgb, fit);
  std::array<std::uint8_t, kW * kH> pixels{};
  std::array<std::uint8_t, 768> palette{};
  if (!Quantise(rgba, pixels, palette, intro ? 254 : 256)) {
    error = "the colours could not be reduced to 256";
    return false;
  }
  if (intro) {
    // The intro draws its band in colour 0 and its text in colour 7 (green): the picture
    // keeps off both, and colour 0 is black.
    std::array<std::uint8_t, 768> own = palette;
    auto moved = [](int i) { return i + 1 + (i >= 6 ? 1 : 0); };
    for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(moved(p));
    palette.fill(0);
    for (int i = 0; i < 254; ++i)
      for (int c = 0; c < 3; ++c) palette[moved(i) * 3 + c] = own[i * 3 + c];
    palette[7 * 3 + 1] = 255;
  }
  pcx = pictures::EncodePcx(pixels, palette);
  return true;
}

int VerbPcx(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string fit_name = "contain";
  args.TakeValue("--fit", fit_name);
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  Fit fit;
  if (fit_name == "contain") fit = Fit::Contain;
  else if (fit_name == "cover") fit = Fit::Cover;
  else if (fit_name == "stretch") fit = Fit::Stretch;
  else return UsageError("--fit must be contain, cover or stretch, not '" + fit_name + "'");
  if (args.operands.size() != 2) return UsageError("IN.png and OUT.PCX are needed");
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  std::vector<std::uint8_t> pcx;
  std::string error;
  if (!PngToPcx(in, fit, pcx, error)) return Fail(in, error);
  if (!WriteOutput(out, std::string_view(reinterpret_cast<const char*>(pcx.data()), pcx.size()), error))
    return Fail(out, error);
  return kExitOk;
}

int VerbPng(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  const bool aspect = args.TakeFlag("--aspect");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("IN.PCX and OUT.png are needed");
  const std::string& in = args.operands[0];
  const std::string& out = args.operands[1];
  PictureScan scan;
  std::string error;
  if (!ScanPictureFile(in, scan, error)) return Fail(in, error);
  if (!IsPcxHeader(scan.head))
    return Fail(in, IsPngSignature(scan.head) ? "this is a PNG picture, not a PCX" : "not a PCX picture");
  for (const Finding& f : PictureFindings(scan, false))
    if (f.error) return Fail(in, f.reason);
  std::vector<std::uint8_t> rgb = ShownRgb(scan, false);
  std::string png;
  const bool made = aspect ? EncodeAspectPngBytes(rgb, png, error)
                           : EncodePngBytes(kW, kH, rgb, png, error);
  if (!made) return Fail(out, error);
  if (!WriteOutput(out, png, error)) return Fail(out, error);
  return kExitOk;
}

}  // namespace tool
