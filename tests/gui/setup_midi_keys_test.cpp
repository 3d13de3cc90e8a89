// The setup's two MIDI pages against the mapper's key list, both ways: every controller or
// button a page offers binds a key, and every key but those written by hand has its row.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control/midi/midi_mapper.h"
#include "gui/setup/options.h"

namespace {
// Keys the mapper binds that no page offers: they are written into the configuration by hand.
const std::set<std::string> KEYS_WITHOUT_ROWS = {
    "midi_posteffects_vid3d",      "midi_posteffects_vid3dsphere", "midi_posteffects_luma_pixel",
    "midi_posteffects_luma_blur",  "midi_posteffects_emboss_blur", "midi_posteffects_pixelate_int",
    "midi_posteffects_logz_sigma", "midi_posteffects_outline",     "midi_mixer_master_volume",
};

std::set<std::string> offered_keys() {
    setup_options_reset();
    std::set<std::string> keys;
    for (const SetupOption* table : {setup_options_midi_mixer.data(), setup_options_midi_misc.data()})
        for (const SetupOption* o = table; o->key || o->kind == SETUP_KIND_RESERVED; ++o)
            if (o->key && (o->kind == SETUP_KIND_CONTROLLER || o->kind == SETUP_KIND_BUTTON)) keys.insert(o->key);
    return keys;
}

TEST(SetupMidiKeys, EveryOfferedControllerBindsAKey) {
    std::set<std::string> listed;
    for (const MidiKey* k = midi_keys.data(); k->name; ++k) listed.insert(k->name);
    const std::set<std::string> offered = offered_keys();
    EXPECT_EQ(offered.size(), 98u);
    for (const std::string& key : offered) EXPECT_TRUE(listed.count(key)) << key << " binds no MIDI key";
}

TEST(SetupMidiKeys, EveryKeyHasARowUnlessWrittenByHand) {
    const std::set<std::string> offered = offered_keys();
    for (const MidiKey* k = midi_keys.data(); k->name; ++k) {
        SCOPED_TRACE(k->name);
        EXPECT_NE(offered.count(k->name) != 0, KEYS_WITHOUT_ROWS.count(k->name) != 0)
            << "a key is either on a page or in the hand-written list, not both";
    }
}
}  // namespace
