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

// The first indented code block of a section, a command a line, without the comments.
std::vector<std::string> FirstCodeBlock(const std::string& section) {
  std::vector<std::string> commands;
  std::istringstream in(section);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) != 0) {
      if (!commands.empty()) break;
      continue;
    }
    commands.push_back(std::regex_replace(line.substr(4), std::regex("\\s+#\\s.*$"), ""));
  }
  return commands;
}

TEST(Readme, MakingANewIssueRunsAsWritten) {
  const std::vector<std::string> commands = FirstCodeBlock(ReadmeSection("## Making a new issue"));
  ASSERT_GE(commands.size(), 5u);
  const std::string checkout = kvtest::ScratchDir("readme-checkout");
  fs::create_directory_symlink(KV_BUILD_DIR, checkout + "/build");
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
    const auto r = kvtest::RunProgram("/bin/sh", {"-c", "cd '" + checkout + "' && " + command}, 120000);
    EXPECT_EQ(r.exit_code, last ? 124 : 0) << r.out << r.err;
  }
  EXPECT_NE(kvtest::ReadFile(dump).find("Próbaszám X."), std::string::npos) << kvtest::ReadFile(dump);
  // Everything the steps made is in the folder git ignores.
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(checkout)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"build", "scratch"}));
  const std::string ignore = kvtest::ReadFile(std::string(KV_SOURCE_DIR) + "/.gitignore");
  EXPECT_NE(ignore.find("\n/scratch/\n"), std::string::npos);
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
