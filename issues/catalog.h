// Both issues' table rows and names side by side, for the tool that checks and exports an
// issue directory of either build. The readers use BuildIssueTable instead.
#pragma once

#include <span>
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
};

const IssueCatalog& Catalog(IssueId id);

// The same issue as a table of contents, as its contents file TARTALOM.TOC holds it.
const IssueContents& CatalogContents(IssueId id);

}  // namespace issues
