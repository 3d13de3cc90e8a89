// "poemviz": the procedure, parameter lines, keys and mouse, and the "POEMVIZ" page.
#include "sources/datavis/poemviz.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Keeps the settings of a poem display in one global struct and routes engine messages to the code
// that works on it. poemviz_source is the entry point: it reports that struct as the state block,
// and ticks, input, rendering, saving and parsing then act on the state pointer the call carries.
// Saved settings are text lines that the parser takes back one at a time, with the poem stored by
// name and not by index. The page widgets are bound to addresses inside the global struct, and
// their layout comes from constant tables. The poem table and its count are shared by key
// handling, saving, parsing, the title and the page.
PoemvizState poemviz_state;
GuiWindow poemviz_pages[2];

namespace {
void white(int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 255; }
}  // namespace

// Replaceable colour source for the page's "col" button. It is called without a null check, so
// whatever is assigned here must be a real function that fills all three bytes. Until it is
// replaced, the button turns all four colours white.
void (*poemviz_shared_colour)(int k, uint8_t rgb[3]) = white;

namespace {
using S = PoemvizState;
using Row = ParamRow<S>;
constexpr ParamRead N = ParamRead::number;
// The field name doubles as the key in saved lines, so renaming a field in PoemvizState also
// changes the saved format. W fills the first member pointer for wide values, B the second for
// byte flags, and the other one stays null.
#define W(key) Row{#key, &S::key, nullptr, N, 0, 0}
#define B(key) Row{#key, nullptr, &S::key, N, 0, 0}
// The numbers after "time_show", "x" and "y", in the order they are saved.
const Row rows[] = {
    W(alfa_max), W(alfa_freq), W(alfa_fmul), W(alfa_amp), W(scale), W(scale_time), W(scale_fmul), W(scale_amp),
    W(hor_s), W(hor_e), W(pos_x), W(pos_xs), W(pos_xa), W(pos_y), W(pos_ys), W(pos_ya), W(pos_z), W(pos_zs),
    W(pos_za), W(rot_x), W(rot_xs), W(rot_xa), W(rot_xadd), W(rot_y), W(rot_ys), W(rot_ya), W(rot_yadd),
    W(rot_z), W(rot_zs), W(rot_za), W(rot_zadd), W(shift_x), W(shift_y), W(shift_z), B(global_z), B(line),
    B(circ), B(circ_full), B(alfa_inv), B(alfa_mid), B(line_alfa_glob), B(circ_alfa_glob), W(line_alfa),
    W(circ_alfa), W(line_n), W(line_scale), W(circ_scale), W(mid_x), W(mid_y), W(mid_x_freq), W(mid_x_fmul),
    W(mid_x_amp), W(mid_y_freq), W(mid_y_fmul), W(mid_y_amp), W(font_scale), W(font_scale_freq),
    W(font_scale_fmul), W(font_scale_amp), B(col_grad), B(grad_type), B(grad_swap), W(param1), W(param2),
};
#undef W
#undef B
// Adding or removing a row fails to compile until this number is changed too, which guards the
// saved format against accidental edits.
static_assert(std::size(rows) == 64);

// Maps 0 to 3 onto col1 to col4. Any other index also lands on col4, so callers keep to 0..3.
uint8_t* colour_of(S& s, int k) { return k == 0 ? s.col1 : k == 1 ? s.col2 : k == 2 ? s.col3 : s.col4; }

void input(S& s, const InputEvent& e) {
    if (e.event_type == INPUT_KEY_DOWN) {
        const int32_t count = poem_count.load(std::memory_order_acquire);
        if (e.ctrl) {
            // The first loaded poem with a matching hotkey wins when two share one. The count was
            // read once above, so the whole scan uses one bound.
            for (int32_t i = 0; i < count; ++i)
                if (poem_table[i].loaded && poem_table[i].hotkey == static_cast<char>(e.key)) {
                    s.poem = i, s.show_flag = 1;
                    break;
                }
            // Returns even without a match, so Ctrl+1 can select a poem but never applies a
            // layout.
            return;
        }
        if (e.key >= '1' && e.key <= '4') poemviz_apply_layout(s, e.key - '1');
        // Q and W walk a ring that includes -1, meaning no poem. With three poems Q goes -1, 2, 1,
        // 0, -1 and W goes the opposite way. With an empty table both stay at -1.
        if (e.key == 'Q') s.poem = s.poem == -1 ? count - 1 : s.poem - 1;
        if (e.key == 'W') s.poem = s.poem + 1 >= count ? -1 : s.poem + 1;
        return;
    }
    // While the button is reported down, each mouse event moves the centre to the pointer.
    if (e.event_type == INPUT_MOUSE && e.button0) s.mid_x = e.pointer_x, s.mid_y = e.pointer_y;
}
}  // namespace

void poemviz_defaults(S& s) {
    // Clears everything first, so the lines below need to name just the fields whose default
    // differs from a fresh struct. Values set before this line would be lost.
    s = S{};
    s.poem = -1;
    s.x = s.y = -1;
    s.focal = 512.0f;
    s.alfa_max = 255, s.alfa_freq = 10000;
    s.scale = 512, s.scale_time = 10000;
    s.hor_e = 1024;
    s.pos_xs = s.pos_ys = s.pos_zs = 1;
    s.rot_xs = s.rot_ys = s.rot_zs = 1;
    s.global_z = 1, s.line_alfa_glob = 1, s.circ_alfa_glob = 1;
    s.line_alfa = s.circ_alfa = 128;
    // Centres on the screen size at the time of the call; a width of 640 gives 320. A later size
    // change does not move it.
    s.mid_x = screen_width >> 1, s.mid_y = screen_height >> 1;
    s.mid_x_freq = s.mid_y_freq = 10000;
    s.font_scale = 64, s.font_scale_freq = 10000;
    for (int k = 0; k < 4; ++k) std::memset(colour_of(s, k), 255, 3);
    s.param1 = 64, s.param2 = 8;
}

std::vector<std::string> poemviz_save(const S& s) {
    std::vector<std::string> out;
    // No poem shown: an empty name, which reads back as none.
    const bool shown = s.poem >= 0 && s.poem < poem_count.load(std::memory_order_acquire);
    // Must come before the "x" and "y" lines: parsing a banner sets both to -1, and the lines that
    // follow then restore the saved position.
    out.push_back("banner," + (shown ? poem_table[s.poem].name : std::string()));
    out.push_back("time_show," + std::to_string(s.time_show));
    out.push_back("x," + std::to_string(s.x));
    out.push_back("y," + std::to_string(s.y));
    for (const Row& r : rows) out.push_back(param_row_line(s, r));
    for (int k = 0; k < 4; ++k) {
        // The cast lets the const state use the shared lookup. The bytes are just read here.
        const uint8_t* c = colour_of(const_cast<S&>(s), k);
        out.push_back("col" + std::to_string(k + 1) + "," + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                      std::to_string(c[2]));
    }
    // Goes last, so that on reading back the display is triggered after all other settings are in
    // place.
    out.push_back("show");
    return out;
}

// Applies one line to the state. A null text is treated as an empty line, and an unknown key
// changes nothing.
void poemviz_parse(S& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "banner") {
        if (value.empty()) {
            s.poem = -1, s.x = s.y = -1;
            return;
        }
        const int32_t count = poem_count.load(std::memory_order_acquire);
        // Looks the poem up by name, so a saved line still finds it after the table order has
        // changed. If no name matches, the current poem and position stay as they are.
        for (int32_t i = 0; i < count; ++i)
            if (poem_table[i].name == value) {
                s.poem = i, s.x = s.y = -1;
                break;
            }
        return;
    }
    if (key == "time_show") {
        s.time_show = atoi_clamped(value, 0, 9999999);
        return;
    }
    if (key == "x") s.x = decimal_value(value);
    if (key == "y") s.y = decimal_value(value);
    // A row that accepts the key ends the parse; otherwise the colour, show and load keys are
    // tried next.
    for (const Row& r : rows)
        if (param_row_parse(s, r, key, value)) return;
    for (int k = 0; k < 4; ++k)
        if (key == "col" + std::to_string(k + 1)) {
            uint8_t* c = colour_of(s, k);
            // The casts keep the low eight bits, so the 0 to 255 that saving writes comes back
            // unchanged.
            c[0] = static_cast<uint8_t>(decimal_value(value));
            c[1] = static_cast<uint8_t>(decimal_value(csv_third_field(line)));
            c[2] = static_cast<uint8_t>(decimal_value(csv_fourth_field(line)));
            return;
        }
    if (key == "show") s.show_flag = 1, s.show_time = time_now.load();
    // Adds a poem while the table has room; when it is full the line is ignored.
    if (key == "load" && poem_count.load() < POEM_TABLE_SIZE) poemviz_add_poem(value);
}

const char* poemviz_title_text() {
    // The buffer outlives the call, but the next call overwrites it, so callers must use or copy
    // the text before then.
    static char text[32];
    const S& s = poemviz_state;
    const bool shown = s.poem >= 0 && s.poem < poem_count.load(std::memory_order_acquire);
    const std::string name = shown ? poem_table[s.poem].name : std::string("no text");
    // Pads or cuts the name to exactly 20 characters, so the title keeps its width: "no text" gets
    // 13 trailing spaces. With the five-character prefix and the terminator that is 26 of the 32
    // bytes.
    std::snprintf(text, sizeof text, "~181~%-20.20s", name.c_str());
    return text;
}

// ---- the page ----
namespace {
// Resets placement without touching the poem, the colours, the rotation steps or the shifts. It is
// not the same as the defaults: hor_e becomes 512 here and 1024 there. Button callbacks take no
// arguments, so this and its neighbours work on the global state directly.
void reset_pos() {
    S& s = poemviz_state;
    s.x = s.y = -1;
    s.focal = 512.0f;
    s.offset_x = s.offset_z = 0;
    s.alfa_max = 255, s.hor_s = 0, s.hor_e = 512, s.scale = 512, s.scale_time = 0, s.scale_amp = 0;
    s.pos_x = s.pos_y = s.pos_z = 0;
    s.pos_xs = s.pos_ys = s.pos_zs = 1;
    s.pos_xa = s.pos_ya = s.pos_za = 0;
    s.rot_x = s.rot_y = s.rot_z = 0;
    s.rot_xs = s.rot_ys = s.rot_zs = 1;
    s.rot_xa = s.rot_ya = s.rot_za = 0;
}
void stop_rot() { poemviz_state.rot_xadd = poemviz_state.rot_yadd = poemviz_state.rot_zadd = 0; }
void stop_shift() { poemviz_state.shift_x = poemviz_state.shift_y = poemviz_state.shift_z = 0; }
void reset_scales() { poemviz_state.line_scale = poemviz_state.circ_scale = 0; }
void pick_colours() {
    // The colour source counts from 1 while colour_of counts from 0.
    for (int k = 0; k < 4; ++k) poemviz_shared_colour(k + 1, colour_of(poemviz_state, k));
}
// Uses the same layout routine as keys 1 to 4, which pass 0 to 3.
void layout_button(int32_t index) { poemviz_apply_layout(poemviz_state, index); }

// One slider as constant data. The member pointer names a field without tying the table to an
// instance; the page build turns it into an address.
struct Fader {
    uint8_t x, y, w;
    const char* label;
    int32_t S::*field;
    int32_t low, high;
};
const Fader faders[] = {
    {1, 0, 2, "posx", &S::pos_x, -10000, 10000},     {3, 0, 1, "", &S::pos_xs, 1, 20000},
    {4, 0, 1, "", &S::pos_xa, 0, 500},               {6, 0, 2, "posy", &S::pos_y, -10000, 10000},
    {8, 0, 1, "", &S::pos_ys, 1, 20000},             {9, 0, 1, "", &S::pos_ya, 0, 500},
    {11, 0, 2, "posz", &S::pos_z, -20000, 20000},    {13, 0, 1, "", &S::pos_zs, 1, 20000},
    {14, 0, 1, "", &S::pos_za, 0, 1000},             {16, 0, 2, "rotxa", &S::rot_x, 0, 1024},
    {18, 0, 1, "", &S::rot_xs, 1, 20000},            {19, 0, 1, "", &S::rot_xa, 0, 500},
    {20, 0, 1, "", &S::rot_xadd, -100000, 100000},   {22, 0, 2, "rotya", &S::rot_y, 0, 1024},
    {24, 0, 1, "", &S::rot_ys, 1, 20000},            {25, 0, 1, "", &S::rot_ya, 0, 500},
    {26, 0, 1, "", &S::rot_yadd, -100000, 100000},   {28, 0, 2, "rotza", &S::rot_z, 0, 1024},
    {30, 0, 1, "", &S::rot_zs, 1, 20000},            {31, 0, 1, "", &S::rot_za, 0, 500},
    {32, 0, 1, "", &S::rot_zadd, -100000, 100000},   {34, 0, 2, "hs", &S::hor_s, 0, 5000},
    {37, 0, 2, "he", &S::hor_e, 0, 5000},            {40, 0, 2, "sc", &S::scale, 1, 4096},
    {42, 0, 1, "t", &S::scale_time, 1, 40000},       {43, 0, 1, "*", &S::scale_fmul, 0, 1000},
    {44, 0, 1, "a", &S::scale_amp, 1, 1024},         {1, 10, 2, "fnt", &S::font_scale, 0, 511},
    {5, 10, 1, "f", &S::font_scale_freq, 0, 40000},  {6, 10, 1, "*", &S::font_scale_fmul, 1, 1000},
    {7, 10, 1, "a", &S::font_scale_amp, 0, 256},     {10, 10, 1, "f", &S::mid_x_freq, 0, 40000},
    {11, 10, 1, "*", &S::mid_x_fmul, 1, 1000},       {12, 10, 1, "a", &S::mid_x_amp, 0, 512},
    {14, 10, 1, "f", &S::mid_y_freq, 0, 40000},      {15, 10, 1, "*", &S::mid_y_fmul, 1, 1000},
    {16, 10, 1, "a", &S::mid_y_amp, 0, 512},         {19, 10, 2, "sx", &S::shift_x, -512, 512},
    {22, 10, 2, "sy", &S::shift_y, -512, 512},       {25, 10, 2, "sz", &S::shift_z, -512, 512},
    {36, 10, 2, "alf", &S::alfa_max, 0, 255},        {40, 10, 1, "f", &S::alfa_freq, 1, 20000},
    {41, 10, 1, "*", &S::alfa_fmul, 1, 1000},        {42, 10, 1, "a", &S::alfa_amp, 0, 256},
    {44, 10, 1, "c", &S::circ_alfa, 0, 255},         {45, 10, 1, "l", &S::line_alfa, 0, 255},
    {11, 20, 2, "sc", &S::circ_scale, -256, 1024},   {31, 20, 2, "p1", &S::param1, 0, 255},
    {11, 21, 2, "sc", &S::line_scale, -256, 128},    {19, 21, 2, "n", &S::line_n, 0, 255},
    {31, 21, 2, "p2", &S::param2, 0, 255},
};

struct Toggle {
    uint8_t x, y;
    const char* on;
    const char* off;
    uint8_t S::*flag;
};
// Expands to two strings separated by a comma, so one use fills both on and off in Toggle. That
// order must match the order of those two members.
#define TOGGLE(word) word "~166~#05#~160~~161~", word "~166~#01#~162~~163~"
const Toggle toggles[] = {
    {29, 11, TOGGLE("glz"), &S::global_z},   {28, 13, TOGGLE("inva"), &S::alfa_inv},
    {29, 14, TOGGLE("mid"), &S::alfa_mid},   {28, 16, TOGGLE("grad"), &S::col_grad},
    {28, 18, TOGGLE("swap"), &S::grad_swap}, {1, 20, TOGGLE("circ"), &S::circ},
    {18, 20, TOGGLE("f"), &S::circ_full},    {23, 20, TOGGLE("ga"), &S::circ_alfa_glob},
    {1, 21, TOGGLE("line"), &S::line},       {23, 21, TOGGLE("ga"), &S::line_alfa_glob},
};
#undef TOGGLE

struct Button {
    uint8_t x, y;
    const char* label;
    void (*callback)();
};
const Button buttons[] = {
    {31, 9, "#09#~175~r~134~pos", reset_pos}, {39, 9, "#09#~175~r~134~rot", stop_rot},
    {14, 19, "#09#~175~r~134~", reset_scales}, {20, 19, "#09#~175~r~134~shf", stop_shift},
    {43, 21, "#09#~175~r~134~col", pick_colours},
};

const char* title_line(int32_t, uint8_t*) { return poemviz_title_text(); }

const GuiTextItem grad_items[] = {{"#00#zet", "^HELP^"}, {"#00#hor", "^HELP^"}, {"#00#ver", "^HELP^"}};
const GuiPlacedItem layout_items[] = {
    {0, 0, "#09#1", "^HELP^"}, {2, 0, "#09#2", "^HELP^"}, {4, 0, "#09#3", "^HELP^"}, {6, 0, "#09#4", "^HELP^"}};
// One builder per page, so building the second page does not reuse the builder of the first.
PageBuilder page_builders[2];
}  // namespace

// Builds one of the two pages from the tables. The widgets receive addresses of fields in the
// global state, which therefore has to outlive the pages. Both pages show the same fields.
void poemviz_page_build(int index) {
    S& s = poemviz_state;
    std::vector<PageWidget> rows;
    for (const Fader& f : faders)
        rows.push_back(PageFader{f.x, f.y, f.w, f.label, &(s.*f.field), f.low, f.high, 8, "^HELP^"});
    rows.push_back(PageTextFn{1, 9, title_line});
    // The upper limit is read when the page is built, so poems added later come into range at the
    // next build. An empty table gives the range -1 to -1.
    rows.push_back(PageValue{22, 9, "~181~text", &s.poem, -1, poem_count.load() - 1, "^HELP^"});
    // The page widget takes the off text first, the reverse of the order in Toggle.
    for (const Toggle& t : toggles) rows.push_back(PageToggleTexts{t.x, t.y, &(s.*t.flag), t.off, t.on, "^HELP^"});
    rows.push_back(PageSpinnerItems{28, 17, &s.grad_type, grad_items});
    for (const Button& b : buttons) rows.push_back(PageButton{b.x, b.y, b.label, b.callback, "^HELP^"});
    rows.push_back(PageButtonRow{38, 20, layout_button, layout_items});
    // The mask keeps the index within the two-element arrays.
    page_builders[index & 1].build(poemviz_pages[index & 1], "POEMVIZ", rows, true);
}

int poemviz_source(int message, ModuleCall* call) {
    auto* state = static_cast<S*>(call->state);
    // Dispatches on the low byte alone, so higher bits in the message number are ignored.
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD:
            // Failure is reported through the call, since the return value is 0 for every message.
            if (!poemviz_load_list()) call->load_failed = 1;
            break;
        case MSG_DEFAULTS:
        // Closing restores the defaults as well. This goes to the global state directly and so
        // works when the call carries no state.
        case MSG_CLOSE: poemviz_defaults(poemviz_state); break;
        case MSG_TICK:
            if (state) poemviz_drift(*state, call->tick_steps);
            break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input);
            break;
        case MSG_RENDER:
            // Needs a state, a frame pointer and a frame behind it; if one of them is null,
            // nothing is drawn.
            if (state && call->frame && *call->frame) poemviz_render(*state, call->slot, *call->frame);
            break;
        case MSG_SAVE:
            if (state)
                for (const std::string& line : poemviz_save(*state)) param_save_line(*call, line);
            break;
        case MSG_PARSE:
            if (state) poemviz_parse(*state, call->param_line);
            break;
        case MSG_UNLOAD: poemviz_reset(); break;
        case MSG_GUI:
            poemviz_page_build(0);
            call->gui_page = &poemviz_pages[0];
            poemviz_page_build(1);
            call->gui_page2 = &poemviz_pages[1];
            break;
        default: break;
    }
    // Set after every message, including unknown ones, so the caller can learn the state's address
    // and size from any call.
    call->state_block = &poemviz_state;
    call->state_size = static_cast<int32_t>(sizeof(S));
    return 0;
}
