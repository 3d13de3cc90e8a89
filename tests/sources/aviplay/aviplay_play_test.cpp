// The clip player's playing: the scale map, the shown position, the playback step at the
// window's ends, speed changes, volumes, the cross-fade, clips shared between slots, the
// parameter lines and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "platform/audio.h"
#include "platform/audio_file.h"
#include "platform/video_file.h"
#include "tests/sources/aviplay/aviplay_fixture.h"
#include "tools-host/aviclipwriter.h"

namespace {

// Unlike the panel's tests, these keep each slot's AviplayState in a local variable and hand it to
// send() with a slot number. The clip entries in aviplay_clips are shared by those states, as are
// the streams counted by video_open_handles(). A state that got a clip therefore has to be closed
// with MSG_CLOSE, or the counts of handles and users no longer hold.
class AviplayPlay : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        write_clip("full.avi", WIDTH, HEIGHT, 40);   // the screen's size: copied row by row
        write_clip("half.avi", WIDTH / 2, HEIGHT / 2, 40);  // half the width: pixel-doubled
        write_clip("odd.avi", 40, 30, 40);            // any other size: through the scale map
        write_clip("one.avi", 16, 12, 1);
        link_generated("unknown.avi");
        link_generated("sound.wav");
        // A clip without name= is found under its file's name without the extension, such as
        // "half", which the chain clip's next= uses. Several entries share full.avi so that one
        // file can be tried with preload, a sound, a known next clip and an unknown one.
        write_list(
            "1 q full.avi\n1 w half.avi\n1 e odd.avi\n1 r one.avi\n1 t unknown.avi\n"
            "1 y full.avi name=pre preload\n1 u full.avi name=sounding sound=sound.wav\n"
            "1 i full.avi name=chain next=half\n1 o full.avi name=lost next=nowhere\n"
            "1 p half.avi name=g1 group=solo\n");
        aviplay_load_lists();
        ASSERT_EQ(aviplay_clip_count, 10);
    }
    // Returns the state unchecked, so a refused clip comes back with clip -1 for the caller to
    // look at. The returned state is the one to close.
    AviplayState playing(const char* name, int slot = 0) {
        AviplayState s = fresh_state();
        const std::string line = std::string("file,") + name;
        send(MSG_PARSE, slot, s, line.c_str());
        return s;
    }
    // The group test sets `steps` against group_countdown; elsewhere the default does.
    void tick(AviplayState& s, int slot = 0, uint8_t steps = 40) { send(MSG_TICK, slot, s, nullptr, steps); }
    // Puts the position at `frame` through scratch mode, then one tick.
    void tick_at(AviplayState& s, int32_t frame, int slot = 0) {
        // Scratch mode stays on after the call. A test that wants an ordinary tick next has to
        // clear s.scratch itself.
        s.scratch = 1;
        s.scratch_pos = frame;
        // A step left over from before would move the position away from `frame`.
        s.scratch_step = 0;
        tick(s, slot);
    }
};

}  // namespace

TEST_F(AviplayPlay, ScaleMapsOfTheKnownSizes) {
    // The map is built for the global screen size, and the table below has to hold exactly that
    // many entries.
    screen_width = 1280;
    screen_height = 720;
    struct Case {
        int32_t src_w, src_h, screen_row, screen_column, stored_row, source_column;
    };
    // The stored rows run from the bottom up, so screen row 0 reads the highest row used. A 640 x
    // 480 picture is doubled to fill 1280 columns and 360 of its 480 rows then fit: screen row 0
    // takes stored row 359 and row 719 takes row 0. At 1920 wide a column counts 1.5: 1279 x 1.5 =
    // 1918.5, cut to 1918.
    const Case cases[] = {
        {640, 480, 0, 0, 359, 0},     {640, 480, 719, 1279, 0, 639},  {640, 480, 360, 101, 179, 50},
        {1920, 800, 0, 0, 799, 0},    {1920, 800, 0, 1279, 799, 1918}, {1920, 800, 719, 2, 1, 3},
        {1280, 720, 0, 0, 719, 0},    {1280, 720, 719, 1279, 1, 1279},
        {4096, 16, 300, 1279, 8, 4094},  // wider than any screen: still inside the frame
        {16, 4096, 719, 0, 0, 0},
    };
    std::vector<uint32_t> table(1280 * 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src_w) + "x" + std::to_string(c.src_h));
        aviplay_build_scale_map(table.data(), c.src_w, c.src_h);
        // An entry is a byte offset into a frame of 4-byte pixels. For 640 x 480, row 360 and
        // column 101 it is 4 x (179 x 640 + 50) = 458440; dividing by 4 and then by the width
        // gives back row 179, and the remainder gives column 50.
        const uint32_t entry = table[size_t(c.screen_row) * 1280 + c.screen_column];
        EXPECT_EQ(entry / 4 / c.src_w, uint32_t(c.stored_row));
        EXPECT_EQ(entry / 4 % c.src_w, uint32_t(c.source_column));
        // Each entry has to lie inside the frame, since drawing uses it as a read offset.
        for (uint32_t e : table) ASSERT_LT(e, uint32_t(4 * c.src_w * c.src_h));
    }
}

TEST_F(AviplayPlay, TheShownPositionWrapsIntoTheWindow) {
    // The period is hi - lo and both ends are positions of their own: in 10 to 20, 23 becomes 23 -
    // 10 = 13 and 5 becomes 15, while 10 and 20 stay. An empty or inverted window has no period to
    // divide by and gives lo. The largest values check the arithmetic: INT32_MAX is 1 more than a
    // multiple of 9.
    const struct {
        int32_t frame, lo, hi, shown;
    } cases[] = {
        {23, 10, 20, 13}, {5, 10, 20, 15}, {20, 10, 20, 20}, {10, 10, 20, 10}, {-1000000, 0, 9, 8},
        {7, 5, 5, 5},     {7, 9, 3, 9},    {INT32_MAX, 0, 9, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(aviplay_wrap_position(c.frame, c.lo, c.hi), c.shown) << c.frame;
}

TEST_F(AviplayPlay, EachDrawPathShowsTheDecodedFrame) {
    for (const char* name : {"full", "half", "odd"}) {
        SCOPED_TRACE(name);
        AviplayState s = playing(name);
        ASSERT_EQ(s.clip, clip_index(name));
        // The order jumps ahead, reaches the last frame and then goes back, so the decoder has to
        // seek both ways.
        for (int32_t frame : {0, 17, 39, 5}) {
            s.frame = frame;
            EXPECT_EQ(shown_number(render(0, s)), frame);
        }
        // The two sizes with a direct copy need no map; one is built for the odd size alone.
        EXPECT_EQ(aviplay_clips[s.clip].scale_map != nullptr, std::string(name) == "odd");
        send(MSG_CLOSE, 0, s);
    }
    AviplayState empty = fresh_state();
    // A slot without a clip still renders, and gives a picture of zero pixels.
    const uint32_t* frame = render(0, empty);
    for (size_t i = 0; i < size_t(WIDTH) * HEIGHT; ++i) ASSERT_EQ(frame[i], 0u);
}

TEST_F(AviplayPlay, AWindowOfOnePositionOrInvertedShowsItsFirstFrame) {
    AviplayState s = playing("full");
    const struct {
        int32_t start, end, frame, shown;
    } cases[] = {{12, 12, 30, 12}, {20, 3, 7, 20}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        s.frame_start = c.start;
        s.frame_end = c.end;
        s.frame = c.frame;
        // A random pick has no range to draw from in these windows, so it too has to fall back to
        // the first frame.
        s.rand_frame = 1;
        EXPECT_EQ(shown_number(render(0, s)), c.shown);
        tick_at(s, c.frame);  // the step's wrap divides by nothing either
    }
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayPlay, TheWindowsEndsLoopBounceOrStop) {
    struct Case {
        bool pingpong, loop;
        int32_t direction, reached;
        int32_t frame, ref_frame, direction_after;  // clip -1 when it stopped
        bool stopped;
    };
    // The window is 0 to 9, and a loop has a period of ten: 12 comes back as 2 going forward, and
    // -3 as 7 going backward. Forward the reference restarts at 0; backward it takes the new
    // position. Ping-pong lands inside the window and flips direction. With neither flag the clip
    // is released.
    const Case cases[] = {
        {false, true, 0, 12, 2, 0, 0, false},  {false, true, 0, 10, 0, 0, 0, false},
        {false, true, 1, -1, 9, 9, 1, false},  {false, true, 1, -3, 7, 7, 1, false},
        {true, true, 0, 11, 9, 9, 1, false},   {true, true, 1, -2, 1, 1, 0, false},
        {false, false, 0, 10, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reached);
        AviplayState s = playing("full");
        // Both flags belong to the clip entry, which all the cases share, so each case sets the
        // two before its tick.
        aviplay_clips[s.clip].pingpong = c.pingpong;
        aviplay_clips[s.clip].loop = c.loop;
        s.frame_start = 0;
        s.frame_end = 9;
        s.direction = c.direction;
        tick_at(s, c.reached);
        if (c.stopped) {
            EXPECT_EQ(s.clip, -1);
            // Stopping has closed the stream, so there is nothing left for a MSG_CLOSE here.
            EXPECT_EQ(video_open_handles(), 0);
            continue;
        }
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.ref_frame, c.ref_frame);
        EXPECT_EQ(s.direction, c.direction_after);
        aviplay_clips[s.clip].loop = 1;
        aviplay_clips[s.clip].pingpong = 0;
        send(MSG_CLOSE, 0, s);
    }
}

TEST_F(AviplayPlay, ASpeedChangeIsTakenOverOneTickLateWithoutAJump) {
    AviplayState s = playing("full");
    aviplay_clips[s.clip].fps = 10;
    // The window is made much longer than the run, so no wrap disturbs the positions.
    s.frame_end = 1000;
    time_now = 1000;
    tick(s);
    EXPECT_EQ(s.frame, 10);
    // The scale adds 64/128 of the rate: 10 frames a second become 15, which shows in the last
    // tick as 20 + 15 = 35.
    s.fps_scale = 64;
    time_now = 2000;
    tick(s);  // still the old rate; the change is seen
    EXPECT_EQ(s.frame, 20);
    EXPECT_EQ(s.fps_scale_next, 64);
    time_now = 3000;
    tick(s);  // taken over from where the last tick stood
    EXPECT_EQ(s.frame, 20);
    EXPECT_EQ(s.fps_scale_ref, 64);
    // -1 means that no change is waiting. This tick moves the reference point to frame 20 and
    // doesn't advance; using the new rate on the old reference would make the picture jump.
    EXPECT_EQ(s.fps_scale_next, -1);
    time_now = 4000;
    tick(s);
    EXPECT_EQ(s.frame, 35);
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayPlay, VolumesFollowFaderOneInSlotsZeroAndOne) {
    // Slot 0 falls and slot 1 rises with the fader, while slots 2 and 3 are silent. A fader at 51
    // gives slot 0 (255 - 51) / 255 = 80 percent, the value heard below.
    const struct {
        int slot;
        int32_t cross_fade, volume;
    } cases[] = {{0, 0, 100}, {0, 255, 0}, {0, 128, 50}, {1, 0, 0}, {1, 255, 100}, {1, 128, 50}, {2, 0, 0}, {3, 200, 0}};
    for (const auto& c : cases) EXPECT_EQ(aviplay_slot_volume(c.slot, c.cross_fade), c.volume);

    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    AviplayState s0 = playing("sounding", 0);
    AviplayState s2 = playing("sounding", 2);
    ASSERT_EQ(s0.sound_on, 1);
    EXPECT_EQ(audio_channel_get_volume(s0.sound), 0);  // silent until the first render
    mixer_state.cross_fade = 51;
    render(0, s0);
    EXPECT_EQ(audio_channel_get_volume(s0.sound), 80);
    EXPECT_TRUE(log_has("volume: 80"));
    // Counting log lines shows whether a render set the volume again, since a change is logged.
    const size_t before = log_size();
    render(0, s0);  // an unchanged fader sets nothing
    EXPECT_EQ(log_size(), before);
    for (int i = 0; i < 5; ++i) render(2, s2);
    EXPECT_EQ(audio_channel_get_volume(s2.sound), 0);
    EXPECT_EQ(log_size(), before + 1);  // logged once, then counted
    send(MSG_CLOSE, 0, s0);
    send(MSG_CLOSE, 2, s2);
    audio_free();
    // The fader is global state and would carry over into the tests that follow.
    mixer_state.cross_fade = 0;
}

TEST_F(AviplayPlay, TheCrossFadeFallsFrom255To1OverItsTime) {
    // Half the time gives 128, halfway between 255 and 1, and -1 says that the fade is over. A
    // length of 0 is over at once, whatever the elapsed time, and a time before the start holds
    // the full 255.
    const struct {
        int32_t elapsed, length, level;
    } cases[] = {{0, 1000, 255}, {500, 1000, 128}, {999, 1000, 1}, {1000, 1000, -1},
                 {0, 0, -1},     {-50, 0, -1},     {-50, 1000, 255}};
    for (const auto& c : cases) EXPECT_EQ(aviplay_xfade_level(c.elapsed, c.length), c.level) << c.elapsed;

    AviplayState s = fresh_state();
    s.xfade = 1;
    s.xfade_time = 1000;
    send(MSG_PARSE, 0, s, "file,full");
    // The fade starts when the file is opened, at time 0 here; -1 would mean that none is running.
    EXPECT_EQ(s.xfade_start, 0);
    time_now = 1000;
    // The render is what ends the fade: 1000 ms have gone by of a length of 1000.
    render(0, s);
    EXPECT_EQ(s.xfade_start, -1);
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayPlay, SlotsOnOneClipHoldTheirOwnStreams) {
    AviplayState a = playing("odd", 1);
    AviplayState b = playing("odd", 2);
    // A reference into the shared table, so it follows the counts as slots come and go.
    AviplayClip& c = aviplay_clips[clip_index("odd")];
    EXPECT_EQ(c.use_count, 2);
    // One stream takes three handles, so two slots hold 6, three hold 9 and the last one 3.
    EXPECT_EQ(video_open_handles(), 6);
    AviplayState copy = a;  // a slot copy: MSG_OPEN gives it a stream of its own
    send(MSG_OPEN, 3, copy);
    EXPECT_EQ(c.use_count, 3);
    EXPECT_EQ(video_open_handles(), 9);
    send(MSG_CLOSE, 1, a);
    send(MSG_CLOSE, 3, copy);
    EXPECT_EQ(c.use_count, 1);
    EXPECT_EQ(c.opened, 1);
    // The scale map belongs to the clip and is shared, so the two closes have to leave it for the
    // slot still drawing with it.
    EXPECT_NE(c.scale_map, nullptr);
    EXPECT_EQ(video_open_handles(), 3);
    EXPECT_EQ(shown_number(render(2, b)), b.frame);
    send(MSG_CLOSE, 2, b);
    // The last user takes the clip's shared parts along: the opened mark, the map and the
    // remaining handles.
    EXPECT_EQ(c.use_count, 0);
    EXPECT_EQ(c.opened, 0);
    EXPECT_EQ(c.scale_map, nullptr);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST_F(AviplayPlay, RefusedClipsLeaveTheSlotEmptyAndAreNotOpenedAgain) {
    const struct {
        const char* name;
        const char* log;
    } cases[] = {{"one", "AVI AT LEAST 2 FRAMES LONG :-) (dat\\aviplay\\one.avi)"},
                 {"unknown", "AVI dat\\aviplay\\unknown.avi UNKNOWN CODEC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AviplayState s = playing(c.name);
        EXPECT_EQ(s.clip, -1);
        EXPECT_TRUE(log_has(c.log));
        const AviplayClip& clip = aviplay_clips[clip_index(c.name)];
        // The mark stays in the clip entry and outlives this slot's attempt. The slot itself took
        // no use count and no handle, so it needs no close.
        EXPECT_EQ(clip.bad, 1);
        EXPECT_EQ(clip.use_count, 0);
        EXPECT_EQ(video_open_handles(), 0);
        // A slot that plays keeps its clip when a refused one is asked for.
        AviplayState other = playing("full");
        send(MSG_PARSE, 0, other, (std::string("file,") + c.name).c_str());
        EXPECT_EQ(other.clip, clip_index("full"));
        send(MSG_CLOSE, 0, other);
    }
}

TEST_F(AviplayPlay, APreloadedClipKeepsItsStreamBetweenUsers) {
    AviplayState s = playing("pre");
    // Three handles are one stream: the slot plays on the preloaded one and opens none besides.
    EXPECT_EQ(video_open_handles(), 3);
    send(MSG_PARSE, 0, s, "nofile");  // released as a close releases
    EXPECT_EQ(s.clip, -1);
    EXPECT_EQ(video_open_handles(), 3);
    EXPECT_EQ(aviplay_clips[clip_index("pre")].opened, 1);
    send(MSG_PARSE, 0, s, "file,pre");
    EXPECT_EQ(video_open_handles(), 3);
    EXPECT_EQ(shown_number(render(0, s)), 0);
    send(MSG_CLOSE, 0, s);
    // The handles go with the clip table, after the slot that borrowed them has been closed.
    aviplay_clear_clips();
    EXPECT_EQ(video_open_handles(), 0);
}

TEST_F(AviplayPlay, ParameterLinesSaveAndReadBackTheSame) {
    AviplayState s = playing("full");
    // Two values lie outside the usual range: fps_scale is held to 128, while bank 250 is kept as
    // given.
    const char* lines[] = {"frame_start,3", "frame_end,30", "dir_backward", "pingpong", "rewind_forward,40",
                           "rand_frame", "mouse_pos", "fps_scale,500", "bank,250", "frame,12"};
    for (const char* line : lines) send(MSG_PARSE, 0, s, line);
    // The fast-forward moves the position from 12 to 13 in this tick, which is the frame the saved
    // lines show.
    tick(s);
    EXPECT_EQ(s.fps_scale, 128);
    EXPECT_EQ(s.bank, 250);
    const std::vector<std::string> saved = save_lines(aviplay_source, &s);
    // The clip is saved by its file path and not by the name it was opened with. The "loop" line
    // comes from the clip, as no line above sets it.
    const std::vector<std::string> expected = {"file,dat\\aviplay\\full.avi", "frame,13", "frame_start,3",
                                               "frame_end,30", "dir_backward", "loop", "pingpong",
                                               "rewind_forward,40", "rand_frame", "mouse_pos",
                                               "fps_scale,128", "bank,250"};
    EXPECT_EQ(saved, expected);
    AviplayState back = fresh_state();
    for (const std::string& line : saved) send(MSG_PARSE, 0, back, line.c_str());
    back.rewind_forward = 0;  // the saved frame already holds the wind of the tick
    tick(back);
    // Put back after the tick, because the saved lines include the wind speed.
    back.rewind_forward = 40;
    EXPECT_EQ(save_lines(aviplay_source, &back), saved);
    send(MSG_CLOSE, 0, s);
    send(MSG_CLOSE, 0, back);

    AviplayState none = fresh_state();
    // An empty slot saves no positions or modes, just the settings that don't depend on a clip.
    EXPECT_EQ(save_lines(aviplay_source, &none), (std::vector<std::string>{"nofile", "fps_scale,0", "bank,0"}));
}

TEST_F(AviplayPlay, RandSeekStaysInTheWindowAndAnEmptyWindowDoesNothing) {
    AviplayState s = playing("full");
    s.frame_start = 10;
    s.frame_end = 20;
    // Fifty draws, with both ends of the window allowed.
    for (int i = 0; i < 50; ++i) {
        send(MSG_PARSE, 0, s, "rand_seek");
        ASSERT_GE(s.frame, 10);
        ASSERT_LE(s.frame, 20);
    }
    s.frame_start = 20;
    s.frame_end = 10;
    // Inverted, the window leaves no range to draw from, so the position has to stay at 15.
    s.frame = s.ref_frame = 15;
    send(MSG_PARSE, 0, s, "rand_seek");
    EXPECT_EQ(s.frame, 15);
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayPlay, NextAndGroupsChooseTheFollowingClip) {
    AviplayState s = playing("chain");
    // Frame 100 is past the end of the 40-frame clip, which is what brings in the next one.
    tick_at(s, 100);
    EXPECT_EQ(s.clip, clip_index("half"));
    send(MSG_CLOSE, 0, s);

    s = playing("lost");
    const size_t before = log_size();
    // The position is past the end in all four ticks, so the missing name is looked for again each
    // time.
    for (int i = 0; i < 4; ++i) tick_at(s, 100 + i);
    EXPECT_EQ(s.clip, clip_index("lost"));
    EXPECT_EQ(log_size(), before + 1);  // the missing name is logged once, then counted
    EXPECT_TRUE(log_has("AVIPLAY: next file nowhere not found"));

    std::strcpy(s.group, "solo");
    s.group_countdown = 10;
    // The ticks above left scratch mode on; the group countdown is tried in ordinary play.
    s.scratch = 0;
    // 20 steps run out a countdown of 10. "g1" is the one clip in its group, so the choice is
    // certain, and the countdown starts again from the period.
    tick(s, 0, 20);
    EXPECT_EQ(s.clip, clip_index("g1"));
    EXPECT_EQ(s.group_countdown, s.group_period);
    std::strcpy(s.group, "nobody");
    s.group_countdown = 1;
    tick(s, 0, 5);
    // With no clip in the group the countdown stops at 0: 5 steps against 1 must not take it
    // below, and it isn't refilled.
    EXPECT_EQ(s.group_countdown, 0);
    send(MSG_CLOSE, 0, s);
}

// Slots waiting at missing names log each name once however their ticks take turns: each slot,
// and each end of a slot's window, keeps its own count of repeats.
TEST_F(AviplayPlay, EverySlotAndEndLogsItsMissingNameOnce) {
    // The list gives this clip neither neighbour, so both are set here. Slot 1 can then miss a
    // name at each end of its window.
    AviplayClip& full = aviplay_clips[clip_index("full")];
    full.next = "elsewhere";
    full.prev = "before";
    AviplayState lost = playing("lost", 0), both = playing("full", 1);
    ASSERT_EQ(both.clip, clip_index("full"));
    const size_t before = log_size();
    for (int i = 0; i < 4; ++i) {
        tick_at(lost, 100 + i, 0);
        // Going past the end and before the start in turn makes the two messages alternate. One
        // shared count would see a new message each time and log them all.
        tick_at(both, 100 + i, 1);
        tick_at(both, -5 - i, 1);
    }
    EXPECT_EQ(lost.clip, clip_index("lost"));
    EXPECT_EQ(both.clip, clip_index("full"));
    const std::vector<std::string> all = log_recent_text(4096);
    // Drops what was logged before the loop; the min keeps the start from passing the end if fewer
    // lines come back.
    const std::vector<std::string> lines(all.begin() + std::min(before, all.size()), all.end());
    // The order is that of the first round of ticks. The line for a missing previous clip also
    // names the file.
    const std::vector<std::string> expected = {"AVIPLAY: next file nowhere not found",
                                               "AVIPLAY: next file elsewhere not found",
                                               "AVIPLAY: prev file before not found for " + full.file};
    EXPECT_EQ(lines, expected);
    send(MSG_CLOSE, 0, lost);
    send(MSG_CLOSE, 1, both);
}

TEST_F(AviplayPlay, ASoundRestartOfAOneFrameRangeStartsTheSoundAtItsStart) {
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    AviplayState s = playing("sounding");
    ASSERT_EQ(s.sound_on, 1);
    // The position is the frame's share of the range times the sound's length: frame 39 of 40 is
    // 39/39 of 352800 and frame 1 of 3 is 1/2, 176400. A range of 1 would divide by 0, so the
    // sound starts at 0 whatever the frame.
    const struct {
        int32_t range_length, frame;
        int64_t position;
    } cases[] = {{1, 0, 0}, {1, 7, 0}, {40, 39, 352800}, {40, 0, 0}, {3, 1, 176400}};
    for (const auto& c : cases) {
        s.range_length = c.range_length;
        s.frame = c.frame;
        aviplay_sound_restart(s);
        EXPECT_EQ(audio_channel_get_position(s.sound), c.position) << c.range_length << " " << c.frame;
    }
    send(MSG_CLOSE, 0, s);
    audio_free();
}

TEST_F(AviplayPlay, ADeinterlacedClipShowsEachFrameAsTwoFieldsInTheClipsOrder) {
    AviClipFormat format;
    format.width = WIDTH;
    format.height = HEIGHT;
    std::vector<std::vector<uint8_t>> chunks;
    // Frame i carries the numbers 2i and 2i + 1 in its two fields, so the number read tells which
    // field is shown.
    for (uint32_t i = 0; i < 10; ++i)
        chunks.push_back(aviclip_rows_chunk(aviclip_fields_picture(WIDTH, HEIGHT, 2 * i, 2 * i + 1), WIDTH, HEIGHT));
    ASSERT_TRUE(aviclip_write((folder->path() / "dat" / "aviplay" / "fields.avi").string(), format, chunks));
    parse_line("2 q fields.avi deinterlace");
    parse_line("2 w fields.avi deinterlace even_field name=even");
    // The ten frames end at field 2 x 9 = 18, so position 19 wraps to 19 - 18 = 1. The even_field
    // clip shows the two fields of a frame in the other order: 6 gives 7 and 7 gives 6.
    const struct {
        const char* name;
        int32_t position, shown;
    } cases[] = {{"fields", 6, 6}, {"fields", 7, 7}, {"fields", 17, 17}, {"fields", 19, 1}, {"even", 6, 7}, {"even", 7, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.position);
        AviplayState s = playing(c.name);
        ASSERT_NE(s.clip, -1);
        EXPECT_EQ(aviplay_clips[s.clip].fps, 50.0);  // fields a second
        s.frame = c.position;
        EXPECT_EQ(shown_number(render(0, s)), c.shown);
        // Both fields of a pair come from one decoded frame: 6 and 7 are both frame 3.
        EXPECT_EQ(s.avi.position, c.shown / 2);  // the window ends at field 2 x frame_end
        send(MSG_CLOSE, 0, s);
    }
}

// A clip's sound that can't be played: the player's own line, then the audio engine's reason.
TEST_F(AviplayTest, ARefusedSoundLogsTheReasonAfterThePlayersLine) {
    write_clip("full.avi", WIDTH, HEIGHT, 4);
    write_list("just text\n", "words.wav");  // a text file under a sound's name
    write_list("1 q full.avi name=gone sound=gone.wav\n1 w full.avi name=words sound=words.wav\n");
    aviplay_load_lists();
    struct Case {
        const char* clip;
        const char* file;
        const char* reason;
    };
    for (const Case c : {Case{"gone", "gone.wav", "No such file or directory"}, Case{"words", "words.wav", "Format not recognised"}}) {
        SCOPED_TRACE(c.clip);
        AviplayState s = fresh_state();
        send(MSG_PARSE, 0, s, (std::string("file,") + c.clip).c_str());
        // The sound is refused, not the message: the slot's state is still closed as usual below.
        EXPECT_EQ(s.sound_on, 0);
        const std::vector<std::string> lines = log_recent_text(8);
        const std::string own = std::string("!ERROR! Can't play dat\\aviplay\\") + c.file + " sound file";
        const auto at = std::find(lines.begin(), lines.end(), own);
        // The reason is read as the line straight after the player's own, so a line logged between
        // the two would fail the check. The guard covers a player's line that is missing or last.
        const std::string reason = at != lines.end() && at + 1 != lines.end() ? at[1] : "(no line after the player's)";
        // The player logs the path with backslashes, the audio engine with forward slashes.
        EXPECT_EQ(reason, std::string("audio: can't open dat/aviplay/") + c.file + ": " + c.reason);
        send(MSG_CLOSE, 0, s);
    }
}
