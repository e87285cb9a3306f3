/*
 * Offers the two compiled issues as catalogs of views and as owning tables of contents, and gives
 * a table read at run time the same catalog form. ContentsOf copies a catalog's rows and texts
 * into an IssueContents, which CatalogContents builds on first use and keeps for the rest of the
 * run. CompiledIssueOf compares a given table with those kept ones, field by field.
 */
#include "issues/catalog.h"

#include "issues/ix_rows.h"
#include "issues/viii_rows.h"

namespace issues {
namespace {

IssueContents ContentsOf(IssueId id, std::string_view backdrop, std::string_view backdrop_alt,
                         std::span<const ParentRow> parents) {
  const IssueCatalog& c = Catalog(id);
  IssueContents contents;
  contents.name = c.name;
  contents.backdrop = backdrop;
  contents.backdrop_alt = backdrop_alt;
  contents.settings_file = c.settings_file;
  contents.has_pictures = c.has_pictures;
  for (const TitlePictureRow& p : c.title_pictures) contents.title_pictures.push_back({std::string(p.file), p.percent});
  contents.parents = DefaultParents();
  // Menus count from 1 and the array from 0, so a row for menu 5 sets parents[4]; menus without a
  // row keep the default parent.
  for (const ParentRow& p : parents) contents.parents[p.menu - 1] = p.parent;
  for (const IssueRow& r : c.rows)
    contents.entries.push_back({r.index, r.kind, r.menu, std::string(r.title.view()), std::string(r.target.view())});
  return contents;
}

}  // namespace

const IssueCatalog& Catalog(IssueId id) {
  static const IssueCatalog ix_catalog{"ix", ix::kName.view(), ix::kSettingsFile.view(), ix::kRows, ix::kHasPictures,
                               ix::kTitlePictures, true};
  static const IssueCatalog viii_catalog{"viii", viii::kName.view(), viii::kSettingsFile.view(), viii::kRows,
                                 viii::kHasPictures, viii::kTitlePictures, true};
  return id == IssueId::Ix ? ix_catalog : viii_catalog;
}

const IssueContents& CatalogContents(IssueId id) {
  static const IssueContents ix_contents = ContentsOf(IssueId::Ix, ix::kBackdrop.view(), ix::kBackdropAlt.view(), ix::kParents);
  static const IssueContents viii_contents =
      ContentsOf(IssueId::Viii, viii::kBackdrop.view(), viii::kBackdropAlt.view(), viii::kParents);
  return id == IssueId::Ix ? ix_contents : viii_contents;
}

std::shared_ptr<const ContentsCatalog> CatalogFromContents(IssueContents contents, std::string_view id) {
  // The catalog's views point into this object, so the contents are moved in and both vectors
  // filled before the views are taken. The characters behind id are not copied and must outlive
  // the result.
  auto c = std::make_shared<ContentsCatalog>();
  c->contents = std::move(contents);
  for (const ContentsEntry& e : c->contents.entries)
    c->rows.push_back({e.index, e.kind, FitText<60>(e.title), FitText<20>(e.target), e.menu});
  for (const TitlePicture& p : c->contents.title_pictures) c->title_pictures.push_back({p.file, p.percent});
  c->catalog = {id, c->contents.name, c->contents.settings_file, c->rows, c->contents.has_pictures, c->title_pictures,
                c->contents.has_intro};
  return c;
}

std::optional<IssueId> CompiledIssueOf(const IssueContents& contents) {
  for (IssueId id : {IssueId::Ix, IssueId::Viii})
    if (contents == CatalogContents(id)) return id;
  return std::nullopt;
}

}  // namespace issues
