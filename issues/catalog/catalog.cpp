#include "issues/catalog.h"

#include "issues/issue_names.h"
#include "issues/ix/picture_rows.h"
#include "issues/shared_rows.h"

namespace issues {

const IssueCatalog& Catalog(IssueId id) {
  static const IssueCatalog ix{"ix", kIxName.view(), kIxSettingsFile.view(), kSharedRows, kPictureRows, true};
  static const IssueCatalog viii{"viii", kViiiName.view(), kViiiSettingsFile.view(), kSharedRows, {}, false};
  return id == IssueId::Ix ? ix : viii;
}

}  // namespace issues
