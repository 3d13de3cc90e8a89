// Windows and routing: binding, refresh, capture, keys, hiding, the dispatcher's sizes and
// the hooks that bring the shell's events in.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/input.h"
#include "gui/gui.h"
#include "guikit/widgets/widgets.h"
#include "mixer/mixer.h"
#include "tests/gui/gui_fixture.h"

namespace {

// A probe widget: its handler records every message with the serving context.
struct Probe {
    int32_t id;
    int32_t value;  // per-window state
    int32_t grab;   // 1: a left press inside its 8 x 8 cell captures until release
    uint8_t rest[sizeof(GuiIntDesc)] = {};  // as large as the records of the types it stands for
};
// A bound window copies as many bytes as the widget's type calls for, so a smaller Probe would be
// read and written past its end.
static_assert(sizeof(Probe) >= sizeof(GuiIntDesc) && sizeof(Probe) >= sizeof(GuiInputFnDesc));
// One message as the handler saw it. The mouse fields are relative to the widget during routed
// input, so they can be negative in a drag.
struct Seen {
    int32_t id;
    int32_t message;
    int32_t cell_x, cell_y, mouse_x, mouse_y;
};
// Messages in the order they were served. Tests clear it between phases so that each check covers
// only the events after the clear.
std::vector<Seen> seen;
// What one refresh adds to a probe's value. The window callbacks below set it, which makes it
// visible whose callback ran before whose widgets.
int32_t refresh_step = 0;

// Records first and acts afterwards, so the release that ends a capture is itself in the log.
void probe(uint8_t message, void* descriptor) {
    Probe* p = static_cast<Probe*>(descriptor);
    seen.push_back({p->id, message, gui_cell_x, gui_cell_y, gui_mouse_x, gui_mouse_y});
    if (message == GUI_MSG_REFRESH) p->value += refresh_step;
    if (message != GUI_MSG_INPUT || !p->grab) return;
    // Button up is tested before the press, so any input message with the button released drops
    // the capture, wherever the pointer is. A press captures only in pixels 0 to 7 of both axes.
    if (!gui_mouse_left)
        gui_capture = 0;
    else if (gui_mouse_click && gui_mouse_in_rect(0, 0, 7, 7))
        gui_capture = 1;
}

// Keeps serving order and duplicates, so a comparison checks who was served, in which order and
// how often.
std::vector<int32_t> ids_of(int32_t message) {
    std::vector<int32_t> ids;
    for (const Seen& s : seen)
        if (s.message == message) ids.push_back(s.id);
    return ids;
}

// Routes real events through real windows, with probes in place of two widget kinds. A test makes
// a window with fresh(), places it with window(), adds probes, shows it and sends events with
// pointer().
class RoutingTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        seen.clear();
        refresh_step = 0;
        // Probes serve the types they stand for: an integer value and the input callback.
        gui_widget_handler_swap_for_test(GUI_WIDGET_INT, probe);
        gui_widget_handler_swap_for_test(GUI_WIDGET_INPUT_FN, probe);
    }
    void TearDown() override {
        // Frees what the windows hold while the windows themselves still exist; their own memory
        // goes later, with the fixture's member.
        for (auto& w : made) gui_window_free_for_test(w.get());
        GuiTest::TearDown();
    }
    // A zeroed window of the test's own, freed at the end.
    GuiWindow& fresh() {
        // Each window has its own allocation, so references from earlier fresh() calls stay valid
        // when the vector grows. make_unique value-initialises, which gives the zeroed state.
        made.push_back(std::make_unique<GuiWindow>());
        return *made.back();
    }
    // Position and size are in cells of 8 pixels. Returns its argument so that the call can stand
    // inside gui_window_add_widget.
    GuiWindow* window(GuiWindow& w, int32_t x, int32_t y, int32_t cw, int32_t ch) {
        gui_window_init(&w, "probe", x, y, cw, ch);
        gui_window_register(&w);
        return &w;
    }
    std::vector<std::unique_ptr<GuiWindow>> made;
    void pointer(int32_t x, int32_t y, bool left, bool click) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = x, gui_mouse_y = y;
        gui_mouse_left = left ? 1 : 0;
        gui_mouse_click = click ? 1 : 0;
        gui_input();
        // The click is an edge and the left button a level: without this reset the next motion
        // event would count as a new press and could capture again.
        gui_mouse_click = 0;
    }
};

void step_one() { refresh_step = 1; }
void step_hundred() { refresh_step = 100; }

TEST_F(RoutingTest, BoundWindowsKeepSeparateValues) {
    // Static like the other probe records here, so value carries over if the test runs twice in
    // one process; the expected totals assume a start at 0.
    static Probe page = {1, 0, 0};  // one page declaration for both windows
    GuiWindow &a = fresh(), &b = fresh();
    for (GuiWindow* w : {window(a, 0, 0, 4, 2), window(b, 4, 0, 4, 2)}) {
        gui_window_add_widget(w, 0, 0, &page, GUI_WIDGET_INT);
        // Binding comes after the widget is added, because it gives each widget of the window its
        // own copy of the record.
        gui_window_prepare(w);
        gui_window_bind(w);
        gui_window_show(w);
    }
    gui_window_set_callbacks(&a, step_one, nullptr);
    gui_window_set_callbacks(&b, step_hundred, nullptr);
    // Each round runs a's callback, a's widget, b's callback, b's widget. Three rounds give 3 * 1
    // in a's copy and 3 * 100 in b's; a shared value would mix the two.
    for (int i = 0; i < 3; ++i) gui_refresh_windows();
    EXPECT_EQ(static_cast<Probe*>(a.widgets->copy)->value, 3);
    EXPECT_EQ(static_cast<Probe*>(b.widgets->copy)->value, 300);
    EXPECT_EQ(page.value, 300);  // the record holds the window served last
    // Each widget was served at its own window's cell.
    std::vector<int32_t> cells;
    for (const Seen& s : seen)
        if (s.message == GUI_MSG_REFRESH) cells.push_back(s.cell_x);
    // Windows are refreshed in the order they were registered: a at column 0, then b at column 4,
    // three times over.
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 4, 0, 4, 0, 4}));
}

TEST_F(RoutingTest, ADragKeepsTheCaptureWithNegativePointers) {
    static Probe dragged = {1, 0, 1}, other = {2, 0, 0};
    GuiWindow &a = fresh(), &b = fresh();
    // Window cell 2 plus widget cell 1 is cell 3, and 3 * 8 is pixel 24 on both axes.
    gui_window_add_widget(window(a, 2, 2, 4, 4), 1, 1, &dragged, GUI_WIDGET_INT);  // top left pixel (24, 24)
    gui_window_add_widget(window(b, 0, 0, 2, 2), 0, 0, &other, GUI_WIDGET_INT);
    gui_window_show(&a);
    gui_window_show(&b);
    pointer(26, 27, true, true);  // press inside: captured
    ASSERT_EQ(gui_capture, 1);
    EXPECT_EQ(gui_capture_widget.x, 24);
    EXPECT_EQ(gui_capture_window, &a);
    seen.clear();
    gui_window_hide(&a);  // still served while hidden
    // Relative to the widget at (24, 24) this is 3 - 24 = -21 and 5 - 24 = -19. The coordinates
    // must stay signed and unclamped, or a drag would stop at the widget's edge.
    pointer(3, 5, true, false);  // over the other window, left of and above the widget
    pointer(-10, 400, true, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 1);
    EXPECT_EQ(seen[0].mouse_x, -21);
    EXPECT_EQ(seen[0].mouse_y, -19);
    EXPECT_EQ(seen[0].cell_x, 3);
    EXPECT_EQ(seen[1].mouse_x, -34);
    EXPECT_EQ(seen[1].mouse_y, 376);
    // The event's pointer is what it was when the routing ends.
    EXPECT_EQ(gui_mouse_x, -10);
    // The release still goes to the captured widget, whose handler clears the capture. Only the
    // next event is routed by position again, and it finds the other window at (3, 5).
    pointer(3, 5, false, false);  // release: the capture ends with this event
    EXPECT_EQ(gui_capture, 0);
    seen.clear();
    pointer(3, 5, false, false);
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), std::vector<int32_t>{2});
}

TEST_F(RoutingTest, PointerEventsReachOverlappingWindowsInOrderUntilOneCaptures) {
    static Probe first = {1, 0, 1}, second = {2, 0, 0}, unreachable = {3, 0, 0};
    GuiWindow &a = fresh(), &b = fresh(), &zero = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &first, GUI_WIDGET_INT);
    gui_window_add_widget(window(b, 0, 0, 4, 4), 0, 0, &second, GUI_WIDGET_INT);
    // A window of no cells contains no pointer position, so its widget must stay out of both lists
    // although the window is shown.
    gui_window_add_widget(window(zero, 0, 0, 0, 0), 0, 0, &unreachable, GUI_WIDGET_INT);
    for (GuiWindow* w : {&a, &b, &zero}) gui_window_show(w);
    // Pixel (20, 20) lies in both windows of 32 x 32 pixels but outside the first probe's 8 x 8
    // cell. Without a capture the event passes on to the second window.
    pointer(20, 20, false, false);  // outside the grabbing cell: both windows
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), (std::vector<int32_t>{1, 2}));
    seen.clear();
    pointer(2, 2, true, true);  // the first captures: the second gets nothing
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), std::vector<int32_t>{1});
}

TEST_F(RoutingTest, KeysReachOnlyInputCallbackWidgets) {
    static Probe value = {1, 0, 0}, keys = {2, 0, 0}, far_keys = {3, 0, 0}, hidden_keys = {4, 0, 0};
    GuiWindow &a = fresh(), &b = fresh(), &c = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &value, GUI_WIDGET_INT);
    gui_window_add_widget(&a, 1, 0, &keys, GUI_WIDGET_INPUT_FN);
    // Starts at pixel (80, 48), far from the pointer at (1, 1): keys reach it anyway, because they
    // are not routed by position.
    gui_window_add_widget(window(b, 10, 6, 2, 2), 0, 0, &far_keys, GUI_WIDGET_INPUT_FN);
    // Registered but never shown, so its id 4 must not turn up although its widget takes keys.
    gui_window_add_widget(window(c, 0, 0, 2, 2), 0, 0, &hidden_keys, GUI_WIDGET_INPUT_FN);
    gui_window_show(&a);
    gui_window_show(&b);
    gui_mouse_x = gui_mouse_y = 1;
    for (int32_t kind : {int32_t(GUI_EVENT_KEY), int32_t(GUI_EVENT_COMMAND)}) {
        seen.clear();
        gui_event_kind = kind;
        gui_input();
        EXPECT_EQ(ids_of(GUI_MSG_INPUT), (std::vector<int32_t>{2, 3})) << kind;
    }
    // With the keyboard captured, keys go where the pointer is, like pointer events.
    seen.clear();
    gui_key_capture = 1;
    gui_event_kind = GUI_EVENT_KEY;
    gui_input();
    // The integer widget now gets the key as well, since it is in the window under the pointer,
    // while widget 3 in the distant window no longer does.
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), (std::vector<int32_t>{1, 2}));
}

// A stand-in for the sub-window widget: it routes its input into the embedded window.
GuiWindow* embedded = nullptr;
// Runs while the outer widget is being served, so the embedded window's input is routed from that
// widget's cell. Other messages are dropped.
void embedding(uint8_t message, void*) {
    if (message == GUI_MSG_INPUT) gui_window_input(embedded);
}

TEST_F(RoutingTest, ACaptureInsideAnEmbeddedWindowKeepsTheInnerWidget) {
    static Probe inner = {5, 0, 1};
    static uint8_t outer_record[sizeof(GuiSubwindowDesc)] = {};
    gui_widget_handler_swap_for_test(GUI_WIDGET_SUBWINDOW, embedding);
    GuiWindow &outer = fresh(), &page = fresh();
    // Not registered, so events can reach the page only through the outer widget. That is also why
    // visible is set by hand below.
    gui_window_init(&page, "page", 0, 0, 0, 0);
    gui_window_add_widget(&page, 2, 1, &inner, GUI_WIDGET_INT);
    page.visible = 1;
    embedded = &page;
    gui_window_add_widget(window(outer, 1, 1, 8, 6), 1, 0, outer_record, GUI_WIDGET_SUBWINDOW);
    gui_window_show(&outer);
    // The inner widget sits at cell (1 + 1 + 2, 1 + 0 + 1) = (4, 2): pixel (32, 16).
    pointer(35, 18, true, true);
    ASSERT_EQ(gui_capture, 1);
    // The capture is set two levels down, and gui_capture is still 1 when the outer routing gets
    // control back. It must not then record the outer widget in place of the inner one.
    EXPECT_EQ(gui_capture_widget.descriptor, &inner);
    EXPECT_EQ(gui_capture_widget.x, 32);
    EXPECT_EQ(gui_capture_widget.y, 16);
    EXPECT_EQ(gui_capture_window, &page);
    seen.clear();
    // Measured from the inner widget at (32, 16): 30 - 32 = -2 and 10 - 16 = -6. The single
    // message shows that the event was delivered once.
    pointer(30, 10, true, false);  // straight to the inner widget now
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 5);
    EXPECT_EQ(seen[0].mouse_x, -2);
    EXPECT_EQ(seen[0].mouse_y, -6);
    pointer(30, 10, false, false);
    EXPECT_EQ(gui_capture, 0);
}

TEST_F(RoutingTest, TypedCharactersGoToTheGuiTextEntryElseToThePrompt) {
    static Probe keys = {1, 0, 0};
    GuiWindow &a = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &keys, GUI_WIDGET_INPUT_FN);
    gui_window_show(&a);
    engine_hooks_reset();
    gui_install_hooks();
    // Static so that the captureless lambda, which is stored as a plain function pointer, can
    // reach it. It outlives the test, hence the clear below.
    static std::vector<int> prompt;
    key_text_hook = [](int character, int scan, int32_t) {
        prompt.push_back(character);
        prompt.push_back(scan);
        return 0;
    };
    prompt.clear();
    seen.clear();
    // Text is wanted here because a prompt hook is installed, although no GUI entry holds the
    // keyboard. At the end both are gone and the answer turns false.
    ASSERT_TRUE(engine_hooks.gui.gui_text_active());
    engine_hooks.gui.gui_text_char('k', 37);
    EXPECT_EQ(prompt, (std::vector<int>{'k', 37}));
    EXPECT_TRUE(seen.empty());
    // A GUI text entry holds the keyboard: the character and its scan code reach the GUI.
    gui_key_capture = 1;
    engine_hooks.gui.gui_text_char('z', 44);
    // Still the two numbers from 'k': a character goes to the GUI or to the prompt, not to both.
    EXPECT_EQ(prompt.size(), 2u);
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), std::vector<int32_t>{1});
    EXPECT_EQ(gui_event_kind, GUI_EVENT_CHAR);
    EXPECT_EQ(gui_key_char, 'z');
    EXPECT_EQ(gui_key_scan, 44);
    key_text_hook = nullptr;
    gui_key_capture = 0;
    EXPECT_FALSE(engine_hooks.gui.gui_text_active());
    engine_hooks_reset();
}

TEST_F(RoutingTest, KeyHookRoutesPressesWithTheirScanCodeAndModifiers) {
    static Probe keys = {1, 0, 0};
    GuiWindow& a = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &keys, GUI_WIDGET_INPUT_FN);
    gui_window_show(&a);
    seen.clear();
    engine_hooks_reset();
    gui_install_hooks();
    // The last argument tells a press from a release. The modifier bits become separate flags of 0
    // or 1, with both Ctrl bits together giving 1.
    engine_hooks.gui.gui_key('S', 31, MOD_CTRL | MOD_LCTRL, true);
    EXPECT_EQ(ids_of(GUI_MSG_INPUT), std::vector<int32_t>{1});
    EXPECT_EQ(gui_event_kind, GUI_EVENT_KEY);
    EXPECT_EQ(gui_key_code, 'S');
    EXPECT_EQ(gui_key_scan, 31);
    EXPECT_EQ(gui_key_ctrl, 1);
    EXPECT_EQ(gui_key_alt, 0);
    EXPECT_EQ(gui_key_shift, 0);
    engine_hooks.gui.gui_key('S', 31, 0, false);  // a release is not a GUI event
    EXPECT_EQ(ids_of(GUI_MSG_INPUT).size(), 1u);
    engine_hooks.gui.gui_app_command(7);
    EXPECT_EQ(ids_of(GUI_MSG_INPUT).size(), 2u);
    EXPECT_EQ(gui_event_kind, GUI_EVENT_COMMAND);
    engine_hooks_reset();
}

TEST_F(RoutingTest, MouseHookClearsThePressEdgesAfterRouting) {
    static Probe p = {1, 0, 1};
    GuiWindow &a = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &p, GUI_WIDGET_INT);
    gui_window_show(&a);
    engine_hooks_reset();
    gui_install_hooks();
    const uint8_t down[3] = {1, 0, 1}, pressed[3] = {1, 0, 0};
    engine_hooks.gui.gui_mouse(3, 3, down, pressed, 2);
    EXPECT_TRUE(engine_hooks.gui.gui_mouse_held());
    // The click and the wheel notches belong to one event and are 0 again once it is routed, so a
    // later motion cannot repeat them. The left button's held state stays.
    EXPECT_EQ(gui_mouse_click, 0);
    EXPECT_EQ(gui_mouse_wheel, 0);
    EXPECT_EQ(gui_mouse_middle, 0);
    EXPECT_EQ(gui_mouse_left, 1);
    engine_hooks_reset();
}

TEST_F(RoutingTest, HidingClearsOnlyWindowsAlongTheTopLeft) {
    struct Case {
        int32_t x, y;
        bool cleared;
    };
    // The limit takes in column 20 and row 0: one column further right, or one row down, the cells
    // are left as they were.
    const Case cases[] = {{0, 0, true}, {20, 0, true}, {21, 0, false}, {0, 1, false}};
    start(320, 64);
    for (const Case& c : cases) {
        GuiWindow w{};
        gui_window_init(&w, "hide", c.x, c.y, 2, 2);
        // Marks the window's cells, so that an empty cell after hiding can only come from the
        // clearing.
        gui_grid_fill_rect(c.x, c.y, 2, 2, 'H', 0x10);
        gui_window_show(&w);
        gui_window_hide(&w);
        EXPECT_EQ(w.visible, 0);
        EXPECT_EQ(ch(c.x, c.y) == GUI_CELL_EMPTY, c.cleared) << c.x << "," << c.y;
        // Wipes the marks that the uncleared cases leave behind, so each case starts on an empty
        // grid.
        gui_grid_clear_rect(0, 0, gui_grid_cols, gui_grid_rows);
        // The window is a local of this loop turn, so it has to be released before its storage
        // ends.
        gui_window_free_for_test(&w);
    }
}

TEST_F(RoutingTest, EnableAndDisableSendOnlyRealChanges) {
    static Probe shared = {1, 0, 0};
    GuiWindow &a = fresh(), &unregistered = fresh();
    gui_window_add_widget(window(a, 0, 0, 4, 4), 0, 0, &shared, GUI_WIDGET_INT);
    // The same record a second time: enabling and disabling look a widget up by its descriptor,
    // and the first match in the list is the one changed.
    GuiWidget* second = gui_window_add_widget(&a, 1, 0, &shared, GUI_WIDGET_INT);
    gui_widget_enable(&a, &shared);  // already enabled: no message
    EXPECT_TRUE(seen.empty());
    gui_widget_disable(&a, &shared);  // only the first of the two
    EXPECT_EQ(ids_of(GUI_MSG_HIDE).size(), 1u);
    EXPECT_EQ(a.widgets->enabled, 0);
    EXPECT_EQ(second->enabled, 1);
    gui_window_init(&unregistered, "free", 0, 0, 1, 1);
    gui_window_add_widget(&unregistered, 0, 0, &shared, GUI_WIDGET_INT);
    seen.clear();
    // The window was initialised but not registered, so the call neither sends a message nor
    // changes the enabled flag.
    gui_widget_disable(&unregistered, &shared);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(unregistered.widgets->enabled, 1);
}

TEST(GuiDispatch, DescriptorSizesByType) {
    // Puts the items directly behind the head, the layout that the size calculation relies on. The
    // static_assert at the end rules out padding between them.
    struct Tabs {
        GuiPicTabsDesc head;
        GuiPicTabsItem items[5];
    };
    Tabs tabs{};
    tabs.head.count = 5;
    GuiPicButtonsDesc buttons{};
    // Taken as a number, -4 would make the size smaller than the head; it has to count as no
    // items.
    buttons.count = -4;  // no items
    GuiWidget w{};
    struct Case {
        int32_t type;
        void* descriptor;
        int32_t size;
    };
    const Case cases[] = {
        {GUI_WIDGET_INT, nullptr, int32_t(sizeof(GuiIntDesc))},
        {GUI_WIDGET_RADIO, nullptr, int32_t(sizeof(GuiRadioDesc))},  // the head only
        {GUI_WIDGET_PIC_TABS, &tabs, int32_t(sizeof(GuiPicTabsDesc) + 5 * sizeof(GuiPicTabsItem))},
        {GUI_WIDGET_PIC_BUTTONS, &buttons, int32_t(sizeof(GuiPicButtonsDesc))},
        {GUI_WIDGET_STATE_PAIR, nullptr, int32_t(sizeof(GuiStatePairDesc))},
        {GUI_WIDGET_NONE, nullptr, 0},
        {42, nullptr, 0},
        {-1, nullptr, 0},
    };
    // One widget serves all cases, since the size depends only on its type and, for kinds with
    // items, on the count in its descriptor.
    for (const Case& c : cases) {
        w.type = c.type;
        w.descriptor = c.descriptor;
        EXPECT_EQ(gui_widget_data_size(&w), c.size) << c.type;
    }
    static_assert(offsetof(Tabs, items) == sizeof(GuiPicTabsDesc));
}

// Every descriptor type added through the typed calls: its tag is its own (no two types share
// one) and the kind that tag stands for copies exactly that record when a window is bound.
template <typename Desc>
void expect_typed_add(std::set<int32_t>& tags) {
    // Zeroed, so kinds with an item count have no items and their size is exactly that of the
    // head.
    static Desc record{};
    GuiWindow window{};
    const GuiWidget* widget = gui_window_add(&window, 1, 2, &record);
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->type);
    // insert reports false for a tag that is already in the set, so two record types with the same
    // tag fail here.
    EXPECT_TRUE(tags.insert(widget->type).second);
    EXPECT_EQ(widget->descriptor, &record);
    EXPECT_EQ(gui_widget_data_size(widget), int32_t(sizeof(Desc)));
    // A row works out its tag from the pointer's type as the typed add does, and the two must
    // agree.
    const GuiRow row{3, 4, &record};
    EXPECT_EQ(row.type, widget->type);
    EXPECT_EQ(row.descriptor, &record);
    gui_window_free_for_test(&window);
}

// Runs the check for each type in turn on one shared set, so tags are compared across the whole
// list.
template <typename... Desc>
void expect_typed_adds() {
    std::set<int32_t> tags;
    (expect_typed_add<Desc>(tags), ...);
    // The 41 records listed below must give 41 different tags. A new widget type raises the count
    // and fails here until its record joins the list.
    EXPECT_EQ(tags.size(), size_t(GUI_WIDGET_TYPE_COUNT - 1));  // all but type 32, which has no record
}

// Checked at compile time: an untyped pointer, a plain number or a list node must not pass for a
// descriptor record.
static_assert(!GuiDescriptor<void> && !GuiDescriptor<int32_t> && !GuiDescriptor<GuiWidget>);

TEST(GuiDispatch, TypedAddsTagEachRecordWithItsOwnKind) {
    expect_typed_adds<GuiFaderDesc, GuiIntDesc, GuiRadioDesc, GuiButtonDesc, GuiChoiceDesc, GuiTextDesc,
                      GuiTextFnDesc, GuiCanvasDesc, GuiPicTabsDesc, GuiButtonRowDesc, GuiSubwindowDesc,
                      GuiPictureDesc, GuiMsgFnDesc, GuiColourDesc, GuiScopeDesc, GuiKnobDesc, GuiToggleDesc,
                      GuiXyPadDesc, GuiKeySelectDesc, GuiSpinnerDesc, GuiInputFnDesc, GuiTextFieldDesc,
                      GuiThumbGridDesc, GuiGetIntDesc, GuiGetChoiceDesc, GuiPicButtonsDesc, GuiDragStripDesc,
                      GuiGetXyPadDesc, GuiFnChoiceDesc, GuiGetKnobDesc, GuiGenSourceDesc, GuiGetFaderDesc,
                      GuiFmtIntDesc, GuiIndexChoiceDesc, GuiFloatDesc, GuiMenuBarDesc, GuiTimelineDesc,
                      GuiTimeEditDesc, GuiFaderPairDesc, GuiIntPairDesc, GuiStatePairDesc>();
}

TEST(GuiDispatch, ARecordDeclaredWithItsItemsIsAddedAsItsHead) {
    // A head followed by room for three items, declared as one object. Adding it must yield the
    // head's address and the head's tag.
    static GuiItems<GuiSpinnerDesc, GuiTextItem, 3> spinner{};
    GuiWindow window{};
    const GuiWidget* widget = gui_window_add(&window, 0, 0, &spinner);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->type, GUI_WIDGET_SPINNER);
    EXPECT_EQ(widget->descriptor, &spinner.head);
    // One row names the whole object and the other its head; both must end up as the same
    // descriptor.
    const GuiRow rows[] = {{0, 1, &spinner}, {2, 3, &spinner.head}};
    gui_window_add_rows(&window, rows);
    int32_t n = 0;
    for (const GuiWidget* w = window.widgets; w; w = w->next, ++n) {
        EXPECT_EQ(w->type, GUI_WIDGET_SPINNER);
        EXPECT_EQ(w->descriptor, &spinner.head);
    }
    EXPECT_EQ(n, 3);
    // Widgets are appended in the order they are added: the single add, then the two rows, so the
    // third has the second row's x of 2.
    EXPECT_EQ(window.widgets->next->next->x, 2);
    gui_window_free_for_test(&window);
}

TEST_F(RoutingTest, TypesWithoutBehaviourGetNothing) {
    // Puts the recording handler in every slot of the table, so a message that got through for one
    // of the types below would show up in seen.
    for (int32_t t = 0; t < GUI_WIDGET_TYPE_COUNT; ++t) gui_widget_handler_swap_for_test(t, probe);
    static Probe p = {7, 0, 0};
    // 42 is the first number past the table, while -3 and 1000 lie well outside it on either side.
    // They must be turned away before the table is indexed.
    for (int32_t type : {int32_t(GUI_WIDGET_NONE), 42, -3, 1000}) {
        GuiWidget w{};
        w.type = type;
        w.descriptor = &p;
        for (uint8_t m = 0; m < 8; ++m) gui_widget_dispatch(m, &w);
    }
    EXPECT_TRUE(seen.empty());
}

}  // namespace
