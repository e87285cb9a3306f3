// kelvarondis-tool: the editor's and archivist's tool.
#include "tools/verbs.h"

int main(int argc, char** argv) { return tool::RunTool(argc, argv); }
