// What follows from the terminal's answers.
#include "hosts/tty/tty_detect.h"

#include <algorithm>
#include <string_view>

namespace ttyhost {
namespace {

// A cell size that stands for "not told": the common 10x20 of a desktop terminal.
constexpr int kGuessedCellWidth = 10;
constexpr int kGuessedCellHeight = 20;

// The match is exact and case-sensitive, and a null pointer reads as an unset variable.
bool SaysDirectColour(const char* colorterm) {
  const std::string_view ct = colorterm ? colorterm : "";
  return ct == "truecolor" || ct == "24bit";
}

// TERM values whose terminals are known, by prefix (the first that fits).
struct KnownTerm {
  std::string_view prefix;
  ColourDepth depth;
};
// The order matters, since the first prefix that fits wins: "xterm-kitty" and "xterm-direct" have
// to stand before plain "xterm", which would otherwise claim them with 256 colours.
constexpr KnownTerm kKnownTerms[] = {
    {"xterm-kitty", ColourDepth::TrueColour}, {"xterm-direct", ColourDepth::TrueColour},
    {"foot", ColourDepth::TrueColour},        {"alacritty", ColourDepth::TrueColour},
    {"wezterm", ColourDepth::TrueColour},     {"contour", ColourDepth::TrueColour},
    {"mlterm", ColourDepth::Xterm256},        {"xterm", ColourDepth::Xterm256},
    {"kitty", ColourDepth::TrueColour},       {"st-", ColourDepth::Xterm256},
    {"linux", ColourDepth::Ansi16},
};

}  // namespace

GraphicsProtocol ChooseGraphics(GraphicsChoice choice, bool in_multiplexer, const TerminalReplies& replies) {
  switch (choice) {
    case GraphicsChoice::Sixel: return GraphicsProtocol::Sixel;
    case GraphicsChoice::Kitty: return GraphicsProtocol::Kitty;
    case GraphicsChoice::Blocks: return GraphicsProtocol::Blocks;
    case GraphicsChoice::Auto: break;
  }
  // One complete pair is enough, because CellPixels can work the cell out from the area; a width
  // without its height counts as not told.
  const bool size_known = (replies.cell_width > 0 && replies.cell_height > 0) ||
                          (replies.area_width > 0 && replies.area_height > 0);
  if (in_multiplexer || !replies.answered || !size_known) return GraphicsProtocol::Blocks;
  if (replies.kitty) return GraphicsProtocol::Kitty;
  if (replies.sixel) return GraphicsProtocol::Sixel;
  return GraphicsProtocol::Blocks;
}

// An empty TMUX counts as unset; then the prefix of TERM decides, so "screen-256color" matches
// too.
bool InMultiplexer(const char* term, const char* tmux) {
  if (tmux && *tmux) return true;
  const std::string_view t = term ? term : "";
  return t.substr(0, 6) == "screen" || t.substr(0, 4) == "tmux";
}

void CellPixels(const TerminalReplies& replies, int cols, int rows, int& width, int& height) {
  if (replies.cell_width > 0 && replies.cell_height > 0) {
    width = replies.cell_width;
    height = replies.cell_height;
  } else if (replies.area_width > 0 && replies.area_height > 0 && cols > 0 && rows > 0) {
    // The division drops leftover pixels: an area of 1290x800 over 80x25 cells gives 16x32. The
    // lower bound of 1 keeps the size from becoming 0 when the area has fewer pixels than cells.
    width = std::max(1, replies.area_width / cols);
    height = std::max(1, replies.area_height / rows);
  } else {
    width = kGuessedCellWidth;
    height = kGuessedCellHeight;
  }
}

ColourDepth ChooseColourDepth(const char* colorterm, const char* term, const TerminalReplies& replies) {
  // Either source settles it alone, so COLORTERM wins even over a terminal that reported just 256
  // colours.
  if (SaysDirectColour(colorterm) || replies.colours >= kDirectColours) return ColourDepth::TrueColour;
  if (replies.colours >= 256) return ColourDepth::Xterm256;
  const std::string_view t = term ? term : "";
  // The name counts only when the replies gave fewer than 256 colours, no answer included; the
  // word may stand anywhere in it.
  if (t.find("direct") != std::string_view::npos) return ColourDepth::TrueColour;
  if (t.find("256") != std::string_view::npos) return ColourDepth::Xterm256;
  for (const KnownTerm& known : kKnownTerms)
    if (t.substr(0, known.prefix.size()) == known.prefix) return known.depth;
  return ColourDepth::Ansi16;
}

bool AskForColours(const char* colorterm, const char* term, bool in_multiplexer) {
  const std::string_view t = term ? term : "";
  return !SaysDirectColour(colorterm) && !in_multiplexer && t.substr(0, 5) != "linux";
}

}  // namespace ttyhost
