// The compiled-in data of one issue build, from the constants generated out of the issue's
// issue.toml (data/ix, data/viii): built once per issue with KV_ISSUE_HEADER naming the
// generated header and KV_ISSUE_NAMESPACE its namespace.
#include <array>

#include "issues/issue_data.h"
#include "issues/issue_table.h"
#include KV_ISSUE_HEADER

namespace issues {
namespace {

namespace data = KV_ISSUE_NAMESPACE;

constexpr std::size_t kTitleColumns = 80;
// The centred title has (80 - length + 1) / 2 blanks before the name, the left one one.
constexpr std::array<char, kTitleColumns> kTitleCentred =
    PaddedLine<kTitleColumns>((kTitleColumns - data::kName.size() + 1) / 2, data::kName);
constexpr std::array<char, kTitleColumns> kTitleLeft = PaddedLine<kTitleColumns>(1, data::kName);
constexpr auto kAdapterTest = "Kelvarondis"_cwi;

}  // namespace

void WriteIssueRows() { WriteRows(data::kRows); }

void AdjustParentTable() {
  for (const ParentRow& row : data::kParents) ParentMenu(row.menu) = row.parent;
}

const IssueTexts& Texts() {
  static const IssueTexts texts{
      {kTitleCentred.data(), kTitleCentred.size()},
      {kTitleLeft.data(), kTitleLeft.size()},
      data::kBackdrop.view(),
      data::kBackdropAlt.view(),
      kAdapterTest.view(),
      data::kSettingsFile.view(),
      data::kHasPictures,
      data::kTitlePictures,
  };
  return texts;
}

}  // namespace issues
