// encode and decode: UTF-8 text to a scrambled article file and back.
//
// An article file is DOS text: each line is the displayed line written backwards, every
// character replaced by its stored byte, and ended by CR LF. The encoder checks the whole
// text before it writes anything, so a refused text leaves no output file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "articles/articles.h"
#include "platform/cwi2.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr std::size_t kShownColumns = 80;
constexpr std::size_t kReadBytes = 255;  // the reader reads no more of a stored line

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Written aside and renamed into place, so a failed write leaves no half file.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temp;
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      error = "cannot write " + temp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// The number of UTF-8 characters in the first `bytes` bytes, plus one: a 1-based column.
std::size_t ColumnAt(std::string_view utf8, std::size_t bytes) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < bytes && i < utf8.size(); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// U+XXXX of the UTF-8 character that starts at `offset`.
std::string CodePointAt(std::string_view utf8, std::size_t offset) {
  std::size_t end = offset + 1;
  while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
  char32_t cp = 0;
  const auto lead = static_cast<unsigned char>(utf8[offset]);
  const std::size_t n = end - offset;
  if (n == 1) cp = lead;
  else if (n == 2 && (lead & 0xE0) == 0xC0) cp = lead & 0x1F;
  else if (n == 3 && (lead & 0xF0) == 0xE0) cp = lead & 0x0F;
  else if (n == 4 && (lead & 0xF8) == 0xF0) cp = lead & 0x07;
  else return "invalid UTF-8";
  for (std::size_t i = offset + 1; i < end; ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

struct EncodeFailure {
  std::size_t line = 0;
  std::size_t column = 0;  // 0: the whole line
  std::string what;
};

// The article file for a UTF-8 text, or the first reason it cannot be one.
std::optional<std::string> EncodeText(std::string_view text, EncodeFailure& failure) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  const auto& encode = articles::LineEncodingTable();
  std::string out;
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    const bool ended = lf != std::string_view::npos;
    text.remove_prefix(ended ? lf + 1 : text.size());
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF source
    failure.line = line_number;
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) {
      failure.column = ColumnAt(line, cr);
      failure.what = "a carriage return inside a line";
      return std::nullopt;
    }
    std::size_t bad = 0;
    const std::optional<std::string> cwi = cwi2::FromUtf8(line, &bad);
    if (!cwi) {
      failure.column = ColumnAt(line, bad);
      failure.what = CodePointAt(line, bad) + " is not a CWI-2 character";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < cwi->size(); ++i) {
      if (!articles::IsStorableCharacter(static_cast<std::uint8_t>((*cwi)[i]))) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "character %02Xh cannot be stored in an article",
                      static_cast<unsigned>(static_cast<std::uint8_t>((*cwi)[i])));
        failure.column = i + 1;
        failure.what = buf;
        return std::nullopt;
      }
    }
    if (cwi->size() > kShownColumns) {
      failure.column = 0;
      failure.what = "the line has " + std::to_string(cwi->size()) + " characters; the reader shows only " +
                     std::to_string(kShownColumns);
      return std::nullopt;
    }
    for (std::size_t i = cwi->size(); i-- > 0;)
      out.push_back(static_cast<char>(encode[static_cast<std::uint8_t>((*cwi)[i])]));
    // A text without a final line end keeps that form, so decoding gives it back exactly.
    if (ended) out += "\r\n";
  }
  if (line_number > static_cast<std::size_t>(articles::kMaxArticleLines)) {
    failure.line = 0;
    failure.what = "the text has " + std::to_string(line_number) + " lines; the reader reads at most " +
                   std::to_string(articles::kMaxArticleLines);
    return std::nullopt;
  }
  return out;
}

// Displayed CWI-2 to UTF-8. The two codes that would break the text's lines apart (0Ah,
// 0Dh) are written as their screen glyphs, as the reader shows them.
void AppendShown(std::string& out, std::uint8_t ch) {
  if (ch == '\n' || ch == '\r')
    cwi2::AppendUtf8(out, cwi2::kGlyphs[ch]);
  else
    cwi2::AppendUtf8(out, cwi2::kToUnicode[ch]);
}

// The text of an article file, by the reader's rules for DOS text: CR ends a line, a LF
// right after it belongs to the line end, Ctrl-Z ends the text. Lines are given whole;
// `warnings` names those the reader would cut.
std::string DecodeFile(std::string_view bytes, std::vector<std::string>& warnings) {
  const auto& decode = articles::LineDecodingTable();
  const std::size_t ctrl_z = bytes.find('\x1A');
  if (ctrl_z != std::string_view::npos) bytes = bytes.substr(0, ctrl_z);
  std::string out;
  std::size_t line_number = 0;
  while (!bytes.empty()) {
    ++line_number;
    const std::size_t cr = bytes.find('\r');
    const std::string_view stored = bytes.substr(0, cr);
    const bool ended = cr != std::string_view::npos;
    bytes.remove_prefix(ended ? cr + 1 : bytes.size());
    if (ended && !bytes.empty() && bytes.front() == '\n') bytes.remove_prefix(1);
    for (std::size_t i = stored.size(); i-- > 0;) AppendShown(out, decode[static_cast<std::uint8_t>(stored[i])]);
    if (stored.size() > kReadBytes)
      warnings.push_back("line " + std::to_string(line_number) + ": " + std::to_string(stored.size()) +
                         " stored bytes; the reader reads only the first " + std::to_string(kReadBytes));
    else if (stored.size() > kShownColumns)
      warnings.push_back("line " + std::to_string(line_number) + ": " + std::to_string(stored.size()) +
                         " characters; the reader shows only the first " + std::to_string(kShownColumns));
    if (ended) out.push_back('\n');
  }
  if (line_number > static_cast<std::size_t>(articles::kMaxArticleLines))
    warnings.push_back(std::to_string(line_number) + " lines; the reader reads only the first " +
                       std::to_string(articles::kMaxArticleLines));
  return out;
}

int Usage(const char* usage) {
  std::fprintf(stderr, "Usage: kelvarondis-tool %s\n", usage);
  return 2;
}

bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

int VerbEncode(const Args& args) {
  constexpr const char* kUsage = "encode IN.txt OUT.DAT";
  if (args.size() != 2 || LooksLikeOption(args[0]) || LooksLikeOption(args[1])) return Usage(kUsage);
  const std::optional<std::string> text = ReadWholeFile(args[0]);
  if (!text) {
    std::fprintf(stderr, "kelvarondis-tool: encode: cannot read %s\n", args[0].c_str());
    return 1;
  }
  EncodeFailure failure;
  const std::optional<std::string> article = EncodeText(*text, failure);
  if (!article) {
    if (failure.line == 0)
      std::fprintf(stderr, "kelvarondis-tool: encode: %s: %s\n", args[0].c_str(), failure.what.c_str());
    else if (failure.column == 0)
      std::fprintf(stderr, "kelvarondis-tool: encode: %s: line %zu: %s\n", args[0].c_str(), failure.line,
                   failure.what.c_str());
    else
      std::fprintf(stderr, "kelvarondis-tool: encode: %s: line %zu, column %zu: %s\n", args[0].c_str(),
                   failure.line, failure.column, failure.what.c_str());
    return 1;
  }
  std::string error;
  if (!WriteWholeFile(args[1], *article, error)) {
    std::fprintf(stderr, "kelvarondis-tool: encode: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int VerbDecode(const Args& args) {
  constexpr const char* kUsage = "decode IN.DAT [OUT.txt]";
  if (args.empty() || args.size() > 2) return Usage(kUsage);
  for (const std::string& a : args)
    if (LooksLikeOption(a)) return Usage(kUsage);
  const std::optional<std::string> bytes = ReadWholeFile(args[0]);
  if (!bytes) {
    std::fprintf(stderr, "kelvarondis-tool: decode: cannot read %s\n", args[0].c_str());
    return 1;
  }
  std::vector<std::string> warnings;
  const std::string text = DecodeFile(*bytes, warnings);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "kelvarondis-tool: decode: %s: warning: %s\n", args[0].c_str(), w.c_str());
  if (args.size() == 1) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "kelvarondis-tool: decode: cannot write to standard output\n");
      return 1;
    }
    return 0;
  }
  std::string error;
  if (!WriteWholeFile(args[1], text, error)) {
    std::fprintf(stderr, "kelvarondis-tool: decode: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace tool
