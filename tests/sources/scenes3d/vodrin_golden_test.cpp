// Golden frames: the shipped vodrin scene from two views and the izocube field, at 1280x720.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/timing.h"
#include "sources/scenes3d/izocube.h"
#include "tests/sources/picture_golden.h"
#include "tests/sources/scenes3d/vodrin_fixture.h"

namespace {

std::string shipped_scene() {
    std::ifstream in(VELMORA_BINARY_DIR "/generated/dat/izoload.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when every pixel equals the first, whatever the colour; an empty frame also counts as
// blank, and f[0] is then never read.
bool blank(const std::vector<uint32_t>& f) {
    for (uint32_t p : f)
        if (p != f[0]) return false;
    return true;
}

TEST_F(VodrinTest, ShippedSceneFrames) {
    // The size comes first because render() allocates its frame from the current screen size.
    reset(1280, 720);
    const std::string text = shipped_scene();
    // An unreadable scene file gives empty text, so the test stops here instead of comparing
    // frames of an empty grid.
    ASSERT_FALSE(text.empty());
    VodrinState s = fresh();
    vodrin_read_scene_text(s, text.data(), static_cast<int32_t>(text.size()));
    // x + 256 * y + 65536 * z, here 30 + 43520 + 917504 = 961054.
    s.cursor_index = vodrin_index(30, 170, 14);  // the tower's top
    const std::vector<uint32_t> front = render(s);
    s.view_x = 240;
    s.view_y = -120;
    const std::vector<uint32_t> moved = render(s);
    EXPECT_FALSE(blank(front));
    EXPECT_FALSE(blank(moved));
    // On a mismatch the value got is printed in hex, ready to compare with the constant.
    EXPECT_EQ(frame_print(front), 0x90223cbe2ad057bbull) << std::hex << frame_print(front);
    EXPECT_EQ(frame_print(moved), 0x4ec2bf20fea25b50ull) << std::hex << frame_print(moved);
}

TEST_F(VodrinTest, IzocubeFieldFrames) {
    reset(1280, 720);
    IzocubeState s{};
    ModuleCall c;
    c.state = &s;
    izocube_source(MSG_DEFAULTS, &c);
    s = izocube_state;
    // The default colours draw black on black, so without these lines the frame would be blank.
    for (const char* line : {"col1,240,200,40", "col2,160,60,20", "col3,255,240,160", "col4,10,20,40", "num,300"})
        call(izocube_source, MSG_PARSE, 0, &s, nullptr, line);
    std::vector<uint32_t> f(size_t(1280) * 720);
    time_now.store(1234);
    call(izocube_source, MSG_RENDER, 0, &s, f.data());
    // The clock is global and VodrinTest::TearDown does not itself set it back.
    time_now.store(0);
    for (uint32_t& p : f) p &= 0xFFFFFF;
    EXPECT_FALSE(blank(f));
    EXPECT_EQ(frame_print(f), 0x8367383cd1981797ull) << std::hex << frame_print(f);
}

}  // namespace
