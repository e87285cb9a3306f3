// Pages filled from a template in one pass: each @NAME@ of the template is replaced by its
// value escaped for where it lands, and the text a value brings is never read again, so a
// value can become neither a placeholder nor markup nor code.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tool {

// Where a value lands in the page, and so how it is escaped.
enum class PageContext {
  Text,        // HTML text: & < > " ' as character references
  Attribute,   // a double-quoted attribute value: the same
  ScriptJson,  // inside <script>: a JSON string, with "<" and the line separators escaped
  Url,         // an attribute holding a relative URL: each byte outside the safe set %-encoded
  Markup,      // a fragment this program made from escaped parts: inserted as it is
};

struct PageValue {
  std::string_view name;  // "TITLE" for @TITLE@
  PageContext context;
  std::string_view value;
};

// The template with every @NAME@ replaced; "@@" is one "@". A placeholder without a value
// is a mistake of the program and throws std::logic_error.
std::string FillPage(std::string_view page_template, std::initializer_list<PageValue> values);

std::string HtmlText(std::string_view utf8);
std::string JsonString(std::string_view utf8);  // with its quotes, safe inside <script>
std::string UrlPath(std::string_view path);      // "/" kept, every other reserved byte %-encoded

// The Content-Security-Policy of a published page, for its <meta http-equiv> tag: nothing
// runs but the site's own script files, no inline script, no eval, nothing from elsewhere.
std::string_view PagePolicy();

}  // namespace tool
