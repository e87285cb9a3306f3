// The issue IX build's data: the full table of contents with the picture menu, its texts
// and its settings file.
#include <array>

#include "issues/issue_data.h"
#include "issues/issue_names.h"
#include "issues/issue_table.h"
#include "issues/ix/picture_rows.h"
#include "issues/shared_rows.h"

namespace issues {
namespace {

constexpr auto kName = kIxName;
constexpr std::array<char, 80> kTitleCentred = PaddedLine<80>(33, kName);
constexpr std::array<char, 80> kTitleLeft = PaddedLine<80>(1, kName);
constexpr auto kBackdrop = "Kelvarondis IX.  "_cwi;
constexpr auto kBackdropAlt = "Kelvarondis MMMCCXCVIII/A.  "_cwi;
constexpr auto kAdapterTest = "Kelvarondis"_cwi;
constexpr auto kSettingsFile = kIxSettingsFile;
static_assert(kBackdrop.size() == 17 && kBackdropAlt.size() == 28);

}  // namespace

void WriteIssueRows() {
  WriteRows(kSharedRows);
  WriteRows(kPictureRows);
}

// Esc from every menu but the root leads to the root.
void AdjustParentTable() {}

const IssueTexts& Texts() {
  static const IssueTexts texts{
      {kTitleCentred.data(), kTitleCentred.size()},
      {kTitleLeft.data(), kTitleLeft.size()},
      kBackdrop.view(),
      kBackdropAlt.view(),
      kAdapterTest.view(),
      kSettingsFile.view(),
      true,
  };
  return texts;
}

}  // namespace issues
