// The issue data of the reader of any issue: what UseIssueContents was given.
#include "issues/any_issue.h"

#include <string>
#include <vector>

#include "issues/issue_data.h"
#include "issues/issue_table.h"

namespace issues {
namespace {

// One UseIssueContents call fills all of this: contents first, then the rows, title lines and
// texts made from it.
struct Loaded {
  IssueContents contents;
  std::vector<IssueRow> rows;
  std::vector<TitlePictureRow> title_pictures;
  std::string title_centred, title_left;
  IssueTexts texts{};
};

// The one instance is built on first use; until UseIssueContents runs it holds no rows and a
// parent table of zeros.
Loaded& Current() {
  static Loaded loaded;
  return loaded;
}

}  // namespace

void UseIssueContents(IssueContents contents) {
  Loaded& l = Current();
  // Starting from an empty Loaded keeps a second call from adding its rows and title pictures to
  // those of the first.
  l = Loaded{};
  l.contents = std::move(contents);
  for (const ContentsEntry& e : l.contents.entries)
    l.rows.push_back({e.index, e.kind, FitText<60>(e.title), FitText<20>(e.target), e.menu});
  for (const TitlePicture& p : l.contents.title_pictures) l.title_pictures.push_back({p.file, p.percent});
  l.title_centred = CentredTitleText(l.contents.name);
  l.title_left = LeftTitleText(l.contents.name);
  static const std::string kAdapterTest = "Kelvarondis";
  // Set last, because it takes the title lines and picture rows finished above.
  l.texts = IssueTexts{l.title_centred,          l.title_left,      l.contents.backdrop,
                       l.contents.backdrop_alt,  kAdapterTest,      l.contents.settings_file,
                       l.contents.has_pictures,  l.title_pictures};
}

void WriteIssueRows() { WriteRows(Current().rows); }

void AdjustParentTable() {
  for (int menu = 1; menu <= kMenuCount; ++menu) ParentMenu(menu) = Current().contents.parents[menu - 1];
}

const IssueTexts& Texts() { return Current().texts; }

}  // namespace issues
