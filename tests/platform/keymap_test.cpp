// Key codes of SDL scancodes: the virtual-key and set-1 scan codes the engine's key tables use.
#include "platform/keymap.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {
// Expected codes are listed as virtual key, scan code and extended flag. All three are compared,
// because some keys differ in one part only: Return and keypad Enter are both 0x0D with 0x1C, and
// just the flag, 0 or 1, separates them.
TEST(KeymapTest, ScancodesGiveTheEnginesKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        KeyCode code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, {'A', 0x1E, 0}},
        {SDL_SCANCODE_Z, {'Z', 0x2C, 0}},
        {SDL_SCANCODE_1, {'1', 0x02, 0}},
        {SDL_SCANCODE_0, {'0', 0x0B, 0}},
        {SDL_SCANCODE_MINUS, {0xBD, 0x0C, 0}},
        {SDL_SCANCODE_EQUALS, {0xBB, 0x0D, 0}},
        {SDL_SCANCODE_RETURN, {0x0D, 0x1C, 0}},
        {SDL_SCANCODE_KP_ENTER, {0x0D, 0x1C, 1}},
        {SDL_SCANCODE_ESCAPE, {0x1B, 0x01, 0}},
        {SDL_SCANCODE_TAB, {0x09, 0x0F, 0}},
        {SDL_SCANCODE_SPACE, {0x20, 0x39, 0}},
        {SDL_SCANCODE_CAPSLOCK, {0x14, 0x3A, 0}},
        {SDL_SCANCODE_PRINTSCREEN, {0x2C, 0x37, 1}},
        {SDL_SCANCODE_F4, {0x73, 0x3E, 0}},
        {SDL_SCANCODE_F11, {0x7A, 0x57, 0}},
        {SDL_SCANCODE_F12, {0x7B, 0x58, 0}},
        {SDL_SCANCODE_LEFT, {0x25, 0x4B, 1}},
        {SDL_SCANCODE_DELETE, {0x2E, 0x53, 1}},
        {SDL_SCANCODE_KP_7, {0x67, 0x47, 0}},
        {SDL_SCANCODE_KP_DIVIDE, {0x6F, 0x35, 1}},
        {SDL_SCANCODE_LSHIFT, {0xA0, 0x2A, 0}},
        {SDL_SCANCODE_RSHIFT, {0xA1, 0x36, 0}},
        {SDL_SCANCODE_LCTRL, {0xA2, 0x1D, 0}},
        {SDL_SCANCODE_RCTRL, {0xA3, 0x1D, 1}},
        {SDL_SCANCODE_LALT, {0xA4, 0x38, 0}},
        {SDL_SCANCODE_RALT, {0xA5, 0x38, 1}},
        {SDL_SCANCODE_LGUI, {0x5B, 0x5B, 1}},
        {SDL_SCANCODE_RGUI, {0x5C, 0x5C, 1}},
        {SDL_SCANCODE_NUMLOCKCLEAR, {0x90, 0x45, 1}},
        {SDL_SCANCODE_PAUSE, {0x13, 0x45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scancode));
        KeyCode code{};
        // A scancode without a code ends the test here, as comparing the zeroed fields would only
        // add noise; the trace above names the scancode.
        ASSERT_TRUE(keymap_from_scancode(c.scancode, code));
        EXPECT_EQ(code.vk, c.code.vk);
        EXPECT_EQ(code.scan, c.code.scan);
        EXPECT_EQ(code.extended, c.code.extended);
    }
}

TEST(KeymapTest, KeysWithoutCodesAndOutOfRangeScancodesAreRefused) {
    // Two kinds of refusal: scancodes SDL defines but the keymap gives no code, and numbers
    // outside SDL's range. SDL_NUM_SCANCODES is the first one past the end, so it catches a bound
    // that is off by one, and -1 catches a missing lower bound.
    for (int scancode : {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_AUDIONEXT), int(SDL_SCANCODE_F24), -1,
                         int(SDL_NUM_SCANCODES), 100000}) {
        SCOPED_TRACE(scancode);
        KeyCode code{7, 7, 7};
        EXPECT_FALSE(keymap_from_scancode(scancode, code));
        EXPECT_EQ(code.vk, 7);  // untouched
    }
}

TEST(KeymapTest, NoTwoKeysShareAVirtualKeyAndScanCode) {
    // Keys that the engine tells apart by scan code and extended flag must not collide;
    // only the two names of the ISO hash key are the same key.
    std::map<std::tuple<int, int, int>, int> seen;
    // Walks the whole SDL range, so a newly added key is checked against all others without a
    // change here. Scancodes that are refused take no part.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        KeyCode code;
        if (!keymap_from_scancode(scancode, code)) continue;
        const auto key = std::make_tuple(code.vk, code.scan, code.extended);
        // emplace keeps the entry already there, so on a collision it->second is the lower
        // scancode, met first, and scancode is the later one. The two checks below therefore
        // depend on the walk going upwards: backslash comes before the non-US hash key.
        const auto [it, fresh] = seen.emplace(key, scancode);
        if (!fresh) {
            EXPECT_EQ(it->second, SDL_SCANCODE_BACKSLASH) << scancode;
            EXPECT_EQ(scancode, SDL_SCANCODE_NONUSHASH);
        }
    }
}

TEST(KeymapTest, KeysByTheirSdlNamesAndCharactersByTheirUsKeys) {
    // The lower-case "escape" is deliberate: names match whatever their case.
    const std::pair<const char*, SDL_Scancode> names[] = {
        {"Return", SDL_SCANCODE_RETURN}, {"escape", SDL_SCANCODE_ESCAPE},     {"Space", SDL_SCANCODE_SPACE},
        {"A", SDL_SCANCODE_A},           {"F5", SDL_SCANCODE_F5},             {"Left Ctrl", SDL_SCANCODE_LCTRL},
        {"Right Alt", SDL_SCANCODE_RALT}, {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    };
    for (const auto& [name, want] : names) {
        int scancode = -1;
        EXPECT_TRUE(keymap_scancode_from_name(name, scancode)) << name;
        EXPECT_EQ(scancode, want) << name;
    }
    // Spaces are not folded: "Left Ctrl" is found above, but with two spaces it is refused.
    for (const char* name : {"", "NoSuchKey", "Left  Ctrl"}) {
        int scancode = -1;
        EXPECT_FALSE(keymap_scancode_from_name(name, scancode)) << name;
        // A failed lookup must not write its result, so the -1 stays.
        EXPECT_EQ(scancode, -1);
    }
    int scancode = 0;
    bool shift = false;
    // A null name is refused like an unknown one, so a caller may pass on a missing string.
    EXPECT_FALSE(keymap_scancode_from_name(nullptr, scancode));
    EXPECT_EQ(KEYMAP_LEFT_SHIFT, SDL_SCANCODE_LSHIFT);

    // Characters map to the key and shift state that type them on a US layout. '0' and ')' are the
    // same key and differ only in shift; '"' is the apostrophe key with shift.
    const std::tuple<char, SDL_Scancode, bool> chars[] = {
        {'a', SDL_SCANCODE_A, false}, {'Z', SDL_SCANCODE_Z, true},          {'0', SDL_SCANCODE_0, false},
        {')', SDL_SCANCODE_0, true},  {' ', SDL_SCANCODE_SPACE, false},     {'"', SDL_SCANCODE_APOSTROPHE, true},
        {'`', SDL_SCANCODE_GRAVE, false}, {'?', SDL_SCANCODE_SLASH, true}, {'\\', SDL_SCANCODE_BACKSLASH, false},
    };
    for (const auto& [c, want, want_shift] : chars) {
        // The same two variables are reused for each character, so shift must be written when it
        // is false as well: 'Z' leaves it true, and the '0' after it expects false.
        EXPECT_TRUE(keymap_scancode_of_char(c, scancode, shift)) << c;
        EXPECT_EQ(scancode, want) << c;
        EXPECT_EQ(shift, want_shift) << c;
    }
}
}  // namespace
