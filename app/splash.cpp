// The splash window and its loader thread.
#include "app/splash.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "app/app.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/fonts/fonts.h"
#include "platform/window.h"

// Builds each splash frame in memory by adding picture bytes and printed grey text onto a
// background, then flips it, widens it to 32-bit pixels and posts it to the window. One shared
// Splash object carries the buffers through preparation, passes and shutdown, and atomic flags
// link the threads. Buffers and window must exist before the loader thread starts, and that thread
// must have ended before the capture is freed.
Splash splash;
std::atomic<uint8_t> loader_stop{0};
std::atomic<uint8_t> loader_done{0};
std::atomic<uint8_t> splash_active{0};
std::atomic<int32_t> splash_blank_request{0};

namespace {
constexpr const char* SPLASH_NAME = "velmora\\splash.tga";
constexpr const char* SPLASH_MASK_NAME = "velmora\\splash_mask.tga";
constexpr int32_t LOG_X = 10;
constexpr int32_t LOG_Y = 184;  // the newest entry; older ones 7 pixels higher each
constexpr int32_t LOG_STEP = 7;
// With 18 entries the oldest prints at 184 - 7 * 17 = 65, just inside the cleared band.
constexpr int32_t GREY_CLEAR_FIRST = 64;  // rows of splash_grey cleared before printing
constexpr int32_t GREY_CLEAR_END = 192;
constexpr int32_t SATURATED_ROWS = 64;  // capture rows 0..64 saturate the text, rows above fold it

bool sized(const Picture& p, uint8_t kind) {
    return p.pixels && p.kind == kind && p.width == SPLASH_WIDTH && p.height == SPLASH_HEIGHT;
}

// Sums of two bytes: fold runs back down above 255, sat stops there.
struct SumTables {
    // The largest index is 255 + 255 = 510, so 512 entries cover every sum of two bytes.
    uint8_t fold[512];
    uint8_t sat[512];
    constexpr SumTables() : fold{}, sat{} {
        for (int s = 0; s < 512; ++s) {
            // A sum of 256 gives 255 and 300 gives 211, so overflow darkens gradually instead of
            // wrapping to near black.
            fold[s] = static_cast<uint8_t>(s <= 255 ? s : 511 - s);
            sat[s] = static_cast<uint8_t>(s <= 255 ? s : 255);
        }
    }
};
constexpr SumTables sums;

// Takes the pointer by reference and nulls it, so a later splash_prepare allocates the block
// again.
void free_counted(uint8_t*& block, size_t bytes) {
    free_mem(block, bytes, true);
    block = nullptr;
}

void print_log(Splash& s, const std::vector<std::string>& recent) {
    const int n = static_cast<int>(std::min<size_t>(recent.size(), SPLASH_LOG_LINES));
    for (int k = 0; k < n; ++k) {
        // k = 0 picks the last element; n never exceeds the size, so the index stays at 0 or
        // above.
        const std::string& text = recent[recent.size() - 1 - static_cast<size_t>(k)];
        // The "%s" keeps percent signs inside a log entry from being read as format directives.
        font_print_pic(s.splash_grey, 255, LOG_X, LOG_Y - LOG_STEP * k, 1, "%s", text.c_str());
    }
}

void loader_main() {
    const int32_t sleep_ms = loader_pass_sleep_ms();
    std::vector<uint32_t> screen(SPLASH_PIXELS);
    if (!loader_stop.load()) {
        do {
            splash_compose(splash, log_recent(SPLASH_LOG_LINES));
            splash_to_screen(splash.capture, screen.data());
            window_post_picture(splash.window, screen.data(), SPLASH_WIDTH, SPLASH_HEIGHT);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
        } while (!loader_stop.load());
    }
    // Set after the last use of the buffers, because splash_stop polls it before joining.
    loader_done = 1;
}
}  // namespace

int32_t loader_pass_sleep_ms() {
    // Priority 0 gives 1 ms, 20 gives 501 ms and a missing key 26 ms; a stop request can wait out
    // one such sleep.
    const int32_t d = ini_has("loader_priority") ? 25 * ini_get_int_clamped("loader_priority", 0, 20) : 25;
    return d + 1;
}

bool splash_prepare() {
    Splash& s = splash;
    if (load_picture(SPLASH_NAME, s.splash_picture, -1, -1) != 0 || !sized(s.splash_picture, PICTURE_COLOR)) {
        log_printf("splash: %s is missing or not a 32-bit %dx%d picture: no splash", SPLASH_NAME,
                   SPLASH_WIDTH, SPLASH_HEIGHT);
        free_picture(s.splash_picture);
        return false;
    }
    s.mask_ok =
        load_picture(SPLASH_MASK_NAME, s.splash_mask, -1, -1) == 0 && sized(s.splash_mask, PICTURE_GREY);
    if (!s.mask_ok) {
        log_printf("splash: %s is missing or not an 8-bit %dx%d picture: no masking", SPLASH_MASK_NAME,
                   SPLASH_WIDTH, SPLASH_HEIGHT);
        free_picture(s.splash_mask);
    }
    // Cleared before the thread exists: a loader_stop left from an earlier run would make
    // loader_main skip its loop.
    loader_stop = 0;
    loader_done = 0;
    // No desktop is captured: the background starts black, as after a blank request.
    if (!s.splash_background && !alloc_mem(&s.splash_background, SPLASH_BACKGROUND_BYTES, true)) return false;
    if (!s.splash_scratch && !alloc_mem(&s.splash_scratch, SPLASH_SCRATCH_BYTES, true)) return false;
    // Sized anew on each start, since splash_stop frees it and splash_compose returns early on any
    // other size.
    s.capture.assign(SPLASH_BACKGROUND_BYTES, 0);
    if (s.mask_ok) {
        const uint8_t* mask = s.splash_mask.pixels;
        for (int32_t p = 0; p < SPLASH_PIXELS; ++p)
            for (int c = 0; c < 3; ++c) {
                uint8_t& b = s.splash_background[3 * p + c];
                // The shift divides by 256: a byte of 200 under mask 128 becomes 100, and 255
                // under 255 becomes 254.
                b = static_cast<uint8_t>((b * mask[p]) >> 8);
            }
    }
    if (!s.splash_grey.pixels) {
        if (!alloc_mem(&s.splash_grey.pixels, SPLASH_PIXELS, true)) return false;
        // No file fills this picture, so its kind and size are set by hand to pass the check in
        // splash_compose.
        s.splash_grey.kind = PICTURE_GREY;
        s.splash_grey.width = SPLASH_WIDTH;
        s.splash_grey.height = SPLASH_HEIGHT;
    }
    return true;
}

bool loader_start() {
    try {
        // The old thread must already be joined: assigning over a joinable std::thread terminates
        // the program.
        splash.loader = std::thread(loader_main);
    } catch (const std::system_error& e) {
        log_printf("splash: loader thread not started: %s", e.what());
        return false;
    }
    return true;
}

bool splash_start() {
    if (!splash_prepare()) return false;
    // The id is stored before the loader starts, because every pass posts to it.
    splash.window =
        window_open("velmora", 0, 0, SPLASH_WIDTH, SPLASH_HEIGHT,
                    WINDOW_SHOWN | WINDOW_BORDERLESS | WINDOW_TOPMOST | WINDOW_CENTRED | WINDOW_NO_TASKBAR);
    if (!splash.window.load()) {
        log_line("splash: no window");
        return false;
    }
    if (!loader_start()) {
        window_close(splash.window.exchange(0));
        return false;
    }
    // Set last, so splash_stop and splash_abort do nothing until both window and thread exist.
    splash_active = 1;
    return true;
}

void splash_stop() {
    if (!splash_active.load()) return;
    loader_stop = 1;
    while (!loader_done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (splash.loader.joinable()) splash.loader.join();
    window_close(splash.window.exchange(0));
    // Swapping with an empty vector releases the memory, which clear() would keep; the join above
    // ensures no pass still uses it.
    std::vector<uint8_t>().swap(splash.capture);
    splash_active = 0;
}

// Does not wait for the thread, and leaves splash_active set so that splash_stop still joins it
// and frees the capture.
void splash_abort() {
    if (!splash_active.load()) return;
    loader_stop = 1;
    window_close(splash.window.load());
}

void splash_compose(Splash& s, const std::vector<std::string>& recent) {
    if (s.capture.size() != SPLASH_BACKGROUND_BYTES || !s.splash_background || !s.splash_scratch ||
        !sized(s.splash_picture, PICTURE_COLOR) || !sized(s.splash_grey, PICTURE_GREY))
        return;
    uint8_t* capture = s.capture.data();
    if (splash_blank_request.load() != 0) {
        std::memset(s.splash_background, 0, SPLASH_BACKGROUND_BYTES);
        splash_blank_request = 0;
    }
    // The sums below work in place, so without this fresh copy each pass would add the picture
    // onto the previous frame.
    std::memcpy(capture, s.splash_background, SPLASH_BACKGROUND_BYTES);
    uint8_t* grey = s.splash_grey.pixels;
    std::memset(grey + GREY_CLEAR_FIRST * SPLASH_WIDTH, 0,
                size_t{GREY_CLEAR_END - GREY_CLEAR_FIRST} * SPLASH_WIDTH);
    print_log(s, recent);

    // Each buffer is walked in its own memory order, so the capture's bottom row on screen
    // meets the picture's first row.
    const uint8_t* picture = s.splash_picture.pixels;
    // The picture has 4 bytes a pixel and the capture 3, so the fourth is skipped. Over black the
    // picture passes unchanged.
    for (int32_t p = 0; p < SPLASH_PIXELS; ++p)
        for (int c = 0; c < 3; ++c) capture[3 * p + c] = sums.fold[capture[3 * p + c] + picture[4 * p + c]];
    for (int32_t p = 0; p < SPLASH_SCRATCH_PIXELS; ++p)
        for (int c = 0; c < 3; ++c) s.splash_scratch[3 * p + c] = picture[4 * p + c];
    if (s.mask_ok) {
        const uint8_t* mask = s.splash_mask.pixels;
        for (int32_t p = 0; p < SPLASH_SCRATCH_PIXELS; ++p)
            for (int c = 0; c < 3; ++c) {
                const int masked = (s.splash_scratch[3 * p + c] * mask[p]) >> 8;
                // These rows receive the picture twice: a byte of 200 under mask 128 adds 100, and
                // the sum 300 folds to 211.
                capture[3 * p + c] = sums.fold[capture[3 * p + c] + masked];
            }
    }
    // The grey rows run top-down: row 255 - y lies on capture row y, so the text stands upright.
    for (int32_t y = 0; y < SPLASH_HEIGHT; ++y) {
        // Full grey on a byte of 100 sums to 355: 255 when saturated, 156 when folded. Grey row
        // 191 meets capture row 64, the last saturated one.
        const uint8_t* table = y <= SATURATED_ROWS ? sums.sat : sums.fold;
        const uint8_t* grey_row = grey + (SPLASH_HEIGHT - 1 - y) * SPLASH_WIDTH;
        uint8_t* row = capture + size_t(y) * SPLASH_WIDTH * 3;
        for (int32_t x = 0; x < SPLASH_WIDTH; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = table[row[3 * x + c] + grey_row[x]];
    }
}

void splash_to_screen(const std::vector<uint8_t>& capture, uint32_t* out) {
    if (capture.size() != SPLASH_BACKGROUND_BYTES) return;
    for (int32_t r = 0; r < SPLASH_HEIGHT; ++r) {
        const uint8_t* row = capture.data() + size_t(SPLASH_HEIGHT - 1 - r) * SPLASH_WIDTH * 3;
        uint32_t* dst = out + size_t(r) * SPLASH_WIDTH;
        // The bytes B = 1, G = 2, R = 3 become 0xFF030201.
        for (int32_t x = 0; x < SPLASH_WIDTH; ++x)
            dst[x] =
                0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
}

void splash_reset_for_test() {
    if (splash.loader.joinable()) {
        loader_stop = 1;
        // Joined before anything is freed, as a running pass still reads and writes these buffers.
        splash.loader.join();
    }
    free_picture(splash.splash_picture);
    free_picture(splash.splash_mask);
    if (splash.splash_grey.pixels) free_mem(splash.splash_grey.pixels, SPLASH_PIXELS, true);
    splash.splash_grey = Picture{};
    splash.splash_picture = Picture{};
    splash.splash_mask = Picture{};
    free_counted(splash.splash_background, SPLASH_BACKGROUND_BYTES);
    free_counted(splash.splash_scratch, SPLASH_SCRATCH_BYTES);
    std::vector<uint8_t>().swap(splash.capture);
    splash.mask_ok = false;
    splash.window = 0;
    // Cleared only after the join, since the ending loader thread sets loader_done itself.
    loader_stop = 0;
    loader_done = 0;
    splash_active = 0;
    splash_blank_request = 0;
}
