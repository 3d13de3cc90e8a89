// Mixer, fader, blur, overlay and scene-crossfade commands, the master-stage flags and the
// about source over the mix.
#include <cstring>
#include <string>

#include "control/commands_local.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/text.h"
#include "mixer/mixer.h"

namespace {
// A 30-character name or parameter field takes at most 29 characters.
template <size_t N>
void copy_name(char (&field)[N], std::string_view text) {
    // Longer text is cut without notice. N is taken from the array itself, so a bare pointer does
    // not compile as a target.
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// These point to whole arrays and not to first characters, which keeps the sizes in the types:
// copy_name can still read the field length after the dereference. Writes through them land
// directly in mixer_state.
struct FaderTexts {
    void (*select)(const char* name);
    char (*param)[MIXER_NAME_SIZE];
    char (*names)[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];
    char (*params)[MIXER_SEQ_COUNT][MIXER_NAME_SIZE];
    int32_t* index;
};

// Any number but 2 and 3 means the first fader; the commands below pass 1, 2 or 3.
FaderTexts fader_texts(int fader) {
    MixerState& m = mixer_state;
    switch (fader) {
    case 2: return {fader2_select, &m.fader2_param, &m.fader2_seq, &m.fader2_param_seq, &m.fader2_seq_index};
    case 3: return {fader3_select, &m.fader3_param, &m.fader3_seq, &m.fader3_param_seq, &m.fader3_seq_index};
    default: return {fader1_select, &m.fader_param, &m.fader_seq, &m.fader_param_seq, &m.fader_seq_index};
    }
}

void fader_select_command(const RecordEvent& event, int fader) {
    std::string name = csv_first_field(event_args(event));
    // MIXER_NAME_SIZE counts the terminator, so the longest name passed on is one character
    // shorter.
    if (name.size() >= MIXER_NAME_SIZE) name.resize(MIXER_NAME_SIZE - 1);
    fader_texts(fader).select(name.c_str());
}

void fader_param_command(const RecordEvent& event, int fader) {
    const FaderTexts f = fader_texts(fader);
    const std::string text = csv_first_field(event_args(event));
    // The text goes to two places, the parameter in use and the slot of the latest selection, so
    // both agree afterwards.
    copy_name(*f.param, text);
    // The slot of the latest selection: the index has already moved past it.
    const int32_t slot = *f.index > 0 && *f.index < MIXER_SEQ_COUNT ? *f.index - 1 : MIXER_SEQ_COUNT - 1;
    // An index of 3 means slot 2. An index of 0 has wrapped round, so the latest selection sits in
    // the last slot; an index outside the array is treated the same way, which keeps this write
    // inside it.
    copy_name((*f.params)[slot], text);
}

// Edits one stored slot, in the names or in the parameters. The selection in use and the index
// stay as they are.
void fader_seq_command(const RecordEvent& event, int fader, bool params) {
    const FaderTexts f = fader_texts(fader);
    const std::string_view args = event_args(event);
    // These bounds are what keeps the slot inside the array, whatever number the line holds.
    const int32_t slot = atoi_clamped(csv_first_field(args), 0, MIXER_SEQ_COUNT - 1);
    copy_name(params ? (*f.params)[slot] : (*f.names)[slot], csv_second_field(args));
}

// The value text of a "mixer" line by the row's range; false keeps the value.
bool mixer_value(const EngineValue& row, const std::string& name, const std::string& text, int32_t& value) {
    // A switch takes just these four words. Other text, such as "yes", returns false, and
    // command_mixer then leaves the setting alone.
    if (row.min == 0 && row.max == 1) {
        if (text == "0" || text == "off") value = 0;
        else if (text == "1" || text == "on") value = 1;
        else return false;
        return true;
    }
    // Nothing is refused here: text other than "down", "-1" and "0" gives 1, "up" as well as an
    // empty field.
    if (row.min == -1 && row.max == 1) {
        // Snapshots write these rows as numbers; the words are the recorded form.
        if (text == "down" || text == "-1") value = -1;
        else if (text == "0") value = 0;
        else value = 1;
        return true;
    }
    // Comes after the two range tests, so the words work only while this row's range is neither
    // 0..1 nor -1..1. Other text is read as a number within the row's bounds.
    if (name == "time_distort_type") {
        if (text == "norm") value = 1;
        else if (text == "fast") value = 2;
        else if (text == "framemap") value = 3;
        else value = atoi_clamped(text, row.min, row.max);
        return true;
    }
    // A row's own parser goes before the plain number and gets the same bounds.
    value = row.parse ? row.parse(text, row.min, row.max) : atoi_clamped(text, row.min, row.max);
    return true;
}
}  // namespace

void command_mixer(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const std::string name = csv_first_field(args);
    // The row with a null name ends the table. The first match is taken, and an unknown name
    // changes nothing.
    for (EngineValue* row = engine_values; row->name; ++row) {
        if (name != row->name) continue;
        int32_t value = *row->value;
        if (mixer_value(*row, name, csv_second_field(args), value)) *row->value = value;
        // The logger must not record what a command set.
        row->last_value = *row->value;
        return;
    }
}

void command_fader(RecordEvent& event) { fader_select_command(event, 1); }
void command_fader2(RecordEvent& event) { fader_select_command(event, 2); }
void command_fader3(RecordEvent& event) { fader_select_command(event, 3); }
void command_fader_param(RecordEvent& event) { fader_param_command(event, 1); }
void command_fader2_param(RecordEvent& event) { fader_param_command(event, 2); }
void command_fader3_param(RecordEvent& event) { fader_param_command(event, 3); }
// The first field is the slot, the second the text. The last argument chooses the array: false for
// names here, true for parameters below.
void command_fader_seq(RecordEvent& event) { fader_seq_command(event, 1, false); }
void command_fader2_seq(RecordEvent& event) { fader_seq_command(event, 2, false); }
void command_fader3_seq(RecordEvent& event) { fader_seq_command(event, 3, false); }
void command_fader_param_seq(RecordEvent& event) { fader_seq_command(event, 1, true); }
void command_fader2_param_seq(RecordEvent& event) { fader_seq_command(event, 2, true); }
void command_fader3_param_seq(RecordEvent& event) { fader_seq_command(event, 3, true); }

void command_blur(RecordEvent& event) {
    MixerState& m = mixer_state;
    const std::string name = csv_first_field(event_args(event));
    // Not checked here: the mixer looks the name up among its blur types when it renders.
    copy_name(m.blur_name, name);
    // An index outside the array starts again at slot 0 before it is used for the write.
    const int32_t index = m.blur_seq_index >= 0 && m.blur_seq_index < MIXER_SEQ_COUNT ? m.blur_seq_index : 0;
    copy_name(m.blur_seq[index], name);
    // Points to the slot to fill next, one past the newest name, and goes from the last slot back
    // to 0.
    m.blur_seq_index = (index + 1) % MIXER_SEQ_COUNT;
}

void command_blur_seq(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const int32_t slot = atoi_clamped(csv_first_field(args), 0, MIXER_SEQ_COUNT - 1);
    // Only the stored slot changes; blur_name and the index stay.
    copy_name(mixer_state.blur_seq[slot], csv_second_field(args));
}

void command_fx_scene_fade(RecordEvent& event) {
    // event_args gives a view, which need not end in a zero. The copy supplies the terminator that
    // a C string needs, here and in the overlay command.
    const std::string args(event_args(event));
    scene_crossfade_request(args.c_str());
}

void command_fx_overlay(RecordEvent& event) {
    const std::string args(event_args(event));
    overlay_command(args.c_str());
}

// Only the state goes back to idle; the other fields keep their content.
void scene_fade_clear() { scene_crossfade.state = XF_IDLE; }

void command_engine(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const std::string name = csv_first_field(args);
    // Cut down to a byte before the name is looked at. A name that is neither of the two below
    // changes nothing.
    const uint8_t value = static_cast<uint8_t>(decimal_value(csv_second_field(args)));
    if (name == "master_last")
        engine_options.master_last_on = value;
    else if (name == "master_with_fx")
        engine_options.master_with_fx_on = value;
}

void command_quimbo(RecordEvent& /*event*/) {
    // A toggle that takes no arguments. Switching off ends here; switching on goes on to send the
    // defaults message.
    credits_shown = credits_shown ? 0 : 1;
    if (!credits_shown) return;
    // The about source starts again from its defaults each time it comes on.
    const ModuleEntry& row = module_registry[MODULE_ROW_QUIMBO];
    // Without a procedure there is nothing to reset, but credits_shown stays set.
    if (!row.proc) return;
    ModuleCall call;
    // The message works on the row's default block, so no other state block has to exist for it.
    call.state = row.default_block;
    call.input = &input_event;
    row.proc(MSG_DEFAULTS, &call);
}
