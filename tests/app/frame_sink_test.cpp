// Frame sink: numbered TGA files, every-K, an AVI that a player reads, failures that stop
// writing; the headless backend feeding it from the present step.
#include "app/frame_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/gui_window.h"
#include "app/output.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/picture.h"
#include "data/tga.h"
#include "display_fixture.h"
#include "tests/small_mount.h"

namespace {
// The process id in the name keeps test processes that run at the same time apart. The path is
// removed but not made again, so the sink has to create it itself. The name goes into a shell
// command between single quotes and must not hold a quote.
std::string fresh_path(const char* name) {
    std::string path = testing::TempDir() + "velmora_sink_" + std::to_string(::getpid()) + "_" + name;
    std::string command = "rm -rf '" + path + "'";
    (void)std::system(command.c_str());
    return path;
}

// Gives each pixel a value that tells both its frame and its place: pixel 5 of frame 3 is
// 0xff030005. A swapped frame or a shifted row therefore shows up in a comparison. The place has
// 16 bits, so it repeats after 65536 pixels; the pictures here are far smaller.
std::vector<uint32_t> frame_number(int n, int32_t w, int32_t h) {
    std::vector<uint32_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint32_t(n) << 16 | uint32_t(i & 0xffff) | 0xff000000u;
    return f;
}

// A file that can't be opened reads as an empty string, so comparing it with non-empty bytes fails
// instead of passing unnoticed.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

TEST(FrameSink, WritesNumberedTgaFilesOfEveryKthFrame) {
    struct Case {
        int32_t every;
        int presented;
        std::vector<int> want_frames;  // presented frames that were written, in file order
    };
    // Counting starts with the first frame: every 3rd of 7 gives 0, 3 and 6, and every 4th of 3
    // still gives frame 0.
    const Case cases[] = {{1, 3, {0, 1, 2}}, {3, 7, {0, 3, 6}}, {4, 3, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        // The counts below are compared exactly, so no case may start with those of the one
        // before.
        frame_sink_reset_for_test();
        const std::string folder = fresh_path("tga");
        frame_sink_configure(SinkKind::tga_folder, folder, c.every, 25);
        for (int n = 0; n < c.presented; ++n) frame_sink_present(frame_number(n, 24, 10).data(), 24, 10);
        EXPECT_EQ(frame_sink_presented_count(), c.presented);
        EXPECT_EQ(frame_sink_written_count(), static_cast<int32_t>(c.want_frames.size()));
        // File numbers count written frames, not presented ones: with every = 3, presented frame 6
        // is looked for in frame000002.tga.
        for (size_t i = 0; i < c.want_frames.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%06zu.tga", i);
            Picture picture;
            ASSERT_EQ(tga_load((folder + name).c_str(), 0, picture), 0) << name;
            ASSERT_EQ(picture.width, 24);
            ASSERT_EQ(picture.height, 10);
            const std::vector<uint32_t> want = frame_number(c.want_frames[i], 24, 10);
            const uint32_t* got = reinterpret_cast<const uint32_t*>(picture.pixels);
            for (size_t p = 0; p < want.size(); ++p)
                ASSERT_EQ(got[p] & 0xffffff, want[p] & 0xffffff) << name << " " << p;
            // The loaded pixels are the caller's to free, with the size worked out from the
            // picture itself.
            free_mem(picture.pixels, size_t(picture_bytes(picture)), false);
        }
        // The first unused number must have no file: after three written frames that is
        // frame000003.tga.
        char next[32];
        std::snprintf(next, sizeof next, "/frame%06zu.tga", c.want_frames.size());
        EXPECT_FALSE(file_exists(folder + next));
    }
    frame_sink_reset_for_test();
}

// Returns what the command prints on its standard output, or an empty string when the pipe can't
// be opened. The exit status is dropped, so a caller has to judge by the text; the ffprobe call
// adds 2>&1 so that error messages land in the failed comparison.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

TEST(FrameSink, WritesAnAviThatFfprobeReads) {
    frame_sink_reset_for_test();
    const std::string path = fresh_path("run.avi");
    frame_sink_configure(SinkKind::avi, path, 2, 25);
    // Nine frames with every = 2 write frames 0, 2, 4, 6 and 8, hence the count of 5 below.
    for (int n = 0; n < 9; ++n) frame_sink_present(frame_number(n, 64, 36).data(), 64, 36);
    // Stopped before the probe, so ffprobe reads a recording that has been ended.
    frame_sink_stop();
    EXPECT_EQ(frame_sink_written_count(), 5);
    frame_sink_present(frame_number(9, 64, 36).data(), 64, 36);  // after the stop: not written
    EXPECT_EQ(frame_sink_written_count(), 5);
    const std::string probe =
        run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,nb_read_frames -of csv=p=0 '" +
            path + "' 2>&1");
    // Width, height and frame count. With -count_frames the last number comes from reading the
    // stream through, not from a header field.
    EXPECT_EQ(probe, "64,36,5\n");
    frame_sink_reset_for_test();
}

TEST(FrameSink, AFileThatCantBeCreatedOrWrittenStopsTheSinkAndFailsTheRun) {
    // A full disk: creating works, every write fails. Each file's earlier run stays whole.
    SmallMount full(fresh_path("nospace"));
    // Where the small mount can't be set up the test is skipped with the reason, as there is then
    // no full disk to write to. Once this mount works, the read-only one is required.
    if (!full.ok) GTEST_SKIP() << full.why;
    const std::string old_frame = "an earlier frame", old_avi = "an earlier recording";
    // The earlier files go in before fill() uses up the space; on the second mount, likewise,
    // put() comes before read_only().
    ASSERT_TRUE(full.put("frame000000.tga", old_frame));
    ASSERT_TRUE(full.put("old.avi", old_avi));
    ASSERT_TRUE(full.fill());
    SmallMount locked(fresh_path("readonly"));
    ASSERT_TRUE(locked.ok);
    ASSERT_TRUE(locked.put("old.avi", old_avi));
    ASSERT_TRUE(locked.read_only());
    struct Case {
        SinkKind kind;
        std::string path;
        std::string line;
        std::string old_file, old_bytes;
    };
    const std::string full_avi = full.path + "/old.avi", locked_avi = locked.path + "/old.avi";
    // The five cases cover a folder and a file that can't be created, a full disk for both kinds,
    // and a read-only disk. Nothing can be created under /proc, not even by root, so the first two
    // fail on every run. They have no earlier file, and their empty old_file skips the byte check.
    const Case cases[] = {
        {SinkKind::tga_folder, "/proc/velmora_no_such/frames",
         "frame sink: can't create folder /proc/velmora_no_such/frames: No such file or directory, writing stopped", "", ""},
        {SinkKind::avi, "/proc/velmora_no_such/run.avi",
         "frame sink: can't create /proc/velmora_no_such/run.avi: No such file or directory, writing stopped", "", ""},
        {SinkKind::tga_folder, full.path,
         "frame sink: can't write " + full.path + "/frame000000.tga: No space left on device, writing stopped",
         full.path + "/frame000000.tga", old_frame},
        {SinkKind::avi, full_avi, "frame sink: can't write " + full_avi + ": No space left on device, writing stopped",
         full_avi, old_avi},
        {SinkKind::avi, locked_avi,
         "frame sink: can't create " + locked_avi + ": Read-only file system, writing stopped", locked_avi, old_avi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DisplayTestScope scope(8, 8);
        // The failed case before this one left the code at 1, which would let the check below pass
        // without a new failure.
        app_exit_code = 0;
        frame_sink_configure(c.kind, c.path, 1, 25);
        // Three frames go in though the first already fails: the later ones must neither write nor
        // log the failure again.
        for (int n = 0; n < 3; ++n) frame_sink_present(frame_number(n, 8, 8).data(), 8, 8);
        frame_sink_stop();
        EXPECT_EQ(frame_sink_written_count(), 0);
        EXPECT_EQ(scope.log_lines(c.line.c_str()), 1);
        // That line is the only one saying the writing stopped (no "full" after a failed create).
        int stops = 0;
        for (const std::string& line : log_recent_text(20)) stops += line.find("writing stopped") != std::string::npos;
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(app_exit_code.load(), 1);
        if (!c.old_file.empty()) {
            EXPECT_EQ(read_file(c.old_file), c.old_bytes);
        }
    }
    // Nothing but the earlier files and the filler: no temporary file stays behind.
    size_t entries = 0;
    // The iterator leaves out "." and ".." but lists hidden names, so a leftover directly in this
    // folder counts whatever it is called.
    for (const auto& entry : std::filesystem::directory_iterator(full.path)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
    // The exit code is shared by the whole process, so it is put back for the tests that follow.
    app_exit_code = 0;
    frame_sink_reset_for_test();
}

// The headless backend: output displays and the windowed picture present into the sink.
TEST(FrameSink, HeadlessRunsPresentFrameOutputIntoTheSink) {
    struct Case {
        const char* name;
        int8_t primary, secondary;
        bool windowed;
    };
    const Case cases[] = {
        {"full screen output", DISPLAY_OUTPUT, DISPLAY_NONE, false},
        {"gui and output on two monitors", DISPLAY_GUI, DISPLAY_OUTPUT, false},
        {"windowed", DISPLAY_GUI, DISPLAY_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayTestScope scope(32, 16);
        display_set_backend(display_backend_headless());
        // The roles are set before displays_init() and compared after it, because a changed role
        // would mean that the case ran with another display layout than its name says.
        engine_options.display_role_primary = c.primary;
        engine_options.display_role_secondary = c.secondary;
        engine_options.gui_windowed_mode = c.windowed;
        // No file is written in this test. The sink keeps the frames in memory instead, with room
        // for 8, more than the three presented.
        frame_sink_configure(SinkKind::none, "", 1, 25);
        frame_sink_keep(8);
        if (c.windowed) {
            ASSERT_TRUE(gui_window_create(0));
        }
        ASSERT_EQ(displays_init(), 0);
        EXPECT_EQ(engine_options.display_role_primary, c.primary);
        EXPECT_EQ(engine_options.display_role_secondary, c.secondary);
        for (int n = 0; n < 3; ++n) {
            const std::vector<uint32_t> f = frame_number(n, 32, 16);
            // Overwrites the pixels in place, so scope.frame must already hold 32 * 16 of them.
            // Each present gets new content, so a repeated or late frame would differ from its
            // number.
            std::copy(f.begin(), f.end(), scope.frame.begin());
            displays_present();
        }
        ASSERT_EQ(frame_sink_kept().size(), 3u);
        // Compares whole pixels, top byte included, unlike the TGA check, which masks it off.
        for (int n = 0; n < 3; ++n) EXPECT_EQ(frame_sink_kept()[n], frame_number(n, 32, 16));
        if (c.windowed) {  // no window shows the picture: it was never copied into
            EXPECT_EQ(std::vector<uint32_t>(gui_surface.pixels, gui_surface.pixels + 32 * 16),
                      std::vector<uint32_t>(32 * 16, 0));
        }
        EXPECT_EQ(output_recreate_time, -1);  // nothing failed
    }
}
}  // namespace
