// The fader transitions: the table of named kernels, their lookup, the selection of a
// fader's transition and input to a fader's kernel with the recording of a changed parameter.
#include <cstring>

#include "core/hooks.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "mixer/transitions_local.h"

// fader_find stops at the row whose kernel is null, so new rows go above it and
// FADER_TRANSITION_COUNT grows with them. The name column is both the lookup key and the text that
// select stores for the fader.
const FaderTransition fader_transitions[FADER_TRANSITION_COUNT + 1] = {
    {fader_cross, "cross", '1'},
    {fader_strobo, "strobo", '2'},
    {fader_stripe, "stripe", '3'},
    {fader_fatstripe, "fatstripe", '4'},
    {fader_shift1, "shift1", '5'},
    {fader_shift2, "shift2", '6'},
    {fader_map_transition, "map", '7'},
    {fader_lumakey, "lumakey", '8'},
    {fader_lumashade, "lumashade", '9'},
    {fader_1hstripe, "1hstripe", 'Q'},
    {fader_1vstripe, "1vstripe", 'W'},
    {fader_mapalfa, "mapalfa", 'E'},
    {fader_mapalfarot, "mapalfarot", 'R'},
    {fader_movebox, "movebox", 'T'},
    {fader_hstripes, "hstripes", 'Y'},
    {fader_vstripes, "vstripes", 'U'},
    {fader_flash, "flash", 'S'},
    {fader_lumacut, "lumacut", 'G'},
    {fader_lumacutinv, "lumacutinv", 'H'},
    {fader_add, "add", 'I'},
    {fader_addsatur, "addsatur", 'O'},
    {fader_dif, "dif", 'P'},
    {fader_offset, "offset", 'F'},
    {fader_colorkey, "colorkey", 'K'},
    {fader_colorize, "colorize", 'L'},
    {fader_alfa, "alfa", 'A'},
    {nullptr, "", 0},
};
static_assert(sizeof fader_transitions / sizeof fader_transitions[0] == FADER_TRANSITION_COUNT + 1);

// The match is exact and case-sensitive. A null or unknown name gives -1, which callers must test
// before indexing the table.
int32_t fader_find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; fader_transitions[i].kernel; ++i)
        if (std::strcmp(fader_transitions[i].name, name) == 0) return i;
    return -1;
}

namespace {
// Holds pointers into mixer_state and owns nothing, so a write through a member changes the live
// fader at once.
struct FaderTexts {
    char* name;
    char* param;
    char (*seq)[MIXER_NAME_SIZE];
    char (*param_seq)[MIXER_NAME_SIZE];
    int32_t* seq_index;
    const char* record;  // the record command of a changed parameter text
};

// Any n other than 2 or 3 yields the texts of fader 1.
FaderTexts texts(int n) {
    MixerState& m = mixer_state;
    if (n == 2) return {m.fader2, m.fader2_param, m.fader2_seq, m.fader2_param_seq, &m.fader2_seq_index, "fader2_param"};
    if (n == 3) return {m.fader3, m.fader3_param, m.fader3_seq, m.fader3_param_seq, &m.fader3_seq_index, "fader3_param"};
    return {m.fader, m.fader_param, m.fader_seq, m.fader_param_seq, &m.fader_seq_index, "fader_param"};
}

void copy_text(char* field, const char* text) { mixer_copy_text(field, MIXER_NAME_SIZE, text); }

// The old kernel gets its leave op before the new name is looked up. An unknown name therefore
// still makes the old transition leave, but the fader's texts and sequence stay as they were.
void select(int n, const char* name) {
    const FaderTexts f = texts(n);
    FaderState state{};
    if (const int32_t old = fader_find(f.name); old >= 0) {
        copy_text(state.param, f.param);
        fader_transitions[old].kernel(FADER_OP_LEAVE, &state);
    }
    const int32_t row = fader_find(name);
    if (row < 0) return;
    // The same state served the leave op, so the old parameter is emptied before the new kernel
    // sets its default.
    state.param[0] = 0;
    input_fill_view(input_event, 1);
    fader_transitions[row].kernel(FADER_OP_SELECT, &state);
    state.param[MIXER_NAME_SIZE - 1] = 0;
    copy_text(f.name, fader_transitions[row].name);
    copy_text(f.param, state.param);
    // The mask keeps a stray index within 0..7, for example 9 becomes 1. The slot is filled first
    // and the index then moves on, so it names the next slot to write.
    const int32_t index = *f.seq_index & 7;
    copy_text(f.seq[index], f.name);
    copy_text(f.param_seq[index], f.param);
    *f.seq_index = (index + 1) % MIXER_SEQ_COUNT;
}

void input(int n) {
    const int32_t row = fader_find(texts(n).name);
    if (row >= 0) fader_input_kernel(n, fader_transitions[row].kernel);
}
}  // namespace

// The kernel edits a copy of the parameter, and the copy is compared with the text it started
// from. Only a difference reaches the live field, the record and the sequence.
void fader_input_kernel(int n, FaderKernel kernel) {
    const FaderTexts f = texts(n);
    FaderState state{};
    copy_text(state.param, f.param);
    char kept[MIXER_NAME_SIZE];
    copy_text(kept, f.param);
    state.input = &input_event;
    input_fill_view(input_event, 1);
    kernel(FADER_OP_INPUT, &state);
    state.param[MIXER_NAME_SIZE - 1] = 0;
    if (std::strcmp(state.param, kept) == 0) return;
    copy_text(f.param, state.param);
    engine_hooks.control.records_append(time_now, f.record, f.param, 1);
    // The index already points past the slot of the last selection, so adding 7 steps back one in
    // a ring of eight: 4 gives 3, and 0 gives 7. The changed parameter thus updates that slot
    // instead of taking a new one.
    copy_text(f.param_seq[((*f.seq_index & 7) + 7) % MIXER_SEQ_COUNT], f.param);
}

void fader1_select(const char* name) { select(1, name); }
void fader2_select(const char* name) { select(2, name); }
void fader3_select(const char* name) { select(3, name); }
void fader1_input() { input(1); }
void fader2_input() { input(2); }
void fader3_input() { input(3); }
