// The vodrin scene editor in the real program's VJ GUI, driven by scripted clicks as an
// operator would: vodrin from the left page's list into slot 0, F5 to preview that slot, its
// page's "l" to load the shipped scene, the cursor sliders to bring the cursor box into view,
// "add" to keep the box there, and the x slider again to move the cursor on. Played with and
// without the "add" click: only the run that added it keeps the box behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

// The script's frames: vodrin chosen, the slot previewed, "l", the cursor to z, x and y,
// "add", the cursor's x once more; the run's length.
constexpr int32_t LOAD_FRAME = 8, CURSOR_FRAME = 16, ADD_FRAME = 20, MOVE_FRAME = 24, FRAMES = 30;

std::string script(bool add) {
    // GUI pixels (1920 x 1080): vodrin in the left list, "l" and "add" on its page, and the
    // page's cursor sliders x, y, z (a click sets a slider from where it lands).
    std::string s = "2 click 904 522\n4 key F5\n" + std::to_string(LOAD_FRAME) + " click 972 587\n";
    s += "12 click 692 637\n14 click 660 630\n" + std::to_string(CURSOR_FRAME) + " click 676 600\n";
    if (add) s += std::to_string(ADD_FRAME) + " click 765 587\n";
    s += std::to_string(MOVE_FRAME) + " click 660 620\n";
    return s;
}

struct VodrinGuiRun {
    fs::path dir;
    int code = -1;
    std::string errors;
    std::vector<SinkFrame> frames;

    explicit VodrinGuiRun(bool add) {
        char pattern[] = "/tmp/velmora-vodringui-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        fs::create_directories(dir / "sink");
        std::ofstream(dir / "input") << script(add);
        const std::vector<std::string> env = {
            "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
            "VELMORA_SINK=" + (dir / "sink").string(), "XDG_RUNTIME_DIR=" + dir.string(),
            "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;source_vodrin",
            "VELMORA_INPUT=" + (dir / "input").string()};
        code = run_velmora_binary(
            {.args = {"1"}, .env = env, .errors = (dir / "stderr").string(), .limit = std::chrono::seconds(120)});
        errors = read_file_bytes(dir / "stderr");
        // Only the frames the checks look at: each is 6 MB.
        frames.resize(FRAMES);
        for (int n : {LOAD_FRAME - 1, LOAD_FRAME + 3, ADD_FRAME - 1, MOVE_FRAME - 1, FRAMES - 1})
            frames[size_t(n)] = read_sink_frame(sink_frame_path(dir / "sink", n));
        fs::remove_all(dir);
    }
    // The last frame the sink kept before the script's frame `n` took effect.
    const SinkFrame& before(int32_t n) const { return frames[size_t(n - 1)]; }
};

// Pixels that differ between two GUI frames inside the 640 x 480 preview.
int32_t preview_changes(const SinkFrame& a, const SinkFrame& b) {
    int32_t n = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

class VodrinGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        with_add_ = new VodrinGuiRun(true);
        without_add_ = new VodrinGuiRun(false);
    }
    static void TearDownTestSuite() {
        delete with_add_;
        delete without_add_;
    }
    static inline VodrinGuiRun* with_add_ = nullptr;
    static inline VodrinGuiRun* without_add_ = nullptr;
};

TEST_F(VodrinGui, LoadShowsTheShippedSceneInThePreview) {
    const VodrinGuiRun& run = *with_add_;
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("SOURCE > vodrin < loading"), std::string::npos);
    EXPECT_NE(run.errors.find("vodrin: scene loaded from izoload.dat"), std::string::npos);
    ASSERT_EQ(run.frames.back().width, 1920);
    const SinkFrame& first = run.before(LOAD_FRAME);
    const SinkFrame& loaded = run.before(LOAD_FRAME + 4);
    EXPECT_GT(preview_changes(first, loaded), 640 * 480 / 10) << "the loaded scene replaces the first one";
    // The shipped scene's chequered floor: both of its greys in the preview.
    int32_t floor_pixels = 0;
    for (int32_t y = 0; y < 480; y += 4)
        for (int32_t x = 0; x < 640; x += 4) {
            const uint32_t p = loaded.at(x, y);
            const bool grey = (p >> 16 & 255) == (p >> 8 & 255) && (p >> 8 & 255) == (p & 255) && (p & 255) > 100;
            floor_pixels += grey ? 1 : 0;
        }
    EXPECT_GT(floor_pixels, 1000);
}

TEST_F(VodrinGui, TheCursorBoxStaysWhereAddPutItAndOnlyThere) {
    const VodrinGuiRun& a = *with_add_;
    const VodrinGuiRun& b = *without_add_;
    ASSERT_EQ(a.code, 0) << a.errors;
    ASSERT_EQ(b.code, 0) << b.errors;
    ASSERT_EQ(a.frames.size(), size_t(FRAMES));
    // The sliders bring the cursor box into the view.
    EXPECT_GT(preview_changes(a.before(LOAD_FRAME + 4), a.before(ADD_FRAME)), 0);
    // Up to the add click both runs show the same; the next cursor move leaves the added box
    // behind in one run and the floor in the other.
    EXPECT_EQ(preview_changes(a.before(ADD_FRAME), b.before(ADD_FRAME)), 0);
    EXPECT_GT(preview_changes(a.before(MOVE_FRAME), a.frames.back()), 0) << "the cursor moves on";
    EXPECT_GT(preview_changes(a.frames.back(), b.frames.back()), 0) << "the added box is gone";
}

}  // namespace
