#include "issues/catalog.h"

#include "issues/ix/picture_rows.h"
#include "issues/shared_rows.h"

namespace issues {
namespace {
constexpr auto kIxName = "Kelvarondis IX."_cwi;
constexpr auto kViiiName = "Kelvarondis VIII."_cwi;
constexpr auto kIxSettings = "RODO9.CFG"_cwi;
constexpr auto kViiiSettings = "RADO8.CFG"_cwi;
}  // namespace

const IssueCatalog& Catalog(IssueId id) {
  static const IssueCatalog ix{"ix", kIxName.view(), kIxSettings.view(), kSharedRows, kPictureRows, true};
  static const IssueCatalog viii{"viii", kViiiName.view(), kViiiSettings.view(), kSharedRows, {}, false};
  return id == IssueId::Ix ? ix : viii;
}

}  // namespace issues
