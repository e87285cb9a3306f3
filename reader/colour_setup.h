#pragma once
namespace reader {
// The colour setup screen (entry kind 3), for the colour display mode.
void ColourSetup();
}  // namespace reader
