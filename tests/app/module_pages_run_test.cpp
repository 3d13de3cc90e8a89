// The picture sources' pages on a running engine with its render workers: a source the built-in
// lines leave off sits in two slots, its page is shown over the first and one of its faders is
// dragged through the GUI's input. The twins render the same pictures up to the drag and differ
// after it, and the dragged slot's saved lines carry the dragged value while the twin's keep
// the default. One engine start for all: the sources' picture lists outlive a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/render_workers.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/image_cache.h"
#include "gui/panels/source_pages.h"
#include "guikit/core/window.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/shifter.h"
#include "tests/app/headless_engine_fixture.h"
#include "tests/guikit/core/test_screen.h"

namespace {
constexpr int32_t WIDTH = 1280, HEIGHT = 720;  // shifter's maps are made at this size
constexpr int32_t BEFORE = 5, AFTER = 5;         // frames before and after the drag
constexpr int32_t SHOWN = 1, TWIN = 2;           // the slot the page serves and its twin

struct Dragged {
    const char* name;
    int32_t row;
    int32_t x, from_y, to_y;  // the drag in the page's pixels (the page at the GUI's origin)
    // The dragged field in a slot's state, and its saved key ("" for a field without a key).
    int32_t (*field)(const uint8_t* state);
    const char* key;
};

// Picslicer slices a picture of the pack; lumatron keys its layers by the image cache's
// generated noise picture; shifter moves and fades the pattern its slots start with.
const Dragged sources[] = {
    {"picslicer: size", MODULE_ROW_PICSLICER, 8 * 1 + 16, 60, 2,
     [](const uint8_t* s) { return reinterpret_cast<const PicslicerState*>(s)->v1; }, "v1"},
    {"lumatron: first layer's top", MODULE_ROW_LUMATRON, 8 * 4 + 8, 32 + 60, 32 + 2,
     [](const uint8_t* s) { return reinterpret_cast<const LumatronState*>(s)->hi1; }, ""},
    {"rotozoom: first zoom", MODULE_ROW_ROTOZOOM, 8 * 26 + 12, 60, 2,
     [](const uint8_t* s) { return reinterpret_cast<const RotozoomState*>(s)->zms1; }, "zms1"},
    {"shifter: fade", MODULE_ROW_SHIFTER, 8 * 1 + 8, 2, 60,
     [](const uint8_t* s) { return reinterpret_cast<const ShifterState*>(s)->fade_speed; }, "fade_speed"},
};

std::vector<std::string> saved_lines(int32_t slot) {
    std::vector<std::string> lines;
    ModuleCall save;
    save.save_context = &lines;
    save.save_line = [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
    slot_send(slot, MSG_SAVE, &save);
    return lines;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The buffers a slot's source starts from and keeps: the same for both twins.
void prepare_slot(int32_t slot, bool pattern) {
    const size_t pixels = size_t(WIDTH) * HEIGHT;
    for (uint32_t* frame : {channel_buffers[slot], channel_buffers[slot + 4], frame_scratch[slot], frame_scratch3[slot]})
        for (size_t i = 0; i < pixels; ++i) frame[i] = pattern ? uint32_t(i * 2654435761u) & 0x00FFFFFFu : 0u;
}

bool same_pictures() {
    const size_t pixels = size_t(WIDTH) * HEIGHT;
    return std::equal(channel_buffers[SHOWN], channel_buffers[SHOWN] + pixels, channel_buffers[TWIN]);
}

class ModulePagesRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(headless_engine_start(WIDTH, HEIGHT, false, 4));
        ASSERT_EQ(render_workers_running(), 3);
        // The fixture names no source: these load now, as a configuration naming them would.
        for (const Dragged& d : sources)
            ini_add_line((std::string("source_") + module_registry[size_t(d.row)].name).c_str());
        reset_picture_lists();
        // An earlier test of the process may have left its entries in the image cache: start
        // from the engine's own generated picture, as a first start does.
        img_cache_reset_for_test();
        img_cache_init();
        ASSERT_TRUE(sources_load());
        gui_test_screen(640, 256, target);
        modules_build_gui_pages();
    }
    void TearDown() override {
        for (int32_t slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) slot_assign(slot, -1);
        gui_windows_reset_for_test();
        source_page_slot[0] = 0;
        source_page_panel = 0;
        tgt_pixels = nullptr;
        headless_engine_stop();
        reset_picture_lists();
    }
    // The lists are filled at load and never emptied: they would keep pictures of another start.
    static void reset_picture_lists() {
        picslicer_pictures.reset_for_test();
        lumatron_pictures.reset_for_test();
        rotozoom_pictures.reset_for_test();
    }
    std::vector<uint32_t> target;
};

TEST_F(ModulePagesRun, AFaderDragOnEachPageChangesItsSlotsPicturesAndSavedLines) {
    for (const Dragged& d : sources) {
        SCOPED_TRACE(d.name);
        GuiWindow* page = module_registry[size_t(d.row)].gui_page;
        ASSERT_NE(page, nullptr) << "no page built";
        for (int32_t slot : {SHOWN, TWIN}) {
            slot_assign(slot, d.row);
            prepare_slot(slot, d.row == MODULE_ROW_SHIFTER);
            if (d.row == MODULE_ROW_PICSLICER) {
                // A picture of the screen's size is copied whole whatever the strips: slice one
                // of another size.
                int32_t photo = 0;
                while (photo < picslicer_pictures.size() && picslicer_pictures.at(photo)->height == HEIGHT) ++photo;
                ASSERT_LT(photo, picslicer_pictures.size()) << "no picture to slice";
                reinterpret_cast<PicslicerState*>(source_slots[slot].state)->photo = photo;
            }
        }
        for (int32_t frame = 1; frame <= BEFORE; ++frame) {
            frame_pass();
            ASSERT_TRUE(same_pictures()) << "the twins differ before the drag, frame " << frame;
        }
        const int32_t start_value = d.field(source_slots[SHOWN].state);

        page->x = page->y = 0;
        page->w = 46;
        page->h = 22;
        gui_window_register(page);
        gui_window_show(page);
        source_page_panel = 0;
        source_page_slot[0] = SHOWN;
        gui_test_drag(d.x, d.from_y, d.to_y, true);
        gui_window_hide(page);

        const int32_t value = d.field(source_slots[SHOWN].state);
        EXPECT_NE(value, start_value) << "the drag left the shown slot's field";
        EXPECT_EQ(d.field(source_slots[TWIN].state), start_value) << "the twin was edited";
        for (int32_t frame = 1; frame <= AFTER; ++frame) frame_pass();
        EXPECT_FALSE(same_pictures()) << "the drag left the picture";

        const std::vector<std::string> shown = saved_lines(SHOWN), twin = saved_lines(TWIN);
        if (*d.key) {
            EXPECT_TRUE(has_line(shown, std::string(d.key) + "," + std::to_string(value)))
                << "saved lines lack the dragged value " << value;
            EXPECT_TRUE(has_line(twin, std::string(d.key) + "," + std::to_string(start_value)));
        } else {
            // Lumatron's luminance windows have no parameter key: only its page edits them.
            EXPECT_EQ(shown, twin);
        }
    }
}
}  // namespace
