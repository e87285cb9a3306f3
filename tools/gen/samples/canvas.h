// True-colour canvases for the sample pictures, and their reduction to 256 colours.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace samples {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb Hex(std::uint32_t v) {
  return {static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
          static_cast<float>(v & 0xFF) / 255.0f};
}
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

inline constexpr int kW = 320;
inline constexpr int kH = 200;

struct Canvas {
  std::vector<Rgb> px = std::vector<Rgb>(kW * kH);
  Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y) * kW + x]; }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    at(x, y) = Mix(at(x, y), c, Clamp01(alpha));
  }
};

// Deterministic noise: a hash of the lattice point, smoothly interpolated, in octaves.
float Hash(int x, int y, int seed);
float ValueNoise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves);

// A 5x7 capital font for lettering; unknown characters are blank.
const std::array<std::uint8_t, 7>& Glyph5x7(char c);
// Whether pixel (px, py) lies inside text drawn at (x0, y0) with cells sx by sy.
bool InLettering(const char* text, int x0, int y0, int sx, int sy, int gap, float px, float py);
int LetteringWidth(const char* text, int sx, int gap);

// The picture reduced to 256 colours by median cut (deterministic). Palette entries in
// `reserved` get no pixel; `reserved_colours` gives their colours.
struct Indexed {
  std::array<std::uint8_t, kW * kH> pixels{};
  std::array<std::uint8_t, 768> palette{};
};
Indexed Quantise(const Canvas& canvas, const std::vector<std::pair<int, Rgb>>& reserved = {});

}  // namespace samples
