// kelvarondis-tool: the editor's and archivist's tool.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/verbs.h"

namespace {

struct Verb {
  const char* name;
  const char* usage;
  int (*run)(const tool::Args&);
};

constexpr Verb kVerbs[] = {
    {"encode", "encode IN.txt OUT.DAT     UTF-8 text to a scrambled article file", tool::VerbEncode},
    {"decode", "decode IN.DAT [OUT.txt]   an article file back to UTF-8 text", tool::VerbDecode},
    {"pcx", "pcx IN.png OUT.PCX        any PNG to a 320x200 256-colour PCX picture", tool::VerbPcx},
    {"png", "png IN.PCX OUT.png        a PCX picture to PNG", tool::VerbPng},
    {"check", "check DIR [--issue=ix|viii]\n"
              "                            whether an issue directory holds every file, readable\n"
              "                            (exit code 0 all is well, 1 problems, 2 usage)", tool::VerbCheck},
    {"export", "export DIR OUT [--issue=ix|viii]\n"
               "                            the issue as a static web site in OUT", tool::VerbExport},
    {"web", "web DIR OUT [--issue=ix|viii] [--intro] [--web-reader=DIR]\n"
            "                            the issue in OUT with the reader for the browser", tool::VerbWeb},
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "Usage: kelvarondis-tool VERB ARGS...\n\nVerbs:\n");
  for (const Verb& v : kVerbs) std::fprintf(out, "  %s\n", v.usage);
  std::fprintf(out, "\nkelvarondis-tool --help shows this text.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    PrintUsage(stdout);
    return 0;
  }
  tool::Args args(argv + 2, argv + argc);
  for (const Verb& v : kVerbs)
    if (verb == v.name) return v.run(args);
  std::fprintf(stderr, "kelvarondis-tool: unknown verb '%s'\n", verb.c_str());
  PrintUsage(stderr);
  return 2;
}
