// encode and decode: UTF-8 text to a scrambled article file and back.
//
// An article file is DOS text: each line is the displayed line written backwards, every
// character replaced by its stored byte, and ended by CR LF. The encoder checks the whole
// text before it writes anything, so a refused text leaves no output file; it names every
// character it cannot store. The decoder reads the file line by line as the loader does.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "articles/articles.h"
#include "articles/line_splitter.h"
#include "platform/cwi2.h"
#include "tools/conversions.h"
#include "tools/file_kinds.h"
#include "tools/problems.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr std::size_t kShownColumns = 80;
constexpr std::size_t kReadBytes = 255;  // the reader reads no more of a stored line
// The largest text encode reads: more than the reader's 32767 lines of 80 characters
// can take in any encoding.
constexpr std::uint64_t kMaxTextBytes = 16u << 20;
// decode gives a stored line whole up to this length, and says so beyond it.
constexpr std::size_t kMaxDecodedLine = 1u << 20;

// The article file for a UTF-8 text; every reason it cannot be one is counted, the first
// of each kind kept with its line and column (a column counts characters).
EncodedArticle EncodeText(std::string_view text, bool replace, std::string_view replace_hint) {
  EncodedArticle r;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  const auto& encode = articles::LineEncodingTable();
  std::size_t line_number = 0;
  std::string cwi;
  while (!text.empty()) {
    ++line_number;
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    const bool ended = lf != std::string_view::npos;
    text.remove_prefix(ended ? lf + 1 : text.size());
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF source
    cwi.clear();
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size();) {
      ++column;
      const std::size_t at = i;
      const std::optional<char32_t> cp = cwi2::DecodeUtf8(line, i);
      if (!cp) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "invalid UTF-8 (byte %02Xh)", static_cast<unsigned>(static_cast<unsigned char>(line[at])));
        r.problems.Add("utf-8", line_number, column, buf);
        i = at + 1;
        continue;
      }
      if (*cp == '\r') {
        r.problems.Add("cr", line_number, column, "a carriage return inside a line");
        continue;
      }
      const std::optional<std::uint8_t> byte = cwi2::FromUnicode(*cp);
      if (!byte) {
        const std::string_view instead = cwi2::StandIn(*cp);
        if (!instead.empty() && replace) {
          cwi += instead;
          ++r.replaced;
          continue;
        }
        r.problems.Add("cwi-2", line_number, column, cwi2::NotInCodePage(*cp, replace_hint));
        continue;
      }
      if (!articles::IsStorableCharacter(*byte)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "character %02Xh cannot be stored in an article", static_cast<unsigned>(*byte));
        r.problems.Add("unstorable", line_number, column, buf);
        continue;
      }
      cwi.push_back(static_cast<char>(*byte));
    }
    if (cwi.size() > kShownColumns)
      r.problems.Add("long line", line_number, 0,
                     "the line has " + std::to_string(cwi.size()) + " characters; the reader shows only " +
                         std::to_string(kShownColumns));
    if (r.problems.count() == 0) {
      for (std::size_t i = cwi.size(); i-- > 0;)
        r.article.push_back(static_cast<char>(encode[static_cast<std::uint8_t>(cwi[i])]));
      // A text without a final line end keeps that form, so decoding gives it back exactly.
      if (ended) r.article += "\r\n";
    }
  }
  if (line_number > static_cast<std::size_t>(articles::kMaxArticleLines))
    r.problems.Add("lines", 0, 0, "the text has " + std::to_string(line_number) + " lines; the reader reads at most " +
                                      std::to_string(articles::kMaxArticleLines));
  if (r.problems.count() != 0) r.article.clear();
  return r;
}

// Displayed CWI-2 to UTF-8. The two codes that would break the text's lines apart (0Ah,
// 0Dh) are written as their screen glyphs, as the reader shows them; on a terminal every
// control code is, so that no article can send the terminal a command.
void AppendShown(std::string& out, std::uint8_t ch, bool glyphs) {
  if (ch == '\n' || ch == '\r' || (glyphs && (ch < 0x20 || ch == 0x7F)))
    cwi2::AppendUtf8(out, cwi2::kGlyphs[ch]);
  else
    cwi2::AppendUtf8(out, cwi2::kToUnicode[ch]);
}

// The bytes the kind check looked at, then the rest of the input.
struct ArticleSource {
  Input* input;
  std::string head;
  std::size_t head_pos = 0;
  std::string error;
};

long ReadArticleBlock(void* source, std::span<std::uint8_t> into) {
  auto& s = *static_cast<ArticleSource*>(source);
  if (s.head_pos < s.head.size()) {
    const std::size_t n = std::min(into.size(), s.head.size() - s.head_pos);
    std::copy_n(s.head.data() + s.head_pos, n, into.data());
    s.head_pos += n;
    return static_cast<long>(n);
  }
  return s.input->Read(into, s.error);
}

}  // namespace

EncodedArticle EncodeArticleText(std::string_view text, bool replace, std::string_view replace_hint) {
  return EncodeText(text, replace, replace_hint);
}

int VerbEncode(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  const bool replace = args.TakeFlag("--replace");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("IN.txt and OUT.DAT are needed");
  const std::string& in_path = args.operands[0];
  const std::string& out_path = args.operands[1];
  const std::string in_name = in_path == "-" ? "standard input" : in_path;
  const std::string out_name = out_path == "-" ? "standard output" : out_path;
  std::string text, error;
  if (!ReadInput(in_path, kMaxTextBytes, text, error)) return Fail(in_name, error);
  if (const char* kind = PictureKind(text)) return Fail(in_name, std::string("this is ") + kind + ", not a text");
  const EncodedArticle r = EncodeText(text, replace, "--replace");
  for (const FileProblem& p : r.problems.shown()) {
    std::string where = p.line != 0 ? "line " + std::to_string(p.line) : std::string();
    if (p.column != 0) where += ", column " + std::to_string(p.column);
    Say(in_name, where.empty() ? p.reason : where + ": " + p.reason);
  }
  if (r.problems.hidden() != 0) Say(in_name, CountOf(r.problems.hidden(), "more problem") + " like those above not shown");
  if (r.problems.count() > 0)
    return Fail(in_name, CountOf(r.problems.count(), "problem") + "; nothing was written");
  if (!WriteOutput(out_path, r.article, error)) return Fail(out_name, error);
  if (r.replaced > 0)
    Say(in_name, CountOf(static_cast<std::size_t>(r.replaced), "character") + " replaced by their CWI-2 forms");
  return kExitOk;
}

int VerbDecode(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  const bool raw = args.TakeFlag("--raw");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.empty() || args.operands.size() > 2) return UsageError("IN.DAT is needed, and at most OUT.txt");
  const std::string& in_path = args.operands[0];
  const std::string out_path = args.operands.size() == 2 ? args.operands[1] : "-";
  const std::string out_name = out_path == "-" ? "standard output" : out_path;
  const std::string in_name = in_path == "-" ? "standard input" : in_path;

  Input input;
  ArticleSource source{&input, {}, 0, {}};
  std::string error;
  if (!input.Open(in_path, error)) return Fail(in_name, error);
  source.head.resize(kKindHeadBytes);
  const long got = input.ReadFull(std::span(reinterpret_cast<std::uint8_t*>(source.head.data()), source.head.size()), error);
  if (got < 0) return Fail(in_name, error);
  source.head.resize(static_cast<std::size_t>(got));
  if (const char* kind = PictureKind(source.head))
    return Fail(in_name, std::string("this is ") + kind + ", not an article file");

  Output out;
  if (!out.Open(out_path, error)) return Fail(out_name, error);
  const bool glyphs = !raw && out.IsTerminal();
  const auto& decode = articles::LineDecodingTable();
  articles::StoredLineReader lines(ReadArticleBlock, &source);
  // Only the part of the buffer a line fills is ever touched.
  const auto stored = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxDecodedLine);
  std::string text;
  std::size_t line_number = 0;
  while (!lines.AtEnd()) {
    ++line_number;
    std::size_t kept = 0;
    const std::size_t length = lines.ReadLine(std::span(stored.get(), kMaxDecodedLine), kept);
    for (std::size_t i = kept; i-- > 0;) AppendShown(text, decode[stored[i]], glyphs);
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (length > kept)
      Say(in_name, where + std::to_string(length) + " stored bytes; decoded are only the first " + std::to_string(kept));
    if (length > kReadBytes)
      Say(in_name, "warning: " + where + std::to_string(length) + " stored bytes; the reader reads only the first " +
                       std::to_string(kReadBytes));
    else if (length > kShownColumns)
      Say(in_name, "warning: " + where + std::to_string(length) + " characters; the reader shows only the first " +
                       std::to_string(kShownColumns));
    if (lines.line_ended()) text.push_back('\n');
    if (text.size() >= 65536) {
      if (!out.Write(text, error)) return Fail(out_name, error);
      text.clear();
    }
  }
  if (lines.failed()) return Fail(in_name, source.error);
  if (line_number > static_cast<std::size_t>(articles::kMaxArticleLines))
    Say(in_name, "warning: " + std::to_string(line_number) + " lines; the reader reads only the first " +
                     std::to_string(articles::kMaxArticleLines));
  if (!out.Write(text, error) || !out.Finish(error)) return Fail(out_name, error);
  return kExitOk;
}

}  // namespace tool
