// The GIF maker: selection, fixed box, capture into the GIF writer, loop counts, delays, saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control/commands.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "core/slots.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/gif.h"
#include "data/picture.h"
#include "tests/core/folder_swap.h"
#include "tests/core/module_fixture.h"
#include "tests/small_mount.h"
#include "tools/gifmaker.h"

namespace {
constexpr int W = 160, H = 120;

class GifMakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(W, H);
        frame_buffer_alloc(&output);
        frame_output = output;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) output[y * W + x] = uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40;
        // In the left SOURCE window's TOOL tab, the tool slot the TOOL view renders.
        source_slots[SLOT_TOOL].module = MODULE_ROW_GIFMAKER;
        source_page_panel = 0;
        source_page_slot[0] = SLOT_TOOL;
        ModuleCall load;
        gifmaker_tool(MSG_LOAD, &load);
        ASSERT_EQ(load.tool_flag, 1);
        defaults();
        frame.assign(size_t(W) * H, 0);
    }
    void TearDown() override {
        gifmaker_reset_for_test();
        source_slots[SLOT_TOOL].module = source_slots[SLOT_TOOL + 1].module = -1;
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
        frame_output = nullptr;
        frame_buffer_free(&output);
        engine_test_reset();
    }
    void defaults() {
        ModuleCall call;
        gifmaker_tool(MSG_DEFAULTS, &call);
        st = gifmaker_state;
    }
    void send(int message, InputEvent* in = nullptr) {
        uint32_t* f = frame.data();
        ModuleCall call;
        call.state = &st;
        call.frame = &f;
        call.input = in;
        call.slot = SLOT_TOOL;
        gifmaker_tool(message, &call);
    }
    void drag(int x1, int y1, int x2, int y2) {
        InputEvent in{};
        in.event_type = INPUT_MOUSE;
        in.button0 = 1;
        in.pointer_x = x1;
        in.pointer_y = y1;
        send(MSG_INPUT, &in);
        in.pointer_x = x2;
        in.pointer_y = y2;
        send(MSG_INPUT, &in);
        in.button0 = 0;
        send(MSG_INPUT, &in);
    }
    // Graphic control delays and the loop count of the GIF being built.
    static std::vector<int> delays() {
        std::vector<int> out;
        const GifRecord* r = gif_writer.gif;
        for (int i = 0; r && i < r->block_count; ++i) {
            const GifExtensionBlock* e = r->blocks[i]->extension;
            if (r->blocks[i]->kind == 33 && e && e->label == 249 && e->count > 0)
                out.push_back(e->subblocks[0]->data[1] | e->subblocks[0]->data[2] << 8);
        }
        return out;
    }
    static int loop() {
        const GifRecord* r = gif_writer.gif;
        for (int i = 0; r && i < r->block_count; ++i) {
            const GifExtensionBlock* e = r->blocks[i]->extension;
            if (r->blocks[i]->kind == 33 && e && e->label == 255 && e->count > 1)
                return e->subblocks[1]->data[1] | e->subblocks[1]->data[2] << 8;
        }
        return -1;
    }

    uint32_t* output = nullptr;
    std::vector<uint32_t> frame;
    GifMakerState st{};
};

TEST_F(GifMakerTest, DraggedSelectionCapturesTheInclusiveRectangleEitherWay) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        defaults();
        if (reverse)
            drag(40, 20, 100, 50);
        else
            drag(100, 50, 40, 20);
        st.add_request = 1;
        send(MSG_RENDER);
        EXPECT_EQ(st.capture_left, 40);
        EXPECT_EQ(st.capture_top, 20);
        EXPECT_EQ(st.capture_width, 61);
        EXPECT_EQ(st.capture_height, 31);
        ASSERT_NE(gif_writer.gif, nullptr);
        EXPECT_EQ(gif_writer.width, 61);
        EXPECT_EQ(gif_writer.height, 31);
        // A later change of the selection leaves the GIF's size.
        drag(0, 0, 10, 10);
        st.add_request = 1;
        send(MSG_RENDER);
        EXPECT_EQ(st.frame_count, 2);
        EXPECT_EQ(gif_writer.width, 61);
        st.reset_request = 1;
        send(MSG_RENDER);
        EXPECT_EQ(st.frame_count, 0);
    }
}

TEST_F(GifMakerTest, AutoSnapAt25FpsAddsFramesAtLeast40MsApartWithDelay4) {
    st.auto_snap = 1;
    const int32_t t0 = st.last_frame_time;
    const struct {
        int32_t at;
        int32_t frames;
    } steps[] = {{10, 0}, {39, 0}, {40, 1}, {60, 1}, {79, 1}, {80, 2}, {200, 3}};
    for (const auto& s : steps) {
        time_real = t0 + s.at;
        send(MSG_RENDER);
        EXPECT_EQ(st.frame_count, s.frames) << s.at;
    }
    EXPECT_EQ(delays(), (std::vector<int>{4, 4, 4}));
    // Without snap delay the frame delay is used.
    st.snap_delay = 0;
    st.frame_delay = 7;
    st.add_request = 1;
    send(MSG_RENDER);
    EXPECT_EQ(delays().back(), 7);
}

TEST_F(GifMakerTest, LoopCounts) {
    const struct {
        uint8_t repeat, endless;
        int32_t count;
        int want;
    } cases[] = {{0, 1, 5, 0}, {1, 1, 5, 65535}, {1, 0, 65536, 0}, {1, 0, 65537, 1}, {1, 0, 3, 3}};
    for (const auto& c : cases) {
        st.reset_request = 1;
        send(MSG_RENDER);
        st.repeat = c.repeat;
        st.endless = c.endless;
        st.repeat_count = c.count;
        st.add_request = 1;
        send(MSG_RENDER);
        EXPECT_EQ(loop(), c.want) << int(c.repeat) << int(c.endless) << " " << c.count;
    }
}

// The fixed box keeps its size; one that would cross an edge jumps to the near edge. A size
// below 1 gives a box of one pixel, of which no frame is taken.
TEST_F(GifMakerTest, FixedBox) {
    const struct {
        int32_t fix_w, press_x;
        int32_t want_start, want_end;
    } cases[] = {{150, 100, 0, 149}, {50, 100, 100, 149}, {50, 120, 0, 49}, {-20, 30, 30, 30}, {0, 159, 159, 159}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fix_w);
        defaults();
        st.fix_dim = 1;
        st.fix_width = c.fix_w;
        st.fix_height = 10;
        drag(c.press_x, 5, c.press_x, 5);
        send(MSG_TICK);
        EXPECT_EQ(st.start_x, c.want_start);
        EXPECT_EQ(st.end_x, c.want_end);
        st.reset_request = 1;
        send(MSG_RENDER);
        st.add_request = 1;
        send(MSG_RENDER);
        if (c.fix_w < GIFMAKER_MIN_SIDE) {
            // A box one pixel wide is no GIF: the frame is refused, and the page says why.
            EXPECT_EQ(st.frame_count, 0);
            EXPECT_NE(std::string(gifmaker_save_status()).find("too small"), std::string::npos);
            continue;
        }
        EXPECT_GE(st.capture_left, 0);
        EXPECT_LE(st.capture_left + st.capture_width, W);
        EXPECT_GE(st.capture_width, 1);
    }
    // Fix dim off: the box's size follows the selection.
    defaults();
    drag(10, 10, 29, 39);
    send(MSG_TICK);
    EXPECT_EQ(st.fix_width, 20);
    EXPECT_EQ(st.fix_height, 30);
}

TEST_F(GifMakerTest, ConfiguredFixedSizeCentresTheBox) {
    engine_test_reset(640, 480);
    frame_output = nullptr;
    ini_add_line("gifmaker_fixdim");
    ini_add_line("gifmaker_wid=500");
    ModuleCall call;
    gifmaker_tool(MSG_DEFAULTS, &call);
    EXPECT_EQ(gifmaker_state.fix_dim, 1);
    EXPECT_EQ(gifmaker_state.fix_width, 500);
    EXPECT_EQ(gifmaker_state.fix_height, 479);  // 512 held below the screen
    EXPECT_EQ(gifmaker_state.start_x, 70);
    // A press at x 300 with the 500-wide box: 0..499.
    st = gifmaker_state;
    InputEvent in{};
    in.event_type = INPUT_MOUSE;
    in.button0 = 1;
    in.pointer_x = 300;
    in.pointer_y = 0;
    std::vector<uint32_t> big(640 * 480);
    uint32_t* f = big.data();
    ModuleCall c2;
    c2.state = &st;
    c2.input = &in;
    c2.frame = &f;
    gifmaker_tool(MSG_INPUT, &c2);
    gifmaker_tool(MSG_TICK, &c2);
    EXPECT_EQ(st.start_x, 0);
    EXPECT_EQ(st.end_x, 499);
}

TEST_F(GifMakerTest, SavesReadBackAndTwoInOneSecondLeaveTwoFiles) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gifmaker_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "snap");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    drag(10, 10, 41, 25);
    for (int i = 0; i < 3; ++i) {
        st.add_request = 1;
        send(MSG_RENDER);
    }
    st.save_request = 1;
    send(MSG_RENDER);
    st.save_request = 1;
    send(MSG_RENDER);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "snap")) files.push_back(e.path());
    EXPECT_EQ(files.size(), 2u);
    for (const auto& p : files) {
        GifRecord* r = gif_open(p.string().c_str());
        ASSERT_NE(r, nullptr) << p;
        int32_t count = 0;
        Picture** frames = gif_to_frames(&count, r);
        ASSERT_EQ(count, 3);
        ASSERT_EQ(frames[0]->width, 32);
        ASSERT_EQ(frames[0]->height, 16);
        // The quantizer's error: each channel within 40 of the output.
        const auto* px = reinterpret_cast<const uint32_t*>(frames[2]->pixels);
        for (int y = 0; y < 16; y += 5)
            for (int x = 0; x < 32; x += 7) {
                const uint32_t want = output[(10 + y) * W + 10 + x], got = px[y * 32 + x];
                for (int s : {0, 8, 16})
                    EXPECT_NEAR(int(got >> s & 255), int(want >> s & 255), 40) << x << "," << y;
            }
        gif_frames_free(frames, count);
        gif_record_free(r);
    }
    EXPECT_NE(std::string(gifmaker_save_status()).find("saved"), std::string::npos);
    // No snap folder: the save makes it.
    std::filesystem::remove_all(dir / "snap");
    st.save_request = 1;
    send(MSG_RENDER);
    EXPECT_NE(std::string(gifmaker_save_status()).find("saved"), std::string::npos);
    EXPECT_FALSE(std::filesystem::is_empty(dir / "snap"));
    // A file in the folder's place: the failure is logged and shown.
    std::filesystem::remove_all(dir / "snap");
    std::ofstream(dir / "snap") << "not a folder";
    st.save_request = 1;
    send(MSG_RENDER);
    EXPECT_NE(std::string(gifmaker_save_status()).find("save failed"), std::string::npos);
    EXPECT_EQ(st.save_request, 0);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// The configuration hands the snap folder over in lower case: a folder with capitals, relative
// or absolute, is found on disk, and a successful save logs no refusal.
TEST_F(GifMakerTest, ASnapFolderWithCapitalsIsFoundAndItsSaveLogsNoRefusal) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("GifMaker_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Shots" / "Loops");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const auto lower = [](std::string text) {
        for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return text;
    };
    for (const std::string& configured : {std::string("shots\\loops"), lower((dir / "Shots" / "Loops").string())}) {
        SCOPED_TRACE(configured);
        ini_clear_for_test();
        ini_add_line(("snap_dir=" + configured).c_str());
        engine_folders.snap_dir = ini_get_str("snap_dir");
        ASSERT_EQ(engine_folders.snap_dir, configured);
        const size_t lines = log_count();
        st.reset_request = 1;
        send(MSG_RENDER);
        st.add_request = 1;
        send(MSG_RENDER);
        st.save_request = 1;
        send(MSG_RENDER);
        EXPECT_NE(std::string(gifmaker_save_status()).find("saved"), std::string::npos) << gifmaker_save_status();
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir / "Shots" / "Loops")) files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        GifRecord* r = gif_open(files[0].string().c_str());
        EXPECT_NE(r, nullptr);
        gif_record_free(r);
        std::filesystem::remove(files[0]);
        for (const std::string& line : log_recent_text(log_count() - lines))
            EXPECT_EQ(line.find("refused"), std::string::npos) << line;
    }
    ini_clear_for_test();
    engine_folders.snap_dir.clear();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// Output of a shell command, read whole as bytes.
std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[65536];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) out.append(block, got);
        pclose(pipe);
    }
    return out;
}

// Ten recorded frames saved as a file that other programs read: FFmpeg counts ten frames, and
// FFmpeg's and ImageMagick's pictures of the last one match the capture within the
// quantizer's error.
TEST_F(GifMakerTest, SavedFileReadsAsTenFramesInOtherPrograms) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gifmaker_tools_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "snap");
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    constexpr int CW = 48, CH = 20;
    drag(20, 30, 20 + CW - 1, 30 + CH - 1);
    for (int i = 0; i < 10; ++i) {
        st.add_request = 1;
        send(MSG_RENDER);
    }
    st.save_request = 1;
    send(MSG_RENDER);
    std::filesystem::current_path(old);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "snap")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string gif = "'" + files[0].string() + "'";

    EXPECT_EQ(command_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                             "stream=nb_read_frames,width,height -of csv=p=0 " + gif),
              std::to_string(CW) + "," + std::to_string(CH) + ",10\n");
    const struct {
        const char* reader;
        std::string command;
    } readers[] = {
        {"FFmpeg", "ffmpeg -v error -i " + gif + " -f rawvideo -pix_fmt rgb24 -"},
        {"ImageMagick", "/usr/bin/convert " + gif + " -coalesce rgb:-"},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const std::string rgb = command_output(r.command);
        ASSERT_EQ(rgb.size(), size_t(CW) * CH * 3 * 10);
        const size_t last = size_t(CW) * CH * 3 * 9;
        for (int y = 0; y < CH; y += 3)
            for (int x = 0; x < CW; x += 5) {
                const uint32_t want = output[(30 + y) * W + 20 + x];
                const size_t at = last + (size_t(y) * CW + size_t(x)) * 3;
                EXPECT_NEAR(int(uint8_t(rgb[at])), int(want >> 16 & 255), 40) << x << "," << y;
                EXPECT_NEAR(int(uint8_t(rgb[at + 1])), int(want >> 8 & 255), 40) << x << "," << y;
                EXPECT_NEAR(int(uint8_t(rgb[at + 2])), int(want & 255), 40) << x << "," << y;
            }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(GifMakerTest, ResetServedBeforeAnAddOfTheSameFrame) {
    st.add_request = 1;
    st.reset_request = 1;
    send(MSG_RENDER);
    EXPECT_EQ(st.frame_count, 0);
    EXPECT_EQ(st.add_request, 0);
    // The overlay shows the output with the amber outline at the selection's corner.
    drag(20, 20, 60, 60);
    send(MSG_RENDER);
    EXPECT_NE(frame[40 * W + 40], 0u);
    EXPECT_EQ(frame[40 * W + 40], output[40 * W + 40]);
    EXPECT_NE(frame[20 * W + 40], output[20 * W + 40]);
}

// The lines logged since `from` that hold `part`.
int logged(size_t from, const std::string& part) {
    int n = 0;
    for (const std::string& line : log_recent_text(log_count() - from)) n += line.find(part) != std::string::npos;
    return n;
}

TEST_F(GifMakerTest, ButtonsOutsideTheToolViewSayWhyAndAskNothing) {
    const struct {
        int item;
        const char* name;
        uint8_t GifMakerState::*request;
    } buttons[] = {{0, "create", &GifMakerState::reset_request},
                   {1, "add frame", &GifMakerState::add_request},
                   {2, "save", &GifMakerState::save_request},
                   {3, "erase", &GifMakerState::reset_request}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        gifmaker_state = GifMakerState{};
        screen_mode = 2;  // MIX A in the preview: the tool slot is not rendered
        const size_t before = log_count();
        gifmaker_button(b.item);
        EXPECT_EQ(gifmaker_state.*b.request, 0);
        EXPECT_EQ(logged(before, "\"" + std::string(b.name) + "\" needs the TOOL view"), 1);
        EXPECT_EQ(std::string(gifmaker_status(gifmaker_state)).rfind(std::string(b.name) + " needs the TOOL view", 0),
                  0u)
            << gifmaker_status(gifmaker_state);
        screen_mode = 8;  // the TOOL view
        gifmaker_button(b.item);
        EXPECT_EQ(gifmaker_state.*b.request, 1);
    }
    screen_mode = 0;
}

// The steps of a GIF (create, add frame three times, save) in the TOOL view from the GIF maker's
// page in the left SOURCE window's TOOL tab, or in the right one's, with or without the GIF
// maker in the left tab too. The TOOL view renders the left tab's tool slot only, and the
// right page works on its own slot's state: there it says why it does nothing.
TEST_F(GifMakerTest, OnlyTheLeftToolTabsPageMakesAGifTheRightOneSaysWhy) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gifmaker_tabs_" + std::to_string(getpid()));
    const std::filesystem::path old = std::filesystem::current_path();
    const struct {
        const char* tabs;
        int32_t panel;        // the page pressed: 0 the left window's, 1 the right one's
        int32_t left, right;  // the modules of the tool slots "tool" and "tool2"
        bool works;
    } cases[] = {{"the left page", 0, MODULE_ROW_GIFMAKER, -1, true},
                 {"the left page, the right tab holding it too", 0, MODULE_ROW_GIFMAKER, MODULE_ROW_GIFMAKER, true},
                 {"the right page alone", 1, -1, MODULE_ROW_GIFMAKER, false},
                 {"the right page, another tool left", 1, MODULE_ROW_PAINTER_TOOL, MODULE_ROW_GIFMAKER, false},
                 {"the right page, the left tab holding it too", 1, MODULE_ROW_GIFMAKER, MODULE_ROW_GIFMAKER, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        source_slots[SLOT_TOOL].module = c.left;
        source_slots[SLOT_TOOL + 1].module = c.right;
        source_page_slot[0] = SLOT_TOOL;
        source_page_slot[1] = SLOT_TOOL + 1;
        screen_mode = 8;
        gifmaker_state = st;
        const size_t before = log_count();
        for (const int item : {0, 1, 1, 1, 2}) {
            source_page_panel = c.panel;  // the page's own callbacks set it for its events
            gifmaker_button(item);
            // The mixer renders the left tab's slot; its state is the page's only when pressed there.
            source_page_panel = 0;
            if (c.left == MODULE_ROW_GIFMAKER && c.panel == 0) {
                uint32_t* f = frame.data();
                ModuleCall call;
                call.state = &gifmaker_state;
                call.frame = &f;
                call.slot = SLOT_TOOL;
                gifmaker_tool(MSG_RENDER, &call);
            }
        }
        const bool saved = std::filesystem::exists(dir / "snap") && !std::filesystem::is_empty(dir / "snap");
        EXPECT_EQ(saved, c.works);
        EXPECT_EQ(gifmaker_state.frame_count, c.works ? 3 : 0);
        EXPECT_EQ(logged(before, "gifmaker: saved "), c.works ? 1 : 0);
        source_page_panel = c.panel;
        const std::string status = gifmaker_status(gifmaker_state);
        if (c.works) {
            EXPECT_EQ(status.rfind("saved snap/", 0), 0u) << status;
        } else {
            EXPECT_EQ(gifmaker_state.add_request + gifmaker_state.save_request + gifmaker_state.reset_request, 0);
            EXPECT_EQ(logged(before, "\"add frame\" needs the GIF maker in the left SOURCE window's TOOL tab"), 3);
            EXPECT_EQ(logged(before, "\"save\" needs the GIF maker in the left SOURCE window's TOOL tab"), 1);
            EXPECT_EQ(status.rfind("takes no frames here: use the left TOOL tab", 0), 0u) << status;
            EXPECT_EQ(status.size(), 44u);
        }
        source_page_panel = 0;
        std::filesystem::current_path(old);
    }
    std::filesystem::remove_all(dir);
    screen_mode = 0;
}

TEST_F(GifMakerTest, AutoSnapOutsideTheToolViewIsLoggedOnceAndShown) {
    st.auto_snap = 1;
    screen_mode = 0;
    const size_t before = log_count();
    for (int i = 0; i < 3; ++i) send(MSG_TICK);
    EXPECT_EQ(logged(before, "auto snap waits for the TOOL view"), 1);
    EXPECT_EQ(std::string(gifmaker_status(st)).rfind("auto snap waits for the TOOL view", 0), 0u);
    EXPECT_EQ(std::string(gifmaker_status(st)).size(), 44u);  // padded over a longer text
    screen_mode = 8;
    send(MSG_TICK);
    EXPECT_EQ(std::string(gifmaker_status(st)).find("auto snap"), std::string::npos);
    screen_mode = 0;
    send(MSG_TICK);  // waiting again: said again
    EXPECT_EQ(logged(before, "auto snap waits for the TOOL view"), 2);
}

TEST_F(GifMakerTest, ASavedGifIsLoggedWithItsNameAndFrameCount) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gifmaker_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (int i = 0; i < 6; ++i) {
        st.add_request = 1;
        send(MSG_RENDER);
    }
    const size_t before = log_count();
    st.save_request = 1;
    send(MSG_RENDER);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "snap")) files.push_back(e.path().filename());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(logged(before, "gifmaker: saved snap/" + files[0] + ", 6 frames"), 1);
    EXPECT_NE(std::string(gifmaker_status(st)).find(", 6 frames"), std::string::npos);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// A snap folder more than one level deep is made, every folder on its way; one that cannot be
// made, or that stands as a file or refuses writes, saves nothing, and the line and the page say
// why (not that the file's folder is missing).
TEST_F(GifMakerTest, ASnapFolderSeveralLevelsDeepIsMadeAndOneThatCannotBeSaysWhy) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gifmaker_deep_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::ofstream("blocked") << "a file where a folder belongs";
    std::optional<SmallMount> locked;
    locked.emplace((dir / "locked").string());
    if (locked->ok) {
        ASSERT_TRUE(locked->read_only());
    }
    const struct {
        const char* folder;
        const char* reason;  // "" when the GIF is saved
    } cases[] = {
        {"a/b/c", ""},
        {"blocked/b/c", "the folder blocked is a file"},
        {"locked/b/c", "Read-only file system"},
        {"blocked", "the folder blocked is a file"},
        {"locked", "Read-only file system"},
    };
    st.add_request = 1;
    send(MSG_RENDER);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        if (std::string(c.folder).rfind("locked", 0) == 0 && !locked->ok) {
            std::printf("skipped: %s\n", locked->why.c_str());
            continue;
        }
        ini_clear_for_test();
        ini_add_line((std::string("snap_dir=") + c.folder).c_str());
        engine_folders.snap_dir = ini_get_str("snap_dir");
        const size_t before = log_count();
        const uint32_t failures = save_failures();
        st.save_request = 1;
        send(MSG_RENDER);
        if (*c.reason == '\0') {
            EXPECT_EQ(logged(before, std::string("gifmaker: saved ") + c.folder + "/velm-"), 1);
            ASSERT_TRUE(fs::is_directory(c.folder));
            EXPECT_EQ(std::distance(fs::directory_iterator(c.folder), fs::directory_iterator{}), 1);
        } else {
            EXPECT_EQ(logged(before, std::string("gifmaker: saving ") + c.folder + "/velm-"), 1);
            EXPECT_EQ(logged(before, std::string(".gif failed: ") + c.reason), 1);
            EXPECT_EQ(logged(before, "No such file or directory"), 0);
            EXPECT_EQ(std::string(gifmaker_save_status()), std::string("save failed: ") + c.reason);
            EXPECT_EQ(save_failures(), failures + 1);
            if (fs::path(c.folder).has_parent_path()) {
                EXPECT_FALSE(fs::exists(fs::path(c.folder).parent_path()));
            }
        }
    }
    ini_clear_for_test();
    engine_folders.snap_dir.clear();
    locked.reset();
    fs::current_path(old);
    fs::remove_all(dir);
}

// A GIF whose nested folder the save makes, with one of those folders (its own or the one above)
// swapped for a link once it stands, before any one step: nothing is made where the link leads,
// not even a folder, and the GIF stands whole in the folder the save made or the save fails
// with the failing call's reason.
TEST_F(GifMakerTest, AFolderTheSaveMakesSwappedForALinkGetsNothingWhereTheLinkLeads) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gifmaker_swap_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const std::string outside = (dir / "outside").string();
    ini_clear_for_test();
    ini_add_line("snap_dir=shots/mid/deep");
    engine_folders.snap_dir = ini_get_str("snap_dir");
    st.add_request = 1;
    send(MSG_RENDER);
    for (const char* swapped : {"shots/mid", "shots/mid/deep"}) {
        const auto reset = [&] {
            fs::remove_all("shots/mid");
            fs::remove_all(std::string(swapped) + ".aside");
            fs::remove_all(outside);
            fs::create_directories(outside + "/kept");
            std::ofstream(outside + "/kept/theirs.gif") << "theirs";
        };
        const auto save = [&] {
            const size_t from = log_count();
            st.save_request = 1;
            send(MSG_RENDER);
            return logged(from, "gifmaker: saved shots/mid/deep/velm-") == 1;
        };
        const auto check = [&](bool saved, const std::string& landed, size_t from) {
            const std::vector<std::string> files = folder_swap_files(landed, "velm-");
            if (!saved) {
                EXPECT_EQ(logged(from, "gifmaker: saving shots/mid/deep/velm-"), 1);
                EXPECT_EQ(logged(from, "No such file or directory"), 0);
                EXPECT_EQ(files, std::vector<std::string>{});
                return;
            }
            ASSERT_EQ(files.size(), 1u) << landed;
            GifRecord* record = gif_load_file((landed + "/" + files[0]).c_str());
            ASSERT_NE(record, nullptr);
            int32_t count = 0;
            Picture** frames = gif_to_frames(&count, record);
            EXPECT_EQ(count, 1);
            gif_frames_free(frames, count);
            gif_record_free(record);
        };
        folder_swap_making(dir.string(), swapped, "shots/mid/deep", outside, "velm-", reset, save, check);
    }
    ini_clear_for_test();
    engine_folders.snap_dir.clear();
    fs::current_path(old);
    fs::remove_all(dir);
}

// A region too small for a GIF (a click marks one pixel) takes no frame and saves nothing: both
// are refused with a line, on the page too, and the save counts as failed; a 2 x 2 region is
// saved, as Pillow reads it.
TEST_F(GifMakerTest, ARegionTooSmallIsRefusedAndNeverSaved) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gifmaker_small_" + std::to_string(getpid()));
    const std::filesystem::path old = std::filesystem::current_path();
    const struct {
        const char* what;
        int x1, y1, x2, y2;
        const char* size;  // as Pillow reads the saved GIF, "" when nothing may be saved
    } cases[] = {
        {"a click", 60, 40, 60, 40, ""},
        {"one column", 60, 10, 60, 90, ""},
        {"one row, dragged leftwards", 90, 40, 10, 40, ""},
        {"two by two", 61, 41, 60, 40, "2x2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "snap");
        std::filesystem::current_path(dir);
        defaults();
        save_failures_reset_for_test();
        drag(c.x1, c.y1, c.x2, c.y2);
        const size_t before = log_count();
        st.add_request = 1;
        send(MSG_RENDER);
        const bool small = c.size[0] == 0;
        EXPECT_EQ(st.frame_count, small ? 0 : 1);
        EXPECT_EQ(logged(before, "gifmaker: the region "), small ? 1 : 0);
        if (small) {
            EXPECT_NE(std::string(gifmaker_save_status()).find("too small: no frame taken"), std::string::npos);
        }
        st.save_request = 1;
        send(MSG_RENDER);
        EXPECT_EQ(logged(before, "gifmaker: saved "), small ? 0 : 1);
        EXPECT_EQ(logged(before, "gifmaker: nothing saved: the region "), small ? 1 : 0);
        EXPECT_EQ(save_failures(), small ? 1u : 0u);
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir / "snap")) files.push_back(e.path());
        std::filesystem::current_path(old);
        if (small) {
            EXPECT_TRUE(files.empty());
            EXPECT_NE(std::string(gifmaker_status(st)).find("not saved"), std::string::npos);
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        std::string read;
        if (FILE* pipe = popen(("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                "print('%dx%d' % Image.open(sys.argv[1]).size)\" '" + files[0].string() + "'").c_str(),
                               "r")) {
            char line[64];
            while (fgets(line, sizeof line, pipe)) read += line;
            pclose(pipe);
        }
        EXPECT_EQ(read, std::string(c.size) + "\n");
    }
    save_failures_reset_for_test();
    std::filesystem::remove_all(dir);
}

}  // namespace
