// The operator's thumbnail capture (left Ctrl + left Alt + Shift + T): which stream frame it
// takes, the file it writes, and a clip that gives no frame.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "data/avi_clip.h"
#include "data/picture.h"
#include "data/tga.h"
#include "gfx/scale.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

// The operator's keys: Q opens the list's first clip, Ctrl+Shift+Alt+T captures its thumbnail.
class AviplayKeys : public AviplayTest {
protected:
    void capture(AviplayState& s) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = 'T';
        e.shift = e.lctrl = e.lalt = e.ctrl = e.alt = 1;
        call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    }
    AviplayState opened() {
        AviplayState s = fresh_state();
        send(MSG_OPEN, 0, s);
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = 'Q';
        call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        return s;
    }
};

class AviplayThumb : public AviplayKeys {
protected:
    void SetUp() override {
        AviplayKeys::SetUp();
        write_clip("a.avi", WIDTH, HEIGHT, 30);
        write_list("0 q a.avi\n");
        aviplay_load_lists();
        ASSERT_EQ(aviplay_clip_count, 1);
    }
    // The thumbnail of stream frame `frame` of a.avi, made as the capture makes it.
    Picture expected(uint32_t frame) {
        Picture thumb{};
        AviClip avi{};
        EXPECT_EQ(avi_clip_open("dat\\aviplay\\a.avi", &avi), 0);
        if (const uint8_t* bitmap = avi_clip_get_frame(&avi, avi.start + frame)) {
            uint32_t header;
            std::memcpy(&header, bitmap, 4);
            pic_thumb36x27(reinterpret_cast<const uint32_t*>(bitmap + header), avi.width, avi.height, thumb, 1);
        }
        avi_clip_close(&avi);
        return thumb;
    }
    static bool same(const Picture& a, const Picture& b) {
        return a.pixels && b.pixels && a.width == b.width && a.height == b.height &&
               std::memcmp(a.pixels, b.pixels, size_t(a.width) * size_t(a.height) * 4) == 0;
    }
};

}  // namespace

TEST_F(AviplayThumb, TheFrameTakenIsTheOneTheSlotShowsOrTheStreamsMiddle) {
    const struct {
        int32_t frame, range_base;
        bool fields;
        int32_t length, taken;
    } cases[] = {
        {-1, 0, false, 99, 49}, {-1, 0, false, 100, 50}, {-1, 10, false, 100, 50},  // nothing shown yet
        {0, 0, false, 30, 0},   {7, 0, false, 30, 7},    {7, 10, false, 30, 17},    // a play range's offset
        {9, 0, true, 30, 4},    {9, 5, true, 30, 9},                               // fields: two a frame
    };
    AviplayState s = fresh_state();
    s.clip = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.range_base << " " << c.fields);
        s.frame = c.frame;
        s.range_base = c.range_base;
        aviplay_clips[0].deinterlace = c.fields ? 1 : 0;
        EXPECT_EQ(aviplay_thumbnail_frame(s, c.length), c.taken);
    }
    aviplay_clips[0].deinterlace = 0;
}

TEST_F(AviplayThumb, TheKeyWritesTheShownFrameAs36By27TwentyFourBitTwice) {
    AviplayState s = opened();
    ASSERT_EQ(s.clip, 0);
    const auto file = folder->path() / "dat" / "aviplay" / "a.tga";
    for (int32_t frame : {7, 21}) {
        SCOPED_TRACE(frame);
        s.frame = frame;
        capture(s);
        Picture want = expected(uint32_t(frame));
        EXPECT_TRUE(same(aviplay_clips[0].thumb, want));
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(std::filesystem::file_size(file), 18u + 36 * 27 * 3);
        Picture saved{};
        ASSERT_EQ(tga_load("dat\\aviplay\\a.tga", 0, saved), 0);
        EXPECT_TRUE(same(saved, want)) << "the file keeps another picture than the clip's thumbnail";
        free_picture(saved);
        free_picture(want);
    }
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayThumb, AClipThatGivesNoFrameLosesItsThumbnailAndWritesNothing) {
    AviplayState s = opened();
    ASSERT_EQ(s.clip, 0);
    const auto file = folder->path() / "dat" / "aviplay" / "a.tga";
    s.frame = 3;
    capture(s);
    EXPECT_NE(aviplay_clips[0].thumb.pixels, nullptr);
    std::filesystem::remove(file);
    for (int32_t frame : {30, 5}) {  // past the stream's end; then the file gone
        SCOPED_TRACE(frame);
        if (frame == 5) std::filesystem::remove(folder->path() / "dat" / "aviplay" / "a.avi");
        s.frame = frame;
        log_reset_for_test();
        capture(s);
        EXPECT_EQ(aviplay_clips[0].thumb.pixels, nullptr);
        EXPECT_TRUE(log_has("AVI dat\\aviplay\\a.avi CORRUPTED ? can't create thumbnail.."));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    send(MSG_CLOSE, 0, s);
}

// Clips reached through links the operator placed in dat/aviplay/ to elsewhere: a folder link
// and a file link. Both are read. A folder that is a link is followed as every save's folder
// is, so the folder link's clip has its thumbnail written where the folder leads (one line says
// where); a thumbnail name that is itself a link is never written through (one line says so);
// the file link's thumbnail is written beside the link.
TEST_F(AviplayKeys, ThumbnailsFollowAFolderLinkButNeverALinkAtTheirName) {
    namespace fs = std::filesystem;
    const auto text_of = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    TempFolder outside;
    const fs::path aviplay = folder->path() / "dat" / "aviplay";
    write_clip("a.avi", 32, 24, 9);
    fs::rename(aviplay / "a.avi", outside.path() / "mjpeg.avi");
    fs::create_directory_symlink(outside.path(), aviplay / "dirlink");
    fs::create_symlink(outside.path() / "mjpeg.avi", aviplay / "filelink.avi");
    write_clip("b.avi", 32, 24, 9);
    std::ofstream(outside.path() / "theirs.tga") << "their picture";
    fs::create_symlink(outside.path() / "theirs.tga", aviplay / "b.tga");
    // The configuration line and the GUI flag set below go with the test.
    struct Restore {
        uint8_t gui = engine_options.gui_present;
        ~Restore() {
            ini_clear_for_test();
            engine_options.gui_present = gui;
        }
    } restore;
    engine_options.gui_present = 1;
    write_list("0 q dirlink\\mjpeg.avi\n0 w filelink.avi\n0 e b.avi\n");
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(aviplay_clips[i].thumb.pixels, nullptr) << "clip " << i << " is read";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(outside.path() / "mjpeg.tga")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(aviplay / "filelink.tga")));
    EXPECT_TRUE(fs::exists(aviplay / "list.txt.thumbcache"));
    EXPECT_TRUE(log_has("files: the folder dat/aviplay/dirlink leads to " + fs::canonical(outside.path()).string() +
                        " (a link): files saved there go to it"));
    const std::string refused =
        "AVIPLAY: thumbnail dat\\aviplay\\b.tga not written: it is a link to a file, not a plain file";
    EXPECT_TRUE(log_has(refused));
    EXPECT_TRUE(fs::is_symlink(aviplay / "b.tga"));
    EXPECT_EQ(text_of(outside.path() / "theirs.tga"), "their picture");

    // The operator's capture of the clip whose name is taken: not written either, and not said again.
    log_reset_for_test();
    AviplayState s = opened();
    ASSERT_EQ(s.clip, 0);
    s.clip = 2;
    s.frame = 4;
    capture(s);
    EXPECT_EQ(text_of(outside.path() / "theirs.tga"), "their picture");
    EXPECT_FALSE(log_has(refused));
    send(MSG_CLOSE, 0, s);
    for (const fs::directory_entry& entry : fs::directory_iterator(outside.path()))
        EXPECT_TRUE(entry.path().filename() == "mjpeg.avi" || entry.path().filename() == "mjpeg.tga" ||
                    entry.path().filename() == "theirs.tga")
            << entry.path() << " was written outside the run folder";
}
