// The reader's start-up and shutdown.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "pictures/picture_show.h"
#include "platform/console.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/random.h"
#include "platform/video_memory.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "screen/text_cursor.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"

namespace reader {
namespace {

constexpr std::uint8_t kRawModeBit = 0x20;  // device information: no control-character processing
constexpr std::uint8_t kPlainCell = 0x07;
constexpr std::uint8_t kLightGreyOnBlack = 0x07;
constexpr auto kModeQuestion = "  Mono vagy Színes mód? "_cwi;

void OpenPrinterChannel() {
  // DOS provides the device whether or not a printer is attached; a failure is ignored.
  pc::DosResult channel = pc::DosCreate("LPT1");
  if (!channel.ok()) return;
  const auto handle = static_cast<pc::DosHandle>(channel.value);
  pc::DosResult info = pc::DosGetDeviceInfo(handle);
  if (info.ok()) pc::DosSetDeviceInfo(handle, static_cast<std::uint8_t>((info.value & 0xFF) | kRawModeBit));
  articles::SetPrinterChannel(handle);
}

void AskDisplayMode() {
  pc::WriteChar('\r');
  pc::WriteChar('\n');
  pc::WriteText({kModeQuestion.data(), kModeQuestion.size()});
  // Keys are read without echo; the second byte of an extended key counts like a letter.
  for (;;) {
    const std::uint8_t key = pc::ReadKey();
    if (key == 'M' || key == 'm') {
      settings::Settings().screen_mode = settings::kModeMono;
      return;
    }
    if (key == 'S' || key == 's') {
      settings::Settings().screen_mode = settings::kModeColour;
      return;
    }
  }
}

// Only an issue with pictures draws a random number here.
void ShowTitlePicture() {
  if (!issues::Texts().has_pictures || issues::Texts().title_pictures.empty()) return;
  const std::uint32_t r = pc::Random(100) + 1;
  pictures::ShowPicture(pc::MakePString<255>(TitlePictureName(r)),
                        static_cast<std::uint8_t>(1 - settings::Settings().screen_mode));
}

}  // namespace

std::string_view TitlePictureName(std::uint32_t r) {
  // The issue's shares taken in order: the first picture for r from 1 to its percent, ...
  const std::span<const issues::TitlePictureRow> pictures = issues::Texts().title_pictures;
  std::uint32_t upto = 0;
  for (const issues::TitlePictureRow& picture : pictures) {
    upto += picture.percent;
    if (r <= upto) return picture.file;
  }
  return pictures.empty() ? std::string_view{} : pictures.back().file;
}

void SettleDisplayMode() {
  const int args = pc::DosArgCount();
  if (args >= 1) {
    settings::Settings().screen_mode = settings::kModeUndecided;
    const std::string first = pc::DosArg(1);
    if (first == "M" || first == "m") settings::Settings().screen_mode = settings::kModeMono;
    if (first == "S" || first == "s") settings::Settings().screen_mode = settings::kModeColour;
  }
  if (args == 0 || settings::Settings().screen_mode == settings::kModeUndecided) AskDisplayMode();
}

void StartReader() {
  pc::ConsoleInit();
  OpenPrinterChannel();
  articles::PrepareLineDecodingTable();
  // The random generator serves the title pictures and the alternative backdrop.
  if (issues::Texts().has_pictures || !issues::Texts().backdrop_alt.empty()) pc::Randomize();
  screen::MouseReset();
  if (!settings::LoadSettings()) {
    SettleDisplayMode();
    settings::BuildDefaultColours();
  }
  // From here on Ctrl-Break arrives as the key byte 3, which nothing uses.
  pc::SetCheckBreak(false);
  ShowTitlePicture();
  pc::TextMode3();
  screen::HideTextCursor();
  pc::ClrScr();
  screen::RunAdapterTest();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
  SetCurrentMenu(issues::kRootMenu);
  articles::MakeFillerLine();
  issues::BuildIssueTable();
  if (screen::MousePresent()) screen::ShowMouseCursor();
}

void ShutDownReader() {
  screen::ShowTextCursor();
  auto video = pc::Segment(screen::VideoSegment());
  for (int i = 0; i < pc::kTextScreenBytes; ++i) video[i] = kPlainCell;
  if (screen::MousePresent()) screen::HideMouseCursor();
  pc::SetTextAttr(kLightGreyOnBlack);
  pc::ClrScr();
}

int ReaderMain() {
  StartReader();
  RunMenuLoop();
  ShutDownReader();
  return 0;
}

}  // namespace reader
