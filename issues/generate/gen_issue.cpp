// kv_gen_issue: an issue's compiled-in data generated from its issue.toml at build time.
//
//   kv_gen_issue ISSUE.toml NAMESPACE HEADER.h [CONTENTS.TOC]
//
// writes HEADER.h, the rows, texts, title pictures and parent changes as constants in
// namespace issues::NAMESPACE (issues/compiled_issue.cpp turns them into the build's
// table), and CONTENTS.TOC, the same table of contents as the issue directory's contents
// file. Problems are reported as ISSUE.toml:LINE: error: reason, and nothing is written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "issues/contents.h"
#include "issues/source.h"
#include "platform/cwi2.h"

namespace {

// A CWI-2 text as the UTF-8 literal of a _cwi text.
std::string CwiLiteral(std::string_view cwi) {
  std::string out = "\"";
  for (char c : cwi2::ToUtf8(cwi)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"_cwi";
}

// Bytes as a plain string literal, octal escapes for anything but printable ASCII.
std::string ByteLiteral(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    }
  }
  return out + "\"";
}

std::string Header(const issues::IssueContents& c, const std::string& ns, const std::string& from) {
  std::string h;
  h += "// Generated at build time by kv_gen_issue from " + from + "; edit that file instead.\n";
  h += "#pragma once\n\n#include <array>\n#include <string_view>\n\n#include \"issues/issue_data.h\"\n";
  h += "#include \"issues/issue_table.h\"\n\nnamespace issues::" + ns + " {\n\n";
  h += "inline constexpr auto kName = " + CwiLiteral(c.name) + ";\n";
  h += "inline constexpr auto kBackdrop = " + CwiLiteral(c.backdrop) + ";\n";
  h += "inline constexpr auto kBackdropAlt = " + CwiLiteral(c.backdrop_alt) + ";\n";
  h += "inline constexpr auto kSettingsFile = " + CwiLiteral(c.settings_file) + ";\n";
  h += std::string("inline constexpr bool kHasPictures = ") + (c.has_pictures ? "true" : "false") + ";\n";
  h += "inline constexpr std::array<TitlePictureRow, " + std::to_string(c.title_pictures.size()) +
       "> kTitlePictures = {{\n";
  for (const issues::TitlePicture& p : c.title_pictures)
    h += "    {std::string_view(" + ByteLiteral(p.file) + "), " + std::to_string(p.percent) + "},\n";
  h += "}};\n";
  // Only the parents that differ from the default rule (every menu 1, menu 1 none).
  const auto defaults = issues::DefaultParents();
  std::string parents;
  int changed = 0;
  for (int menu = 1; menu <= issues::kContentsMenus; ++menu)
    if (c.parents[menu - 1] != defaults[menu - 1]) {
      parents += "    {" + std::to_string(menu) + ", " + std::to_string(c.parents[menu - 1]) + "},\n";
      ++changed;
    }
  h += "inline constexpr std::array<ParentRow, " + std::to_string(changed) + "> kParents = {{\n" + parents + "}};\n";
  h += "inline constexpr std::array<IssueRow, " + std::to_string(c.entries.size()) + "> kRows = {{\n";
  for (const issues::ContentsEntry& e : c.entries)
    h += "    {" + std::to_string(e.index) + ", " + std::to_string(e.kind) + ", Title(" + CwiLiteral(e.title) +
         "), Target(" + CwiLiteral(e.target) + "), " + std::to_string(e.menu) + "},\n";
  h += "}};\n\n}  // namespace issues::" + ns + "\n";
  return h;
}

// Written aside and renamed into place; an unchanged file is left alone, so nothing that
// includes it is built again.
bool WriteIfChanged(const std::string& path, const std::string& bytes) {
  {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), {}) == bytes) return true;
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "Usage: kv_gen_issue ISSUE.toml NAMESPACE HEADER.h [CONTENTS.TOC]\n");
    return 2;
  }
  const std::string from = argv[1];
  std::ifstream in(from, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::fprintf(stderr, "kv_gen_issue: %s: cannot read\n", from.c_str());
    return 1;
  }
  const issues::SourceResult result = issues::ReadIssueSource(text);
  for (const issues::SourceProblem& p : result.problems)
    std::fprintf(stderr, "%s:%d:%d: error: %s\n", from.c_str(), p.at.line, p.at.column, p.reason.c_str());
  if (!result.contents) return 1;
  const issues::IssueContents& contents = *result.contents;
  if (!WriteIfChanged(argv[3], Header(contents, argv[2], (std::filesystem::path(from).parent_path().filename() / "issue.toml").string()))) {
    std::fprintf(stderr, "kv_gen_issue: %s: cannot write\n", argv[3]);
    return 1;
  }
  if (argc == 5) {
    const std::vector<std::uint8_t> toc = issues::WriteContents(contents);
    if (!WriteIfChanged(argv[4], std::string(toc.begin(), toc.end()))) {
      std::fprintf(stderr, "kv_gen_issue: %s: cannot write\n", argv[4]);
      return 1;
    }
  }
  return 0;
}
