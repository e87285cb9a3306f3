// The verbs of kelvarondis-tool. Each verb gets its own arguments (after the verb) and
// returns the process exit code; messages go to standard error.
#pragma once

#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;

int VerbEncode(const Args& args);  // encode IN.txt OUT.DAT
int VerbDecode(const Args& args);  // decode IN.DAT [OUT.txt]
int VerbPcx(const Args& args);     // pcx IN.png OUT.PCX
int VerbPng(const Args& args);     // png IN.PCX OUT.png
int VerbCheck(const Args& args);   // check DIR [--issue=ix|viii]
int VerbExport(const Args& args);  // export DIR OUT [--issue=ix|viii]
int VerbWeb(const Args& args);     // web DIR OUT [--issue=ix|viii] [--intro] (verb_web.cpp)

}  // namespace tool
