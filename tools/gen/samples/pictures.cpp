// The sample pictures: plasma, mountains in fog, a sunset grid, a dragon against fire,
// a tree through the seasons, a crystal city at night and a fractal for the intro.
#include "tools/gen/samples/pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace samples {
namespace {

// Paints each sample picture into a fresh canvas, from back to front: a background computed pixel
// by pixel, then shapes, stars and lettering written over it. Later steps cover or blend with what
// is already there, so their order is part of the picture. Shapes are mostly tests asked of each
// pixel, such as the distance to a segment or the inside of a polygon. Variation comes from Hash
// and Fbm with fixed seeds, so a painter repeats its picture exactly; changing a seed or the
// arguments of a noise call changes the drawing.
constexpr float kPi = 3.14159265f;

// Gold lettering with a bevel and a drop shadow.
void DrawLettering(Canvas& cv, const char* text, int y0, int sx, int sy, int gap, Rgb top, Rgb bottom, float shade) {
  // "KELVARONDIS" with sx 5 and gap 3 is 305 wide, so it starts at column 7.
  int x0 = (kW - LetteringWidth(text, sx, gap)) / 2;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The shadow is the text moved 3 pixels right and down. It darkens only pixels outside the
      // letters, so no letter is shaded by its neighbour's shadow.
      if (InLettering(text, x0, y0, sx, sy, gap, fx - 3, fy - 3) && !InLettering(text, x0, y0, sx, sy, gap, fx, fy))
        cv.at(x, y) = Scale(cv.at(x, y), shade);
      if (!InLettering(text, x0, y0, sx, sy, gap, fx, fy)) continue;
      // Runs from 0 on the top row to just under 1 on the last, 48/49 for sy 7.
      float t = (fy - static_cast<float>(y0)) / static_cast<float>(7 * sy);
      // The bevel looks two pixels away in each direction. The light side is tested first, so a
      // pixel near both a light and a dark edge turns light.
      Rgb c = Mix(top, bottom, t);
      // A light edge where the cell above or to the left is empty.
      if (!InLettering(text, x0, y0, sx, sy, gap, fx, fy - 2) || !InLettering(text, x0, y0, sx, sy, gap, fx - 2, fy))
        c = Mix(c, Rgb{1, 1, 1}, 0.55f);
      else if (!InLettering(text, x0, y0, sx, sy, gap, fx, fy + 2) || !InLettering(text, x0, y0, sx, sy, gap, fx + 2, fy))
        c = Scale(c, 0.55f);
      cv.at(x, y) = c;
    }
}

// Density is the expected share of pixels that become stars: 0.004 over the full canvas gives
// about 256. Rows 0 to y_max - 1 are written without a bounds check, so y_max must not exceed kH.
void Stars(Canvas& cv, int seed, int y_max, float density) {
  for (int y = 0; y < y_max; ++y)
    for (int x = 0; x < kW; ++x) {
      float h = Hash(x, y, seed);
      // A second hash with swapped coordinates and another seed sets the brightness apart from the
      // choice of pixel; the mix runs from 0.4 to 1.
      if (h > 1 - density) cv.at(x, y) = Mix(cv.at(x, y), Rgb{1, 1, 0.95f}, 0.4f + 0.6f * Hash(y, x, seed + 1));
    }
}

// A ridge line: the height of a mountain layer at column x, in rows from the top.
float Ridge(int x, int seed, float base, float amplitude, float scale) {
  // Holding the second noise coordinate at 0.5 takes a one-dimensional slice. As Fbm stays in 0 to
  // 1, the line lies between base - amplitude and base.
  return base - amplitude * Fbm(static_cast<float>(x) * scale, 0.5f, seed, 5);
}

// Capsule distance: from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  // Projects p onto the line and clamps it to the segment, which rounds the ends. The small term
  // keeps a segment of zero length from dividing by zero; the distance is then that to a.
  float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy + 1e-6f));
  float qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

// Counts how many edges a ray to the right of the point crosses; an odd count means inside. The
// outline closes itself, as the first point is paired with the last.
bool InPolygon(const std::vector<std::pair<float, float>>& poly, float x, float y) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    auto [xi, yi] = poly[i];
    auto [xj, yj] = poly[j];
    // The uneven comparison counts a shared corner once and skips level edges, so the division
    // never meets yj == yi.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

}  // namespace

// The plasma, its stars and the two title lines, in that order, so the letters cover the stars.
Canvas PaintTitlePlasma() {
  Canvas cv;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Four sines, three of them plane waves and one in rings around (160, 100), sum to between
      // -4 and 4.
      float v = std::sin(fx / 23.0f) + std::sin(fy / 17.0f) + std::sin((fx + fy) / 31.0f) +
                std::sin(std::sqrt((fx - 160) * (fx - 160) + (fy - 100) * (fy - 100)) / 13.0f);
      // A second sine folds the sum back into 0 to 1: v = 0 gives 0.5, v = 1 gives 1 and v = 2
      // gives 0.5 again, which makes the repeating bands.
      float t = 0.5f + 0.5f * std::sin(v * kPi * 0.5f);
      Rgb deep = Hex(0x12062e), mid = Hex(0x5b1a8c), light = Hex(0x2aa8d8);
      cv.at(x, y) = t < 0.5f ? Mix(deep, mid, t * 2) : Mix(mid, light, (t - 0.5f) * 2);
      // Full brightness on row 100, falling to 0.55 on row 0.
      cv.at(x, y) = Scale(cv.at(x, y), 0.55f + 0.45f * (1 - std::fabs(fy - 100) / 100));
    }
  Stars(cv, 11, kH, 0.004f);
  DrawLettering(cv, "KELVARONDIS", 58, 5, 7, 3, Hex(0xfff2a0), Hex(0xc86a10), 0.35f);
  DrawLettering(cv, "IX", 122, 4, 4, 6, Hex(0xffffff), Hex(0x8ec8ff), 0.4f);
  return cv;
}

// Sky and sun first, then five ridges from far to near, each with its own fog. A nearer ridge
// covers the fog of the one behind it, so ridge and fog must stay together in one pass of the
// loop.
Canvas PaintMistyDawn() {
  Canvas cv;
  Rgb sky_top = Hex(0x7b8fb8), sky_low = Hex(0xf6c9a0), fog = Hex(0xe8d8cc);
  float sun_x = 215, sun_y = 92;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fy = static_cast<float>(y), fx = static_cast<float>(x);
      Rgb c = Mix(sky_top, sky_low, Smooth(0, 110, fy));
      float d = std::sqrt((fx - sun_x) * (fx - sun_x) + (fy - sun_y) * (fy - sun_y));
      // The halo fades linearly to nothing 70 pixels from the sun; at 35 pixels the mix is 0.5 *
      // 0.6 = 0.3.
      c = Mix(c, Hex(0xfff4d6), Clamp01(1.0f - d / 70.0f) * 0.6f);
      if (d < 14) c = Hex(0xfffbea);
      cv.at(x, y) = c;
    }
  // Five ridges, the far ones pale with fog, the near ones dark.
  const Rgb ridge[5] = {Hex(0x9a8fa6), Hex(0x7d6f8e), Hex(0x5c5070), Hex(0x3c344c), Hex(0x1e1a28)};
  for (int layer = 0; layer < 5; ++layer) {
    // Going nearer, the ridges sit lower and get flatter: base runs from 100 to 188 and amp from
    // 55 to 31.
    float base = 100.0f + 22.0f * static_cast<float>(layer), amp = 55.0f - 6.0f * static_cast<float>(layer);
    for (int x = 0; x < kW; ++x) {
      // Adding half of amp centres the ridge on base, between rows 72.5 and 127.5 for layer 0.
      float top = Ridge(x, 40 + layer, base + amp * 0.5f, amp, 0.012f + 0.004f * static_cast<float>(layer));
      // Fills down to the bottom edge, which hides everything painted earlier below the ridge
      // line.
      for (int y = std::max(0, static_cast<int>(top)); y < kH; ++y) {
        float depth = (static_cast<float>(y) - top) / 60.0f;
        Rgb c = Mix(ridge[layer], Scale(ridge[layer], 0.8f), Clamp01(depth));
        cv.at(x, y) = c;
      }
    }
    // Fog lying in the valley in front of this ridge.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The fog rises and falls over 60 rows: for layer 0 it starts at row 110, is full at 140
        // and is gone at 170.
        float band = Smooth(base + 10, base + 40, static_cast<float>(y)) * (1 - Smooth(base + 40, base + 70, static_cast<float>(y)));
        float n = Fbm(static_cast<float>(x) * 0.02f + static_cast<float>(layer), static_cast<float>(y) * 0.06f, 90 + layer, 4);
        cv.Blend(x, y, fog, band * (0.25f + 0.5f * n) * (layer < 4 ? 1.0f : 0.5f));
      }
  }
  return cv;
}

// Sky with sun and the floor come from one pass split at the horizon; the mountains then cover the
// lower sky, and the lettering goes on last.
Canvas PaintTitleSunset() {
  Canvas cv;
  const int horizon = 128;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      if (y < horizon) {
        float t = fy / horizon;
        Rgb c = t < 0.6f ? Mix(Hex(0x0c0424), Hex(0x6a1466), t / 0.6f) : Mix(Hex(0x6a1466), Hex(0xff7a3c), (t - 0.6f) / 0.4f);
        // The striped sun.
        float dx = fx - 160, dy = fy - 104;
        if (dx * dx + dy * dy < 56 * 56) {
          // From 0 at the top of the disc, row 48, to 1 at its centre, row 104.
          float s = Clamp01((fy - 48) / 56);
          // Gaps repeat every 8 rows and widen downwards: near row 92 the limit is 2.5, so rows 88
          // to 90 are open. The sky colour stays in a gap.
          bool gap = fy > 80 && std::fmod(fy, 8.0f) < 1.5f + (fy - 80) / 12;
          if (!gap) c = Mix(Hex(0xffe45c), Hex(0xff3c8c), s);
        }
        cv.at(x, y) = c;
      } else {
        // The floor: a grid in perspective.
        float depth = 40.0f / (fy - horizon + 1.0f);
        // Grid lines lie where gx or gz is a whole number. Scaling by depth draws the upright
        // lines together towards column 160 at the horizon.
        float gx = (fx - 160) * depth / 8.0f, gz = depth * 6.0f;
        float line_x = std::fabs(gx - std::round(gx)), line_z = std::fabs(gz - std::round(gz));
        float w = 0.06f + 0.02f * depth;
        Rgb c = Mix(Hex(0x1a0630), Hex(0x050010), Clamp01(depth / 4));
        // The lines fade into the floor with depth and are gone at 6 or more, on rows 128 to 133,
        // where they would be too dense to tell apart.
        if (line_x < w || line_z < w * 1.5f) c = Mix(Hex(0x40f0ff), c, Clamp01(depth / 6));
        cv.at(x, y) = c;
      }
    }
  // Mountains on the horizon.
  for (int x = 0; x < kW; ++x) {
    float top = Ridge(x, 7, horizon, 26, 0.02f);
    // Near the centre the mountains are held to 6 rows above the horizon, so they leave the sun in
    // view.
    if (std::fabs(static_cast<float>(x) - 160) < 64) top = std::max(top, static_cast<float>(horizon - 6));
    for (int y = static_cast<int>(top); y < horizon; ++y) cv.at(x, y) = Mix(Hex(0x2a0a3a), Hex(0x120420), Clamp01((static_cast<float>(y) - top) / 20));
  }
  Stars(cv, 5, 60, 0.006f);
  DrawLettering(cv, "KELVARONDIS", 14, 5, 6, 3, Hex(0xffffff), Hex(0x5a88d8), 0.3f);
  DrawLettering(cv, "IX", 160, 3, 4, 5, Hex(0xffd0f0), Hex(0xff50a0), 0.3f);
  return cv;
}

namespace {

// A bat wing from the shoulder: arm to the wrist, fingers to `tips`, the membrane between
// them scalloped towards the wrist, back to the body at `root`.
std::vector<std::pair<float, float>> Wing(std::pair<float, float> shoulder, std::pair<float, float> elbow,
                                          std::pair<float, float> wrist,
                                          const std::vector<std::pair<float, float>>& tips, std::pair<float, float> root) {
  // The outline runs shoulder, elbow, wrist, then a tip and a notch for each finger, and ends at
  // the root; InPolygon closes it back to the shoulder.
  std::vector<std::pair<float, float>> poly = {shoulder, elbow, wrist};
  for (std::size_t i = 0; i < tips.size(); ++i) {
    poly.push_back(tips[i]);
    // The last finger has no next tip, so its notch lies between it and the root.
    auto next = i + 1 < tips.size() ? tips[i + 1] : root;
    float mx = (tips[i].first + next.first) / 2, my = (tips[i].second + next.second) / 2;
    // The notch is the midpoint of the two ends moved 28 percent of the way to the wrist: a
    // midpoint 50 pixels off ends up 36 off.
    poly.push_back({mx + (wrist.first - mx) * 0.28f, my + (wrist.second - my) * 0.28f});
  }
  poly.push_back(root);
  return poly;
}

}  // namespace

// Fire sky and moon, then the dragon as one flat silhouette, then the eye and the breath, which
// must follow because the silhouette would cover them.
Canvas PaintFireDragon() {
  Canvas cv;
  const float moon_x = 236, moon_y = 58;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float n = Fbm(fx * 0.03f, fy * 0.05f, 3, 5);
      // Heat grows down the picture and the noise moves it by up to 0.45 either way, so row 100
      // ranges from 0.15 to 1 after clamping.
      float heat = Clamp01((fy / kH) * 1.2f + (n - 0.5f) * 0.9f);
      Rgb c = heat < 0.5f ? Mix(Hex(0x1a0204), Hex(0xa01808), heat * 2) : Mix(Hex(0xa01808), Hex(0xffc040), (heat - 0.5f) * 2);
      float dx = fx - moon_x, dy = fy - moon_y;
      float d = std::sqrt(dx * dx + dy * dy);
      // The disc has radius 40; outside it a glow starts at half strength and ends 85 pixels from
      // the centre.
      if (d < 40) c = Mix(Hex(0xfff0b0), Hex(0xffa840), d / 40);
      else c = Mix(c, Hex(0xffd070), Clamp01(1 - (d - 40) / 45) * 0.5f);
      cv.at(x, y) = c;
    }
  // The dragon flies left: head first, the tail trailing to the right.
  std::vector<std::pair<float, float>> spine;
  // 49 points from the head at t = 0, column 78, to the tail at t = 1, column 300. The divisor 48
  // is used again wherever an index is turned back into t, so the two must change together.
  for (int i = 0; i <= 48; ++i) {
    float t = static_cast<float>(i) / 48;
    spine.push_back({78 + 222 * t, 112 + 16 * std::sin(t * 2.3f * kPi + 0.6f) + 14 * t});
  }
  // The half-width of the body along t. The pieces meet at their joins: 5.5 at t = 0.1 and 13 at t
  // = 0.4, then the tail thins to 1.2.
  auto thickness = [](float t) {
    if (t < 0.1f) return 4.5f + 10 * t;
    if (t < 0.4f) return 5.5f + 7.5f * std::sin((t - 0.1f) / 0.3f * kPi * 0.5f);
    return 1.2f + 11.8f * (1 - (t - 0.4f) / 0.6f) * (1 - (t - 0.4f) / 0.6f);
  };
  // Head, horns, eye and flame are placed relative to this point, and wings, legs and tail tip to
  // other spine points, so they follow if the spine is moved.
  auto [hx, hy] = spine.front();
  std::vector<std::pair<float, float>> head = {{hx + 6, hy - 7},  {hx - 6, hy - 10}, {hx - 20, hy - 7}, {hx - 28, hy - 3},
                                               {hx - 26, hy + 1}, {hx - 12, hy + 2}, {hx - 24, hy + 8}, {hx - 20, hy + 10},
                                               {hx - 4, hy + 10}, {hx + 6, hy + 6}};
  std::vector<std::pair<float, float>> horn1 = {{hx + 2, hy - 8}, {hx + 22, hy - 20}, {hx + 6, hy - 4}};
  std::vector<std::pair<float, float>> horn2 = {{hx - 4, hy - 9}, {hx + 8, hy - 26}, {hx + 2, hy - 7}};
  auto shoulder = spine[14];
  auto [sx, sy] = shoulder;
  auto near_wing = Wing(shoulder, {sx + 22, sy - 44}, {sx + 8, sy - 88},
                        {{sx + 72, sy - 104}, {sx + 92, sy - 66}, {sx + 84, sy - 30}, {sx + 58, sy - 6}}, {sx + 36, sy + 2});
  auto far_wing = Wing({sx + 4, sy - 2}, {sx - 10, sy - 40}, {sx - 22, sy - 74},
                       {{sx + 14, sy - 96}, {sx + 34, sy - 74}, {sx + 36, sy - 44}, {sx + 22, sy - 14}}, {sx + 14, sy});
  auto tail = spine.back();
  std::vector<std::pair<float, float>> spade = {{tail.first - 4, tail.second}, {tail.first + 8, tail.second - 9},
                                                {tail.first + 16, tail.second + 2}, {tail.first + 6, tail.second + 8}};
  // A leg is two rounded strokes, hip to knee and knee to foot, with two thin claws. The knee is
  // given relative to the spine point and the foot relative to the knee.
  auto leg = [&](std::size_t at, float knee_dx, float knee_dy, float foot_dx, float foot_dy, float fx, float fy) {
    auto [lx, ly] = spine[at];
    float kx = lx + knee_dx, ky = ly + knee_dy, px = kx + foot_dx, py = ky + foot_dy;
    return SegmentDistance(fx, fy, lx, ly, kx, ky) < 4.5f || SegmentDistance(fx, fy, kx, ky, px, py) < 3 ||
           SegmentDistance(fx, fy, px, py, px - 7, py + 3) < 1.5f || SegmentDistance(fx, fy, px, py, px - 6, py - 2) < 1.5f;
  };
  Rgb dark = Hex(0x080204);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The parts are joined by "or" and share one colour, so the order of the tests affects only
      // the work done, not the result.
      bool in = InPolygon(head, fx, fy) || InPolygon(horn1, fx, fy) || InPolygon(horn2, fx, fy) ||
                InPolygon(near_wing, fx, fy) || InPolygon(far_wing, fx, fy) || InPolygon(spade, fx, fy);
      for (std::size_t i = 0; i + 1 < spine.size() && !in; ++i) {
        float t = static_cast<float>(i) / 48;
        in = SegmentDistance(fx, fy, spine[i].first, spine[i].second, spine[i + 1].first, spine[i + 1].second) < thickness(t);
      }
      in = in || leg(12, -4, 14, -12, 6, fx, fy) || leg(24, 4, 16, -14, 8, fx, fy);
      // Spikes along the back.
      for (std::size_t i = 4; i < 40 && !in; i += 3) {
        float t = static_cast<float>(i) / 48;
        auto [bx, by] = spine[i];
        // The base of a spike sits one pixel below the body's upper edge, so no gap opens between
        // them.
        float top = by - thickness(t);
        in = InPolygon({{bx - 3, top + 1}, {bx + 2, top - 5 - 3 * (1 - t)}, {bx + 3, top + 1}}, fx, fy);
      }
      if (in) cv.at(x, y) = dark;
    }
  // The eye, and the fire from the open jaws.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float ex = static_cast<float>(x) - (hx - 10), ey = static_cast<float>(y) - (hy - 4);
      if (ex * ex + ey * ey < 2.5f) cv.at(x, y) = Hex(0xffe040);
      // Measured leftwards from the mouth, so a negative value is behind it and gets no fire.
      float fx = (hx - 26) - static_cast<float>(x), fy = static_cast<float>(y) - (hy + 4);
      if (fx < 0) continue;
      // The flame's half-width grows from 3 at the mouth to 26.4 at the left edge of the canvas,
      // 52 pixels away.
      float spread = 3 + fx * 0.45f;
      // Strongest on an axis that sinks 0.12 rows per pixel, falling to zero at the edge of the
      // cone.
      float core = Clamp01(1 - std::fabs(fy - fx * 0.12f) / spread);
      // Full strength for the first 24 pixels, then fading, to 0.65 at column 0.
      float a = core * Clamp01(1.3f - fx / 80);
      a *= 0.55f + 0.7f * Fbm(static_cast<float>(x) * 0.12f, static_cast<float>(y) * 0.12f, 8, 3);
      // The product can pass 1; Blend clamps it.
      cv.Blend(x, y, Mix(Hex(0xff8020), Hex(0xfffff0), core * core), a * 1.6f);
    }
  return cv;
}

// One landscape and one tree in three colourings. The season indexes the colour tables directly,
// so it must be 0, 1 or 2.
Canvas PaintSeason(int season) {
  Canvas cv;
  const Rgb sky_top[3] = {Hex(0x6ab0f0), Hex(0x8a8ca8), Hex(0xb8c4d8)};
  const Rgb sky_low[3] = {Hex(0xd8f0ff), Hex(0xf0c890), Hex(0xeef2f8)};
  const Rgb ground[3] = {Hex(0x58b040), Hex(0xa06828), Hex(0xf4f8ff)};
  const Rgb ground_dark[3] = {Hex(0x2a7020), Hex(0x603a18), Hex(0xa8b8d0)};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) cv.at(x, y) = Mix(sky_top[season], sky_low[season], static_cast<float>(y) / 140);
  if (season == 0)
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < kW; ++x) {
        float dx = static_cast<float>(x) - 270, dy = static_cast<float>(y) - 30;
        float d = std::sqrt(dx * dx + dy * dy);
        cv.Blend(x, y, Hex(0xfffbe0), d < 14 ? 1.0f : Clamp01(1 - (d - 14) / 30) * 0.5f);
      }
  // Two hills, the far one paler.
  for (int x = 0; x < kW; ++x) {
    float fx = static_cast<float>(x);
    float far_top = 130 - 18 * std::sin(fx / 60) - 8 * Fbm(fx * 0.02f, 1, 21, 3);
    float near_top = 150 - 14 * std::cos((fx - 100) / 80);
    // Mixing in 45 percent of the low sky colour sets the far hill back. The near hill is painted
    // after it in the same column and covers its lower part.
    for (int y = static_cast<int>(far_top); y < kH; ++y) cv.at(x, y) = Mix(ground[season], sky_low[season], 0.45f);
    for (int y = static_cast<int>(near_top); y < kH; ++y) {
      float n = Fbm(fx * 0.05f, static_cast<float>(y) * 0.08f, 31, 4);
      // Darkens over 60 rows below the crest, with noise shifting the shade by up to 0.3 either
      // way.
      cv.at(x, y) = Mix(ground[season], ground_dark[season], Clamp01((static_cast<float>(y) - near_top) / 60 + (n - 0.5f) * 0.6f));
    }
  }
  // The tree: branches by recursion, each a tapering stroke; leaves at the twigs.
  struct Twig { float x, y; };
  // The end points of the last branches, gathered while the tree is drawn so that the leaves can
  // go on over all the bark.
  std::vector<Twig> twigs;
  Rgb bark = season == 2 ? Hex(0x3a2c24) : Hex(0x4a3020);
  // Draws a round-ended stroke of half-width w. Only the box around it is scanned, clipped to the
  // canvas because at() does not check its arguments.
  auto stroke = [&](float ax, float ay, float bx, float by, float w) {
    int x0 = static_cast<int>(std::min(ax, bx) - w - 1), x1 = static_cast<int>(std::max(ax, bx) + w + 1);
    int y0 = static_cast<int>(std::min(ay, by) - w - 1), y1 = static_cast<int>(std::max(ay, by) + w + 1);
    for (int y = std::max(0, y0); y <= std::min(kH - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(kW - 1, x1); ++x)
        if (SegmentDistance(static_cast<float>(x), static_cast<float>(y), ax, ay, bx, by) < w) cv.at(x, y) = bark;
  };
  struct Branch { float x, y, angle, length, width; int depth; };
  // The trunk starts at (110, 168); as rows count downwards, -kPi / 2 points up.
  std::vector<Branch> stack{{110, 168, -kPi / 2, 42, 6, 0}};
  int counter = 0;
  while (!stack.empty()) {
    // Copied, because pop_back destroys the element.
    Branch b = stack.back();
    stack.pop_back();
    float ex = b.x + std::cos(b.angle) * b.length, ey = b.y + std::sin(b.angle) * b.length;
    stroke(b.x, b.y, ex, ey, b.width);
    // Each level doubles the branches, so depth 7 ends in 128 twigs after 255 strokes.
    if (b.depth >= 7) {
      twigs.push_back({ex, ey});
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      // The jitter stays within 0.25, less than either turn, so one child always bends left and
      // the other right. It depends on the counter and not on the season, which keeps the tree's
      // shape the same in each picture; changing the order of visits would reshape it.
      float jitter = (Hash(counter, k, 77) - 0.5f) * 0.5f;
      ++counter;
      float turn = (k == 0 ? -0.42f : 0.38f) + jitter;
      stack.push_back({ex, ey, b.angle + turn, b.length * 0.74f, std::max(0.6f, b.width * 0.66f), b.depth + 1});
    }
  }
  const Rgb leaf[3] = {Hex(0xffc0d8), Hex(0xe86018), Hex(0xffffff)};
  const Rgb leaf2[3] = {Hex(0x90d060), Hex(0xc02810), Hex(0xd0e0f0)};
  for (std::size_t i = 0; i < twigs.size(); ++i) {
    // Winter gets small tufts of snow instead of full clusters. The scan of 8 pixels each way must
    // stay at least as wide as the largest radius.
    float r = season == 2 ? 2.5f : 7.0f;
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) {
        float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        // Hashing the canvas position, not the offset, makes overlapping clusters agree on which
        // pixels stay open.
        float n = Hash(static_cast<int>(twigs[i].x) + dx, static_cast<int>(twigs[i].y) + dy, 5);
        if (d < r && n > 0.35f) {
          int x = static_cast<int>(twigs[i].x) + dx, y = static_cast<int>(twigs[i].y) + dy;
          if (x >= 0 && y >= 0 && x < kW && y < kH) cv.at(x, y) = Mix(leaf[season], leaf2[season], Hash(x, y, 9));
        }
      }
  }
  // Falling leaves in autumn, snowflakes in winter.
  if (season > 0)
    for (int i = 0; i < (season == 2 ? 400 : 60); ++i) {
      // Hash can return 1, giving column 320 or row 200, and the neighbours below can also pass
      // the edge; Blend ignores such pixels.
      int x = static_cast<int>(Hash(i, 1, 13) * kW), y = static_cast<int>(Hash(i, 2, 13) * kH);
      Rgb c = season == 2 ? Hex(0xffffff) : Mix(leaf[1], leaf2[1], Hash(i, 3, 13));
      cv.Blend(x, y, c, 1);
      cv.Blend(x + 1, y, c, 0.6f);
      cv.Blend(x, y + 1, c, 0.6f);
    }
  return cv;
}

// Sky, stars and towers fill the rows above the water, and the reflection is then copied from
// them, so it has to come last.
Canvas PaintCrystalCity() {
  Canvas cv;
  const int water = 150;
  for (int y = 0; y < water; ++y)
    for (int x = 0; x < kW; ++x) {
      float fy = static_cast<float>(y), fx = static_cast<float>(x);
      Rgb c = Mix(Hex(0x02030f), Hex(0x1a2a5a), fy / water);
      // An aurora band.
      float wave = 40 + 14 * std::sin(fx / 40) + 6 * std::sin(fx / 13);
      // The aurora reaches 18 rows either side of the wave, and noise varies its strength from 0.4
      // to 1.
      float a = Clamp01(1 - std::fabs(fy - wave) / 18) * (0.4f + 0.6f * Fbm(fx * 0.05f, fy * 0.02f, 17, 3));
      c = Mix(c, Hex(0x40ffb0), a * 0.55f);
      cv.at(x, y) = c;
    }
  Stars(cv, 23, water, 0.008f);
  // Crystal towers: hexagonal prisms with pointed tops, lit from the left.
  for (int i = 0; i < 26; ++i) {
    // Each property of a tower uses its own second argument to Hash, so position, width, height
    // and colour vary independently.
    float cx = 8 + Hash(i, 0, 41) * 304;
    float half = 5 + Hash(i, 1, 41) * 10;
    float top = 40 + Hash(i, 2, 41) * 80;
    float point = half * (1.2f + Hash(i, 3, 41));
    float hue = Hash(i, 4, 41);
    Rgb base = Mix(Hex(0x60e0ff), Hex(0xc080ff), hue);
    if (i < 10) {  // the far ones first, dimmer
      top += 20;
      base = Scale(base, 0.55f);
    }
    for (int y = static_cast<int>(top - point); y < water; ++y)
      for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x) {
        // A tower near the side can reach past the canvas, so its pixels are checked one by one.
        if (x < 0 || x >= kW || y < 0) continue;
        float fx = static_cast<float>(x) - cx, fy = static_cast<float>(y);
        // Above the shoulder the half-width grows linearly from 0 at the tip to its full value at
        // top.
        float edge = fy < top ? half * (fy - (top - point)) / point : half;
        if (std::fabs(fx) > edge) continue;
        float u = fx / half;  // -1 left .. 1 right
        // Three faces split the width into thirds, brightest on the left; the seams between them
        // are lightened below.
        float light = u < -0.33f ? 1.0f : (u < 0.33f ? 0.7f : 0.42f);
        // The face dims towards its foot, from full light at the shoulder to 0.65 of it at the
        // waterline.
        Rgb c = Scale(base, light * (0.65f + 0.35f * (1 - (fy - top) / (water - top))));
        if (std::fabs(u + 0.33f) < 0.06f || std::fabs(u - 0.33f) < 0.06f) c = Mix(c, Hex(0xffffff), 0.5f);
        // Lit windows.
        if (Hash(x / 3, y / 4, i) > 0.93f && fy > top + 4) c = Mix(c, Hex(0xfff0c0), 0.7f);
        cv.at(x, y) = c;
      }
  }
  // The water mirrors the city, rippled and darker.
  for (int y = water; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float d = static_cast<float>(y - water);
      // Row 150 reads row 149, row 160 reads row 138 and row 199 reads row 96. The source is
      // always above the water, so no mirrored pixel is read back.
      int src_y = water - 1 - static_cast<int>(d * 1.1f);
      // Shifts the source by up to 2 columns either way; the clamp below keeps it on the canvas at
      // the sides.
      int src_x = x + static_cast<int>(2.5f * std::sin(static_cast<float>(y) * 0.9f + static_cast<float>(x) * 0.05f));
      src_x = std::min(kW - 1, std::max(0, src_x));
      src_y = std::max(0, src_y);
      cv.at(x, y) = Mix(Scale(cv.at(src_x, src_y), 0.6f), Hex(0x02040c), Clamp01(d / 60));
    }
  return cv;
}

// A Julia set: each pixel is the starting z, and the constant added in each step is the same for
// the whole picture. Rows from 182 down keep the canvas's initial black.
Canvas PaintIntroFractal() {
  Canvas cv;
  const int picture_rows = 182;  // the scroller's band lies below
  for (int y = 0; y < picture_rows; ++y)
    for (int x = 0; x < kW; ++x) {
      // 105 pixels make one unit, with the origin at column 160, row 91.
      double zr = (x - 160) / 105.0, zi = (y - 91) / 105.0;
      const double cr = -0.745, ci = 0.113;
      int n = 0;
      double m = 0;
      for (; n < 160; ++n) {
        double r2 = zr * zr, i2 = zi * zi;
        if (r2 + i2 > 64) break;
        // zi is updated first because it needs the old zr; zr then uses only the saved squares.
        zi = 2 * zr * zi + ci;
        zr = r2 - i2 + cr;
      }
      // Turns the whole step count into a smooth one, so the colours show no steps: with a squared
      // size of 256 the inner logarithm is 8, half of it 4, and m becomes n - 1.
      if (n < 160) m = n + 1 - std::log2(std::log2(zr * zr + zi * zi) / 2);
      float t = static_cast<float>(m / 60.0);
      Rgb c;
      if (n == 160) c = Hex(0x100818);
      else {
        // The colours repeat every 60 steps. The last third returns to the first colour, so the
        // wrap leaves no seam.
        float s = std::fmod(t, 1.0f);
        c = s < 0.33f ? Mix(Hex(0x0a0a30), Hex(0x2860d0), s / 0.33f)
                      : (s < 0.66f ? Mix(Hex(0x2860d0), Hex(0xf0f8ff), (s - 0.33f) / 0.33f) : Mix(Hex(0xf0f8ff), Hex(0x0a0a30), (s - 0.66f) / 0.34f));
        // Fades the quickly escaping outer area into near black; from m = 20 on the colour is
        // unchanged.
        c = Mix(Hex(0x060410), c, Clamp01(t * 3));
      }
      cv.at(x, y) = c;
    }
  return cv;
}

}  // namespace samples
