// "slider": the pictures of one bank after another, each alone for the bank's still time, then
// faded into the next over its fade time (weighted, additive or luma-keyed); pictures taller
// than the screen sit centred or scroll. Banks and the picture table are shared by all slots;
// each slot holds two pictures, the one on show and the next.
#pragma once
#include <cstdint>
#include <string>

#include "core/picture.h"
#include "core/registry.h"

constexpr int SLIDER_BANKS = 36;
constexpr int SLIDER_PICTURES_MAX = 2048;
constexpr int SLIDER_SLOTS = 4;          // successor entries: the source slots
constexpr int SLIDER_NAME_SIZE = 130;    // folder and thumbnail names, terminator included
constexpr int SLIDER_PATH_SIZE = 131;    // picture paths, terminator included

enum : uint8_t { SLIDER_CRS = 0, SLIDER_ADS = 1, SLIDER_LUM = 2 };

struct SliderBank {
    uint8_t key;   // '0'-'9', 'A'-'Z'; 0 when no list line defined the bank
    uint8_t used;  // holds at least one picture
    char folder[SLIDER_NAME_SIZE];
    int32_t count, still, fade;
    uint8_t transition;
    uint8_t random;
    char thumb_name[SLIDER_NAME_SIZE];
    Picture thumb;  // 36 x 27, 32-bit, or no pixels
};

struct SliderPicture {
    uint8_t bank;
    char path[SLIDER_PATH_SIZE];
    int32_t successor[SLIDER_SLOTS];
};

struct SliderState {
    int32_t bank, time, phase, still, fade, speed, offset;
    uint8_t paused;
    Picture current;
    int32_t current_index;
    Picture next;
    int32_t next_index;
    uint8_t scroll;
};

extern SliderBank slider_banks[SLIDER_BANKS];
extern SliderPicture slider_pictures[SLIDER_PICTURES_MAX];
extern int32_t slider_picture_count;
extern SliderState slider_state;

// Bank of a key character ('0'-'9', 'A'-'Z', lower case too), or -1.
int32_t slider_bank_of_key(char key);
// The main list and every bank list; thumbnails when the GUI is shown. False without a list.
bool slider_load_lists();
void slider_load_bank_list(int32_t bank, const char* folder);
// While the GUI is shown: every used bank's thumbnail that is not there yet, read back from
// "dat/" or made and written there. The run loads the modules before it starts the VJ GUI,
// so the page build asks again. Core thread.
void slider_bank_thumbs();
int slider_load_bank_thumb(int32_t bank);
void slider_make_bank_thumb(int32_t bank);
// Row shown at `position` of the bank for the slot (its successor in random order); row 0 when
// the bank has no row there.
int32_t slider_picture_at(int32_t bank, int32_t position, int32_t slot);
// New random successors for the slot, the row at `kept` keeping its own.
void slider_shuffle(int32_t bank, int32_t kept, int32_t slot);
void slider_swap_successors(int32_t a, int32_t b);
void slider_log_pictures();
// A bank the cycle can run on: 0..35, with pictures and a period above 0.
bool slider_bank_playable(int32_t bank);
// v wrapped into 0..m-1 (negative v as m - 1 - ((-v) mod m)).
int64_t slider_wrap(int64_t v, int64_t m);
// Frees the thumbnails and empties both tables (tests).
void slider_reset_for_test();

int slider_source(int message, ModuleCall* call);
