// The GUI pages of the picture sources: one table of every source's pages, title and rows
// (widget, cell, label, the field it binds and its range), then what the pages' buttons,
// previews and run-time ranges do.
#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "core/gui_shared.h"
#include "guikit/core/window.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/render.h"
#include "sources/picture/shifter.h"
#include "sources/picture/source.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/noise.h"
#include "sources/orvek/orvek.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/twister.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/page_builder.h"
#include "tests/sources/page_rows.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Builds the GUI pages of each picture source through its MSG_GUI handler and holds them against
// expected rows, then presses their buttons and reads the result from the sources' global state
// blocks. page_sets() is the table; open() looks a set up by name, tears the fixture down, resets
// it, fills the picture list and builds the pages. Pages, lists, thumbnails and state blocks are
// globals that outlive a test, so TearDown() puts back those that would disturb the next build.
// The one-letter names stand for widget types and keep a table row on part of a line.
constexpr int32_t F = GUI_WIDGET_FADER, V = GUI_WIDGET_INT, T = GUI_WIDGET_TOGGLE, B = GUI_WIDGET_BUTTON_ROW,
                  P = GUI_WIDGET_BUTTON, K = GUI_WIDGET_KNOB, I = GUI_WIDGET_PICTURE,
                  X = GUI_WIDGET_XY_PAD, C = GUI_WIDGET_COLOUR,
                  M = GUI_WIDGET_MSG_FN, H = GUI_WIDGET_CHOICE;

// Adds to the base fixture what the pages leave behind in globals. load_picblur_pack() has to be
// public because page_sets(), a free function, takes its address.
class PicturePagesTest : public PictureSourceTest {
protected:
    // Called by the test framework at the end of a test and by open() in the middle of one, so it
    // must leave everything fit for another reset(). Pages go first, while the pictures they show
    // still exist, and the base class goes last.
    void TearDown() override {
        for (GuiWindow* page : built) page_reset(*page);
        built.clear();
        // The lists are globals: pictures appended for one set would otherwise widen the choice
        // ranges of the next build.
        for (PictureList* list : {&noise_pictures, &picliner_pictures, &picblock_pictures, &picmaze_pictures,
                                  &picwave_pictures, &picplasma_pictures, &picslicer_pictures, &genetron_pictures,
                                  &lumatron_pictures, &mkschm_pictures, &rotozoom_pictures, &mtadist_pictures})
            list->reset_for_test();
        // Undoes a test's switch to pink(), which would otherwise colour the results of later
        // tests that expect white.
        picture_shared_colour = saved_colour;
        picblur_reset_for_test();
        // Each record is blanked after its pixels are freed, so a second teardown or the next
        // build does not meet a stale pixel pointer.
        for (Picture* thumbs : {source_thumbs, render_thumbs})
            for (int k = 0; k < 4; ++k) free_picture(thumbs[k]), thumbs[k] = Picture{};
        for (Picture& p : shifter_page_pictures) free_picture(p), p = Picture{};
        // Panel and slots pick the page and the thumbnail that a refresh works on; tests that move
        // them rely on starting from zero.
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        gui_mouse_x = gui_mouse_y = gui_mouse_wheel = 0;
        PictureSourceTest::TearDown();
    }
    // MSG_GUI twice (ranges are read at each build); the pages of the last call.
    ModuleCall gui(ModuleProc proc) {
        // Both builds use this one record, so the page pointers read afterwards are those that
        // stand after the second build, and each page is noted once per gui() call.
        ModuleCall c;
        proc(MSG_GUI, &c);
        proc(MSG_GUI, &c);
        if (c.gui_page) built.push_back(c.gui_page);
        if (c.gui_page2) built.push_back(c.gui_page2);
        return c;
    }
    // The pictures are black and 64 x 96, whatever screen height the set asks for. What matters to
    // the pages is their number: n pictures make a choice widget run from -4 to n - 1, so 3 give
    // -4..2.
    void list_of(PictureList& list, int n) {
        for (int i = 0; i < n; ++i) list.append(picture(WIDTH, HEIGHT * 2, PICTURE_COLOR, [](int32_t, int32_t) { return 0u; }));
    }
public:
    // picblur's pictures come from a pack of two banks; the fresh state starts at entry 0.
    void load_picblur_pack() {
        // The three picture lines of the two lists become entries 0 and 1 in the first bank and
        // entry 2 in the second. The pixel values 1, 2 and 4 keep the pictures distinct.
        open_pack({{"pictures\\list.txt", text_bytes("1 a.tga\n3 b.tga\nbank,13,more\n")},
                   {"pictures\\a.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 1u; })},
                   {"pictures\\b.tga", tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 2u; })},
                   {"pictures\\more\\list.txt", text_bytes("3 d.tga\n")},
                   {"pictures\\more\\d.tga",
                    tga_bytes(4, 4, PICTURE_COLOR, [](int32_t, int32_t) { return 4u; })}});
        // The pack has to be open before this message, as the lists and pictures are read from it.
        // The entry count then proves that both banks were found: 2 + 1 = 3.
        ModuleCall load;
        load.module_name = "picblur";
        picblur_source(MSG_LOAD, &load);
        ASSERT_EQ(picblur_entry_count.load(), 3);
        PicblurState fresh{};
        call(picblur_source, MSG_DEFAULTS, 0, &fresh);
    }
    // The pages of the set named `name` (below), built on a fresh fixture.
    ModuleCall open(const char* name);

protected:
    // Borrowed pointers to the pages that gui() built, kept so that TearDown() can reset them.
    std::vector<GuiWindow*> built;
    // Taken when the fixture object is made, before the test body can replace the hook.
    void (*saved_colour)(int, uint8_t*) = picture_shared_colour;
};

// The red value carries the index of the colour asked for: k = 1 gives 201, k = 2 would give 202.
// A test that reads 201 therefore knows which shared colour was copied.
void pink(int k, uint8_t rgb[3]) {
    rgb[0] = uint8_t(200 + k);
    rgb[1] = 20;
    rgb[2] = 120;
}

// One source's pages: its handler, the picture list filled with `pictures` pictures first,
// the screen height when not the fixture's, its pages (page2 null: one unbound page), the
// title of the first (or second) page, its state block and the rows of its page(s).
struct PageSet {
    // The key by which open() finds the set, also shown in the trace when a check fails.
    const char* name;
    ModuleProc proc;
    // Null when the set needs no pictures appended; the count beside it is then 0 and unused.
    PictureList* list;
    int pictures;
    int32_t height;  // 0: the fixture's
    GuiWindow* page;
    GuiWindow* page2;
    // Selects the page whose title is compared; the other page's title is not looked at through
    // this table.
    bool title_on_second;
    const char* title;
    // Start address and byte count of the global state block that the rows' fields belong to.
    const void* block;
    size_t size;
    std::vector<PageRow> rows;   // empty: not restated here (the pages are held against each other)
    std::vector<PageRow> rows2 = {};  // the second page's, when its rows differ
    // Run by open() after the reset and before the pages are built, for a source whose pages need
    // more than a filled list. A set that uses it must also spell out rows2, as picblur does with
    // empty braces, because the initialisers go by position.
    void (PicturePagesTest::*prepare)() = nullptr;
};

// shifter's pages differ in the picture each shows: its own.
std::vector<PageRow> shifter_rows(int p) {
    // Both pages edit this one block, so p changes nothing but the address in the picture row.
    // Some fields are bound twice with different ranges: fade_speed has a fader to 127 and a
    // number field to 238.
    ShifterState& s = shifter_block;
    // Shared start of the number fields' labels. Labels are compared as text, so it has to match
    // the page's string exactly.
    const std::string g = "~169~~167~~167~~170~";
    return {
        {M, 1, 0, "", nullptr, 0, 0},
        {X, 5, 0, "-64..64", &s.shift_x, -64, 64, &s.shift_y},
        {B, 13, 5, "~165~~135~rst~134~|~165~~135~r~134~|~165~~135~r~134~", nullptr, 0, 0},
        {F, 14, 0, "", &s.smooth, 0, 64},
        {F, 1, 0, "", &s.fade_speed, 0, 127},
        {I, 1, 9, "", &shifter_page_pictures[p], 0, 0},
        {V, 20, 0, g + "shift x", &s.shift_x, -64, 64},
        {V, 20, 1, g + "shift y", &s.shift_y, -64, 64},
        {V, 20, 3, g + "fade", &s.fade_speed, 0, 238},
        {V, 20, 4, g + "smooth", &s.smooth, 0, 64},
        {V, 20, 6, g + "clear", &s.clear_count, 0, 32},
        {V, 20, 7, g + "satur", &s.fade_satur, 0, 32},
        {T, 21, 9, "fire", &s.fire, 0, 0},
        {T, 20, 10, "twirl", &s.twirl, 0, 0},
        {T, 20, 11, "shift", &s.shift, 0, 0},
    };
}

// Makes a new table at each call. The rows hold addresses of fields in global blocks, not values,
// so separate copies of the table agree and stay usable after the pages are rebuilt.
std::vector<PageSet> page_sets() {
    // References to the global blocks, so that taking a field's address below yields the address
    // the page itself must bind.
    NoiseState& noise = noise_block;
    PiclinerState& picliner = picliner_block;
    PicblockState& picblock = picblock_block;
    PicmazeState& picmaze = picmaze_block;
    PicwaveState& picwave = picwave_block;
    PicplasmaState& picplasma = picplasma_block;
    PicslicerState& picslicer = picslicer_block;
    PicblurState& picblur = picblur_block;
    GenetronState& genetron = genetron_block;
    LumatronState& lumatron = lumatron_block;
    MkschmState& mkschm = mkschm_block;
    RotozoomState& rotozoom = rotozoom_block;
    MtadistState& mtadist = mtadist_block;
    TwisterState& twister = twister_block;
    SourceState& source = source_block;
    RenderState& render = render_block;
    OrvekState& orvek = orvek_block;
    // Declared here rather than with the other letters since orvek's row is the one that uses it.
    constexpr int32_t G = GUI_WIDGET_GET_INT;
    // Rows follow the order of the page's widgets. Upper limits of the choice fields come from the
    // picture count in the same entry: noise has 3 pictures and ends at 2, picblock 5 and 4,
    // picwave 4 and 3, mkschm 2 and 1. Changing a count means changing those limits too. A row
    // with a ninth value binds a second field, as the pads do for their other axis.
    return {
        {"noise", noise_source, &noise_pictures, 3, 50, &noise_pages[0], &noise_pages[1], false, "NOISE",
         &noise_block, sizeof noise_block,
         {
            {F, 1, 0, "add ", &noise.attr_add, 1, 200},
            {F, 5, 0, "addw", &noise.attr_addw, -200, 200},
            {F, 9, 0, "hadd", &noise.attr_hadd, -1024, 1024},
            {F, 13, 0, "hfrq", &noise.attr_hadd_freq, 1, 10000},
            {F, 17, 0, "hamp", &noise.attr_hadd_amp, 0, 1024},
            {F, 21, 0, "hrnd", &noise.attr_hadd_rand, 0, 16384},
            {F, 25, 0, "lrnd", &noise.attr_hadd_rand_line, 0, 16384},
            {F, 29, 0, "ladd", &noise.attr_hadd_line, 0, 255},
            {F, 33, 0, "blur", &noise.attr_blur, 0, 127},
            {F, 37, 0, "brnd", &noise.attr_blur_rand, 0, 127},
            {T, 1, 10, "static", &noise.attr_static, 0, 0},
            {T, 1, 12, "solid", &noise.attr_solid, 0, 0},
            {T, 1, 14, "burn", &noise.attr_blur_type, 0, 0},
            {V, 20, 11, "-PIC", &noise.pic, -4, 2},
            {B, 20, 13, ">r<|>r<", nullptr, 0, 0},
         }},
        {"picliner", picliner_source, &picliner_pictures, 3, 0, &picliner_pages[0], &picliner_pages[1],
         true, "BLACK", &picliner_block, sizeof picliner_block,
         {
            {F, 1, 0, "cnt", &picliner.v1, 1, 64},        {F, 4, 0, "spd", &picliner.v2, 1, 10000},
            {F, 7, 0, "sin", &picliner.v3, 1, 20000},     {F, 10, 0, "sam", &picliner.v4, 0, 640},
            {F, 13, 0, "sml", &picliner.v5, 0, 2000},     {F, 16, 0, "x+", &picliner.v6, 1, 4000},
            {F, 19, 0, "x+*", &picliner.v7, 1, 20000},    {F, 22, 0, "tps", &picliner.v8, 1, 20000},
            {F, 25, 0, "pos", &picliner.v9, 0, 512},      {F, 28, 0, "m", &picliner.v9_m, 0, 2000},
            {F, 31, 0, "s", &picliner.v9_s, 1, 20000},    {F, 34, 0, "a", &picliner.v9_a, 0, 2000},
            {F, 1, 12, "al", &picliner.v10, 0, 255},      {F, 4, 12, "at", &picliner.v11, 1, 20000},
            {F, 7, 12, "aa", &picliner.v12, 0, 255},      {F, 10, 12, "mm", &picliner.v13, 0, 10000},
            {T, 20, 12, "keep bg", &picliner.keep_bg, 0, 0}, {T, 20, 14, "hor", &picliner.hor, 0, 0},
            {T, 20, 16, "ver", &picliner.ver, 0, 0},      {T, 20, 18, "dirH", &picliner.dirh, 0, 0},
            {T, 20, 20, "dirV", &picliner.dirv, 0, 0},    {B, 35, 12, "prev|next", nullptr, 0, 0},
         }},
        {"picblock", picblock_source, &picblock_pictures, 5, 0, &picblock_pages[0], &picblock_pages[1],
         false, "PICBLOCK", &picblock_block, sizeof picblock_block,
         {
            {F, 1, 0, "wid", &picblock.v1, 1, 512},        {F, 6, 0, "hei", &picblock.v2, 1, 512},
            {F, 11, 0, "rndw", &picblock.v3, 1, 512},      {F, 16, 0, "rndh", &picblock.v4, 1, 512},
            {F, 21, 0, "w+", &picblock.v5, 1, 512},        {F, 26, 0, "h+", &picblock.v6, 1, 512},
            {F, 31, 0, "w+sn", &picblock.v7, 0, 1000},     {F, 36, 0, "h+sn", &picblock.v8, 0, 1000},
            {F, 41, 0, "spd", &picblock.v9, 1, 1000},      {F, 41, 10, "alfa", &picblock.v10, 0, 255},
            {F, 36, 10, "atim", &picblock.v11, 1, 2000},   {F, 31, 10, "aamp", &picblock.v12, 0, 255},
            {T, 1, 10, "keep bg", &picblock.keep_bg, 0, 0}, {T, 1, 12, "fade pic", &picblock.fade_pic, 0, 0},
            {T, 1, 14, "shad", &picblock.shad, 0, 0},      {T, 1, 16, "shadir", &picblock.shad_dir, 0, 0},
            {T, 1, 18, "clear bg", &picblock.clear_bg, 0, 0}, {T, 1, 20, "round", &picblock.round, 0, 0},
            {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 20, 11, "", &picblock.photo, -4, 4},
         }},
        {"picmaze", picmaze_source, &picmaze_pictures, 2, 0, &picmaze_pages[0], &picmaze_pages[1],
         true, "PICMAZE", &picmaze_block, sizeof picmaze_block,
         {
            {F, 1, 0, "sl##", &picmaze.slides, 1, 255},  {F, 5, 0, "wid", &picmaze.v1, 0, 256},
            {F, 9, 0, "hei", &picmaze.v2, 0, 256},       {F, 13, 0, "siz", &picmaze.v3, 1, 128},
            {F, 17, 0, "rnd", &picmaze.v4, 1, 256},      {F, 21, 0, "spd", &picmaze.v5, 1, 100},
            {F, 25, 0, "LIN", &picmaze.v6, 1, 800},      {F, 29, 0, "rnd", &picmaze.len_jitter, 0, 800},
            {F, 33, 0, "frq", &picmaze.v7, 1, 30000},    {F, 37, 0, "fr*", &picmaze.v8, 0, 1000},
            {F, 41, 0, "lw+", &picmaze.v9, 1, 128},      {F, 1, 13, "asin", &picmaze.v10, 1, 10000},
            {F, 5, 13, "salf", &picmaze.v11, 0, 256},    {F, 9, 13, "alfa", &picmaze.v12, 0, 255},
            {F, 13, 13, "odis", &picmaze.v13, 1, 512},   {F, 17, 13, "wtim", &picmaze.v14, 1, 50000},
            {F, 21, 13, "htim", &picmaze.v15, 1, 50000}, {F, 25, 13, "oalf", &picmaze.v16, 0, 255},
            {F, 29, 13, "lvl", &picmaze.levels, 0, 255}, {T, 34, 13, "keep bg", &picmaze.keep_bg, 0, 0},
            {T, 34, 15, "overlay", &picmaze.overlay, 0, 0}, {T, 34, 17, "mid", &picmaze.mid, 0, 0},
            {T, 34, 19, "skew", &picmaze.skew, 0, 0},    {B, 1, 10, "prev|next", nullptr, 0, 0},
            {V, 12, 10, "", &picmaze.pic1, -4, 1},       {B, 1, 11, "prev|next", nullptr, 0, 0},
            {V, 12, 11, "", &picmaze.pic2, -4, 1},       {B, 22, 10, "fx--|fx++", nullptr, 0, 0},
            {P, 22, 11, "col", nullptr, 0, 0},
         }},
        {"picwave", picwave_source, &picwave_pictures, 4, 0, &picwave_pages[0], &picwave_pages[1],
         false, "PICWAVE", &picwave_block, sizeof picwave_block,
         {
            {F, 1, 0, " v1", &picwave.v1, 1, 5000},      {F, 6, 0, " v2", &picwave.v2, 1, 50},
            {F, 11, 0, " v3", &picwave.v3, 0, 255},      {F, 16, 0, " v4", &picwave.v4, 1, 20000},
            {F, 21, 0, " v5", &picwave.v5, 64, 2048},    {F, 26, 0, " v6", &picwave.v6, 1, 20000},
            {F, 31, 0, " v7", &picwave.v7, 1, 20000},    {F, 36, 0, " v8", &picwave.v8, 1, 20000},
            {F, 41, 0, " v9", &picwave.v9, 0, 400},      {F, 1, 12, "cros", &picwave.cross_offset, 0, 255},
            {F, 6, 12, "shft", &picwave.v10, -2000, 2000}, {F, 11, 12, "hop", &picwave.v11, 0, 64},
            {F, 16, 12, "alfa", &picwave.v12, 0, 255},   {F, 21, 12, "xmul", &picwave.v13, 0, 255},
            {T, 30, 12, "keep bg", &picwave.keep_bg, 0, 0}, {T, 30, 14, "overlay", &picwave.overlay, 0, 0},
            {B, 1, 10, "prev|next", nullptr, 0, 0}, {V, 12, 10, "", &picwave.pic1, -4, 3},
            {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 31, 10, "", &picwave.pic2, -4, 3},
            {P, 40, 10, "col", nullptr, 0, 0},
         }},
        {"picplasma", picplasma_source, &picplasma_pictures, 2, 0, &picplasma_pages[0], &picplasma_pages[1],
         false, "PICPLASMA", &picplasma_block, sizeof picplasma_block,
         {
            {F, 1, 0, "shtt", &picplasma.v1, 1, 10000},  {F, 6, 0, "shta", &picplasma.v2, 1, 2048},
            {F, 11, 0, "add", &picplasma.v3, 0, 64},     {F, 16, 0, "sint", &picplasma.v4, 1, 10000},
            {F, 21, 0, "snt2", &picplasma.v5, 1, 10000}, {F, 26, 0, "tmam", &picplasma.v6, 0, 64},
            {F, 31, 0, "tam2", &picplasma.v7, 0, 64},    {F, 36, 0, "smul", &picplasma.v8, 0, 1024},
            {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 20, 11, "", &picplasma.pic, -4, 1},
         }},
        {"picslicer", picslicer_source, &picslicer_pictures, 3, 0, &picslicer_page, nullptr, false, "BLACK",
         &picslicer_block, sizeof picslicer_block,
         {
            {F, 1, 0, "size", &picslicer.v1, 1, 320},     {F, 6, 0, "sizs", &picslicer.v2, 1, 10000},
            {F, 11, 0, "siza", &picslicer.v3, 1, 320},    {F, 16, 0, "sizm", &picslicer.v4, 0, 4000},
            {F, 21, 0, "sin1", &picslicer.v5, 1, 20000},  {F, 26, 0, "mul1", &picslicer.v6, 1, 4000},
            {F, 31, 0, "sin2", &picslicer.v7, 1, 20000},  {F, 36, 0, "mul2", &picslicer.v8, 1, 4000},
            {F, 41, 0, "shds", &picslicer.v9, 1, 128},    {B, 1, 10, "<<|>>", nullptr, 0, 0},
            {T, 6, 10, "sh", &picslicer.shade, 0, 0},     {T, 12, 10, "H", &picslicer.dir_h, 0, 0},
            {T, 16, 10, "V", &picslicer.dir_v, 0, 0},     {F, 23, 10, "pal", &picslicer.photo_alfa, 0, 255},
            {F, 34, 10, "sk", &picslicer.skip, 0, 8},     {F, 41, 10, "sa", &picslicer.skip_add, 0, 8},
            {F, 1, 12, "p x", &picslicer.pos_x, -128, 128}, {F, 6, 12, "p y", &picslicer.pos_y, -128, 128},
            {F, 11, 12, "l x", &picslicer.level_x, -1024, 1024}, {F, 16, 12, "l y", &picslicer.level_y, -1024, 1024},
            {F, 21, 12, "p2x", &picslicer.pos2_x, -128, 128}, {F, 26, 12, "p2y", &picslicer.pos2_y, -128, 128},
            {F, 31, 12, "l2x", &picslicer.level2_x, -1024, 1024}, {F, 36, 12, "l2y", &picslicer.level2_y, -1024, 1024},
            {F, 41, 12, "alfa", &picslicer.overlay_alfa, 0, 255}, {T, 1, 21, "kb", &picslicer.keep_bg, 0, 0},
            {T, 7, 21, "3dplane", &picslicer.overlay, 0, 0}, {F, 23, 21, "lvl", &picslicer.levels, 0, 255},
            {P, 43, 21, "col", nullptr, 0, 0},
         }},
        {"picblur", picblur_source, nullptr, 0, 0, &picblur_pages[0], &picblur_pages[1], false, "PICBLUR",
         &picblur_block, sizeof picblur_block,
         {
            {I, 1, 0, "", &picblur_thumbs[0], 0, 0},
            {B, 1, 9, "prev|next", nullptr, 0, 0},
            {F, 12, 0, "blur", &picblur.blur, 0, 127},
            {F, 15, 0, "rand size", &picblur.rand_size, 0, 999},
            {F, 18, 0, "rot size", &picblur.rot_size, 0, 999},
            {F, 21, 0, "rot speed", &picblur.rot_speed, 0, 999},
            {F, 24, 0, "shift", &picblur.shift_size, -99, 99},
            {F, 27, 0, "color cut", &picblur.color_cut, 0, 7},
            {F, 30, 0, "cut type", &picblur.color_cut_type, 0, 2},
            {T, 34, 0, "fire", &picblur.fire, 0, 0},
            {T, 34, 2, "flash", &picblur.flash, 0, 0},
            {T, 34, 4, "red", &picblur.red_on, 0, 0},
            {T, 34, 6, "green", &picblur.green_on, 0, 0},
            {T, 34, 8, "blue", &picblur.blue_on, 0, 0},
            {T, 34, 10, "cut rand", &picblur.color_cut_rand, 0, 0},
            {K, 1, 12, "SCL", &picblur.scale, 0, 255},
            {K, 6, 12, "scM", &picblur.scale_anim_min, 0, 255},
            {K, 11, 12, "gif", &picblur.gif_speed, 0, 255},
            {K, 16, 12, "scT", &picblur.scale_anim_time, 2, 10000},
            {T, 21, 12, "sc anim", &picblur.scale_anim, 0, 0},
            {T, 21, 14, "sc zoom", &picblur.scale_zoom, 0, 0},
            {K, 31, 12, "rot", &picblur.rot_speed, 0, 512},
         },
         {},
         &PicturePagesTest::load_picblur_pack},
        {"genetron", genetron_source, &genetron_pictures, 2, 0, &genetron_pages[0], &genetron_pages[1],
         false, "genetron", &genetron_block, sizeof genetron_block,
         {
            {V, 1, 0, "-type", &genetron.type, 0, 2},
            {V, 1, 2, "-len x", &genetron.len_x, 1, 64},
            {V, 1, 3, "-len y", &genetron.len_y, 1, 32},
            {X, 1, 5, "-32..32", &genetron.pos_xspeed, -32, 32, &genetron.pos_yspeed},
            {F, 11, 1, "sx", &genetron.size_x, 1, 512},
            {F, 14, 1, "sy", &genetron.size_y, 1, 512},
            {F, 18, 1, "rl", &genetron.row_len, 1, 256},
            {F, 21, 1, "rw", &genetron.row_wid, 1, 64},
            {X, 25, 1, "-512..512", &genetron.cross_x, -512, 512, &genetron.cross_y},
            {X, 35, 1, "-512..512", &genetron.cross2_x, -512, 512, &genetron.cross2_y},
            {X, 35, 10, "-512..512", &genetron.cross3_x, -512, 512, &genetron.cross3_y},
            {X, 10, 12, "-256..256", &genetron.rot_ang1, -256, 256, &genetron.rot_ang2},
            {X, 15, 12, "1..512", &genetron.rot_ang3, -256, 256, &genetron.rot_zrnd},
            {X, 10, 17, "250..40000", &genetron.rot_time1, 250, 40000, &genetron.rot_time2},
            {X, 15, 17, "0..256", &genetron.rot_time3, 250, 40000, &genetron.rot_zpos},
            {F, 1, 13, "al", &genetron.alfa, 0, 255},
            {F, 4, 13, "sc", &genetron.scale, 0, 1024},
            {T, 1, 10, "keep bg", &genetron.keep_bg, 0, 0},
            {T, 1, 11, "clear", &genetron.clear_bg, 0, 0},
            {B, 20, 12, "prev|next", nullptr, 0, 0},
            {B, 20, 13, "prev|next", nullptr, 0, 0},
            {V, 30, 12, "", &genetron.pic1, -4, 1},
            {V, 30, 13, "", &genetron.pic2, -4, 1},
            {C, 30, 15, "", &genetron.col_r, 0, 0, &genetron.col_g},
         }},
        {"lumatron", lumatron_source, &lumatron_pictures, 3, 0, &lumatron_pages[0], &lumatron_pages[1],
         true, "lumatron", &lumatron_block, sizeof lumatron_block,
         {
            {V, 1, 2, "-x", &lumatron.speed1_x, -32, 32}, {V, 1, 3, "-y", &lumatron.speed1_y, -32, 32},
            {F, 1, 4, "1s", &lumatron.lo1, 0, 255},       {F, 4, 4, "1e", &lumatron.hi1, 0, 255},
            {V, 6, 2, "-x", &lumatron.speed2_x, -32, 32}, {V, 6, 3, "-y", &lumatron.speed2_y, -32, 32},
            {F, 6, 4, "2s", &lumatron.lo2, 0, 255},       {F, 10, 4, "2e", &lumatron.hi2, 0, 255},
            {T, 1, 10, "keep bg", &lumatron.keep_bg, 0, 0}, {T, 1, 11, "overlay", &lumatron.overlay, 0, 0},
            {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 30, 10, "", &lumatron.pic1, -4, 2},
            {B, 20, 11, "prev|next", nullptr, 0, 0}, {V, 30, 11, "", &lumatron.pic2, -4, 2},
            {P, 43, 21, "col", nullptr, 0, 0},
         }},
        {"mkschm", mkschm_source, &mkschm_pictures, 2, 0, &mkschm_pages[0], &mkschm_pages[1], false, "BLACK",
         &mkschm_block, sizeof mkschm_block,
         {
            {F, 1, 0, "spd", &mkschm.v1, 1, 512},      {F, 6, 0, "divs", &mkschm.v2, 1, 4096},
            {F, 11, 0, "subs", &mkschm.v3, 0, 128},    {F, 16, 0, "amp1", &mkschm.v4, 1, 1024},
            {F, 21, 0, "amp2", &mkschm.v5, 1, 1024},   {F, 26, 0, "tim1", &mkschm.v6, 1, 10000},
            {F, 31, 0, "tim2", &mkschm.v7, 1, 10000},  {F, 36, 0, "tim3", &mkschm.v8, 1, 10000},
            {F, 41, 0, "tim4", &mkschm.v9, 1, 10000},  {T, 1, 10, "keep bg", &mkschm.keep_bg, 0, 0},
            {B, 20, 10, "prev|next", nullptr, 0, 0}, {V, 30, 10, "", &mkschm.scheme, -4, 1},
            {B, 20, 12, "fx--|fx++", nullptr, 0, 0},
         }},
        {"rotozoom", rotozoom_source, nullptr, 0, 0, &rotozoom_pages[0], &rotozoom_pages[1], false, "BLACK",
         &rotozoom_block, sizeof rotozoom_block,
         {
            {X, 1, 0, "-1024..1024", &rotozoom.x1, -1024, 1024, &rotozoom.y1}, {F, 10, 0, "anp", &rotozoom.anp1, 0, 100000},
            {T, 10, 9, "dir1", &rotozoom.adir1, 0, 0},                  {F, 14, 0, "rot", &rotozoom.ans1, 0, 256},
            {F, 18, 0, "ant", &rotozoom.ant1, 0, 50000},                {F, 22, 0, "ans", &rotozoom.ana1, 0, 256},
            {F, 26, 0, "zms", &rotozoom.zms1, 1, 256},                  {F, 30, 0, "zmt", &rotozoom.zmt1, 0, 50000},
            {F, 34, 0, "zms", &rotozoom.zma1, 0, 256},
            {X, 1, 10, "-1024..1024", &rotozoom.x2, -1024, 1024, &rotozoom.y2}, {F, 10, 10, "anp", &rotozoom.anp2, 0, 100000},
            {T, 10, 19, "dir2", &rotozoom.adir2, 0, 0},                  {F, 14, 10, "rot", &rotozoom.ans2, 0, 256},
            {F, 18, 10, "ant", &rotozoom.ant2, 0, 50000},                {F, 22, 10, "ans", &rotozoom.ana2, 0, 256},
            {F, 26, 10, "zms", &rotozoom.zms2, 1, 256},                  {F, 30, 10, "zmt", &rotozoom.zmt2, 0, 50000},
            {F, 34, 10, "zms", &rotozoom.zma2, 0, 256},
            {F, 38, 0, "al", &rotozoom.alfa, 0, 255},  {F, 41, 0, "aT", &rotozoom.alfa_t, 0, 50000}, {F, 44, 0, "aA", &rotozoom.alfa_a, 0, 255},
         }},
        {"mtadist", mtadist_source, &mtadist_pictures, 2, 0, &mtadist_pages[0], &mtadist_pages[1],
         false, "BLACK", &mtadist_block, sizeof mtadist_block,
         {
            {F, 1, 0, "d1a", &mtadist.div1_add, 0, 64},      {F, 5, 0, "d1m", &mtadist.div1_mul, 0, 4096},
            {F, 9, 0, "d2a", &mtadist.div2_add, 0, 64},      {F, 13, 0, "d2m", &mtadist.div2_mul, 0, 4096},
            {F, 17, 0, "t_1", &mtadist.time1, 1, 60000},     {F, 21, 0, "t1m", &mtadist.time1_mul, 0, 64},
            {F, 25, 0, "t1a", &mtadist.time1_amp, 0, 2048},  {F, 29, 0, "t_2", &mtadist.time2, 1, 60000},
            {F, 33, 0, "t2a", &mtadist.time2_amp, 0, 2048},  {F, 37, 0, "t2m", &mtadist.time2_fft_mul, 1, 30000},
            {F, 1, 10, "h_s", &mtadist.hor_shift_speed, 1, 128}, {F, 5, 10, "hfm", &mtadist.hor_fft_mul, 0, 60000},
            {V, 20, 10, "", &mtadist.pic, -4, 2},
         }},
        {"twister", twister_source, nullptr, 0, 0, &twister_page, nullptr, false, "BLACK",
         &twister_block, sizeof twister_block,
         {
            {F, 38, 0, "hi", &twister.fft_gain, 0, 255},
         }},
        {"source", source_source, nullptr, 0, 0, &source_pages[0], &source_pages[1], false, "RENDER",
         &source_block, sizeof source_block,
         {
            {M, 1, 0, "", nullptr, 0, 0},
            {I, 1, 0, "", &source_thumbs[0], 0, 0},
            {H, 12, 0, "", nullptr, 0, 0},
            {V, 12, 2, "pos", &source.source, 0, 3},
         }},
        {"render", render_source, nullptr, 0, 0, &render_pages[0], &render_pages[1], true, "RENDER",
         &render_block, sizeof render_block,
         {
            {M, 1, 0, "", nullptr, 0, 0},
            {I, 1, 0, "", &render_thumbs[0], 0, 0},
            {H, 12, 0, "", nullptr, 0, 0},
            {V, 12, 2, "~169~~167~~167~~170~len", &render.render_pos, 0, 7},
         }},
        {"shifter", shifter_source, nullptr, 0, 0, &shifter_pages[0], &shifter_pages[1], false, "SHIFTER",
         &shifter_block, sizeof shifter_block, shifter_rows(0), shifter_rows(1)},
        // The two layers' rows are not restated: AlfapicPagesBindBothLayersAndTheirButtons checks them.
        {"alfapic", alfapic_source, nullptr, 0, 0, &alfapic_pages[0], &alfapic_pages[1], false, "BLACK",
         &alfapic_block, sizeof alfapic_block, {}},
        {"orvek", orvek_source, nullptr, 0, 0, &orvek_page, &orvek_page2, false, "ORVEK",
         &orvek_block, sizeof orvek_block,
         {
            {G, 1, 0, "#02#~169~fx", nullptr, 0, 16},
            {B, 1, 1, "#09#>r<", nullptr, 0, 0},
            {F, 1, 3, "sl1", &orvek.slider1, 0, 1024},   {F, 4, 3, "t", &orvek.sld1_per, 1, 10000},
            {F, 5, 3, "a", &orvek.sld1_amp, 0, 1024},    {F, 7, 3, "sl2", &orvek.slider2, 0, 1024},
            {F, 10, 3, "t", &orvek.sld2_per, 1, 10000},  {F, 11, 3, "a", &orvek.sld2_amp, 0, 1024},
            {F, 13, 3, "sl3", &orvek.slider3, 0, 1024},  {F, 16, 3, "t", &orvek.sld3_per, 1, 10000},
            {F, 17, 3, "a", &orvek.sld3_amp, 0, 1024},   {F, 19, 3, "sl4", &orvek.slider4, 0, 1024},
            {F, 23, 3, "t", &orvek.time_per, 1, 10000},  {F, 24, 3, "a", &orvek.time_amp, 0, 1024},
            {F, 25, 3, "t", &orvek.time2_per, 1, 10000}, {F, 26, 3, "a", &orvek.time2_amp, 0, 1024},
            {X, 30, 0, "-2000..2000", &orvek.speed, -2000, 2000, &orvek.scratch},
            {V, 30, 10, "#02#~169~spd mul", &orvek.speed_mul, 1, 255},
            {V, 13, 0, "#02#~169~time wrap", &orvek.time_wrap, 1, 999},
            {V, 13, 1, "#02#~169~f-ch", &orvek.fader_ch, 0, 3},
            {T, 18, 1, "i", &orvek.fader_ch_inv, 0, 0},
            {F, 7, 13, "start ", &orvek.time_shift, 0, 30000},
            {T, 1, 15, "keep time", &orvek.keep_time, 0, 0},
            {T, 20, 15, "pause", &orvek.pause, 0, 0},
         }},
    };
}

// Gives a test the pages of one set from a clean start, whatever ran before it in the same test.
// The framework has already called SetUp(), so the first step is to take that state down again.
// Pointers into thumbnails from an earlier open() are dead after this call.
ModuleCall PicturePagesTest::open(const char* name) {
    // The temporary table lives until the loop is left, so the reference to the set is good up to
    // the return.
    for (const PageSet& set : page_sets()) {
        if (std::string(name) != set.name) continue;
        TearDown();
        // Height 0 means the usual 48 lines; noise asks for 50.
        reset(WIDTH, set.height ? set.height : HEIGHT);
        // Packs and lists come before gui(), because the pages take their ranges from what is
        // loaded when they are built.
        if (set.prepare) (this->*set.prepare)();
        if (set.list) list_of(*set.list, set.pictures);
        return gui(set.proc);
    }
    // An unknown name marks the test as failed but does not stop it; the caller receives an empty
    // call record.
    ADD_FAILURE() << "no page set " << name;
    return ModuleCall{};
}

TEST_F(PicturePagesTest, EveryPageSetAgainstItsTable) {
    // This loop keeps its own copy of the table while open() makes another one to search, so
    // rebuilding the fixture inside the loop does not disturb the entry in hand.
    for (const PageSet& set : page_sets()) {
        SCOPED_TRACE(set.name);
        // Each set starts with a full teardown and reset, so the order of the table does not
        // matter.
        const ModuleCall c = open(set.name);
        // A wrong page pointer ends the whole test, leaving later sets unchecked, since reading
        // rows from the wrong page would only add noise. For a source with one page the second
        // pointer has to be null.
        ASSERT_EQ(c.gui_page, set.page);
        ASSERT_EQ(c.gui_page2, set.page2);
        EXPECT_STREQ((set.title_on_second ? set.page2 : set.page)->title, set.title);
        // For a set without rows, alfapic here, the first page supplies its own expectation. The
        // comparison below then says that the second page matches the first, not that either is
        // right.
        const std::vector<PageRow> rows = set.rows.empty() ? page_rows(*set.page) : set.rows;
        if (set.page2) {
            // The null pointer stands for a second page with the same rows as the first; shifter
            // passes its own because the picture differs.
            expect_twin_pages(*set.page, *set.page2, rows, set.rows2.empty() ? nullptr : &set.rows2);
        } else {
            EXPECT_EQ(page_rows(*set.page), rows);
            // A page without a twin must not be marked as bound, nor may any of its widgets carry
            // a copy.
            EXPECT_EQ(set.page->bound, 0);
            for (GuiWidget* w = set.page->widgets; w; w = w->next) EXPECT_EQ(w->copy, nullptr);
        }
        // The block's address and size give the range that the bound fields are held against.
        expect_bound_inside(rows, set.block, set.size);
    }
}

TEST_F(PicturePagesTest, NoiseResetButtonsClearOneShiftEach) {
    open("noise");
    NoiseState& s = noise_block;
    // 640 is beyond the fader's limit of 200, so the reset is shown to work from a value that the
    // widget itself could not set.
    s.attr_addw = 640;
    s.attr_hadd = 30;
    // The two buttons share one caption, and the number picks the part between the bars: 0 for
    // attr_addw, 1 for attr_hadd. One is pressed on each page, which shows that both pages act on
    // the same block.
    ASSERT_TRUE(page_press(noise_pages[0], ">r<|>r<", 0));
    EXPECT_EQ(s.attr_addw, 0);
    // The first button must leave the other shift as it was.
    EXPECT_EQ(s.attr_hadd, 30);
    page_press(noise_pages[1], ">r<|>r<", 1);
    EXPECT_EQ(s.attr_hadd, 0);
}

TEST_F(PicturePagesTest, PiclinerPagesStepThePhotoWithWrap) {
    open("picliner");
    PiclinerState& s = picliner_block;
    // (start, button, result) over three pictures.
    const int32_t steps[][3] = {{0, 0, 2}, {2, 1, 0}, {1, 1, 2}, {1, 0, 0}};
    // With three pictures the steps go round 0, 1, 2: back from 0 lands on 2 and on from 2 lands
    // on 0. The live channels below zero are not part of this round, unlike picplasma's.
    for (const auto& step : steps) {
        // The start is set for every case, so one failing step does not spoil the next.
        s.photo = step[0];
        page_press(picliner_pages[0], "prev|next", step[1]);
        EXPECT_EQ(s.photo, step[2]) << step[0] << " " << step[1];
    }
}

TEST_F(PicturePagesTest, PicmazePagesSwitchTypeAndCopyTheColour) {
    open("picmaze");
    PicmazeState& s = picmaze_block;
    // There are two types, and the buttons stop at the ends instead of wrapping. Pressing 1 twice
    // gives 1 and 1, then 0 twice gives 0 and 0, so in each case the type equals the button's
    // number.
    for (int32_t button : {1, 1, 0, 0}) {
        page_press(picmaze_pages[0], "fx--|fx++", button);
        EXPECT_EQ(s.type, button);
    }
    // 7 is neither white nor pink, so both copies below have to write the fields to pass.
    s.col_r = s.col_g = s.col_b = 7;
    page_press(picmaze_pages[1], "col");
    // Three channels at 255 add up to 765, which values from 0 to 255 reach in one way: all of
    // them full.
    EXPECT_EQ(s.col_r + s.col_g + s.col_b, 3 * 255) << "untouched colours are white";
    picture_shared_colour = pink;
    page_press(picmaze_pages[1], "col");
    // 201 is 200 + 1, so the page asked for colour 1.
    EXPECT_EQ(s.col_r, 201);
    EXPECT_EQ(s.col_g, 20);
    EXPECT_EQ(s.col_b, 120);
}

TEST_F(PicturePagesTest, PicwavePagesStepEachPictureAlone) {
    open("picwave");
    PicwaveState& s = picwave_block;
    // Start values chosen so that both steps end at 0: pic1 goes on from 3 and wraps over the four
    // pictures, pic2 goes back from 1.
    s.pic1 = 3;
    s.pic2 = 1;
    // The first pair steps pic1 only; the second, reached through the page's second row, pic2.
    int pairs = 0;
    // The two rows have the same caption, so a press by caption cannot say which is meant. Walking
    // the widgets and counting the button rows does: the first gets button 1, the second button 0.
    for (GuiWidget* w = picwave_pages[0].widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_BUTTON_ROW) static_cast<GuiButtonRowDesc*>(w->descriptor)->callback(pairs++ == 0 ? 1 : 0);
    // Had the first row moved pic2 as well, pic2 would not end at 0: it would go from 1 to 2 and
    // back to 1.
    EXPECT_EQ(s.pic1, 0);
    EXPECT_EQ(s.pic2, 0);
}

TEST_F(PicturePagesTest, PicplasmaPagesWrapThroughTheLiveChannels) {
    open("picplasma");
    PicplasmaState& s = picplasma_block;
    // Two pictures make a round of six choices, -4 to 1. On from 1 comes -4 and back from -4 comes
    // 1; between -1 and 0 the steps cross from channels to pictures without a jump.
    const int32_t steps[][3] = {{1, 1, -4}, {-4, 0, 1}, {-1, 1, 0}, {0, 0, -1}};
    for (const auto& step : steps) {
        s.pic = step[0];
        // Pressed on the second page, so the test also covers that page's own button row.
        page_press(picplasma_pages[1], "prev|next", step[1]);
        EXPECT_EQ(s.pic, step[2]) << step[0] << " " << step[1];
    }
}

TEST_F(PicturePagesTest, PicslicerStepsThePhotoAndCopiesTheColour) {
    open("picslicer");
    PicslicerState& s = picslicer_block;
    // Back from the first of three pictures gives 2, the last one. This source has a single page,
    // so it is pressed directly.
    s.photo = 0;
    page_press(picslicer_page, "<<|>>", 0);
    EXPECT_EQ(s.photo, 2);
    picture_shared_colour = pink;
    page_press(picslicer_page, "col");
    // Red at 201 again shows that colour 1 was copied; blue is the same for every index of pink().
    EXPECT_EQ(s.col_r, 201);
    EXPECT_EQ(s.col_b, 120);
}

// With an empty list the choice widgets hold -4 .. -1 and the steps change nothing.
TEST_F(PicturePagesTest, AnEmptyListLeavesTheChoiceAlone) {
    // One source to try: its handler, the field that must not move, and the caption of the buttons
    // that would move it.
    struct Case {
        ModuleProc proc;
        int32_t* choice;
        const char* pair;
    };
    const Case cases[] = {
        {picliner_source, &picliner_block.photo, "prev|next"},   {picblock_source, &picblock_block.photo, "prev|next"},
        {picmaze_source, &picmaze_block.pic1, "prev|next"},      {picwave_source, &picwave_block.pic1, "prev|next"},
        {picplasma_source, &picplasma_block.pic, "prev|next"},   {picslicer_source, &picslicer_block.photo, "<<|>>"},
        {genetron_source, &genetron_block.pic2, "prev|next"},    {lumatron_source, &lumatron_block.pic1, "prev|next"},
        {mkschm_source, &mkschm_block.scheme, "prev|next"},
    };
    // open() is not used here because it would append pictures. The base SetUp() leaves the lists
    // as the last TearDown() left them, which is empty.
    for (const Case& k : cases) {
        // The pages are noted by gui(), so all nine sources' pages are reset together at the end
        // of the test.
        ModuleCall c = gui(k.proc);
        ASSERT_NE(c.gui_page, nullptr);
        // A number field starting at -4 is taken to be a choice widget, and its upper limit of n -
        // 1 is -1 for no pictures. The pages of picliner and picslicer have no such field, so for
        // them just the presses below count.
        for (const PageRow& r : page_rows(*c.gui_page))
            if (r.type == V && r.min == -4) { EXPECT_EQ(r.max, -1) << c.gui_page->title; }
        // The choice is put at 0, which is outside -4..-1. A step that wrapped or clamped would
        // change it, and one that divided by the list's size would fail outright.
        for (int32_t button : {0, 1}) {
            *k.choice = 0;
            // A caption that is not found stops the test; otherwise an unchanged choice could
            // simply mean that nothing was pressed.
            ASSERT_TRUE(page_press(*c.gui_page, k.pair, button));
            EXPECT_EQ(*k.choice, 0) << c.gui_page->title;
        }
    }
}

TEST_F(PicturePagesTest, PicblurPagesPreviewTheShownSlotAndWheelWithinTheBank) {
    open("picblur");
    // The preview's hit area in the wheel cases below depends on this size.
    for (const Picture& thumb : picblur_thumbs) {
        EXPECT_EQ(thumb.width, 80);
        EXPECT_EQ(thumb.height, 60);
        EXPECT_EQ(thumb.kind, PICTURE_COLOR);
    }
    PicblurState& s = picblur_block;

    // The head of a page's widget list is not one of the table's rows; the first row comes right
    // after it. For picblur that row is the picture.
    auto* preview = static_cast<GuiPictureDesc*>(picblur_pages[1].widgets->next->descriptor);
    // The refresh points the preview at the served slot's thumbnail and renders that (empty)
    // slot into it, leaving the work frame where it was.
    source_page_panel = 1;
    source_page_slot[1] = 2;
    // A colour other than black in all 4800 pixels, so that the black of an empty slot can be seen
    // to have been drawn.
    std::fill_n(reinterpret_cast<uint32_t*>(picblur_thumbs[2].pixels), 80 * 60, 0xABCDEFu);
    // Rendering into a thumbnail has to point the work frame elsewhere for a while; the saved
    // pointer shows that it is put back.
    uint32_t* const work = frame_current;
    preview->refresh(preview);
    EXPECT_EQ(preview->picture, &picblur_thumbs[2]);
    EXPECT_EQ(frame_current, work);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(picblur_thumbs[2].pixels)[0], 0u);
    EXPECT_NE(preview->countdown, 0) << "the new preview is drawn";

    // (wheel, x, y, entry after) from entry 0 of bank 0: steps stay in the bank and need the
    // pointer over the 80 x 60 preview.
    const int32_t wheel_cases[][4] = {{1, 10, 10, 1}, {1, 79, 59, 1}, {-1, 0, 0, 0}, {1, 80, 10, 0}, {1, 10, 60, 0}};
    for (const auto& k : wheel_cases) {
        // Every case starts from entry 0, whatever the previous one selected.
        picblur_select(s, 0);
        // The input handler reads the event from these globals and not from arguments, so all four
        // are set before it is called.
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_wheel = k[0];
        gui_mouse_x = k[1];
        gui_mouse_y = k[2];
        // The downward case starts from entry 1 instead, so that ending at 0 shows a real step and
        // not a wheel that was ignored.
        if (k[0] < 0) picblur_select(s, 1);
        preview->input(preview);
        // 79, 59 is the last point inside the preview and still steps; 80 across or 60 down is
        // just outside and leaves entry 0.
        EXPECT_EQ(s.pic, k[3]) << k[0] << " at " << k[1] << "," << k[2];
    }
    // Entry 1 is the last of its bank. The button must stop there although entry 2 exists, and the
    // step back shows that the buttons do work.
    picblur_select(s, 1);
    page_press(picblur_pages[0], "prev|next", 1);
    EXPECT_EQ(s.pic, 1) << "entry 2 lies in another bank";
    page_press(picblur_pages[0], "prev|next", 0);
    EXPECT_EQ(s.pic, 0);
}

TEST_F(PicturePagesTest, GenetronDrawsTheCrossOnlyOnTheCrossPads) {
    open("genetron");
    // Only the three cross pads draw the centre cross.
    int crosses = 0;
    // The page has eight pads. Each comparison adds 1 when the pad's background is the cross and 0
    // when it is not.
    for (GuiWidget* w = genetron_pages[0].widgets; w; w = w->next)
        if (w->type == X) crosses += static_cast<GuiXyPadDesc*>(w->descriptor)->background == page_pad_cross;
    EXPECT_EQ(crosses, 3);
}

TEST_F(PicturePagesTest, LumatronPagesCopyTheFirstSharedColour) {
    open("lumatron");
    LumatronState& s = lumatron_block;
    // Zeroed first, so the white that follows must have been written by the button.
    s.col_r = s.col_g = s.col_b = 0;
    page_press(lumatron_pages[0], "col");
    // No test hook is set yet, and the copy gives white: 3 * 255 = 765.
    EXPECT_EQ(s.col_r + s.col_g + s.col_b, 3 * 255);
    picture_shared_colour = pink;
    // The second page's button, acting on the same block as the first page's.
    page_press(lumatron_pages[1], "col");
    EXPECT_EQ(s.col_r, 201) << "the first colour, counted from 1";
    EXPECT_EQ(s.col_g, 20);
}

TEST_F(PicturePagesTest, MkschmTypeButtonsWrapSetTheTilesAndRestartTheDrift) {
    open("mkschm");
    MkschmState& s = mkschm_block;
    // A clock value that cannot be confused with the 0 given to start_time before each press.
    time_now.store(5000);
    // (type before, button, type after, whether v1..v3 become the tiles' 256, 4, 3)
    const int32_t cases[][4] = {{0, 0, 6, 1}, {6, 1, 0, 0}, {5, 1, 6, 1}, {2, 0, 1, 0}};
    // Seven types, 0 to 6, in a round: back from 0 gives 6 and on from 6 gives 0. Arriving at 6
    // from either side loads the tiles' values, while arriving at 0 or 1 keeps the old ones.
    for (const auto& k : cases) {
        s.type = k[0];
        // 9 differs from 256, 4 and 3, so the fields show whether the button wrote them.
        s.v1 = s.v2 = s.v3 = 9;
        s.start_time = 0;
        page_press(mkschm_pages[0], "fx--|fx++", k[1]);
        EXPECT_EQ(s.type, k[2]) << k[0];
        // The left side is true when all three values match. For the cases marked 0 it is enough
        // that one of them differs.
        EXPECT_EQ(s.v1 == 256 && s.v2 == 4 && s.v3 == 3, k[3] == 1) << k[0];
        // The drift restarts at each change of type, including those that leave v1 to v3 alone.
        EXPECT_EQ(s.start_time, 5000);
    }
    // The clock is a global, so it is set back for whatever runs next.
    time_now.store(0);
}

// The choice widget's entries and its getter and setter.
std::vector<std::string> choice_entries(GuiWindow& page, GuiChoiceDesc** found) {
    // Reads the texts in order from the items that belong to the widget's descriptor. When the
    // page has no choice widget the result is empty and the caller's pointer is left as it was,
    // which is why the caller starts it at null.
    std::vector<std::string> texts;
    for (GuiWidget* w = page.widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_CHOICE) {
            auto* d = static_cast<GuiChoiceDesc*>(w->descriptor);
            for (int32_t i = 0; i < d->count; ++i) texts.push_back(gui_items_of<GuiTextItem>(d)[i].text);
            *found = d;
        }
    return texts;
}

// Finds the first message callback on the page, or null. Tests call it directly to play the part
// of a refresh without running the GUI.
GuiMsgFnDesc* frame_callback(GuiWindow& page) {
    for (GuiWidget* w = page.widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_MSG_FN) return static_cast<GuiMsgFnDesc*>(w->descriptor);
    return nullptr;
}

TEST_F(PicturePagesTest, SourceAndRenderPagesShowTheSlotThumbnailAndTheirChoice) {
    open("source");
    GuiChoiceDesc* choice = nullptr;
    EXPECT_EQ(choice_entries(source_pages[0], &choice), (std::vector<std::string>{"src1", "src2", "src3", "src4"}));
    ASSERT_NE(choice, nullptr);
    // The choice row in the table has no bound field, so its value passes through this pair of
    // functions; the test checks both the block and the way back.
    choice->setter(2);
    EXPECT_EQ(source_block.source, 2);
    EXPECT_EQ(choice->getter(), 2);

    // The source's thumbnail is rendered once per build; the render source's on every refresh.
    source_page_panel = 1;
    // The page served is the second, for slot 3, so thumbnail 3 is the one to watch.
    source_page_slot[1] = 3;
    GuiMsgFnDesc* frame = frame_callback(source_pages[1]);
    ASSERT_NE(frame, nullptr);
    // One bit is set, so the callback asks for the refresh message and no other.
    EXPECT_EQ(frame->mask, 1 << GUI_MSG_REFRESH);
    // Two steps from the head: the first row is the frame callback and the second the picture.
    auto* preview = static_cast<GuiPictureDesc*>(source_pages[1].widgets->next->next->descriptor);
    auto* first = reinterpret_cast<uint32_t*>(source_thumbs[3].pixels);
    // A mark in the first pixel: it turns black if the thumbnail is rendered and survives if it is
    // not.
    first[0] = 0x777777;
    uint32_t* const work = frame_current;
    // The first refresh does two things: it points the preview at the slot's thumbnail and, as
    // that is not fresh, renders it and sets the flag.
    frame->callback(GUI_MSG_REFRESH);
    EXPECT_EQ(preview->picture, &source_thumbs[3]);
    EXPECT_EQ(first[0], 0u) << "an empty slot renders black";
    EXPECT_EQ(source_thumbs_fresh[3], 1);
    // Marked again after the flag is set, so the next refresh must leave the pixel alone.
    first[0] = 0x777777;
    frame->callback(GUI_MSG_REFRESH);
    EXPECT_EQ(first[0], 0x777777u) << "a fresh thumbnail is not rendered again";
    EXPECT_EQ(frame_current, work);

    // This takes down the source pages and frees their thumbnails, so first and preview must not
    // be used from here on. It also zeroes panel and slots, which are therefore set again.
    open("render");
    source_page_panel = 1;
    source_page_slot[1] = 3;
    EXPECT_EQ(choice_entries(render_pages[0], &choice), (std::vector<std::string>{"mixer2", "output"}));
    choice->setter(1);
    // This choice lands in the global store_point, where the source page's choice went into its
    // state block.
    EXPECT_EQ(store_point, 1);
    // Sets the global back to 0 as well as testing the way down.
    choice->setter(0);
    EXPECT_EQ(choice->getter(), 0);
    auto* render_first = reinterpret_cast<uint32_t*>(render_thumbs[3].pixels);
    // The mark is renewed before each refresh and has to be gone after both. A thumbnail kept as
    // fresh, as on the source page, would fail on the second pass.
    for (int refresh = 0; refresh < 2; ++refresh) {
        render_first[0] = 0x777777;
        frame_callback(render_pages[1])->callback(GUI_MSG_REFRESH);
        EXPECT_EQ(render_first[0], 0u) << refresh;
    }
}

TEST_F(PicturePagesTest, ShifterPagesResetTheShiftsAndShowTheSlotFrame) {
    open("shifter");
    ShifterState& s = shifter_block;
    for (const Picture& p : shifter_page_pictures) EXPECT_EQ(p.width, 80);
    // The caption must equal the row's label character for character. The bars part it into three
    // buttons, numbered from 0.
    const char* reset = "~165~~135~rst~134~|~165~~135~r~134~|~165~~135~r~134~";
    // (button, shift_x after, shift_y after) from 5, 7.
    const int32_t cases[][3] = {{0, 0, 0}, {1, 0, 7}, {2, 5, 0}};
    // Button 0 clears both shifts, 1 clears shift_x and 2 clears shift_y. The unequal starts 5 and
    // 7 would show a mix-up of the two fields.
    for (const auto& k : cases) {
        s.shift_x = 5;
        s.shift_y = 7;
        page_press(shifter_pages[0], reset, k[0]);
        EXPECT_EQ(s.shift_x, k[1]) << k[0];
        EXPECT_EQ(s.shift_y, k[2]) << k[0];
    }
    // The picture of the page served shows the slot's last frame.
    std::vector<uint32_t> slot_frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
    // Slot 1 takes its last frame from channel buffer 1. A frame of one colour is lent to it, so
    // the reduced picture has that colour wherever it is sampled.
    uint32_t* const saved = channel_buffers[1];
    channel_buffers[1] = slot_frame.data();
    source_page_panel = 1;
    source_page_slot[1] = 1;
    frame_callback(shifter_pages[1])->callback(GUI_MSG_REFRESH);
    // Put back before the checks, so the global does not keep pointing at a local vector and the
    // teardown finds the buffer it knows.
    channel_buffers[1] = saved;
    // The mask drops the top byte, so the check covers the three colour bytes.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(shifter_page_pictures[1].pixels)[0] & 0xFFFFFFu, 0xABCDEFu);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(shifter_page_pictures[0].pixels)[0], 0u) << "the other page's picture";
}

TEST_F(PicturePagesTest, AlfapicPagesBindBothLayersAndTheirButtons) {
    open("alfapic");
    AlfapicState& s = alfapic_block;
    // Just the first page is read; the table test already holds the second page against it.
    const std::vector<PageRow> rows = page_rows(alfapic_pages[0]);
    // Field, label and range of the rows that differ between the layers or are easy to confuse.
    struct Want {
        const void* field;
        const char* label;
        int32_t min, max;
    };
    // Pairs such as yy1 with 8192 and yy2 with 4096 are listed because a row copied from one layer
    // to the other would look right apart from its limit.
    const Want wants[] = {
        {&s.yy1, "y", -8192, 8192},     {&s.yy2, "y", -4096, 4096},    {&s.xx1e, "X", -4096, 4096},
        {&s.yy1e, "Y", -8192, 8192},    {&s.time1_dur, "I", 0, 120000}, {&s.time2_still, "S", 0, 20000},
        {&s.time2_fade, "E", 0, 20000}, {&s.x1add, "", 0, 512},         {&s.y2addt, "y+", 0, 50000},
        {&s.roto2_angle, "ra", 0, 1024}, {&s.roto1_scale, "sc", 0, 1024}, {&s.level, "xf", 0, 255},
        {&s.alfa2, "a", 0, 255},        {&s.x2, "0..1024", 0, 1024},
    };
    // Rows are found by the address of their field, not by label, since labels repeat between the
    // layers.
    for (const Want& w : wants) {
        int found = 0;
        for (const PageRow& r : rows)
            if (r.bound == w.field) {
                ++found;
                EXPECT_EQ(r.label, w.label);
                EXPECT_EQ(r.min, w.min) << w.label;
                EXPECT_EQ(r.max, w.max) << w.label;
            }
        // Exactly one: none means that the field cannot be edited, and two that a row of the other
        // layer is bound to it by mistake.
        EXPECT_EQ(found, 1) << w.label;
    }
    int toggles = 0;
    for (const PageRow& r : rows) toggles += r.type == T;
    // Three shared toggles and three for each of two layers: 3 + 2 * 3 = 9.
    EXPECT_EQ(toggles, 9) << "cb, sm, blend and on, rot, lin per layer";

    // All six path fields of the second layer get a value, so a field the button misses stays
    // visible in the check below.
    s.xx2 = s.yy2 = s.xx2s = s.yy2s = s.xx2e = s.yy2e = 9;
    s.xx1 = 3;
    int pairs = 0;
    // The counter moves on button rows alone, because the type is tested first. Its value 1 picks
    // the second button row, and the argument 0 is that row's first button.
    for (GuiWidget* w = alfapic_pages[0].widgets; w; w = w->next)
        if (w->type == B && pairs++ == 1) static_cast<GuiButtonRowDesc*>(w->descriptor)->callback(0);
    // Joined with OR, the six fields give 0 just when every one of them is 0.
    EXPECT_EQ(s.xx2 | s.yy2 | s.xx2s | s.yy2s | s.xx2e | s.yy2e, 0);
    EXPECT_EQ(s.xx1, 3) << "the other layer keeps its path";
    time_now.store(777);
    // Called directly, without looking for the button on the page; the start time must take the
    // clock's present value.
    alfapic_gui_action(0, 1);
    EXPECT_EQ(s.time1_start, 777);
    time_now.store(0);
}

TEST_F(PicturePagesTest, OrvekPagesEditTheSceneAndRestartTheClock) {
    open("orvek");
    OrvekState& s = orvek_block;
    // The first row has no bound field in the table. Its value goes through a getter and a setter,
    // which are tried here in both directions.
    const auto* fx = static_cast<GuiGetIntDesc*>(orvek_page.widgets->next->descriptor);
    fx->setter(5);
    EXPECT_EQ(s.fx, 5);
    EXPECT_EQ(fx->getter(), 5);
    time_now.store(4321);
    // Set apart from the clock's 4321, so the press must be what makes them equal.
    s.origin = 0;
    // Pressed on the second page, while the check reads the block that both pages share.
    ASSERT_TRUE(page_press(orvek_page2, "#09#>r<", 0));
    EXPECT_EQ(s.origin, 4321);
    time_now.store(0);
}
}  // namespace
