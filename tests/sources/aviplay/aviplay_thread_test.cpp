// The clip player in slots 1-3 on one clip, rendering on their own threads, while slot 0 on
// the core thread opens, closes and reopens clips (that one among them) and ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "platform/video_file.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

// Adds nothing to the base fixture. Its tests share one shape: render each slot once, start
// threads that own slots 1 and up, disturb the shared clips or recorder from the main thread
// through slot 0, set done, join, and only then close the slots and check what is left.
class AviplayThread : public AviplayTest {};

TEST_F(AviplayThread, SlotsRenderOneClipWhileSlotZeroChangesClips) {
    write_clip("shared.avi", 40, 30, 30);      // drawn through the scale map
    write_clip("fields.avi", WIDTH, HEIGHT, 20);
    write_clip("other.avi", WIDTH / 2, HEIGHT / 2, 20);
    // Two entries name shared.avi and still count as two clips, so the fourth can be picked as
    // "again" while the slots on threads hold the first.
    write_list("1 q shared.avi\n1 w fields.avi deinterlace\n1 e other.avi\n1 r shared.avi name=again\n");
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 4);
    AviplayState slots[4];
    for (int n = 0; n < 4; ++n) {
        slots[n] = fresh_state();
        slots[n].xfade = n == 0;
        // Far longer than the test's clock, which stops at 119 * 40 = 4760.
        slots[n].xfade_time = 100000;
        send(MSG_PARSE, n, slots[n], n == 0 ? "file,fields" : "file,shared");
        ASSERT_NE(slots[n].clip, -1);
        render(n, slots[n]);  // each slot's frame exists before the threads start
    }
    // From here to the joins use EXPECT, not ASSERT: a failed ASSERT returns at once, and
    // destroying a std::thread that is still joinable ends the program.
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> renders;
    for (int n = 1; n <= 3; ++n) {
        // The slot number is copied because the loop variable moves on while the thread runs. The
        // rest is captured by reference and outlives the threads through the joins below.
        renders.emplace_back([&, n] {
            // At least 30 passes even if the main thread finishes first, so frames 0 to 29 are
            // each asked for.
            for (int i = 0; !done.load() || i < 30; ++i) {
                slots[n].frame = i % 30;
                slots[n].rand_frame = static_cast<uint8_t>(i & 1);
                const uint32_t* frame = render(n, slots[n]);
                // Odd passes set rand_frame and running crossfades blend pictures, so neither has
                // a predictable number. Even passes outside a fade must show the frame asked for:
                // i = 34 expects 4.
                if (!(i & 1) && slots[n].xfade_start == -1 && shown_number(frame) != i % 30) ++wrong;
            }
        });
    }
    const char* lines[] = {"file,shared", "file,fields", "file,other", "nofile", "file,again", "rand_seek"};
    for (int round = 0; round < 120; ++round) {
        time_now = round * 40;
        send(MSG_PARSE, 0, slots[0], lines[round % 6]);
        send(MSG_TICK, 0, slots[0], nullptr, 40);
        render(0, slots[0]);
    }
    done = true;
    for (std::thread& t : renders) t.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int n = 0; n < 4; ++n) send(MSG_CLOSE, n, slots[n]);
    // With the four slots closed, a count above zero would mean that an open during the race was
    // never matched by its release.
    for (int32_t i = 0; i < aviplay_clip_count; ++i) EXPECT_EQ(aviplay_clips[i].use_count, 0) << i;
    EXPECT_EQ(video_open_handles(), 0);
}

TEST_F(AviplayThread, TheDeinterlaceKeyRebuildsTheMapWhileOtherSlotsDrawWithIt) {
    write_clip("shared.avi", 40, 30, 30);
    write_list("1 q shared.avi\n");
    aviplay_load_lists();
    AviplayState slots[4];
    for (int n = 0; n < 4; ++n) {
        slots[n] = fresh_state();
        send(MSG_PARSE, n, slots[n], "file,shared");
        render(n, slots[n]);
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> renders;
    for (int n = 1; n <= 3; ++n) {
        renders.emplace_back([&, n] {
            for (int i = 0; !done.load() || i < 30; ++i) {
                slots[n].frame = i % 30;
                // The picture is not checked, since its look depends on which side of a key press
                // it falls. The test is that drawing survives the rebuilds and the end state is
                // right.
                render(n, slots[n]);
            }
        });
    }
    InputEvent ctrl_d{};
    ctrl_d.event_type = INPUT_KEY_DOWN;
    ctrl_d.key = 'D';
    ctrl_d.ctrl = ctrl_d.lctrl = 1;
    // An even number of presses, so an on/off setting that began at 0 is back at 0 for the check
    // below.
    for (int round = 0; round < 200; ++round) call(aviplay_source, MSG_INPUT, 0, &slots[0], nullptr, nullptr, 0, &ctrl_d);
    done = true;
    for (std::thread& t : renders) t.join();
    EXPECT_EQ(aviplay_clips[0].deinterlace, 0);
    EXPECT_NE(aviplay_clips[0].scale_map, nullptr);
    for (int n = 0; n < 4; ++n) send(MSG_CLOSE, n, slots[n]);
    EXPECT_EQ(video_open_handles(), 0);
}

// A line video's bytes read as items, frame ends and grids up to its last byte; false where
// a record was cut or mixed into another.
bool well_formed_line_video(const std::vector<uint8_t>& b, int& frames) {
    frames = 0;
    size_t at = 0;
    while (at < b.size()) {
        // A coordinate inside the screen scales to 254 at most, so a first byte of 0xff cannot
        // belong to a two-byte continuation.
        if (b[at] != 0xff) {
            at += 2;
        } else if (at + 7 <= b.size() && std::all_of(b.begin() + long(at), b.begin() + long(at) + 7, [](uint8_t v) { return v == 0xff; })) {
            // Only the nine header bytes are checked here. A grid cut short makes the position
            // jump past the end, which the final comparison catches.
            if (at + 9 > b.size() || b[at + 7] != 30 || b[at + 8] != 17) return false;
            at += 9 + 30 * 17 * 3;
            ++frames;
        } else {
            // A run of fewer than seven 0xff bytes at the end of the file also lands here and
            // fails for want of ten bytes.
            if (at + 10 > b.size() || b[at + 1] != 0xff || b[at + 9] != 255) return false;
            at += 10;
        }
    }
    return at == b.size();
}

TEST_F(AviplayThread, TwoSlotsRecordWhileTheCoreThreadTogglesRecordingAndChangesClips) {
    write_clip("shared.avi", 40, 30, 30);
    write_clip("other.avi", WIDTH / 2, HEIGHT / 2, 20);
    write_list("1 q shared.avi\n1 w other.avi\n");
    aviplay_load_lists();
    AviplayState slots[3];
    for (int n = 0; n < 3; ++n) {
        slots[n] = fresh_state();
        send(MSG_PARSE, n, slots[n], "file,shared");
        slots[n].vector_look = n > 0;
        // Slot 0 starts with recording on, so its first Ctrl+V turns it off and closes the file
        // under the two drawing threads. Their own flags stay on.
        slots[n].vector_record = 1;
        render(n, slots[n]);
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> renders;
    for (int n = 1; n <= 2; ++n) {
        renders.emplace_back([&, n] {
            for (int i = 0; !done.load() || i < 30; ++i) {
                slots[n].frame = i % 30;
                render(n, slots[n]);
            }
        });
    }
    InputEvent ctrl_v{};
    ctrl_v.event_type = INPUT_KEY_DOWN;
    ctrl_v.key = 'V';
    ctrl_v.ctrl = ctrl_v.lctrl = 1;
    const char* lines[] = {"file,other", "file,shared"};
    for (int round = 0; round < 100; ++round) {
        call(aviplay_source, MSG_INPUT, 0, &slots[0], nullptr, nullptr, 0, &ctrl_v);
        send(MSG_PARSE, 0, slots[0], lines[round % 2]);
        // Leaves the threads time to record something between two presses.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    for (std::thread& t : renders) t.join();
    for (int n = 0; n < 3; ++n) send(MSG_CLOSE, n, slots[n]);
    EXPECT_FALSE(aviplay_vector_open());
    int files = 0, frames_seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder->path() / "dat")) {
        if (e.path().extension() != ".vcv") continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int frames = 0;
        EXPECT_TRUE(well_formed_line_video(bytes, frames)) << e.path();
        frames_seen += frames;
    }
    // Without these two checks a run that recorded nothing would pass, as the loop above would
    // have no file to reject.
    EXPECT_GT(files, 0);
    EXPECT_GT(frames_seen, 0);
}

}  // namespace
