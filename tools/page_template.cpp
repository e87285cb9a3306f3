#include "tools/page_template.h"

#include <cstdio>
#include <stdexcept>

namespace tool {

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  char buf[8];
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
      // "<" and ">" so that neither "</script>" nor "<!--" changes how the script is read.
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else if (u == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";  // line ends to older scripts
      i += 2;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string UrlPath(std::string_view path) {
  std::string out;
  char buf[4];
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~' || c == '/' || c == '#';
    if (safe) {
      out += c;
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    }
  }
  // A relative path never starts a scheme ("javascript:"): ":" is encoded above.
  return out;
}

std::string FillPage(std::string_view page_template, std::initializer_list<PageValue> values) {
  std::string out;
  out.reserve(page_template.size() * 2);
  std::size_t at = 0;
  while (at < page_template.size()) {
    const std::size_t open = page_template.find('@', at);
    if (open == std::string_view::npos) {
      out.append(page_template.substr(at));
      break;
    }
    out.append(page_template.substr(at, open - at));
    const std::size_t close = page_template.find('@', open + 1);
    if (close == std::string_view::npos) throw std::logic_error("page template: an unclosed @");
    const std::string_view name = page_template.substr(open + 1, close - open - 1);
    at = close + 1;
    if (name.empty()) {
      out += '@';
      continue;
    }
    const PageValue* found = nullptr;
    for (const PageValue& v : values)
      if (v.name == name) found = &v;
    if (found == nullptr) throw std::logic_error("page template: no value for @" + std::string(name) + "@");
    switch (found->context) {
      case PageContext::Text:
      case PageContext::Attribute: out += HtmlText(found->value); break;
      case PageContext::ScriptJson: out += JsonString(found->value); break;
      case PageContext::Url: out += HtmlText(UrlPath(found->value)); break;
      case PageContext::Markup: out.append(found->value); break;
    }
  }
  return out;
}

std::string_view PagePolicy() {
  // 'self' is the site's folder on any static host, and from the disk the folder's files
  // too (Chromium and Firefox). Styles come only from the style sheet: no style attribute.
  // connect-src 'self' lets a page's own folder be fetched (a crawler's robots.txt).
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self'; "
         "connect-src 'self'; base-uri 'none'; form-action 'none'";
}

}  // namespace tool
