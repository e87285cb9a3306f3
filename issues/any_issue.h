// The issue data of the reader that reads any issue (kelvarondis): the table of contents
// read from the issue directory's TARTALOM.TOC, given once before start-up. Its
// BuildIssueTable and Texts then behave as the compiled-in data of the other builds.
#pragma once

#include "issues/contents.h"

namespace issues {

void UseIssueContents(IssueContents contents);

}  // namespace issues
