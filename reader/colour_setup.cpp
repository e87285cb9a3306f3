// The colour setup screen: the user picks a category of colour table entries, what to
// change (background, foreground or blink) and a colour from the grid; the change goes
// into every entry of the category at once and the character map shows the result.
#include "reader/colour_setup.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/cwi2.h"
#include "platform/keyboard.h"
#include "settings/settings.h"
#include "screen/menu_box.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"

namespace reader {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;

// The box and its parts.
constexpr int kBoxTop = 4, kBoxBottom = 23, kBoxLeft = 13, kBoxRight = 68;
constexpr int kMapTop = 5, kMapLeft = 15;          // 32 columns x 8 rows of codes
constexpr int kGridTop = 14, kGridLeft = 16;        // 2 columns of 10 cells x 8 rows
constexpr int kBarFirst = 49, kBarLast = 66;
constexpr int kLabelColumn = 50, kLabelWidth = 16;

constexpr int kCategoryOneChar = 1;
constexpr int kCategoryHeader = 8;
constexpr int kCategoryPattern = 9;
constexpr int kCategoryMenu = 10;
constexpr int kCategoryBack = 12;
constexpr int kCategoryCount = 12;
constexpr int kCategoryFirstRow = 10;

constexpr int kAttrBackground = 1;
constexpr int kAttrForeground = 2;
constexpr int kAttrBlink = 3;
constexpr int kAttrFirstRow = 6;

constexpr auto kLabelOneChar = "Egy karakter"_cwi;
constexpr auto kLabelSmall = "Kisbetűk"_cwi;
constexpr auto kLabelCapitals = "Nagybetűk"_cwi;
constexpr auto kLabelPunctuation = "Irásjelek"_cwi;
constexpr auto kLabelDigits = "Számok"_cwi;
constexpr auto kLabelGreek = "Görög betűk"_cwi;
constexpr auto kLabelFrames = "Keretek"_cwi;
constexpr auto kLabelHeader = "Fejléc"_cwi;
constexpr auto kLabelPattern = "Háttérminta"_cwi;
constexpr auto kLabelMenu = "Menü"_cwi;
constexpr auto kLabelOther = "Egyéb"_cwi;
constexpr auto kLabelBack = "Vissza"_cwi;
constexpr auto kLabelBackground = "Háttérszín"_cwi;
constexpr auto kLabelForeground = "Előtérszín"_cwi;
constexpr auto kLabelBlink = "Villogás"_cwi;

const std::array<std::string_view, kCategoryCount> kCategoryLabels = {
    kLabelOneChar.view(), kLabelSmall.view(),  kLabelCapitals.view(), kLabelPunctuation.view(),
    kLabelDigits.view(),  kLabelGreek.view(),  kLabelFrames.view(),   kLabelHeader.view(),
    kLabelPattern.view(), kLabelMenu.view(),   kLabelOther.view(),    kLabelBack.view(),
};
const std::array<std::string_view, 3> kAttributeLabels = {
    kLabelBackground.view(), kLabelForeground.view(), kLabelBlink.view()};

// The screen's running state.
struct SetupState {
  int category = 1;
  int map_column = 1, map_row = 1;
  int attribute = kAttrBackground;
  int grid_column = 1, grid_row = 1;
  std::uint8_t key = screen::kNoKey;
};

// Whether colour table entry `index` (1..261) belongs to `category`; `chosen` is the
// character picked in the map for "Egy karakter".
bool BelongsTo(int category, int index, int chosen) {
  if (index >= 256) {
    return (index == 260 && category == kCategoryHeader) ||
           (index == 261 && category == kCategoryPattern);
  }
  using settings::CharClass;
  const CharClass cls = settings::ClassOf(static_cast<std::uint8_t>(index));
  switch (category) {
    case kCategoryOneChar: return index == chosen;
    case 2: return cls == CharClass::Small;
    case 3: return cls == CharClass::Capital;
    case 4: return cls == CharClass::Punctuation;
    case 5: return cls == CharClass::Digit;
    case 6: return cls == CharClass::Greek;
    case 7: return cls == CharClass::Box;
    case 11: return cls == CharClass::Control || cls == CharClass::Shade || cls == CharClass::Other;
    default: return false;
  }
}

int LabelStart(std::string_view label) {
  if (settings::Settings().menu_alignment == 1)
    return kLabelColumn + (kLabelWidth - static_cast<int>(label.size())) / 2;
  return kLabelColumn;
}

void DrawLabel(int row, std::string_view label) {
  int column = LabelStart(label);
  for (char c : label) screen::PutColoured(row, column++, static_cast<std::uint8_t>(c));
}

void DrawCharacterMap() {
  screen::MouseBracket bracket;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x)
      screen::PutColoured(kMapTop + y, kMapLeft + x, static_cast<std::uint8_t>(y * 32 + x));
}

void DrawBox() {
  screen::MouseBracket bracket;
  screen::PutColoured(kBoxTop, kBoxLeft, screen::kFrameTopLeft);
  for (int c = kBoxLeft + 1; c < kBoxRight; ++c) screen::PutColoured(kBoxTop, c, screen::kFrameTop);
  screen::PutColoured(kBoxTop, kBoxRight, screen::kFrameTopRight);
  for (int r = kBoxTop + 1; r < kBoxBottom; ++r) {
    screen::PutColoured(r, kBoxLeft, screen::kFrameLeft);
    screen::PutColoured(r, kBoxRight, screen::kFrameRight);
  }
  screen::PutColoured(kBoxBottom, kBoxLeft, screen::kFrameBottomLeft);
  for (int c = kBoxLeft + 1; c < kBoxRight; ++c) screen::PutColoured(kBoxBottom, c, screen::kFrameBottom);
  screen::PutColoured(kBoxBottom, kBoxRight, screen::kFrameBottomRight);
  for (int r = kBoxTop + 1; r < kBoxBottom; ++r)
    for (int c = kBoxLeft + 1; c < kBoxRight; ++c) {
      screen::StoreChar(r, c, ' ');
      screen::StoreAttr(r, c, 0);
    }
  DrawCharacterMap();
  for (int colour = 0; colour < 16; ++colour) {
    int row = kGridTop + colour % 8;
    int first = kGridLeft + (colour / 8) * 10;
    for (int c = first; c < first + 10; ++c) {
      screen::StoreChar(row, c, 219);
      screen::StoreAttr(row, c, static_cast<std::uint8_t>(colour));
    }
  }
  for (int i = 0; i < 3; ++i) DrawLabel(kAttrFirstRow + i, kAttributeLabels[i]);
  for (int i = 0; i < kCategoryCount; ++i) DrawLabel(kCategoryFirstRow + i, kCategoryLabels[i]);
}

void ToggleBar(int row) {
  screen::Highlight(kBarFirst, static_cast<std::uint8_t>(row), kBarLast);
}

// The character-map cursor: the chosen cell's blink bit inverted; the same call removes it.
void ToggleMapCursor(const SetupState& s) {
  screen::MouseBracket bracket;
  int row = kMapTop + s.map_row - 1, column = kMapLeft + s.map_column - 1;
  screen::StoreAttr(row, column, static_cast<std::uint8_t>(screen::AttrAt(row, column) ^ 0x80));
}

// The colour-grid cursor: the ten cells of the chosen colour blink, or are plain again.
void DrawGridCursor(const SetupState& s, bool on) {
  screen::MouseBracket bracket;
  int colour = (s.grid_column - 1) * 8 + s.grid_row - 1;
  int row = kGridTop + s.grid_row - 1;
  int first = kGridLeft + (s.grid_column - 1) * 10;
  for (int c = first; c < first + 10; ++c)
    screen::StoreAttr(row, c, static_cast<std::uint8_t>(on ? colour + 128 : colour));
}

// On the monochrome adapter the screen has no mouse and waits for each key.
bool UsesMouse() {
  return screen::AdapterFlag() == screen::kAdapterColour && screen::MousePresent();
}

// One step of a list loop's input: the key (254 when none waits; an extended key as 0 with
// its scan code in `scan`).
struct StepKey {
  std::uint8_t key = screen::kNoKey;
  std::uint8_t scan = 0;
};

StepKey ReadStepKey() {
  StepKey k;
  if (screen::AdapterFlag() != screen::kAdapterColour || pc::KeyPressed()) {
    k.key = pc::ReadKey();
    if (k.key == pc::kExtendedKey) k.scan = pc::ReadKey();
  }
  return k;
}

// The mouse part of a step: a left press inside [left..right] x [top..bottom] reports the
// cell and counts as Enter; a right press, once released, counts as Esc (tested last).
struct Zone {
  int left, top, right, bottom;
};

bool LeftClickIn(const Zone& z, int& column, int& row) {
  if (!screen::LeftButtonDown()) return false;
  column = screen::MouseColumn();
  row = screen::MouseRow();
  return column >= z.left && column <= z.right && row >= z.top && row <= z.bottom;
}

bool RightClick() {
  if (!screen::RightButtonDown()) return false;
  while (screen::RightButtonDown()) {
  }
  return true;
}

int Wrap(int value, int count) {
  if (value < 1) return count;
  if (value > count) return 1;
  return value;
}

// A vertical list with its bar over columns 49-66: Up/Down wrap, Home/End, Enter, Esc and
// the mouse zone of its rows. Returns Enter or Esc; *item is the bar's item.
std::uint8_t RunList(int first_row, int count, int& item) {
  const Zone zone{kBarFirst, first_row, kBarLast, first_row + count - 1};
  for (;;) {
    StepKey k = ReadStepKey();
    std::uint8_t key = k.key;
    if (key == 0) {
      int next = item;
      switch (k.scan) {
        case pc::kScanUp: next = Wrap(item - 1, count); break;
        case pc::kScanDown: next = Wrap(item + 1, count); break;
        case pc::kScanHome: next = 1; break;
        case pc::kScanEnd: next = count; break;
        default: break;
      }
      if (next != item) {
        ToggleBar(first_row + item - 1);
        item = next;
        ToggleBar(first_row + item - 1);
      }
      key = screen::kNoKey;
    }
    if (UsesMouse()) {
      int column = 0, row = 0;
      if (LeftClickIn(zone, column, row)) {
        ToggleBar(first_row + item - 1);
        item = row - first_row + 1;
        ToggleBar(first_row + item - 1);
        key = kEnter;
      }
      if (RightClick()) key = kEsc;
    }
    if (key == kEnter || key == kEsc) return key;
  }
}

// The character map: arrows move the cursor with wrap; Enter takes the character.
std::uint8_t RunCharacterMap(SetupState& s) {
  const Zone zone{kMapLeft, kMapTop, kMapLeft + 31, kMapTop + 7};
  for (;;) {
    StepKey k = ReadStepKey();
    std::uint8_t key = k.key;
    if (key == 0) {
      int column = s.map_column, row = s.map_row;
      switch (k.scan) {
        case pc::kScanLeft: column = Wrap(column - 1, 32); break;
        case pc::kScanRight: column = Wrap(column + 1, 32); break;
        case pc::kScanUp: row = Wrap(row - 1, 8); break;
        case pc::kScanDown: row = Wrap(row + 1, 8); break;
        default: break;
      }
      if (column != s.map_column || row != s.map_row) {
        screen::MouseBracket bracket;
        ToggleMapCursor(s);
        s.map_column = column;
        s.map_row = row;
        ToggleMapCursor(s);
      }
      key = screen::kNoKey;
    }
    if (UsesMouse()) {
      int column = 0, row = 0;
      if (LeftClickIn(zone, column, row)) {
        ToggleMapCursor(s);
        s.map_column = column - kMapLeft + 1;
        s.map_row = row - kMapTop + 1;
        ToggleMapCursor(s);
        key = kEnter;
      }
      if (RightClick()) key = kEsc;
    }
    if (key == kEnter || key == kEsc) return key;
  }
}

// The colour grid. With `left_only` (a background or the highlight mask) only the left
// column, colours 0-7, can be chosen.
std::uint8_t RunColourGrid(SetupState& s, bool left_only) {
  const Zone zone{kGridLeft, kGridTop, kGridLeft + 19, kGridTop + 7};
  for (;;) {
    StepKey k = ReadStepKey();
    std::uint8_t key = k.key;
    if (key == 0) {
      int column = s.grid_column, row = s.grid_row;
      switch (k.scan) {
        case pc::kScanLeft:
        case pc::kScanRight: column = left_only ? 1 : 3 - column; break;
        case pc::kScanUp: row = Wrap(row - 1, 8); break;
        case pc::kScanDown: row = Wrap(row + 1, 8); break;
        default: break;
      }
      if (column != s.grid_column || row != s.grid_row) {
        DrawGridCursor(s, false);
        s.grid_column = column;
        s.grid_row = row;
        DrawGridCursor(s, true);
      }
      key = screen::kNoKey;
    }
    if (UsesMouse()) {
      int column = 0, row = 0;
      if (LeftClickIn(zone, column, row)) {
        int clicked_column = (column - 6) / 10;
        DrawGridCursor(s, false);
        if (left_only && clicked_column == 2) {
          // Only the left column may be chosen: the cursor goes to the left column of its
          // row, and nothing is chosen.
          s.grid_column = 1;
        } else {
          s.grid_column = clicked_column;
          s.grid_row = row - kGridTop + 1;
          key = kEnter;
        }
        DrawGridCursor(s, true);
      }
      if (RightClick()) key = kEsc;
    }
    if (key == kEnter || key == kEsc) return key;
  }
}

void ApplyToCategory(const SetupState& s) {
  auto& colours = settings::Settings().colours;
  const int chosen = (s.map_row - 1) * 32 + s.map_column - 1;
  for (int index = 1; index < settings::kColourTableSize; ++index) {
    if (!BelongsTo(s.category, index, chosen)) continue;
    std::uint8_t entry = colours[index];
    switch (s.attribute) {
      case kAttrBlink:
        entry = static_cast<std::uint8_t>(entry ^ 0x80);
        break;
      case kAttrBackground:
        entry = static_cast<std::uint8_t>((entry & 128) + (entry & 15) + (s.grid_row - 1) * 16);
        break;
      case kAttrForeground:
        entry = static_cast<std::uint8_t>((entry & 240) + (s.grid_column - 1) * 8 + (s.grid_row - 1));
        break;
      default:
        break;
    }
    colours[index] = entry;
  }
}

void RunScreen() {
  SetupState s;
  DrawBox();  // with the mouse cursor hidden
  s.category = 1;
  ToggleBar(kCategoryFirstRow);
  for (;;) {
    // The category list.
    if (RunList(kCategoryFirstRow, kCategoryCount, s.category) == kEsc) return;
    if (s.category == kCategoryBack) return;

    if (s.category == kCategoryOneChar) {
      s.map_column = s.map_row = 1;
      ToggleMapCursor(s);
      std::uint8_t key = RunCharacterMap(s);
      ToggleMapCursor(s);
      if (key == kEsc) return;
    }

    bool list_shown = false;
    bool go_on = true;
    if (s.category == kCategoryMenu) {
      s.attribute = kAttrBackground;
    } else {
      s.attribute = kAttrBackground;
      list_shown = true;
      ToggleBar(kAttrFirstRow);
      if (RunList(kAttrFirstRow, 3, s.attribute) == kEsc) go_on = false;
    }

    if (go_on) {
      if (s.attribute == kAttrBlink) {
        ApplyToCategory(s);
      } else {
        s.grid_column = s.grid_row = 1;
        DrawGridCursor(s, true);
        bool left_only = s.category == kCategoryMenu || s.attribute == kAttrBackground;
        std::uint8_t key = RunColourGrid(s, left_only);
        DrawGridCursor(s, false);
        if (key == kEnter) {
          if (s.category == kCategoryMenu) {
            ToggleBar(kCategoryFirstRow + s.category - 1);
            settings::Settings().highlight_mask = static_cast<std::uint8_t>(s.grid_row - 1);
            ToggleBar(kCategoryFirstRow + s.category - 1);
          } else {
            ApplyToCategory(s);
          }
        }
      }
      // The frame and the labels keep the colours they were drawn with.
      DrawCharacterMap();
    }
    if (list_shown) ToggleBar(kAttrFirstRow + s.attribute - 1);
    s.key = screen::kNoKey;
  }
}

}  // namespace

void ColourSetup() {
  if (settings::Settings().screen_mode == settings::kModeColour) RunScreen();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
}

}  // namespace reader
