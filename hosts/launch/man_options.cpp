// Build-time: a man page from its template, the OPTIONS section's list made from the
// option table, so the page lists exactly what --help does.
//   kv_man_options reader|intro TEMPLATE OUTPUT
// The template's line "@OPTIONS@" becomes the list.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/launch/options.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kv_man_options reader|intro TEMPLATE OUTPUT\n");
    return 2;
  }
  const std::string which = argv[1];
  unsigned program = 0;
  if (which == "reader") program = launch::kReaderProgram;
  else if (which == "intro") program = launch::kIntroProgram;
  else {
    std::fprintf(stderr, "kv_man_options: no program %s\n", argv[1]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "kv_man_options: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string page = text.str();
  const std::string mark = "@OPTIONS@\n";
  const std::size_t at = page.find(mark);
  if (at == std::string::npos) {
    std::fprintf(stderr, "kv_man_options: %s has no @OPTIONS@ line\n", argv[2]);
    return 1;
  }
  page.replace(at, mark.size(), cli::ManOptions(launch::OptionTable(), program));
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "kv_man_options: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
