// How an issue's compiled-in data is written down: rows of the issue table with their
// titles and targets as CWI-2 texts fixed at compile time. Each issue folder supplies
// WriteIssueRows, AdjustParentTable and Texts; the frame of BuildIssueTable is shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/cwi2.h"

namespace issues {

// A text of at most N CWI-2 characters, held by value so that row tables are constants.
template <std::size_t N>
struct FixedText {
  std::uint8_t length = 0;
  std::array<char, N> chars{};
  constexpr std::string_view view() const { return {chars.data(), length}; }
};

// A converted literal, refused at compile time when it does not fit.
template <std::size_t N, std::size_t M>
consteval FixedText<N> Fit(const cwi2::Text<M>& text) {
  if (M > N) throw "text longer than its field";
  FixedText<N> fixed;
  fixed.length = static_cast<std::uint8_t>(M);
  for (std::size_t i = 0; i < M; ++i) fixed.chars[i] = static_cast<char>(text[i]);
  return fixed;
}
// A text read at run time, cut to N characters.
template <std::size_t N>
constexpr FixedText<N> FitText(std::string_view text) {
  FixedText<N> fixed;
  fixed.length = static_cast<std::uint8_t>(text.size() < N ? text.size() : N);
  for (std::size_t i = 0; i < fixed.length; ++i) fixed.chars[i] = text[i];
  return fixed;
}

template <std::size_t M>
consteval FixedText<60> Title(const cwi2::Text<M>& text) { return Fit<60>(text); }
template <std::size_t M>
consteval FixedText<20> Target(const cwi2::Text<M>& text) { return Fit<20>(text); }

// `spaces` blanks, the text, then blanks up to N characters.
template <std::size_t N, std::size_t M>
consteval std::array<char, N> PaddedLine(std::size_t spaces, const cwi2::Text<M>& text) {
  if (spaces + M > N) throw "text longer than its line";
  std::array<char, N> line{};
  line.fill(' ');
  for (std::size_t i = 0; i < M; ++i) line[spaces + i] = static_cast<char>(text[i]);
  return line;
}

struct IssueRow {
  int index;  // 1..100
  std::uint8_t kind;
  FixedText<60> title;
  FixedText<20> target;
  std::uint8_t menu;
};

// Writes rows into the cleared issue table (the shared frame; targets of kinds 2, 3, 4, 5
// and 11 are left empty).
void WriteRows(std::span<const IssueRow> rows);

// Supplied by the issue's own data.
void WriteIssueRows();
void AdjustParentTable();

}  // namespace issues
