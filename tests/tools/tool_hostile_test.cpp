// Every verb of the tool in hostile places: an input or an issue file that is a FIFO, a
// device, a directory, a link out of the issue, a file whose read fails, /dev/zero; an
// output that is a device, a FIFO nobody reads, a directory, a planted link; a full disk.
// Each run is killed after a few seconds, so a hang fails fast (and is told apart from an
// exit code).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hostile_places.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;
using kvtest::Place;

namespace {

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

kvtest::ProgramResult RunHostile(const std::vector<std::string>& args, std::uint64_t file_size_limit = 0) {
  tooltest::RunOptions options;
  options.timeout_seconds = kvtest::kHostileRunTimeoutMs / 1000;
  options.file_size_limit = file_size_limit;
  return tooltest::RunTool(args, options);
}

// A valid input for each file verb, made once per test.
struct Inputs {
  std::string dir, text, article, png, pcx;
};
Inputs MakeInputs(const std::string& name) {
  Inputs in;
  in.dir = kvtest::ScratchDir(name);
  in.text = in.dir + "/in.txt";
  in.article = in.dir + "/IN.DAT";
  in.png = in.dir + "/in.png";
  in.pcx = std::string(KV_BUILD_DIR) + "/issue-ix/GFX/GFX8.PCX";
  std::string text;
  for (int i = 0; i < 50; ++i) text += "Egy sor, amely a lemez megtelt\u00e9hez el\u00e9g hossz\u00fa.\n";
  kvtest::WriteFile(in.text, text);
  EXPECT_EQ(RunHostile({"encode", in.text, in.article}).exit_code, 0);
  EXPECT_EQ(RunHostile({"png", in.pcx, in.png}).exit_code, 0);
  return in;
}

struct FileVerb {
  const char* verb;
  std::string Inputs::*input;
};
const FileVerb kFileVerbs[] = {{"encode", &Inputs::text}, {"decode", &Inputs::article},
                               {"pcx", &Inputs::png},     {"png", &Inputs::pcx}};

// An input that is no regular file is refused at once with one line; nothing is written.
TEST(ToolHostile, InputsThatAreNoRegularFiles) {
  const Inputs in = MakeInputs("hostile-inputs");
  struct Case {
    Place place;
    const char* said;
  };
  const Case cases[] = {
      {Place::Fifo, "not a regular file (a FIFO)"},
      {Place::Device, "not a regular file (a character device)"},
      {Place::Directory, "not a regular file (a directory)"},
      {Place::ReadFails, "cannot read: Input/output error"},
      {Place::Zero, "not a regular file (a character device)"},
  };
  for (const FileVerb& v : kFileVerbs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(v.verb) + " " + kvtest::PlaceName(c.place));
      const std::string input = in.dir + "/hostile-input";
      const std::string out = in.dir + "/out";
      kvtest::Plant(c.place, input);
      const auto r = RunHostile({v.verb, input, out});
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, std::string("kelvarondis-tool ") + v.verb + ": " + input + ": " + c.said + "\n");
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

// Outputs: a device is written in place and stays a device; a FIFO nobody reads and a
// directory are errors; a planted link is replaced and its target left alone; an unrelated
// file beside the target survives; a full disk leaves the old output whole.
TEST(ToolHostile, OutputsInHostilePlaces) {
  const Inputs in = MakeInputs("hostile-outputs");
  for (const FileVerb& v : kFileVerbs) {
    SCOPED_TRACE(v.verb);
    const std::string input = in.*(v.input);
    const std::string out = in.dir + "/out-" + v.verb;

    // A character device: /dev/null's own node where root may make one.
    if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
      const auto r = RunHostile({v.verb, input, out});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(fs::is_character_file(out));
      fs::remove(out);
    }
    // A FIFO nobody reads.
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    auto r = RunHostile({v.verb, input, out});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("kelvarondis-tool ") + v.verb + ": " + out + ": cannot write: nobody reads the FIFO\n");
    fs::remove(out);
    // A directory.
    fs::create_directory(out);
    r = RunHostile({v.verb, input, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, out + ": cannot write: the target is a directory")) << r.err;
    fs::remove(out);
    // A link planted at the target, and a file of the old temporary name beside it.
    const std::string victim = in.dir + "/victim";
    kvtest::WriteFile(victim, "victim");
    kvtest::WriteFile(out + ".tmp", "someone's");
    fs::create_symlink(victim, out);
    r = RunHostile({v.verb, input, out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
    EXPECT_EQ(kvtest::ReadFile(victim), "victim");
    EXPECT_EQ(kvtest::ReadFile(out + ".tmp"), "someone's");
    // A full disk (a file size limit of 1000 bytes, less than every output here): the old
    // output stays whole, no temporary file is left.
    kvtest::WriteFile(out, "old!!");
    r = RunHostile({v.verb, input, out}, 1000);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, std::string("kelvarondis-tool ") + v.verb + ": " + out + ": cannot write: ")) << r.err;
    EXPECT_EQ(kvtest::ReadFile(out), "old!!");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(in.dir)) files += e.path().filename().string().rfind(".out-", 0) == 0;
    EXPECT_EQ(files, 0u) << "a temporary file was left behind";
  }
}

// check and export with a hostile file in the issue: never a hang, an abort or a read of
// anything outside the issue; a line naming the file.
class ToolHostileIssue : public ::testing::TestWithParam<Place> {};

TEST_P(ToolHostileIssue, CheckAndExportReportTheFile) {
  const Place place = GetParam();
  // A link that leads out of the issue (to a device, /dev/zero, /proc or a file) is not
  // read: a warning for check, an error for export, which leaves it out.
  const bool link = place != Place::Fifo && place != Place::Directory;
  const char* const files[] = {"RODO9.CFG", "DAT/BEVEZ.DAT", "GFX/GFX4.PCX", "ZELMORI.MOD", "GFX/GFX1.PCX"};
  {
    for (const char* file : files) {
      SCOPED_TRACE(std::string(kvtest::PlaceName(place)) + " as " + file);
      const std::string dir = tooltest::CopySampleIssue("issue-ix", "hostile-issue");
      kvtest::Plant(place, dir + "/" + file, "SECRET OUTSIDE");
      const auto check = RunHostile({"check", dir});
      EXPECT_FALSE(check.timed_out);
      EXPECT_TRUE(Contains(check.out, dir + "/" + file + (link ? ": warning: " : ": error: "))) << check.out;
      EXPECT_EQ(check.exit_code, link ? 0 : 1) << check.out << check.err;
      const std::string site = fs::path(dir).parent_path().string() + "/site";
      const auto exported = RunHostile({"export", dir, site});
      EXPECT_FALSE(exported.timed_out);
      EXPECT_EQ(exported.exit_code, 1) << exported.err;
      EXPECT_TRUE(Contains(exported.out, dir + "/" + file + ": error: ")) << exported.out;
      for (const auto& e : fs::recursive_directory_iterator(site)) {
        if (!e.is_regular_file()) continue;
        EXPECT_FALSE(Contains(kvtest::ReadFile(e.path().string()), "SECRET OUTSIDE")) << e.path();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ToolHostileIssue, ::testing::ValuesIn(kvtest::kAllPlaces),
                         [](const auto& info) { return std::string(kvtest::PlaceName(info.param)); });

// Links planted in OUT are replaced, never written through.
TEST(ToolHostile, ExportReplacesLinksPlantedInItsOutput) {
  const std::string scratch = kvtest::ScratchDir("hostile-export-out");
  const std::string site = scratch + "/site", victim_file = scratch + "/victim.html", victim_dir = scratch + "/victims";
  fs::create_directories(site);
  fs::create_directories(victim_dir);
  kvtest::WriteFile(victim_file, "victim");
  fs::create_symlink(victim_file, site + "/index.html");
  fs::create_symlink(victim_dir, site + "/pictures");
  const auto r = RunHostile({"export", std::string(KV_BUILD_DIR) + "/issue-ix", site});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(kvtest::ReadFile(victim_file), "victim");
  EXPECT_TRUE(fs::is_empty(victim_dir));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(site + "/index.html")));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(site + "/pictures")));
  EXPECT_TRUE(fs::exists(site + "/pictures/gfx4.png"));
}

// export on a full disk (a file size limit smaller than its pictures): the failure is
// said, every file of the site is either its old self or whole, and no temporary file is
// left behind.
TEST(ToolHostile, ExportOnAFullDisk) {
  const std::string site = kvtest::ScratchDir("hostile-export-full") + "/site";
  fs::create_directories(site + "/pictures");
  kvtest::WriteFile(site + "/index.html", "old");
  kvtest::WriteFile(site + "/pictures/gfx4.png", "old");
  const auto r = RunHostile({"export", std::string(KV_BUILD_DIR) + "/issue-ix", site}, 20000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.err, "kelvarondis-tool export: " + site + "/pictures/gfx4.png: cannot write: File too large"))
      << r.err;
  // The last line says so too: nothing claims the site was exported.
  EXPECT_TRUE(Contains(r.out, "the site in " + site + "/ is not whole: some of its files could not be written")) << r.out;
  EXPECT_FALSE(Contains(r.out, "exported to")) << r.out;
  EXPECT_EQ(kvtest::ReadFile(site + "/pictures/gfx4.png"), "old");
  const std::string index = kvtest::ReadFile(site + "/index.html");
  EXPECT_TRUE(index == "old" || (index.size() > 8 && index.substr(index.size() - 8) == "</html>\n")) << index;
  for (const auto& e : fs::recursive_directory_iterator(site))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file was left: " << e.path();
}

}  // namespace
