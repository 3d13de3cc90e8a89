// "btcriver": the plot and the MIDI notes. See btcriver.h.
#include <algorithm>
#include <cstdint>

#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "platform/midi.h"
#include "sources/datavis/btcriver.h"

// Draws one frame of the river from the loaded row table and sends the notes that go with it. A
// render first ends notes that have sounded long enough, then shows the rows that have come due,
// draws the fading ones and, on channel 1, may flash the logo. Notes end before new rows look for
// a voice, so a voice that expired this frame can be taken again at once. The cursor, pass start,
// voices and fade slots live in the call's state and carry over from frame to frame.
std::atomic<int32_t> btcriver_midi_out{-1};
// The index is the voice number used in drum_started, so the note-on and the later note-off of a
// voice take the same entry.
const uint8_t btcriver_drum_notes[BTCRIVER_VOICES] = {36, 38, 43, 47, 50, 37, 39, 42, 46, 49, 51};

namespace {
constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr int64_t DISC_UNIT = 100000000, RING_UNIT = 1000000;

// Differences of ms times in 64 bits, so that no stored time can overflow them.
int64_t since(int32_t now, int32_t then) { return int64_t{now} - then; }

// The clamps keep both data values to seven bits so that neither spills into the next byte: status
// 0x99, note 36 and velocity 80 pack to 0x502499.
void send(uint8_t status, int32_t note, int32_t velocity) {
    const uint32_t n = static_cast<uint32_t>(std::clamp(note, 0, 127));
    const uint32_t v = static_cast<uint32_t>(std::clamp(velocity, 0, 127));
    // The output is never opened in a run: the send fails, and nothing depends on it.
    midi_output_send(btcriver_midi_out.load(std::memory_order_relaxed), uint32_t{status} | n << 8 | v << 16);
}

// Strikes note 36 again, off before on, without claiming a voice, so the start times in
// drum_started stay as they are.
void all_voices_busy() {
    send(0x89, 36, 80);
    send(0x99, 36, 80);
}

// The melodic note: the sounding one off first.
void melody_on(BtcriverState& s, int32_t note, int32_t velocity, int32_t now) {
    // melody_note is about to be overwritten, and with it the only record of which note has to be
    // ended.
    if (s.melody_started != -1) send(0x80, s.melody_note, 0);
    s.melody_note = note;
    send(0x90, note, velocity);
    s.melody_started = now;
}

void shape(uint32_t* frame, int32_t x, int32_t y, int64_t radius, bool disc, int32_t opacity) {
    if (radius <= 0) return;  // also what the routines do for a negative radius
    const int32_t r = static_cast<int32_t>(std::min<int64_t>(radius, 1 << 20));
    if (disc)
        gfx_disc(frame, x, y, r, WHITE, opacity);
    else
        gfx_ring_alpha(frame, x, y, r, WHITE, opacity);
}

// With all 64 fade slots taken the row is still drawn and heard in this frame, but leaves no fade
// behind.
void show_due_row(BtcriverState& s, uint32_t* frame, int32_t index, int channel, int32_t now) {
    const RiverRow& row = btcriver_rows[index];
    // One number packs two radii: 312000000 gives q 3, so a disc of radius 12, and a remainder of
    // 12000000, so a ring of radius 12.
    const int64_t q = row.value_a / DISC_UNIT, d = 4 * q, r = (row.value_a - q * DISC_UNIT) / RING_UNIT;
    if (d != 0) shape(frame, row.x, row.y, d, true, 255);
    if (r != 0) shape(frame, row.x, row.y, r, false, 255);
    if (channel == 2) {
        if (d != 0) btcriver_play_value(s, 0, static_cast<int32_t>(d));
        if (r != 0) btcriver_play_value(s, 2, static_cast<int32_t>(r));
        const int64_t qb = row.value_b / DISC_UNIT;
        if (qb != 0) {
            btcriver_play_value(s, 0, static_cast<int32_t>(qb));
            btcriver_play_value(s, 5, static_cast<int32_t>(r));
        }
    }
    for (int32_t k = 0; k < BTCRIVER_FADE_SLOTS; ++k)
        if (s.fade_slots[k] == -1) {
            s.fade_slots[k] = index;
            s.fade_shown_at[k] = now;
            return;
        }
}

void draw_fading(BtcriverState& s, uint32_t* frame, int32_t now) {
    for (int32_t k = 0; k < BTCRIVER_FADE_SLOTS; ++k) {
        const int32_t index = s.fade_slots[k];
        if (index == -1) continue;
        // A clock set back would make the age negative and lift the opacity above 64, so it counts
        // as age 0.
        const int64_t age = std::max<int64_t>(since(now, s.fade_shown_at[k]), 0);
        // A slot whose row is not in the table (a state from elsewhere) is emptied like an old one.
        if (age >= BTCRIVER_FADE_MS || index < 0 || index >= btcriver_row_count) {
            s.fade_slots[k] = -1;
            continue;
        }
        const RiverRow& row = btcriver_rows[index];
        // Half way, at age 2500, the opacity is 32 and the drift 25 pixels; at 4999 the opacity is
        // still 1.
        const int32_t opacity = static_cast<int32_t>(64 - age * 64 / BTCRIVER_FADE_MS);
        const int32_t drift = static_cast<int32_t>(age / 100);
        // One pair moves right from x, the other left from a start beside it: x 800 and x2 400
        // start at 800 and 650.
        const int32_t rx = row.x + drift, lx = row.x - row.x2 / 4 - 50 - drift;
        // The fade's radii: for value_a of 1e8 or more the ring's radius is negative.
        const int64_t d = 4 * (row.value_a / DISC_UNIT), f = (row.value_a - d * DISC_UNIT) / RING_UNIT;
        const int64_t e = 4 * (row.value_b / DISC_UNIT), g = (row.value_b - e * DISC_UNIT) / RING_UNIT;
        if (d != 0) shape(frame, rx, row.y, d, true, opacity);
        if (f != 0) shape(frame, rx, row.y, f, false, opacity);
        if (e != 0) shape(frame, lx, row.y, e, true, opacity);
        if (g != 0) shape(frame, lx, row.y, g, false, opacity);
    }
}

void logo_event(BtcriverState& s, uint32_t* frame, int32_t now) {
    gfx_blit_add_level(frame, 0, 0, -1, -1, btcriver_logo, 0, 0, 128);
    // The next flash lies at least 5000 and at most 604990 ms ahead; the unsigned sum wraps
    // instead of overflowing.
    s.next_logo_at = static_cast<int32_t>(static_cast<uint32_t>(now) + 5000u + 10u * static_cast<uint32_t>(crt_rand() % 60000));
    // The logo tries voices 9 and 10 only. With both taken the picture still shows, but no melodic
    // note starts.
    const int32_t voice = s.drum_started[9] == -1 ? 9 : s.drum_started[10] == -1 ? 10 : -1;
    if (voice < 0) {
        all_voices_busy();
        return;
    }
    s.drum_started[voice] = now;
    send(0x99, btcriver_drum_notes[voice], 103);
    melody_on(s, 68, 127, now);
}
}  // namespace

// Takes the first free voice from first_voice upwards; without one, no melodic note starts either.
// Value 40 strikes the drum at velocity 65 and plays melodic note 68 at velocity 25.
void btcriver_play_value(BtcriverState& s, int32_t first_voice, int32_t value) {
    const int32_t now = time_now.load();
    int32_t voice = std::max(first_voice, 0);
    while (voice < BTCRIVER_VOICES && s.drum_started[voice] != -1) ++voice;
    if (voice >= BTCRIVER_VOICES) {
        all_voices_busy();
        return;
    }
    s.drum_started[voice] = now;
    // Negative values give velocity 0 (clamped in send).
    const int64_t v = value;
    send(0x99, btcriver_drum_notes[voice], static_cast<int32_t>(40 + std::min<int64_t>(v * 127 / 100, 127) / 2));
    melody_on(s, 60 + (value & 15), static_cast<int32_t>(std::min<int64_t>(v * 127 / 200, 127)), now);
}

void btcriver_render(ModuleCall& call) {
    auto& s = *static_cast<BtcriverState*>(call.state);
    uint32_t* frame = *call.frame;
    const int channel = call.slot;
    const int32_t now = time_now.load();
    gfx_frame_clear(frame);

    for (int32_t i = 0; i < BTCRIVER_VOICES; ++i)
        if (s.drum_started[i] != -1 && since(now, s.drum_started[i]) > BTCRIVER_DRUM_MS) {
            s.drum_started[i] = -1;
            send(0x89, btcriver_drum_notes[i], 80);
        }
    if (s.melody_started != -1 && since(now, s.melody_started) > BTCRIVER_MELODY_MS) {
        send(0x80, s.melody_note, 0);
        s.melody_started = -1;
    }

    const int32_t count = btcriver_rows ? btcriver_row_count : 0;
    // A cursor kept from a longer table would otherwise index past the rows.
    s.cursor = std::clamp(s.cursor, 0, count);
    const int64_t elapsed = since(now, s.pass_start);
    while (s.cursor < count) {
        const RiverRow& row = btcriver_rows[s.cursor];
        // With base time 100, a row at 103 with offset 250 is due once more than 3250 ms have
        // passed. The first row not yet due ends the loop, so the rows must stand in time order.
        if ((int64_t{row.time} - s.pass_base_time) * 1000 + row.offset_ms >= elapsed) break;
        show_due_row(s, frame, s.cursor, channel, now);
        ++s.cursor;
    }
    draw_fading(s, frame, now);
    // The fade slots are left alone, so the last rows finish fading during the new pass. An empty
    // table comes through here in every frame.
    if (s.cursor == count) {
        s.cursor = 0;
        s.pass_start = now;
        s.pass_base_time = count > 0 ? btcriver_rows[0].time : 0;
    }
    if (channel == 1 && now > s.next_logo_at) logo_event(s, frame, now);
}
