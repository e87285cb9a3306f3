// kv_gen_samples ISSUE_IX_DIR ISSUE_VIII_DIR: paints the sample issue's pictures
// (GFX\GFX1.PCX to GFX8.PCX in issue IX) and makes the intro's picture and music
// (ZELMORI.PCX and ZELMORI.MOD in both issues). Deterministic: the same bytes every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/gen/samples/canvas.h"
#include "tools/gen/samples/music.h"
#include "pictures/pcx_encoder.h"
#include "tools/gen/samples/pictures.h"

namespace {

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kv_gen_samples: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::vector<std::uint8_t> Picture(const samples::Canvas& canvas) {
  samples::Indexed indexed = samples::Quantise(canvas);
  return pictures::EncodePcx(indexed.pixels, indexed.palette);
}

// The intro's picture: colour 0 black for the band, and colour 7 left to the scroller,
// which turns it green.
std::vector<std::uint8_t> IntroPicture() {
  samples::Indexed indexed =
      samples::Quantise(samples::PaintIntroFractal(), {{0, samples::Rgb{0, 0, 0}}, {7, samples::Rgb{0, 1, 0}}});
  for (std::size_t i = 182 * samples::kW; i < indexed.pixels.size(); ++i) indexed.pixels[i] = 0;
  return pictures::EncodePcx(indexed.pixels, indexed.palette);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_gen_samples ISSUE_IX_DIR ISSUE_VIII_DIR\n");
    return 2;
  }
  std::filesystem::path ix = argv[1], viii = argv[2];
  bool ok = true;
  ok &= WriteBytes(ix / "GFX" / "GFX1.PCX", Picture(samples::PaintTitlePlasma()));
  ok &= WriteBytes(ix / "GFX" / "GFX2.PCX", Picture(samples::PaintMistyDawn()));
  ok &= WriteBytes(ix / "GFX" / "GFX3.PCX", Picture(samples::PaintTitleSunset()));
  ok &= WriteBytes(ix / "GFX" / "GFX4.PCX", Picture(samples::PaintFireDragon()));
  for (int season = 0; season < 3; ++season)
    ok &= WriteBytes(ix / "GFX" / ("GFX" + std::to_string(5 + season) + ".PCX"), Picture(samples::PaintSeason(season)));
  ok &= WriteBytes(ix / "GFX" / "GFX8.PCX", Picture(samples::PaintCrystalCity()));
  std::vector<std::uint8_t> intro_picture = IntroPicture();
  std::vector<std::uint8_t> module = samples::ComposeIntroModule();
  for (const auto& dir : {ix, viii}) {
    ok &= WriteBytes(dir / "ZELMORI.PCX", intro_picture);
    ok &= WriteBytes(dir / "ZELMORI.MOD", module);
  }
  return ok ? 0 : 1;
}
