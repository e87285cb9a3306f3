// What a program's --help says it does, it does: the figures in the help texts against
// the programs' outputs.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Runs the tool for its help text, then converts one picture twice, and compares the sizes printed
// in that text with those stored in the PNG files written.
const std::string kTool = std::string(KV_BUILD_DIR) + "/tools/kelvarondis-tool";

// Gets the size from the PNG header alone, without decoding pixels; on failure width and height
// keep their old values.
bool PngSize(const std::string& path, unsigned& width, unsigned& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  width = image.width;
  height = image.height;
  // The read is abandoned after the header, so libpng's state must be released here.
  png_image_free(&image);
  return true;
}

// "png --help" names the sizes of both pictures it writes.
TEST(HelpSays, PngWritesThePicturesItsHelpNames) {
  const std::string dir = kvtest::ScratchDir("help-png");
  const kvtest::ProgramResult help = kvtest::RunProgram(kTool, {"png", "--help"}, 10000);
  ASSERT_EQ(help.exit_code, 0) << help.err;
  // Picture sizes ("320x200"), not block sizes ("5x6"): three digits or more each side.
  std::vector<std::pair<unsigned, unsigned>> named;
  const std::string& text = help.out;
  auto digits_at = [&text](std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n]))) ++n;
    return n;
  };
  // Tries each x as the middle of a size, counting digits outwards: in "320x200" x is 3, before
  // and after are both 3, giving 320 and 200.
  for (std::size_t x = text.find('x'); x != std::string::npos; x = text.find('x', x + 1)) {
    std::size_t before = 0;
    while (before < x && std::isdigit(static_cast<unsigned char>(text[x - before - 1]))) ++before;
    const std::size_t after = digits_at(x + 1);
    if (before >= 3 && after >= 3)
      named.emplace_back(std::stoul(text.substr(x - before, before)), std::stoul(text.substr(x + 1, after)));
  }
  // Repeated sizes count again, and the loop below indexes both entries.
  ASSERT_EQ(named.size(), 2u) << help.out;
  const std::string pcx = std::string(KV_BUILD_DIR) + "/issue-ix/GFX/GFX1.PCX";
  // Order matters: the help must name the plain size first, then the one for --aspect.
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
