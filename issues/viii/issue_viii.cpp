// The issue VIII build's data: the table of contents without the picture menu, its texts
// and its settings file. Esc in the alignment and backdrop menus returns to the settings
// menu.
#include <array>

#include "issues/issue_data.h"
#include "issues/issue_names.h"
#include "issues/issue_table.h"
#include "issues/shared_rows.h"

namespace issues {
namespace {

constexpr std::uint8_t kSettingsMenu = 9;
constexpr std::uint8_t kAlignmentMenu = 17;
constexpr std::uint8_t kBackdropMenu = 18;

constexpr auto kName = kViiiName;
constexpr std::array<char, 80> kTitleCentred = PaddedLine<80>(32, kName);
constexpr std::array<char, 80> kTitleLeft = PaddedLine<80>(1, kName);
constexpr auto kBackdrop = "Kelvarondis VIII.  "_cwi;
constexpr auto kAdapterTest = "Kelvarondis"_cwi;
constexpr auto kSettingsFile = kViiiSettingsFile;
static_assert(kBackdrop.size() == 19);

}  // namespace

void WriteIssueRows() { WriteRows(kSharedRows); }

void AdjustParentTable() {
  ParentMenu(kAlignmentMenu) = kSettingsMenu;
  ParentMenu(kBackdropMenu) = kSettingsMenu;
}

const IssueTexts& Texts() {
  static const IssueTexts texts{
      {kTitleCentred.data(), kTitleCentred.size()},
      {kTitleLeft.data(), kTitleLeft.size()},
      kBackdrop.view(),
      {},
      kAdapterTest.view(),
      kSettingsFile.view(),
      false,
  };
  return texts;
}

}  // namespace issues
