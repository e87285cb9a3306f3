// What the README tells a newcomer, taken from the README itself so that the two cannot
// drift apart: "Making a new issue" run command by command, as written, in a scratch copy
// of the checkout (its build/ is this build tree), and the fuzzing table against the fuzz
// targets the build defines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadmeSection(const std::string& heading) {
  const std::string readme = kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/README.md");
  const std::size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  const std::size_t end = readme.find("\n## ", start + heading.size() + 2);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The first indented code block of a section, a command a line (a line ending in a
// backslash goes on in the next), without the comments and comment lines.
std::vector<std::string> FirstCodeBlock(const std::string& section) {
  std::vector<std::string> commands;
  std::istringstream in(section);
  std::string line;
  bool in_block = false, continued = false;
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) != 0) {
      if (in_block) break;
      continue;
    }
    in_block = true;
    std::string command = std::regex_replace(line.substr(4), std::regex("(^|\\s+)#\\s.*$"), "");
    if (command.empty()) continue;
    if (continued) commands.back() += command;
    else commands.push_back(command);
    continued = !commands.back().empty() && commands.back().back() == '\\';
    if (continued) commands.back().pop_back();
  }
  return commands;
}

// A scratch copy of the checkout as the README's commands see it: build/ is this build tree.
std::string ScratchCheckout(const std::string& name) {
  const std::string checkout = kvtest::ScratchDir(name);
  fs::create_directory_symlink(KV_BUILD_DIR, checkout + "/build");
  return checkout;
}

kvtest::ProgramResult RunInCheckout(const std::string& checkout, const std::string& command) {
  return kvtest::RunProgram("/bin/sh", {"-c", "cd '" + checkout + "' && " + command}, 120000);
}

// What a run left in the checkout besides build/: only the folder git ignores.
void ExpectOnlyScratch(const std::string& checkout) {
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(checkout)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"build", "scratch"}));
  const std::string ignore = kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/.gitignore");
  EXPECT_NE(ignore.find("\n/scratch/\n"), std::string::npos);
}

TEST(Readme, MakingANewIssueRunsAsWritten) {
  const std::vector<std::string> commands = FirstCodeBlock(ReadmeSection("## Making a new issue"));
  ASSERT_GE(commands.size(), 5u);
  const std::string checkout = ScratchCheckout("readme-checkout");
  // The editor of step 2: the title line changed in issue.toml, the texts looked at.
  const std::string tools = kvtest::ScratchDir("readme-editor");
  const std::string editor = tools + "/editor";
  kvtest::WriteFile(editor,
                    "#!/bin/sh\n"
                    "case \"$1\" in */issue.toml) ;; *) exit 3 ;; esac\n"
                    "[ $# -ge 2 ] || exit 4\n"
                    "for f in \"$@\"; do [ -f \"$f\" ] || exit 5; done\n"
                    "sed -i 's/^title_line = .*/title_line = \"Próbaszám X.\"/' \"$1\"\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  setenv("EDITOR", editor.c_str(), 1);
  unsetenv("VISUAL");
  unsetenv("SELECTED_EDITOR");
  setenv("HOME", tools.c_str(), 1);

  const std::string dump = tools + "/read.txt";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::string command = commands[i];
    const bool last = i + 1 == commands.size();
    // The reader of the last step runs headless and shows its root menu.
    if (last) command += " --host=headless s --keys='wait:30 Space wait:30' --dump=" + dump;
    SCOPED_TRACE(command);
    const auto r = RunInCheckout(checkout, command);
    EXPECT_EQ(r.exit_code, last ? 124 : 0) << r.out << r.err;
  }
  EXPECT_NE(kvtest::ReadFile(dump).find("Próbaszám X."), std::string::npos) << kvtest::ReadFile(dump);
  ExpectOnlyScratch(checkout);
}

// The batch screenshots, as written: each run ends as the README says (124 where the
// script is used up in a menu, 0 for the one that leaves), and writes its picture.
TEST(Readme, BatchScreenshotsRunAsWritten) {
  const std::vector<std::string> commands = FirstCodeBlock(ReadmeSection("### Screenshots in batch"));
  ASSERT_GE(commands.size(), 5u);
  const std::string checkout = ScratchCheckout("readme-shots");
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const auto r = RunInCheckout(checkout, command);
    int expected = 124;  // the script used up while the reader waits in a menu
    if (command.rfind("mkdir ", 0) == 0 || command.find(" Esc Esc\"") != std::string::npos) expected = 0;
    EXPECT_EQ(r.exit_code, expected) << r.err;
  }
  for (const char* shot : {"root.png", "page.png", "stories.png", "fade.png"})
    EXPECT_TRUE(fs::is_regular_file(checkout + "/scratch/" + shot)) << shot;
  ExpectOnlyScratch(checkout);
}

TEST(Readme, FuzzingTableNamesEveryTarget) {
  std::set<std::string> targets, listed;
  const std::string cmake = kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/fuzz/CMakeLists.txt");
  const std::regex add("\nkv_add_fuzzer\\((\\w+)");
  for (auto m = std::sregex_iterator(cmake.begin(), cmake.end(), add); m != std::sregex_iterator(); ++m)
    targets.insert((*m)[1]);
  const std::string section = ReadmeSection("### Fuzzing");
  const std::regex row("\n\\| `(fuzz_\\w+)` \\|");
  for (auto m = std::sregex_iterator(section.begin(), section.end(), row); m != std::sregex_iterator(); ++m)
    listed.insert((*m)[1]);
  EXPECT_FALSE(targets.empty());
  EXPECT_EQ(listed, targets);
}

}  // namespace
