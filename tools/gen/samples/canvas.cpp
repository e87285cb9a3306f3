// Noise, lettering and the median-cut reduction of the sample pictures.
#include "tools/gen/samples/canvas.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace samples {

// Gives the painters noise and lettering tests, and turns a finished float canvas into palette
// numbers. Hash feeds ValueNoise, whose octaves Fbm sums; InLettering looks up Glyph5x7 with the
// same cell and gap layout that LetteringWidth measures. Quantise counts the distinct colours,
// splits them into boxes through MakeBox, averages each box into a palette entry and then maps the
// pixels. No call leaves changed state behind, so equal input gives equal output.
float Hash(int x, int y, int seed) {
  // The unsigned casts let negative coordinates wrap instead of overflowing a signed int.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly; the result runs from 0 to 1 with both ends possible.
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float ValueNoise(float x, float y, int seed) {
  // Floor, not truncation, keeps cells even below zero: x = -0.25 gives xi = -1 and fx = 0.75.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  // The smoothed weights have zero slope at the lattice points, so no crease shows between cells.
  float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
  float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}

// Dividing by the summed weights keeps the result in 0 to 1: three octaves weigh 0.5, 0.25 and
// 0.125, and norm is 0.875. At least one octave is needed, or norm stays 0.
float Fbm(float x, float y, int seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + i * 101);
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

const std::array<std::uint8_t, 7>& Glyph5x7(char c) {
  // Rows from the top, bit 4 the leftmost column.
  static const std::map<char, std::array<std::uint8_t, 7>> glyphs = {
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
      {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
      {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
      {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
  };
  static const std::array<std::uint8_t, 7> blank{};
  // Both possible results are statics, so the returned reference stays valid after the call.
  auto it = glyphs.find(c);
  return it == glyphs.end() ? blank : it->second;
}

int LetteringWidth(const char* text, int sx, int gap) {
  int n = static_cast<int>(std::strlen(text));
  // The gap stands only between letters: "IX" with sx 4 and gap 6 is 2 * 20 + 6 = 46 wide.
  return n * 5 * sx + (n - 1) * gap;
}

bool InLettering(const char* text, int x0, int y0, int sx, int sy, int gap, float px, float py) {
  if (py < static_cast<float>(y0) || py >= static_cast<float>(y0 + 7 * sy)) return false;
  int row = static_cast<int>((py - static_cast<float>(y0)) / static_cast<float>(sy));
  float rel = px - static_cast<float>(x0);
  // Tested before the cast, which would round -0.5 to 0 and count it as the first column.
  if (rel < 0) return false;
  int pitch = 5 * sx + gap;
  // With sx 4 and gap 6 the pitch is 26, so rel 30 falls in letter 1, 4 pixels in, which is column
  // 1.
  int index = static_cast<int>(rel) / pitch;
  if (index >= static_cast<int>(std::strlen(text))) return false;
  int within = static_cast<int>(rel) - index * pitch;
  if (within >= 5 * sx) return false;
  int col = within / sx;
  return (Glyph5x7(text[index])[static_cast<std::size_t>(row)] >> (4 - col)) & 1;
}

namespace {

// One distinct colour and the number of pixels that have it.
struct Entry {
  std::uint8_t c[3];
  std::uint32_t count;
};

// A run of neighbouring entries; axis is the channel with the widest weighted spread and range is
// that spread.
struct Box {
  std::size_t begin, end;  // range of entries
  std::uint64_t weight;
  int axis;
  int range;
};

Box MakeBox(std::vector<Entry>& e, std::size_t begin, std::size_t end) {
  Box b{begin, end, 0, 0, 0};
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (std::size_t i = begin; i < end; ++i) {
    b.weight += e[i].count;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min<int>(lo[k], e[i].c[k]);
      hi[k] = std::max<int>(hi[k], e[i].c[k]);
    }
  }
  // Green weighs most to the eye, blue least.
  const int w[3] = {3, 4, 2};
  // Spreads of 40 red, 35 green and 60 blue weigh 120, 140 and 120, so green is the axis. A box of
  // one colour keeps range 0.
  for (int k = 0; k < 3; ++k)
    if ((hi[k] - lo[k]) * w[k] > b.range) {
      b.range = (hi[k] - lo[k]) * w[k];
      b.axis = k;
    }
  return b;
}

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

// Reserved numbers must be 0 to 255 and leave at least one free, since each box needs a palette
// slot of its own.
Indexed Quantise(const Canvas& canvas, const std::vector<std::pair<int, Rgb>>& reserved) {
  Indexed out;
  std::vector<std::array<std::uint8_t, 3>> rgb(canvas.px.size());
  std::map<std::uint32_t, std::uint32_t> histogram;
  for (std::size_t i = 0; i < canvas.px.size(); ++i) {
    rgb[i] = {ToByte(canvas.px[i].r), ToByte(canvas.px[i].g), ToByte(canvas.px[i].b)};
    ++histogram[(rgb[i][0] << 16) | (rgb[i][1] << 8) | rgb[i][2]];
  }
  std::vector<Entry> entries;
  // The map yields its keys in ascending order, which fixes the starting order of the entries.
  for (auto [key, count] : histogram)
    entries.push_back({{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                        static_cast<std::uint8_t>(key)},
                       count});
  std::size_t wanted = 256 - reserved.size();
  std::vector<Box> boxes{MakeBox(entries, 0, entries.size())};
  while (boxes.size() < wanted) {
    // Split the box with the most pixels times spread; ties go to the earliest box.
    std::size_t best = boxes.size();
    double best_score = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // The square root tempers the spread: 100 pixels at range 400 score 2000, 900 pixels at
      // range 4 score 1800.
      double score = static_cast<double>(boxes[i].weight) * std::sqrt(static_cast<double>(boxes[i].range));
      if (boxes[i].end - boxes[i].begin > 1 && score > best_score) {
        best_score = score;
        best = i;
      }
    }
    // Each box is down to one colour, so the picture needs fewer entries than wanted.
    if (best == boxes.size()) break;
    Box b = boxes[best];
    int axis = b.axis;
    // Sorting only this box's range leaves the ranges of the other boxes valid.
    std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(b.begin),
                     entries.begin() + static_cast<std::ptrdiff_t>(b.end),
                     [axis](const Entry& x, const Entry& y) { return x.c[axis] < y.c[axis]; });
    std::uint64_t half = b.weight / 2, run = 0;
    std::size_t cut = b.begin + 1;
    // Stopping before the last entry leaves both halves non-empty: counts 1, 1, 8 never reach half
    // before the end and split as 1, 1 and 8.
    for (std::size_t i = b.begin; i < b.end - 1; ++i) {
      run += entries[i].count;
      cut = i + 1;
      if (run >= half) break;
    }
    boxes[best] = MakeBox(entries, b.begin, cut);
    boxes.push_back(MakeBox(entries, cut, b.end));
  }

  std::vector<bool> is_reserved(256, false);
  for (auto& [index, colour] : reserved) {
    is_reserved[static_cast<std::size_t>(index)] = true;
    out.palette[static_cast<std::size_t>(index) * 3] = ToByte(colour.r);
    out.palette[static_cast<std::size_t>(index) * 3 + 1] = ToByte(colour.g);
    out.palette[static_cast<std::size_t>(index) * 3 + 2] = ToByte(colour.b);
  }
  std::vector<int> free_index;
  // With 0 and 7 reserved, box 0 gets number 1 and box 6 gets number 8.
  for (int i = 0; i < 256; ++i)
    if (!is_reserved[static_cast<std::size_t>(i)]) free_index.push_back(i);
  std::vector<std::array<int, 3>> colours;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t k = boxes[i].begin; k < boxes[i].end; ++k)
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(entries[k].c[c]) * entries[k].count;
    std::array<int, 3> avg{};
    // Adding half the weight rounds to nearest: sum 7 over 2 pixels gives 4.
    for (int c = 0; c < 3; ++c) avg[static_cast<std::size_t>(c)] = static_cast<int>((sum[c] + boxes[i].weight / 2) / boxes[i].weight);
    colours.push_back(avg);
    std::size_t p = static_cast<std::size_t>(free_index[i]) * 3;
    for (int c = 0; c < 3; ++c) out.palette[p + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(avg[static_cast<std::size_t>(c)]);
  }
  // Remembers the answer per colour, so the search over the boxes runs once for each distinct
  // colour. Reserved colours are not candidates, and a pixel may land on another box's average if
  // that is nearer.
  std::map<std::uint32_t, std::uint8_t> nearest;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    std::uint32_t key = (rgb[i][0] << 16) | (rgb[i][1] << 8) | rgb[i][2];
    auto it = nearest.find(key);
    if (it == nearest.end()) {
      // The largest possible distance is 9 * 255 * 255 = 585225, so the first candidate always
      // beats the starting value.
      int best = 0, best_d = 1 << 30;
      for (std::size_t k = 0; k < colours.size(); ++k) {
        int dr = colours[k][0] - rgb[i][0], dg = colours[k][1] - rgb[i][1], db = colours[k][2] - rgb[i][2];
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) {
          best_d = d;
          best = static_cast<int>(k);
        }
      }
      it = nearest.emplace(key, static_cast<std::uint8_t>(free_index[static_cast<std::size_t>(best)])).first;
    }
    out.pixels[i] = it->second;
  }
  return out;
}

}  // namespace samples
