/*
 * Builds the search index of a collection as many small script parts, and patches those parts when
 * single slots change. CollectWords gives one slot's words with document numbers local to the
 * slot; LibraryIndex::Add shifts them by slot times kSlotDocuments, and Write hands the finished
 * parts to the caller's emit function. WritePart divides the words by prefix: a group within
 * kPartBytes becomes one leaf, a larger one becomes a union of its documents plus parts for longer
 * prefixes. PatchIndex reads parts back with ReadLeaf and ReadUnion, so these must accept exactly
 * the text that the writing side makes. The script from LibrarySearchScript decodes the same parts
 * in the browser, so a change of format has to be made on both sides.
 */
#include "tools/library_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "tools/page_template.h"
#include "tools/site_search.h"
#include "tools/tool_io.h"

namespace tool {
namespace {

// A digit's value is its position here, 0 to 63. The letters need no escaping inside a quoted
// script string, and neither '!' nor ',' is among them: the first marks a bitmap, the second
// separates the entries of a leaf. The script's DIGITS must stay the same string.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

// Escapes what the saved format uses as separators, so a line can be split at newlines and tabs
// before its fields are unescaped. The backslash is escaped too; otherwise a text that holds a
// backslash followed by 't' would come back as a tab.
std::string SaveField(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string UnsaveField(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // A letter with no special meaning stands for itself, which is also how a doubled backslash
    // becomes a single one.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The parts are views into `line`, so its text must outlive them. Empty parts are kept: "a,,b"
// gives three, a separator at the end gives a last empty one, and an empty line gives one empty
// part rather than none.
std::vector<std::string_view> SplitSaved(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(sep, start);
    parts.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

namespace {

// Three bytes become four digits, highest bits first, with no padding: one byte left over gives
// two digits and two give three. The single byte 0x81 becomes "gQ": 129 >> 2 is 32, 'g', and its
// low two bits moved up by four are 16, 'Q'.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0u);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    if (i + 1 < bytes.size()) out += kDigits[n >> 6 & 63];
    if (i + 2 < bytes.size()) out += kDigits[n & 63];
  }
  return out;
}

using Postings = std::map<std::string, std::vector<std::uint32_t>>;

// The documents of every word in [first, last), together.
std::vector<std::uint32_t> Union(Postings::const_iterator first, Postings::const_iterator last) {
  // One past the highest document. Taking back() relies on the lists being ascending and not
  // empty.
  std::uint32_t end = 0;
  for (auto it = first; it != last; ++it) end = std::max(end, it->second.back() + 1);
  std::vector<std::uint64_t> seen((end + 63) / 64, 0);
  for (auto it = first; it != last; ++it)
    for (std::uint32_t d : it->second) seen[d / 64] |= std::uint64_t{1} << (d % 64);
  std::vector<std::uint32_t> out;
  // Clearing the lowest set bit each round gives the documents in ascending order and once each,
  // as EncodeDocuments needs them.
  for (std::size_t w = 0; w < seen.size(); ++w)
    for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
      out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
  return out;
}

// The 0 in place of a word table tells the script that the prefix was split. Only a first letter's
// marker names the split prefixes below it, as in KV_LIB.node("a",0,["ab","abc"]); the script
// loads that one first and can then go straight to the part it needs.
std::string Marker(const std::string& prefix, const std::vector<std::string>& below) {
  std::string js = "KV_LIB.node(\"" + prefix + "\",0";
  if (prefix.size() == 1) {
    js += ",[";
    for (std::size_t i = 0; i < below.size(); ++i) js += (i ? ",\"" : "\"") + below[i] + '"';
    js += ']';
  }
  return js + ");\n";
}

// The part of the words in [first, last), which all begin with `prefix`; the prefixes of
// the parts split on the way go to `split`. A first letter's marker is its caller's.
void WritePart(const std::string& prefix, Postings::const_iterator first, Postings::const_iterator last,
               const EmitPart& emit, std::vector<std::string>& split) {
  std::string leaf = "KV_LIB.node(\"" + prefix + "\",{";
  // A part of one word stays whole, however long its list: splitting it would not help.
  const bool one_word = std::next(first) == last;
  // Stops as soon as the text is over the limit, so a huge group is not encoded to its end just to
  // be thrown away. The size test after the loop then tells a complete leaf from an abandoned one.
  for (auto it = first; it != last && (leaf.size() <= kPartBytes || one_word); ++it) {
    if (it != first) leaf += ',';
    leaf += '"' + it->first + "\":\"" + EncodeDocuments(it->second) + '"';
  }
  if (leaf.size() <= kPartBytes || one_word) {
    emit("search/n/" + prefix + ".js", leaf + "});\n");
    return;
  }
  // The prefix goes in before those of its children, so the first entry is the one the caller
  // started with. LibraryIndex::Write relies on that when it leaves out the first entry.
  split.push_back(prefix);
  if (prefix.size() > 1) emit("search/n/" + prefix + ".js", Marker(prefix, {}));
  // The union answers a query that is exactly this prefix, without loading the parts below it.
  emit("search/u/" + prefix + ".js", "KV_LIB.union(\"" + prefix + "\",\"" + EncodeDocuments(Union(first, last)) + "\");\n");
  auto it = first;
  // The map is sorted, so a word equal to the prefix comes first. It has no further letter to
  // choose a child by, and longer queries cannot match it.
  if (it != last && it->first.size() == prefix.size()) ++it;  // the word equal to the prefix: in the union only
  // Words with the same next letter are neighbours in the map, so each child is one unbroken,
  // non-empty range. The recursion ends because the prefix grows by a letter each time and a range
  // of one word is always written whole.
  while (it != last) {
    const std::string child = it->first.substr(0, prefix.size() + 1);
    auto stop = it;
    while (stop != last && stop->first.compare(0, child.size(), child) == 0) ++stop;
    WritePart(child, it, stop, emit, split);
    it = stop;
  }
}

// A document's place in the "d" array is its number within the slot. The script looks it up by
// that number, so the order must be the one the word lists were made with.
std::string DocTable(std::uint32_t slot, const std::string& title, const std::string& href, const IssueWords& words) {
  std::string table = "KV_LIB.docs(" + std::to_string(slot) + ",{\"t\":";
  table += JsonString(title);
  table += ",\"h\":";
  table += JsonString(href);
  table += ",\"d\":[";
  for (std::size_t d = 0; d < words.documents.size(); ++d) {
    table += d ? ",[" : "[";
    table += JsonString(words.documents[d].title);
    table += ',';
    table += JsonString(words.documents[d].href);
    table += ']';
  }
  return table + "]});\n";
}

// Words go unescaped into quoted script strings, and their beginnings into part names, so words
// read back from a file are held to lower-case ASCII letters and digits and to kWordLetters.
bool IsWordText(std::string_view s) {
  if (s.empty() || s.size() > kWordLetters) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A leaf part as WritePart writes it, read back.
bool ReadLeaf(std::string_view js, const std::string& prefix, Postings& out) {
  // The head includes the prefix, so a part stored under another prefix's name is refused. The
  // four bytes at the end are the closing "});" and its newline.
  const std::string head = "KV_LIB.node(\"" + prefix + "\",{";
  if (js.substr(0, head.size()) != head || js.size() < head.size() + 4 || js.substr(js.size() - 4) != "});\n")
    return false;
  std::string_view body = js.substr(head.size(), js.size() - head.size() - 4);
  // Splitting at commas is enough, because neither words nor encoded lists contain one.
  for (std::string_view entry : SplitSaved(body, ',')) {
    // A leaf without words has an empty body, which SplitSaved returns as one empty part.
    if (entry.empty() && body.empty()) break;
    const std::size_t colon = entry.find("\":\"");
    // The shortest entry, a one-letter word with an empty list, is six characters long.
    if (entry.size() < 6 || entry.front() != '"' || entry.back() != '"' || colon == std::string_view::npos) return false;
    const std::string_view word = entry.substr(1, colon - 1);
    if (!IsWordText(word) || word.substr(0, prefix.size()) != prefix) return false;
    // In the entry "ab":"C", counted with its quotes, the separator is found at 3, the word is the
    // two characters from 1, and the list starts at 6 and is 8 - 3 - 4 = 1 character long.
    if (!DecodeDocuments(entry.substr(colon + 3, entry.size() - colon - 4), out[std::string(word)])) return false;
  }
  return true;
}

// The decoded documents are appended to `out`. An empty list is valid: a union that has lost its
// last document is still written.
bool ReadUnion(std::string_view js, const std::string& prefix, std::vector<std::uint32_t>& out) {
  const std::string head = "KV_LIB.union(\"" + prefix + "\",\"";
  if (js.substr(0, head.size()) != head || js.size() < head.size() + 4 || js.substr(js.size() - 4) != "\");\n")
    return false;
  return DecodeDocuments(js.substr(head.size(), js.size() - head.size() - 4), out);
}

// The slot's documents of every word of `words` that begins with `prefix`, numbered.
void AddSlot(const IssueWords& words, std::uint32_t base, const std::string& prefix, Postings& into) {
  // In the sorted map the words that begin with the prefix follow one another from lower_bound on,
  // so the first one that does not match ends the walk.
  for (auto it = words.words.lower_bound(prefix); it != words.words.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    std::vector<std::uint32_t>& list = into[it->first];
    // Appended without regard to order, so the list must go through Tidy before it is encoded.
    for (std::uint8_t d : it->second) list.push_back(base + d);
  }
}

// Takes out the slot's whole range of numbers, from `base` up to but not including base +
// kSlotDocuments, and leaves other slots' documents alone.
void DropSlot(std::vector<std::uint32_t>& list, std::uint32_t base) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](std::uint32_t d) { return d >= base && d < base + kSlotDocuments; }),
             list.end());
}

// Restores the strictly ascending order that EncodeDocuments needs. Duplicates are normal in a
// union, where one document can come in through several words.
void Tidy(std::vector<std::uint32_t>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

IssueWords CollectWords(const std::vector<DocumentText>& documents) {
  IssueWords out;
  // Documents past kSlotDocuments are left out, since their numbers would run into the next slot's
  // range.
  for (std::size_t d = 0; d < documents.size() && d < kSlotDocuments; ++d) {
    out.documents.push_back({documents[d].title, documents[d].href});
    // A set for each document, so a word that occurs many times, or in both title and text, lists
    // the document once. As documents are taken in order, the lists come out ascending.
    std::set<std::string> words;
    // Long words are cut to kWordLetters, so two that differ only after that count as one. The
    // script cuts query words in the same way, to its LETTERS.
    for (const std::string& w : SearchWords(documents[d].title)) words.insert(w.substr(0, kWordLetters));
    for (const std::string& w : SearchWords(documents[d].text)) words.insert(w.substr(0, kWordLetters));
    for (const std::string& w : words) out.words[w].push_back(static_cast<std::uint8_t>(d));
  }
  return out;
}

// The document lines come before the word lines because LoadIssueWords checks each number against
// the documents it has read so far.
std::string SaveIssueWords(const IssueWords& words) {
  std::string out = "kelvarondis-library-words 1\n";
  for (const IssueWords::Document& d : words.documents) out += "doc\t" + SaveField(d.title) + "\t" + SaveField(d.href) + "\n";
  for (const auto& [word, docs] : words.words) {
    out += "word\t" + word + "\t";
    for (std::size_t i = 0; i < docs.size(); ++i) out += (i ? "," : "") + std::to_string(docs[i]);
    out += "\n";
  }
  return out;
}

// Reads back what SaveIssueWords writes and refuses any other kind of line, also a document line
// beyond kSlotDocuments. When it returns false, `words` may be partly filled and should not be
// used.
bool LoadIssueWords(std::string_view bytes, IssueWords& words) {
  words = IssueWords{};
  const std::vector<std::string_view> lines = SplitSaved(bytes, '\n');
  if (lines.empty() || lines[0] != "kelvarondis-library-words 1") return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The newline that ends the last line leaves an empty part behind it.
    if (lines[i].empty()) continue;
    const std::vector<std::string_view> f = SplitSaved(lines[i], '\t');
    if (f.size() == 3 && f[0] == "doc" && words.documents.size() < kSlotDocuments) {
      words.documents.push_back({UnsaveField(f[1]), UnsaveField(f[2])});
    } else if (f.size() == 3 && f[0] == "word") {
      if (!IsWordText(f[1])) return false;  // a word as SearchWords folds it
      // A second line for the same word continues its list, and its numbers must go on ascending
      // from there.
      std::vector<std::uint8_t>& docs = words.words[std::string(f[1])];
      for (std::string_view n : SplitSaved(f[2], ',')) {
        unsigned value = 0;
        // Refusing an empty number also refuses an empty list, so a loaded word has at least one
        // document, as Union needs. Three digits at most keep the value below 1000.
        if (n.empty() || n.size() > 3) return false;
        for (char c : n) {
          if (c < '0' || c > '9') return false;
          value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // The number must belong to a document already read and be greater than the one before it.
        if (value >= words.documents.size() || (!docs.empty() && value <= docs.back())) return false;
        docs.push_back(static_cast<std::uint8_t>(value));
      }
    } else {
      return false;
    }
  }
  return true;
}

// Writes a strictly ascending list as gaps, the count of numbers skipped since the previous
// document, five bits to a digit, low bits first, with 32 added when more digits follow. 3, 4, 40
// have the gaps 3, 0, 35 and become "DAjB", where 35 is 3 + 32 and then 1. A repeated or
// descending number would make the gap negative and wrap to a huge one.
std::string EncodeDocuments(const std::vector<std::uint32_t>& documents) {
  std::string gaps;
  std::int64_t previous = -1;
  for (std::uint32_t d : documents) {
    std::uint64_t gap = static_cast<std::uint64_t>(d - previous - 1);
    previous = d;
    // The test comes last so that a gap of 0 still writes its one digit.
    do {
      const unsigned digit = gap & 31;
      gap >>= 5;
      gaps += kDigits[digit | (gap != 0 ? 32 : 0)];
    } while (gap != 0);
  }
  if (documents.empty()) return gaps;
  const std::size_t bitmap_bytes = documents.back() / 8 + 1;
  // The bitmap's length is known before it is built, its '!' included, so it is made only when
  // shorter. Documents 0 to 7 take eight digits as gaps but are "!_w" as a bitmap.
  if (1 + (bitmap_bytes * 4 + 2) / 3 >= gaps.size()) return gaps;
  std::vector<std::uint8_t> bitmap(bitmap_bytes, 0);
  for (std::uint32_t d : documents) bitmap[d / 8] |= static_cast<std::uint8_t>(1u << (d % 8));
  const std::string bits = "!" + Base64(bitmap);
  return bits.size() < gaps.size() ? bits : gaps;
}

// Decodes either form and appends to `documents`, which is not cleared first. On false, what was
// decoded up to then stays in it.
bool DecodeDocuments(std::string_view text, std::vector<std::uint32_t>& documents) {
  auto digit = [](char c) -> int {
    const char* at = std::strchr(kDigits, c);
    // strchr also finds the terminating zero of kDigits, so a zero byte in the text has to be
    // ruled out separately.
    return c != '\0' && at != nullptr ? static_cast<int>(at - kDigits) : -1;
  };
  if (!text.empty() && text[0] == '!') {
    std::uint32_t bit = 0;
    for (std::size_t i = 1; i < text.size(); i += 4) {
      std::uint32_t group = 0;
      // The last group may have fewer than four digits; the missing ones count as zero and add no
      // documents.
      const std::size_t n = std::min<std::size_t>(4, text.size() - i);
      for (std::size_t k = 0; k < 4; ++k) {
        const int v = k < n ? digit(text[i + k]) : 0;
        if (v < 0) return false;
        group = group << 6 | static_cast<std::uint32_t>(v);
      }
      for (int b = 0; b < 24; ++b, ++bit)
        if (group & (1u << (23 - b))) documents.push_back((bit / 8) * 8 + (7 - bit % 8));
    }
    std::sort(documents.begin(), documents.end());
    return true;
  }
  std::int64_t previous = -1;
  std::uint64_t gap = 0;
  int shift = 0;
  for (char c : text) {
    const int v = digit(c);
    // Seven digits, with shifts 0 to 30, are the most a gap may have.
    if (v < 0 || shift > 30) return false;
    gap |= static_cast<std::uint64_t>(v & 31) << shift;
    if (v & 32) {
      shift += 5;
      continue;
    }
    // The reverse of the encoder's step: a gap of 0 means the very next number, and starting from
    // -1 lets the first document be 0.
    previous += static_cast<std::int64_t>(gap) + 1;
    if (previous > 0xFFFFFFFF) return false;
    documents.push_back(static_cast<std::uint32_t>(previous));
    gap = 0;
    shift = 0;
  }
  // A shift other than zero means that the last digit announced another one and the text was cut
  // off.
  return shift == 0;
}

// The numbers are appended and later encoded without sorting, so slots must be added in ascending
// order and each only once.
void LibraryIndex::Add(std::uint32_t slot, const std::string& title, const std::string& href, const IssueWords& words) {
  const std::uint32_t base = slot * kSlotDocuments;
  for (const auto& [word, docs] : words.words) {
    std::vector<std::uint32_t>& list = postings_[word];
    for (std::uint8_t d : docs) list.push_back(base + d);
  }
  doc_tables_.emplace_back(slot, DocTable(slot, title, href, words));
}

// Moves the word lists out of the index, so it can write them only once.
void LibraryIndex::Write(const EmitPart& emit) {
  for (const auto& [slot, table] : doc_tables_) emit("search/d/" + std::to_string(slot) + ".js", table);
  // WritePart needs words with a common beginning side by side, which the sorted map provides.
  Postings sorted;
  for (auto& [word, list] : postings_) sorted.emplace(word, std::move(list));
  postings_.clear();
  for (auto it = sorted.begin(); it != sorted.end();) {
    const std::string first = it->first.substr(0, 1);
    auto stop = it;
    while (stop != sorted.end() && stop->first.compare(0, 1, first) == 0) ++stop;
    std::vector<std::string> split;
    WritePart(first, it, stop, emit, split);
    // A first letter's marker can be written only after its parts, when the split prefixes below
    // it are known. The first entry of `split` is the letter itself and is left out.
    if (!split.empty()) emit("search/n/" + first + ".js", Marker(first, std::vector<std::string>(split.begin() + 1, split.end())));
    it = stop;
  }
}

// Rewrites only the parts that the changed slots touch. `splits` must name the prefixes that are
// split in the index under `root`, because it decides whether a word is looked for in a leaf or in
// unions. A change without `after` takes its slot out, and one without `before` counts all the
// words of `after` as new.
bool PatchIndex(const std::string& root, const std::set<std::string>& splits, const std::vector<SlotChange>& changes,
                const EmitPart& emit, const RemovePart& remove, std::string& error) {
  static const IssueWords kNothing;
  // The words whose documents changed in some slot, and the parts that hold them.
  std::set<std::string> leaves, unions;
  for (const SlotChange& c : changes) {
    const IssueWords& before = c.before ? *c.before : kNothing;
    const IssueWords& after = c.after ? *c.after : kNothing;
    // Follows a word down through the split prefixes: each one's union may change, and the first
    // prefix that is not split is the leaf that holds the word. With "a" and "ab" split, "abc"
    // touches the unions "a" and "ab" and the leaf "abc", while the word "ab" touches the two
    // unions and no leaf.
    auto note = [&](const std::string& word) {
      std::size_t k = 1;
      for (; k <= word.size() && splits.count(word.substr(0, k)) != 0; ++k) unions.insert(word.substr(0, k));
      if (k <= word.size()) leaves.insert(word.substr(0, k));
    };
    for (const auto& [word, docs] : before.words) {
      // A word with the same documents before and after leaves its parts as they are.
      const auto now = after.words.find(word);
      if (now == after.words.end() || now->second != docs) note(word);
    }
    for (const auto& [word, docs] : after.words)
      if (before.words.count(word) == 0) note(word);
  }
  // Read back first, so that nothing is written when a part cannot be.
  auto read = [&](const std::string& path, std::string& bytes) {
    // ReadInput sets the error; the path is put in front of it, and the comma expression makes the
    // result false.
    return ReadInput(root + path, 64u << 20, bytes, error) || (error = root + path + ": " + error, false);
  };
  std::map<std::string, Postings> leaf_words;
  std::map<std::string, std::vector<std::uint32_t>> union_docs;
  for (const std::string& prefix : leaves) {
    std::string bytes;
    const std::string path = "search/n/" + prefix + ".js";
    struct stat st {};
    // A leaf without a file is taken as new and starts empty. A union gets no such allowance
    // below: its prefix is listed as split, so failing to read it is an error.
    if (::stat((root + path).c_str(), &st) != 0) {
      leaf_words[prefix];  // a new part
      continue;
    }
    if (!read(path, bytes)) return false;
    if (!ReadLeaf(bytes, prefix, leaf_words[prefix])) {
      error = root + path + ": not a part of the index as this tool writes it";
      return false;
    }
  }
  for (const std::string& prefix : unions) {
    std::string bytes;
    const std::string path = "search/u/" + prefix + ".js";
    if (!read(path, bytes)) return false;
    if (!ReadUnion(bytes, prefix, union_docs[prefix])) {
      error = root + path + ": not a part of the index as this tool writes it";
      return false;
    }
  }
  // Only ever grows: a part that has been split stays split, even when its words would fit in one
  // leaf again.
  std::set<std::string> now_split = splits;
  for (auto& [prefix, words] : leaf_words) {
    for (const SlotChange& c : changes) {
      const std::uint32_t base = c.slot * kSlotDocuments;
      // Takes the slot out of the whole leaf and puts back all its present words with this prefix,
      // so it does not matter which of them changed.
      for (auto& [word, list] : words) DropSlot(list, base);
      if (c.after) AddSlot(*c.after, base, prefix, words);
    }
    // Words left without documents are erased, because Union takes the last element of each list
    // it is given.
    for (auto it = words.begin(); it != words.end();) {
      Tidy(it->second);
      it = it->second.empty() ? words.erase(it) : std::next(it);
    }
    // The script treats a part that fails to load as having no words, so an empty leaf can simply
    // be removed.
    if (words.empty()) {
      remove("search/n/" + prefix + ".js");
      continue;
    }
    std::vector<std::string> split;
    // A leaf that has grown past the limit is split here. If it is a first letter's, its marker is
    // still to come, from the loop over `letters`.
    WritePart(prefix, words.begin(), words.end(), emit, split);
    now_split.insert(split.begin(), split.end());
  }
  // A document may belong to a union through several words, so losing one word does not prove that
  // it leaves. The slot is therefore dropped and rebuilt from all its words with this prefix.
  for (auto& [prefix, docs] : union_docs) {
    Postings added;
    for (const SlotChange& c : changes) {
      DropSlot(docs, c.slot * kSlotDocuments);
      if (c.after) AddSlot(*c.after, c.slot * kSlotDocuments, prefix, added);
    }
    for (const auto& [word, list] : added) docs.insert(docs.end(), list.begin(), list.end());
    Tidy(docs);
    emit("search/u/" + prefix + ".js", "KV_LIB.union(\"" + prefix + "\",\"" + EncodeDocuments(docs) + "\");\n");
  }
  // A first letter's marker names the split parts below it.
  std::set<char> letters;
  // Only letters that gained a split prefix need a new marker; the others' lists have not changed.
  for (const std::string& p : now_split)
    if (splits.count(p) == 0) letters.insert(p[0]);
  for (char letter : letters) {
    const std::string first(1, letter);
    std::vector<std::string> below;
    // The set is sorted, so starting just after the letter itself gives the longer prefixes that
    // begin with it and nothing else.
    for (auto it = now_split.upper_bound(first); it != now_split.end() && (*it)[0] == letter; ++it) below.push_back(*it);
    emit("search/n/" + first + ".js", Marker(first, below));
  }
  // Written for each change even when no word differs, since the title, the link or the document
  // titles may have changed.
  for (const SlotChange& c : changes) {
    const std::string path = "search/d/" + std::to_string(c.slot) + ".js";
    if (c.after) emit(path, DocTable(c.slot, c.title, c.href, *c.after));
    else remove(path);
  }
  return true;
}

// Its SLOT, LETTERS and DIGITS repeat kSlotDocuments, kWordLetters and kDigits and must change
// together with them. Document 261 is split into slot 2 and document 5, as 2 * 128 + 5. The page
// must have elements with the ids q, results, status and more; without q the script does nothing
// on the page.
std::string LibrarySearchScript() {
  // Each query word is turned into a bitmap of documents, and the bitmaps are combined with AND,
  // so a document must match all the words. Parts arrive as script elements that call KV_LIB, and
  // the cache keeps them, also the failed ones, so none is asked for twice. Loading is
  // asynchronous: `generation` lets an older search notice that a newer one has begun and stop
  // before it changes the page.
  return R"JS(// The search of the whole collection: each query word loads only its own parts.
(function () {
  'use strict';
  var SLOT = 128, DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  var GROUPS = 8;  // issues shown at a time
  var PAUSE = 200;  // ms between keys that count as typing on
  var LETTERS = 32;  // a longer word is known by its first 32 letters
  var waiting = {}, cache = {};
  function deliver(key, value) {
    cache[key] = value;
    if (waiting[key]) { waiting[key].forEach(function (done) { done(value); }); delete waiting[key]; }
  }
  var LIB = window.KV_LIB = {
    node: function (p, v, below) { deliver('n/' + p, v === 0 ? { split: below || [] } : { words: v }); },
    union: function (p, v) { deliver('u/' + p, v); },
    docs: function (s, v) { deliver('d/' + s, v); },
    loaded: [],
    last: null
  };
  // A part of the index; null when there is none.
  function load(key) {
    if (key in cache) return Promise.resolve(cache[key]);
    return new Promise(function (done) {
      if (waiting[key]) { waiting[key].push(done); return; }
      waiting[key] = [done];
      var s = document.createElement('script');
      s.src = 'search/' + key + '.js';
      LIB.loaded.push(s.src);
      s.onerror = s.onload = function () { if (waiting[key]) deliver(key, null); s.remove(); };
      document.head.appendChild(s);
    });
  }
  function words(s) {
    return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().split(/[^a-z0-9]+/).filter(Boolean)
      .map(function (w) { return w.slice(0, LETTERS); });
  }
  // A set of documents is a bitmap, a bit a document number, the lowest bit of byte 0 first.
  var VALUE = new Int8Array(128).fill(-1);
  for (var v = 0; v < 64; ++v) VALUE[DIGITS.charCodeAt(v)] = v;
  function grow(bits, bytes) {
    if (bits && bits.length >= bytes) return bits;
    var more = new Uint8Array(Math.max(bytes, bits ? bits.length * 2 : 0));
    if (bits) more.set(bits);
    return more;
  }
  // A document list of a part added to `bits` (null for none yet); the bitmap it makes.
  function decode(text, bits) {
    var i, k, n = text.length;
    if (text.charAt(0) === '!') {
      bits = grow(bits, Math.floor((n - 1) * 3 / 4) + 3);
      for (i = 1, k = 0; i < n; i += 4, k += 3) {
        var g = VALUE[text.charCodeAt(i)] << 18 | VALUE[text.charCodeAt(i + 1)] << 12 |
          (i + 2 < n ? VALUE[text.charCodeAt(i + 2)] << 6 : 0) | (i + 3 < n ? VALUE[text.charCodeAt(i + 3)] : 0);
        bits[k] |= g >> 16 & 255;
        bits[k + 1] |= g >> 8 & 255;
        bits[k + 2] |= g & 255;
      }
      return bits;
    }
    var ids = [], d = -1, gap = 0, scale = 1;
    for (i = 0; i < n; ++i) {
      var digit = VALUE[text.charCodeAt(i)];
      gap += (digit & 31) * scale;
      if (digit & 32) { scale *= 32; continue; }
      d += gap + 1;
      ids.push(d);
      gap = 0; scale = 1;
    }
    if (ids.length) bits = grow(bits, (d >> 3) + 1);
    for (i = 0; i < ids.length; ++i) bits[ids[i] >> 3] |= 1 << (ids[i] & 7);
    return bits;
  }
  function fromPart(words, w) {
    var bits = null;
    Object.keys(words).forEach(function (t) { if (t.lastIndexOf(w, 0) === 0) bits = decode(words[t], bits); });
    return bits;
  }
  // The documents of every word that begins with w: the first letter's part, which holds
  // them or names the split parts below it, then the one part that holds them.
  async function documentsOf(w) {
    var first = await load('n/' + w.charAt(0));
    if (first === null) return null;
    if (first.words) return fromPart(first.words, w);
    var split = new Set(first.split);
    split.add(w.charAt(0));
    for (var k = 1; k <= w.length; ++k) {
      if (split.has(w.slice(0, k))) continue;
      var part = await load('n/' + w.slice(0, k));
      return part && part.words ? fromPart(part.words, w) : null;
    }
    var all = await load('u/' + w);
    return all === null ? null : decode(all, null);
  }
  // The documents that hold every word of the query (each word the beginning of one), in order.
  async function search(query) {
    var list = words(query);
    if (list.length === 0) return null;
    var sets = await Promise.all(list.map(documentsOf)), hits = [];
    if (sets.some(function (s) { return s === null; })) return hits;
    var n = Math.min.apply(null, sets.map(function (s) { return s.length; }));
    for (var i = 0; i < n; ++i) {
      var byte = 255;
      for (var j = 0; j < sets.length; ++j) byte &= sets[j][i];
      for (var b = 0; byte; ++b, byte >>= 1) if (byte & 1) hits.push(i * 8 + b);
    }
    return hits;
  }
  var generation = 0;
  async function show(box, results, status, more) {
    var mine = ++generation, started = performance.now(), asked = box.value;
    var hits = await search(asked), found = performance.now() - started;
    if (mine !== generation) return;
    results.textContent = '';
    more.hidden = true;
    if (hits === null) { status.textContent = ''; LIB.last = null; return; }
    var groups = [];
    hits.forEach(function (d) {
      var slot = Math.floor(d / SLOT);
      if (groups.length === 0 || groups[groups.length - 1].slot !== slot) groups.push({ slot: slot, docs: [] });
      groups[groups.length - 1].docs.push(d % SLOT);
    });
    status.textContent = hits.length === 0 ? 'Nincs tal\u00e1lat.'
      : hits.length + ' tal\u00e1lat ' + groups.length + ' sz\u00e1mban';
    var shown = 0, tablesAt = 0;
    async function next() {
      var batch = groups.slice(shown, shown + GROUPS);
      shown += batch.length;
      var tables = await Promise.all(batch.map(function (g) { return load('d/' + g.slot); }));
      if (mine !== generation) return;
      tablesAt = tablesAt || performance.now() - started;
      var all = document.createDocumentFragment();
      batch.forEach(function (g, i) {
        var table = tables[i];
        if (!table) return;
        var section = document.createElement('section'), h = document.createElement('h2');
        var a = document.createElement('a'), ul = document.createElement('ul');
        a.href = table.h;
        a.textContent = table.t;
        h.appendChild(a);
        section.appendChild(h);
        g.docs.forEach(function (d) {
          if (!table.d[d]) return;
          var li = document.createElement('li'), link = document.createElement('a');
          link.href = table.d[d][1];
          link.textContent = table.d[d][0];
          li.appendChild(link);
          ul.appendChild(li);
        });
        section.appendChild(ul);
        all.appendChild(section);
      });
      results.appendChild(all);
      more.hidden = shown >= groups.length;
    }
    await next();
    if (mine !== generation) return;
    more.onclick = next;
    LIB.last = { query: asked, hits: hits.length, issues: groups.length, ms: performance.now() - started,
                 found: found, tables: tablesAt, at: performance.now() };
  }
  document.addEventListener('DOMContentLoaded', function () {
    var box = document.getElementById('q'), results = document.getElementById('results');
    var status = document.getElementById('status'), more = document.getElementById('more');
    if (!box) return;
    var q = new URLSearchParams(location.search).get('q');
    if (q) box.value = q;
    // While keys come quicker than PAUSE apart, the search waits for a pause: the parts of
    // every beginning typed on the way are not loaded. A first key, or a pasted query, is
    // searched at once.
    var typedAt = -Infinity, waitingFor = 0;
    box.addEventListener('input', function () {
      var now = performance.now(), typing = now - typedAt < PAUSE;
      typedAt = LIB.typedAt = now;
      clearTimeout(waitingFor);
      if (typing) waitingFor = setTimeout(function () { show(box, results, status, more); }, PAUSE);
      else show(box, results, status, more);
    });
    show(box, results, status, more);
  });
})();
)JS";
}

}  // namespace tool
