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
      "  M, m          monochrome display\n"
      "  S, s          colour display\n"
      "                Only the first argument counts, and only when the settings file\n"
      "                cannot be loaded; without a usable letter the reader asks.\n",
      true,
  };
  return launch::Run(argc, argv, info, &reader::ReaderMain);
}
