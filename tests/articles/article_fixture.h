// Shared by the article tests: stored forms of displayed text, and a fresh reader state
// on a scratch issue directory.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "platform/machine.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace arttest {

// The stored form of one displayed line: written backwards through the encoding table.
inline std::string Stored(std::string_view shown) {
  std::string s;
  for (std::size_t i = shown.size(); i-- > 0;)
    s.push_back(static_cast<char>(articles::LineEncodingTable()[static_cast<std::uint8_t>(shown[i])]));
  return s;
}

// An article file of `count` lines "Zeile N", each ended by CR LF.
inline std::string NumberedArticle(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += Stored("Zeile " + std::to_string(i)) + "\r\n";
  return s;
}

// A scratch directory of the running test, so tests run in parallel never share one.
inline std::string TestDir(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string id = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  for (char& c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  return kvtest::ScratchDir("articles/" + id + "/" + name);
}

// A fresh machine in colour mode with the default colours, the issue table, the decoding
// table and the filler line; the scratch directory `name` is the issue directory. The
// mouse driver is reset (present unless the config says otherwise) and its cursor shown.
inline std::string PrepareReader(const std::string& name, const std::string& script,
                                 pc::MachineConfig config = {}) {
  config.issue_dir = TestDir(name);
  kvtest::StartMachine(script, config);
  screen::SetAdapterFlag(screen::kAdapterColour);
  settings::Settings().screen_mode = settings::kModeColour;
  settings::BuildDefaultColours();
  issues::BuildIssueTable();
  articles::PrepareLineDecodingTable();
  articles::MakeFillerLine();
  articles::SetPrinterChannel(-1);
  screen::MouseReset();
  if (screen::MousePresent()) screen::ShowMouseCursor();
  return config.issue_dir;
}

// The characters of row `row`, columns first to last (1-based), as CWI-2 bytes.
inline std::string Cells(int row, int first, int last) {
  std::string chars;
  for (int k = first; k <= last; ++k) chars.push_back(static_cast<char>(screen::CharAt(row, k)));
  return chars;
}

}  // namespace arttest
