// The exported site's search: a word index made at export time and a small script that
// looks words up in it in the browser. The index is a script file, not data fetched, so
// the search works from file:// with no server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tool {

struct SearchDocument {
  std::string title;  // UTF-8
  std::string href;   // relative to the site's root
  std::string text;   // UTF-8, the article's text
};

// The words of a UTF-8 text as the search matches them: small letters without accents
// ("Sárkány" -> "sarkany"), digits; anything else separates words.
std::vector<std::string> SearchWords(std::string_view utf8);

// search.js: the index and the code that answers the search box on the index page.
std::string SearchScript(const std::vector<SearchDocument>& documents);

}  // namespace tool
