// The editing operations a timeline panel calls: selection, moving, deleting, the selected
// cue's fields, the strip's cursor and loop markers, the start/stop buttons and the music.
#include "control/timeline.h"

#include "control/launcher/launcher.h"
#include "core/timing.h"
#include "data/sample_player.h"

namespace {
// Changes the cue table and the panel's state in place. The selection is an index in
// timeline_state beside a working copy of the cue's two times: selecting fills the copy, and the
// apply functions write it back. The selected cue's fields are reached through selected_entry,
// which gives null when the index doesn't fit the table. Edits touch the table only, so events
// already queued keep their old values until the timeline is reset and started again.
constexpr int32_t GUI_REDRAW_COUNT = 2;  // frames a redraw request lasts
int32_t redraw_stamp = 0;

// Set rather than added, so several requests in a row still leave 2.
void touch() { redraw_stamp = GUI_REDRAW_COUNT; }

TimelineEntry* selected_entry() {
    // Tested at each use because the loaders change the count without touching the selection. The
    // pointer goes straight into the table, so a deletion can put another cue behind it.
    const int32_t i = timeline_state.selected;
    return i >= 0 && i < timeline_count ? &timeline_entries[i] : nullptr;
}

void copy_selected_times() {
    if (const TimelineEntry* e = selected_entry()) {
        timeline_state.selected_time = e->time;
        timeline_state.selected_xfade_time = e->xfade_time;
    }
}
}  // namespace

int32_t timeline_entry_count() { return timeline_count; }
int32_t timeline_redraw_stamp() { return redraw_stamp; }

void timeline_entry_set_time(int32_t index, int32_t time) {
    // The table is not sorted by time: a moved cue keeps its index, and the selection stays right.
    if (index >= 0 && index < timeline_count) timeline_entries[index].time = time;
}

void timeline_select_entry(int32_t index) {
    // Selecting the same cue again returns early, so times typed but not yet applied are not
    // overwritten.
    if (index == timeline_state.selected || index < 0 || index >= timeline_count) return;
    timeline_state.selected = index;
    copy_selected_times();
}

void timeline_select_step(bool forward) {
    if (timeline_count <= 0) return;
    int32_t& s = timeline_state.selected;
    // Wraps at both ends: with 3 cues, forward from 2 gives 0 and back from 0 gives 2. From no
    // selection (-1), forward gives 0 and back gives 2.
    if (forward)
        s = s < 0 || s >= timeline_count - 1 ? 0 : s + 1;
    else
        s = s <= 0 || s >= timeline_count ? timeline_count - 1 : s - 1;
    copy_selected_times();
    touch();
}

void timeline_delete_selected() {
    const int32_t s = timeline_state.selected;
    if (s < 0 || s >= timeline_count) return;
    // Closes the gap and keeps the order: deleting 1 of 4 moves 2 to 1 and 3 to 2, then clears
    // slot 3. The selection is dropped so that it doesn't slide onto the next cue.
    for (int32_t i = s; i + 1 < timeline_count; ++i) timeline_entries[i] = timeline_entries[i + 1];
    timeline_entries[--timeline_count] = TimelineEntry{};
    timeline_state.selected = -1;
    touch();
}

void timeline_apply_selected_time() {
    if (TimelineEntry* e = selected_entry()) {
        e->time = timeline_state.selected_time;
        touch();
    }
}

void timeline_apply_selected_xfade_time() {
    if (TimelineEntry* e = selected_entry()) e->xfade_time = timeline_state.selected_xfade_time;
}

uint8_t timeline_selected_xfade() { return selected_entry() ? selected_entry()->xfade : 0; }
void timeline_set_selected_xfade(uint8_t on) {
    if (TimelineEntry* e = selected_entry()) e->xfade = on;
}
int32_t timeline_selected_param() { return selected_entry() ? selected_entry()->param : 0; }
void timeline_set_selected_param(int32_t param) {
    if (TimelineEntry* e = selected_entry()) e->param = param;
}
uint8_t timeline_selected_type() { return selected_entry() ? selected_entry()->xfade_type : 0; }
void timeline_set_selected_type(uint8_t type) {
    if (TimelineEntry* e = selected_entry()) e->xfade_type = type;
}
// With nothing selected these read 0 and change nothing: no entry outside the table is touched.
uint8_t timeline_selected_active() { return selected_entry() ? selected_entry()->active : 0; }
void timeline_set_selected_active(uint8_t on) {
    if (TimelineEntry* e = selected_entry()) e->active = on;
}

int32_t timeline_time_to_x(int32_t time, int32_t start, int32_t span, int32_t width) {
    // The 64-bit sum keeps a late start plus the span from overflowing. With start 2000, span
    // 10000 and width 500, time 7000 gives 500 * 5000 / 10000 = 250.
    if (span <= 0 || time < start || int64_t{time} >= int64_t{start} + span) return -1;
    return static_cast<int32_t>(int64_t{width} * (int64_t{time} - start) / span);
}

int32_t timeline_x_to_time(int32_t x, int32_t start, int32_t span, int32_t width) {
    touch();
    if (width <= 0) return start;
    // The reverse of timeline_time_to_x: x 250 with the same numbers gives 7000. An x outside the
    // strip is not clamped and gives a time outside the span.
    return static_cast<int32_t>(start + int64_t{x} * span / width);
}

void timeline_follow_time() {
    if (timeline_state.running) timeline_cursor = time_now;
}

int32_t timeline_button(int32_t n) {
    TimelineState& t = timeline_state;
    switch (n) {
    case 0: timeline_start(); break;  // running already: the cues replay, no copies
    case 1: timeline_reset(); break;  // the stop steps whether or not it runs
    case 2: t.loop_start = timeline_cursor; break;
    case 3: t.loop_end = timeline_cursor > t.loop_start ? timeline_cursor : t.loop_start; break;
    default: break;
    }
    // Moving the start past the end pulls the end along: start 8000 with end 5000 makes the end
    // 8000.
    if (t.loop_end < t.loop_start) t.loop_end = t.loop_start;
    return t.loop_end;
}

bool timeline_button_lit(int32_t n) { return n == 0 && timeline_state.running; }

void timeline_set_music(uint8_t on) {
    if (!timeline_state.music_loaded) return;
    // Switching on only sets the flag; the sound comes back at the next start or "goto", through
    // music_start_at.
    timeline_state.music_enabled = on;
    if (!on) sample_stop(SAMPLE_SLOT_TIMELINE);
}

uint8_t timeline_music() { return timeline_state.music_enabled; }

namespace {
// The launcher entry's place, name and thumbnail into a timeline entry; false outside the
// launcher's table.
bool bind_launcher_entry(TimelineEntry& e, int32_t bank, int32_t index) {
    // A null thumbnail marks a place outside the launcher. It is tested before any write, so a
    // refused entry is left unchanged.
    const Picture* thumb = launcher_entry_thumb(bank, index);
    if (!thumb) return false;
    const char* name = launcher_entry_name(bank, index);
    e.launcher_bank = bank;
    e.launcher_index = index;
    e.thumbnail = const_cast<Picture*>(thumb);  // shown only, never written
    e.file = name ? name : "";
    return true;
}
}  // namespace

void timeline_add_entry(int32_t bank, int32_t index) {
    if (timeline_count >= TIMELINE_MAX_ENTRIES) return;
    // Built aside and stored only once the launcher place is accepted. Its fade fields stay 0, so
    // the new cue cuts.
    TimelineEntry e{};
    if (!bind_launcher_entry(e, bank, index)) return;
    e.time = timeline_cursor;
    e.active = 1;
    timeline_entries[timeline_count++] = e;
    touch();
}

void timeline_set_launcher_entry(int32_t bank, int32_t index) {
    TimelineEntry* e = selected_entry();
    if (!e || !bind_launcher_entry(*e, bank, index)) return;
    touch();
}
