// The text screen layer: cells written straight into the adapter's video memory, one byte
// store per character and attribute, each routine inside the mouse bracket.
#include "screen/text_screen.h"

#include <cstdint>
#include <string_view>

#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/random.h"
#include "platform/video_memory.h"
#include "settings/settings.h"
#include "screen/mouse.h"

namespace screen {
namespace {

std::uint8_t adapter_flag = kAdapterColour;

constexpr int kBackdropFirstRow = 2;
constexpr std::uint8_t kShadeBlock = 176;
// About one backdrop drawing in ten shows the alternative text.
constexpr double kAlternativeBackdropShare = 0.1;

// Cells outside the 80x25 screen are never touched.
bool OnScreen(int row, int column) {
  return row >= 1 && row <= pc::kTextRows && column >= 1 && column <= pc::kTextColumns;
}

std::uint8_t Char(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

void DrawTitleText(std::string_view text) {
  MouseBracket bracket;
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  for (int k = 1; k <= pc::kTextColumns; ++k) StoreAttr(1, k, header);
  for (int k = 1; k <= pc::kTextColumns && static_cast<std::size_t>(k) <= text.size(); ++k)
    StoreChar(1, k, Char(text, k - 1));
}

std::uint8_t BackdropAttr(std::uint8_t ch) {
  const auto& colours = settings::Settings().colours;
  if (ch >= 'A' && ch <= 'Z') return colours[settings::kBackdropCapitals];
  if (ch >= 'a' && ch <= 'z') return colours[settings::kBackdropSmall];
  if (ch == '.') return colours[settings::kBackdropFullStop];
  if (ch == ' ') return colours[settings::kBackdropSpace];
  return colours[settings::kHeaderAttr];
}

void DrawBackdropText() {
  const issues::IssueTexts& texts = issues::Texts();
  std::string_view text = texts.backdrop;
  // Only an issue with an alternative text draws a random number here.
  if (!texts.backdrop_alt.empty() && pc::RandomFraction() < kAlternativeBackdropShare)
    text = texts.backdrop_alt;
  if (text.empty()) return;
  // The text runs on from row to row without restarting at a row's beginning.
  std::size_t i = 0;
  for (int row = kBackdropFirstRow; row <= pc::kTextRows; ++row) {
    for (int column = 1; column <= pc::kTextColumns; ++column) {
      const std::uint8_t ch = Char(text, i);
      StoreChar(row, column, ch);
      StoreAttr(row, column, BackdropAttr(ch));
      i = (i + 1) % text.size();
    }
  }
}

void DrawBackdropPattern() {
  const std::uint8_t pattern = settings::Settings().colours[settings::kPatternAttr];
  for (int row = kBackdropFirstRow; row <= pc::kTextRows; ++row) {
    for (int column = 1; column <= pc::kTextColumns; ++column) {
      StoreChar(row, column, kShadeBlock);
      StoreAttr(row, column, pattern);
    }
  }
}

}  // namespace

std::uint8_t AdapterFlag() { return adapter_flag; }
void SetAdapterFlag(std::uint8_t flag) { adapter_flag = flag; }
std::uint16_t VideoSegment() { return adapter_flag == kAdapterColour ? pc::kSegColourText : pc::kSegMonoText; }

void StoreChar(int row, int column, std::uint8_t ch) {
  if (OnScreen(row, column)) pc::Poke(VideoSegment(), CellOffset(row, column), ch);
}
void StoreAttr(int row, int column, std::uint8_t attr) {
  if (OnScreen(row, column)) pc::Poke(VideoSegment(), static_cast<std::uint16_t>(CellOffset(row, column) + 1), attr);
}
std::uint8_t CharAt(int row, int column) {
  return OnScreen(row, column) ? pc::Peek(VideoSegment(), CellOffset(row, column)) : 0;
}
std::uint8_t AttrAt(int row, int column) {
  return OnScreen(row, column) ? pc::Peek(VideoSegment(), static_cast<std::uint16_t>(CellOffset(row, column) + 1)) : 0;
}
void PutColoured(int row, int column, std::uint8_t ch) {
  StoreChar(row, column, ch);
  StoreAttr(row, column, settings::AttrOf(ch));
}

MouseBracket::MouseBracket() {
  if (MousePresent()) HideMouseCursor();
}
MouseBracket::~MouseBracket() {
  if (MousePresent()) ShowMouseCursor();
}

void RunAdapterTest() {
  const std::string_view text = issues::Texts().adapter_test;
  {
    MouseBracket bracket;
    for (std::uint16_t segment : {pc::kSegColourText, pc::kSegMonoText}) {
      pc::Poke(segment, CellOffset(1, 1), ' ');
      pc::Poke(segment, CellOffset(1, 1) + 1, 0);
    }
  }
  // The console writes through whichever adapter drives the display; the text shows up
  // in that adapter's memory. The monochrome test comes last and wins.
  pc::WriteText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  adapter_flag = kAdapterColour;
  const std::uint8_t first = text.empty() ? ' ' : Char(text, 0);
  if (pc::Peek(pc::kSegColourText, CellOffset(1, 1)) == first) adapter_flag = kAdapterColour;
  if (pc::Peek(pc::kSegMonoText, CellOffset(1, 1)) == first) adapter_flag = kAdapterMono;
  pc::ClrScr();
}

void DrawTitleLine() { DrawTitleText(issues::Texts().title_centred); }
void DrawTitleLineLeft() { DrawTitleText(issues::Texts().title_left); }

void DrawBackdrop() {
  MouseBracket bracket;
  switch (settings::Settings().backdrop_style) {
    case 1:
      DrawBackdropText();
      break;
    case 2:
      DrawBackdropPattern();
      break;
    default:
      break;  // no backdrop: rows 2 to 25 keep what they hold
  }
}

void Highlight(std::uint8_t first_column, std::uint8_t row, std::uint8_t last_column) {
  if (first_column > last_column) return;
  MouseBracket bracket;
  const auto& s = settings::Settings();
  const auto mask = static_cast<std::uint8_t>(s.highlight_mask << 4);
  const bool mono = s.screen_mode == settings::kModeMono;
  for (int k = first_column; k <= last_column; ++k) {
    // In the monochrome display mode only the empty cells light up.
    if (mono) {
      const std::uint8_t ch = CharAt(row, k);
      if (ch != 0 && ch != 255) continue;
    }
    StoreAttr(row, k, static_cast<std::uint8_t>(AttrAt(row, k) ^ mask));
  }
}

}  // namespace screen
