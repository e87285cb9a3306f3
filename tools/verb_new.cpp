// new: a small, complete, working example of an issue's source folder, for an editor to
// change into their own: issue.toml with a comment on every part, three articles in
// Hungarian, a submenu, a picture (and the title picture), the settings menu with its
// alignment and backdrop menus at 9, 17 and 18, the exit entry, and the intro's picture,
// music and scroller. `kelvarondis-tool build SRC OUT` makes an issue directory of it.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {

// Builds a ready-to-edit source folder entirely in memory, then writes it out. VerbNew checks its
// single operand, gathers the literal texts, the module from ComposeModule and three PaintDusk
// pictures into a list of ExampleFile, and only then makes the folders and writes the list, so a
// failed PNG encoding leaves nothing on disk. PaintDusk and ComposeModule compute their bytes from
// formulas and constants, so no asset is read at run time. EncodePngBytes is defined in
// tools/verb_picture.cpp; its declaration has to stay outside the unnamed namespace and match that
// definition, or the program will not link.
bool EncodePngBytes(int width, int height, const std::vector<std::uint8_t>& rgb, std::string& png, std::string& error);

namespace {

// The text starts right after the opening parenthesis, so unlike the articles it has no leading
// newline to strip. Being a raw string, it holds backslashes and quotes as they are, but a closing
// parenthesis directly followed by a double quote would end it early. Every source path named here
// has to match a path in VerbNew's file list, and every submenu target needs entries with that
// menu number: 2, 9, 17 and 18 are used besides the root.
constexpr const char* kIssueToml = R"(# The contents of a new issue of the Kelvarondis disk magazine.
#
# Edit this file and the texts and pictures beside it, then make the issue directory:
#
#     kelvarondis-tool build THIS-FOLDER ISSUE-DIR
#     kelvarondis-tool check ISSUE-DIR
#     kelvarondis --issue=ISSUE-DIR
#
# Texts are UTF-8, in the characters of the Hungarian DOS code page (CWI-2), at most 80 a
# line. Pictures are PNGs of any size; they are laid onto the 4:3 screen. DOS names (the
# targets) are 8.3 names, folders separated by a backslash: write them in 'single quotes'
# so that the backslash stays as it is.

[issue]
# The magazine's name as the title line shows it, centred on the menu screen and at the
# left above an article.
title_line = "Kelvarondis X."
# The backdrop behind the menus: this text, over and over.
backdrop = "Kelvarondis X.  "
# Optional: drawn instead of the backdrop one time in ten.
alternative_backdrop = "Kelvarondis MMMCCXCIX/A.  "
# The reader's settings file (colours, alignment, backdrop), an 8.3 name.
settings_file = "RODO10.CFG"
# The picture show: picture entries and a title picture at start-up.
pictures = true
# The title pictures, chosen at random at every start; the percents add up to 100.
title_pictures = [
  { file = 'GFX\CIMKEP.PCX', percent = 100, source = "pictures/cimkep.png" },
]
# Where Esc leads from a menu (every menu leads to menu 1, menu 1 out of the reader):
# here Esc in the alignment and backdrop menus returns to the settings menu.
parents = { 17 = 9, 18 = 9 }
# The intro's scroller: four texts of exactly 230, 232, 249 and 50 characters, without "$".
# Leave it out and the intro shows its own.
scroller = [
  "Üdvözlet mindenkinek, aki a Kelvarondis tizedik számát olvassa! Ez a szám egy szövegszerkesztőben és egy rajzprogramban készült, és a kelvarondis-tool rakta össze. Köszönjük, hogy velünk vagytok, és jó olvasást kívánunk!          ",
  "Üdvözletünket küldjük minden klubnak, aki még ma is lemezen terjeszti az újságját. A képet a szerkesztő festette egy hosszú téli estén, a zenét pedig egy régi tracker hangjai ihlették. Írjatok nekünk, ha tetszett ez a szám!         ",
  "Kelvarondis X, intró. Szerkesztő: a klub. Szöveg: a klub tagjai. Grafika: a szerkesztő. Zene: a szerkesztő, egy üres délutánon. A következő számban újabb kalandok, új játékok és új versek várnak rátok. Viszlát, és addig is jó kalandozást kívánunk!  ",
  "                                                  ",
]

# The entries. A menu is every entry with its number, in the order of `index` (1 to 100);
# at most 20 a menu. The kind says what choosing the entry does:
#   article, unprintable-article   the target is the article's DOS name; source its text
#   picture                        the target is the picture's DOS name; source its PNG
#   picture-series                 its picture, then GFX\GFX6.PCX and GFX\GFX7.PCX
#   article-with-picture           the target is a stem: stem1 the article, stem2 the
#                                  attached picture (source and picture_source)
#   submenu                        the target is the menu's number
#   colour-setup, save-settings, load-settings, defaults, exit   no target
#   alignment, backdrop            1 or 2; only in an issue whose settings menu is menu 9

# Menu 1, the root menu.
[[entry]]
index = 1
menu = 1
kind = "article"
title = "Beköszöntő"
target = 'DAT\BEKOSZ.DAT'
source = "texts/bekosz.txt"

[[entry]]
index = 2
menu = 1
kind = "submenu"
title = "Novellák és versek"
target = "2"

[[entry]]
index = 3
menu = 1
kind = "picture"
title = "A szerkesztő : Téli alkony"
target = 'GFX\ALKONY.PCX'
source = "pictures/alkony.png"

[[entry]]
index = 4
menu = 1
kind = "submenu"
title = "Beállítások"
target = "9"

[[entry]]
index = 100
menu = 1
kind = "exit"
title = "Kilépés"

# Menu 2, stories and poems.
[[entry]]
index = 11
menu = 2
kind = "unprintable-article"
title = "Ködvándor : Az utolsó fogadó"
target = 'DAT\FOGADO.DAT'
source = "texts/fogado.txt"

[[entry]]
index = 12
menu = 2
kind = "article"
title = "Lidércfény : Téli vers"
target = 'DAT\VERS.DAT'
source = "texts/vers.txt"

[[entry]]
index = 19
menu = 2
kind = "submenu"
title = "Vissza"
target = "1"

# Menu 9, the settings menu (alignment and backdrop entries return to menu 9).
[[entry]]
index = 81
menu = 9
kind = "submenu"
title = "Szövegigazítás"
target = "17"

[[entry]]
index = 82
menu = 9
kind = "colour-setup"
title = "Színbeállítás"

[[entry]]
index = 83
menu = 9
kind = "submenu"
title = "Háttér"
target = "18"

[[entry]]
index = 84
menu = 9
kind = "save-settings"
title = "Beállítások elmentése"

[[entry]]
index = 85
menu = 9
kind = "load-settings"
title = "Beállítások betöltése"

[[entry]]
index = 86
menu = 9
kind = "defaults"
title = "Alapbeállítások"

[[entry]]
index = 87
menu = 9
kind = "submenu"
title = "Vissza"
target = "1"

# Menu 17, the menu alignment.
[[entry]]
index = 88
menu = 17
kind = "alignment"
title = "Középre igazítás"
target = "1"

[[entry]]
index = 89
menu = 17
kind = "alignment"
title = "Balra igazítás"
target = "2"

# Menu 18, the backdrop.
[[entry]]
index = 90
menu = 18
kind = "backdrop"
title = "Felirat"
target = "1"

[[entry]]
index = 91
menu = 18
kind = "backdrop"
title = "Minta"
target = "2"

# Further files of the issue: the intro's picture and music (kelvarondis-intro plays them).
[[file]]
target = 'ZELMORI.PCX'
source = "pictures/intro.png"

[[file]]
target = 'ZELMORI.MOD'
source = "music/intro.mod"

# How the build reads the texts: with replace = true the typographic quotes, dashes and the
# ellipsis a word processor writes become their CWI-2 stand-ins (" ' - ...), as
# kelvarondis-tool build --replace does; with false each is an error that names it.
[build]
replace = false
)";

// The literal begins with a newline so that the first line keeps its indentation in the source;
// VerbNew drops it with substr(1). The text names its own file and two menu titles, so changing
// texts/bekosz.txt or those titles in kIssueToml means changing it here too.
constexpr const char* kWelcome = R"(
                           Kedves Olvasó!

  Ez a Kelvarondis tizedik száma: egy kis lemezújság, amelyet a klub tagjai
  írtak, rajzoltak és szerkesztettek. A menükben a nyilakkal lépkedhetsz,
  az Enter választ, az Esc visszalép.

  Ezt a szöveget a texts/bekosz.txt fájlban találod: írd át, ahogy tetszik.
  Egy sor legfeljebb 80 karakter, ékezetes betűkkel együtt. A cikkekben a
  PgUp és a PgDn lapoz, a P kinyomtatja a cikket.

  A Novellák és versek menüben egy novella és egy vers vár, a Beállítások
  menüben a színeket, a menük igazítását és a hátteret állíthatod be.

                                              Jó olvasást!
                                                  a szerkesztő
)";

// The closing remark tells the reader that P does not print this story, which holds because
// kIssueToml gives the entry the kind unprintable-article. Change the two together.
constexpr const char* kStory = R"(
                         Az utolsó fogadó

  A hó már harmadik napja esett, amikor a vándor meglátta a fényt a fák
  között. A fogadó ablakában egyetlen gyertya égett, és a kémény füstje
  egyenesen szállt fel a szélcsendes, szürke égbe.

  - Van még hely? - kérdezte a küszöbön, és lerázta a havat a köpenyéről.

  A fogadós nem felelt, csak a tűz mellé mutatott. Ott egy öreg ült, aki
  egy térképet nézett, olyat, amilyet a vándor még sosem látott: a hegyek
  mozogtak rajta, és a folyók visszafelé folytak.

  - Ez a te utad - mondta az öreg, fel sem nézve. - Holnap indulsz.

  (Ez a novella nem nyomtatható: a P itt csak csenget.)
)";

constexpr const char* kPoem = R"(
                             Téli vers

                    Fehér a táj, a domb, a rét,
                    a csend a házak közt megállt,
                    a kályha mellett régi mesét
                    mesél a nagyapó, ki várt.

                    Kint hull a hó, bent ég a fény,
                    a lemez pörög, a gép zümmög,
                    és minden hosszú téli estén
                    egy új szám vár, ha jön az ünnep.
)";

// A picture of square pixels, painted: a winter dusk (a sky fading from violet to orange,
// a sun, snowy hills) at 640 x 480, the screen's 4:3 shape.
std::vector<std::uint8_t> PaintDusk(int w, int h, bool title) {
  // The cast makes the whole product size_t rather than int; 640 x 480 needs 921,600 bytes.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Positions are fractions of the picture, from 0 up to but not including 1, so the scene
      // keeps its layout at other sizes.
      const double fy = static_cast<double>(y) / h, fx = static_cast<double>(x) / w;
      double r = 60 + 180 * fy, g = 30 + 90 * fy, b = 120 - 60 * fy;
      // The factor 0.6 makes up for fx and fy being fractions of unequal sides. With the limit
      // 0.006 the sun reaches 0.077 of the width (about 50 pixels of 640) and 0.1 of the height
      // (48 of 480), so it looks nearly round.
      const double dx = fx - 0.7, dy = fy - 0.55, sun = dx * dx + dy * dy * 0.6;
      if (sun < 0.006) r = 255, g = 210, b = 120;
      // The two sines keep the ridge between 0.50 and 0.74 of the height; title shifts the broad
      // wave so that the title pictures get a different skyline.
      const double hill = 0.62 + 0.08 * std::sin(fx * 7.0 + (title ? 1.0 : 0.0)) + 0.04 * std::sin(fx * 19.0);
      // Painted after the sun, so the hills hide its lower part: at fx = 0.7 the untitled ridge
      // lies near 0.57, while the sun reaches down to 0.65.
      if (fy > hill) {
        const double shade = 200 + 50 * (fy - hill);
        r = g = shade;
        b = std::min(255.0, shade + 20);
      }
      // A plain dark bar with no lettering, at 640 x 480 covering x 97 to 543 and y 49 to 95. It
      // lies well above the highest ridge, so it only covers sky.
      if (title && y > h * 0.1 && y < h * 0.2 && x > w * 0.15 && x < w * 0.85) r = 20, g = 20, b = 60;
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  return rgb;
}

// A small ProTracker module: one square-wave instrument and one pattern of a slow tune,
// repeated.
std::string ComposeModule() {
  // The module is built strictly in file order, because its fields are found by offset: 20 bytes
  // of title, 31 headers of 30 bytes, length, one more byte and 128 positions put "M.K." at offset
  // 1080. The pattern and the sample data follow, 2140 bytes in all.
  std::string mod(20, '\0');
  const std::string title = "kelvarondis x";
  mod.replace(0, title.size(), title);
  constexpr int kSampleWords = 16;  // 32 bytes, one period of the wave
  // All 31 headers must be present, even though just the first describes a sample; the others stay
  // zero, with length 0.
  for (int s = 0; s < 31; ++s) {
    std::string header(30, '\0');
    if (s == 0) {
      const std::string name = "square";
      header.replace(0, name.size(), name);
      header[22] = 0;
      header[23] = kSampleWords;   // length in words, big-endian
      header[24] = 0;              // finetune
      header[25] = 40;             // volume
      header[26] = 0;
      header[27] = 0;              // repeat from 0
      header[28] = 0;
      // Volume runs from 0 to 64 in this format.
      header[29] = kSampleWords;   // repeat length
    }
    mod += header;
  }
  // Only the first entry of the position table is played.
  mod += static_cast<char>(1);    // song length: one position
  mod += static_cast<char>(127);
  // Players work out how many patterns are stored from the highest number in this table. All zeros
  // means exactly one, so the sample data is expected right after the single pattern.
  mod += std::string(128, '\0');  // position 0: pattern 0
  mod += "M.K.";
  // Periods of a minor tune (C-2 = 428 ... ), one note every 8 rows, on channel 0.
  constexpr int kTune[] = {428, 360, 320, 360, 428, 480, 428, 0};
  // 64 rows of 4 channels with 4 bytes a cell, 1024 bytes; a zero cell plays no new note.
  std::string pattern(64 * 4 * 4, '\0');
  for (int row = 0; row < 64; row += 8) {
    const int period = kTune[row / 8];
    // The last step, row 56, stays empty, so the looped note from row 48 goes on sounding.
    if (period == 0) continue;
    // A row is 16 bytes and channel 0 comes first in it: row 8 starts at byte 128.
    const std::size_t at = static_cast<std::size_t>(row) * 16;
    // The 12-bit period is split over two bytes: 428 is 0x1AC, stored as 0x01 and 0xAC.
    pattern[at] = static_cast<char>((period >> 8) & 0x0F);  // sample 1: high nibble 0
    pattern[at + 1] = static_cast<char>(period & 0xFF);
    pattern[at + 2] = static_cast<char>(0x10);  // sample number 1 in the upper nibble
  }
  mod += pattern;
  // Samples are signed bytes: 16 at 60, then 16 at -60. The header loops all 32, so a note is
  // held. On a PAL Amiga, period 428 plays about 8287 bytes a second, which over 32 bytes gives
  // roughly 259 Hz, near middle C.
  for (int i = 0; i < kSampleWords * 2; ++i) mod += static_cast<char>(i < kSampleWords ? 60 : -60);
  return mod;
}

// The path is relative to SRC and is only pointed to, so it must outlive the list; string literals
// do. The bytes may contain zeros, as the module and the PNGs do.
struct ExampleFile {
  const char* path;
  std::string bytes;
};

}  // namespace

int VerbNew(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 1) return UsageError("the new source folder SRC is needed");
  const std::string src = args.operands[0];
  struct stat st {};
  // lstat does not follow links, so even a dangling symbolic link counts as existing. If it fails
  // for another reason, such as a missing parent, the mkdir below reports that.
  if (lstat(src.c_str(), &st) == 0) return Fail(src, "already exists; new makes a folder of its own");
  std::string error;
  std::vector<ExampleFile> files = {
      {"issue.toml", kIssueToml},
      {"texts/bekosz.txt", std::string(kWelcome).substr(1)},
      {"texts/fogado.txt", std::string(kStory).substr(1)},
      {"texts/vers.txt", std::string(kPoem).substr(1)},
      {"music/intro.mod", ComposeModule()},
  };
  // Spelling out std::pair in the first element gives the list its element type; the other two
  // braces convert to it. The flag is PaintDusk's title, so cimkep.png and intro.png get the same
  // picture.
  for (const auto& [path, title] : {std::pair{"pictures/alkony.png", false}, {"pictures/cimkep.png", true},
                                    {"pictures/intro.png", true}}) {
    std::string png;
    if (!EncodePngBytes(640, 480, PaintDusk(640, 480, title), png, error)) return Fail(path, error);
    files.push_back({path, png});
  }
  // The empty entry makes SRC itself and has to come first, since mkdir creates one level only;
  // the parent of SRC must already exist. The mode is narrowed by the umask.
  for (const char* dir : {"", "/texts", "/pictures", "/music"})
    if (mkdir((src + dir).c_str(), 0777) != 0) return Fail(src + dir, std::strerror(errno));
  for (const ExampleFile& f : files)
    if (!WriteOutput(src + "/" + f.path, f.bytes, error, false)) return Fail(src + "/" + f.path, error);
  // Runs once, after all eight files are written, and its failure fails the verb too.
  if (!SyncFiles(src, error)) return Fail(src, error);
  Say(src, "an example issue's source folder; edit issue.toml, then: " + ToolCommand() + " build " + src + " OUT");
  return kExitOk;
}

}  // namespace tool
