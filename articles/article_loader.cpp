// The article loader: the title on row 1, the file read line by line into a list of
// decoded line nodes, the viewer, and every node released again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

#include "articles/articles.h"
#include "articles/line_splitter.h"
#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "settings/settings.h"
#include "screen/text_screen.h"

namespace articles {
namespace {

LineList line_list;
LineNode filler_line;

long ReadDosBlock(void* source, std::span<std::uint8_t> into) {
  const pc::DosResult r = pc::DosRead(*static_cast<pc::DosHandle*>(source), into);
  return r.ok() ? static_cast<long>(r.value) : -1;
}

// A DOS text file read line by line through the article line splitter. A file that cannot
// be opened reads as an empty text.
struct TextFile {
  pc::DosHandle handle = -1;
  bool open = false;
  StoredLineReader lines{ReadDosBlock, &handle};

  explicit TextFile(const pc::PString<255>& name) {
    const pc::DosResult r = pc::DosOpenRead(name.view());
    open = r.ok();
    if (open) handle = static_cast<pc::DosHandle>(r.value);
  }
  ~TextFile() {
    if (open) pc::DosClose(handle);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool AtEnd() { return !open || lines.AtEnd(); }
  // One line up to its end; only its first 255 bytes are kept.
  void ReadLine(pc::PString<255>& line) {
    line.length = 0;
    if (!open) return;
    std::size_t kept = 0;
    lines.ReadLine(std::span<std::uint8_t>(line.chars.data(), line.capacity()), kept);
    line.length = static_cast<std::uint8_t>(kept);
  }
};

LineNode* NewLineNode(const pc::PString<255>& file_name) {
  LineNode* node = new (std::nothrow) LineNode;
  if (node == nullptr) pc::RunError(pc::kRunErrorHeapOverflow, file_name.view());
  return node;
}

// Owns the line list for one OpenArticle call, so the nodes are released on every way
// out, also when the program is stopped inside the viewer.
struct LineListOwner {
  LineListOwner() = default;
  ~LineListOwner() { FreeArticleLines(); }
  LineListOwner(const LineListOwner&) = delete;
  LineListOwner& operator=(const LineListOwner&) = delete;
};

void DrawEntryTitle(std::uint8_t entry_index) {
  if (entry_index < 1 || entry_index > issues::kEntryCount) return;
  const pc::PString<60>& title = issues::Entry(entry_index).title;
  const int length = title.size();
  if (length == 0) return;
  screen::MouseBracket bracket;
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  // The title's last character stands in column 79; column 80 keeps its blank.
  for (int k = 80 - length; k <= 79; ++k) {
    screen::StoreChar(1, k, title.at1(static_cast<std::size_t>(k - (80 - length) + 1)));
    screen::StoreAttr(1, k, header);
  }
}

}  // namespace

void MakeFillerLine() {
  filler_line.text.length = 80;
  filler_line.text.chars.fill(' ');
  filler_line.next = nullptr;
}

const LineNode& FillerLine() {
  if (filler_line.text.length == 0) MakeFillerLine();
  return filler_line;
}

const LineList& ArticleLines() { return line_list; }

void FreeArticleLines() {
  LineNode* node = line_list.head;
  while (node != nullptr) {
    LineNode* next = node->next;
    delete node;
    node = next;
  }
  line_list = LineList{};
}

void LoadArticleLines(const pc::PString<255>& file_name) {
  FreeArticleLines();
  TextFile file(file_name);
  pc::PString<255> stored;
  // The first line is always read: a missing or empty file gives one empty line.
  LineNode* node = NewLineNode(file_name);
  file.ReadLine(stored);
  node->text = DecodeArticleLine(stored);
  line_list.head = line_list.tail = node;
  line_list.count = 1;
  while (!file.AtEnd() && line_list.count < kMaxArticleLines) {
    node = NewLineNode(file_name);
    file.ReadLine(stored);
    node->text = DecodeArticleLine(stored);
    line_list.tail->next = node;
    line_list.tail = node;
    ++line_list.count;
  }
}

void OpenArticle(const pc::PString<255>& file_name, std::uint8_t entry_index, bool printing_allowed,
                 bool picture_attached) {
  pc::ClrScr();
  screen::DrawTitleLineLeft();
  DrawEntryTitle(entry_index);
  LineListOwner owner;
  LoadArticleLines(file_name);
  ViewArticle(printing_allowed, picture_attached);
}

}  // namespace articles
