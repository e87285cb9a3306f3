// The verbs of kelvarondis-tool. Each verb gets its own arguments (after the verb) and
// returns the process exit code (tool_io.h: 0, 1 or 2); its messages follow tool_io.h.
//
// A new verb is one function declared here and one row in kVerbTable (verb_table.cpp).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;

struct VerbInfo {
  const char* name;
  const char* usage;    // the arguments, as "encode IN.txt OUT.DAT"
  const char* summary;  // one line for the verb list
  const char* help;     // more lines for "VERB --help" ("" for none)
  int (*run)(const Args& args);
};

// Every verb, in the order --help lists them.
std::span<const VerbInfo> Verbs();

// Runs the verb named by argv[1] as the program does: --help, --version, usage errors,
// and every exception caught at the verb's boundary. The process exit code.
int RunTool(int argc, char** argv);

int VerbEncode(const Args& args);  // encode IN.txt OUT.DAT
int VerbDecode(const Args& args);  // decode IN.DAT [OUT.txt]
int VerbPcx(const Args& args);     // pcx IN.png OUT.PCX
int VerbPng(const Args& args);     // png IN.PCX OUT.png
int VerbCheck(const Args& args);   // check DIR [--issue=ix|viii]
int VerbExport(const Args& args);  // export DIR OUT [--issue=ix|viii]
int VerbWeb(const Args& args);     // web [--issue=ix|viii] [--intro] DIR OUT (verb_web.cpp)
int VerbLibrary(const Args& args); // library [--list=FILE] OUT DIR... (verb_library.cpp)
int VerbNew(const Args& args);     // new SRC (verb_new.cpp)
int VerbBuild(const Args& args);   // build SRC OUT [--root=DIR] (verb_build.cpp)

// The web reader `web` copies: `given` (--web-reader) when not empty, else the installed
// one beside the tool; "" when there is none.
std::string FindWebReader(const std::string& given);

}  // namespace tool
