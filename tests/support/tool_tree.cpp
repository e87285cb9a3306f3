#include "tests/support/tool_tree.h"

#include <fstream>
#include <iterator>

#include "articles/articles.h"
#include "tests/support/machine_fixture.h"

namespace fs = std::filesystem;

namespace tooltest {

std::string CopySampleIssue(const std::string& issue, const std::string& scratch_name) {
  const std::string dir = kvtest::ScratchDir(scratch_name) + "/" + issue;
  fs::copy(std::string(KV_BUILD_DIR) + "/" + issue, dir, fs::copy_options::recursive);
  return dir;
}

std::map<std::string, TreeEntry> SnapshotTree(const std::string& dir) {
  std::map<std::string, TreeEntry> tree;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    TreeEntry t;
    t.mtime = fs::last_write_time(e.path());
    if (e.is_regular_file()) t.bytes = kvtest::ReadFile(e.path().string());
    tree[fs::relative(e.path(), dir).string()] = t;
  }
  return tree;
}

std::string MakePcx(int line_length, int rows, int tail_bytes) {
  std::string pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[65] = 1;
  pcx[66] = static_cast<char>(line_length & 0xFF);
  pcx[67] = static_cast<char>(line_length >> 8);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < line_length; ++x) pcx.push_back(static_cast<char>((x + y) % 192));
  if (tail_bytes > 0) {
    pcx.push_back(0x0C);
    for (int i = 1; i < tail_bytes; ++i) pcx.push_back(static_cast<char>(i * 7));
  }
  return pcx;
}

std::string StoredLine(const std::string& cwi) {
  std::string s;
  for (std::size_t i = cwi.size(); i-- > 0;)
    s.push_back(static_cast<char>(articles::LineEncodingTable()[static_cast<unsigned char>(cwi[i])]));
  return s;
}

}  // namespace tooltest
