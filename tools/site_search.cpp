/*
 * Builds one script that holds a table of titles and links, a map from folded words to document
 * numbers, and the browser code that queries both. A document's number is its position in the
 * vector given to SearchScript, and it ties the word lists to the table. Text is folded here by
 * SearchWords and the query in the browser by words(), so a change to one folding has to be made
 * in the other too, or queries miss words that are indexed.
 */
#include "tools/site_search.h"

#include <map>
#include <optional>
#include <set>

#include "platform/cwi2.h"
#include "tools/page_template.h"

namespace tool {
namespace {

// The base letter of an accented Latin letter, as Unicode's canonical decomposition gives
// it (what the browser's normalize("NFD") leaves once the accents are dropped); 0 for a
// character that separates words.
char BaseLetter(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return static_cast<char>(cp);
  if (cp >= '0' && cp <= '9') return static_cast<char>(cp);
  if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
  // U+00C0 to U+00FF: the letters that decompose; the others (Æ, Ð, ×, Ø, Þ, ß, ...) do not.
  static constexpr char kLatin1[] =
      "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0\0"
      "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";
  // Two rows of 32, indexed from U+00C0: É (C9h) is entry 9, "e", and × (D7h) is entry 23, 0,
  // which ends a word.
  if (cp >= 0xC0 && cp <= 0xFF) return kLatin1[cp - 0xC0];
  if (cp == 0x150 || cp == 0x151) return 'o';  // Ő ő
  if (cp == 0x170 || cp == 0x171) return 'u';  // Ű ű
  return 0;
}

// A query word matches every indexed word it begins, and a document must match all query words:
// "sar ki" needs one word starting with each. search() gives null for a query without words, which
// clears the status, and an empty list when nothing matched, which is reported. show() also runs
// once at load, so text already in the box is answered.
constexpr const char* kSearchCode = R"JS(
(function () {
  function words(s) {
    return s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase().split(/[^a-z0-9]+/).filter(Boolean);
  }
  function search(query) {
    var found = null;
    words(query).forEach(function (w) {
      var hits = {};
      Object.keys(KV_SEARCH.words).forEach(function (k) {
        if (k.lastIndexOf(w, 0) === 0) KV_SEARCH.words[k].forEach(function (d) { hits[d] = true; });
      });
      found = found === null ? hits : Object.keys(found).reduce(function (both, d) {
        if (hits[d]) both[d] = true;
        return both;
      }, {});
    });
    return found === null ? null : Object.keys(found).map(Number).sort(function (a, b) { return a - b; });
  }
  function show(box, list, status) {
    var hits = search(box.value);
    list.textContent = "";
    if (hits === null) { status.textContent = ""; return; }
    status.textContent = hits.length === 0 ? "Nincs tal\u00e1lat." : hits.length + " tal\u00e1lat";
    hits.forEach(function (d) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = KV_SEARCH.docs[d][1];
      a.textContent = KV_SEARCH.docs[d][0];
      li.appendChild(a);
      list.appendChild(li);
    });
  }
  document.addEventListener("DOMContentLoaded", function () {
    var box = document.getElementById("search"), list = document.getElementById("search-results");
    var status = document.getElementById("search-status");
    if (!box) return;
    box.addEventListener("input", function () { show(box, list, status); });
    show(box, list, status);
  });
})();
)JS";

}  // namespace

std::vector<std::string> SearchWords(std::string_view utf8) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> cp = cwi2::DecodeUtf8(utf8, i);
    // A bad byte ends the word, and decoding resumes at the byte after it, so the loop moves on
    // whatever the input holds.
    if (!cp) i = at + 1;
    const char base = cp ? BaseLetter(*cp) : 0;
    if (base != 0) {
      word += base;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  // The last word has no separator after it to push it.
  if (!word.empty()) out.push_back(word);
  return out;
}

std::string SearchScript(const std::vector<SearchDocument>& documents) {
  // The set keeps a repeated word to one entry per document, and both containers are sorted, so
  // equal input gives an equal script.
  std::map<std::string, std::set<std::size_t>> index;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    for (const std::string& w : SearchWords(documents[d].title)) index[w].insert(d);
    for (const std::string& w : SearchWords(documents[d].text)) index[w].insert(d);
  }
  std::string js = "// The search index of the site, made by kelvarondis-tool export.\nvar KV_SEARCH = {\"docs\": [";
  for (std::size_t d = 0; d < documents.size(); ++d) {
    js += d == 0 ? "\n  [" : ",\n  [";
    js += JsonString(documents[d].title);
    js += ", ";
    js += JsonString(documents[d].href);
    js += "]";
  }
  // A single document titled "Sárkány" with no text gives the entry "sarkany": [0].
  js += "],\n\"words\": {";
  bool first = true;
  for (const auto& [word, docs] : index) {
    js += first ? "\n  " : ",\n  ";
    first = false;
    js += JsonString(word);
    js += ": [";
    bool first_doc = true;
    for (std::size_t d : docs) {
      if (!first_doc) js += ",";
      first_doc = false;
      js += std::to_string(d);
    }
    js += "]";
  }
  js += "}};\n";
  js += kSearchCode;
  return js;
}

}  // namespace tool
