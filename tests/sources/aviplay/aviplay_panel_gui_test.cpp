// The clip player's two windows in the GUI harness: the layout, the generated pictures, the
// preview the render and the refresh make, and clicks at the table's pixels reaching the
// panel's behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "gfx/target.h"
#include "guikit/core/grid.h"
#include "guikit/core/gui_core.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/aviplay/aviplay_panel.h"
#include "tests/guikit/core/test_screen.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

constexpr int32_t GW = 400, GH = 216;  // 50 x 27 cells: the whole panel
constexpr int32_t BUTTON_X[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};

std::vector<uint8_t> generated_picture(const char* name) {
    return read_bytes(std::string(VELMORA_BINARY_DIR) + "/generated/pack/velmora/gui/aviplay/" + name);
}

class AviplayPanelGui : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        // Large enough for the 80 x 60 preview to sample the picture.
        reset(160, 120);
        std::vector<std::pair<std::string, std::vector<uint8_t>>> pack;
        for (const char* name : {"buttons.tga", "icons.tga", "banks.tga", "info.tga", "corrupt.tga"})
            pack.emplace_back(std::string("velmora\\gui\\aviplay\\") + name, generated_picture(name));
        open_pack(pack);
        write_clip("a.avi", WIDTH, HEIGHT, 160);
        write_clip("b.avi", WIDTH, HEIGHT, 30);
        write_list("3 q a.avi name=first\n3 q b.avi name=second\n3 l a.avi name=ell\n4 w b.avi name=other\n");
        aviplay_load_lists();
        ASSERT_EQ(aviplay_clip_count, 4);
        aviplay_panel_pages_reset();
        gui_test_screen(GW, GH, target);
        aviplay_defaults = fresh_state();
        source_page_panel = 0;
        source_page_slot[0] = 0, source_page_slot[1] = 1;
        // The page's slot plays through the registry, as the refresh renders it from there.
        saved_proc = module_registry[MODULE_ROW_AVIPLAY].proc;
        module_registry[MODULE_ROW_AVIPLAY].proc = aviplay_source;
        source_slots[0].module = MODULE_ROW_AVIPLAY;
        saved_state = source_slots[0].state;
        source_slots[0].state = reinterpret_cast<uint8_t*>(&aviplay_defaults);
        thumb_table.resize(972);
        thumb36x27_index_build(thumb_table.data());
        thumb36x27_index = thumb_table.data();
    }
    void TearDown() override {
        thumb36x27_index = nullptr;
        source_slots[0].module = -1;
        source_slots[0].state = saved_state;
        module_registry[MODULE_ROW_AVIPLAY].proc = saved_proc;
        gui_shown = 0;
        send(MSG_CLOSE, 0, aviplay_defaults);
        aviplay_panel_release_for_test();
        aviplay_panel_pages_reset();
        gui_core_reset_for_test();
        tgt_pixels = nullptr;
        AviplayTest::TearDown();
    }

    AviplayState& D() { return aviplay_defaults; }
    void open(const char* name) {
        send(MSG_PARSE, 0, D(), (std::string("file,") + name).c_str());
        ASSERT_NE(D().clip, -1);
    }
    GuiWindow* build() {
        ModuleCall call;
        aviplay_source(MSG_GUI, &call);
        pages[0] = call.gui_page;
        pages[1] = call.gui_page2;
        return pages[0];
    }
    // The window shown, then refreshed, with its own descriptor copies (as its host serves it).
    void show(GuiWindow* w) {
        gui_window_load_copies(w);
        gui_window_show(w);
        gui_window_save_copies(w);
    }
    void refresh(GuiWindow* w, int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            gui_window_load_copies(w);
            gui_window_refresh(w);
            gui_window_save_copies(w);
        }
    }
    void pointer(GuiWindow* w, int32_t x, int32_t y, int32_t left, int32_t click, int32_t wheel = 0) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x, gui_mouse_y = y;
        gui_mouse_left = left;
        gui_mouse_click = click;
        gui_mouse_wheel = wheel;
        if (gui_capture) {
            gui_input();  // to the widget that holds the pointer
        } else {
            gui_captured = 0;
            gui_window_load_copies(w);
            gui_window_input(w);
            gui_window_save_copies(w);
        }
        gui_mouse_click = 0, gui_mouse_wheel = 0;
    }
    void click(GuiWindow* w, int32_t x, int32_t y) {
        pointer(w, x, y, 1, 1);
        pointer(w, x, y, 0, 0);
        gui_capture = 0;
    }
    uint32_t at(int32_t x, int32_t y) const { return target[size_t(y) * GW + x] & 0xFFFFFF; }
    static uint32_t pixel(const Picture& p, int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, p.pixels + (size_t(y) * p.width + x) * 4, 4);
        return v & 0xFFFFFF;
    }

    std::vector<uint32_t> target;
    std::vector<int32_t> thumb_table;
    GuiWindow* pages[2] = {};
    ModuleProc saved_proc = nullptr;
    uint8_t* saved_state = nullptr;
};

}  // namespace

TEST_F(AviplayPanelGui, BuildsBothWindowsFromTheLayoutTableAndKeepsItsPicturesOnARebuild) {
    struct Row {
        int32_t type, x, y;
    };
    const Row layout[] = {
        {GUI_WIDGET_MSG_FN, 0, 0},      {GUI_WIDGET_CANVAS, 0, 0},      {GUI_WIDGET_PICTURE, 1, 0},
        {GUI_WIDGET_TEXT_FN, 11, 6},    {GUI_WIDGET_TEXT, 33, 0},       {GUI_WIDGET_FADER, 33, 1},
        {GUI_WIDGET_PIC_BUTTONS, 14, 3}, {GUI_WIDGET_CANVAS, 12, 0},     {GUI_WIDGET_DRAG_STRIP, 12, 0},
        {GUI_WIDGET_DRAG_STRIP, 12, 0}, {GUI_WIDGET_DRAG_STRIP, 12, 0}, {GUI_WIDGET_TOGGLE, 25, 8},
        {GUI_WIDGET_TEXT, 37, 0},       {GUI_WIDGET_FADER, 37, 1},      {GUI_WIDGET_TOGGLE, 32, 8},
        {GUI_WIDGET_TOGGLE, 39, 8},     {GUI_WIDGET_TEXT, 39, 0},       {GUI_WIDGET_GET_XY_PAD, 39, 1},
        {GUI_WIDGET_PICTURE, 1, 8},     {GUI_WIDGET_CHOICE, 12, 8},     {GUI_WIDGET_CHOICE, 21, 8},
        {GUI_WIDGET_MSG_FN, 0, 0},      {GUI_WIDGET_CANVAS, 1, 12},     {GUI_WIDGET_THUMB_GRID, 1, 12},
        {GUI_WIDGET_PIC_BUTTONS, 9, 10}, {GUI_WIDGET_GET_CHOICE, 1, 10}, {GUI_WIDGET_GET_CHOICE, 24, 10},
    };
    const uint8_t* first_sheet = nullptr;
    for (int round = 0; round < 2; ++round) {
        build();
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE("build " + std::to_string(round) + ", window " + std::to_string(n));
            ASSERT_EQ(pages[n], &aviplay_panel_windows[n]);
            EXPECT_STREQ(pages[n]->title, "AVIPLAY");
            EXPECT_TRUE(pages[n]->bound);
            size_t i = 0;
            for (const GuiWidget* w = pages[n]->widgets; w; w = w->next, ++i) {
                ASSERT_LT(i, std::size(layout));
                EXPECT_EQ(w->type, layout[i].type) << "widget " << i + 1;
                EXPECT_EQ(w->x, layout[i].x) << "widget " << i + 1;
                EXPECT_EQ(w->y, layout[i].y) << "widget " << i + 1;
            }
            EXPECT_EQ(i, std::size(layout));
            // The generated pictures hold the sprite regions the drawing reads.
            const AviplayPanelPage& p = aviplay_panel_pages[n];
            const struct {
                const Picture* pic;
                int32_t w, h;
            } sizes[] = {{&p.buttons_pic, 128, 44}, {&p.banks_pic, 110, 44}, {&p.icons_pic, 29, 19},
                         {&p.info_icons_pic, 24, 9}, {&p.corrupt_pic, 36, 27}, {&p.live_pic, 36, 27}};
            for (const auto& s : sizes) {
                ASSERT_NE(s.pic->pixels, nullptr);
                EXPECT_EQ(s.pic->width, s.w);
                EXPECT_EQ(s.pic->height, s.h);
            }
            EXPECT_EQ(p.time_pic.kind, PICTURE_GREY);
            EXPECT_EQ(p.time_pic.width, 80);
            EXPECT_EQ(p.shown_bank, -1);
        }
        if (round == 0) first_sheet = aviplay_panel_pages[0].buttons_pic.pixels;
    }
    EXPECT_EQ(aviplay_panel_pages[0].buttons_pic.pixels, first_sheet) << "a rebuild loaded the pictures again";
    for (const Picture& preview : aviplay_previews) {
        EXPECT_EQ(preview.width, 80);
        EXPECT_EQ(preview.height, 60);
    }
}

TEST_F(AviplayPanelGui, ClicksAtTheLayoutsPixelsReachThePanel) {
    open("first");  // 160 frames: track pixel x is frame x
    GuiWindow* w = build();
    show(w);
    refresh(w);
    const int32_t buttons_y = 3 * 8 + 6 + 5;
    auto button = [&](int i) { click(w, 14 * 8 + BUTTON_X[i] + 5, buttons_y); };

    button(1);
    EXPECT_EQ(D().rewind_forward, 250);
    button(0);
    EXPECT_EQ(D().rewind_backward, 500);
    EXPECT_EQ(D().rewind_forward, 0);
    button(4);
    EXPECT_EQ(D().scratch, 1);
    button(6);
    EXPECT_EQ(D().scratch_step, 1);

    // The scratch pad: its left edge is the fastest backward rewind, row 41 of 53 an offset of 20.
    click(w, 39 * 8, 8 + 41);
    EXPECT_EQ(D().rewind_backward, 120);
    EXPECT_EQ(D().frame_offset, 20);

    // The wheel scratches over the preview and over the bar, nowhere else.
    const struct {
        int32_t x, y;
        uint8_t scratch;
        int32_t step;
    } wheels[] = {{8 + 40, 30, 1, 3}, {8 + 100, 10, 1, 3}, {8 + 100, 40, 1, 0}, {8 + 40, 30, 0, 0}};
    for (const auto& c : wheels) {
        D().scratch = c.scratch;
        D().scratch_step = 0;
        pointer(w, c.x, c.y, 0, 0, 3);
        EXPECT_EQ(D().scratch_step, c.step) << c.x << "," << c.y << " scratch " << int(c.scratch);
    }

    // Bank selector: digits, the tens spinner and the -/+ arrows.
    D().bank = 37;
    click(w, 24 * 8 + 5, 10 * 8 + 3);  // left arrow
    EXPECT_EQ(D().bank, 36);
    click(w, 24 * 8 + 45, 10 * 8 + 3);  // right arrow
    click(w, 24 * 8 + 45, 10 * 8 + 3);
    EXPECT_EQ(D().bank, 38);
    click(w, 9 * 8 + 11 * 2 + 5, 10 * 8 - 2 + 5);
    EXPECT_EQ(D().bank, 32);

    // A click on key L's cell (row 1, column 8, shifted 7 pixels) opens the clip of bank 3's L.
    D().bank = 3;
    refresh(w);
    click(w, 8 + 7 + 8 * 36 + 18, 12 * 8 + 27 + 13);
    EXPECT_EQ(D().clip, clip_index("ell"));
    EXPECT_EQ(aviplay_panel_pages[0].live_cell, -1) << "found on the next refresh";
    refresh(w);
    EXPECT_EQ(aviplay_panel_pages[0].live_cell, 18);
}

TEST_F(AviplayPanelGui, MarkersFollowADragOnTheTrack) {
    open("first");
    D().scratch = 0;
    D().frame_start = 10, D().frame_end = 100, D().frame = 50;
    GuiWindow* w = build();
    show(w);
    refresh(w);
    const int32_t track = 12 * 8;
    const struct {
        int32_t grab_x, grab_y, to_x;
        int32_t start, end, frame;
    } drags[] = {
        {track + 50, 8, track + 80, 10, 100, 80},      // play position inside the window
        {track + 80, 8, track + 120, 10, 100, 80},     // outside the window: no change
        {track + 100 + 2, 20, track + 132, 10, 130, 80},  // window end handle: moves by the drag
        {track + 10 - 2, 20, track + 90, 80, 130, 80},     // window start stops at the play position
    };
    for (const auto& d : drags) {
        refresh(w);
        pointer(w, d.grab_x, d.grab_y, 1, 1);
        pointer(w, d.to_x, d.grab_y, 1, 0);
        pointer(w, d.to_x, d.grab_y, 0, 0);
        gui_capture = 0;
        EXPECT_EQ(D().frame_start, d.start) << "grab at " << d.grab_x - track;
        EXPECT_EQ(D().frame_end, d.end) << "grab at " << d.grab_x - track;
        EXPECT_EQ(D().frame, d.frame) << "grab at " << d.grab_x - track;
    }
}

TEST_F(AviplayPanelGui, TheRenderMakesThePreviewOnlyForTheSlotAShownPageShows) {
    open("first");
    build();
    D().frame = 7;
    const struct {
        uint8_t shown;
        int slot;
        uint8_t view1, view2;
        bool fresh;
    } cases[] = {
        {1, 0, 1, 0, true},  {1, 1, 0, 1, true},  {0, 0, 1, 0, false},
        {1, 0, 0, 0, false}, {1, 2, 1, 1, false}, {1, 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        gui_shown = c.shown;
        aviplay_preview_fresh[c.slot] = 0;
        std::memset(aviplay_previews[c.slot].pixels, 0, 80 * 60 * 4);
        if (!slot_frames[c.slot]) frame_buffer_alloc(&slot_frames[c.slot]);
        ModuleCall call;
        call.slot = static_cast<uint8_t>(c.slot);
        call.state = &D();
        call.frame = &slot_frames[c.slot];
        call.gui_view1 = c.view1, call.gui_view2 = c.view2;
        aviplay_source(MSG_RENDER, &call);
        EXPECT_EQ(aviplay_preview_fresh[c.slot].load() != 0, c.fresh) << "slot " << c.slot;
        if (!c.fresh) continue;
        std::vector<uint32_t> expected(80 * 60);
        gfx_thumb80x60(expected.data(), slot_frames[c.slot]);
        EXPECT_EQ(std::memcmp(expected.data(), aviplay_previews[c.slot].pixels, expected.size() * 4), 0);
    }
}

TEST_F(AviplayPanelGui, TheRefreshRendersAStaleSlotAndTheLiveCellShowsIt) {
    open("ell");  // bank 3, key L: cell 18
    D().bank = 3;
    D().frame = 20;
    GuiWindow* w = build();
    show(w);
    refresh(w, 3);
    AviplayPanelPage& p = aviplay_panel_pages[0];
    ASSERT_EQ(p.live_cell, 18);
    // The refresh rendered the slot itself (no render this frame) into the preview.
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height), expected(80 * 60);
    uint32_t* f = frame.data();
    slot_render_into(0, &f);
    gfx_thumb80x60(expected.data(), f);
    EXPECT_EQ(std::memcmp(expected.data(), aviplay_previews[0].pixels, expected.size() * 4), 0);
    EXPECT_EQ(aviplay_preview_fresh[0].load(), 0);
    // The live cell draws the slot's picture where the clip's thumbnail would be.
    const int32_t cx = 8 + 7 + 8 * 36, cy = 12 * 8 + 27;
    int32_t differing = 0, lit = 0;
    for (int32_t y = 0; y < 27; ++y)
        for (int32_t x = 0; x < 36; ++x) {
            differing += at(cx + x, cy + y) != pixel(p.live_pic, x, y);
            lit += pixel(p.live_pic, x, y) != 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0) << "the live picture is the clip's frame, not black";
    // Cell Q holds the later clip of the two with key Q, drawn from its thumbnail.
    const AviplayClip& q = aviplay_clips[p.cells[0]];
    EXPECT_EQ(q.name, "second");
    if (q.thumb.pixels) { EXPECT_EQ(at(8 + 20, 12 * 8 + 5), pixel(q.thumb, 20, 5)); }
    // The window colour of slot 0 fills the bar between the markers.
    D().frame_start = 10, D().frame_end = 100;
    refresh(w, 2);
    EXPECT_EQ(at(12 * 8 + 50, 8 + 3), 0x9B1919u);
    EXPECT_EQ(at(12 * 8 + 2, 8 + 3), 0x808080u);
    EXPECT_EQ(at(12 * 8 + 140, 8 + 3), 0x808080u);
}

TEST_F(AviplayPanelGui, TheBankDigitAndTransportSpritesShowTheirLitRow) {
    open("first");
    D().bank = 37;
    D().rewind_forward = 250;
    GuiWindow* w = build();
    show(w);
    refresh(w);
    const Picture& banks = aviplay_panel_pages[0].banks_pic;
    const Picture& buttons = aviplay_panel_pages[0].buttons_pic;
    const struct {
        const Picture* sheet;
        int32_t x0, y0, sx;
        int32_t lit;
    } sprites[] = {
        {&banks, 9 * 8 + 77, 10 * 8 - 2, 77, 1},  {&banks, 9 * 8 + 66, 10 * 8 - 2, 66, 0},
        {&buttons, 14 * 8 + 14, 3 * 8 + 6, 14, 1}, {&buttons, 14 * 8 + 0, 3 * 8 + 6, 0, 0},
    };
    for (const auto& s : sprites) {
        int32_t differing = 0;
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 11; ++x) differing += at(s.x0 + x, s.y0 + y) != pixel(*s.sheet, s.sx + x, 11 * s.lit + y);
        EXPECT_EQ(differing, 0) << "sprite at " << s.x0 << "," << s.y0;
    }
}

// The refresh's own render shows a frame the frame pass drew already: a running vector
// recording gets nothing from it.
TEST_F(AviplayPanelGui, ThePanelsRenderAddsNothingToAVectorRecording) {
    open("first");
    D().frame = 30;
    D().vector_look = 1;
    D().vector_record = 1;
    GuiWindow* w = build();
    show(w);
    auto recorded = [&] {
        uintmax_t bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder->path() / "dat"))
            if (e.path().extension() == ".vcv" || e.path().extension() == ".vec") bytes += e.file_size();
        return bytes;
    };
    render(0, D());
    aviplay_vector_close();
    const uintmax_t after_render = recorded();
    ASSERT_GT(after_render, 0u) << "the frame pass's render records";
    D().vector_record = 1;
    refresh(w, 2);
    aviplay_vector_close();
    EXPECT_EQ(recorded(), after_render);
}

// The key grid's cells: a clip's thumbnail with its key letter in the shown slot's colour and
// its option marks; a broken clip without a thumbnail shows the corrupt picture and no letter;
// a key without a clip is a black box, a cell no key reaches is left alone.
TEST_F(AviplayPanelGui, KeyCellsShowThumbnailsLettersMarksAndTheBrokenClip) {
    std::array<uint8_t, 2048> solid_font;
    solid_font.fill(0xFF);
    gui_glyph_pics_build(solid_font.data());
    source_page_slot[0] = 2;
    D().bank = 3;
    AviplayClip& ell = aviplay_clips[clip_index("ell")];
    ell.has_sound = 1;
    ell.next = "first";
    ell.group = "g";
    AviplayClip& broken = aviplay_clips[clip_index("first")];
    broken.key = 'Z';
    broken.bad = 1;
    free_picture(broken.thumb);
    AviplayClip& q = aviplay_clips[clip_index("second")];
    ASSERT_EQ(pic_alloc32(q.thumb, 36, 27), 1);
    std::fill_n(reinterpret_cast<uint32_t*>(q.thumb.pixels), 36 * 27, 0xFF3C5A78u);
    GuiWindow* w = build();
    show(w);
    std::fill(target.begin(), target.end(), 0x123456u);
    refresh(w, 2);
    const uint32_t slot2 = 0x80BEFFu;
    const int32_t gy = 12 * 8;
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    } looks[] = {
        {"Q's letter", 8 + 17, gy + 13, slot2},
        {"L's letter", 8 + 7 + 8 * 36 + 17, gy + 27 + 13, slot2},
        {"L's group mark", 8 + 7 + 8 * 36 + 2, gy + 27 + 2, 0x1E961Eu},
        {"L's sound mark", 8 + 7 + 8 * 36 + 30, gy + 27 + 2, 0x2828C8u},
        {"L's next mark", 8 + 7 + 8 * 36 + 30, gy + 27 + 18, 0xC87814u},
        {"the broken clip's picture", 8 + 28, gy + 54, 0xE62828u},
        {"no letter on the broken clip", 8 + 28 + 15, gy + 54 + 13, 0x280000u},
        {"Y has no clip", 8 + 5 * 36 + 17, gy + 13, 0u},
        {"no key reaches cell 19", 8 + 7 + 9 * 36 + 17, gy + 27 + 13, 0x123456u},
    };
    for (const auto& l : looks) EXPECT_EQ(at(l.x, l.y), l.colour) << l.what;
    // Q holds the later of the two clips with key Q; the cell shows its thumbnail around the letter.
    EXPECT_EQ(aviplay_panel_pages[0].cells[0], clip_index("second"));
    EXPECT_EQ(at(8 + 30, gy + 24), 0x3C5A78u);
    free_picture(q.thumb);
}

// The panel's own render of a painted, cross-fading slot paints in frames of the panel's: the
// slot's work frames stay the frame pass's buffers with its pictures (the next fade step blends
// from them), and the preview keeps its picture refresh after refresh.
TEST_F(AviplayPanelGui, ThePanelsPaintedRenderLeavesTheSlotsWorkFramesAlone) {
    open("first");
    D().frame = 30;
    D().vector_look = 1;
    D().xfade = 1;
    D().xfade_time = 1000;
    D().xfade_start = 0;
    time_now = 400;
    render(0, D());
    ASSERT_EQ(D().xfade_start, 0) << "the fade runs";
    const size_t pixels = size_t(screen_width) * screen_height;
    uint32_t* const kept = frame_scratch3[0];
    uint32_t* const blended = frame_scratch[0];
    for (size_t i = 0; i < pixels; ++i) kept[i] = 0x00010203u * uint32_t(i % 61), blended[i] = 0x00404040u ^ uint32_t(i);
    const std::vector<uint32_t> kept_pixels(kept, kept + pixels), blended_pixels(blended, blended + pixels);
    GuiWindow* w = build();
    show(w);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE("refresh " + std::to_string(pass + 1));
        std::memset(aviplay_previews[0].pixels, 0, 80 * 60 * 4);
        refresh(w);
        EXPECT_EQ(frame_scratch3[0], kept);
        EXPECT_EQ(frame_scratch[0], blended);
        EXPECT_TRUE(std::equal(kept_pixels.begin(), kept_pixels.end(), frame_scratch3[0]));
        EXPECT_TRUE(std::equal(blended_pixels.begin(), blended_pixels.end(), frame_scratch[0]));
        int32_t lit = 0;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 80; ++x) lit += pixel(aviplay_previews[0], x, y) != 0;
        EXPECT_GT(lit, 0) << "the preview shows the painted clip";
    }
    EXPECT_EQ(D().xfade_start, 0);
}
