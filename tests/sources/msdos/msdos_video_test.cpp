// The emulated PC's text screen, teletype, key hand-over, its loader and the source itself
// with our BIOS.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/msdos/msdos.h"
#include "sources/msdos/msdos_bios.h"
#include "tests/sources/msdos/msdos_fixture.h"

namespace {
namespace fs = std::filesystem;
using MsdosVideoTest = MsdosMachine;

// Drives the emulated PC through its registers, hooks, key buffer and source messages, then reads
// the results from emulated memory and drawn frames. A text cell is two bytes, character then
// attribute, 80 cells to a row. The loader tests write `bios` and `hd.img` into a working folder
// of their own, reset or send MSG_LOAD, and only then run the machine. The screen size is shared
// by the whole process, so tests that draw save it first and put it back at the end.
uint8_t screen_char(int row, int col) { return msdos_mem[MSDOS_SCREEN + 2 * (row * 80 + col)]; }
uint8_t screen_attr(int row, int col) { return msdos_mem[MSDOS_SCREEN + 2 * (row * 80 + col) + 1]; }
// INT 10h function 0Eh without running any code: byte register 1 is AH and 0 is AL, and the hook
// is called directly.
void teletype(uint8_t ch) {
    msdos_reg8(1) = 0x0E, msdos_reg8(0) = ch;
    msdos_video_hook();
}
// Function 02h takes the row in DH (byte register 5) and the column in DL (4). Nothing is clipped
// here, so a test can place the cursor off the screen.
void set_cursor(uint8_t row, uint8_t col) {
    msdos_reg8(1) = 0x02, msdos_reg8(5) = row, msdos_reg8(4) = col;
    msdos_video_hook();
}

TEST_F(MsdosVideoTest, TeletypeScrollsAtTheLastCellAndHandlesControlCodes) {
    // Row 1 is marked so that the scroll shows: after one step up its letters must stand in row 0.
    for (int col = 0; col < 80; ++col) msdos_mem[MSDOS_SCREEN + 2 * (1 * 80 + col)] = 'B';
    set_cursor(24, 79);
    teletype('Z');
    EXPECT_EQ(screen_char(23, 79), 'Z') << "the last cell moved up one row";
    EXPECT_EQ(screen_char(0, 5), 'B');
    for (int col = 0; col < 80; ++col) {
        EXPECT_EQ(screen_char(24, col), 0x20);
        EXPECT_EQ(screen_attr(24, col), 0x07);
    }
    EXPECT_EQ(msdos_cursor_row, 24);
    EXPECT_EQ(msdos_cursor_col, 0);

    set_cursor(3, 0);
    // Cell 240 is row 3, column 0 (3 * 80). A backspace there has no column to go back to, yet it
    // still blanks the character and leaves the attribute 0x4E alone.
    msdos_mem[MSDOS_SCREEN + 2 * 240] = 'x', msdos_mem[MSDOS_SCREEN + 2 * 240 + 1] = 0x4E;
    teletype(8);
    EXPECT_EQ(screen_char(3, 0), 0x20);
    EXPECT_EQ(screen_attr(3, 0), 0x4E);
    EXPECT_EQ(msdos_cursor_col, 0);

    // TAB adds 4 with no wrap, so 78 becomes 82. The next letter goes to cell 5 * 80 + 82 = 482,
    // which is row 6, column 2.
    set_cursor(5, 78);
    teletype(9);
    EXPECT_EQ(msdos_cursor_col, 82);
    teletype('T');
    EXPECT_EQ(screen_char(6, 2), 'T');
    EXPECT_EQ(msdos_cursor_col, 3);

    teletype(13), teletype(10);
    EXPECT_EQ(msdos_cursor_col, 0);
    EXPECT_EQ(msdos_cursor_row, 6) << "the TAB moved the column on, not the row";
    teletype(7);  // other control codes change nothing
    EXPECT_EQ(msdos_cursor_col, 0);

    // Row 30 starts at cell 2400, past the 2000 visible ones. A scroll would have carried the
    // earlier 'Z' from row 23 to row 22, so finding it in place shows that none happened.
    set_cursor(30, 0);
    teletype('Q');
    EXPECT_EQ(msdos_mem[MSDOS_SCREEN + 2 * 30 * 80], 'Q') << "below the screen, never scrolled";
    EXPECT_EQ(msdos_cursor_row, 30);
    EXPECT_EQ(screen_char(23, 79), 'Z');
}

TEST_F(MsdosVideoTest, CellsDrawInTheCgaColoursWithTheCursorBar) {
    const int32_t w0 = screen_width, h0 = screen_height;
    screen_width = 1280, screen_height = 720;
    // The fill colour is one the screen does not draw, so a pixel that still has it was never
    // written.
    std::vector<uint32_t> frame(size_t(1280) * 720, 0x123456);
    // Attribute 0x1F is foreground 15 on background 1. The full block shows only the foreground
    // and the space further on only the background, so one pixel in the middle of a 16 x 28 cell
    // is enough to check either.
    msdos_mem[MSDOS_SCREEN] = 0xDB, msdos_mem[MSDOS_SCREEN + 1] = 0x1F;  // full block, white on blue
    msdos_mem[MSDOS_SCREEN + 2] = 0xDB, msdos_mem[MSDOS_SCREEN + 3] = 0x8F;
    msdos_mem[MSDOS_SCREEN + 4] = ' ', msdos_mem[MSDOS_SCREEN + 5] = 0x1F;
    set_cursor(1, 0);
    msdos_draw_screen(frame.data());
    auto px = [&](int x, int y) { return frame[size_t(y) * 1280 + x] & 0xFFFFFF; };
    EXPECT_EQ(px(8, 10), 0xFFFFFFu);
    EXPECT_EQ(px(16 + 8, 10), 0xFFFFFFu) << "bit 7 of the attribute is ignored";
    EXPECT_EQ(px(32 + 8, 10), 0x0000AAu);
    EXPECT_EQ(px(48 + 8, 10), 0x000000u);
    EXPECT_EQ(px(5, 28 + 27), 0xC0C0C0u) << "the cursor bar at the foot of its cell";
    EXPECT_EQ(px(1, 28 + 27), 0x000000u);
    EXPECT_EQ(px(1279, 719), 0x123456u) << "the cells end at 1281 x 701";
    screen_width = w0, screen_height = h0;
}

TEST_F(MsdosVideoTest, KeysTakeTheCtrlRuleAndWaitInOrder) {
    // The arguments are character, scan code, Ctrl and Alt. The expected Ctrl codes fit a
    // subtraction in one byte: 0x61 - 0x60 = 1, 0x5B - 0x40 = 0x1B, and 0 - 0x40 wraps to 0xC0.
    EXPECT_EQ(msdos_key_input('a', 0, 1, 0), 1);
    EXPECT_EQ(msdos_key_input('[', 0, 1, 0), 0x1B);
    EXPECT_EQ(msdos_key_input(0, 0x1D, 1, 0), 0xC0) << "the Ctrl key's own press";
    msdos_key_input('x', 0, 0, 1);
    msdos_key_input(0, 0x48, 0, 0);
    // Alt travels as bit 17 beside the character, and a key without a character carries its scan
    // code in the high byte, so 0x48 becomes 0x4800.
    const uint32_t expected[] = {0x01, 0x1B, 0xC0 /* its scan code dropped */, 0x20000u | 'x', 0x4800};
    for (uint32_t want : expected) {
        uint32_t key = 0;
        ASSERT_TRUE(msdos_key_take(key));
        EXPECT_EQ(key, want);
    }
    uint32_t none;
    EXPECT_FALSE(msdos_key_take(none));
}

// A full buffer drops the key, counts it and says so once until a key is taken again.
TEST_F(MsdosVideoTest, AFullKeyboardBufferDropsAndCountsWithOneLine) {
    // Counts matching lines among the last 64 of the log. The test compares against a count taken
    // at its start, so lines left by earlier tests do not matter.
    auto full_lines = [] {
        int n = 0;
        for (const std::string& line : log_recent_text(64)) n += line.find("ms-dos: keyboard buffer full") != std::string::npos;
        return n;
    };
    const int lines0 = full_lines();
    for (uint32_t k = 0; k < MSDOS_KEY_BUFFER; ++k) EXPECT_TRUE(msdos_key_push('a' + k));
    // Three refused keys raise the dropped count by three but log only one line.
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(msdos_key_push('z'));
    EXPECT_EQ(msdos_keys_waiting(), MSDOS_KEY_BUFFER);
    EXPECT_EQ(msdos_keys_dropped(), 3u);
    EXPECT_EQ(full_lines(), lines0 + 1);
    uint32_t key = 0;
    ASSERT_TRUE(msdos_key_take(key));
    EXPECT_EQ(key, uint32_t('a')) << "the oldest key first";
    // One take frees one slot, so 'y' fits and the next 'z' does not. The take also rearms the
    // message, which is why a second line appears, while the dropped count runs on to 4.
    EXPECT_TRUE(msdos_key_push('y'));
    EXPECT_FALSE(msdos_key_push('z'));
    EXPECT_EQ(msdos_keys_dropped(), 4u);
    EXPECT_EQ(full_lines(), lines0 + 2);
    // Starts at 1 because 'a' has already been taken. 'y' must come out last, behind all the older
    // keys.
    for (uint32_t k = 1; k < MSDOS_KEY_BUFFER; ++k) {
        ASSERT_TRUE(msdos_key_take(key));
        EXPECT_EQ(key, 'a' + k);
    }
    ASSERT_TRUE(msdos_key_take(key));
    EXPECT_EQ(key, uint32_t('y'));
}

// The loader from files in a folder of the test's own.
class MsdosResetTest : public MsdosMachine {
protected:
    // The loader finds its files by bare name in the current folder, so the test moves into a
    // fresh one. The process id in its name keeps test processes running at the same time apart.
    void SetUp() override {
        MsdosMachine::SetUp();
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("msdos-reset-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    // Leaves the folder before deleting it, so the process is not left with a current folder that
    // no longer exists.
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
        MsdosMachine::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next reset reads it. An existing file is replaced.
    static void file(const char* name, size_t size, uint8_t fill) {
        std::ofstream(name, std::ios::binary) << std::string(size, char(fill));
    }
    fs::path old_, dir_;
};

TEST_F(MsdosResetTest, TheDiskSizeGoesToCxAxInSectors) {
    const struct {
        long size;
        // Whole sectors of 512 bytes, rounded down: 1000 bytes give 1. Size -1 stands for no file
        // and gives 0. The last size gives 0x10001 sectors, more than AX can hold, so AX = 1 and
        // CX = 1.
        uint32_t sectors;
    } disks[] = {{1474560, 2880}, {1000, 1}, {-1, 0}, {0x2000000 + 512, 0x10001}};
    for (const auto& d : disks) {
        SCOPED_TRACE(d.size);
        // Removed on each round, or the case without a disk would find the file of the case
        // before.
        fs::remove("hd.img");
        if (d.size >= 0) file("hd.img", size_t(d.size), 0);
        msdos_reset();
        EXPECT_EQ(msdos_reg(R_AX) | uint32_t(msdos_reg(R_CX)) << 16, d.sectors);
    }
}

TEST_F(MsdosResetTest, AShortBiosFillsItsBytesAndStopsTheMachineAMissingOneToo) {
    // A known pattern under the image shows where the loader stops: bytes 0 to 99 change and byte
    // 100 keeps 0xAA.
    for (uint32_t i = 0; i < 0x200; ++i) msdos_mem[MSDOS_BIOS + i] = 0xAA;
    file("bios", 100, 0x11);
    msdos_reset();
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(msdos_mem[MSDOS_BIOS + i], 0x11) << i;
    EXPECT_EQ(msdos_mem[MSDOS_BIOS + 100], 0xAA);
    EXPECT_TRUE(msdos_stopped) << "its table addresses lie outside the memory";
    const uint16_t ip = msdos_cpu.ip;
    // On a stopped machine a run must execute nothing, so IP stays where the reset left it.
    msdos_cpu_run();
    EXPECT_EQ(msdos_cpu.ip, ip);

    fs::remove("bios");
    // An image of zero length stops the machine as well.
    file("bios", 0, 0);
    msdos_reset();
    EXPECT_TRUE(msdos_stopped);
}

TEST_F(MsdosResetTest, AResetInMidRunKeepsTheRegistersButCsIpDlAxCx) {
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::ofstream("bios", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    // Each register gets its own value, so a mix-up between two would show. DX becomes 0x3333, and
    // clearing DL alone leaves 0x33 in DH.
    for (int r = 0; r < 12; ++r) msdos_set_reg(r, uint16_t(0x1111 * (r + 1)));
    set_flag(FL_DF, 1);
    msdos_mem[MSDOS_SCREEN + 10] = 'q';
    msdos_reset();
    EXPECT_FALSE(msdos_stopped);
    EXPECT_EQ(msdos_reg(R_CS), 0xF000);
    EXPECT_EQ(msdos_cpu.ip, 0x100);
    EXPECT_EQ(msdos_reg8(4), 0);
    EXPECT_EQ(msdos_reg8(5), 0x33) << "DH stays";
    // AX and CX are zero because this folder has no `hd.img`, so the disk counts 0 sectors.
    EXPECT_EQ(msdos_reg(R_AX), 0);
    EXPECT_EQ(msdos_reg(R_CX), 0);
    for (int r : {R_BX, R_SP, R_BP, R_SI, R_DI, R_ES, R_SS, R_DS}) EXPECT_EQ(msdos_reg(r), uint16_t(0x1111 * (r + 1)));
    EXPECT_EQ(flag_byte(FL_DF), 1);
    EXPECT_EQ(msdos_mem[MSDOS_SCREEN + 10], 0) << "the screen is cleared";
}

TEST_F(MsdosResetTest, OurBiosPrintsItsBannerInTheFirstFrameAndEchoesKeys) {
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::ofstream("bios", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    const int32_t w0 = screen_width, h0 = screen_height;
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(1280) * 720);
    ModuleCall call{};
    uint32_t* fp = frame.data();
    // The source takes the frame through a pointer to a pointer, so `fp` has to outlive the calls
    // that render.
    call.frame = &fp;
    msdos_source(MSG_LOAD, &call);
    EXPECT_EQ(call.state_size, 1);
    // Key capture is checked after this message and ends with MSG_CLOSE.
    msdos_source(MSG_DEFAULTS, &call);
    EXPECT_TRUE(msdos_capturing());
    msdos_source(MSG_RENDER, &call);
    std::string row0;
    for (int c = 0; c < 22; ++c) row0 += char(screen_char(0, c));
    EXPECT_EQ(row0, "Velmora PC monitor 1.0");
    EXPECT_EQ(screen_attr(0, 0), 0x1F);
    // White glyph ink somewhere in the first cell, blue behind it.
    int white = 0, blue = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 16; ++x) white += (frame[y * 1280 + x] & 0xFFFFFF) == 0xFFFFFF, blue += (frame[y * 1280 + x] & 0xFFFFFF) == 0xAA;
    EXPECT_GT(white, 20);
    EXPECT_GT(blue, 100);
    // The cursor is noted before any key is sent, since that is where the echo must begin. A frame
    // is rendered after each key to give the BIOS time to read and print it.
    const uint8_t row = msdos_cursor_row, col = msdos_cursor_col;
    msdos_key_input('h', 0, 0, 0);
    msdos_source(MSG_RENDER, &call);
    msdos_key_input('i', 0, 0, 0);
    msdos_source(MSG_RENDER, &call);
    EXPECT_EQ(screen_char(row, col), 'h');
    EXPECT_EQ(screen_char(row, col + 1), 'i');
    msdos_source(MSG_CLOSE, &call);
    EXPECT_FALSE(msdos_capturing());
    screen_width = w0, screen_height = h0;
}
}  // namespace

namespace {
TEST_F(MsdosResetTest, ThePageHasOneResetButtonThatStartsTheBiosAgain) {
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::ofstream("bios", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    ModuleCall call{};
    msdos_source(MSG_LOAD, &call);
    msdos_source(MSG_GUI, &call);
    ASSERT_NE(call.gui_page, nullptr);
    EXPECT_STREQ(call.gui_page->title, "MS-DOS");
    int buttons = 0;
    GuiButtonDesc* reset = nullptr;
    // Keeps the last button found. The check for exactly one button makes that the right one, and
    // it stops the test before `reset` could be used while null.
    for (GuiWidget* w = call.gui_page->widgets; w; w = w->next)
        if (w->type == GUI_WIDGET_BUTTON) ++buttons, reset = static_cast<GuiButtonDesc*>(w->descriptor);
    ASSERT_EQ(buttons, 1);
    EXPECT_STREQ(reset->label, "reset");
    // Mid-run, the button's press starts F000:0100 again over a blank screen.
    {
        // The braces let go of the lock before the callback is called. A std::mutex cannot be
        // taken twice by one thread, so a callback that locks it would hang if called inside.
        std::lock_guard<std::mutex> hold(msdos_lock);
        msdos_cpu_run();
    }
    // The banner must be there before the press, otherwise the empty cell found afterwards would
    // prove nothing.
    ASSERT_EQ(screen_char(0, 0), 'V');
    reset->callback();
    EXPECT_EQ(msdos_cpu.ip, 0x100);
    EXPECT_EQ(screen_char(0, 0), 0);
    {
        std::lock_guard<std::mutex> hold(msdos_lock);
        msdos_cpu_run();
    }
    EXPECT_EQ(screen_char(0, 0), 'V') << "the banner again";
}

// A test program as the BIOS image, through the loader and the source's frames: a word stored
// at B800:FFFF puts its high byte ('W') in the first cell, 64h after a CMP that sets ZF jumps
// over the store of 'X' as JZ does on the 8086, and a HLT loop prints one dot for each tick
// that wakes it: 16 a frame.
TEST_F(MsdosResetTest, ATestProgramShowsTheWrapTheJumpAndOneDotATick) {
    // Vectors 8 and 10h (at 0x20 and 0x40) lead to a bare IRET, so a tick only wakes HLT and
    // returns. The word at FFFF puts 00 in the segment's last byte and 57h, 'W', at offset 0. The
    // operand 06 after 64h skips exactly the six bytes that would store 'X'. The final jump goes
    // back 8 bytes to the HLT, not to the STI before it.
    const std::vector<uint8_t> program = {
        0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00, 0x7C,  // cli; ax = ds = ss = 0; sp = 7C00
        0xC6, 0x06, 0x00, 0x06, 0xCF,                                // 0000:0600 = iret
        0xC7, 0x06, 0x20, 0x00, 0x00, 0x06, 0xA3, 0x22, 0x00,        // interrupt 8 to it
        0xC7, 0x06, 0x40, 0x00, 0x00, 0x06, 0xA3, 0x42, 0x00,        // interrupt 10h to it
        0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x31, 0xFF,                    // es = B800; di = 0
        0xB9, 0xD0, 0x07, 0xB8, 0x20, 0x07, 0xFC, 0xF3, 0xAB,        // rep stosw 2000 blanks, grey on black
        0x26, 0xC7, 0x06, 0xFF, 0xFF, 0x00, 0x57,                    // mov word [es:ffff], 5700h
        0x26, 0xC6, 0x06, 0x02, 0x00, 'J',                           // mov byte [es:0002], 'J'
        0x39, 0xC0, 0x64, 0x06,                                      // cmp ax, ax; 64h 06h
        0x26, 0xC6, 0x06, 0x02, 0x00, 'X',                           // mov byte [es:0002], 'X'
        0xB4, 0x02, 0xBA, 0x00, 0x01, 0xCD, 0x10,                    // cursor to row 1
        0xFB, 0xF4, 0xB8, 0x2E, 0x0E, 0xCD, 0x10, 0xEB, 0xF8,        // sti; idle: hlt; print '.'; jmp idle
    };
    // A short file would stop the machine, as an earlier test shows, so the program is wrapped in
    // a full image and the check after loading confirms that it runs.
    const std::vector<uint8_t> image = msdos_bios::compose_image(program);
    std::ofstream("bios", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    const int32_t w0 = screen_width, h0 = screen_height;
    screen_width = 1280, screen_height = 720;
    std::vector<uint32_t> frame(size_t(1280) * 720);
    ModuleCall call{};
    uint32_t* fp = frame.data();
    call.frame = &fp;
    msdos_source(MSG_LOAD, &call);
    ASSERT_FALSE(msdos_stopped);
    // Counts pixels in 0xAAAAAA, the grey of attribute 07 that the program gave every cell.
    auto inked = [&](int row, int col) {
        int n = 0;
        for (int y = 28 * row; y < 28 * row + 28; ++y)
            for (int x = 16 * col; x < 16 * col + 16; ++x) n += (frame[size_t(y) * 1280 + x] & 0xFFFFFF) == 0xAAAAAA;
        return n;
    };
    // Counts an unbroken run from column 0, so a missing dot ends the count early instead of being
    // hidden by later ones.
    auto dots = [] {
        int n = 0;
        while (n < 80 && screen_char(1, n) == '.') ++n;
        return n;
    };
    // The second frame shows that ticks carry on at the same rate: dots fill columns 0 to 15, then
    // 0 to 31, still within one row.
    for (int frames = 1; frames <= 2; ++frames) {
        SCOPED_TRACE(frames);
        msdos_source(MSG_RENDER, &call);
        EXPECT_EQ(screen_char(0, 0), 'W');
        EXPECT_EQ(screen_char(0, 1), 'J');
        EXPECT_EQ(dots(), 16 * frames);
        EXPECT_EQ(screen_char(1, 16 * frames), ' ');
        EXPECT_GT(inked(0, 0), 20) << "the W drawn";
        EXPECT_GT(inked(1, 16 * frames - 1), 0) << "the last dot drawn";
        // The cursor rests in this cell, but its bar is drawn in 0xC0C0C0 and so does not count as
        // ink.
        EXPECT_EQ(inked(1, 16 * frames), 0);
    }
    screen_width = w0, screen_height = h0;
}

// The source's first frame at 1280 x 720 from our BIOS: the memory image under the text
// screen, pinned by its checksum (FNV-1a over the pixels).
TEST_F(MsdosResetTest, TheFirstFrameAt1280x720MatchesItsGolden) {
    const std::vector<uint8_t>& image = msdos_built_bios();
    std::ofstream("bios", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
    // 32768 zero bytes are 64 sectors. The disk's size reaches the registers on reset, so it is
    // fixed here along with everything else the run starts from.
    std::ofstream("hd.img", std::ios::binary) << std::string(32768, '\0');
    const int32_t w0 = screen_width, h0 = screen_height;
    screen_width = 1280, screen_height = 720;
    // The picture shows memory, so whatever was left there would change the checksum. Clearing has
    // to come before the reset, which loads the BIOS.
    msdos_clear_machine();
    std::vector<uint32_t> frame(size_t(1280) * 720, 0xFFFFFFFF);
    msdos_reset();
    msdos_render(frame.data());
    uint64_t hash = 1469598103934665603ull;
    // Each step takes a whole 32-bit pixel, top byte included, and not single bytes, so the result
    // differs from a bytewise FNV-1a. The order of pixels counts too, and the product wraps at 64
    // bits.
    for (uint32_t p : frame) hash = (hash ^ p) * 1099511628211ull;
    screen_width = w0, screen_height = h0;
    EXPECT_EQ(hash, 0x50ae0593bdca3009ull) << std::hex << hash;
}
}  // namespace
