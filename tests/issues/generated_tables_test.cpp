// The issue IX and VIII tables generated from data/ix/issue.toml and data/viii/issue.toml
// equal the tables as they were written by hand, row for row, with the same texts; the
// sample issues' contents files hold the same tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "issues/catalog.h"
#include "platform/cwi2.h"
#include "tests/issues/historic_rows.h"

namespace {

// Compares the catalogs for issues IX and VIII with the hand-written rows and texts in
// historic_rows.h. The first two tests build an expected list from those arrays, put it in index
// order with Sorted, pass it to ExpectSameRows, then compare names, pictures and contents. The
// last test loads each sample folder under KV_BUILD_DIR and expects the same contents as the
// catalog.
std::vector<issues::IssueRow> Sorted(std::vector<issues::IssueRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  return rows;
}

// A size mismatch ends only this helper, before generated[i] could run past a shorter span; the
// calling test goes on with its other checks.
void ExpectSameRows(std::span<const issues::IssueRow> generated, const std::vector<issues::IssueRow>& historic) {
  ASSERT_EQ(generated.size(), historic.size());
  for (std::size_t i = 0; i < historic.size(); ++i) {
    const issues::IssueRow& g = generated[i];
    const issues::IssueRow& h = historic[i];
    SCOPED_TRACE("index " + std::to_string(h.index) + " " + cwi2::ToUtf8(h.title.view()));
    EXPECT_EQ(g.index, h.index);
    EXPECT_EQ(g.kind, h.kind);
    EXPECT_EQ(g.title.view(), h.title.view());
    EXPECT_EQ(g.target.view(), h.target.view());
    EXPECT_EQ(g.menu, h.menu);
  }
}

TEST(GeneratedTables, IssueIxRowForRow) {
  using namespace issues::historic;
  std::vector<issues::IssueRow> rows(std::begin(kSharedRows), std::end(kSharedRows));
  // Appended at the end, so index 4 follows index 91 until Sorted moves it between 3 and 5.
  rows.insert(rows.end(), std::begin(kPictureRows), std::end(kPictureRows));
  const issues::IssueCatalog& c = issues::Catalog(issues::IssueId::Ix);
  ExpectSameRows(c.rows, Sorted(rows));
  EXPECT_EQ(c.name, kIxName.view());
  EXPECT_EQ(c.settings_file, kIxSettingsFile.view());
  EXPECT_TRUE(c.has_pictures);
  ASSERT_EQ(c.title_pictures.size(), 3u);
  EXPECT_EQ(c.title_pictures[0].file, "GFX\\GFX1.PCX");
  EXPECT_EQ(c.title_pictures[0].percent, 10);
  EXPECT_EQ(c.title_pictures[1].file, "GFX\\GFX2.PCX");
  EXPECT_EQ(c.title_pictures[1].percent, 10);
  EXPECT_EQ(c.title_pictures[2].file, "GFX\\GFX3.PCX");
  EXPECT_EQ(c.title_pictures[2].percent, 80);
  const issues::IssueContents& contents = issues::CatalogContents(issues::IssueId::Ix);
  EXPECT_EQ(contents.backdrop, kIxBackdrop.view());
  EXPECT_EQ(contents.backdrop_alt, kIxBackdropAlt.view());
  EXPECT_EQ(contents.parents, issues::DefaultParents());
  EXPECT_FALSE(contents.scroller);
}

TEST(GeneratedTables, IssueViiiRowForRow) {
  using namespace issues::historic;
  const issues::IssueCatalog& c = issues::Catalog(issues::IssueId::Viii);
  // Sorting matters here too: the array has index 100 directly after 10, ahead of 14.
  ExpectSameRows(c.rows, Sorted({std::begin(kSharedRows), std::end(kSharedRows)}));
  EXPECT_EQ(c.name, kViiiName.view());
  EXPECT_EQ(c.settings_file, kViiiSettingsFile.view());
  EXPECT_FALSE(c.has_pictures);
  EXPECT_TRUE(c.title_pictures.empty());
  const issues::IssueContents& contents = issues::CatalogContents(issues::IssueId::Viii);
  EXPECT_EQ(contents.backdrop, kViiiBackdrop.view());
  EXPECT_EQ(contents.backdrop_alt, "");
  auto parents = issues::DefaultParents();
  // The list is zero-based, so menu 17 sits at position 16. Menus 17 and 18 have menu 9 as parent
  // here, while issue IX keeps the defaults.
  parents[17 - 1] = 9;
  parents[18 - 1] = 9;
  EXPECT_EQ(contents.parents, parents);
}

TEST(GeneratedTables, SampleContentsFilesHoldTheCompiledTables) {
  for (const auto& [id, dir] : {std::pair{issues::IssueId::Ix, "issue-ix"}, {issues::IssueId::Viii, "issue-viii"}}) {
    const issues::ContentsResult r = issues::LoadIssueContents(std::string(KV_BUILD_DIR) + "/" + dir);
    // Stops before the dereference below when loading failed, and shows the loader's reason.
    ASSERT_TRUE(r.contents) << r.error;
    EXPECT_EQ(*r.contents, issues::CatalogContents(id)) << dir;
  }
}

}  // namespace
