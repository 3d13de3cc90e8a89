// GIF frames: every image of a record as a full 32-bit picture of the logical screen, drawn
// over the frame before it with the graphic control block's transparency and disposal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/log.h"
#include "core/memory.h"
#include "data/gif.h"
#include "data/picture.h"

namespace {
constexpr int32_t LABEL_GRAPHIC_CONTROL = 249;
enum : int32_t { DISPOSE_NONE = 0, DISPOSE_BACKGROUND = 2, DISPOSE_PREVIOUS = 3 };

// The part of an image inside the screen: columns x0..x1-1, rows y0..y1-1.
struct Rect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int64_t pixels() const { return int64_t{x1 - x0} * (y1 - y0); }
};

// What one conversion has logged already.
struct Logged {
    bool clipped = false, index = false;
};

const GifColorTable* table_for(const GifImage& image, const GifLogicalScreen& screen) {
    if (image.local_table && image.local_table->count > 0 && image.local_table->entries) return image.local_table;
    if (screen.global_table && screen.global_table->count > 0 && screen.global_table->entries) return screen.global_table;
    return nullptr;
}

// The first sub-block of a graphic control block, or null.
const uint8_t* control_bytes(const GifExtensionBlock* c) {
    if (!c || c->label != LABEL_GRAPHIC_CONTROL || c->count < 1 || !c->subblocks[0] || c->subblocks[0]->count != 4)
        return nullptr;
    return c->subblocks[0]->data;
}

int32_t transparent_of(const GifExtensionBlock* c) {
    const uint8_t* b = control_bytes(c);
    return b && (b[0] & 1) ? b[3] : -1;
}

int32_t disposal_of(const GifExtensionBlock* c) {
    const uint8_t* b = control_bytes(c);
    return b ? b[0] >> 2 & 7 : DISPOSE_NONE;
}

int32_t side(int32_t v) { return v > 0 ? v : 0; }

Picture* new_frame(const GifLogicalScreen& screen) {
    void* record = nullptr;
    if (!alloc_mem(&record, sizeof(Picture), false)) {
        log_line("gif alloc error");
        return nullptr;
    }
    Picture* frame = new (record) Picture{};
    frame->kind = PICTURE_COLOR;
    frame->width = side(screen.width);
    frame->height = side(screen.height);
    if (!alloc_mem(&frame->pixels, size_t(picture_bytes(*frame)), true)) {
        log_printf("gif alloc error %d %d", screen.width, screen.height);
        std::free(record);
        return nullptr;
    }
    return frame;
}

// The frames of one conversion share one block of pixels, taken once before the first is drawn
// (fresh memory a frame at a time cost more in page faults than the drawing). `records` holds
// the block as one picture `count` frames high, then the frames: pictures whose pixels are
// views into it, so gif_frames_free finds the block one record before the first frame.
Picture* new_frames_block(const GifLogicalScreen& screen, int32_t count) {
    Picture* records = nullptr;
    if (!alloc_mem(&records, sizeof(Picture) * size_t(count + 1), false)) {
        log_line("gif alloc error");
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) new (records + i) Picture{};
    Picture& block = records[0];
    block.kind = PICTURE_COLOR;
    block.width = side(screen.width);
    block.height = side(screen.height) * count;
    const size_t bytes = size_t(picture_bytes(block));
    if (!alloc_mem(&block.pixels, bytes, true)) {
        log_printf("gif alloc error %d %d", screen.width, screen.height);
        std::free(records);
        return nullptr;
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Still untouched (a block this large is freshly mapped): large pages take a fault for
    // each 2 MiB instead of each 4 KiB.
    constexpr uintptr_t LARGE_PAGE = uintptr_t{2} << 20;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block.pixels), start = (at + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (at + bytes) & ~(LARGE_PAGE - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
    const int64_t frame_bytes = picture_bytes(block) / count;
    for (int32_t i = 1; i <= count; ++i) {
        records[i].kind = PICTURE_COLOR;
        records[i].width = block.width;
        records[i].height = side(screen.height);
        records[i].pixels = block.pixels + (i - 1) * frame_bytes;
    }
    return records;
}

Rect clip(const GifImage& image, const GifLogicalScreen& screen, Logged& logged) {
    const int64_t left = image.left, top = image.top, sw = side(screen.width), sh = side(screen.height);
    const int64_t x0 = std::clamp<int64_t>(left, 0, sw), y0 = std::clamp<int64_t>(top, 0, sh);
    const int64_t x1 = std::clamp<int64_t>(left + side(image.width), x0, sw);
    const int64_t y1 = std::clamp<int64_t>(top + side(image.height), y0, sh);
    Rect r{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
    if (!image.rows) r.x1 = r.x0, r.y1 = r.y0;  // an image without pixels draws nothing
    const bool outside = left < 0 || top < 0 || left + image.width > sw || top + image.height > sh;
    if (outside && !logged.clipped) {
        log_printf("gif: image of %dx%d at %d,%d clipped to the %dx%d screen", image.width, image.height, image.left,
                   image.top, screen.width, screen.height);
        logged.clipped = true;
    }
    return r;
}

uint32_t* pixel_row(Picture& frame, int32_t y) { return reinterpret_cast<uint32_t*>(frame.pixels) + int64_t{y} * frame.width; }

int32_t row_max(const uint8_t* in, int32_t n) {
    uint8_t top = 0;
    for (int32_t x = 0; x < n; ++x) top = std::max(top, in[x]);
    return top;
}

// Whether the image's opaque pixels cover the whole frame: nothing of the frame below shows.
bool covers_frame(const GifImage& image, const Rect& r, const Picture& frame, const GifColorTable& table,
                  int32_t transparent) {
    if (transparent >= 0 || r.x0 != 0 || r.y0 != 0 || r.x1 != frame.width || r.y1 != frame.height) return false;
    if (table.count >= 256) return true;
    for (int32_t y = r.y0; y < r.y1; ++y)
        if (row_max(image.rows[y - image.top] + r.x0 - image.left, r.x1 - r.x0) >= table.count) return false;
    return true;
}

// Draws the image's pixels inside `r`: the transparent index and indices past the table
// leave the pixel below.
void draw(Picture& frame, const GifImage& image, const Rect& r, const GifColorTable& table, int32_t transparent,
          Logged& logged) {
    uint32_t colours[256], shown[256];
    for (int32_t v = 0; v < 256; ++v) {
        shown[v] = v < table.count && v != transparent ? ~0u : 0u;
        const uint8_t* e = table.entries + size_t(std::min(v, table.count - 1)) * 4;
        colours[v] = 0xFF000000u | uint32_t{e[1]} << 16 | uint32_t{e[2]} << 8 | e[3];
    }
    bool past_table = false;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const uint8_t* in = image.rows[y - image.top];
        uint32_t* out = pixel_row(frame, y);
        // A row without a transparent index or one past the table is drawn without a test.
        if (transparent < 0 && (table.count >= 256 || row_max(in + r.x0 - image.left, r.x1 - r.x0) < table.count)) {
            const uint8_t* from = in + (r.x0 - image.left);
            uint32_t* to = out + r.x0;
            for (int32_t x = 0; x < r.x1 - r.x0; ++x) to[x] = colours[from[x]];
            continue;
        }
        // Without a branch a pixel: transparency patterns defeat the predictor.
        const uint8_t* from = in + (r.x0 - image.left);
        uint32_t* to = out + r.x0;
        for (int32_t x = 0; x < r.x1 - r.x0; ++x) {
            const uint32_t m = shown[from[x]];
            to[x] = (colours[from[x]] & m) | (to[x] & ~m);
        }
        if (table.count < 256 && !past_table) {
            for (int32_t x = 0; x < r.x1 - r.x0 && !past_table; ++x)
                past_table = from[x] >= table.count && from[x] != transparent;
        }
    }
    if (past_table && !logged.index) {
        log_printf("gif: colour index past the table's %d entries; those pixels keep the frame below", table.count);
        logged.index = true;
    }
}

// Copies the rectangle between a frame and a buffer of its pixels (`to_frame` picks the way).
void copy_rect(Picture& frame, const Rect& r, uint32_t* buffer, bool to_frame) {
    const size_t row_bytes = size_t(r.x1 - r.x0) * 4;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        uint32_t* at = pixel_row(frame, y) + r.x0;
        uint32_t* saved = buffer + int64_t{y - r.y0} * (r.x1 - r.x0);
        if (to_frame)
            std::memcpy(at, saved, row_bytes);
        else
            std::memcpy(saved, at, row_bytes);
    }
}

// The next frame's start: the frame before, with that image's disposal applied.
void start_from(Picture& frame, const Picture& previous, const Rect& r, int32_t disposal, uint32_t* saved) {
    std::memcpy(frame.pixels, previous.pixels, size_t(picture_bytes(frame)));
    if (disposal == DISPOSE_BACKGROUND)
        for (int32_t y = r.y0; y < r.y1; ++y) std::fill(pixel_row(frame, y) + r.x0, pixel_row(frame, y) + r.x1, 0u);
    if (disposal == DISPOSE_PREVIOUS && saved) copy_rect(frame, r, saved, true);
}
}  // namespace

namespace {
// Why an image read from a file cannot be shown, or empty.
std::string image_refusal(const GifImage& image, const GifLogicalScreen& screen) {
    char text[120];
    if (image.width <= 0 || image.height <= 0)
        std::snprintf(text, sizeof text, "of %dx%d has no pixels", image.width, image.height);
    else if (!table_for(image, screen))
        std::snprintf(text, sizeof text, "has no colour table, neither its own nor the screen's");
    // 1 and 9 to 11 are outside what the format names, but files use them and FFmpeg's decoder
    // reads them as this one does; 0 and above 11 the common decoders read apart or refuse.
    else if (image.code_size >= 0 && (image.code_size < 1 || image.code_size > 11))
        std::snprintf(text, sizeof text, "has the LZW code size %d (1 to 11 decode)", image.code_size);
    else if (image.code_size >= 0 && image.data_bytes == 0)
        std::snprintf(text, sizeof text, "has no image data");
    else
        return {};
    return text;
}

GifRecord* checked(GifRecord* record, const char* name) {
    if (record && !gif_check(*record, name)) {
        gif_record_free(record);
        return nullptr;
    }
    return record;
}
}  // namespace

bool gif_check(GifRecord& record, const char* name) {
    const std::string file = log_printable(name ? name : "");
    const GifLogicalScreen& screen = *record.screen;
    if (screen.width <= 0 || screen.height <= 0) {
        log_printf("GIF %s refused: its screen of %dx%d has no pixels", file.c_str(), screen.width, screen.height);
        return false;
    }
    int32_t images = 0;
    for (int32_t i = 0; i < record.block_count; ++i) {
        const GifImage* image = record.blocks[i] ? record.blocks[i]->image : nullptr;
        if (!image) continue;
        ++images;
        const std::string reason = image_refusal(*image, screen);
        if (reason.empty()) continue;
        if (images == 1) {
            log_printf("GIF %s refused: its first image %s", file.c_str(), reason.c_str());
            return false;
        }
        log_printf("GIF %s: image %d %s; the %d before it are kept", file.c_str(), images, reason.c_str(), images - 1);
        for (int32_t k = i; k < record.block_count; ++k) gif_block_free(record.blocks[k]);
        record.block_count = i;
        return true;
    }
    if (images == 0) {
        log_printf("GIF %s refused: it holds no image", file.c_str());
        return false;
    }
    return true;
}

GifRecord* gif_open(const char* path) { return checked(gif_load_file(path), path); }

GifRecord* gif_open_memory(const uint8_t* data, size_t size, const char* name) {
    return checked(gif_load_memory(data, size, name), name);
}

int gif_picture_decode(const uint8_t* data, size_t size, Picture& picture, const char* name) {
    if (!name) name = "";
    // The screen's size first: a few bytes must not make the reader allocate a huge frame.
    if (data && size >= 10 && std::memcmp(data, "GIF", 3) == 0 &&
        !picture_size_usable(data[6] | data[7] << 8, data[8] | data[9] << 8, name))
        return -1;
    GifRecord* record = gif_open_memory(data, size, name);
    if (!record) return -1;
    // One picture: the first image's frame.
    for (int32_t i = 0; i < record->block_count; ++i)
        if (record->blocks[i]->image) {
            for (int32_t k = i + 1; k < record->block_count; ++k) gif_block_free(record->blocks[k]);
            record->block_count = i + 1;
        }
    int32_t count = 0;
    Picture** frames = gif_to_frames(&count, record);
    gif_record_free(record);
    if (count < 1) {
        gif_frames_free(frames, count);
        log_printf("Picture %s: no frame made", log_printable(name).c_str());
        return -1;
    }
    // The one frame's block is the picture's pixels.
    Picture& block = frames[0][-1];
    const int64_t bytes = picture_bytes(block);
    picture.kind = frames[0]->kind;
    picture.width = frames[0]->width;
    picture.height = frames[0]->height;
    picture.pixels = block.pixels;
    picture.alpha_flag = 2;
    block.pixels = nullptr;
    mem_counter.fetch_sub(bytes);
    gif_frames_free(frames, count);
    return 0;
}

void gif_frame_free(Picture* frame) {
    if (!frame) return;
    free_picture(*frame);
    std::free(frame);
}

void gif_frames_free(Picture** frames, int32_t count) {
    if (!frames) return;
    if (count > 0) {
        Picture* records = frames[0] - 1;
        free_picture(records[0]);
        std::free(records);
    }
    std::free(frames);
}

Picture* gif_image_to_frame(const GifImage& image, const GifExtensionBlock* control, const GifLogicalScreen& screen,
                            const Picture* previous) {
    const GifColorTable* table = table_for(image, screen);
    if (!table) return nullptr;
    Picture* frame = new_frame(screen);
    if (!frame) return nullptr;
    if (previous && previous->pixels && previous->width == frame->width && previous->height == frame->height)
        std::memcpy(frame->pixels, previous->pixels, size_t(picture_bytes(*frame)));
    Logged logged;
    draw(*frame, image, clip(image, screen, logged), *table, transparent_of(control), logged);
    return frame;
}

Picture** gif_to_frames(int32_t* count, const GifRecord* record) {
    if (count) *count = 0;
    if (!record || !record->screen) return nullptr;
    const GifLogicalScreen& screen = *record->screen;
    int32_t images = 0;
    for (int32_t i = 0; i < record->block_count; ++i) images += record->blocks[i] && record->blocks[i]->image ? 1 : 0;
    Picture** frames = nullptr;
    if (!alloc_mem(&frames, sizeof(Picture*) * size_t(std::max(images, 1)), false)) return nullptr;
    const int64_t frame_bytes = int64_t{side(screen.width)} * side(screen.height) * 4;
    Logged logged;
    if (frame_bytes == 0) {
        log_printf("gif: a screen of %dx%d has no pixels; no frame made", screen.width, screen.height);
        *frames = nullptr;
        return frames;
    }
    // The graphic control block since the last image: it belongs to the next image whatever
    // other extensions stand between them (writers put the looping block and comments there).
    // The frames to make: every image up to the first without a table or pixels, within
    // the byte budget.
    int32_t planned = 0;
    for (int32_t i = 0; i < record->block_count; ++i) {
        const GifImage* image = record->blocks[i] ? record->blocks[i]->image : nullptr;
        if (!image) continue;
        if (!table_for(*image, screen) || image->width <= 0 || image->height <= 0) break;
        if (int64_t{planned + 1} * frame_bytes > GIF_BYTES_MAX) {
            log_printf("gif: frames would pass %d MiB; %d of %d made", int(GIF_BYTES_MAX >> 20), planned, images);
            break;
        }
        ++planned;
    }
    *frames = nullptr;
    Picture* records = planned > 0 ? new_frames_block(screen, planned) : nullptr;
    if (!records) return frames;
    const GifExtensionBlock* control = nullptr;
    Rect before;                     // the last image's rectangle
    int32_t before_disposal = DISPOSE_NONE;
    uint32_t* saved = nullptr;       // what the last image covered, for its disposal 3
    int32_t made = 0;
    for (int32_t i = 0; i < record->block_count; ++i) {
        const GifBlockEntry* block = record->blocks[i];
        if (!block) continue;
        if (control_bytes(block->extension)) control = block->extension;
        if (!block->image) continue;
        if (made == planned) break;
        const GifImage& image = *block->image;
        const GifColorTable* table = table_for(image, screen);
        Picture* frame = &records[made + 1];
        const Rect r = clip(image, screen, logged);
        const int32_t disposal = disposal_of(control);
        const int32_t transparent = transparent_of(control);
        control = nullptr;
        // An opaque image over the whole frame needs nothing of the frame before, unless its
        // disposal keeps that to restore.
        const bool covered = disposal != DISPOSE_PREVIOUS && covers_frame(image, r, *frame, *table, transparent);
        if (made > 0 && !covered) start_from(*frame, *frames[made - 1], before, before_disposal, saved);
        std::free(saved);
        saved = nullptr;
        if (disposal == DISPOSE_PREVIOUS && r.pixels() > 0) {
            if (!alloc_mem(&saved, size_t(r.pixels()) * 4, false)) {
                log_line("gif alloc error");
                break;
            }
            copy_rect(*frame, r, saved, false);
        }
        draw(*frame, image, r, *table, transparent, logged);
        frames[made++] = frame;
        before = r;
        before_disposal = disposal;
    }
    std::free(saved);
    if (made == 0) {
        free_picture(records[0]);
        std::free(records);
    }
    if (made < std::max(images, 1)) frames[made] = nullptr;
    if (count) *count = made;
    return frames;
}
