// Half blocks by area averaging.
#include "hosts/tty/tty_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace ttyhost {
namespace {

struct Lab {
  float l = 0, a = 0, b = 0;
};

float Linear(std::uint32_t component) {
  const float c = static_cast<float>(component) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Linear RGB to OKLab (Björn Ottosson's matrices).
Lab LinearToLab(float r, float g, float b) {
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Lab ToLab(std::uint32_t rgb) { return LinearToLab(Linear(rgb >> 16 & 0xFF), Linear(rgb >> 8 & 0xFF), Linear(rgb & 0xFF)); }

float Distance2(const Lab& x, const Lab& y) {
  return (x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b);
}

// The 16 text colours in OKLab.
const std::array<Lab, 16>& TextColoursLab() {
  static const std::array<Lab, 16> colours = [] {
    std::array<Lab, 16> out;
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = ToLab(render::kTextPalette[i]);
    return out;
  }();
  return colours;
}

// How much a mixture of two far-apart colours is avoided: such a pattern shows as a
// pattern, not as the colour between.
constexpr float kSpreadPenalty = 0.05f;

// The mixture of the 16 that looks most like `rgb`: every pair, each at the share that
// brings the mixture in linear light nearest to the colour, judged in OKLab.
Mixture BestMixture(std::uint32_t rgb) {
  const auto& labs = TextColoursLab();
  static const std::array<std::array<float, 3>, 16> linear = [] {
    std::array<std::array<float, 3>, 16> out{};
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t c = render::kTextPalette[i];
      out[static_cast<std::size_t>(i)] = {Linear(c >> 16 & 0xFF), Linear(c >> 8 & 0xFF), Linear(c & 0xFF)};
    }
    return out;
  }();
  const float want[3] = {Linear(rgb >> 16 & 0xFF), Linear(rgb >> 8 & 0xFF), Linear(rgb & 0xFF)};
  const Lab want_lab = ToLab(rgb);
  Mixture best;
  float best_cost = 1e9f;
  for (int i = 0; i < 16; ++i) {
    for (int j = i; j < 16; ++j) {
      const auto& a = linear[static_cast<std::size_t>(i)];
      const auto& b = linear[static_cast<std::size_t>(j)];
      float along = 0, length = 0;
      for (int k = 0; k < 3; ++k) {
        along += (want[k] - a[k]) * (b[k] - a[k]);
        length += (b[k] - a[k]) * (b[k] - a[k]);
      }
      const int share = length > 0 ? std::clamp(static_cast<int>(std::lround(along / length * 16)), 0, 16) : 0;
      const float t = static_cast<float>(share) / 16.0f;
      Lab mixed;
      if (share == 0) {
        mixed = labs[static_cast<std::size_t>(i)];
      } else if (share == 16) {
        mixed = labs[static_cast<std::size_t>(j)];
      } else {
        mixed = LinearToLab(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
      }
      const Lab& la = labs[static_cast<std::size_t>(i)];
      const Lab& lb = labs[static_cast<std::size_t>(j)];
      const float spread = share == 0 || share == 16 ? 0.0f : Distance2(la, lb);
      const float cost = Distance2(mixed, want_lab) + kSpreadPenalty * spread;
      if (cost < best_cost) {
        best_cost = cost;
        best = Mixture{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(share)};
      }
    }
  }
  return best;
}

// A 4x4 Bayer matrix: the order in which the places of a 4x4 patch take the second colour.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Ordered dithering over the half cells: each half the colour its place in the pattern
// takes of its colour's best mixture. A half depends on its own colour and place only,
// so what does not change in a picture stays as it was on the screen.
void DitherToTextColours(std::vector<std::uint32_t>& halves, int cols, int half_rows,
                         std::unordered_map<std::uint32_t, Mixture>& known) {
  if (known.size() > 65536) known.clear();
  for (int hr = 0; hr < half_rows; ++hr) {
    for (int c = 0; c < cols; ++c) {
      std::uint32_t& half = halves[static_cast<std::size_t>(hr * cols + c)];
      auto it = known.find(half);
      if (it == known.end()) it = known.emplace(half, BestMixture(half)).first;
      const Mixture& m = it->second;
      half = render::kTextPalette[kBayer[hr & 3][c & 3] < m.share ? m.second : m.first];
    }
  }
}

}  // namespace

ScreenArea PlaceGraphics(int cols, int rows, int cell_width, int cell_height) {
  // In cells, 4:3 is 4 x cell_height : 3 x cell_width: as many columns as the rows allow,
  // then the rows those columns take, to the nearest.
  const long long cw = std::max(1, cell_width), ch = std::max(1, cell_height);
  ScreenArea area;
  area.cols = std::max(1, static_cast<int>(std::min<long long>(cols, rows * 4 * ch / (3 * cw))));
  area.rows = std::max(1, static_cast<int>(std::min<long long>(rows, (6 * area.cols * cw + 4 * ch) / (8 * ch))));
  area.col = (cols - area.cols) / 2 + 1;
  area.row = (rows - area.rows) / 2 + 1;
  return area;
}

void HalfBlockPainter::Paint(const render::Image& image, const ScreenArea& area, ColourDepth depth, CellGrid& grid) {
  if (image.width <= 0 || image.height <= 0 || area.cols <= 0 || area.rows <= 0) return;
  if (image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) return;
  const int half_rows = area.rows * 2;
  if (image.width != image_width_ || image.height != image_height_ || area.cols != cols_ || half_rows != half_rows_) {
    image_width_ = image.width;
    image_height_ = image.height;
    cols_ = area.cols;
    half_rows_ = half_rows;
    // Every pixel in exactly one span; a span never empty (a picture narrower than the
    // area repeats pixels).
    auto spans = [](int pixels, int parts) {
      std::vector<Span> out(static_cast<std::size_t>(parts));
      for (int i = 0; i < parts; ++i) {
        Span& s = out[static_cast<std::size_t>(i)];
        s.first = static_cast<int>(static_cast<long long>(i) * pixels / parts);
        s.end = std::max(s.first + 1, static_cast<int>(static_cast<long long>(i + 1) * pixels / parts));
        s.end = std::min(s.end, pixels);
        s.first = std::min(s.first, s.end - 1);
      }
      return out;
    };
    columns_ = spans(image.width, cols_);
    rows_ = spans(image.height, half_rows_);
    halves_.assign(static_cast<std::size_t>(cols_ * half_rows_), 0);
  }

  std::vector<std::uint32_t> sums(static_cast<std::size_t>(cols_) * 3);
  for (int hr = 0; hr < half_rows_; ++hr) {
    std::fill(sums.begin(), sums.end(), 0u);
    const Span& ys = rows_[static_cast<std::size_t>(hr)];
    for (int y = ys.first; y < ys.end; ++y) {
      const std::uint8_t* line = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
      for (int c = 0; c < cols_; ++c) {
        const Span& xs = columns_[static_cast<std::size_t>(c)];
        std::uint32_t r = 0, g = 0, b = 0;
        for (int x = xs.first; x < xs.end; ++x) {
          r += line[x * 4];
          g += line[x * 4 + 1];
          b += line[x * 4 + 2];
        }
        sums[static_cast<std::size_t>(c) * 3] += r;
        sums[static_cast<std::size_t>(c) * 3 + 1] += g;
        sums[static_cast<std::size_t>(c) * 3 + 2] += b;
      }
    }
    for (int c = 0; c < cols_; ++c) {
      const Span& xs = columns_[static_cast<std::size_t>(c)];
      const std::uint32_t n = static_cast<std::uint32_t>((xs.end - xs.first) * (ys.end - ys.first));
      const std::uint32_t r = (sums[static_cast<std::size_t>(c) * 3] + n / 2) / n;
      const std::uint32_t g = (sums[static_cast<std::size_t>(c) * 3 + 1] + n / 2) / n;
      const std::uint32_t b = (sums[static_cast<std::size_t>(c) * 3 + 2] + n / 2) / n;
      halves_[static_cast<std::size_t>(hr * cols_ + c)] = r << 16 | g << 8 | b;
    }
  }

  if (depth == ColourDepth::Ansi16) DitherToTextColours(halves_, cols_, half_rows_, mixtures_);

  for (int row = 0; row < area.rows; ++row) {
    for (int col = 0; col < area.cols; ++col) {
      const int tc = area.col - 1 + col, tr = area.row - 1 + row;
      if (tc < 0 || tr < 0 || tc >= grid.cols || tr >= grid.rows) continue;
      const std::uint32_t top = halves_[static_cast<std::size_t>(row * 2 * cols_ + col)];
      const std::uint32_t bottom = halves_[static_cast<std::size_t>((row * 2 + 1) * cols_ + col)];
      Cell& cell = grid.At(tc, tr);
      // One colour is a blank in it; two are the upper half block on the lower colour.
      cell.glyph = top == bottom ? U' ' : U'▀';
      cell.fg = top;
      cell.bg = bottom;
      cell.flags = 0;
    }
  }
}

}  // namespace ttyhost
