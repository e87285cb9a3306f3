// The article viewer: 23 lines on rows 2 to 24, the status line on row 25, scrolling by
// keys and mouse, printing, and the attached picture in the CGA 640x200 mode.
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "articles/articles.h"
#include "platform/console.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "settings/settings.h"
#include "screen/text_cursor.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"

namespace articles {
namespace {

constexpr int kFirstTextRow = 2;
constexpr int kLastTextRow = 24;
constexpr int kStatusRow = 25;
constexpr int kPageRows = kLastTextRow - kFirstTextRow + 1;  // 23
// A page step of 20 is three less than the 23 text rows, so three lines of the old page stay in
// view after PgUp or PgDn.
constexpr int kPageStep = 20;

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBell = 7;

// The status line's mouse targets (columns of row 25).
struct Span {
  // Screen columns counted from 1, both ends included: kSixUp holds columns 4, 5, 6, 7, 8 and 9.
  int first, last;
  bool Holds(int column) const { return column >= first && column <= last; }
};
constexpr Span kSixUp{4, 9};
constexpr Span kSixDown{16, 21};
constexpr Span kTwoUp{28, 29};
constexpr Span kTwoDown{34, 35};
constexpr Span kBack{40, 45};
constexpr int kLineField = 64;     // columns 64-67
constexpr int kPercentField = 74;  // columns 74-76

constexpr std::uint8_t kArrowUp = 0x18;
constexpr std::uint8_t kArrowDown = 0x19;

// The picture view scrolls the 500-row buffer under the 200-line screen.
constexpr int kPictureStep = 10;
// At this offset the screen shows buffer rows 250 to 449, which stay inside the 500 rows.
constexpr int kLastPictureOffset = 250;

// A negative value means no channel; PrintArticle then returns before it writes.
pc::DosHandle printer_channel = -1;

std::uint8_t HeaderAttr() { return settings::Settings().colours[settings::kHeaderAttr]; }

// The state of one ViewArticle call. The key field is also the exit signal: PollMouse stores kEsc
// in it to end the loop just as the Esc key does.
struct Viewer {
  std::int16_t top_line = 1;
  std::uint8_t key = screen::kNoKey;
  bool printing_allowed = false;
  bool picture_attached = false;
};

// An empty list counts as one line, so the position shown never refers to an article of no lines.
std::int16_t LineCount() { return ArticleLines().count < 1 ? 1 : ArticleLines().count; }

// The move rule: the top line kept between 1 and the last page, then both redrawn.
void ApplyMoveRule(Viewer& v, int wanted) {
  const int last_top = LineCount() - (kPageRows - 1);
  if (wanted > last_top) wanted = last_top;
  if (wanted < 1) wanted = 1;
  v.top_line = static_cast<std::int16_t>(wanted);
  DrawArticlePage(v.top_line);
  DrawLinePosition(v.top_line, LineCount());
}

// Computes only the wanted top line and leaves the limits to ApplyMoveRule, so a step past either
// end is harmless. A code not listed here keeps the top line but still redraws the page.
void ActOnExtendedKey(Viewer& v, std::uint8_t code) {
  int top = v.top_line;
  switch (code) {
    case pc::kScanHome: top = 1; break;
    case pc::kScanUp: top -= 1; break;
    case pc::kScanPgUp: top -= kPageStep; break;
    case pc::kScanEnd: top = LineCount() - (kPageRows - 1); break;
    case pc::kScanDown: top += 1; break;
    case pc::kScanPgDn: top += kPageStep; break;
    default: break;
  }
  ApplyMoveRule(v, top);
}

void RingBell() {
  pc::GotoXY(1, 1);
  pc::WriteChar(kBell);
  pc::GotoXY(1, 1);
}

// The whole article, line 1 first, each line with CR LF; the first failed line ends it.
void PrintArticle() {
  if (printer_channel < 0) return;  // no channel: an off-line printer
  for (const LineNode* node = ArticleLines().head; node != nullptr; node = node->next) {
    // Room for the longest line, 80 characters, and its CR LF. Only n + 2 bytes are sent, so the
    // unused zeros never reach the printer.
    std::array<std::uint8_t, 82> out{};
    const std::size_t n = node->text.size();
    for (std::size_t i = 0; i < n; ++i) out[i] = node->text.chars[i];
    out[n] = '\r';
    out[n + 1] = '\n';
    if (!pc::DosWrite(printer_channel, std::span<const std::uint8_t>(out.data(), n + 2)).ok()) return;
  }
}

// Holds the viewer until the button is released; otherwise the next pass of the loop would take
// the same press for a new one.
void WaitLeftUp() {
  while (screen::LeftButtonDown()) {
  }
}
void WaitRightUp() {
  while (screen::RightButtonDown()) {
  }
}

// Runs once in each pass of the viewer loop and looks at the button state, not at clicks, so a
// button held down acts again in each pass unless a wait follows.
void PollMouse(Viewer& v) {
  if (screen::LeftButtonDown()) {
    const int column = screen::MouseColumn();
    const int row = screen::MouseRow();
    if (row == kStatusRow) {
      if (kSixUp.Holds(column) || kTwoUp.Holds(column)) {
        ApplyMoveRule(v, v.top_line - 1);
        // The six arrows scroll on while the button is held; the two arrows step once.
        if (kTwoUp.Holds(column)) WaitLeftUp();
      } else if (kSixDown.Holds(column) || kTwoDown.Holds(column)) {
        ApplyMoveRule(v, v.top_line + 1);
        if (kTwoDown.Holds(column)) WaitLeftUp();
      } else if (kBack.Holds(column)) {
        v.key = kEsc;
      }
    }
  }
  if (screen::RightButtonDown()) {
    const int column = screen::MouseColumn();
    const int row = screen::MouseRow();
    // The right button on the title row or the text leaves the article. The wait comes first, so
    // the button is up again when the viewer returns to its caller.
    if (row >= 1 && row <= kLastTextRow) {
      WaitRightUp();
      v.key = kEsc;
    } else if (row == kStatusRow) {
      if (kSixUp.Holds(column) || kTwoUp.Holds(column)) {
        // With the right button the up arrows jump to the first line, and the down arrows below to
        // the last full page.
        ApplyMoveRule(v, 1);
        WaitRightUp();
      } else if (kSixDown.Holds(column) || kTwoDown.Holds(column)) {
        ApplyMoveRule(v, LineCount() - (kPageRows - 1));
        WaitRightUp();
      }
    }
  }
}

// The picture is drawn into the colour text segment, so the status line, the page and the position
// are drawn again afterwards. This also happens when the graphics mode could not be entered. The
// top line is unchanged, so the reader returns to the same place.
void ShowPictureView(const Viewer& v) {
  if (screen::MousePresent()) screen::HideMouseCursor();
  if (pc::GraphEnterCgaHigh()) {
    std::int16_t offset = 0;
    DrawAttachedPicture(offset);
    for (;;) {
      // Waits for a key, so the mouse is not polled while the picture is shown. Space leaves, and
      // the offset starts from 0 at the next showing.
      const std::uint8_t key = pc::ReadKey();
      if (key == ' ') break;
      if (key == '+' && offset < kLastPictureOffset) {
        offset = static_cast<std::int16_t>(offset + kPictureStep);
        DrawAttachedPicture(offset);
      } else if (key == '-' && offset >= kPictureStep) {
        offset = static_cast<std::int16_t>(offset - kPictureStep);
        DrawAttachedPicture(offset);
      }
    }
    pc::GraphRestoreCrtMode();
  }
  if (screen::MousePresent()) screen::ShowMouseCursor();
  screen::HideTextCursor();
  screen::DrawTitleLineLeft();
  DrawStatusLine();
  DrawArticlePage(v.top_line);
  DrawLinePosition(v.top_line, LineCount());
}

// The number right-aligned in W characters, or its last W characters when longer.
template <std::size_t W>
std::array<std::uint8_t, W> RightAligned(int value) {
  // Holds a sign, ten digits and the closing null, the longest 32-bit value.
  char digits[12];
  const int n = std::snprintf(digits, sizeof digits, "%d", value);
  std::array<std::uint8_t, W> field{};
  field.fill(' ');
  // Copies from the last digit leftwards: 7 in three characters becomes two blanks and 7, while
  // 12345 in four becomes 2345.
  for (int i = 0; i < n && i < static_cast<int>(W); ++i)
    field[W - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(digits[n - 1 - i]);
  return field;
}

}  // namespace

void SetPrinterChannel(pc::DosHandle handle) { printer_channel = handle; }

void DrawArticlePage(std::int16_t top_line) {
  screen::MouseBracket bracket;
  const LineNode* node = ArticleLines().head;
  // The list has links only forwards, so each draw walks from the head. A top line past the end
  // stops at the last node.
  for (int i = 1; i < top_line && node != nullptr && node->next != nullptr; ++i) node = node->next;
  if (node == nullptr) node = &FillerLine();
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    std::array<std::uint8_t, 80> line{};
    // The blanks cover the rest of the row, so nothing of a longer line drawn there before
    // remains.
    line.fill(' ');
    for (std::size_t i = 0; i < node->text.size(); ++i) line[i] = node->text.chars[i];
    // Each cell's colour is derived from the character byte itself, so the padding blanks get the
    // colour of a blank.
    for (int k = 1; k <= 80; ++k) screen::StoreAttr(row, k, settings::AttrOf(line[k - 1]));
    for (int k = 1; k <= 80; ++k) screen::StoreChar(row, k, line[k - 1]);
    // After the last line the filler line is the source of every following row.
    node = node->next != nullptr ? node->next : &FillerLine();
  }
}

void DrawStatusLine() {
  std::array<std::uint8_t, 80> text{};
  text.fill(' ');
  // Takes a screen column from 1 to 80 and stores at index column - 1.
  auto put = [&text](int column, std::uint8_t ch) { text[static_cast<std::size_t>(column - 1)] = ch; };
  for (int k = kSixUp.first; k <= kSixUp.last; ++k) put(k, kArrowUp);
  for (int k = kSixDown.first; k <= kSixDown.last; ++k) put(k, kArrowDown);
  for (int k = kTwoUp.first; k <= kTwoUp.last; ++k) put(k, kArrowUp);
  for (int k = kTwoDown.first; k <= kTwoDown.last; ++k) put(k, kArrowDown);
  constexpr auto kBackText = "Vissza"_cwi;
  // The word starts at the first column of kBack, the target PollMouse tests, so the label and its
  // clickable columns move together.
  for (std::size_t i = 0; i < kBackText.size(); ++i) put(kBack.first + static_cast<int>(i), kBackText[i]);
  constexpr auto kLineText = "Sor:"_cwi;
  for (std::size_t i = 0; i < kLineText.size(); ++i) put(59 + static_cast<int>(i), kLineText[i]);
  put(78, '%');
  screen::MouseBracket bracket;
  for (int k = 1; k <= 80; ++k) screen::StoreAttr(kStatusRow, k, HeaderAttr());
  for (int k = 1; k <= 80; ++k) screen::StoreChar(kStatusRow, k, text[static_cast<std::size_t>(k - 1)]);
}

void DrawLinePosition(std::int16_t top_line, std::int16_t line_count) {
  int percent = 100;
  // From the last full page on, and for an article that fits on one page, the value stays 100.
  // Inside the branch a top line of at least 1 means at least 24 lines, so the divisor is never
  // zero.
  if (top_line < line_count - (kPageRows - 1)) {
    // (top line - 1) * 100 / (line count - 23), rounded to the nearest, halves upwards.
    const long divisor = line_count - kPageRows;
    percent = static_cast<int>(((top_line - 1) * 200L + divisor) / (2 * divisor));
  }
  const auto line_field = RightAligned<4>(top_line);
  const auto percent_field = RightAligned<3>(percent);
  screen::MouseBracket bracket;
  const std::uint8_t header = HeaderAttr();
  for (int i = 0; i < 4; ++i) {
    screen::StoreChar(kStatusRow, kLineField + i, line_field[static_cast<std::size_t>(i)]);
    screen::StoreAttr(kStatusRow, kLineField + i, header);
  }
  for (int i = 0; i < 3; ++i) {
    screen::StoreChar(kStatusRow, kPercentField + i, percent_field[static_cast<std::size_t>(i)]);
    screen::StoreAttr(kStatusRow, kPercentField + i, header);
  }
}

// Needs the line list loaded beforehand and does not release it. Each pass handles a key first and
// the mouse second, and the loop ends when either leaves kEsc in the key field.
void ViewArticle(bool printing_allowed, bool picture_attached) {
  Viewer v;
  v.printing_allowed = printing_allowed;
  v.picture_attached = picture_attached;
  v.top_line = 1;
  DrawStatusLine();
  DrawLinePosition(v.top_line, LineCount());
  DrawArticlePage(v.top_line);
  do {
    // Reads only when a key is waiting; a blocking read here would stop the mouse from being
    // polled.
    v.key = pc::KeyPressed() ? pc::ReadKey() : screen::kNoKey;
    // An extended key arrives as a 0 followed by its scan code, so a second read is needed. The
    // key is then cleared, so the tests below do not act on it.
    if (v.key == 0) {
      ActOnExtendedKey(v, pc::ReadKey());
      v.key = screen::kNoKey;
    }
    if (v.key == 'P' || v.key == 'p') {
      if (v.printing_allowed)
        PrintArticle();
      else
        RingBell();
    }
    if (v.key == ' ' && v.picture_attached) ShowPictureView(v);
    if (screen::MousePresent()) PollMouse(v);
  } while (v.key != kEsc);
}

}  // namespace articles
