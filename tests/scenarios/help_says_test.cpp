// What a program's --help says it does, it does: the figures in the help texts against
// the programs' outputs.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

const std::string kTool = std::string(KV_BUILD_DIR) + "/tools/kelvarondis-tool";

bool PngSize(const std::string& path, unsigned& width, unsigned& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  width = image.width;
  height = image.height;
  png_image_free(&image);
  return true;
}

// "png --help" names the sizes of both pictures it writes.
TEST(HelpSays, PngWritesThePicturesItsHelpNames) {
  const std::string dir = kvtest::ScratchDir("help-png");
  const kvtest::ProgramResult help = kvtest::RunProgram(kTool, {"png", "--help"}, 10000);
  ASSERT_EQ(help.exit_code, 0) << help.err;
  const std::regex size(R"((\d{3,})x(\d{3,}))");  // picture sizes, not block sizes
  const std::string& text = help.out;
  std::vector<std::pair<unsigned, unsigned>> named;
  for (std::sregex_iterator it(text.begin(), text.end(), size), end; it != end; ++it)
    named.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2]));
  ASSERT_EQ(named.size(), 2u) << help.out;
  const std::string pcx = std::string(KV_BUILD_DIR) + "/issue-ix/GFX/GFX1.PCX";
  for (int aspect = 0; aspect < 2; ++aspect) {
    const std::string out = dir + (aspect ? "/aspect.png" : "/plain.png");
    std::vector<std::string> args = {"png"};
    if (aspect) args.push_back("--aspect");
    args.insert(args.end(), {pcx, out});
    const kvtest::ProgramResult r = kvtest::RunProgram(kTool, args, 10000);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(PngSize(out, w, h));
    EXPECT_EQ(std::make_pair(w, h), named[static_cast<std::size_t>(aspect)]) << help.out;
  }
}

}  // namespace
