// The reader shell, built once per issue: start-up, the menu loop and shutdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pstring.h"

namespace reader {

// The --help lines of the reader's one argument.
inline constexpr const char* kModeLetterHelp =
    "  M, m          monochrome display\n"
    "  S, s          colour display\n"
    "                Only the first argument counts, and only when the settings file\n"
    "                cannot be loaded; without a usable letter the reader asks.\n";

// Start-up, the menu loop, shutdown; the exit code (0).
int ReaderMain();

// Everything up to the menu loop, in its fixed order.
void StartReader();
// The plain text screen left behind: cursor visible, blanks in light grey on black.
void ShutDownReader();

// The display mode when no settings file was loaded: from the first command-line
// argument, else by asking. Leaves the screen mode flag 0 or 1.
void SettleDisplayMode();

// The title picture for a random r from 1 to 100, by the shares taken in order
// (issue IX: GFX1 for 1..10, GFX2 for 11..20, GFX3 for the rest); "" when it has none.
std::string_view TitlePictureName(std::uint32_t r);

// The main loop: shows the current menu and acts on the choice until the quit flag is set.
void RunMenuLoop();
std::uint8_t CurrentMenu();
void SetCurrentMenu(std::uint8_t menu);

}  // namespace reader
