// Small PCX files for the decoder and show tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcxtest {

using Bytes = std::vector<std::uint8_t>;

// A 128-byte header with `line_length` at offset 66, then `data`, then `tail`.
inline Bytes MakePcx(int line_length, const Bytes& data, const Bytes& tail) {
  Bytes file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[66] = static_cast<std::uint8_t>(line_length & 0xFF);
  file[67] = static_cast<std::uint8_t>(line_length >> 8);
  file.insert(file.end(), data.begin(), data.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// The standard tail: the marker byte 0Ch and a palette where colour c is (c, 255 - c, c / 2).
inline Bytes StandardTail() {
  Bytes tail{0x0C};
  for (int c = 0; c < 256; ++c) {
    tail.push_back(static_cast<std::uint8_t>(c));
    tail.push_back(static_cast<std::uint8_t>(255 - c));
    tail.push_back(static_cast<std::uint8_t>(c / 2));
  }
  return tail;
}

// `rows` rows of 320 pixels, row r (from 0) all of colour `value(r)`, coded as runs.
template <typename F>
Bytes SolidRows(int rows, F value) {
  Bytes data;
  for (int r = 0; r < rows; ++r) {
    std::uint8_t v = value(r);
    for (int left = 320; left > 0; left -= 63) {
      data.push_back(static_cast<std::uint8_t>(0xC0 + (left < 63 ? left : 63)));
      data.push_back(v);
    }
  }
  return data;
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace pcxtest
