// Combo saving: the slot, the grid redraw it asks for, the combo file and its icon, and the
// file read back by the combos loader.
#include "gui/panels/pe_combo_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/slots.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "posteffects/combos.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/core/folder_swap.h"
#include "tests/small_mount.h"

namespace {
namespace fs = std::filesystem;

// A fixed stamp makes the file names predictable, and every save in a test gets the same one, so a
// second save has to find another name for itself.
const char* const STAMP = "191226-061500";
std::string stamp_now() { return STAMP; }

// The cells asked for, in order. Tests compare the whole vector, so an extra redraw fails as
// surely as a missing one.
std::vector<int32_t> grid_requests;
int field_redraws = 0;
void record_grid(int32_t cell) { grid_requests.push_back(cell); }
void record_fields() { ++field_redraws; }

// The lines of a set as the module writes them.
std::vector<std::string> set_lines(PosteffectParams& set) {
    // The lines go through the module's own writer, so two sets can be compared by what would
    // reach a file and not by their raw bytes. The lambda captures nothing and gets the vector
    // back through the context pointer.
    std::vector<std::string> lines;
    ModuleCall call;
    call.state = &set;
    call.save_context = &lines;
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    posteffects_save(&call);
    return lines;
}

// Looks for a part of a line, and only in the 64 most recent lines of the log.
bool log_has(const std::string& text) {
    for (const std::string& line : log_recent_text(64))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The module started on a screen of its own in an empty working folder, with a frame whose
// every pixel differs and the fields and hooks of the combo page.
class ComboSaveTest : public ::testing::Test {
protected:
    // Taken when the fixture is built, before SetUp moves into the test folder, so it holds the
    // folder the process started in.
    fs::path previous = fs::current_path();
    // The process id keeps test programs that run side by side out of each other's folders.
    fs::path folder = fs::temp_directory_path() / ("velmora_combo_save_" + std::to_string(::getpid()));

    void SetUp() override { start(640, 480); }
    // The hooks and the channel are globals that outlive the fixture, so they are put back here
    // for the next test. The working folder is left before it is removed.
    void TearDown() override {
        posteffects_reset_for_test();
        combo_grid_redraw_fn = nullptr;
        combo_fields_redraw_fn = nullptr;
        combo_save_stamp_fn = timestamp_text;
        pe_gui_channel = 0;
        fs::current_path(previous);
        fs::remove_all(folder);
        core_reset_for_test();  // the engine frames the module took
    }

    // Gives a fresh module, screen and folder. SetUp calls it once, and tests that need several
    // clean runs or another screen size call it again, so it first undoes what an earlier call
    // left. It returns void because the ASSERT macros need that.
    void start(int32_t width, int32_t height) {
        // On a repeated call the process still stands in the test folder, so it steps out before
        // the folder is deleted and made anew.
        fs::current_path(previous);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);  // before the start, which loads the combos of the folder
        posteffects_reset_for_test();
        core_reset_for_test();
        screen_width = width;
        screen_height = height;
        ASSERT_TRUE(frame_buffers_alloc());
        posteffects_install_hooks();
        ASSERT_TRUE(posteffects_init());
        // The colour is bits 8 to 31 of the index times a large odd number, under a full alpha
        // byte: pixel 0 is ff000000 and pixel 1 is ff9e3779. With neighbours this far apart, an
        // icon cut one pixel off shows up as wrong.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            frame_output[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8 & 0xffffff);
        posteffects_defaults(0);
        // Emptied after the module has started, so a test counts only the redraws its own steps
        // ask for.
        grid_requests.clear();
        field_redraws = 0;
        combo_grid_redraw_fn = record_grid;
        combo_fields_redraw_fn = record_fields;
        combo_save_stamp_fn = stamp_now;
        pe_gui_channel = 0;
        // With the pointer at 0,0 the icon is the top left block of the frame, unless a test moves
        // it.
        input_event.pointer_x = input_event.pointer_y = 0;
    }

    // The first `n` slots taken.
    void fill_slots(int n) {
        // Each taken slot gets a parameter block too, as a saved combo has. After n slots the
        // first free one is n, which is where the tests expect the next save.
        for (int s = 0; s < n; ++s) {
            ASSERT_TRUE(alloc_mem(&combo_slots[s].params, sizeof(PosteffectParams), true));
            combo_slots[s].used = 1;
        }
    }

    // Goes through the name field as typing would, so tests can also check what the save leaves in
    // it. A name longer than the field is cut.
    void save(const char* name) {
        std::snprintf(combo_name_text, sizeof combo_name_text, "%s", name);
        combo_save();
    }

    // The path on disk, relative to the working folder and with forward slashes. The log shows the
    // same file with backslashes, so tests spell that form out themselves.
    static std::string disk(const std::string& file) { return "dat/velmora/combos/" + file; }
    static std::vector<std::string> file_lines(const std::string& file) {
        // Binary mode hands over the CR LF pairs as they stand.
        std::ifstream in(disk(file), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        std::vector<std::string> lines;
        // After the loop this is the position behind the last CR LF. For "a\r\nb\r\n" it goes 0,
        // 3, 6 and ends at the text's size; a last line without its ending would leave it short. A
        // file that can't be opened gives no lines and passes that check, so callers test the
        // number of lines before they index.
        size_t at = 0;
        for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        EXPECT_EQ(at, text.size()) << "every line ends in CR LF";
        return lines;
    }
};

TEST_F(ComboSaveTest, FileStartsWithItsFourLinesThenTheSlotsParameters) {
    // Slots 0 to 2 are taken, so the combo lands in slot 3, and the same 3 must stand in the
    // $combo_pos line.
    fill_slots(3);
    pe_edit_block.blur_size = 7;
    save("ab,c9-x~");
    ComboSlot& c = combo_slots[3];
    ASSERT_EQ(c.used, 1);
    EXPECT_STREQ(c.name, "AB C9-X~") << "letters upper-cased, the comma a blank, the rest kept";
    ASSERT_NE(c.params, nullptr);
    EXPECT_EQ(c.params->blur_size, 7);

    const std::vector<std::string> lines = file_lines(std::string("velm-") + STAMP + ".cmb");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "$combo_name,AB C9-X~");
    EXPECT_EQ(lines[1], "$combo_desc,");
    EXPECT_EQ(lines[2], "$combo_pos,3");
    EXPECT_EQ(lines[3], std::string("$combo_icon,velm-") + STAMP + ".tga");
    // From the fifth line on, the file must be just what the module writes for the edited set,
    // with nothing added or left out.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), set_lines(pe_edit_block));
    EXPECT_TRUE(fs::exists(disk(std::string("velm-") + STAMP + ".tga")));
    EXPECT_TRUE(log_has(std::string("> COMBO SAVE < dat\\velmora\\combos\\velm-") + STAMP + ".cmb"));
    // A finished save empties both text fields and asks once for them to be redrawn.
    EXPECT_EQ(combo_name_text[0], '\0');
    EXPECT_EQ(combo_desc_text[0], '\0');
    EXPECT_EQ(field_redraws, 1);
}

TEST_F(ComboSaveTest, GridRedrawsTheNewCellOnItsPageOrSwitchesToThePage) {
    // The new combo takes slot 57. A page holds 50 cells, so that is page 1, cell 7.
    fill_slots(57);
    pe_gui_channel = 2;
    // Each layer keeps its own page, and pe_gui_channel picks the layer. Layer 2 already shows
    // page 1, so redrawing the one cell is enough.
    combo_autochange[2].page = 1;
    save("one");
    EXPECT_EQ(grid_requests, std::vector<int32_t>{7});
    EXPECT_EQ(combo_page_get(), 1);

    // Slot 57 free again for the second save, its first copy given back.
    free_mem(combo_slots[57].params, sizeof(PosteffectParams), true);
    // Both the pointer and the flag are cleared, which makes 57 the first free slot again.
    combo_slots[57].params = nullptr;
    combo_slots[57].used = 0;
    // The layer now shows page 0, where slot 57 isn't visible, so the save must switch to page 1
    // and ask for the whole grid.
    combo_autochange[2].page = 0;
    grid_requests.clear();
    save("two");
    EXPECT_EQ(grid_requests, std::vector<int32_t>{COMBO_GRID_FULL});
    EXPECT_EQ(combo_page_get(), 1);
    EXPECT_EQ(combo_autochange[0].page, 0) << "only the edited layer's page";

    grid_requests.clear();
    // Setting a page asks for the full redraw by itself. Page 8 is the last: with 50 cells a page
    // it holds slots 400 to 449.
    combo_page_set(8);
    EXPECT_EQ(combo_autochange[2].page, 8);
    EXPECT_EQ(grid_requests, std::vector<int32_t>{COMBO_GRID_FULL});
}

TEST_F(ComboSaveTest, IconIsTheBlockAtTheMouseKeptInsideTheFrame) {
    struct Case {
        int32_t width, height, mouse_x, mouse_y, x, y;
    };
    // The block's corner is the pointer, held between 0 and the frame size less 64 x 24. At 640 x
    // 480 the pointer 620,470 gives 576,456, since 640 - 64 = 576 and 480 - 24 = 456. Each axis is
    // held on its own: 1250,5 on 1280 x 720 moves x to 1216 and leaves y at 5.
    const Case cases[] = {
        {640, 480, 10, 20, 10, 20},     {640, 480, 620, 470, 576, 456}, {640, 360, 600, 350, 576, 336},
        {1280, 720, 1000, 700, 1000, 696}, {1280, 720, 1250, 5, 1216, 5}, {1280, 720, -9, -4, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " mouse " + std::to_string(k.mouse_x) +
                     "," + std::to_string(k.mouse_y));
        // A new start for each case gives a frame of the case's size and a free slot 0, and
        // removes the earlier file of the same stamp.
        start(k.width, k.height);
        input_event.pointer_x = k.mouse_x;
        input_event.pointer_y = k.mouse_y;
        save("icon");
        ASSERT_EQ(combo_slots[0].used, 1);
        ASSERT_EQ(combo_slots[1].used, 0) << "the folder starts empty";
        const Picture& icon = combo_slots[0].icon;
        ASSERT_EQ(icon.width, 64);
        ASSERT_EQ(icon.height, 24);
        ASSERT_NE(icon.pixels, nullptr);
        Picture written;
        // The picture loader takes the path without the leading dat folder.
        ASSERT_EQ(load_picture((std::string("velmora\\combos\\velm-") + STAMP + ".tga").c_str(), written, -1, -1), 0);
        ASSERT_EQ(written.width, 64);
        ASSERT_EQ(written.height, 24);
        const uint32_t* got = reinterpret_cast<const uint32_t*>(icon.pixels);
        const uint32_t* file = reinterpret_cast<const uint32_t*>(written.pixels);
        // Differences are counted and checked once after the loops, so a shifted icon gives one
        // failure and not up to 1536.
        int wrong = 0, wrong_file = 0;
        for (int32_t row = 0; row < 24; ++row)
            for (int32_t col = 0; col < 64; ++col) {
                const uint32_t want = frame_output[size_t(k.y + row) * size_t(k.width) + size_t(k.x + col)];
                // The icon in memory must match in all 32 bits. The file is a 24-bit picture with
                // no alpha of its own, so only its colour bits are compared.
                wrong += got[row * 64 + col] != want;
                wrong_file += (file[row * 64 + col] & 0xffffff) != (want & 0xffffff);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrong_file, 0);
        free_picture(written);
    }
}

TEST_F(ComboSaveTest, LoaderReadsTheSavedFileBackIntoEqualParameters) {
    fill_slots(3);
    pe_edit_block.blur_size = 4;
    pe_edit_block.pos_x = 33;
    pe_edit_block.pos_y = 21;
    input_event.pointer_x = 100;
    input_event.pointer_y = 50;
    save("Round");
    // The loader always sets a stored combo's zoom switch to 100 (on, as the default 1 is).
    PosteffectParams expected = *combo_slots[3].params;
    expected.zoom = 100;
    const std::vector<std::string> saved = set_lines(expected);
    // The pixels are copied out now because combos_clear empties the slots before the loaded icon
    // can be compared.
    std::vector<uint32_t> icon(64 * 24);
    std::memcpy(icon.data(), combo_slots[3].icon.pixels, icon.size() * 4);

    combos_clear();
    combos_load();
    const ComboSlot& c = combo_slots[3];
    ASSERT_EQ(c.used, 1);
    // The three slots filled by hand have no files, so they don't come back. The saved combo still
    // returns to slot 3 and not to the first free one, because its $combo_pos line says so.
    EXPECT_EQ(combo_count, 1);
    EXPECT_STREQ(c.name, "ROUND");
    ASSERT_NE(c.params, nullptr);
    // All the lines are compared, so a parameter the loader drops or alters shows up even if the
    // test never set it.
    EXPECT_EQ(set_lines(*c.params), saved);
    EXPECT_EQ(c.params->blur_size, 4);
    ASSERT_EQ(c.icon.width, 64);
    ASSERT_NE(c.icon.pixels, nullptr);
    const uint32_t* loaded = reinterpret_cast<const uint32_t*>(c.icon.pixels);
    int wrong = 0;
    for (size_t i = 0; i < icon.size(); ++i) wrong += (loaded[i] & 0xffffff) != (icon[i] & 0xffffff);
    EXPECT_EQ(wrong, 0) << "the slot's own icon, not the stand-in";
}

// A combo whose overlay picture is a file whose name holds bytes outside plain text (as a
// folder listing gives them: a control byte, an escape, a tab, a Latin-1 letter) is read back by
// the loader with that very picture: no file the combo save writes is refused as no combo's text.
TEST_F(ComboSaveTest, AComboNamingAPictureWhoseFileNameHoldsAnyByteIsReadBackWithThatPicture) {
    img_cache_reset_for_test();
    // The cache is handed the addresses of these pictures, so they are static, and the cache is
    // reset at the end of the test.
    static Picture pictures[5];
    // A hex escape runs on for as long as hex digits follow. Here the bracket and the dot end the
    // two escapes, so the names hold just the one byte meant.
    const char* const names[] = {"pics\\first.tga", "pics\\bell\a.tga", "pics\\\x1b[1mbold.tga",
                                 "pics\\tab\tbed.tga", "pics\\caf\xe9.tga"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(img_cache_add(&pictures[i], names[i], "test"), 1) << i;
    pe_picture_list_refresh();
    // Index 0 belongs to the plain name and is left out, so a loaded set whose picture number is
    // merely zero can't match.
    for (int k = 1; k < 5; ++k) {
        SCOPED_TRACE(names[k]);
        pe_edit_block.overlay_pic = k;
        save("Pic");
        combos_clear();
        combos_load();
        // Earlier combos stay on disk and are read back each time, so pass k saves into slot k - 1
        // and then finds k combos.
        const ComboSlot& c = combo_slots[k - 1];
        ASSERT_EQ(c.used, 1);
        EXPECT_EQ(combo_count, k);
        ASSERT_NE(c.params, nullptr);
        EXPECT_EQ(c.params->overlay_pic, k);
    }
    img_cache_reset_for_test();
}

TEST_F(ComboSaveTest, SavesWithinOneSecondLeaveTwoFilesEachWithItsOwnIcon) {
    input_event.pointer_x = 0;
    save("first");
    input_event.pointer_x = 300;
    save("second");
    // Both saves ask for the same stamp, so the second gets 001 behind it, for the combo and its
    // icon alike.
    const std::string plain = std::string("velm-") + STAMP, numbered = plain + "001";
    const std::vector<std::string> a = file_lines(plain + ".cmb"), b = file_lines(numbered + ".cmb");
    ASSERT_GE(a.size(), 4u);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(a[0], "$combo_name,FIRST");
    EXPECT_EQ(a[3], "$combo_icon," + plain + ".tga");
    EXPECT_EQ(b[0], "$combo_name,SECOND");
    EXPECT_EQ(b[2], "$combo_pos,1");
    EXPECT_EQ(b[3], "$combo_icon," + numbered + ".tga");

    combos_clear();
    combos_load();
    ASSERT_EQ(combo_slots[0].used, 1);
    ASSERT_EQ(combo_slots[1].used, 1);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(combo_slots[s].icon.width, 64);
        const uint32_t* icon = reinterpret_cast<const uint32_t*>(combo_slots[s].icon.pixels);
        // The pointer was at x 0 and then x 300 in row 0, so the first pixel of each icon tells
        // whose picture the slot got.
        EXPECT_EQ(icon[0] & 0xffffff, frame_output[s == 0 ? 0 : 300] & 0xffffff);
    }
}

// Combo files named alike but for letter case are two combos: the folder's names are read as
// they stand.
TEST_F(ComboSaveTest, CombosThatDifferOnlyInLetterCaseAreBothRead) {
    save("first");
    save("second");
    const std::string plain = std::string("velm-") + STAMP;
    // Only the combo files are renamed. Their icon lines still name the stamped pictures, which
    // stay where they are. The two new names need a file system that tells upper from lower case.
    fs::rename(disk(plain + ".cmb"), disk("TWIN.cmb"));
    fs::rename(disk(plain + "001.cmb"), disk("twin.cmb"));
    combos_clear();
    combos_load();
    EXPECT_EQ(combo_count, 2);
    EXPECT_STREQ(combo_slots[0].name, "FIRST");
    EXPECT_STREQ(combo_slots[1].name, "SECOND");
}

TEST_F(ComboSaveTest, IconLineNamesTheIconWrittenWhenItsPlainNameIsTaken) {
    const std::string plain = std::string("velm-") + STAMP;
    fs::create_directories("dat/velmora/combos");
    // Only the icon's name is taken. The combo file keeps the plain name and the icon gets 001, so
    // the icon line has to carry the name really used and can't be derived from the combo's.
    std::ofstream(disk(plain + ".tga")) << "another combo's icon";
    input_event.pointer_x = 40;
    save("late");
    const std::vector<std::string> lines = file_lines(plain + ".cmb");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], "$combo_icon," + plain + "001.tga");
    std::ifstream old(disk(plain + ".tga"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "another combo's icon");

    combos_clear();
    // With the other icon gone, the pixels checked below can only have come from the numbered file
    // the line names.
    fs::remove(disk(plain + ".tga"));
    combos_load();
    ASSERT_EQ(combo_slots[0].used, 1);
    ASSERT_EQ(combo_slots[0].icon.width, 64);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(combo_slots[0].icon.pixels)[0] & 0xffffff, frame_output[40] & 0xffffff);
}

TEST_F(ComboSaveTest, NothingIsSavedWithoutANameAFreeSlotOrTheParameterCopy) {
    save("");
    EXPECT_EQ(combo_slots[0].used, 0);

    fill_slots(COMBO_SLOTS);
    save("full");
    EXPECT_TRUE(log_has("ERROR (combo_save) >> maximum 450 combos"));
    EXPECT_STREQ(combo_name_text, "full") << "the field keeps its text";
    // Empties the slots again, so that the next save gets past the check for a free one and
    // reaches the parameter copy.
    posteffects_reset_for_test();

    // The next allocation is made to fail, which hits the copy of the parameters. The slot must
    // stay unused and no folder may appear, so the copy has to come before any work on disk.
    alloc_mem_fail_next(1);
    save("nomem");
    EXPECT_EQ(combo_slots[0].used, 0);
    EXPECT_EQ(combo_slots[0].params, nullptr);
    // The message gives the name as typed, not in the upper case a saved slot would hold.
    EXPECT_TRUE(log_has("ERROR (combo_save) >> no memory for combo nomem"));
    EXPECT_FALSE(fs::exists("dat/velmora/combos")) << "no file either";
    EXPECT_TRUE(grid_requests.empty());
}

TEST_F(ComboSaveTest, AFullOrReadOnlyDiskLeavesNoFileAndNoSuccessLine) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallMount combos((folder / "dat/velmora/combos").string());
        // Where the small disk can't be mounted the test is skipped with the reason, not failed.
        if (!combos.ok) GTEST_SKIP() << combos.why;
        // An older combo must survive both failures, so cleaning up after a failed save may remove
        // only that save's own file.
        ASSERT_TRUE(combos.put("velm-old.cmb", "$combo_name,OLD\r\n"));
        ASSERT_TRUE(full ? combos.fill() : combos.read_only());
        // Marks where this save's log lines begin, so the search for a success line doesn't reach
        // back into the first pass.
        const size_t lines_before = log_count();
        save(full ? "full" : "locked");
        const std::string shown = std::string("dat\\velmora\\combos\\velm-") + STAMP + ".cmb";
        // A full disk fails while writing, a read-only one already when creating the file, so the
        // two messages differ in wording as well as in the system's reason.
        EXPECT_TRUE(
            log_has(full ? "ERROR (combo_save) >> can't write " + shown + ": No space left on device"
                         : "ERROR (combo_save) >> can't create " + shown + " file: Read-only file system"));
        bool success = false;
        for (const std::string& line : log_recent_text(log_count() - lines_before))
            success |= line.find("> COMBO SAVE <") != std::string::npos;
        EXPECT_FALSE(success);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(combos.path)) names.push_back(entry.path().filename());
        // A folder listing comes in no set order, so it is sorted before the comparison.
        std::sort(names.begin(), names.end());
        const std::vector<std::string> left = full ? std::vector<std::string>{"filler", "velm-old.cmb"}
                                                   : std::vector<std::string>{"velm-old.cmb"};
        EXPECT_EQ(names, left);
    }
}

// A combo save with the combos folder swapped for a link to an outside folder before any one
// step: the combo and the icon its line names stand whole in the one folder the save opened,
// nothing of them (an empty file, an icon without its combo) in the other, and the files already
// outside keep their bytes.
TEST_F(ComboSaveTest, ACombosFolderSwappedForALinkDuringTheSaveGetsTheComboAndItsIconInOneFolder) {
    const std::string combos = "dat/velmora/combos", plain = std::string("velm-") + STAMP;
    const size_t icon_size = 18 + 64 * 24 * 3;  // a 24-bit TGA of the 64 x 24 icon
    // Pass n makes the swap just before the nth call counted by the helper. The loop has no fixed
    // end: it stops after the first pass in which the save finished before its turn came, so each
    // counted step of the save has been tried.
    for (int at = 1;; ++at) {
        SCOPED_TRACE("the swap before call " + std::to_string(at));
        start(640, 480);  // an empty working folder and free slots
        const fs::path outside = fs::absolute("outside");
        fs::create_directories(combos);
        fs::create_directories(outside);
        // These files bear the very names the save would choose, so a save that lands here must
        // neither overwrite them nor mistake them for its own.
        std::ofstream(outside / (plain + ".cmb")) << "$combo_name,THEIRS\r\n";
        std::ofstream(outside / (plain + ".tga")) << "their icon";
        // Taken once their files stand and before the save runs, as the state to compare against
        // afterwards.
        const std::vector<FolderEntry> outside_before = folder_entries(outside.string());
        folder_swap.folder = combos;
        folder_swap.aside = combos + ".aside";
        folder_swap.outside = outside.string();
        const size_t from = log_count();
        run_with_folder_swap(at, [&] { save("swapped"); });
        const std::string landed = folder_swap_checked(folder.string(), outside_before, from, "velm-");
        // Outside, the plain names are taken, so a save landing there must use 001. In any other
        // folder the plain name is free.
        const std::string own = landed == outside.string() ? plain + "001" : plain;
        // The log decides which outcome is checked: a success line demands both files whole, and
        // its absence demands an error line and no file of the save's.
        if (logged_since(from, "> COMBO SAVE < dat\\velmora\\combos\\" + own + ".cmb")) {
            const std::vector<std::string> mine = {own + ".cmb", own + ".tga"};
            std::vector<std::string> files = mine;
            // In byte order, since the dot sorts before the digit 0.
            if (landed == outside.string())
                files = {plain + ".cmb", plain + ".tga", own + ".cmb", own + ".tga"};
            EXPECT_EQ(folder_swap_files(landed, "velm-"), files);
            std::ifstream in(landed + "/" + own + ".cmb", std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            // rfind with position 0 looks only at the start of the text, so this asks whether the
            // file begins with that line.
            EXPECT_EQ(text.rfind("$combo_name,SWAPPED\r\n", 0), 0u) << text;
            EXPECT_NE(text.find("\r\n$combo_icon," + own + ".tga\r\n"), std::string::npos) << text;
            // An 18-byte header and 1536 pixels of 3 bytes make 4626 bytes; a shorter file would
            // be an icon cut off midway.
            EXPECT_EQ(fs::file_size(landed + "/" + own + ".tga"), icon_size);
        } else {
            EXPECT_TRUE(logged_since(from, "ERROR (combo_save) >> "));
            const std::vector<std::string> theirs =
                landed == outside.string() ? std::vector<std::string>{plain + ".cmb", plain + ".tga"}
                                           : std::vector<std::string>{};
            EXPECT_EQ(folder_swap_files(landed, "velm-"), theirs);
        }
        if (!folder_swap.swapped) break;
    }
}

// A combos folder the save makes, with it or the folder above it swapped for a link once it
// stands, before any one step: nothing is made where the link leads, not even a folder, and the
// combo and its icon stand whole in the folder the save made, or the save fails with the failing
// call's reason.
TEST_F(ComboSaveTest, ACombosFolderTheSaveMakesSwappedForALinkGetsNothingWhereTheLinkLeads) {
    const std::string combos = "dat/velmora/combos", plain = std::string("velm-") + STAMP;
    const size_t icon_size = 18 + 64 * 24 * 3;  // a 24-bit TGA of the 64 x 24 icon
    // The save has to make both folders, so each level is swapped in turn.
    for (const char* swapped : {"dat/velmora", "dat/velmora/combos"}) {
        // Only dat exists at the start, which leaves both lower folders for the save to make.
        // Outside there is a velmora folder with a file but no combos folder, so one made through
        // the link would be noticed.
        const auto reset = [&] {
            start(640, 480);  // an empty working folder and free slots
            fs::create_directories("dat");
            fs::create_directories("outside/velmora");
            std::ofstream("outside/velmora/theirs.cmb") << "$combo_name,THEIRS\r\n";
        };
        const auto save_it = [&] {
            const size_t from = log_count();
            save("swapped");
            return logged_since(from, "> COMBO SAVE < dat\\velmora\\combos\\" + plain + ".cmb");
        };
        const auto check = [&](bool saved, const std::string& landed, size_t from) {
            const std::vector<std::string> files = folder_swap_files(landed, "velm-");
            if (!saved) {
                EXPECT_TRUE(logged_since(from, "ERROR (combo_save) >> "));
                // A missing file as the reason would hide the call that really failed, so the
                // error must not give it.
                EXPECT_FALSE(logged_since(from, "No such file or directory"));
                EXPECT_EQ(files, std::vector<std::string>{});
                return;
            }
            // The inner parentheses keep the comma between the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(files, (std::vector<std::string>{plain + ".cmb", plain + ".tga"}));
            std::ifstream in(landed + "/" + plain + ".cmb", std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(text.rfind("$combo_name,SWAPPED\r\n", 0), 0u) << text;
            EXPECT_NE(text.find("\r\n$combo_icon," + plain + ".tga\r\n"), std::string::npos) << text;
            EXPECT_EQ(fs::file_size(landed + "/" + plain + ".tga"), icon_size);
        };
        folder_swap_making(folder.string(), swapped, combos, fs::absolute("outside").string(), "velm-", reset,
                           save_it, check);
    }
}

TEST_F(ComboSaveTest, UncreatableFileKeepsTheSlotAndWritesNothing) {
    fs::create_directories("dat");
    std::ofstream("dat/velmora") << "a file where the folder belongs";
    save("kept");
    // Unlike a failed parameter copy, a failed file leaves the combo in its slot for this run, and
    // the name field is emptied as after a good save.
    EXPECT_EQ(combo_slots[0].used, 1);
    EXPECT_STREQ(combo_slots[0].name, "KEPT");
    EXPECT_TRUE(log_has(std::string("ERROR (combo_save) >> can't create dat\\velmora\\combos\\velm-") +
                        STAMP + ".cmb file: the folder dat/velmora is a file"));
    EXPECT_TRUE(log_has("can't make the folder dat/velmora: a file stands there"));
    EXPECT_EQ(combo_name_text[0], '\0');

    // Joined to the combos path, the name enters velm-x and climbs four levels: to combos,
    // velmora, dat and then the working folder. out.cmb would thus land in the working folder; the
    // folders one level below and above it are checked as well.
    combo_save_stamp_fn = [] { return std::string("x\\..\\..\\..\\out"); };
    // With the blocking file gone, only the name itself can keep this save from writing.
    fs::remove("dat/velmora");
    save("outside");
    // Slot 0 still holds the combo from the first half, so this one takes slot 1, again without a
    // file.
    EXPECT_EQ(combo_slots[1].used, 1);
    EXPECT_FALSE(fs::exists("out.cmb"));
    EXPECT_FALSE(fs::exists("dat/out.cmb"));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "out.cmb"));
}
}  // namespace
