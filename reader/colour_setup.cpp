// Placeholder until the colour setup screen lands.
#include "reader/colour_setup.h"

namespace reader {
void ColourSetup() {}
}  // namespace reader
