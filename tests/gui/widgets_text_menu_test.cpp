// Text fields and menu bars on a live grid, driven through the window routing.
#include <cstring>
#include <string>
#include <vector>

#include "guikit/widgets/text_field_menu.h"
#include "widgets_fixture.h"

namespace {

// Frees a field's backup at the end of the scope, as the window's release does.
struct Released {
    GuiTextFieldDesc* d;
    ~Released() { gui_text_field_msg(GUI_MSG_RELEASE, d); }
};

class TextFieldTest : public WidgetsTest {
protected:
    static void type(uint8_t c, uint8_t scan) {
        gui_event_kind = GUI_EVENT_CHAR;
        gui_key_char = c;
        gui_key_scan = scan;
        gui_input();
        gui_event_kind = GUI_EVENT_POINTER;
    }
    // Scan codes of the main block (letters, digits, punctuation).
    static constexpr uint8_t SCAN_A = 30, SCAN_3 = 4;
};

std::vector<std::string> done_calls;
void done_a() {
    done_calls.push_back("a");
}
void done_b() {
    done_calls.push_back("b");
}

TEST_F(TextFieldTest, MarksFillAndColoursFollowTheTextLength) {
    // Label "ab" (2 cells), 4 text cells: the field takes cells 2..7 of the widget.
    struct {
        const char* text;
        int32_t flags;
        std::string cells;  // mark, 4 text cells, closing glyph
        uint8_t mark_colour, text_colour;
    } const cases[] = {
        {"", 0, "\xd0\xcf\xcf\xcf\xcf\xd1", 0x0c, 0x0c}, {"xyz", 0, "\xd0xyz\xcf\xd1", 0x0c, 0x00},
        {"wxyz", 0, "\xd0wxyz\xd1", 0x0c, 0x00},   // exactly the width: whole, unpadded
        {"vwxyz", 0, "\xcbwxyz\xd1", 0x0c, 0x00},  // one more: its last four, beginning hidden
        {"vwxyz", 1, "\xcbwxyz\xd1", 0x2c, 0x20},  // flag 1: background colour 2
    };
    constexpr int32_t N = sizeof(cases) / sizeof(cases[0]);
    char texts[N][16];
    GuiTextFieldDesc d[N];
    for (int32_t i = 0; i < N; ++i) {  // case i on row i
        std::strcpy(texts[i], cases[i].text);
        d[i] = {"ab", texts[i], 4, 8, cases[i].flags, nullptr, "", nullptr, 0, 0, 0};  // released below
        show_one(1, i, &d[i], GUI_WIDGET_TEXT_FIELD);
    }
    gui_refresh_windows();
    for (int32_t i = 0; i < N; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cells(1, i, 2), "ab");
        EXPECT_EQ(cells(3, i, 6), c.cells);
        EXPECT_EQ(colour(3, i), c.mark_colour);
        EXPECT_EQ(colour(4, i), c.text_colour);
        EXPECT_EQ(colour(8, i), c.mark_colour);
        EXPECT_NE(d[i].backup, nullptr);
        gui_text_field_msg(GUI_MSG_RELEASE, &d[i]);
        EXPECT_EQ(d[i].backup, nullptr);
    }
}

TEST_F(TextFieldTest, TypingAppendsOnlyAcceptedCharactersUpToTheMaximum) {
    char text[8] = "ab";
    GuiTextFieldDesc d{"", text, 6, 5, 0, done_a, "", nullptr, 0, 0, 0};
    Released released{&d};
    show_one(0, 2, &d, GUI_WIDGET_TEXT_FIELD);
    gui_refresh_windows();

    type('x', SCAN_A);  // no edit running: ignored
    EXPECT_STREQ(text, "ab");

    click(8 * 6 + 32, 16 + 7);  // one past the far corner: nothing
    EXPECT_EQ(gui_capture, 0);
    click(8 * 6 + 31, 16 + 7);  // the far corner (six cells and the marks) starts the edit
    EXPECT_EQ(gui_capture, 1);
    EXPECT_EQ(gui_key_capture, 1);
    EXPECT_EQ(gui_cursor.on, 1);
    EXPECT_EQ(gui_cursor.x, 3);  // behind the last of two characters

    struct {
        uint8_t c, scan;
        const char* after;
    } const keys[] = {
        {'#', 4, "ab"},         {'^', 7, "ab"},         {'%', 6, "ab"},
        {'~', 41, "ab"},  // code characters
        {'7', 71, "ab"},        {'x', 1, "ab"},         {'x', 59, "ab"},
        {31, SCAN_A, "ab"},                                                  // key pad, outside
        {'c', SCAN_A, "abc"},   {'3', SCAN_3, "abc3"},  {' ', 57, "abc3 "},  // accepted
        {'d', SCAN_A, "abc3 "},                                              // full at 5
        {8, 14, "abc3"},        {'D', SCAN_A, "abc3D"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(testing::Message() << "char " << int(k.c) << " scan " << int(k.scan));
        type(k.c, k.scan);
        EXPECT_STREQ(text, k.after);
    }
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 2, 5), "abc3D");
    EXPECT_EQ(gui_cursor.x, 6);

    pointer(200, 80, 1, 1);  // a click elsewhere during the edit is ignored
    pointer(200, 80, 0);
    EXPECT_EQ(gui_capture, 1);

    done_calls.clear();
    type(13, 28);
    EXPECT_EQ(gui_capture, 0);
    EXPECT_EQ(gui_cursor.on, 0);
    EXPECT_EQ(gui_key_capture, 1);  // until the field's next refresh
    EXPECT_TRUE(done_calls.empty());
    gui_refresh_windows();
    EXPECT_EQ(gui_key_capture, 0);
    EXPECT_EQ(done_calls, std::vector<std::string>{"a"});
    gui_refresh_windows();
    EXPECT_EQ(done_calls.size(), 1u);
}

TEST_F(TextFieldTest, EscapeRestoresTheTextAndStillCompletesBackspaceOnEmptyChangesNothing) {
    char text[8] = "abc";
    GuiTextFieldDesc d{"", text, 6, 6, 0, done_a, "", nullptr, 0, 0, 0};
    Released released{&d};
    show_one(0, 0, &d, GUI_WIDGET_TEXT_FIELD);
    gui_refresh_windows();
    click(4, 4);
    for (int i = 0; i < 4; ++i) type(8, 14);  // one more than there is
    EXPECT_STREQ(text, "");
    type('z', 44);
    EXPECT_STREQ(text, "z");
    done_calls.clear();
    type(27, 1);
    EXPECT_STREQ(text, "abc");
    gui_refresh_windows();
    EXPECT_EQ(cells(1, 0, 3), "abc");
    EXPECT_EQ(done_calls, std::vector<std::string>{"a"});
    EXPECT_EQ(gui_key_capture, 0);
}

TEST_F(TextFieldTest, CompletionRunsForTheFieldWhoseEditEnded) {
    char first[8] = "one", second[8] = "two";
    GuiTextFieldDesc a{"", first, 5, 5, 0, done_a, "", nullptr, 0, 0, 0};
    GuiTextFieldDesc b{"", second, 5, 5, 0, done_b, "", nullptr, 0, 0, 0};
    Released released_a{&a};
    Released released_b{&b};
    GuiWindow* window = window_at(0, 0, 40, 12);
    gui_window_add_widget(window, 0, 0, &a, GUI_WIDGET_TEXT_FIELD);  // refreshed first
    gui_window_add_widget(window, 0, 2, &b, GUI_WIDGET_TEXT_FIELD);
    gui_window_show(window);
    gui_refresh_windows();
    click(4, 16 + 4);
    type('!', 2);
    type(13, 28);
    done_calls.clear();
    gui_refresh_windows();
    EXPECT_EQ(done_calls, std::vector<std::string>{"b"});
    EXPECT_STREQ(second, "two!");
    EXPECT_STREQ(first, "one");
    EXPECT_EQ(gui_key_capture, 0);
}

TEST_F(TextFieldTest, EachBoundWindowOfOnePageKeepsItsOwnBackup) {
    char text[8] = "abc";
    GuiTextFieldDesc page{"", text, 5, 5, 0, nullptr, "", nullptr, 0, 0, 0};
    GuiWidget* widgets[2];
    for (int32_t i = 0; i < 2; ++i) {  // the second window is built after the first was served
        GuiWindow* window = window_at(0, 4 * i, 20, 2);
        widgets[i] = gui_window_add_widget(window, 0, 0, &page, GUI_WIDGET_TEXT_FIELD);
        gui_window_prepare(window);
        gui_window_bind(window);
        gui_window_load_copies(window);  // shown as a sub-window shows it
        gui_window_show(window);
        gui_window_save_copies(window);
        gui_refresh_windows();
    }
    auto* first = static_cast<GuiTextFieldDesc*>(widgets[0]->copy);
    auto* second = static_cast<GuiTextFieldDesc*>(widgets[1]->copy);
    EXPECT_NE(first->backup, nullptr);
    EXPECT_NE(second->backup, nullptr);
    EXPECT_NE(first->backup, second->backup);
    if (second->backup == first->backup) second->backup = nullptr;  // a shared one is freed once
    Released released_first{first};
    Released released_second{second};
}

// ---- menu bar ----

GuiMenuItem file_items[] = {{"open", "o"}, {"-", "s"}, {"recent", "r"}, {nullptr, nullptr}};
GuiMenuItem edit_items[] = {{"cut", "c"}, {nullptr, nullptr}};
GuiMenuItem recent_items[] = {{"a.txt", "a"}, {"b.txt", "b"}, {nullptr, nullptr}};

struct MenuPage {
    GuiMenuBarDesc head;
    GuiMenuHeader* headers[4];
};

class MenuBarTest : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        file = {"file", "f", nullptr, "", -1, file_items};
        edit = {"edit", "e", nullptr, "", -1, edit_items};
        recent = {"recent", "rc", "r", "", -1, recent_items};
        page = {{nullptr, nullptr, 0, 0}, {&file, &edit, &recent, nullptr}};
    }
    // Pointer at pixel (x, y) of the bar at cell (1, 1); the left button held.
    static void press(int32_t x, int32_t y, int32_t click = 0) { pointer(8 + x, 8 + y, 1, click); }
    GuiMenuHeader file{}, edit{}, recent{};
    MenuPage page{};
};

TEST_F(MenuBarTest, HeadersOpenSwitchAndCloseAndItemsFollowTheHeldPointer) {
    show_one(1, 1, &page, GUI_WIDGET_MENU_BAR);
    // " file " then " edit ": headers six cells apart.
    EXPECT_EQ(cells(1, 1, 12), " file  edit ");
    EXPECT_EQ(colour(2, 1), 0x20);

    pointer(8 + 10, 8 + 3, 0, 0);  // hovering without the button opens nothing
    EXPECT_EQ(page.head.open, nullptr);
    press(10, 3, 1);
    EXPECT_EQ(page.head.open, &file);
    gui_refresh_windows();
    EXPECT_EQ(page.head.shown, &file);
    EXPECT_EQ(cells(2, 1, 4), "FILE");
    EXPECT_EQ(colour(2, 1), 0x14);
    // The drop-down: 8 x 5 cells at (1, 2); items from (2, 3); the separator fills its row.
    EXPECT_EQ(cells(2, 3, 4), "open");
    EXPECT_EQ(cells(1, 4, 8), std::string(8, '\xc4'));
    EXPECT_EQ(cells(2, 5, 6), "recent");
    EXPECT_EQ(colour(1, 2), 0x10);

    press(20, 8 * 3 + 3);  // the separator's row: never selected
    EXPECT_EQ(file.selected, -1);
    press(20, 8 * 4 + 3);  // "recent"
    EXPECT_EQ(file.selected, 2);
    EXPECT_EQ(page.head.dirty, 1);
    pointer(8 + 20, 8 + 8 * 2 + 3, 0);  // over "open", button up: no change
    EXPECT_EQ(file.selected, 2);
    gui_refresh_windows();
    EXPECT_EQ(cells(2, 5, 6), "RECENT");
    EXPECT_EQ(colour(2, 5), 0xf7);
    // Its sub-menu beside it: box at (9, 5), "a.txt" at (10, 6).
    EXPECT_EQ(cells(10, 6, 5), "a.txt");
    EXPECT_EQ(cells(10, 7, 5), "b.txt");

    press(8 * 9 + 4, 8 * 6 + 3);  // "b.txt" in the sub-menu
    EXPECT_EQ(recent.selected, 1);
    EXPECT_EQ(file.selected, 2);

    press(8 * 7 + 4, 3, 1);  // pressing on "edit" switches and clears every selection
    EXPECT_EQ(page.head.open, &edit);
    EXPECT_EQ(file.selected, -1);
    EXPECT_EQ(recent.selected, -1);
    gui_refresh_windows();
    EXPECT_EQ(cells(10, 6, 5), "\xff\xff\xff\xff\xff");  // the sub-menu is erased
    EXPECT_EQ(cells(8, 3, 3), "cut");
    EXPECT_EQ(cells(2, 1, 4), "file");
    EXPECT_EQ(cells(8, 1, 4), "EDIT");

    press(8 * 7 + 4, 3, 1);  // clicking the open header closes the menu
    EXPECT_EQ(page.head.open, nullptr);
    gui_refresh_windows();
    EXPECT_EQ(cells(8, 3, 3), "\xff\xff\xff");
}

TEST_F(MenuBarTest, HidingErasesTheOpenDropDownAndTheVerticalBox) {
    auto run = [&](uint8_t vertical, int32_t y) {
        SCOPED_TRACE(testing::Message() << "vertical " << int(vertical));
        page.head = {nullptr, nullptr, 0, vertical};
        GuiWindow* window = show_one(1, y, &page, GUI_WIDGET_MENU_BAR);
        // Vertical: a 6 x 4 box with "file" and "edit" on its rows 1 and 2 from column 1;
        // horizontal: " file  edit " in one row.
        if (vertical) {
            EXPECT_EQ(cells(2, y + 2, 4), "edit");
            pointer(8 + 8, 8 * y + 8 * 2 + 3, 1, 1);
        } else {
            pointer(8 + 8 * 7 + 4, 8 * y + 3, 1, 1);
        }
        EXPECT_EQ(page.head.open, &edit);
        gui_refresh_windows();
        // Edit's drop-down: beside the column, or under its header; "cut" at cell 8.
        const int32_t item_y = vertical ? y + 1 : y + 2;
        EXPECT_EQ(cells(8, item_y, 3), "cut");
        gui_widget_disable(window, &page);
        EXPECT_EQ(cells(8, item_y, 3), "\xff\xff\xff");
        EXPECT_EQ(cells(1, y, 6), std::string(6, '\xff'));
        if (vertical) {
            EXPECT_EQ(cells(1, y + 3, 6), std::string(6, '\xff'));
        }
    };
    run(0, 0);
    run(1, 5);
}

}  // namespace
