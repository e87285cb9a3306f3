// The menu loop: the current menu in the menu box, then the handler of the chosen entry's
// kind, or the way back to the parent menu on Esc.
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "articles/articles.h"
#include "issues/contents.h"
#include "issues/issue_table.h"
#include "pictures/picture_show.h"
#include "platform/console.h"
#include "reader/colour_setup.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "screen/text_cursor.h"
#include "screen/menu_box.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"

namespace reader {
namespace {

constexpr std::uint8_t kSettingsMenu = 9;

std::uint8_t current_menu = issues::kRootMenu;
bool quit = false;


// The menu screen rebuilt: the centred title line, then the backdrop.
void Redraw() {
  screen::DrawTitleLine();
  screen::DrawBackdrop();
}

pc::PString<255> FileName(const pc::PString<20>& target) { return pc::MakePString<255>(target.view()); }

std::uint8_t PictureColourFlag() { return static_cast<std::uint8_t>(1 - settings::Settings().screen_mode); }

// Pictures take the whole display; afterwards the text screen is built anew.
void ShowPictures(std::initializer_list<pc::PString<255>> names) {
  if (screen::MousePresent()) screen::HideMouseCursor();
  for (const pc::PString<255>& name : names) pictures::ShowPicture(name, PictureColourFlag());
  pc::TextMode3();
  if (screen::MousePresent()) screen::ShowMouseCursor();
  screen::HideTextCursor();
  Redraw();
}

void RunEntry(int index) {
  // Index 0 comes only from a menu without entries.
  if (index < 1 || index > issues::kScannedEntries) return;
  const issues::MenuEntry& entry = issues::Entry(index);
  const auto entry_index = static_cast<std::uint8_t>(index);
  switch (entry.kind) {
    case issues::kKindArticle:
      articles::OpenArticle(FileName(entry.target), entry_index, true, false);
      Redraw();
      break;
    case issues::kKindUnprintableArticle:
      // The stories: read on screen only, P rings the bell.
      articles::OpenArticle(FileName(entry.target), entry_index, false, false);
      Redraw();
      break;
    case issues::kKindExit:
      quit = true;
      break;
    case issues::kKindColourSetup:
      // The colour setup works only in the colour display mode.
      if (settings::Settings().screen_mode == settings::kModeColour) ColourSetup();
      Redraw();
      break;
    case issues::kKindLoadSettings:
      settings::LoadSettings();
      Redraw();
      break;
    case issues::kKindSaveSettings:
      settings::SaveSettings();
      break;
    // An issue without pictures has no picture show: these kinds do nothing there.
    case issues::kKindPicture:
      if (issues::Texts().has_pictures) ShowPictures({FileName(entry.target)});
      break;
    case issues::kKindPictureSeries:
      if (issues::Texts().has_pictures)
        ShowPictures({FileName(entry.target), pc::MakePString<255>("GFX\\GFX6.PCX"),
                      pc::MakePString<255>("GFX\\GFX7.PCX")});
      break;
    case issues::kKindArticleWithPicture: {
      articles::LoadAttachedPicture(entry.target);
      pc::PString<255> name = FileName(entry.target);
      name.push_back('1');
      articles::OpenArticle(name, entry_index, true, true);
      Redraw();
      break;
    }
    case issues::kKindSubmenu: {
      // A target that is no menu number, or names no menu, leaves the reader where it is.
      const std::optional<std::uint8_t> menu = issues::ReadDecimalTarget(entry.target.view());
      if (menu && issues::IsMenuNumber(*menu)) current_menu = *menu;
      break;
    }
    case issues::kKindAlignment:
      if (const std::optional<std::uint8_t> value = issues::ReadDecimalTarget(entry.target.view())) {
        settings::Settings().menu_alignment = *value;
        current_menu = kSettingsMenu;
      }
      break;
    case issues::kKindBackdrop:
      if (const std::optional<std::uint8_t> value = issues::ReadDecimalTarget(entry.target.view())) {
        settings::Settings().backdrop_style = *value;
        screen::DrawBackdrop();
        current_menu = kSettingsMenu;
      }
      break;
    case issues::kKindDefaults:
      settings::BuildDefaultColours();
      Redraw();
      break;
    default:
      break;  // kind 0 and kinds without a handler do nothing
  }
}

std::uint8_t ParentOf(std::uint8_t menu) {
  return issues::IsMenuNumber(menu) ? issues::ParentMenu(menu) : issues::kRootMenu;
}

}  // namespace

std::uint8_t CurrentMenu() { return current_menu; }
void SetCurrentMenu(std::uint8_t menu) { current_menu = menu; }

void RunMenuLoop() {
  quit = false;
  // A menu without entries answers Esc at once, without waiting for a key. A walk through
  // such menus that never reaches one with entries (parents that lead round in a circle)
  // would spin without input; longer than there are menus, it can only be circling, and
  // the reader ends as it does on Esc in the root menu. A checked table has no such walk.
  int passes_without_input = 0;
  do {
    const int result = screen::RunMenuBox(current_menu);
    const int key = result / screen::kMenuResultBase;
    if (key == screen::kMenuKeyEsc && result % screen::kMenuResultBase == 0) {
      if (++passes_without_input > issues::kMenuCount) break;
    } else {
      passes_without_input = 0;
    }
    if (key == screen::kMenuKeyEnter) RunEntry(result % screen::kMenuResultBase);
    if (key == screen::kMenuKeyEsc) {
      current_menu = ParentOf(current_menu);
      if (current_menu == 0) quit = true;
    }
  } while (!quit);
}

}  // namespace reader
