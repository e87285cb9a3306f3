// Bytes the terminal host writes for an article: the terminal writer fed the text screen
// of the sample issue's longest article as the viewer draws it, from a fresh terminal
// (the first page), then one line down, then a page down (20 lines). Per colour depth, in
// a terminal that erases in colour and knows ECH and REP (xterm's terminfo entry), and in
// one without them (GNU screen's).
// Prints the bytes and the ratio of a scrolled line to the first page; the writer's time
// for one scrolled line is the benchmark.
//   bench_tty_bytes [benchmark options]
#include <cstdio>
#include <string>

#include "articles/articles.h"
#include "bench/bench_support.h"
#include "hosts/tty/tty_abilities.h"
#include "hosts/tty/tty_frame.h"
#include "hosts/tty/tty_screen.h"
#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "settings/settings.h"
#include "screen/text_screen.h"

namespace {

constexpr std::int16_t kPageLines = 20;
int article_lines = 0;

// The viewer's screen at `top`: title line, the page, the status line and its position.
ttyhost::CellGrid ArticleScreen(std::int16_t top) {
  articles::DrawArticlePage(top);
  articles::DrawLinePosition(top, articles::ArticleLines().count);
  ttyhost::ScreenArea area;
  ttyhost::PlaceTextScreen(80, 25, area);
  ttyhost::CellGrid grid;
  ttyhost::ResetGrid(grid, 80, 25);
  ttyhost::CursorView cursor;
  ttyhost::DrawTextScreen(pc::Machine(), area, grid, cursor);
  return grid;
}

struct Figures {
  std::size_t first_page = 0;
  std::size_t one_line = 0;
  std::size_t one_page = 0;
};

Figures MeasureBytes(const ttyhost::TerminalAbilities& depth) {
  const ttyhost::CellGrid top1 = ArticleScreen(1), top2 = ArticleScreen(2), top22 = ArticleScreen(2 + kPageLines);
  const ttyhost::CursorView hidden;
  Figures f;
  ttyhost::WriterState state;
  std::string out;
  ttyhost::WriteFrame(top1, hidden, depth, state, out);
  f.first_page = out.size();
  out.clear();
  ttyhost::WriteFrame(top2, hidden, depth, state, out);
  f.one_line = out.size();
  out.clear();
  ttyhost::WriteFrame(top22, hidden, depth, state, out);
  f.one_page = out.size();
  return f;
}

// The writer's work for one line down and back up, the grids made beforehand.
void BM_WriteScrolledLine(benchmark::State& state) {
  const ttyhost::TerminalAbilities depth =
      ttyhost::AbilitiesFor(static_cast<ttyhost::ColourDepth>(state.range(0)), "xterm-256color", nullptr);
  const ttyhost::CellGrid top1 = ArticleScreen(1), top2 = ArticleScreen(2);
  const ttyhost::CursorView hidden;
  ttyhost::WriterState writer;
  std::string out;
  ttyhost::WriteFrame(top1, hidden, depth, writer, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    ttyhost::WriteFrame(top2, hidden, depth, writer, out);
    ttyhost::WriteFrame(top1, hidden, depth, writer, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteScrolledLine)
    ->Arg(static_cast<int>(ttyhost::ColourDepth::TrueColour))
    ->Arg(static_cast<int>(ttyhost::ColourDepth::Xterm256))
    ->Arg(static_cast<int>(ttyhost::ColourDepth::Ansi16))
    ->Unit(benchmark::kMicrosecond);

bool OpenLongestArticle() {
  pc::MachineConfig config;
  config.issue_dir = KV_SAMPLE_ISSUE;
  pc::PowerOn(config);
  issues::BuildIssueTable();
  settings::BuildDefaultColours();
  settings::Settings().screen_mode = settings::kModeColour;
  articles::PrepareLineDecodingTable();
  articles::MakeFillerLine();
  pc::PString<255> best;
  for (int i = 1; i <= issues::kScannedEntries; ++i) {
    const issues::MenuEntry& e = issues::Entry(i);
    if (e.kind != issues::kKindArticle && e.kind != issues::kKindUnprintableArticle) continue;
    const pc::PString<255> name = pc::MakePString<255>(e.target.view());
    articles::LoadArticleLines(name);
    if (articles::ArticleLines().count > article_lines) {
      article_lines = articles::ArticleLines().count;
      best = name;
    }
  }
  if (article_lines < 2 + kPageLines + 23) return false;
  articles::LoadArticleLines(best);
  pc::ClrScr();
  screen::DrawTitleLineLeft();
  articles::DrawStatusLine();
  std::printf("the article %.*s, %d lines\n", static_cast<int>(best.size()), reinterpret_cast<const char*>(best.chars.data()),
              article_lines);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenLongestArticle()) {
    std::fprintf(stderr, "bench_tty_bytes: the sample issue has no article long enough\n");
    return 1;
  }
  kvbench::KeepingReporter reporter;
  if (!kvbench::RunBenchmarks(argc, argv, reporter)) return 1;
  std::printf("\nBytes the terminal writer sends for an article page (80x25 terminal):\n");
  std::printf("%-24s %12s %14s %14s %10s\n", "colours", "first page", "one line down", "a page down", "line/page");
  const struct {
    ttyhost::ColourDepth depth;
    const char* term;
    const char* name;
  } depths[] = {{ttyhost::ColourDepth::TrueColour, "xterm-256color", "24-bit"},
                {ttyhost::ColourDepth::Xterm256, "xterm-256color", "256"},
                {ttyhost::ColourDepth::Ansi16, "xterm-256color", "16"},
                {ttyhost::ColourDepth::TrueColour, "screen", "24-bit, no bce/ECH/REP"},
                {ttyhost::ColourDepth::Ansi16, "screen", "16, no bce/ECH/REP"}};
  for (const auto& d : depths) {
    const Figures f = MeasureBytes(ttyhost::AbilitiesFor(d.depth, d.term, nullptr));
    std::printf("%-24s %12zu %14zu %14zu %9.2f%%\n", d.name, f.first_page, f.one_line, f.one_page,
                100.0 * static_cast<double>(f.one_line) / static_cast<double>(f.first_page));
  }
  return 0;
}
