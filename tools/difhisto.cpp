// The histogram difference run.
#include "tools/difhisto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/picture.h"

// Measures how much consecutive pictures of a numbered sequence differ and draws the result as a
// chart. The run clears the three tables, then reads pictures in order, holding one predecessor at
// a time, and stores the mean byte differences at the later picture's index. A failed load or a
// change of size ends the reading, but the chart is still written from what was gathered, with
// zeros in the remaining columns.
int32_t difhisto_diff_r[DIFHISTO_PICTURES], difhisto_diff_g[DIFHISTO_PICTURES], difhisto_diff_b[DIFHISTO_PICTURES];

namespace {

constexpr int32_t CHART_HEIGHT = 512;

// A sequence picture as 32-bit pixels (engine layout: blue, green, red, fourth byte).
bool load(const char* name, Picture& pic) {
    // A failed load can leave pixels behind in pic, so the caller frees it on either result.
    pic = Picture{};
    if (file_read_picture(name, 0, pic) != 0 || !pic.pixels) return false;
    if (pic.kind == PICTURE_GREY) pic_grey_to_32(pic);
    return pic.kind == PICTURE_COLOR && pic.width > 0 && pic.height > 0;
}

// Needs two 32-bit pictures of equal, non-zero size; load and the caller's size check see to that.
// The division drops fractions: differences of 1, 0, 0 and 2 over four pixels sum to 3 and store
// 0.
void measure(int n, const Picture& now, const Picture& before) {
    const int64_t count = int64_t(now.width) * now.height;
    int64_t sum[3] = {0, 0, 0};  // blue, green, red bytes
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += std::abs(int(now.pixels[i * 4 + c]) - int(before.pixels[i * 4 + c]));
    difhisto_diff_b[n] = int32_t(sum[0] / count);
    difhisto_diff_g[n] = int32_t(sum[1] / count);
    difhisto_diff_r[n] = int32_t(sum[2] / count);
    log_printf("%d %d %d", difhisto_diff_r[n], difhisto_diff_b[n], difhisto_diff_g[n]);
}

}  // namespace

int difhisto_run() {
    std::memset(difhisto_diff_r, 0, sizeof difhisto_diff_r);
    std::memset(difhisto_diff_g, 0, sizeof difhisto_diff_g);
    std::memset(difhisto_diff_b, 0, sizeof difhisto_diff_b);
    // The loop never measures entry 0, which has no predecessor, so this marker survives as a
    // full-height red bar in the first column.
    difhisto_diff_r[0] = 255;
    Picture previous;
    bool have_previous = false;
    for (int n = 0; n < DIFHISTO_PICTURES; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "difhisto\\pelvor_exp_%04d.png", n);
        log_printf("process %s", name);
        Picture now;
        if (!load(name, now)) {
            free_picture(now);
            log_printf("errrorr %s", name);
            break;
        }
        log_printf("res %d %d", now.width, now.height);
        if (have_previous) {
            // Pictures of another size are not compared: the reading ends as for a missing one.
            if (now.width != previous.width || now.height != previous.height) {
                log_printf("errrorr %s: %dx%d after %dx%d", name, now.width, now.height, previous.width,
                           previous.height);
                free_picture(now);
                break;
            }
            measure(n, now, previous);
            free_picture(previous);
        }
        // From here the pixels are released through previous, on the next pass or after the loop,
        // so now must not be freed as well.
        previous = now;
        have_previous = true;
    }
    if (have_previous) free_picture(previous);

    log_line("saving results");
    Picture chart;
    if (!pic_alloc32(chart, DIFHISTO_PICTURES, CHART_HEIGHT)) return -1;
    // Engine bytes: 0 blue, 1 green, 2 red. The green byte carries the blue table and the
    // blue byte the green one.
    const int32_t* tables[3] = {difhisto_diff_g, difhisto_diff_b, difhisto_diff_r};
    for (int n = 0; n < DIFHISTO_PICTURES; ++n)
        for (int c = 0; c < 3; ++c) {
            const int32_t v = tables[c][n];
            // The bar grows from row 255 towards row 0: a value of 100 sets rows 155 to 255, and 0
            // still sets row 255.
            for (int m = 0; m <= 255; ++m)
                if (m <= v) chart.pixels[(size_t(255 - m) * DIFHISTO_PICTURES + size_t(n)) * 4 + size_t(c)] = 255;
            // The lower half repeats the value as a shade; a mean of byte differences stays within
            // 0..255, so the cast loses nothing.
            for (int row = 256; row < CHART_HEIGHT; ++row)
                chart.pixels[(size_t(row) * DIFHISTO_PICTURES + size_t(n)) * 4 + size_t(c)] = uint8_t(v);
        }
    log_line("saving to disk");
    const int saved = tga_save("difoutput.tga", chart.pixels, DIFHISTO_PICTURES, CHART_HEIGHT, 2, 0);
    free_picture(chart);
    return saved == 0 ? 0 : -1;
}
