// The archive site of one issue, as `export` writes it, for the verbs that publish more
// than one issue (`library`): the same pages, the same report, and what the caller needs
// to list and search the issue beside others.
#pragma once

#include <string>
#include <vector>

#include "tools/site_search.h"

namespace tool {

struct ExportedIssue {
  std::string name;                      // the issue's name, UTF-8
  std::vector<SearchDocument> documents; // what the issue's search finds, hrefs relative to OUT
  int articles = 0;                      // article pages
  int pictures = 0;                      // picture files shown by the picture entries
  std::string cover;                     // the first title picture's PNG, else the first picture's ("" for none)
  int errors = 0, warnings = 0;          // as check counts them
};

// export DIR OUT: the site of the issue in DIR written into OUT (made when missing), its
// problems reported as check reports them, the first line saying which issue it took and
// the last what came of it; the exit code export returns (0, 1, or 2 for an --issue that
// is no issue). `issue_option` is
// --issue's value ("" when not given). `result`, when given, gets what was published.
int ExportIssue(const std::string& dir, const std::string& out, const std::string& issue_option,
                ExportedIssue* result);

// The site's icon, favicon.png: a DOS window, as a PNG.
std::string IconPng();

// A folder of a site: made when missing; a link or a file in its place is replaced by a new
// folder, so nothing is written through it. False with `error`.
bool MakeSiteFolder(const std::string& path, std::string& error);

}  // namespace tool
