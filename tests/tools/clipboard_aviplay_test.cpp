// The clipboard over two real clip player slots, whose states each own a stream of their clip
// and count themselves as users of it: the clips are written for the test into a working
// folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "platform/video_file.h"
#include "sources/aviplay/aviplay.h"
#include "tests/core/module_fixture.h"
#include "tests/tools/clipboard_fixture.h"
#include "tools-host/aviclipwriter.h"
#include "tools/clipboard.h"
#include "tools/tools.h"

namespace {

// Clip 0 ("idle") is played by no slot: a cleared state reads as clip 0, so a stream opened
// for it, or a use counted on it, is one no slot asked for. "first" and "second" are sizes
// that only the scale map draws, which the clip's first user makes.
class ClipboardAviplayTest : public ::testing::Test {
protected:
    static constexpr int32_t W = 64, H = 48;
    static constexpr int32_t IDLE = 0, FIRST = 1, SECOND = 2;

    void SetUp() override {
        clipboard_store_reset_for_test();
        engine_test_reset(W, H);
        aviplay_reset_for_test();
        char name[] = "/tmp/velmora_clipboard_aviplay_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        std::filesystem::create_directories(folder / "dat" / "aviplay");
        for (const auto& [file, w, h] : {std::tuple{"idle.avi", 16, 12}, {"first.avi", 40, 30}, {"second.avi", 48, 20}})
            ASSERT_TRUE(aviclip_write_numbered((folder / "dat" / "aviplay" / file).string(), w, h, 40, false));
        std::ofstream(folder / "dat" / "aviplay" / "list.txt") << "1 q idle.avi\n1 w first.avi\n1 e second.avi\n";
        home = std::filesystem::current_path();
        std::filesystem::current_path(folder);

        ASSERT_NO_FATAL_FAILURE(clipboard_test_start(MODULE_ROW_AVIPLAY, aviplay_source, "source_aviplay"));
        ASSERT_EQ(aviplay_clip_count, 3);
        for (int i = 0; i < 2; ++i) {
            slot_assign(i, MODULE_ROW_AVIPLAY);
            parse(i, i == 0 ? "file,first" : "file,second");
            state_of(i).frame = i == 0 ? 7 : 23;
        }
        ASSERT_EQ(video_open_handles(), 6);  // file, stream and decoder of each slot's stream
        clipboard_test_tool_defaults();
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) slot_close(i);
        clipboard_store_reset_for_test();
        aviplay_reset_for_test();
        EXPECT_EQ(video_open_handles(), 0) << "a stream was left open";
        engine_test_reset();
        if (!home.empty()) std::filesystem::current_path(home);
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    static AviplayState& state_of(int slot) { return *reinterpret_cast<AviplayState*>(source_slots[slot].state); }
    static void parse(int slot, const char* line) { clipboard_test_parse(slot, line); }
    static void paste(uint8_t choice0, uint8_t choice1) { clipboard_test_paste(choice0, choice1); }
    // The frame number the slot's render shows, -1 when unreadable (nothing drawn).
    static int32_t shown(int slot) {
        std::vector<uint32_t> frame(size_t(W) * H, 0x123456u);
        uint32_t* f = frame.data();
        ModuleCall render;
        render.frame = &f;
        slot_send(slot, MSG_RENDER, &render);
        return aviclip_read_number(reinterpret_cast<const uint8_t*>(f), W, H, W * 4);
    }
    static int32_t users(int32_t clip) { return aviplay_clips[clip].use_count.load(); }

    std::filesystem::path folder, home;
};

}  // namespace

// Pasted, exchanged, exchanged back, each into itself and one slot into both: after each paste
// every slot plays its own stream of the clip it was given, at the position it was given, and
// the uses counted are the slots' own (a slot keeping the copied stream would share it with
// the slot it came from, or read one that its own MSG_CLOSE closed; opening the cleared state
// opens clip 0). Closing both slots gives every stream back.
TEST_F(ClipboardAviplayTest, PastedSlotsPlayStreamsOfTheirOwn) {
    struct Step {
        const char* name;
        uint8_t choice0, choice1;
        int32_t clip0, clip1, frame0, frame1;
    } steps[] = {
        {"before any paste", 0, 1, FIRST, SECOND, 7, 23},
        {"exchanged", 1, 0, SECOND, FIRST, 23, 7},
        {"exchanged back", 1, 0, FIRST, SECOND, 7, 23},
        {"each into itself", 0, 1, FIRST, SECOND, 7, 23},
        {"the first into both", 0, 0, FIRST, FIRST, 7, 7},
    };
    bool pasted = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (pasted) paste(s.choice0, s.choice1);
        pasted = true;
        ASSERT_EQ(source_slots[0].module.load(), MODULE_ROW_AVIPLAY);
        ASSERT_EQ(source_slots[1].module.load(), MODULE_ROW_AVIPLAY);
        const AviplayState& a = state_of(0);
        const AviplayState& b = state_of(1);
        EXPECT_EQ(a.clip, s.clip0);
        EXPECT_EQ(b.clip, s.clip1);
        EXPECT_EQ(a.avi.opened, 1);
        EXPECT_EQ(b.avi.opened, 1);
        EXPECT_NE(a.avi.file, b.avi.file);
        EXPECT_NE(a.avi.decoder, b.avi.decoder);
        EXPECT_EQ(video_open_handles(), 6);
        EXPECT_EQ(users(IDLE), 0);
        EXPECT_EQ(users(FIRST), (s.clip0 == FIRST) + (s.clip1 == FIRST));
        EXPECT_EQ(users(SECOND), (s.clip0 == SECOND) + (s.clip1 == SECOND));
        EXPECT_EQ(aviplay_clips[IDLE].bad, 0);
        EXPECT_EQ(shown(0), s.frame0);
        EXPECT_EQ(shown(1), s.frame1);
    }
    // Each stream is the slot's own: closing one leaves the other playing.
    slot_close(0);
    EXPECT_EQ(video_open_handles(), 3);
    EXPECT_EQ(users(FIRST), 1);
    EXPECT_EQ(shown(1), 7);
    slot_close(1);
    clipboard_store_reset_for_test();
    EXPECT_EQ(video_open_handles(), 0);
    for (int32_t clip : {IDLE, FIRST, SECOND}) EXPECT_EQ(users(clip), 0) << clip;
}

// A MSG_OPEN that took a stream and counted a use before the pasted bytes replaced the state
// (a cleared state that is not all zero, or the other slot's live bytes) has them given back
// by MSG_PASTE; bytes that did not change are opened afresh all the same.
TEST_F(ClipboardAviplayTest, PasteGivesBackWhatTheOpenBeforeItTook) {
    const AviplayState second = state_of(1);  // stored while slot 1 still plays it
    struct Case {
        const char* name;
        bool replaced;
    } cases[] = {{"bytes of another clip pasted over it", true}, {"bytes left as opened", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slot_close(1);
        source_slots[1].module.store(MODULE_ROW_AVIPLAY);
        std::memcpy(source_slots[1].state, source_slots[0].state, sizeof(AviplayState));
        ModuleCall open;
        slot_send(1, MSG_OPEN, &open);
        EXPECT_EQ(users(FIRST), 2);
        EXPECT_EQ(video_open_handles(), 6);
        if (c.replaced) std::memcpy(source_slots[1].state, &second, sizeof second);
        ModuleCall pasted;
        slot_send(1, MSG_PASTE, &pasted);
        const int32_t clip = c.replaced ? SECOND : FIRST;
        EXPECT_EQ(state_of(1).clip, clip);
        EXPECT_EQ(users(FIRST), clip == FIRST ? 2 : 1);
        EXPECT_EQ(users(SECOND), clip == SECOND ? 1 : 0);
        EXPECT_EQ(video_open_handles(), 6);
        EXPECT_NE(state_of(1).avi.file, state_of(0).avi.file);
        EXPECT_EQ(shown(1), c.replaced ? 23 : 7);
        EXPECT_EQ(shown(0), 7);
    }
}
