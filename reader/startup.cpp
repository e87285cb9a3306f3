// The reader's start-up and shutdown.
#include <cstdint>
#include <string>
#include <string_view>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/video_memory.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "screen/text_cursor.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#if KV_ISSUE_HAS_PICTURES
#include "pictures/picture_show.h"
#endif

namespace reader {
namespace {

constexpr std::uint8_t kRawModeBit = 0x20;  // device information: no control-character processing
constexpr std::uint8_t kRootMenu = 1;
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

#if KV_ISSUE_HAS_PICTURES
void ShowTitlePicture() {
  const std::uint32_t r = pc::Random(100) + 1;
  pictures::ShowPicture(pc::MakePString<255>(TitlePictureName(r)),
                        static_cast<std::uint8_t>(1 - settings::Settings().screen_mode));
}
#endif

}  // namespace

std::string_view TitlePictureName(std::uint32_t r) {
  // GFX1 in 10 %, GFX2 in 10 % and GFX3 in 80 % of starts.
  if (r <= 10) return "GFX\\GFX1.PCX";
  if (r <= 20) return "GFX\\GFX2.PCX";
  return "GFX\\GFX3.PCX";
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
#if KV_ISSUE_HAS_PICTURES
  pc::Randomize();
#endif
  screen::MouseReset();
  if (!settings::LoadSettings()) {
    SettleDisplayMode();
    settings::BuildDefaultColours();
  }
  // From here on Ctrl-Break arrives as the key byte 3, which nothing uses.
  pc::SetCheckBreak(false);
#if KV_ISSUE_HAS_PICTURES
  ShowTitlePicture();
#endif
  pc::TextMode3();
  screen::HideTextCursor();
  pc::ClrScr();
  screen::RunAdapterTest();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
  SetCurrentMenu(kRootMenu);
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
