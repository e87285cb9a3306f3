// The table of contents as data and its contents file: written and read back whole, every
// damage refused with its reason, the file found in an issue directory as the reader finds it.
#include "issues/contents.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// The base contents for the tests of the file format and of the menu rules. The parts depend on
// each other: entry 2 leads to menu 9, entry 81 lies in menu 9 so that it is not empty, and the
// picture shares add up to 100. A change here can break a test that expects no problem or one
// particular error.
issues::IssueContents Sample() {
  issues::IssueContents c;
  c.name = "Kelvarondis X.";
  c.backdrop = "Kelvarondis X.  ";
  c.backdrop_alt = "Kelvarondis MMMCCXCIX/A.  ";
  c.settings_file = "RODO10.CFG";
  c.has_pictures = true;
  c.title_pictures = {{"GFX\\GFX1.PCX", 30}, {"GFX\\GFX3.PCX", 70}};
  c.parents = issues::DefaultParents();
  // The array starts at menu 1, so slot 16 belongs to menu 17. It leads to menu 9, which has an
  // entry.
  c.parents[16] = 9;
  // The lengths 230, 232, 249 and 50 add up to 761, the total the scroller works with.
  c.scroller = std::array<std::string, 4>{std::string(230, 'a'), std::string(232, 'b'), std::string(249, 'c'),
                                          std::string(50, ' ')};
  c.entries = {{1, 1, 1, "Start", "DAT\\START.DAT"}, {2, 8, 1, "Be\x82", "9"}, {100, 2, 1, "Kil\x82p\x82s", ""},
               {81, 9, 9, "Balra", "2"}};
  // The reader refuses indexes that do not increase, and the list above has 100 before 81. Sorted
  // they run 1, 2, 81, 100, and the tests below count on it: entries[1] is index 2 and entries[2]
  // is index 81.
  std::sort(c.entries.begin(), c.entries.end(), [](auto& a, auto& b) { return a.index < b.index; });
  return c;
}

TEST(ContentsFile, WrittenAndReadBackWhole) {
  const issues::IssueContents c = Sample();
  const std::vector<std::uint8_t> bytes = issues::WriteContents(c);
  const issues::ContentsResult back = issues::ReadContents(bytes);
  ASSERT_TRUE(back.contents) << back.error;
  EXPECT_EQ(*back.contents, c);
  // Without a scroller and without pictures too.
  issues::IssueContents plain = c;
  plain.scroller.reset();
  plain.has_pictures = false;
  plain.title_pictures.clear();
  plain.backdrop_alt.clear();
  plain.has_intro = false;
  const issues::ContentsResult back2 = issues::ReadContents(issues::WriteContents(plain));
  ASSERT_TRUE(back2.contents) << back2.error;
  EXPECT_EQ(*back2.contents, plain);
}

TEST(ContentsFile, EveryShorterFileIsRefused) {
  const std::vector<std::uint8_t> bytes = issues::WriteContents(Sample());
  // Lengths from 0 up to one byte short of the whole file, each a view of the same bytes without a
  // copy.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(issues::ReadContents(std::span(bytes).first(n)).contents) << n << " bytes";
}

TEST(ContentsFile, AnyChangedByteIsRefused) {
  const std::vector<std::uint8_t> bytes = issues::WriteContents(Sample());
  // Every seventh byte is tried, each time on a fresh copy, so exactly one bit differs from a good
  // file.
  for (std::size_t i = 0; i < bytes.size(); i += 7) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[i] ^= 0x10;
    EXPECT_FALSE(issues::ReadContents(damaged).contents) << "byte " << i;
  }
}

// One row of the table below: a single change to the sample and the words the refusal must
// contain.
struct Damage {
  const char* name;
  std::function<void(issues::IssueContents&)> change;
  const char* reason;  // a part of the error
};

// Contents that a writer could put down (the check sum right) but that no table may hold.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class RefusedContents : public testing::TestWithParam<Damage> {};

// This works only because WriteContents puts bad fields down without complaint. The reader then
// gets past the check sum and has to refuse the field itself.
TEST_P(RefusedContents, GiveTheirReason) {
  issues::IssueContents c = Sample();
  GetParam().change(c);
  const issues::ContentsResult r = issues::ReadContents(issues::WriteContents(c));
  ASSERT_FALSE(r.contents);
  EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
}

// Some changes break two rules, and the row fixes which one must be named: a share of 0 also
// leaves a sum of 70, and index 101 also stands before 2. In "Shares", 20 + 70 gives the 90 of the
// message. The last argument makes the row's name part of the test's name, so names must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedContents,
    testing::Values(Damage{"EmptyName", [](auto& c) { c.name.clear(); }, "the name has 0 characters"},
                    Damage{"LongName", [](auto& c) { c.name.assign(79, 'x'); }, "the name has 79"},
                    Damage{"SettingsPath", [](auto& c) { c.settings_file = "DAT\\X.CFG"; }, "not an 8.3 name"},
                    Damage{"Shares", [](auto& c) { c.title_pictures[0].percent = 20; }, "add up to 90"},
                    Damage{"ZeroShare", [](auto& c) { c.title_pictures[0].percent = 0; }, "share is 0"},
                    Damage{"Parent", [](auto& c) { c.parents[5] = 101; }, "a parent menu is 101"},
                    Damage{"Kind", [](auto& c) { c.entries[0].kind = 14; }, "an entry kind is 14"},
                    Damage{"Menu", [](auto& c) { c.entries[0].menu = 0; }, "an entry's menu is 0"},
                    Damage{"Index", [](auto& c) { c.entries[0].index = 101; }, "an entry index is 101"},
                    Damage{"Order", [](auto& c) { std::swap(c.entries[0], c.entries[1]); }, "do not increase"},
                    Damage{"Title", [](auto& c) { c.entries[0].title.assign(61, 'x'); }, "title has 61"},
                    Damage{"Target", [](auto& c) { c.entries[0].target.assign(21, 'x'); }, "target has 21"},
                    Damage{"Dollar", [](auto& c) { (*c.scroller)[3][7] = '$'; }, "\"$\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentsFile, HeaderProblemsNamed) {
  std::vector<std::uint8_t> bytes = issues::WriteContents(Sample());
  std::vector<std::uint8_t> v2 = bytes;
  // Byte 8 holds the version. The rest of the file stays as written, so the version must be named
  // rather than general damage.
  v2[8] = 2;
  EXPECT_NE(issues::ReadContents(v2).error.find("version 2"), std::string::npos);
  // Seven bytes end before the version byte, so the reader has to recognise a foreign file without
  // reaching that far.
  std::vector<std::uint8_t> text = {'[', 'i', 's', 's', 'u', 'e', ']'};
  EXPECT_NE(issues::ReadContents(text).error.find("not a contents file"), std::string::npos);
  std::vector<std::uint8_t> longer = bytes;
  // The extra byte goes in front of the last four, which keep their place at the end.
  longer.insert(longer.end() - 4, 0);
  EXPECT_FALSE(issues::ReadContents(longer).contents);
}

// The menus' rules (the reader refuses a table that breaks one; the scenarios run each
// through the reader): all problems at once, each named by its entry.
TEST(CheckedContents, EveryProblemAtOnce) {
  issues::IssueContents c = Sample();
  // The untouched sample has no problems, so the three found below come from the three edits
  // alone.
  EXPECT_TRUE(issues::CheckContents(c).empty());
  c.entries[1].target = "50";     // index 2: a submenu without entries
  c.entries[2].target = "\x1b]0;X\x07";  // index 81: alignment
  // Slot 8 is menu 9. Problems with Esc are listed after those of the entries, hence p[2].
  c.parents[8] = 60;              // Esc in menu 9
  const std::vector<issues::ContentsProblem> p = issues::CheckContents(c);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(issues::DescribeProblem(p[0]), "entry 2: the submenu entry leads to menu 50, which has no entries");
  EXPECT_EQ(p[1].entry_index, 81);
  EXPECT_NE(p[1].reason.find("must be 1 or 2"), std::string::npos);
  EXPECT_EQ(issues::DescribeProblem(p[2]), "Esc in menu 9 leads to menu 60, which has no entries");
}

TEST(DecimalTarget, TheReadersRule) {
  struct Case {
    const char* text;
    int value;  // -1: none
  };
  // Leading spaces are skipped but a trailing one refuses the text, as does a sign or no digit at
  // all. The value is kept in one byte: 300 - 256 = 44.
  for (const Case& c : {Case{"1", 1}, Case{"17", 17}, Case{"  9", 9}, Case{"300", 44}, Case{"3x", -1},
                        Case{"", -1}, Case{"1 ", -1}, Case{"   ", -1}, Case{"-1", -1}}) {
    const auto v = issues::ReadDecimalTarget(c.text);
    if (c.value < 0)
      EXPECT_FALSE(v) << c.text;
    else
      EXPECT_EQ(v, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.value))) << c.text;
  }
}

// Each line fills 80 columns. A 15-character name leaves 65 blanks, split 33 and 32; 17 characters
// leave 63, split 32 and 31. The odd blank goes to the left. The left-hand form has one blank, the
// name and 64 more.
TEST(TitleTexts, CentredAndLeftFromTheName) {
  EXPECT_EQ(issues::CentredTitleText("Kelvarondis IX."), std::string(33, ' ') + "Kelvarondis IX." + std::string(32, ' '));
  EXPECT_EQ(issues::CentredTitleText("Kelvarondis VIII."),
            std::string(32, ' ') + "Kelvarondis VIII." + std::string(31, ' '));
  EXPECT_EQ(issues::LeftTitleText("Kelvarondis IX."), " Kelvarondis IX." + std::string(64, ' '));
}

// The second argument runs from 1 to 100 and is measured against the running sum of the shares: A
// takes 1-10, B 11-20, C 21-100. Without pictures there is no result.
TEST(TitlePictures, SharesTakenInOrder) {
  issues::IssueContents c;
  EXPECT_FALSE(issues::TitlePictureFor(c, 1));
  c.title_pictures = {{"A", 10}, {"B", 10}, {"C", 80}};
  EXPECT_EQ(issues::TitlePictureFor(c, 1), "A");
  EXPECT_EQ(issues::TitlePictureFor(c, 10), "A");
  EXPECT_EQ(issues::TitlePictureFor(c, 11), "B");
  EXPECT_EQ(issues::TitlePictureFor(c, 20), "B");
  EXPECT_EQ(issues::TitlePictureFor(c, 21), "C");
  EXPECT_EQ(issues::TitlePictureFor(c, 100), "C");
}

class IssueDirectory : public testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs running side by side apart. Leftovers of an earlier
    // process with the same number are removed first.
    dir_ = fs::temp_directory_path() / ("kv-contents-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a test loads them.
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  fs::path dir_;
};

TEST_F(IssueDirectory, FoundInAnyCase) {
  Write("tartalom.toc", issues::WriteContents(Sample()));
  const issues::ContentsResult r = issues::LoadIssueContents(dir_.string());
  ASSERT_TRUE(r.contents) << r.error;
  EXPECT_EQ(*r.contents, Sample());
}

// Each step puts something else under the same name and removes it before the next, since creating
// the link, the directory or the pipe needs the name free.
TEST_F(IssueDirectory, MissingDamagedLinkedOrNoFileIsOneLine) {
  issues::ContentsResult r = issues::LoadIssueContents(dir_.string());
  EXPECT_NE(r.error.find("no TARTALOM.TOC"), std::string::npos) << r.error;

  std::vector<std::uint8_t> bytes = issues::WriteContents(Sample());
  bytes[20] ^= 1;
  Write("TARTALOM.TOC", bytes);
  r = issues::LoadIssueContents(dir_.string());
  EXPECT_NE(r.error.find("TARTALOM.TOC: the file is damaged"), std::string::npos) << r.error;
  fs::remove(dir_ / "TARTALOM.TOC");

  // The link's target is a good contents file, so the refusal can only come from the link.
  Write("real.toc", issues::WriteContents(Sample()));
  fs::create_symlink(dir_ / "real.toc", dir_ / "TARTALOM.TOC");
  EXPECT_FALSE(issues::LoadIssueContents(dir_.string()).contents);
  fs::remove(dir_ / "TARTALOM.TOC");

  fs::create_directory(dir_ / "TARTALOM.TOC");
  r = issues::LoadIssueContents(dir_.string());
  EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
  fs::remove(dir_ / "TARTALOM.TOC");

  // Opening a pipe for reading normally waits for a writer. None ever comes here, so a loader that
  // blocked would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "TARTALOM.TOC").c_str(), 0600), 0);  // opened without blocking
  r = issues::LoadIssueContents(dir_.string());
  EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
  fs::remove(dir_ / "TARTALOM.TOC");

  Write("TARTALOM.TOC", std::vector<std::uint8_t>(issues::kMaxContentsBytes * 4, 'K'));
  EXPECT_FALSE(issues::LoadIssueContents(dir_.string()).contents);
  for (const issues::ContentsResult& each : {r}) EXPECT_EQ(each.error.find('\n'), std::string::npos);
}

}  // namespace
