// Scripted input's reader: the line forms, the refused lines with their numbers, frame order,
// and the keys that "text" types as the engine reads them back.
#include "app/run_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "platform/keymap.h"

namespace {
int scancode_of(const char* name) {
    int scancode = 0;
    EXPECT_TRUE(keymap_scancode_from_name(name, scancode)) << name;
    return scancode;
}

TEST(RunInputTest, GoodLinesOfEachKind) {
    struct Case {
        const char* line;
        int32_t frame;
        RunInputKind kind;
        int32_t scancode, x, y;
        const char* text;
    };
    const Case cases[] = {
        {"0 key Return", 0, RunInputKind::key, scancode_of("Return"), 0, 0, ""},
        {"12 key Escape", 12, RunInputKind::key, scancode_of("Escape"), 0, 0, ""},
        {"3 key space", 3, RunInputKind::key, scancode_of("Space"), 0, 0, ""},  // names in any case
        {"4 down A", 4, RunInputKind::down, scancode_of("A"), 0, 0, ""},
        {"5 up F5", 5, RunInputKind::up, scancode_of("F5"), 0, 0, ""},
        {"  7\tdown   Left Ctrl  ", 7, RunInputKind::down, scancode_of("Left Ctrl"), 0, 0, ""},  // a name with a blank
        {"8 key PrintScreen", 8, RunInputKind::key, scancode_of("PrintScreen"), 0, 0, ""},
        {"9 move 100 -20", 9, RunInputKind::move, 0, 100, -20, ""},
        {"10 click 0 295", 10, RunInputKind::click, 0, 0, 295, ""},
        {"10 press 640 -1", 10, RunInputKind::press, 0, 640, -1, ""},
        {"13 release 7 8", 13, RunInputKind::release, 0, 7, 8, ""},
        {"12 press 40 7", 12, RunInputKind::press, 0, 40, 7, ""},
        {"13 release -1 7", 13, RunInputKind::release, 0, -1, 7, ""},
        {"11 wheel -3", 11, RunInputKind::wheel, 0, -3, 0, ""},
        {"11 wheel 1000", 11, RunInputKind::wheel, 0, 1000, 0, ""},
        {"1000000000 text Hello, World!", 1000000000, RunInputKind::text, 0, 0, 0, "Hello, World!"},
        {"2 text  two  blanks ", 2, RunInputKind::text, 0, 0, 0, " two  blanks "},  // after the one blank, all typed
        {"2 text ~`\"'\\|{}", 2, RunInputKind::text, 0, 0, 0, "~`\"'\\|{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunInputLine line;
        ASSERT_TRUE(run_input_parse_line(c.line, line));
        EXPECT_EQ(line.frame, c.frame);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.scancode, c.scancode);
        EXPECT_EQ(line.x, c.x);
        EXPECT_EQ(line.y, c.y);
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(RunInputTest, RefusedLines) {
    const char* const lines[] = {
        "key Return",               // no frame
        "-1 key Return",            // negative frame
        "1000000001 key Return",    // frame past the limit
        "99999999999999999999 key A",
        "1x key Return",
        "5 push Return",            // unknown kind
        "5 press Return",           // a press is a place, not a key
        "5 release 3",
        "5 hold Return",            // unknown kind
        "5 KEY Return",             // kinds are lower case
        "5 key",                    // no name
        "5 key NoSuchKey",
        "5 key Volume Up",          // SDL knows it, the engine has no code for it
        "5 move 10",                // one coordinate
        "5 move 10 20 30",          // three
        "5 click 10 y",
        "5 click 100001 0",         // past the coordinate limit
        "5 press 10",               // a drag's start without its row
        "5 move +3 4",
        "5 wheel 0",                // no notch
        "5 wheel 1001",
        "5 wheel 2 3",
        "5 text",                   // nothing to type
        "5 text ",
        "5 text caf\xc3\xa9",       // not ASCII
        "5 text tab\there",         // no key types a tab character
        "5textabc",
        "",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        RunInputLine line;
        line.frame = 77;
        EXPECT_FALSE(run_input_parse_line(text, line));
        EXPECT_EQ(line.frame, 77);  // left as it was
    }
}

TEST(RunInputTest, ScriptsGiveTheirFirstBadLineOrTheirLinesInFrameOrder) {
    struct Case {
        const char* script;
        int32_t bad_line;  // 0: the script reads
        std::vector<int32_t> frames;
    };
    const Case cases[] = {
        {"", 0, {}},
        {"\n\n  \n", 0, {}},
        {"3 key A\r\n1 key B\r\n3 key C\r\n1 key D", 0, {1, 1, 3, 3}},
        {"0 key A\n\n2 key B\n", 0, {0, 2}},
        {"0 key A\n\n2 keyB\n3 key C\n", 3, {}},  // blank lines still count
        {"0 key A\n1 key B\n2 key C\n3 nonsense\n4 move x y\n", 4, {}},
        {"garbage", 1, {}},
        {"0 key A\n1 text ok\r\r\n", 2, {}},  // one CR ends a line, a second is a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<RunInputLine> lines;
        int32_t bad_line = 0;
        EXPECT_EQ(run_input_parse(c.script, lines, bad_line), c.bad_line == 0);
        EXPECT_EQ(bad_line, c.bad_line);
        std::vector<int32_t> frames;
        for (const RunInputLine& l : lines) frames.push_back(l.frame);
        EXPECT_EQ(frames, c.frames);
    }
    // Lines of one frame keep their order.
    std::vector<RunInputLine> lines;
    int32_t bad_line = 0;
    ASSERT_TRUE(run_input_parse("3 key A\n1 key B\n3 key C\n1 key D", lines, bad_line));
    EXPECT_EQ(lines[0].scancode, scancode_of("B"));
    EXPECT_EQ(lines[1].scancode, scancode_of("D"));
    EXPECT_EQ(lines[2].scancode, scancode_of("A"));
    EXPECT_EQ(lines[3].scancode, scancode_of("C"));
}

// Every character "text" accepts is read back as that character by the engine's keyboard
// input, given the keys run_input_frame sends for it: Left Shift around it where it needs it.
std::vector<uint8_t> characters_read;

TEST(RunInputTest, TypedCharactersAreReadBackAsThemselves) {
    const EngineHooks saved = engine_hooks;
    const uint8_t interactive = engine_options.interactive_mode;
    engine_options.interactive_mode = 0;  // keys go to the key triggers, which note the character
    engine_hooks.control.triggers_fire = [](int) {
        if (input_event.event_type == INPUT_KEY_DOWN && input_event.key != VK_LSHIFT)
            characters_read.push_back(input_event.key_char);
    };
    input_reset_for_test();
    KeyCode shift_key;
    ASSERT_TRUE(keymap_from_scancode(KEYMAP_LEFT_SHIFT, shift_key));
    EXPECT_EQ(shift_key.vk, VK_LSHIFT);
    auto push = [](const KeyCode& code, bool down) {
        key_queue_push(KeyEvent{uint8_t(down ? 1 : 0), code.scan, code.extended, code.vk});
    };
    for (int c = 32; c <= 126; ++c) {
        SCOPED_TRACE(c);
        int scancode = 0;
        bool shift = false;
        ASSERT_TRUE(keymap_scancode_of_char(static_cast<char>(c), scancode, shift));
        KeyCode code;
        ASSERT_TRUE(keymap_from_scancode(scancode, code));
        characters_read.clear();
        if (shift) push(shift_key, true);
        push(code, true);
        push(code, false);
        if (shift) push(shift_key, false);
        input_keyboard();
        EXPECT_EQ(characters_read, std::vector<uint8_t>{uint8_t(c)});
    }
    int scancode = 0;
    bool shift = false;
    for (const char c : {'\t', '\n', '\x7f', '\x80', '\0'}) EXPECT_FALSE(keymap_scancode_of_char(c, scancode, shift));
    input_reset_for_test();
    engine_options.interactive_mode = interactive;
    engine_hooks = saved;
}

TEST(RunInputTest, AFileThatCantBeReadOrHasABadLineIsLoggedAndRefused) {
    char folder[] = "/tmp/velmora-runinput-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/good.txt", bad = std::string(folder) + "/bad.txt";
    std::ofstream(good) << "2 key A\n0 text hi\n";
    std::ofstream(bad) << "0 key A\n\n2 click 1 \x01\n";
    EXPECT_TRUE(run_input_load(good));
    EXPECT_FALSE(run_input_load(bad));
    EXPECT_FALSE(run_input_load(std::string(folder) + "/missing.txt"));
    EXPECT_FALSE(run_input_load(folder));  // opens, but is no file
    const std::vector<std::string> log = log_recent_text(3);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("bad.txt\" line 3 can't be read: \"2 click 1 \\x01\""), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("missing.txt\" can't be read"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find(std::string(folder) + "\" can't be read"), std::string::npos) << log[2];
    run_input_reset();
    std::remove(good.c_str());
    std::remove(bad.c_str());
    rmdir(folder);
}
}  // namespace
