// Picture, picture tabs, canvas, message callback, input callback and sub-window widgets
// on a live grid and target, driven through the window routing.
#include <cstdlib>
#include <string>
#include <vector>

#include "widgets_fixture.h"

namespace {

using PictureTest = WidgetsTest;

// A w x h picture of one colour (32-bit) or one grey level (8-bit).
struct OwnedPicture {
    // The test owns the pixels here, while the widget's description only points at pic, so an
    // OwnedPicture must outlive every refresh that draws it.
    Picture pic;
    std::vector<uint8_t> bytes;
    OwnedPicture(uint8_t kind, int32_t w, int32_t h, uint32_t value) {
        pic.kind = kind, pic.width = w, pic.height = h;
        // A colour pixel takes four bytes and is filled as one uint32_t; a grey pixel takes one
        // byte and keeps only the low eight bits of value.
        if (kind == PICTURE_COLOR) {
            bytes.resize(size_t(w) * h * 4);
            auto* px = reinterpret_cast<uint32_t*>(bytes.data());
            for (int32_t i = 0; i < w * h; ++i) px[i] = value;
        } else {
            bytes.assign(size_t(w) * h, uint8_t(value));
        }
        // pixels borrows the vector's buffer. Resizing bytes later, or copying the struct, would
        // leave pic pointing at a buffer it does not own.
        pic.pixels = bytes.data();
    }
};

int32_t picture_changes = 0;  // pending changes the page's refresh callback reports
// Spends one pending change per call and rearms the countdown, which is how a page asks for its
// picture to be drawn again without showing the window anew.
void picture_page_refresh(GuiPictureDesc* d) {
    if (picture_changes > 0) {
        --picture_changes;
        d->countdown = gui_redraw_count;
    }
}

TEST_F(PictureTest, DrawnInTheTwoRefreshesAfterEachDrawOrChange) {
    // drawn is the expected target pixel: a grey level is repeated in the three colour bytes, so
    // 0x40 becomes 0x404040, while a colour passes unchanged.
    struct {
        uint8_t kind;
        uint32_t value, drawn;
    } const cases[] = {{PICTURE_COLOR, 0x00ff2010, 0x00ff2010}, {PICTURE_GREY, 0x40, 0x404040}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // GoogleTest has already run SetUp before the body and runs TearDown after it, so both
        // must bear being called again for each case.
        SetUp();
        OwnedPicture p(c.kind, 4, 3, c.value);
        picture_changes = 0;
        GuiPictureDesc d{&p.pic, "", nullptr, picture_page_refresh, 0};
        show_one(1, 2, &d, GUI_WIDGET_PICTURE);  // its top left pixel is (8, 16)
        EXPECT_EQ(pixel(8, 16), 0u);             // the draw only counts
        // Each refresh draws or not; the target is wiped between them to see which.
        auto drawn_in = [&](int refreshes) {
            std::string seen;
            for (int i = 0; i < refreshes; ++i) {
                target.assign(target.size(), 0);
                gui_refresh_windows();
                // A 4 x 3 picture at (8, 16) ends at (11, 18). Both corners must carry the colour
                // and (12, 16), one pixel to the right, must stay wiped, so 'D' also proves the
                // width.
                seen += pixel(8, 16) == c.drawn && pixel(11, 18) == c.drawn && pixel(12, 16) == 0 ? 'D' : '.';
            }
            return seen;
        };
        EXPECT_EQ(drawn_in(4), "DD..");
        // The countdown has reached 0 by now. The first 'D' below therefore needs the refresh
        // callback to run before the widget decides whether to draw.
        picture_changes = 1;  // the page changes its picture
        EXPECT_EQ(drawn_in(4), "DD..");
        gui_window_show(windows[0]);
        EXPECT_EQ(drawn_in(3), "DD.");
        TearDown();
    }
}

int32_t picture_inputs = 0;
void picture_page_input(GuiPictureDesc*) { ++picture_inputs; }

TEST_F(PictureTest, InputCallbackGetsEveryEventAndANullPictureDrawsNothing) {
    GuiPictureDesc d{nullptr, "", picture_page_input, nullptr, 0};
    show_one(0, 0, &d, GUI_WIDGET_PICTURE);
    // Cleared after the window is shown, so that only the three events below are counted: a
    // motion, a press and a wheel step.
    picture_inputs = 0;
    pointer(100, 50, 0);
    pointer(100, 50, 1, 1);
    wheel(3, 3, -1);
    EXPECT_EQ(picture_inputs, 3);
    gui_refresh_windows();
    gui_refresh_windows();
    // The countdown runs from 2 to 0 in two refreshes even though there is no picture to draw.
    EXPECT_EQ(d.countdown, 0);
}

using PicTabsTest = WidgetsTest;

std::vector<int32_t> tabs_chosen;
void tab_chosen(int32_t index) { tabs_chosen.push_back(index); }

// The widget is given only the address of the whole struct, so the items have to lie directly
// behind the header, and the header's first value must match their number.
struct Tabs {
    GuiPicTabsDesc head;
    GuiPicTabsItem items[2];
};

constexpr uint32_t SELECTED = 0x00aa0000, UNSELECTED = 0x000000bb;

TEST_F(PicTabsTest, SelectedTabDrawnFromItsRowsOthersShiftedAndClicksSwitch) {
    // Sheet 20 x 14: rows 0..6 the selected look, rows 7..13 (shift 7) the other look.
    OwnedPicture sheet(PICTURE_COLOR, 20, 14, UNSELECTED);
    auto* sp = reinterpret_cast<uint32_t*>(sheet.bytes.data());
    // The first 20 * 7 = 140 pixels are rows 0..6; the rest keep the UNSELECTED fill.
    for (int32_t i = 0; i < 20 * 7; ++i) sp[i] = SELECTED;
    // Item corners are inclusive: {0, 0, 9, 6} covers 10 x 7 pixels, and the next tab starts at x
    // 10 without a gap.
    Tabs t{{2, 3, 0, &sheet.pic, 7, 0, tab_chosen, -1}, {{0, 0, 9, 6, ""}, {10, 0, 19, 6, ""}}};
    tabs_chosen.clear();
    show_one(1, 1, &t, GUI_WIDGET_PIC_TABS);  // origin (8, 8), x offset 3

    // Tab 0 lands at x 11..20, tab 1 at 21..30, rows 8..14.
    auto looks = [&]() {
        std::string s;
        // Samples the left and right edge of each tab. 'S' is looked for in the top row and 'u' in
        // the bottom row, and '.' means that neither look was drawn, so "SSuu" reads as tab 0
        // selected and tab 1 not.
        for (int32_t x : {11, 20, 21, 30}) s += pixel(x, 8) == SELECTED ? 'S' : pixel(x, 14) == UNSELECTED ? 'u' : '.';
        return s;
    };
    auto drawn_in = [&](int refreshes) {
        std::string seen;
        for (int i = 0; i < refreshes; ++i) {
            target.assign(target.size(), 0);
            gui_refresh_windows();
            seen += looks() + " ";
        }
        return seen;
    };
    EXPECT_EQ(drawn_in(3), "SSuu SSuu .... ");

    // Taking off the origin 8 and the offset 3 leaves x 12, inside tab 1's 10..19.
    click(8 + 3 + 12, 8 + 2);  // tab 1
    EXPECT_EQ(tabs_chosen, (std::vector<int32_t>{1}));
    EXPECT_EQ(t.head.selected, 1);
    EXPECT_EQ(drawn_in(3), "uuSS uuSS .... ");

    // These three clicks probe the edges: y 6 is still inside the tab, while x 20 and y 7 are each
    // one pixel past it.
    click(8 + 3 + 15, 8 + 6);  // the selected tab again: nothing
    click(8 + 3 + 20, 8 + 2);  // right of both
    click(8 + 3 + 5, 8 + 7);   // below them
    EXPECT_EQ(tabs_chosen.size(), 1u);
    // Clicks that change nothing must not rearm the countdown either.
    EXPECT_EQ(drawn_in(1), ".... ");

    click(8 + 3 + 0, 8 + 0);  // tab 0's first pixel
    EXPECT_EQ(tabs_chosen, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(drawn_in(1), "SSuu ");
}

TEST_F(PicTabsTest, GreySheetIsNotReadAsColour) {
    // The grey sheet holds 20 * 14 = 280 bytes. Reading it as 32-bit pixels would take 1120 and
    // run past the buffer.
    OwnedPicture sheet(PICTURE_GREY, 20, 14, 0x80);
    Tabs t{{2, 0, 0, &sheet.pic, 7, 0, nullptr, -1}, {{0, 0, 9, 6, ""}, {10, 0, 19, 6, ""}}};
    show_one(0, 0, &t, GUI_WIDGET_PIC_TABS);
    gui_refresh_windows();
    EXPECT_EQ(pixel(0, 0), 0u);
    // One refresh still takes the countdown from 2 to 1, although nothing was drawn.
    EXPECT_EQ(t.head.countdown, 1);
    click(12, 2);  // without a callback the selection still moves
    EXPECT_EQ(t.head.selected, 1);
}

using CanvasTest = WidgetsTest;

struct CanvasCall {
    char kind;  // 'p' pixel draw, 'c' cell draw, 'i' input
    int32_t x, y;
};
// All three callbacks log into one list, so kinds() shows their order as well as their number.
std::vector<CanvasCall> canvas_calls;
void canvas_pixels(int32_t x, int32_t y, GuiCanvasDesc*) { canvas_calls.push_back({'p', x, y}); }
void canvas_cells(int32_t x, int32_t y, GuiCanvasDesc*) { canvas_calls.push_back({'c', x, y}); }
void canvas_input(int32_t x, int32_t y, GuiCanvasDesc*) { canvas_calls.push_back({'i', x, y}); }
std::string kinds() {
    std::string s;
    for (const CanvasCall& c : canvas_calls) s += c.kind;
    return s;
}

TEST_F(CanvasTest, CountdownsRunThePageCallbacks) {
    GuiCanvasDesc d{-1, canvas_pixels, canvas_cells, canvas_input, 0};
    canvas_calls.clear();
    show_one(3, 2, &d, GUI_WIDGET_CANVAS);
    EXPECT_EQ(d.pixel_countdown, 2);  // a declared -1 still gets the redraw count
    for (int i = 0; i < 3; ++i) gui_refresh_windows();
    // The cells are drawn once and the pixels in two refreshes; the third refresh adds no pixel
    // draw.
    EXPECT_EQ(kinds(), "cpp");
    EXPECT_EQ(canvas_calls[0].x, 3);
    EXPECT_EQ(canvas_calls[0].y, 2);
    // The cell callback gets cell coordinates (3, 2), the pixel callback the same origin in
    // pixels: 3 * 8 = 24 and 2 * 8 = 16.
    EXPECT_EQ(canvas_calls[1].x, 24);
    EXPECT_EQ(canvas_calls[1].y, 16);

    canvas_calls.clear();
    d.cell_countdown = 1;  // the page asks for its cells again
    d.pixel_countdown = 1;
    gui_refresh_windows();
    gui_refresh_windows();
    // A countdown of 1 gives exactly one call, so the second refresh adds nothing.
    EXPECT_EQ(kinds(), "pc");

    canvas_calls.clear();
    pointer(200, 90, 0);  // anywhere in its window
    ASSERT_EQ(kinds(), "i");
    // The input callback is handed the widget's origin in pixels, not the pointer's position at
    // (200, 90).
    EXPECT_EQ(canvas_calls[0].x, 24);
    EXPECT_EQ(canvas_calls[0].y, 16);

    GuiCanvasDesc empty{5, nullptr, nullptr, nullptr, 5};  // no callbacks: counts run down
    GuiWidget node{GUI_WIDGET_CANVAS, 0, 0, 1, &empty};
    for (uint8_t m = 0; m < 6; ++m) gui_widget_dispatch(m, &node);
    // The declared 5 does not survive: the draw sets the redraw count 2 and the single refresh
    // takes it to 1.
    EXPECT_EQ(empty.pixel_countdown, 1);
    EXPECT_EQ(empty.cell_countdown, 0);
}

using CallbackTest = WidgetsTest;

std::vector<int32_t> bits_seen;
void msg_callback(int32_t bit) { bits_seen.push_back(bit); }

TEST_F(CallbackTest, MessageCallbackGetsTheMaskedMessagesOnly) {
    // The callback gets the message's bit: 1 draw, 2 refresh, 4 input, 8 hide. Mask 6 = 2 + 4 thus
    // passes refresh and input. Prepare, release and the unknown 9 have no bit and stay silent
    // even under 0xff.
    struct {
        uint8_t mask;
        std::vector<int32_t> bits;  // over draw, refresh, input, hide, prepare, release, 9
    } const cases[] = {
        {2, {2}},
        {3, {1, 2}},
        {6, {2, 4}},
        {0xff, {1, 2, 4, 8}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mask));
        GuiMsgFnDesc d{c.mask, msg_callback};
        GuiWidget node{GUI_WIDGET_MSG_FN, 0, 0, 1, &d};
        bits_seen.clear();
        const uint8_t messages[] = {GUI_MSG_DRAW, GUI_MSG_REFRESH, GUI_MSG_INPUT, GUI_MSG_HIDE,
                                    GUI_MSG_PREPARE, GUI_MSG_RELEASE, 9};
        for (uint8_t m : messages) gui_widget_dispatch(m, &node);
        EXPECT_EQ(bits_seen, c.bits);
    }
    GuiMsgFnDesc none{0xff, nullptr};
    GuiWidget node{GUI_WIDGET_MSG_FN, 0, 0, 1, &none};
    // Without a callback the dispatch only has to return, even though the mask admits the message.
    gui_widget_dispatch(GUI_MSG_REFRESH, &node);
}

TEST_F(CallbackTest, MessageCallbackWithMaskTwoRunsOncePerRefresh) {
    GuiMsgFnDesc d{2, msg_callback};
    bits_seen.clear();
    GuiWindow* window = show_one(0, 0, &d, GUI_WIDGET_MSG_FN);
    for (int i = 0; i < 3; ++i) gui_refresh_windows();
    // The click and the hiding are masked out, and a disabled widget gets no refresh, so the list
    // stays at the three calls from the loop.
    click(4, 4);
    gui_widget_disable(window, &d);
    gui_refresh_windows();
    EXPECT_EQ(bits_seen, (std::vector<int32_t>{2, 2, 2}));
}

std::vector<int32_t> input_kinds;
// Packs the event into one number. The click gives 0 * 100 + 1 * 10 + 1 = 11; the key after it
// gives 101, because the left button still counts as held while the click flag is gone.
void page_input() { input_kinds.push_back(gui_event_kind * 100 + gui_mouse_click * 10 + gui_mouse_left); }

TEST_F(CallbackTest, InputCallbackGetsPointerAndKeysAndHoldsTheKeyboardWhileShown) {
    GuiInputFnDesc d{page_input, 1};
    GuiWindow* window = window_at(2, 2, 4, 2);
    gui_window_add_widget(window, 0, 0, &d, GUI_WIDGET_INPUT_FN);
    input_kinds.clear();
    gui_window_show(window);
    EXPECT_EQ(gui_key_capture, 1);
    gui_widget_disable(window, &d);
    EXPECT_EQ(gui_key_capture, 0);
    gui_widget_enable(window, &d);
    EXPECT_EQ(gui_key_capture, 1);

    gui_key_capture = 0;  // keys then go to input callbacks alone, wherever the pointer is
    pointer(20, 20, 0);       // motion over its window
    pointer(20, 20, 1, 1);    // a click
    key(13);
    pointer(200, 80, 0);      // outside its window: no pointer event reaches it
    EXPECT_EQ(input_kinds, (std::vector<int32_t>{0, 11, 101}));

    GuiInputFnDesc plain{page_input, 0};  // without capture keys the flag is left alone
    GuiWidget node{GUI_WIDGET_INPUT_FN, 0, 0, 1, &plain};
    // The flag is preset to the opposite of what each message would do for a capturing widget:
    // hiding must not lower it, and drawing must not raise it.
    gui_key_capture = 1;
    gui_widget_dispatch(GUI_MSG_HIDE, &node);
    EXPECT_EQ(gui_key_capture, 1);
    gui_key_capture = 0;
    gui_widget_dispatch(GUI_MSG_DRAW, &node);
    EXPECT_EQ(gui_key_capture, 0);
    GuiInputFnDesc none{nullptr, 0};
    GuiWidget empty{GUI_WIDGET_INPUT_FN, 0, 0, 1, &none};
    gui_widget_dispatch(GUI_MSG_INPUT, &empty);
}

using SubwindowTest = WidgetsTest;

int32_t inner_pre = 0, inner_post = 0;
void count_pre() { ++inner_pre; }
void count_post() { ++inner_post; }

TEST_F(SubwindowTest, EmbeddedWindowFollowsTheWidgetAndItsWidgetsCapture) {
    GuiWindow* inner = new GuiWindow{};
    windows.push_back(inner);  // not registered: reached only through the sub-window
    // Position and size start at zero because the sub-window widget supplies them when the outer
    // window is shown.
    gui_window_init(inner, "page", 0, 0, 0, 0);
    int32_t value = 20;
    GuiIntDesc level{"lv", 0, 99, &value, -1, "", -1};
    gui_window_add_widget(inner, 1, 0, &level, GUI_WIDGET_INT);
    gui_window_set_callbacks(inner, count_pre, count_post);
    gui_window_prepare(inner);
    gui_window_bind(inner);

    GuiSubwindowDesc sub{inner};
    GuiWindow* outer = window_at(3, 2, 30, 8);
    gui_window_add_widget(outer, 2, 1, &sub, GUI_WIDGET_SUBWINDOW);
    inner_pre = inner_post = 0;
    gui_window_show(outer);
    // The outer window's cell (3, 2) plus the widget's (2, 1) gives (5, 3). The size is the outer
    // window's own 30 x 8, not reduced by that offset.
    EXPECT_EQ(inner->x, 5);
    EXPECT_EQ(inner->y, 3);
    EXPECT_EQ(inner->w, 30);
    EXPECT_EQ(inner->h, 8);
    EXPECT_EQ(inner->visible, 1);
    // The integer sits at cell 1 of the inner window, so its three digits start at column 5 + 1 =
    // 6, with the label behind them.
    EXPECT_EQ(cells(6, 3, 5), "020lv");
    EXPECT_EQ(inner_pre, 1);
    EXPECT_EQ(inner_post, 1);

    // Drag the embedded integer: press at its y = 2, move 5 pixels up.
    const int32_t px = 8 * 6 + 4, py = 8 * 3 + 2;
    pointer(px, py, 1, 1);
    EXPECT_EQ(gui_capture, 1);
    // The capture names the embedded window rather than the outer one, so the drag goes on
    // reaching the integer inside it.
    EXPECT_EQ(gui_capture_window, inner);
    EXPECT_EQ(gui_capture_widget.type, GUI_WIDGET_INT);
    // Each pixel upwards adds one, so five pixels take the value from 20 to 25.
    pointer(px, py - 5, 1);
    pointer(px, py - 5, 0);
    EXPECT_EQ(gui_capture, 0);
    // The value went through the embedded window's private copy of the record.
    EXPECT_EQ(value, 25);
    gui_refresh_windows();
    EXPECT_EQ(cells(6, 3, 5), "025lv");
    // However many messages were passed on, each pre callback must have been matched by a post
    // callback.
    EXPECT_EQ(inner_pre, inner_post);

    gui_widget_disable(outer, &sub);
    EXPECT_EQ(inner->visible, 0);
}

TEST_F(SubwindowTest, NullWindowIgnoresEveryMessage) {
    GuiSubwindowDesc sub{nullptr};
    GuiWindow* outer = show_one(1, 1, &sub, GUI_WIDGET_SUBWINDOW);
    gui_refresh_windows();
    click(12, 12);
    gui_widget_disable(outer, &sub);
    GuiWidget node{GUI_WIDGET_SUBWINDOW, 0, 0, 1, &sub};
    for (uint8_t m = 0; m < 6; ++m) gui_widget_dispatch(m, &node);
    // The cell still holds 0xff, the empty cell, so no message wrote to the grid.
    EXPECT_EQ(cells(1, 1, 1), "\xff");
}

}  // namespace

namespace {

using BoundPageTest = WidgetsTest;

TEST_F(BoundPageTest, OnePictureDeclarationServesTwoEmbeddedWindowsWithTheirOwnCountdowns) {
    OwnedPicture p(PICTURE_COLOR, 2, 2, 0x00123456);
    static GuiPictureDesc page;  // one page declaration, two windows built from it
    page = GuiPictureDesc{&p.pic, "", nullptr, nullptr, 0};
    GuiWindow* pages[2];
    GuiSubwindowDesc subs[2];
    GuiWindow* outer = window_at(0, 0, 40, 12);
    for (int i = 0; i < 2; ++i) {
        pages[i] = new GuiWindow{};
        windows.push_back(pages[i]);
        gui_window_init(pages[i], "page", 0, 0, 0, 0);
        // Both windows are given the same declaration; binding them below is what gives each its
        // own copy and countdown.
        gui_window_add_widget(pages[i], 0, 0, &page, GUI_WIDGET_PICTURE);
        gui_window_prepare(pages[i]);
        gui_window_bind(pages[i]);
        subs[i] = GuiSubwindowDesc{pages[i]};
        // The pages land at cells 1 and 10, which are the pixels x 8 and x 80 sampled below.
        gui_window_add_widget(outer, 1 + 9 * i, 1, &subs[i], GUI_WIDGET_SUBWINDOW);
    }
    gui_window_show(outer);
    auto drawn_in = [&](int refreshes) {
        std::string seen;
        for (int i = 0; i < refreshes; ++i) {
            target.assign(target.size(), 0);
            gui_refresh_windows();
            seen += pixel(8, 8) == 0x00123456 ? 'A' : '.';
            seen += pixel(80, 8) == 0x00123456 ? 'B' : '.';
            seen += ' ';
        }
        return seen;
    };
    // With one shared countdown of 2, the first refresh would spend it on A and B together and the
    // second would draw nothing.
    EXPECT_EQ(drawn_in(3), "AB AB .. ");
    // Showing one page again draws only that one.
    gui_widget_disable(outer, &subs[1]);
    // Enabling shows the second page again and rearms only its countdown; the first page's stays
    // at 0.
    gui_widget_enable(outer, &subs[1]);
    EXPECT_EQ(drawn_in(3), ".B .B .. ");
}

}  // namespace
