// What every picture source shares: the picture list (from a list file in the pack and from
// the image cache), the picture choice of a parameter line and its saved form, and the
// choice resolved at render (a list picture or another mixer channel's live frame).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/input.h"
#include "core/picture.h"
#include "core/registry.h"

constexpr int PICTURE_LIST_MAX = 1024;

// A module-wide list, appended to on the core thread only. Renders read it without a lock:
// the entry is written before the count that makes it visible is published.
struct PictureList {
    Picture* pictures[PICTURE_LIST_MAX] = {};
    bool owned[PICTURE_LIST_MAX] = {};  // made by the source's own list file (else the cache's)
    std::atomic<int32_t> count{0};

    int32_t size() const { return count.load(std::memory_order_acquire); }
    // The entry, or null outside 0..size()-1.
    Picture* at(int32_t index) const;
    // The first index holding `picture`, or -1.
    int32_t index_of(const Picture* picture) const;
    // Appends when below `limit` (and the table); false when full.
    bool append(Picture* picture, int32_t limit = PICTURE_LIST_MAX);
    // The first index holding `picture`, or -1.
    int32_t find(const Picture* picture) const;
    // Frees the list's own pictures and empties it (tests only).
    void reset_for_test();
};

// How one source reads its list file.
struct PictureListFile {
    const char* folder;       // "noise": the pack folder of the list and its pictures
    const char* config_key;   // "noise_list": names the list file when present; null: none
    const char* owner;        // image-cache owner of the loaded pictures
    const char* access_line;  // "noise error access %s"; null: the pack's own line only
    const char* load_line;    // "noise error load %s"
    bool skip_comments;       // empty lines and lines starting with '#' or ';' are skipped
};

// A loaded picture in, false to drop it (the rule logs why). It may replace the picture
// (freeing the one it was given).
using PictureAccept = bool (*)(Picture& picture, const char* path);
// Which image-cache pictures a source takes.
using PictureFilter = bool (*)(const Picture& picture);

// Reads the list file and loads, accepts, lists and registers its pictures; stops at `limit`.
// Returns the pictures added.
int32_t load_picture_list(const PictureListFile& file, PictureAccept accept, PictureList& list,
                          int32_t limit = PICTURE_LIST_MAX);
// Appends the 32-bit cache pictures of other owners that pass `filter`, up to `limit`.
void scan_cache_pictures(const char* owner, PictureFilter filter, PictureList& list, int32_t limit = PICTURE_LIST_MAX);
// MSG_PICTURE_ADDED: takes the call's picture when it is new in the cache, 32-bit and passes.
void take_added_picture(const ModuleCall& call, PictureFilter filter, PictureList& list,
                        int32_t limit = PICTURE_LIST_MAX);

// The choice a "pic"-like value gives: integer text clamped into -4..count-1, else the list
// index of the cache picture of that name; not found: `not_found_line` logged with the value
// and `old` kept.
int32_t parse_picture_choice(std::string_view value, const PictureList& list, int32_t old,
                             const char* not_found_line);
// "key,<cache name>" for a list index, "key,<number>" for any other choice.
std::string picture_choice_line(const char* key, int32_t choice, const PictureList& list);
// The choice at render for `slot`: 1 with `out` filled (list picture or live channel frame).
int picture_choice_resolve(int32_t slot, int32_t choice, const PictureList& list, Picture* out);

// Picture filters in use.
// The pair-choice keys of the two-picture sources: Q/W step the first choice down/up, A/S the
// second, Z/X both together from the first. A choice runs over the channels -4..-1 and the
// list's `count` pictures, wrapping round at either end. With `wrap_on_count` the upward step
// wraps only when it lands on `count` itself, so with an empty list it counts on from 0.
void picture_pair_keys(const InputEvent& event, int32_t count, int32_t& pic1, int32_t& pic2,
                       bool wrap_on_count = false);

bool picture_is_color(const Picture& picture);
bool picture_is_screen_wide(const Picture& picture);  // 32-bit, at least the screen width
bool picture_is_screen_size(const Picture& picture);  // 32-bit, exactly the screen size

// A sine of period `period` ms at time `t`: the remainder in single precision, as every
// source's time waves take it. A period below 1 acts as 1.
double picture_time_sine(int64_t t, int64_t period);

// What every picture source does alike on the slot's state: MSG_INPUT, MSG_SAVE and MSG_PARSE
// through its own functions, and the common end of every call (its default block and size).
template <typename State>
struct PictureSourceCommon {
    State* block;
    void (*input)(State& state, const InputEvent& event);
    void (*save)(const State& state, const ModuleCall& call);
    void (*parse)(State& state, const char* line);
};
template <typename State>
int picture_source_common(int message, ModuleCall* call, const PictureSourceCommon<State>& common) {
    if (auto* state = static_cast<State*>(call->state)) {
        const uint8_t m = static_cast<uint8_t>(message);
        if (m == MSG_INPUT && call->input) common.input(*state, *call->input);
        if (m == MSG_SAVE) common.save(*state, *call);
        if (m == MSG_PARSE) common.parse(*state, call->param_line);
    }
    call->state_block = common.block;
    call->state_size = static_cast<int32_t>(sizeof(State));
    return 0;
}
