// The menu box. The frame is single-lined on the top and left and double-lined on the
// bottom and right; every frame and title character takes its colour-table attribute.
#include "screen/menu_box.h"

#include <algorithm>
#include <cstdint>

#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"

namespace screen {
namespace {

int TitleLength(const issues::MenuEntry& e) { return std::min<int>(e.title.size(), kMaxTitleLength); }

// Calls `visit(index, position)` for the listed entries of `menu`, in index order.
template <typename Visit>
void ForEachListed(std::uint8_t menu, Visit visit) {
  if (!issues::IsMenuNumber(menu)) return;
  int position = 0;
  for (int index = 1; index <= issues::kScannedEntries && position < kMaxMenuEntries; ++index) {
    if (issues::Entry(index).menu != menu) continue;
    visit(index, ++position);
  }
}

void DrawBox(std::uint8_t menu, const MenuBoxGeometry& g) {
  MouseBracket bracket;
  const int L = g.left, R = g.right, T = g.top, n = g.entries;
  for (int c = L + 1; c <= R - 1; ++c) PutColoured(T + 1, c, kFrameTop);
  PutColoured(T + 1, L, kFrameTopLeft);
  PutColoured(T + 1, R, kFrameTopRight);
  for (int r = T + 2; r <= T + n + 3; ++r) {
    PutColoured(r, L, kFrameLeft);
    PutColoured(r, R, kFrameRight);
  }
  for (int c = L + 1; c <= R - 1; ++c) PutColoured(T + n + 4, c, kFrameBottom);
  PutColoured(T + n + 4, L, kFrameBottomLeft);
  PutColoured(T + n + 4, R, kFrameBottomRight);
  for (int r = T + 2; r <= T + n + 3; ++r) {
    for (int c = L + 1; c <= R - 1; ++c) {
      StoreChar(r, c, 0);
      StoreAttr(r, c, 0);
    }
  }
  const bool centred = settings::Settings().menu_alignment == 1;
  ForEachListed(menu, [&](int index, int position) {
    const issues::MenuEntry& e = issues::Entry(index);
    const int len = TitleLength(e);
    const int start = centred ? L + 3 + (g.widest - len) / 2 : L + 3;
    for (int t = 1; t <= len; ++t) PutColoured(T + 2 + position, start + t - 1, e.title.at1(t));
  });
}

// A click that ends the box in the pass that read the first byte of an extended key
// takes the key's place; its second byte is read and dropped here, so that it cannot
// reach the next screen as a key of its own (80, Down, would read as "P").
void DropSecondByte(int key) {
  if (key == pc::kExtendedKey) pc::ReadKey();
}

void ToggleBar(const MenuBoxGeometry& g, int sel) {
  Highlight(static_cast<std::uint8_t>(g.left + 2), static_cast<std::uint8_t>(g.top + 2 + sel),
            static_cast<std::uint8_t>(79 - g.left));
}

}  // namespace

MenuBoxGeometry MeasureMenuBox(std::uint8_t menu) {
  MenuBoxGeometry g;
  ForEachListed(menu, [&](int index, int) {
    ++g.entries;
    g.widest = std::max(g.widest, TitleLength(issues::Entry(index)));
  });
  // C++ division truncates toward zero, as the box's arithmetic wants.
  g.left = std::max((80 - (g.widest + 6)) / 2 + 1, 1);
  g.right = 81 - g.left;
  g.top = (24 - (g.entries + 4)) / 2 + 1;
  return g;
}

int MenuEntryAt(std::uint8_t menu, int position) {
  int found = 0;
  ForEachListed(menu, [&](int index, int p) {
    if (p == position) found = index;
  });
  return found;
}

int RunMenuBox(std::uint8_t menu) {
  const MenuBoxGeometry g = MeasureMenuBox(menu);
  if (g.entries == 0) return kMenuKeyEsc * kMenuResultBase;
  const int n = g.entries;
  DrawBox(menu, g);

  int sel = issues::RememberedSelection(menu);
  if (sel < 1 || sel > n) sel = 1;
  ToggleBar(g, sel);

  int key = kNoKey;
  do {
    key = pc::KeyPressed() ? pc::ReadKey() : kNoKey;
    if (MousePresent()) {
      if (LeftButtonDown()) {
        const int x = MouseColumn();
        const int y = MouseRow();
        if (x >= g.left + 2 && x <= 79 - g.left && y >= g.top + 3 && y <= g.top + n + 2) {
          ToggleBar(g, sel);
          sel = y - g.top - 2;
          ToggleBar(g, sel);
          while (LeftButtonDown()) {
          }
          DropSecondByte(key);
          key = kMenuKeyEnter;
        }
      }
      if (RightButtonDown()) {
        while (RightButtonDown()) {
        }
        if (menu != issues::kRootMenu) {
          DropSecondByte(key);
          key = kMenuKeyEsc;
        }
      }
    }
    if (key == pc::kExtendedKey) {
      key = pc::ReadKey();
      if (key == pc::kScanHome || key == pc::kScanUp || key == pc::kScanEnd || key == pc::kScanDown) {
        ToggleBar(g, sel);
        if (key == pc::kScanHome) sel = 1;
        if (key == pc::kScanUp) sel = sel - 1;
        if (key == pc::kScanEnd) sel = n;
        if (key == pc::kScanDown) sel = sel + 1;
        if (sel < 1) sel = n;
        if (sel > n) sel = 1;
        ToggleBar(g, sel);
      }
      key = kNoKey;
    }
  } while (key != kMenuKeyEnter && key != kMenuKeyEsc);

  issues::RememberedSelection(menu) = static_cast<std::uint8_t>(sel);
  return key * kMenuResultBase + MenuEntryAt(menu, sel);
}

}  // namespace screen
