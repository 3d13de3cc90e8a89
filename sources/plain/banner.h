// "banner": up to two text banners from a list of texts in the data pack, rendered with a
// TrueType font into grey pictures; a shown banner types in from one character to its whole
// text over its show time, stays, and types again once its cycle time has passed.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int BANNER_ENTRIES_MAX = 128;
constexpr int BANNER_PATH_SIZE = 128;   // "banner\\" + file name, terminator included
constexpr int BANNER_NAME_SIZE = 32;
constexpr int BANNER_FONT_SIZE = 131;   // "fonts\\" + file name, terminator included

struct BannerEntry {
    uint8_t loaded = 0;
    std::vector<uint8_t> text;  // the whole file; never freed
    int32_t length = -1;        // bytes of text to show; -1 not read
    Picture picture;            // the whole text rendered once at load (its size bounds every partial render)
    char path[BANNER_PATH_SIZE] = {};
    char name[BANNER_NAME_SIZE] = {};
    char key = 0;
    char font[BANNER_FONT_SIZE] = {};
    int32_t size = 0;
    float spacing = 1.1f;  // advance scale
    float shift = 1.6f;    // line spacing factor
    uint8_t unicode = 0;   // two bytes a character, low byte first, after a two-byte mark
};

struct BannerState {
    int32_t banner, start, time_show, pos_x, pos_y;
    uint8_t show;  // 0 not shown, 1 shown, 2 hidden
    int32_t banner2, start2, time2_show, pos2_x, pos2_y;
    uint8_t show2;
    int32_t time_cycle, time2_cycle;
};

extern BannerEntry banner_entries[BANNER_ENTRIES_MAX];
// Entries below the count are complete; it grows only after an entry is filled.
extern std::atomic<int32_t> banner_count;
extern BannerState banner_state;
extern GuiWindow banner_pages[2];  // built by MSG_GUI, bound to banner_state

// Empties the table and loads "banner\\list.txt"; false when the list can't be read.
bool banner_load_list();
// One entry line into the entry at banner_count (callers keep the count below 128).
void banner_load_text(const std::string& line);
// Characters (bytes) shown `elapsed` ms into typing a text of `length` bytes over `time_show`.
int32_t banner_typed_count(int32_t length, int64_t elapsed, int32_t time_show);
// Frees the entries' pictures and empties the table (tests).
void banner_reset_for_test();

int banner_source(int message, ModuleCall* call);
