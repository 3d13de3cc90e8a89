// Image cache: the engine-wide list of pictures that modules loaded, by name and owner, each
// with a 32 x 24 thumbnail. Entries are appended and never removed; the pictures stay owned
// by the modules that added them.
//
// Threads: entries are added on the core thread (module loading and message handlers);
// render workers read entries that exist already. The count is published after the entry.
#pragma once
#include <cstdint>

#include "core/picture.h"

constexpr int IMG_CACHE_MAX = 1024;
constexpr int IMG_CACHE_THUMB_W = 32;
constexpr int IMG_CACHE_THUMB_H = 24;

struct ImgCacheEntry {
    Picture* pic;     // borrowed: owned by the module that added it
    Picture thumb;    // 32 x 24, kind 2 for a 32-bit picture, else kind 1
    uint8_t used;     // 1 once img_cache_find has returned this entry
    char* name;       // owned copy
    char* owner;      // owned copy: the adding module's name
};

// The picture that img_cache_init enters into an empty cache.
extern Picture img_cache_noise;

// 1 when added; 0 when the cache is full (or an allocation of the entry failed).
int img_cache_add(Picture* pic, const char* name, const char* owner);
int img_cache_count();
// Entries whose owner differs from `owner`.
int img_cache_count_except(const char* owner);
// The picture of the n-th such entry in cache order; null when there is none.
Picture* img_cache_nth_except(int32_t n, const char* owner);
// The picture of entry i, clamped into 0..count-1; null on an empty cache.
Picture* img_cache_get(int32_t i);
// The thumbnail of entry i; null outside 0..count-1.
Picture* img_cache_thumb(int32_t i);
// The name of the first entry holding this very picture; "unknown" when none does.
const char* img_cache_name_of(const Picture* pic);
// The picture of the first entry with this name, marking the entry used; null when none.
Picture* img_cache_find(const char* name);
// Logs "img cache: %s is unused" for every entry that img_cache_find never returned.
void img_cache_report_unused();
// Enters the generated noise picture when the cache is empty (end of module loading).
void img_cache_init();

// Empties the cache and frees what it holds (tests only).
void img_cache_reset_for_test();
