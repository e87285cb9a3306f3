// The search of a collection of issues: one word index split into small parts, so that a
// query loads only the parts of its words, however many issues the collection holds.
//
// A document's number is its issue's slot times kSlotDocuments plus its place in the
// issue. The words, folded as every search of the tool folds them (SearchWords), form a
// tree of parts by their first letters: search/n/PREFIX.js holds every word that begins
// with PREFIX and where each is found, until that would pass kPartBytes; then the part is
// split one letter further, it says only that it is split, and search/u/PREFIX.js holds
// the documents of all its words together (what a query word equal to PREFIX finds). The
// part of a first letter, when split, names every split part below it, so that a query
// word needs that part and then only the one that holds it.
// search/d/SLOT.js names an issue and its documents. Every part is a script that hands
// its value to the page's code, so the search works from file:// as from any web host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tool {

inline constexpr std::uint32_t kSlotDocuments = 128;
inline constexpr std::size_t kPartBytes = 24 * 1024;
// A longer word is indexed (and looked up) by its first letters only: so is the depth of
// the tree of parts bounded, and the length of their names.
inline constexpr std::size_t kWordLetters = 32;

// One issue's share of the search, kept between runs so that an unchanged issue need not
// be read again.
struct IssueWords {
  struct Document {
    std::string title;  // UTF-8
    std::string href;   // relative to the site's root
  };
  std::vector<Document> documents;                       // at most kSlotDocuments
  std::map<std::string, std::vector<std::uint8_t>> words;  // word -> documents, ascending
};

// The words of the documents (title and text), each document numbered by its place.
struct DocumentText {
  std::string title, href, text;
};
IssueWords CollectWords(const std::vector<DocumentText>& documents);

// The saved forms' fields: a tab separates them, so tabs, line ends and backslashes in a
// field are written as \t, \n, \r and \\.
std::string SaveField(std::string_view s);
std::string UnsaveField(std::string_view s);
// `text` cut at every `sep`.
std::vector<std::string_view> SplitSaved(std::string_view text, char sep);

// The saved form of an issue's words (text, one record a line) and back; false when the
// bytes are not that form.
std::string SaveIssueWords(const IssueWords& words);
bool LoadIssueWords(std::string_view bytes, IssueWords& words);

using EmitPart = std::function<void(const std::string& path, const std::string& bytes)>;
using RemovePart = std::function<void(const std::string& path)>;

// The index built whole: the issues added in slot order.
class LibraryIndex {
 public:
  // The issue's title, its page, and its words.
  void Add(std::uint32_t slot, const std::string& title, const std::string& href, const IssueWords& words);
  // Every part of the index, each given once to `emit` with its path below the site's root;
  // the words are handed over to it, so the index is empty afterwards.
  void Write(const EmitPart& emit);

 private:
  std::unordered_map<std::string, std::vector<std::uint32_t>> postings_;
  std::vector<std::pair<std::uint32_t, std::string>> doc_tables_;  // slot, search/d/SLOT.js's value
};

// One issue's slot changed since the parts on disk were written.
struct SlotChange {
  std::uint32_t slot = 0;
  const IssueWords* before = nullptr;  // what the parts hold of the slot (nullptr: nothing)
  const IssueWords* after = nullptr;   // what they are to hold (nullptr: nothing, the slot is left empty)
  std::string title, href;             // the issue's, with `after`
};

// The parts on disk below `root` brought up to date with `changes`: only the parts that
// hold a word whose documents changed in a changed slot are read and given to `emit` again
// (a part grown too big is split); a part left empty goes to `remove`. `splits` are the
// split parts' prefixes (each has search/u/PREFIX.js). False, with nothing emitted, when a
// part cannot be read back: then the index is to be built whole.
bool PatchIndex(const std::string& root, const std::set<std::string>& splits, const std::vector<SlotChange>& changes,
                const EmitPart& emit, const RemovePart& remove, std::string& error);

// A document list as a part holds it: the gaps between numbers in base-32 digits of the
// URL-safe base-64 alphabet (32 added to every digit but a number's last), or "!" and a
// bitmap in base 64 when that is shorter; and back (false when `text` is not one).
std::string EncodeDocuments(const std::vector<std::uint32_t>& documents);
bool DecodeDocuments(std::string_view text, std::vector<std::uint32_t>& documents);

// search.js: the page's code that reads the parts.
std::string LibrarySearchScript();

}  // namespace tool
