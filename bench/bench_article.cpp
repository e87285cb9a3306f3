// The article loader on a 100 000-line article against a plain std::getline loop over the
// same file. The loader reads through the machine's DOS files, decodes each line and keeps
// it in a line node; it stops at the article limit of 32767 lines, so the getline loop is
// measured over those same lines (and, for reference, over the whole file). Prints the
// time per line, the ratio (goal: the loader at least as fast) and the memory per line.
//   bench_article [benchmark options]
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "articles/articles.h"
#include "bench/bench_support.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFileLines = 100000;
std::string issue_dir;
std::string host_path;
const pc::PString<255> kDosName = pc::MakePString<255>("DAT\\HOSSZU.DAT");

// Lines of 20 to 79 characters of Hungarian-looking text, stored as the reader stores
// them, CR LF after each.
void WriteLongArticle() {
  issue_dir = (fs::temp_directory_path() / ("kv-bench-article-" + std::to_string(getpid()))).string();
  fs::create_directories(issue_dir + "/DAT");
  host_path = issue_dir + "/DAT/HOSSZU.DAT";
  const std::string letters = "aábcdeéfghiíjklmnoóöőpqrstuúüűvwxyz ,.AEIOU";
  std::mt19937 random(1994);
  std::string file;
  const auto& encode = articles::LineEncodingTable();
  for (int line = 0; line < kFileLines; ++line) {
    const int length = 20 + static_cast<int>(random() % 60);
    for (int k = 0; k < length; ++k)
      file.push_back(static_cast<char>(encode[static_cast<std::uint8_t>(letters[random() % letters.size()])]));
    file += "\r\n";
  }
  std::ofstream(host_path, std::ios::binary) << file;
}

void BM_ArticleLoader(benchmark::State& state) {
  for (auto _ : state) {
    articles::LoadArticleLines(kDosName);
    benchmark::DoNotOptimize(articles::ArticleLines().tail);
    state.PauseTiming();
    articles::FreeArticleLines();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ArticleLoader)->Unit(benchmark::kMillisecond)->UseRealTime();

void GetlineLoop(benchmark::State& state, int max_lines) {
  for (auto _ : state) {
    std::ifstream in(host_path, std::ios::binary);
    std::string line;
    int lines = 0;
    while (lines < max_lines && std::getline(in, line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
}
void BM_GetlineSameLines(benchmark::State& state) { GetlineLoop(state, articles::kMaxArticleLines); }
void BM_GetlineWholeFile(benchmark::State& state) { GetlineLoop(state, kFileLines); }
BENCHMARK(BM_GetlineSameLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetlineWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap bytes in use (malloc's own count) for the loaded article, per line.
double HeapBytesPerLine() {
  articles::FreeArticleLines();
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  articles::LoadArticleLines(kDosName);
  const std::size_t after = mallinfo2().uordblks;
  const double per_line = static_cast<double>(after - before) / articles::ArticleLines().count;
  articles::FreeArticleLines();
  return per_line;
}

}  // namespace

int main(int argc, char** argv) {
  WriteLongArticle();
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  pc::PowerOn(config);
  articles::LoadArticleLines(kDosName);
  const int loaded = articles::ArticleLines().count;
  articles::FreeArticleLines();

  kvbench::KeepingReporter reporter;
  const bool ran = kvbench::RunBenchmarks(argc, argv, reporter);
  const double memory = HeapBytesPerLine();
  std::error_code ec;
  fs::remove_all(issue_dir, ec);
  if (!ran) return 1;

  const double ours = reporter.NsPerIteration("BM_ArticleLoader/real_time") / loaded;
  const double plain = reporter.NsPerIteration("BM_GetlineSameLines/real_time") / loaded;
  const double whole = reporter.NsPerIteration("BM_GetlineWholeFile/real_time") / kFileLines;
  if (ours <= 0 || plain <= 0) return 1;
  std::printf("\nA %d-line article: the loader keeps %d lines (the article limit)\n", kFileLines, loaded);
  std::printf("loader %.1f ns per line, std::getline %.1f ns per line over the same lines (%.1f over the whole file)\n",
              ours, plain, whole);
  std::printf("ratio getline / loader: %.2fx (goal: at least 1x) %s\n", plain / ours, plain / ours >= 1 ? "MET" : "MISSED");
  std::printf("memory: %.1f heap bytes per line (a line node is %zu bytes)\n", memory, sizeof(articles::LineNode));
  return 0;
}
