// The PCX decoder against SDL2_image's loader on the same bytes: the nine pictures of
// the sample issue (the title picture and GFX1-GFX8), held in memory. Ours decodes into a
// 320x200 buffer and a palette, as the show does into A000h; SDL2_image's IMG_Load_RW
// makes a surface from the same bytes. Prints the ratio; the goal is at least 2.
//   bench_pcx [ISSUE_DIR] [benchmark options]
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pictures/pcx_decoder.h"

namespace {

std::vector<std::vector<std::uint8_t>> pictures_in_memory;

// One iteration decodes the whole set, not one picture. The screen buffer is made once outside the
// timed loop, so its allocation is not measured.
void BM_PcxDecoder(benchmark::State& state) {
  std::vector<std::uint8_t> screen(pictures::kScreenBytes);
  pictures::Palette palette{};
  for (auto _ : state) {
    for (const auto& file : pictures_in_memory) {
      const bool has_palette = pictures::DecodePcxFile(file, screen, palette);
      // Using the results keeps the compiler from dropping the decoding as unused work.
      benchmark::DoNotOptimize(has_palette);
      benchmark::DoNotOptimize(screen.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pictures_in_memory.size()));
}
BENCHMARK(BM_PcxDecoder)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SdlImageLoad(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& file : pictures_in_memory) {
      SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
      // The 1 makes SDL2_image close the stream itself, also when loading fails, so only the
      // surface is left to free. Creating and freeing that surface are part of the measured time.
      SDL_Surface* surface = IMG_Load_RW(rw, 1);
      if (surface == nullptr) {
        state.SkipWithError(IMG_GetError());
        return;
      }
      benchmark::DoNotOptimize(surface->pixels);
      SDL_FreeSurface(surface);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pictures_in_memory.size()));
}
BENCHMARK(BM_SdlImageLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Stops at the first file it cannot open and returns false, so the benchmarks run only with the
// full set of nine in memory.
bool LoadPictures(const std::string& issue) {
  std::vector<std::string> names{"ZELMORI.PCX"};
  for (int n = 1; n <= 8; ++n) names.push_back("GFX/GFX" + std::to_string(n) + ".PCX");
  for (const std::string& name : names) {
    std::ifstream in(issue + "/" + name, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "bench_pcx: cannot read %s/%s\n", issue.c_str(), name.c_str());
      return false;
    }
    pictures_in_memory.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

}  // namespace

// The order matters: the pictures are loaded, both decoders are compared pixel by pixel, and only
// then are they timed. A failure on the way returns 1.
int main(int argc, char** argv) {
  std::string issue = KV_SAMPLE_ISSUE;
  if (argc > 1 && argv[1][0] != '-') {
    issue = argv[1];
    // Takes the directory out of the arguments, so the benchmark library sees only its own
    // options: program, directory, option becomes program, option, and the count drops from 3 to
    // 2.
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (!LoadPictures(issue)) return 1;
  // The two decodes must agree before their speed means anything.
  for (const auto& file : pictures_in_memory) {
    std::vector<std::uint8_t> screen(pictures::kScreenBytes);
    pictures::Palette palette{};
    pictures::DecodePcxFile(file, screen, palette);
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    // The comparison below reads one byte per pixel over 320 by 200, so a surface of another size
    // or depth must be turned away first.
    if (s == nullptr || s->w != 320 || s->h != 200 || s->format->BitsPerPixel != 8) {
      std::fprintf(stderr, "bench_pcx: SDL2_image does not read a sample picture as 320x200x8: %s\n", IMG_GetError());
      return 1;
    }
    // Rows of the surface start pitch bytes apart, which may exceed 320, while rows of our buffer
    // follow each other without a gap.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + x] != screen[static_cast<std::size_t>(y * 320 + x)]) {
          std::fprintf(stderr, "bench_pcx: the two decoders differ at %d,%d\n", x, y);
          return 1;
        }
    SDL_FreeSurface(s);
  }
  kvbench::KeepingReporter reporter;
  if (!kvbench::RunBenchmarks(argc, argv, reporter)) return 1;
  // The names must match the registered functions; the suffix comes from UseRealTime.
  const double ours = reporter.NsPerIteration("BM_PcxDecoder/real_time");
  const double theirs = reporter.NsPerIteration("BM_SdlImageLoad/real_time");
  // Both times must be positive, since the ratio divides by ours.
  if (ours <= 0 || theirs <= 0) return 1;
  // An iteration covers all the pictures, so its nanoseconds are divided by 1000 and by their
  // number: 900000 ns for nine is 100 us each.
  std::printf("\nPCX decoding of the nine sample pictures: ours %.1f us, SDL2_image %.1f us per picture\n",
              ours / 1e3 / static_cast<double>(pictures_in_memory.size()),
              theirs / 1e3 / static_cast<double>(pictures_in_memory.size()));
  std::printf("ratio SDL2_image / ours: %.2fx (goal: at least 2x) %s\n", theirs / ours,
              theirs / ours >= 2 ? "MET" : "MISSED");
  // A missed goal is only printed; the exit code is still 0.
  return 0;
}
