// Compiled, never linked, by the MidiKeyNameChecked tests: a key name the MIDI key list does
// not hold must stop the build, and the same line with the name spelt right must compile.
#include "control/midi/midi_keys.h"

#ifdef MIDI_KEY_SPELT_RIGHT
constexpr MidiKeyRef key = "midi_mixer_xfade";
#else
constexpr MidiKeyRef key = "midi_mixer_xfdae";
#endif
static_assert(key.row < MIDI_KEY_COUNT);
