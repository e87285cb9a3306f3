// Both issues' table rows and names side by side, for the tool that checks and exports an
// issue directory of either build. The readers use BuildIssueTable instead.
#pragma once

#include <memory>
#include <span>
#include <vector>
#include <string_view>

#include "issues/contents.h"
#include "issues/issue_data.h"
#include "issues/issue_table.h"

namespace issues {

enum class IssueId { Ix, Viii };

struct IssueCatalog {
  std::string_view id;              // "ix", "viii"
  std::string_view name;            // "Kelvarondis IX." in CWI-2
  std::string_view settings_file;   // "RODO9.CFG"
  std::span<const IssueRow> rows;   // in entry index order
  bool has_pictures;
  std::span<const TitlePictureRow> title_pictures;
  bool has_intro;                   // ZELMORI.MOD and ZELMORI.PCX belong to the issue
};

const IssueCatalog& Catalog(IssueId id);

// The same issue as a table of contents, as its contents file TARTALOM.TOC holds it.
const IssueContents& CatalogContents(IssueId id);

// A table of contents read from a contents file, as a catalog that keeps its own rows.
struct ContentsCatalog {
  IssueContents contents;
  std::vector<IssueRow> rows;
  std::vector<TitlePictureRow> title_pictures;
  IssueCatalog catalog;  // refers to the three above
};
std::shared_ptr<const ContentsCatalog> CatalogFromContents(IssueContents contents, std::string_view id);
// The compiled issue whose table of contents this is, if any.
std::optional<IssueId> CompiledIssueOf(const IssueContents& contents);

}  // namespace issues
