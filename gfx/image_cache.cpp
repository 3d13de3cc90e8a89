// Image cache: named pictures of every module with their 32 x 24 thumbnails.
#include "gfx/image_cache.h"

#include <atomic>
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/resample.h"
#include "platform/crt_rand.h"

// Keeps an append-only array of entries, each tying a borrowed picture to copied texts and a
// thumbnail made once, when the picture is added. An entry is completed first and then made
// visible by raising the count, which every lookup loads before it scans or indexes the array.
// Lookups by name or by picture run from the front, so the earliest of several duplicates wins.
// When no module has added anything, img_cache_init supplies a generated picture through the same
// img_cache_add path.
Picture img_cache_noise;

namespace {

ImgCacheEntry* entries[IMG_CACHE_MAX];  // written on the core thread before the count
std::atomic<int> entry_count{0};

char* copy_text(const char* text) {
    const size_t size = std::strlen(text) + 1;
    char* copy = nullptr;
    if (!alloc_mem(&copy, size, true)) return nullptr;
    std::memcpy(copy, text, size);
    return copy;
}

void free_text(char* text) {
    // The size is worked out again from the text, so a stored name or owner must keep the length
    // copy_text gave it.
    if (text) free_mem(text, std::strlen(text) + 1, true);
}

// Leaves e->pic alone, because the entry only borrows it; the thumbnail and both texts belong to
// the entry.
void free_entry(ImgCacheEntry* e) {
    if (!e) return;
    free_text(e->name);
    free_text(e->owner);
    free_picture(e->thumb);
    free_mem(e, sizeof(ImgCacheEntry), true);
}

// The thumbnail of a picture: a mean of four samples a pixel; an empty picture leaves it black.
void thumb_fill(ImgCacheEntry& e) {
    const Picture& p = *e.pic;
    if (!p.pixels || p.width < 1 || p.height < 1) return;
    if (p.kind == PICTURE_COLOR)
        downscale_box2x(reinterpret_cast<uint32_t*>(e.thumb.pixels), IMG_CACHE_THUMB_W, IMG_CACHE_THUMB_H,
                        reinterpret_cast<const uint32_t*>(p.pixels), p.width, p.height, p.width);
    else
        downscale_box2x_8bit(e.thumb.pixels, IMG_CACHE_THUMB_W, IMG_CACHE_THUMB_H, p.pixels, p.width, p.height,
                             p.width);
}

bool owned_by(const ImgCacheEntry* e, const char* owner) { return std::strcmp(e->owner, owner) == 0; }

}  // namespace

int img_cache_add(Picture* pic, const char* name, const char* owner) {
    const int count = entry_count.load(std::memory_order_relaxed);
    if (count >= IMG_CACHE_MAX || !pic) return 0;
    ImgCacheEntry* e = nullptr;
    if (!alloc_mem(&e, sizeof(ImgCacheEntry), true)) return 0;
    e->pic = pic;
    e->used = 0;
    e->name = copy_text(name ? name : "");
    e->owner = copy_text(owner ? owner : "");
    const bool colour = pic->kind == PICTURE_COLOR;
    e->thumb.kind = colour ? PICTURE_COLOR : PICTURE_GREY;
    e->thumb.width = IMG_CACHE_THUMB_W;
    e->thumb.height = IMG_CACHE_THUMB_H;
    // 32 x 24 is 768 pixels: 3072 bytes in colour, 768 in grey.
    const size_t thumb_bytes = size_t(IMG_CACHE_THUMB_W) * IMG_CACHE_THUMB_H * (colour ? 4 : 1);
    if (!e->name || !e->owner || !alloc_mem(&e->thumb.pixels, thumb_bytes, true)) {
        // An entry that could not be made whole is not entered: lookups never meet a hole.
        free_entry(e);
        return 0;
    }
    // The thumbnail shows the pixels as they are now; later changes to the picture do not reach
    // it.
    thumb_fill(*e);
    entries[count] = e;
    // Pairs with the acquire load in img_cache_count: a reader that sees the new count also sees
    // the finished entry behind it.
    entry_count.store(count + 1, std::memory_order_release);
    return 1;
}

int img_cache_count() { return entry_count.load(std::memory_order_acquire); }

int img_cache_count_except(const char* owner) {
    const int count = img_cache_count();
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (!owned_by(entries[i], owner)) ++n;
    return n;
}

Picture* img_cache_nth_except(int32_t n, const char* owner) {
    if (n < 0) return nullptr;
    const int count = img_cache_count();
    // n drops only at entries of other owners. For owners A, B, A, C with A excepted and n = 1, B
    // lowers n to 0 and C is returned.
    for (int i = 0; i < count; ++i)
        if (!owned_by(entries[i], owner) && n-- == 0) return entries[i]->pic;
    return nullptr;
}

Picture* img_cache_get(int32_t i) {
    const int count = img_cache_count();
    if (count == 0) return nullptr;
    // With 5 entries, -3 becomes 0 and 9 becomes 4.
    if (i < 0) i = 0;
    if (i >= count) i = count - 1;
    return entries[i]->pic;
}

Picture* img_cache_thumb(int32_t i) {
    if (i < 0 || i >= img_cache_count()) return nullptr;
    return &entries[i]->thumb;
}

const char* img_cache_name_of(const Picture* pic) {
    const int count = img_cache_count();
    for (int i = 0; i < count; ++i)
        if (entries[i]->pic == pic) return entries[i]->name;
    return "unknown";
}

Picture* img_cache_find(const char* name) {
    const int count = img_cache_count();
    for (int i = 0; i < count; ++i)
        if (std::strcmp(entries[i]->name, name) == 0) {
            entries[i]->used = 1;
            return entries[i]->pic;
        }
    return nullptr;
}

// Only img_cache_find sets the flag, so a picture reached just by index or through
// img_cache_nth_except is still reported.
void img_cache_report_unused() {
    const int count = img_cache_count();
    for (int i = 0; i < count; ++i)
        if (!entries[i]->used) log_printf("img cache: %s is unused", entries[i]->name);
}

void img_cache_init() {
    if (img_cache_count() != 0) return;
    // If img_cache_add failed in an earlier call, the noise pixels exist while the count is still
    // 0; they are freed before the pointer is replaced.
    if (img_cache_noise.pixels) free_picture(img_cache_noise);
    img_cache_noise.kind = PICTURE_COLOR;
    img_cache_noise.width = screen_width;
    img_cache_noise.height = screen_height;
    const int64_t count = int64_t{screen_width} * screen_height;
    if (!alloc_mem(&img_cache_noise.pixels, size_t(count) * 4, true)) return;
    uint32_t* p = reinterpret_cast<uint32_t*>(img_cache_noise.pixels);
    // rand() stays below 32768, so the modulo leaves it: blue any value, green 0..127.
    for (int64_t i = 0; i < count; ++i) p[i] = static_cast<uint32_t>(crt_rand() % 16777215);
    // Must come after the fill, since img_cache_add samples the pixels for the thumbnail.
    img_cache_add(&img_cache_noise, "<generated>", "<engine>");
}

void img_cache_reset_for_test() {
    // The count drops to 0 before the entries are freed, so a lookup starting from here finds an
    // empty cache.
    const int count = entry_count.exchange(0);
    for (int i = 0; i < count; ++i) {
        free_entry(entries[i]);
        entries[i] = nullptr;
    }
    free_picture(img_cache_noise);
    img_cache_noise = Picture{};
}
