// The module player kit: MOD music through the machine's sound card.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// Initialise with a card choice (0: detect) and three further settings. When a card is
// found (the host has a sound device) its driver starts and the kit puts its stop into
// the exit chain, so the music stops however the program ends. Returns whether a card
// was found.
bool ModInit(int card, int setting1, int setting2, int setting3);
// The largest module file that is loaded (far above any real module): a larger one does
// not load, and is not read.
inline constexpr std::uint32_t kModMaxFileBytes = 16u << 20;

// Load a module by DOS name. Returns the loaded flag: non-zero only when a card was found
// and the module loaded (no load is attempted without a card).
int ModLoad(std::string_view dos_name);
// Start playback (the intro passes 1); the music plays on by itself.
void ModStart(int value);
// Stop playback and release the card (also run by the exit chain).
void ModStop();
bool ModPlaying();

}  // namespace pc
