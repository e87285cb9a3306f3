// Counted strings, the run-time library's string type: a length byte and room for N
// characters (N <= 255), N + 1 bytes in all. Every text, file name and title of the
// system is held in this form.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t length = 0;
  std::array<std::uint8_t, N> chars{};

  static constexpr std::size_t capacity() { return N; }
  constexpr std::uint8_t size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  // 1-based, as the system's code counts characters.
  constexpr std::uint8_t at1(std::size_t i) const { return chars[i - 1]; }
  std::string_view view() const { return {reinterpret_cast<const char*>(chars.data()), length}; }

  // Assignment truncates to the capacity, as the language's string assignment does.
  constexpr void assign(const std::uint8_t* p, std::size_t n) {
    length = static_cast<std::uint8_t>(std::min(n, N));
    std::copy_n(p, length, chars.begin());
  }
  void assign(std::string_view s) { assign(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
  // Appends what fits.
  void append(std::string_view s) {
    std::size_t n = std::min(s.size(), N - length);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(s.data()), n, chars.begin() + length);
    length = static_cast<std::uint8_t>(length + n);
  }
  void push_back(std::uint8_t c) {
    if (length < N) chars[length++] = c;
  }
};

template <std::size_t N>
PString<N> MakePString(std::string_view s) {
  PString<N> p;
  p.assign(s);
  return p;
}

}  // namespace pc
