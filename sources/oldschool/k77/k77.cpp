// "k77": see k77.h. The handler, the event file, its player and the layer walk.
#include "sources/oldschool/k77/k77.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/files.h"
#include "gfx/frame_ops.h"

// Replays timed channel records and letter keys as layers drawn over a cleared frame. MSG_LOAD
// reads the records; MSG_DEFAULTS fills the module's block, the point table and the start time
// that record times are measured from. A tick stores its steps in the slot's copy, and a render
// applies the due records, then runs the layers whose channels are on. Channels, records and
// cursor are global, so the slots share them, and the functions here that touch them expect the
// caller to hold k77_lock.
K77State k77_state;
K77Event k77_events[K77_EVENT_COUNT];
int32_t k77_event_cursor = 0;
K77Channel k77_channels[K77_CHANNELS];
// Draw order: a later layer paints over an earlier one. The numbers are channel indices, so key F
// (5) drives the first entry, while A (0) reaches no layer.
const int32_t k77_layer_order[K77_LAYERS] = {5, 1, 2, 3, 10, 6, 9, 7, 8, 13, 12};
K77Point k77_points[K77_POINT_COUNT];
std::mutex k77_lock;

int32_t k77_to_int(double v) {
    if (std::isnan(v)) return 0;
    // The range tests must come before the cast, which is undefined for values an int32_t can't
    // hold.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t k77_load_events() {
    std::memset(k77_events, 0, sizeof k77_events);
    constexpr int32_t total = K77_EVENT_COUNT * K77_EVENT_BYTES;
    std::vector<uint8_t> bytes(total, 0);
    // The pack stores the entry compressed: it is read whole and taken as far as it goes.
    uint8_t* file = nullptr;
    const int32_t size = load_file(K77_EVENT_FILE, &file, false);
    const int32_t got = size < 0 ? 0 : (size < total ? size : total);
    if (file && got > 0) std::memcpy(bytes.data(), file, static_cast<size_t>(got));
    free_file(file, size);
    // Record i starts at byte 24 * i and holds six little-endian words. Past a short file's end
    // the records are all zero: time 0 on channel 0, which the layer walk does not use.
    for (int32_t i = 0; i < K77_EVENT_COUNT; ++i) {
        int32_t w[6];
        for (int k = 0; k < 6; ++k) {
            const uint8_t* p = bytes.data() + i * K77_EVENT_BYTES + k * 4;
            w[k] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        }
        k77_events[i] = {w[0], w[1], w[2], w[3], w[4], w[5]};
    }
    if (got < total) {
        char line[128];
        std::snprintf(line, sizeof line, "K77 event file %s: %d of %d bytes", K77_EVENT_FILE, got, total);
        log_line(line);
    }
    return got;
}

// Stores the rectangle's midpoint, then does the same for its four quarters, so a parent comes
// before its descendants. Depth 6 adds 1 + 4 + 16 + 64 + 256 + 1024 = 1365 points. The count rises
// even when the table is full and the point is dropped.
void k77_subdivide(K77State& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth) {
    const int32_t xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    if (depth <= 0) return;
    if (s.point_count >= 0 && s.point_count < K77_POINT_COUNT) k77_points[s.point_count] = {xm, ym};
    s.point_count += 1;
    k77_subdivide(s, x0, y0, xm, ym, depth - 1);
    k77_subdivide(s, xm, ym, x1, y1, depth - 1);
    k77_subdivide(s, xm, y0, x1, ym, depth - 1);
    k77_subdivide(s, x0, ym, xm, y1, depth - 1);
}

void k77_defaults(K77State& s, ModuleCall* call) {
    const int32_t w = screen_width, h = screen_height;
    s.centre_x = w >> 1;
    s.centre_y = h >> 1;
    if (call) call->fixed_tick_request = 1;
    // Point 0 is the centre, so the count starts at 1. The four calls below add 1365 points each
    // and bring it to 5461, exactly K77_POINT_COUNT; a greater depth would lose points.
    s.point_count = 1;
    s.steps = 0;
    k77_points[0] = {w / 2, h / 2};
    k77_subdivide(s, 0, 0, w / 2, h / 2, 6);
    k77_subdivide(s, w / 2, h / 2, w, h, 6);
    k77_subdivide(s, w / 2, 0, w, h / 2, 6);
    k77_subdivide(s, 0, h / 2, w / 2, h, 6);
    s.point_cycle = s.point_count;
    s.head_x = s.head_y = 0;
    for (K77Target& t : s.targets) t.age = 255;
    // A negative value marks an empty slot, which layers 6 and 9 skip.
    for (int32_t& y : s.bubble_y) y = -1;
    for (K77Link& l : s.links) l.x = -1;
    for (K77Star& st : s.stars) st.alive = 0;
    for (int32_t& a : s.spark_age) a = -1;
    for (K77Channel& c : k77_channels) c.hit = c.on = 0;
    if (s.music == 0) log_line("K77 MUSIC ERROR");
    s.music_on = 1;
    s.start_time = time_now.load();
}

void k77_input(K77State& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    if (e.key >= 'A' && e.key <= 'Z') {
        K77Channel& c = k77_channels[e.key - 'A'];
        c.on = 1;
        c.hit = 1;
        // Layer 7 scales its rays by size, so a key press leaves them without their size-dependent
        // part.
        c.size = 0;
    } else if (e.key == '0' && s.music_on) {
        // Handle 0 (no music loaded) is refused by both; the answers change nothing.
        audio_channel_stop(s.music);
        audio_stream_free(s.music);
    }
}

void k77_play_events(const K77State& s) {
    // Unsigned subtraction keeps the difference right when the 32-bit clock value wraps.
    const int32_t elapsed =
        static_cast<int32_t>(static_cast<uint32_t>(time_now.load()) - static_cast<uint32_t>(s.start_time));
    while (k77_event_cursor < K77_EVENT_COUNT && k77_event_cursor >= 0) {
        const K77Event& e = k77_events[k77_event_cursor];
        // The first record still to come ends the loop, so the records must be sorted by time.
        // After a slow frame several are applied at once, and the last one for a channel replaces
        // the earlier ones, hits included.
        if (e.time > elapsed) break;
        // A channel outside the table would write past it: such records are passed over.
        if (e.channel >= 0 && e.channel < K77_CHANNELS) k77_channels[e.channel] = {e.hit, e.on, e.param, e.size};
        ++k77_event_cursor;
    }
}

void k77_walk_layers(K77State& s, uint32_t* frame) {
    for (const int32_t layer : k77_layer_order) {
        K77Channel& c = k77_channels[layer];
        if (c.on == 0) continue;
        const int32_t hit = c.hit, size = c.size, steps = s.steps;
        int32_t on = c.on;
        switch (layer) {
            case 1: on = k77_layer1_trail(s, frame, hit, steps); break;
            case 2: on = k77_layer2_stars(s, frame, hit, steps); break;
            case 3: on = k77_layer3_sparks(s, frame, hit, steps); break;
            case 5: on = k77_layer5_spiral(s, frame, hit, steps); break;
            case 6: on = k77_layer6_bubbles(s, frame, hit, steps); break;
            case 7: on = k77_layer7_burst(s, frame, hit, steps, size); break;
            case 8: on = k77_layer8_rings(s, frame, hit, steps); break;
            case 9: on = k77_layer9_chains(s, frame, hit, steps); break;
            case 10: on = k77_layer10_branches(s, frame, hit, steps); break;
            case 12: on = k77_layer12_web(s, frame, hit, steps, size); break;
            case 13: on = k77_layer13_targets(s, frame, hit, steps); break;
            default: break;
        }
        // The layer's answer decides whether it stays on. A hit lasts for one drawing, so with
        // several slots the first to render uses it up.
        c.on = on;
        c.hit = 0;
    }
}

void k77_render(ModuleCall* call) {
    if (!call->state || !call->frame || !*call->frame) return;
    K77State& s = *static_cast<K77State*>(call->state);
    uint32_t* frame = *call->frame;
    gfx_frame_clear(frame);
    k77_play_events(s);
    k77_walk_layers(s, frame);
}

int k77_source(int message, ModuleCall* call) {
    K77State* copy = static_cast<K77State*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: {
            std::lock_guard<std::mutex> lock(k77_lock);
            k77_load_events();
            break;
        }
        case MSG_DEFAULTS: {
            std::lock_guard<std::mutex> lock(k77_lock);
            k77_defaults(k77_state, call);
            break;
        }
        case MSG_TICK:
            // Replaces the previous value rather than adding to it. Only the slot's own copy is
            // written, so no lock is taken.
            if (copy) copy->steps = call->tick_steps + 1;
            break;
        case MSG_INPUT:
            if (copy && call->input) {
                std::lock_guard<std::mutex> lock(k77_lock);
                k77_input(*copy, *call->input);
            }
            break;
        case MSG_RENDER: {
            std::lock_guard<std::mutex> lock(k77_lock);
            k77_render(call);
            break;
        }
        case MSG_CLOSE:
            if (k77_state.music_on) {
                audio_channel_stop(k77_state.music);
                audio_stream_free(k77_state.music);
            }
            break;
        default: break;
    }
    call->state_block = &k77_state;
    call->state_size = static_cast<int32_t>(sizeof k77_state);
    return 0;
}
