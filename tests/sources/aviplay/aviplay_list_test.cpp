// The clip player's clip table: list lines, placement, the signature, the list files and the
// thumbnail cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "data/avi_clip.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

class AviplayList : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        write_clip("clip.avi", 16, 12, 3);
        write_clip("noext", 16, 12, 3);
        write_clip("ab.avi", 16, 12, 3);
        write_clip("abc", 16, 12, 3);
        write_clip("my clip.avi", 16, 12, 3);
        std::filesystem::create_directories(folder->path() / "dat" / "aviplay" / "sub");
        write_clip("sub/a.avi", 16, 12, 3);
    }
};

}  // namespace

TEST_F(AviplayList, LinesFillTheClipRecordOrAreRefused) {
    struct Case {
        const char* line;
        int added;  // clips added
        std::function<void(const AviplayClip&)> check;
        const char* log = nullptr;
    };
    const Case cases[] = {
        {"7 q clip.avi", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.bank, 7);
             EXPECT_EQ(c.key, 'Q');
             EXPECT_EQ(c.file, "dat\\aviplay\\clip.avi");
             EXPECT_EQ(c.thumb_file, "dat\\aviplay\\clip.tga");
             EXPECT_EQ(c.name, "clip");
             EXPECT_EQ(c.loop, 1);
             EXPECT_EQ(c.start_frame, -1);
             EXPECT_EQ(c.midi_note, -1);
         }},
        {"1 a clip.avi xname=abc nopreload", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.name, "abc");
             EXPECT_EQ(c.preload, 0);
         }},
        {"1 a clip.avi start_time=00:01:30.500 end_frame=40 midi midi_note=61", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.start_time, 90500);
             EXPECT_EQ(c.end_frame, 40);
             EXPECT_EQ(c.midi_controller, 0);
             EXPECT_EQ(c.midi_note, 61);
         }},
        {"1 a clip.avi  noloop", 1, [](const AviplayClip& c) { EXPECT_EQ(c.loop, 1); }},
        {"1 a \"my clip.avi\" noloop", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.file, "dat\\aviplay\\my clip.avi");
             EXPECT_EQ(c.loop, 0);
         }},
        {"2 w clip.avi midi=5 preload pingpong deinterlace even_field zoom_all nostretch timeline direct_stream", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.midi_controller, -1);
             EXPECT_EQ(c.preload + c.pingpong + c.deinterlace + c.field_order + c.zoom_all + c.nostretch +
                           c.timeline + c.direct_stream,
                       8);
         }},
        {"1 a clip.avi sound=music.wav group=g1 next=b prev=c", 1,
         [](const AviplayClip& c) {
             EXPECT_EQ(c.sound_file, "dat\\aviplay\\music.wav");
             EXPECT_EQ(c.has_sound, 1);
             EXPECT_EQ(c.group, "g1");
             EXPECT_EQ(c.next, "b");
             EXPECT_EQ(c.prev, "c");
         }},
        {"0 q", 1,
         [](const AviplayClip& c) {
             EXPECT_TRUE(c.file.empty());
             EXPECT_EQ(c.key, 'Q');
             EXPECT_EQ(aviplay_bank_fill[0], 0);
         }},
        // Decisions: short names stay whole, a file without an extension gets its own
        // thumbnail name, the data folders bound every name, fields keep their widths.
        {"1 a abc", 1, [](const AviplayClip& c) { EXPECT_EQ(c.name, "abc"); }},
        {"1 a ab.avi", 1, [](const AviplayClip& c) { EXPECT_EQ(c.name, "ab"); }},
        {"1 a noext", 1, [](const AviplayClip& c) { EXPECT_EQ(c.thumb_file, "dat\\aviplay\\noext.tga"); }},
        {"1 a missing.avi", 0, nullptr, "AVIPLAY: aviplay\\missing.avi does not exists!"},
        {"1 a c:\\clips\\x.avi", 0, nullptr, "outside the data folders"},
        {"1 a ..\\..\\etc\\x.avi", 0, nullptr, "outside the data folders"},
        {"1 a clip.avi sound=..\\x.wav", 0, nullptr, "outside the data folders"},
        {"100 a clip.avi", 0, nullptr, "bank out of 0..99"},
        {"-1 a clip.avi", 0, nullptr, "bank out of 0..99"},
        {"1 a clip.avi name=abcdefghijklmnopqrstuvwxyz0123456", 0, nullptr, "value too long"},
        {"1 a clip.avi name=abcdefghijklmnopqrstuvwxyz01234", 1,
         [](const AviplayClip& c) { EXPECT_EQ(c.name.size(), 31u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        aviplay_clear_clips();
        const int32_t fill_before = aviplay_bank_fill[1];
        parse_line(c.line);
        ASSERT_EQ(aviplay_clip_count, c.added);
        if (c.added) c.check(aviplay_clips[0]);
        if (!c.added) { EXPECT_EQ(aviplay_bank_fill[1], fill_before); }
        if (c.log) { EXPECT_TRUE(log_has(c.log)); }
    }
}

TEST_F(AviplayList, AutomaticLinesFillBanksInKeyOrder) {
    struct Case {
        const char* before;  // control line first, or ""
        int lines;           // automatic lines after it
        int bank, last_key_index;  // where the last line went (index into the key order)
        int added;
    };
    const Case cases[] = {
        {"", 27, 1, 0, 27},                 // the 27th line: bank 1 key Q
        {"into_bank=3", 27, 3, 25, 27},     // a full bank keeps taking its last key
        {"into_bank=105", 1, 5, 0, 1},
        {"into_bank=-5", 1, 0, 0, 1},
        {"bank_free=98", 53, 99, 25, 52},   // two banks, then no place: the 53rd is dropped
        {"bank_free=", 2, 0, 1, 2},
        {"bank_free=100", 1, 0, 0, 1},      // refused: the search keeps its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        aviplay_clear_clips();
        aviplay_bank_free_start = 0;
        if (*c.before) parse_line(c.before);
        for (int i = 0; i < c.lines; ++i) parse_line("_ _ clip.avi");
        ASSERT_EQ(aviplay_clip_count, c.added);
        const AviplayClip& last = aviplay_clips[c.added - 1];
        EXPECT_EQ(last.bank, c.bank);
        EXPECT_EQ(last.key, aviplay_bank_keys[c.last_key_index]);
    }
    aviplay_bank_free_start = 0;
}

TEST_F(AviplayList, AWildcardAddsEveryMatchingFileUnderItsOwnName) {
    aviplay_clear_clips();
    parse_line("4 e sub\\*.avi", "a.avi");
    ASSERT_EQ(aviplay_clip_count, 1);
    EXPECT_EQ(aviplay_clips[0].file, "dat\\aviplay\\sub\\a.avi");
    EXPECT_EQ(aviplay_clips[0].name, "a");
    write_list("1 q sub\\*.avi\n2 q *.zzz\n");
    aviplay_clear_clips();
    aviplay_load_lists();
    EXPECT_EQ(aviplay_clip_count, 1);
}

TEST_F(AviplayList, SignatureOfTheKnownTexts) {
    const struct {
        std::vector<std::string> lines;
        uint32_t signature;
    } cases[] = {
        {{"abc"}, 0x03F51077u},
        {{"abcd"}, 0x10A8D57Du},
        {{"abc", "de"}, 0x85C04450u},
        {{"abcde"}, 0x85C04450u},
        {{}, 0u},
    };
    for (const auto& c : cases) {
        uint32_t h = 0;
        for (const std::string& line : c.lines)
            aviplay_signature_add(h, reinterpret_cast<const uint8_t*>(line.data()), line.size());
        EXPECT_EQ(h, c.signature);
    }
}

TEST_F(AviplayList, ListFilesSkipCommentsAndReadSettings) {
    write_list("# a comment\n; another\n/*\n1 q clip.avi\n*/\n  2 W Clip.AVI  \n3 e missing.avi\n");
    ini_add_line("aviplay_bank_start=7");
    ini_add_line("aviplay_xfd");
    ini_add_line("aviplay_xfd_time=9000");
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 1);
    EXPECT_EQ(aviplay_clips[0].bank, 2);
    EXPECT_EQ(aviplay_bank_start, 7);
    EXPECT_EQ(aviplay_xfd, 1);
    EXPECT_EQ(aviplay_xfd_time, 5000);
    const AviplayState s = fresh_state();
    EXPECT_EQ(s.bank, 7);
    EXPECT_EQ(s.xfade, 1);
    EXPECT_EQ(s.xfade_time, 5000);
    EXPECT_EQ(s.clip, -1);
    EXPECT_EQ(s.fps_scale_next, -1);
    EXPECT_EQ(s.group_period, 10000);
}

TEST_F(AviplayList, WithTheGuiASecondLoadReadsTheCacheAndOpensNoClip) {
    engine_options.gui_present = 1;
    write_list("1 q clip.avi\n2 w sub\\a.avi\n1 e single.avi\n");
    link_generated("single.avi");
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 3);
    const auto aviplay = folder->path() / "dat" / "aviplay";
    EXPECT_TRUE(std::filesystem::exists(aviplay / "clip.tga"));
    EXPECT_TRUE(std::filesystem::exists(aviplay / "single.tga"));  // one frame: the middle is frame 0
    EXPECT_TRUE(std::filesystem::exists(aviplay / "list.txt.thumbcache"));
    EXPECT_TRUE(log_has("aviplay: thumb cache saving"));
    const std::vector<uint8_t> first_thumb(aviplay_clips[0].thumb.pixels, aviplay_clips[0].thumb.pixels + 36 * 27 * 4);

    // Without the clips' own thumbnails a second load can only have them from the cache.
    std::filesystem::remove(aviplay / "clip.tga");
    std::filesystem::remove(aviplay / "sub" / "a.tga");
    log_reset_for_test();
    aviplay_load_lists();
    EXPECT_TRUE(log_has("aviplay: thumb cache loading"));
    EXPECT_FALSE(log_has("aviplay: thumb cache saving"));
    EXPECT_FALSE(std::filesystem::exists(aviplay / "clip.tga"));
    ASSERT_NE(aviplay_clips[0].thumb.pixels, nullptr);
    EXPECT_TRUE(std::equal(first_thumb.begin(), first_thumb.end(), aviplay_clips[0].thumb.pixels));

    // A changed list rebuilds; a cache of another clip count is not read for this one.
    write_list("1 q clip.avi\n2 w sub\\a.avi\n1 e single.avi\n1 r ab.avi\n");
    log_reset_for_test();
    aviplay_load_lists();
    EXPECT_TRUE(log_has("aviplay: thumb cache saving"));
    EXPECT_TRUE(std::filesystem::exists(aviplay / "clip.tga"));
}

TEST_F(AviplayList, NoListsAndNoCacheLoadNothingAndWriteNoCache) {
    engine_options.gui_present = 1;
    aviplay_load_lists();
    EXPECT_EQ(aviplay_clip_count, 0);
    EXPECT_TRUE(log_has("AVIPLAY_LIST file aviplay\\list.txt NOT found!"));
    EXPECT_TRUE(log_has("aviplay: thumb cache loading"));
    EXPECT_FALSE(std::filesystem::exists(folder->path() / "dat" / "aviplay" / "list.txt.thumbcache"));
}

TEST_F(AviplayList, TooManyClipsForTheCacheHeightWriteNoCache) {
    engine_options.gui_present = 1;
    write_list("into_bank=1\n");
    std::string list = "into_bank=1\n";
    for (int i = 0; i < AVIPLAY_THUMBCACHE_MAX_CLIPS + 1; ++i) list += "0 q\n";
    write_list(list);
    aviplay_load_lists();
    EXPECT_EQ(aviplay_clip_count, AVIPLAY_THUMBCACHE_MAX_CLIPS + 1);
    EXPECT_TRUE(log_has("too many for the thumb cache"));
    EXPECT_FALSE(std::filesystem::exists(folder->path() / "dat" / "aviplay" / "list.txt.thumbcache"));
}

TEST_F(AviplayList, AListInThePackIsReadToItsEndAndNoFurther) {
    // The entry is followed by others in the pack: reading past it would add their bytes.
    open_pack({{"aviplay\\list.txt", text_bytes("1 q clip.avi\n2 w ab.avi noloop")},
               {"aviplay\\other.txt", text_bytes("3 e clip.avi\n")}});
    write_list("9 z clip.avi\n");  // the pack's list wins over the disk's
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 2);
    EXPECT_EQ(aviplay_clips[0].bank, 1);
    EXPECT_EQ(aviplay_clips[1].loop, 0);
}

TEST_F(AviplayList, ACacheOfAnotherClipCountIsNotReadEvenWithTheSameSignature) {
    engine_options.gui_present = 1;
    write_list("1 q sub\\*.avi\n");
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 1);
    const uint32_t signature = aviplay_list_signature;
    write_clip("sub/b.avi", 16, 12, 3);  // the wildcard's folder gains a clip, the text stays
    log_reset_for_test();
    aviplay_load_lists();
    ASSERT_EQ(aviplay_clip_count, 2);
    EXPECT_EQ(aviplay_list_signature, signature);
    EXPECT_FALSE(log_has("aviplay: thumb cache loading"));
    EXPECT_TRUE(log_has("aviplay: thumb cache saving"));
    for (int32_t i = 0; i < 2; ++i) EXPECT_NE(aviplay_clips[i].thumb.pixels, nullptr) << i;
}

// Clips a user copied in under capitals. A typed name (the list reader lowers the line) finds
// the file in its other letter case, unless two files differ only in case; a wildcard takes
// every name as the folder holds it, capitals and blanks included, so those two are told apart.
// Each clip opens, its sound file plays, and its thumbnail is made or read from a file that
// stands in capitals.
TEST_F(AviplayList, CapitalLetteredClipsTheirSoundsAndThumbnailsAreRead) {
    engine_options.gui_present = 1;
    const auto aviplay = folder->path() / "dat" / "aviplay";
    for (const char* name : {"clip.avi", "ab.avi", "my clip.avi"}) std::filesystem::remove(aviplay / name);
    for (const char* name : {"CLIP2.AVI", "Clip5.avi", "clip4.AVI", "My Clip UP.AVI", "Twin.avi", "TWIN.AVI"})
        write_clip(name, 16, 12, 3);
    std::filesystem::create_symlink(std::string(VELMORA_BINARY_DIR) + "/generated/dat/aviplay/sound.wav",
                                    aviplay / "Beat.WAV");
    // A clip no reader takes, whose thumbnail (24-bit, 36 x 27, one colour) stands in capitals.
    std::ofstream(aviplay / "Clip9.avi", std::ios::binary) << "not a clip";
    {
        std::ofstream tga(aviplay / "CLIP9.TGA", std::ios::binary);
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36, 0, 27, 0, 24, 0};
        tga.write(reinterpret_cast<const char*>(header), sizeof header);
        for (int i = 0; i < 36 * 27; ++i) tga << '\x10' << '\x80' << '\xf0';
    }
    write_list("0 q CLIP2.AVI sound=Beat.WAV\n0 w clip5.avi\n0 e clip4.avi\n0 r clip9.avi\n0 t twin.avi\n"
               "1 _ *.AVI\n");
    aviplay_load_lists();
    EXPECT_TRUE(log_has("AVIPLAY: aviplay\\twin.avi does not exists!"));
    const struct {
        const char* file;
        const char* name;
        bool opens;
    } clips[] = {
        {"dat\\aviplay\\clip2.avi", "clip2", true},     {"dat\\aviplay\\clip5.avi", "clip5", true},
        {"dat\\aviplay\\clip4.avi", "clip4", true},     {"dat\\aviplay\\clip9.avi", "clip9", false},
        // The wildcard's matches, sorted by name with letters compared without case.
        {"dat\\aviplay\\CLIP2.AVI", "clip2", true},     {"dat\\aviplay\\clip4.AVI", "clip4", true},
        {"dat\\aviplay\\Clip5.avi", "clip5", true},     {"dat\\aviplay\\Clip9.avi", "clip9", false},
        {"dat\\aviplay\\My Clip UP.AVI", "my clip up", true}, {"dat\\aviplay\\TWIN.AVI", "twin", true},
        {"dat\\aviplay\\Twin.avi", "twin", true},
    };
    ASSERT_EQ(aviplay_clip_count, int32_t(std::size(clips)));
    for (int32_t i = 0; i < aviplay_clip_count; ++i) {
        SCOPED_TRACE(clips[i].file);
        const AviplayClip& c = aviplay_clips[i];
        EXPECT_EQ(c.file, clips[i].file);
        EXPECT_EQ(c.name, clips[i].name);
        EXPECT_EQ(c.bank, i < 4 ? 0 : 1);
        AviClip avi{};
        EXPECT_EQ(avi_clip_open(c.file.c_str(), &avi) == 0, clips[i].opens);
        if (clips[i].opens) {
            EXPECT_EQ(avi.length, 3u);
        }
        avi_clip_close(&avi);
        ASSERT_NE(c.thumb.pixels, nullptr);
        if (!clips[i].opens) {
            EXPECT_EQ(c.thumb.pixels[0], 0x10);
            EXPECT_EQ(c.thumb.pixels[1], 0x80);
            EXPECT_EQ(c.thumb.pixels[2], 0xf0);
        }
    }
    EXPECT_FALSE(log_has("CORRUPTED"));
    EXPECT_FALSE(log_has("CANNOT BE READ"));

    // The typed clip plays with its sound; "file," names a clip in any letter case.
    AviplayState s = fresh_state();
    send(MSG_PARSE, 0, s, "file,dat\\aviplay\\CLIP2.avi");
    EXPECT_EQ(s.clip, 0);
    EXPECT_EQ(s.sound_on, 1);
    EXPECT_TRUE(log_has("PLAY"));
    send(MSG_CLOSE, 0, s);
    s = fresh_state();
    send(MSG_PARSE, 0, s, "file,dat\\aviplay\\twin.avi");
    EXPECT_EQ(s.clip, 9);
    send(MSG_CLOSE, 0, s);
}


// A clip whose load gives no thumbnail says why: a codec no decoder takes in the words its play
// uses, a damaged file as damage.
TEST_F(AviplayList, AClipWithoutAThumbnailAtLoadNamesItsCause) {
    engine_options.gui_present = 1;
    const auto aviplay = folder->path() / "dat" / "aviplay";
    link_generated("unknown.avi");
    // Cut inside its headers; cut where its frames begin.
    write_clip("headers.avi", 16, 12, 40);
    std::filesystem::resize_file(aviplay / "headers.avi", 300);
    write_clip("frames.avi", 16, 12, 40);
    {
        std::ifstream in(aviplay / "frames.avi", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t movi = bytes.find("movi");
        ASSERT_NE(movi, std::string::npos);
        in.close();
        std::filesystem::resize_file(aviplay / "frames.avi", movi + 4);
    }
    write_list("1 q unknown.avi\n1 w headers.avi\n1 e frames.avi\n");
    aviplay_load_lists();
    const struct {
        const char* name;
        const char* said;
        const char* not_said;
    } cases[] = {
        {"unknown", "UNKNOWN CODEC", "CORRUPTED"},
        {"headers", "CORRUPTED ? can't create thumbnail..", "UNKNOWN CODEC"},
        {"frames", "CORRUPTED ? can't create thumbnail..", "UNKNOWN CODEC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = std::string("AVI dat\\aviplay\\") + c.name + ".avi ";
        EXPECT_TRUE(log_has(line + c.said));
        EXPECT_FALSE(log_has(line + c.not_said));
        ASSERT_GE(clip_index(c.name), 0);
        EXPECT_EQ(aviplay_clips[clip_index(c.name)].thumb.pixels, nullptr);
    }
}
