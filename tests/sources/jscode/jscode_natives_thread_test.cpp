// The drawing natives of the four source slots running at once on four threads: each slot
// fills triangles in its own render context, reads the other slots' pictures and logs, and
// draws exactly what it draws alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "script/script.h"
#include "sources/jscode/jscode_natives.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// Renders every slot's script first alone, then with all slots in parallel, and compares the two
// frames pixel by pixel. draw_slot gives each run its own frame, draw context and interpreter, so
// the threads share little more than the source pictures, the screen size and the row table. All
// of these are set up before the first run, and picture_of hands out pointers into the picture
// vectors, which must not be resized while a run goes on.
constexpr int32_t W = 160, H = 120;
const uint8_t COL1[3] = {250, 120, 8}, COL2[3] = {8, 120, 250};
std::vector<uint32_t> pictures[JSCODE_SLOTS];

void picture_of(int32_t k, Picture* out) {
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    out->pixels = reinterpret_cast<uint8_t*>(pictures[k].data());
}

// A slot's frames: its own figures, a different size and place per slot, over several frames.
std::vector<uint32_t> draw_slot(int slot, int frames) {
    std::vector<uint32_t> frame(size_t(W) * H, 0);
    JscodeDrawContext ctx;
    ctx.slot = slot;
    ctx.source_picture = picture_of;
    jscode_pen_defaults(&ctx);
    ScriptInterpreter* interp = script_create();
    script_register_builtins(interp);
    jscode_register_natives(interp, &ctx);
    script_register_math(interp);
    const std::string s = std::to_string(slot);
    // mapSrc gets the number of the next slot's picture, 10 to 13: slot 0 asks for 11, and slot 3
    // wraps round to 10.
    const std::string script =
        "for (var i = 0; i < 20; i++) {"
        "  triangle(i * 3 + " + s + ", 5, 150 - i * " + s + ", 30 + i, 20 + i, 110 - i * 2, 1);"
        "  alfa(90 + i); triangle(5, i * 2, 150, 20 + i * " + s + ", 80, 115, 1); alfa(255);"
        "  move(80, 60); rot(i / 7 + " + s + "); triangleTo(0, 0, 50, 10, 20, 40, 1);"
        "}"
        "mapSrc(1" + std::to_string((slot + 1) % 4) + "); circle(40, 40, 25 + " + s + ", 1);"
        "triangle(100, 10, 150, 60, 90, 100, 1); fillSrc(0); printAt(3, 100, \"slot " + s + "\");"
        "log(\"threads slot " + s + "\");";
    for (int f = 0; f < frames; ++f) {
        jscode_natives_frame(&ctx, frame.data(), W, H, COL1, COL2, f == 0);
        std::string error;
        EXPECT_TRUE(script_execute(interp, script, &error)) << error;
    }
    jscode_log_flush(&ctx);
    script_destroy(interp);
    return frame;
}

}  // namespace

TEST(JscodeNativesThreads, FourSlotsDrawingAtOnceDrawWhatEachDrawsAlone) {
    {
    ScreenSize screen(W, H);
    TestBlendTable blend;
    raster_row_table_init();
    for (int k = 0; k < JSCODE_SLOTS; ++k) {
        pictures[k].resize(size_t(W) * H);
        for (size_t i = 0; i < pictures[k].size(); ++i) pictures[k][i] = 0xFF000000u | uint32_t(i * 40503u + k * 977u);
    }
    std::vector<uint32_t> alone[JSCODE_SLOTS], together[JSCODE_SLOTS];
    for (int k = 0; k < JSCODE_SLOTS; ++k) alone[k] = draw_slot(k, 3);
    std::vector<std::thread> threads;
    // k is captured by value because the loop changes it while the threads run. Each thread writes
    // its own element of together, and the joins come before the comparison reads them.
    for (int k = 0; k < JSCODE_SLOTS; ++k) threads.emplace_back([k, &together] { together[k] = draw_slot(k, 3); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < JSCODE_SLOTS; ++k) EXPECT_EQ(together[k], alone[k]) << "slot " << k;
    }
    // The inner block has destroyed screen and blend by now, so the row table is built again for
    // the state they leave behind.
    raster_row_table_init();
}
