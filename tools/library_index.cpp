#include "tools/library_index.h"

#include <algorithm>
#include <set>

#include "tools/site_search.h"

namespace tool {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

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
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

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

// The documents of every word in [first, last), together.
std::vector<std::uint32_t> Union(std::map<std::string, std::vector<std::uint32_t>>::const_iterator first,
                                 std::map<std::string, std::vector<std::uint32_t>>::const_iterator last,
                                 std::uint32_t end) {
  std::vector<bool> seen(end, false);
  for (auto it = first; it != last; ++it)
    for (std::uint32_t d : it->second) seen[d] = true;
  std::vector<std::uint32_t> out;
  for (std::uint32_t d = 0; d < end; ++d)
    if (seen[d]) out.push_back(d);
  return out;
}

using Postings = std::map<std::string, std::vector<std::uint32_t>>;
using Emit = std::function<void(const std::string& path, const std::string& bytes)>;

// The part of the words in [first, last), which all begin with `prefix`.
void WritePart(const std::string& prefix, Postings::const_iterator first, Postings::const_iterator last,
               std::uint32_t end, const Emit& emit) {
  std::string leaf = "KV_LIB.node(\"" + prefix + "\",{";
  // A part of one word stays whole, however long its list: splitting it would not help.
  const bool one_word = std::next(first) == last;
  for (auto it = first; it != last && (leaf.size() <= kPartBytes || one_word); ++it) {
    if (it != first) leaf += ',';
    leaf += '"' + it->first + "\":\"" + EncodeDocuments(it->second) + '"';
  }
  if (leaf.size() <= kPartBytes || one_word) {
    emit("search/n/" + prefix + ".js", leaf + "});\n");
    return;
  }
  emit("search/n/" + prefix + ".js", "KV_LIB.node(\"" + prefix + "\",0);\n");
  emit("search/u/" + prefix + ".js",
       "KV_LIB.union(\"" + prefix + "\",\"" + EncodeDocuments(Union(first, last, end)) + "\");\n");
  auto it = first;
  if (it != last && it->first.size() == prefix.size()) ++it;  // the word equal to the prefix: in the union only
  while (it != last) {
    const std::string child = it->first.substr(0, prefix.size() + 1);
    auto stop = it;
    while (stop != last && stop->first.compare(0, child.size(), child) == 0) ++stop;
    WritePart(child, it, stop, end, emit);
    it = stop;
  }
}

}  // namespace

IssueWords CollectWords(const std::vector<DocumentText>& documents) {
  IssueWords out;
  for (std::size_t d = 0; d < documents.size() && d < kSlotDocuments; ++d) {
    out.documents.push_back({documents[d].title, documents[d].href});
    std::set<std::string> words;
    for (const std::string& w : SearchWords(documents[d].title)) words.insert(w.substr(0, kWordLetters));
    for (const std::string& w : SearchWords(documents[d].text)) words.insert(w.substr(0, kWordLetters));
    for (const std::string& w : words) out.words[w].push_back(static_cast<std::uint8_t>(d));
  }
  return out;
}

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

bool LoadIssueWords(std::string_view bytes, IssueWords& words) {
  words = IssueWords{};
  const std::vector<std::string_view> lines = SplitSaved(bytes, '\n');
  if (lines.empty() || lines[0] != "kelvarondis-library-words 1") return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string_view> f = SplitSaved(lines[i], '\t');
    if (f.size() == 3 && f[0] == "doc" && words.documents.size() < kSlotDocuments) {
      words.documents.push_back({UnsaveField(f[1]), UnsaveField(f[2])});
    } else if (f.size() == 3 && f[0] == "word") {
      const std::vector<std::string> folded = SearchWords(f[1]);
      if (folded.size() != 1 || folded[0] != f[1] || f[1].size() > kWordLetters) return false;
      std::vector<std::uint8_t>& docs = words.words[std::string(f[1])];
      for (std::string_view n : SplitSaved(f[2], ',')) {
        unsigned value = 0;
        if (n.empty() || n.size() > 3) return false;
        for (char c : n) {
          if (c < '0' || c > '9') return false;
          value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value >= words.documents.size() || (!docs.empty() && value <= docs.back())) return false;
        docs.push_back(static_cast<std::uint8_t>(value));
      }
    } else {
      return false;
    }
  }
  return true;
}

std::string EncodeDocuments(const std::vector<std::uint32_t>& documents) {
  std::string gaps;
  std::int64_t previous = -1;
  for (std::uint32_t d : documents) {
    std::uint64_t gap = static_cast<std::uint64_t>(d - previous - 1);
    previous = d;
    do {
      const unsigned digit = gap & 31;
      gap >>= 5;
      gaps += kDigits[digit | (gap != 0 ? 32 : 0)];
    } while (gap != 0);
  }
  if (documents.empty()) return gaps;
  std::vector<std::uint8_t> bitmap(documents.back() / 8 + 1, 0);
  for (std::uint32_t d : documents) bitmap[d / 8] |= static_cast<std::uint8_t>(1u << (d % 8));
  const std::string bits = "!" + Base64(bitmap);
  return bits.size() < gaps.size() ? bits : gaps;
}

void LibraryIndex::Add(std::uint32_t slot, const std::string& title, const std::string& href, const IssueWords& words) {
  const std::uint32_t base = slot * kSlotDocuments;
  for (const auto& [word, docs] : words.words) {
    std::vector<std::uint32_t>& list = postings_[word];
    for (std::uint8_t d : docs) list.push_back(base + d);
  }
  end_ = std::max(end_, base + kSlotDocuments);
  std::string table = "{\"t\":";
  AppendJson(table, title);
  table += ",\"h\":";
  AppendJson(table, href);
  table += ",\"d\":[";
  for (std::size_t d = 0; d < words.documents.size(); ++d) {
    table += d ? ",[" : "[";
    AppendJson(table, words.documents[d].title);
    table += ',';
    AppendJson(table, words.documents[d].href);
    table += ']';
  }
  doc_tables_.emplace_back(slot, table + "]}");
}

void LibraryIndex::Write(const Emit& emit) const {
  for (const auto& [slot, table] : doc_tables_)
    emit("search/d/" + std::to_string(slot) + ".js", "KV_LIB.docs(" + std::to_string(slot) + "," + table + ");\n");
  for (auto it = postings_.begin(); it != postings_.end();) {
    const std::string first = it->first.substr(0, 1);
    auto stop = it;
    while (stop != postings_.end() && stop->first.compare(0, 1, first) == 0) ++stop;
    WritePart(first, it, stop, end_, emit);
    it = stop;
  }
}

std::string LibrarySearchScript() {
  return R"JS(// The search of the whole collection: each query word loads only its own parts.
(function () {
  'use strict';
  var SLOT = 128, DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  var GROUPS = 20;  // issues shown at a time
  var LETTERS = 32;  // a longer word is known by its first 32 letters
  var waiting = {}, cache = {};
  function deliver(key, value) {
    cache[key] = value;
    if (waiting[key]) { waiting[key].forEach(function (done) { done(value); }); delete waiting[key]; }
  }
  var LIB = window.KV_LIB = {
    node: function (p, v) { deliver('n/' + p, v); },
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
  function decode(text, into) {
    var i, n;
    if (text.charAt(0) === '!') {
      for (i = 1, n = 0; i < text.length; i += 4, n += 3) {
        var v = 0, k;
        for (k = 0; k < 4; ++k) v = v << 6 | (i + k < text.length ? DIGITS.indexOf(text.charAt(i + k)) : 0);
        for (k = 0; k < 24; ++k) if (v & (1 << (23 - k))) {
          var byte = n + (k >> 3), bit = 7 - (k & 7);
          into.add(byte * 8 + bit);
        }
      }
      return into;
    }
    var d = -1, gap = 0, shift = 0;
    for (i = 0; i < text.length; ++i) {
      var digit = DIGITS.indexOf(text.charAt(i));
      gap += (digit & 31) * Math.pow(2, shift);
      if (digit & 32) { shift += 5; continue; }
      d += gap + 1;
      into.add(d);
      gap = 0; shift = 0;
    }
    return into;
  }
  // The documents of every word that begins with w.
  async function documentsOf(w) {
    for (var k = 1; k <= w.length; ++k) {
      var prefix = w.slice(0, k), node = await load('n/' + prefix);
      if (node === null) return new Set();
      if (node !== 0) {
        var found = new Set();
        Object.keys(node).forEach(function (t) { if (t.lastIndexOf(w, 0) === 0) decode(node[t], found); });
        return found;
      }
      if (k === w.length) {
        var all = await load('u/' + prefix);
        return all === null ? new Set() : decode(all, new Set());
      }
    }
    return new Set();
  }
  async function search(query) {
    var list = words(query);
    if (list.length === 0) return null;
    var sets = await Promise.all(list.map(documentsOf));
    sets.sort(function (a, b) { return a.size - b.size; });
    var hits = Array.from(sets[0]).filter(function (d) {
      return sets.every(function (s) { return s.has(d); });
    });
    return hits.sort(function (a, b) { return a - b; });
  }
  var generation = 0;
  async function show(box, results, status, more) {
    var mine = ++generation, started = performance.now();
    var hits = await search(box.value);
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
    var shown = 0;
    async function next() {
      var batch = groups.slice(shown, shown + GROUPS);
      shown += batch.length;
      var tables = await Promise.all(batch.map(function (g) { return load('d/' + g.slot); }));
      if (mine !== generation) return;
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
        results.appendChild(section);
      });
      more.hidden = shown >= groups.length;
    }
    await next();
    more.onclick = next;
    LIB.last = { query: box.value, hits: hits.length, issues: groups.length, ms: performance.now() - started };
  }
  document.addEventListener('DOMContentLoaded', function () {
    var box = document.getElementById('q'), results = document.getElementById('results');
    var status = document.getElementById('status'), more = document.getElementById('more');
    if (!box) return;
    var q = new URLSearchParams(location.search).get('q');
    if (q) box.value = q;
    box.addEventListener('input', function () { show(box, results, status, more); });
    show(box, results, status, more);
  });
})();
)JS";
}

}  // namespace tool
