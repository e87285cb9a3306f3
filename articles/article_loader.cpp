// The article loader: the title on row 1, the file read line by line into a list of
// decoded line nodes, the viewer, and every node released again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/runtime.h"
#include "settings/settings.h"
#include "screen/text_screen.h"

namespace articles {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;

LineList line_list;
LineNode filler_line;

// A DOS text file read through a small buffer. A read error counts as the end of the
// file: the article ends at the line where it happened.
struct TextFile {
  pc::DosHandle handle = -1;
  bool open = false;
  bool exhausted = false;
  std::array<std::uint8_t, 16384> buffer{};
  std::size_t pos = 0;
  std::size_t count = 0;

  explicit TextFile(const pc::PString<255>& name) {
    const pc::DosResult r = pc::DosOpenRead(name.view());
    open = r.ok();
    exhausted = !open;
    if (open) handle = static_cast<pc::DosHandle>(r.value);
  }
  ~TextFile() {
    if (open) pc::DosClose(handle);
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next byte without taking it; false at the end of the file.
  bool Peek(std::uint8_t& byte) {
    if (pos == count && !exhausted) {
      const pc::DosResult r = pc::DosRead(handle, buffer);
      pos = 0;
      count = r.ok() ? r.value : 0;
      if (count == 0) exhausted = true;
    }
    if (pos == count) return false;
    byte = buffer[pos];
    return true;
  }
  void Take() { ++pos; }

  // The end of the text: no more bytes, or the next byte is Ctrl-Z.
  bool AtEnd() {
    std::uint8_t b = 0;
    return !Peek(b) || b == kCtrlZ;
  }

  // One line up to its end; only its first 255 bytes are kept. A line feed right after
  // the carriage return belongs to the line end; Ctrl-Z is left in place, so the text
  // ends there. The buffer is searched for the line's end a block at a time.
  void ReadLine(pc::PString<255>& line) {
    line.length = 0;
    std::uint8_t b = 0;
    while (Peek(b)) {
      const std::uint8_t* const start = buffer.data() + pos;
      const std::uint8_t* const stop = buffer.data() + count;
      // The first carriage return, and a Ctrl-Z before it.
      const void* cr = std::memchr(start, kCarriageReturn, static_cast<std::size_t>(stop - start));
      const std::uint8_t* end = cr != nullptr ? static_cast<const std::uint8_t*>(cr) : stop;
      if (const void* z = std::memchr(start, kCtrlZ, static_cast<std::size_t>(end - start)); z != nullptr)
        end = static_cast<const std::uint8_t*>(z);
      const auto run = static_cast<std::size_t>(end - start);
      const std::size_t room = line.capacity() - line.length;
      std::copy_n(start, std::min(run, room), line.chars.begin() + line.length);
      line.length = static_cast<std::uint8_t>(line.length + std::min(run, room));
      pos += run;
      if (end == stop) continue;  // the line goes on in the next block
      if (*end == kCtrlZ) return;
      Take();  // the carriage return
      if (Peek(b) && b == kLineFeed) Take();
      return;
    }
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
