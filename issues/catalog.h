// Both issues' table rows and names side by side, for the tool that checks and exports an
// issue directory of either build. The readers use BuildIssueTable instead.
#pragma once

#include <span>
#include <string_view>

#include "issues/issue_data.h"

namespace issues {

enum class IssueId { Ix, Viii };

struct IssueCatalog {
  std::string_view id;              // "ix", "viii"
  std::string_view name;            // "Kelvarondis IX." in CWI-2
  std::string_view settings_file;   // "RODO9.CFG"
  std::span<const IssueRow> shared_rows;
  std::span<const IssueRow> own_rows;  // rows only this issue has
  bool has_pictures;
};

const IssueCatalog& Catalog(IssueId id);

}  // namespace issues
