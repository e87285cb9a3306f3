// The tool's verbs and the program around them: the verb list, --help, --version, and the
// last line of defence at each verb's boundary.
#include <cstdio>
#include <cstring>
#include <csignal>
#include <exception>
#include <new>
#include <string>

#include "tools/tool_io.h"
#include "tools/verbs.h"

#ifndef KV_VERSION
// The build can define this as a string literal, since --version prints it through %s; with no
// definition the output is "kelvarondis-tool 0".
#define KV_VERSION "0"
#endif

namespace tool {
namespace {

// RunTool looks a verb up here by exact name, and --help lists the rows in this order. The strings
// are printed as they stand: usage starts with the verb's own name, summary has no full stop
// because PrintVerbHelp adds one, and help brings its own line ends. A verb without further help
// needs "", not a null pointer, because the field goes to %s.
constexpr VerbInfo kVerbTable[] = {
    {"encode", "encode [--replace] IN.txt OUT.DAT", "UTF-8 text to a scrambled article file",
     "  Every character outside CWI-2 is reported (line, column, the character); the usual\n"
     "  typographic ones get a suggestion, and --replace applies the suggestions.\n",
     VerbEncode},
    {"decode", "decode [--raw] IN.DAT [OUT.txt]", "an article file back to UTF-8 text",
     "  Without OUT the text goes to standard output; to a terminal, control codes are shown\n"
     "  as their screen glyphs unless --raw is given.\n",
     VerbDecode},
    {"pcx", "pcx [--fit=contain|cover|stretch] IN.png OUT.PCX", "any PNG to a 320x200 256-colour PCX picture",
     "  The PNG is mapped onto the reader's 4:3 screen (a pixel of the PCX is 1.2 times as tall\n"
     "  as it is wide): contain (the default) letterboxes, cover fills and crops, stretch fills.\n",
     VerbPcx},
    {"png", "png [--aspect] IN.PCX OUT.png", "a PCX picture to PNG",
     "  320x200, one pixel for each of the machine's; --aspect writes the 4:3 picture the screen\n"
     "  shows (1600x1200, every pixel a sharp 5x6 block).\n",
     VerbPng},
    {"check", "check [--issue=ix|viii] DIR", "whether an issue directory holds every file, readable",
     "  Findings on standard output as PATH: error|warning: reason, then a summary.\n"
     "  The issue is told by its settings file or contents file; --issue overrides.\n",
     VerbCheck},
    {"export", "export [--issue=ix|viii] DIR OUT", "the issue as a static web site in OUT",
     "  Reports every problem check would, in the same form; broken files get a placeholder.\n",
     VerbExport},
    {"web", "web [--issue=ix|viii] [--intro] [--web-reader=DIR] DIR OUT",
     "the issue in OUT with the reader for the browser",
     "  OUT gets index.html, the reader's .js and .wasm, and DIR's files under issue/; upload it\n"
     "  to any static web host. The issue is told as check tells it (a new issue gets the reader\n"
     "  of any issue); --intro makes the intro's page. The reader comes from share/kelvarondis/web\n"
     "  (scripts/build-web.sh, cmake --install) or --web-reader. OUT must not exist or be empty.\n",
     VerbWeb},
    {"library", "library [--list=FILE] [--title=TEXT] [--web-reader=DIR] [--verbose] OUT [DIR...]",
     "many issues as one static site in OUT, with one search across them",
     "  OUT gets index.html (every issue with its cover and its numbers of articles and pictures),\n"
     "  search.html (one search across all issues), and each issue's pages as export makes them in\n"
     "  issues/NAME/, with the web reader in issues/NAME/web/ when it is installed (see web).\n"
     "  The issues are the DIRs, then the lines of --list (one directory a line, relative to the\n"
     "  list's folder; # starts a comment). Each issue is reported as export reports it; one that\n"
     "  cannot be read is left out (what was published of it before stays). Publishing again\n"
     "  rewrites only the issues that changed and the parts of the search they touch;\n"
     "  OUT/library/manifest.tsv keeps the hashes. --verbose names every file rewritten.\n",
     VerbLibrary},
    {"new", "new SRC", "a small example of an issue's source folder, to edit into a new issue",
     "  SRC (which must not exist yet) gets issue.toml, commented, with texts and pictures.\n", VerbNew},
    {"build", "build [--root=DIR] [--replace] SRC OUT", "the issue directory OUT made from the source folder SRC",
     "  SRC/issue.toml, every source and every place in OUT are checked first: every problem\n"
     "  is reported once, as SRC/issue.toml:LINE:COLUMN: error: reason or\n"
     "  SRC/texts/x.txt:LINE:COLUMN: error: reason (ten of a kind a file, then how many more),\n"
     "  then their count, and then nothing is written. Texts are encoded, PNGs converted,\n"
     "  other files copied, and the table of contents written as OUT/TARTALOM.TOC. No output\n"
     "  may replace a source. --replace (or replace = true in [build] in issue.toml) writes\n"
     "  typographic quotes, dashes and the ellipsis as encode --replace does. Sources must\n"
     "  lie in SRC, or in DIR with --root.\n",
     VerbBuild},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong, so that a mistake in a pipeline doesn't put the usage text among the data.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: kelvarondis-tool VERB [OPTIONS] ARGS...\n"
               "The editor's and archivist's tool of the Kelvarondis disk magazine.\n\nVerbs:\n");
  // Names are padded to ten columns; a longer name would not be cut, but would push its summary
  // out of line.
  for (const VerbInfo& v : kVerbTable) std::fprintf(out, "  %-10s %s\n", v.name, v.summary);
  std::fprintf(out,
               "\nkelvarondis-tool VERB --help shows a verb's arguments.\n"
               "kelvarondis-tool --version shows the version.\n"
               "Exit codes: 0 all is well, 1 a problem or a failure, 2 wrong usage.\n");
}

void PrintVerbHelp(const VerbInfo& v) {
  std::printf("Usage: kelvarondis-tool %s\n%s.\n%s", v.usage, v.summary, v.help);
}

}  // namespace

// The span refers to the static table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const VerbInfo> Verbs() { return kVerbTable; }

int RunTool(int argc, char** argv) {
  // A reader that goes away (a closed pipe) is a failed write, not the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  // With the signal ignored, a write beyond the file size limit fails with EFBIG, so a verb can
  // report it and clean up, as MakeSite does with its temporary folder.
  std::signal(SIGXFSZ, SIG_IGN);
  // No verb is known yet, so the name is empty and the usage general; a matching row replaces
  // both.
  SetVerb("", "VERB [OPTIONS] ARGS...");
  // A program can be started with an empty argument list, and argv[0] is then null.
  if (argc > 0) SetToolCommand(argv[0]);
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (verb == "--version") {
    std::printf("kelvarondis-tool %s\n", KV_VERSION);
    return kExitOk;
  }
  for (const VerbInfo& v : kVerbTable) {
    if (verb != v.name) continue;
    SetVerb(v.name, v.usage);
    // In "web DIR OUT" argc is 4 and args holds DIR and OUT; with the verb alone the range is
    // empty.
    const Args args(argv + 2, argv + argc);
    // Help is looked for in every position before the verb runs, so "web DIR OUT --help" writes no
    // site. After "--" the same word is left to the verb as an ordinary argument.
    for (const std::string& a : args) {
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        PrintVerbHelp(v);
        return kExitOk;
      }
    }
    try {
      const int rc = v.run(args);
      // Output is buffered, so a full disk or closed pipe may show only at this flush. It turns
      // success into failure, but a verb's own failure code is kept.
      if (std::fflush(stdout) != 0 && rc == kExitOk) return Fail("", "cannot write to standard output");
      return rc;
    } catch (const std::bad_alloc&) {
      // bad_alloc derives from std::exception, so its handler has to come first to be reached.
      return Fail("", "out of memory");
    } catch (const std::exception& e) {
      return Fail("", std::string("stopped: ") + e.what());
    } catch (...) {
      // Catches thrown values outside std::exception, which have no what() to quote; uncaught,
      // they would end the program through std::terminate.
      return Fail("", "stopped by an unexpected failure");
    }
  }
  // A matching row returns from inside the loop, so only an unmatched name gets here, including an
  // empty one or one in other letter case, such as "Web".
  Say("", "unknown verb '" + verb + "'");
  PrintUsage(stderr);
  return kExitUsage;
}

}  // namespace tool
