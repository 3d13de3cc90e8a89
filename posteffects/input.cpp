// Live play of a channel's posteffects: key chords and relative MIDI controllers.
#include "posteffects/module.h"

void posteffects_input(ModuleCall*) {}
