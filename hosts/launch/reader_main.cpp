// The reader's entry, built once per issue: the launch layer around the reader shell.
#include "hosts/launch/launch.h"
#include "reader/reader_shell.h"

int main(int argc, char** argv) {
  const launch::ProgramInfo info{
      KV_PROGRAM_NAME,
      KV_PROGRAM_TITLE,
      KV_DOS_NAME,
      KV_SAMPLE_ISSUE,
      KV_PROGRAM_SUMMARY,
      reader::kModeLetterHelp,
      true,
  };
  return launch::Run(argc, argv, info, &reader::ReaderMain);
}
