// No leaked byte: every article of the sample issue IX opened and closed (left with Esc,
// and stopped inside the viewer when the input runs out), and the picture series shown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "pictures/picture_show.h"
#include "platform/runtime.h"
#include "settings/settings.h"
#include "tests/support/machine_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define KV_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_LEAK_SANITIZER 1
#endif
#endif

#if KV_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#else
#include <malloc.h>

// Without the sanitizer, the bytes operator new has handed out and not yet taken back.
namespace {
std::atomic<long long> live_bytes{0};

void* CountedNew(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  live_bytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void CountedDelete(void* p) noexcept {
  if (p == nullptr) return;
  live_bytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
#endif

namespace {

const std::string kSampleIssue = std::string(KV_BUILD_DIR) + "/issue-ix";

void StartOnSampleIssue(const std::string& script) {
  pc::MachineConfig config;
  config.issue_dir = kSampleIssue;
  kvtest::StartMachine(script, config);
  issues::BuildIssueTable();
  settings::BuildDefaultColours();
  settings::Settings().screen_mode = settings::kModeColour;
  articles::PrepareLineDecodingTable();
  articles::MakeFillerLine();
}

bool IsArticle(std::uint8_t kind) {
  return kind == issues::kKindArticle || kind == issues::kKindArticleWithPicture ||
         kind == issues::kKindUnprintableArticle;
}

// The entries of the issue's articles, read from the table of contents.
std::vector<int> ArticleEntries() {
  StartOnSampleIssue("");
  std::vector<int> entries;
  for (int i = 1; i <= issues::kScannedEntries; ++i)
    if (IsArticle(issues::Entry(i).kind)) entries.push_back(i);
  return entries;
}

// Opens the article of `index` as the menu loop does, with `script` as the input; the
// exit code if the program stopped inside, else -1.
int OpenEntry(int index, const std::string& script) {
  StartOnSampleIssue(script);
  const issues::MenuEntry& entry = issues::Entry(index);
  pc::PString<255> name = pc::MakePString<255>(entry.target.view());
  const bool with_picture = entry.kind == issues::kKindArticleWithPicture;
  const bool printable = entry.kind != issues::kKindUnprintableArticle;
  return kvtest::RunUntilHalt([&] {
    if (with_picture) {
      articles::LoadAttachedPicture(entry.target);
      name.push_back('1');
    }
    articles::OpenArticle(name, static_cast<std::uint8_t>(index), printable, with_picture);
  });
}

// One round over every article and the picture series.
void OpenEverything(const std::vector<int>& entries) {
  for (int index : entries) {
    SCOPED_TRACE("entry " + std::to_string(index));
    // Read to the end and left with Esc; then stopped in the viewer when the keys run out.
    EXPECT_EQ(OpenEntry(index, "End PgUp Esc"), -1);
    EXPECT_EQ(articles::ArticleLines().head, nullptr);
    EXPECT_EQ(OpenEntry(index, "PgDn"), pc::kExitNoMoreInput);
    EXPECT_EQ(articles::ArticleLines().head, nullptr);
  }
  StartOnSampleIssue("");
  int series = 0;
  for (int i = 1; i <= issues::kScannedEntries && series == 0; ++i)
    if (issues::Entry(i).kind == issues::kKindPictureSeries) series = i;
  ASSERT_NE(series, 0) << "the sample issue has a picture series";
  const std::string first(issues::Entry(series).target.view());
  for (const std::string& name : {first, std::string("GFX\\GFX6.PCX"), std::string("GFX\\GFX7.PCX")}) {
    SCOPED_TRACE(name);
    StartOnSampleIssue("wait:40 Enter");
    EXPECT_EQ(kvtest::RunUntilHalt([&] { pictures::ShowPicture(pc::MakePString<255>(name), 1); }), -1);
  }
}

TEST(Leaks, OpeningAndClosingEveryArticleAndAPictureSeriesKeepsNoByte) {
  const std::vector<int> entries = ArticleEntries();
  ASSERT_GT(entries.size(), 30u) << "the sample issue's articles";
#if KV_LEAK_SANITIZER
  OpenEverything(entries);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaked bytes (report above)";
#else
  // The first round makes what lives for the whole run (the host, buffers that grow
  // once); the second must end with exactly the bytes it started with.
  OpenEverything(entries);
  const long long before = live_bytes.load();
  OpenEverything(entries);
  EXPECT_EQ(live_bytes.load() - before, 0) << "bytes still allocated after the second round";
#endif
}

}  // namespace
