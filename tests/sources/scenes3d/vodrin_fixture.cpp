/*
 * Gives each vodrin test its own working folder and an empty grid, and offers helpers that reach
 * the module through its messages, the grid directly or files under "dat". The grid, the module's
 * state and the working directory are shared by the whole process, so SetUp and TearDown must stay
 * paired.
 */
#include "tests/sources/scenes3d/vodrin_fixture.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "core/engine.h"

void VodrinTest::SetUp() {
    PictureSourceTest::SetUp();
    previous = std::filesystem::current_path();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora_vodrin_XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::create_directory(folder / "dat");
    std::filesystem::current_path(folder);
    vodrin_grid.clear();
}

void VodrinTest::TearDown() {
    vodrin_grid.clear();
    // Step out of the temporary folder before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    PictureSourceTest::TearDown();
}

VodrinState VodrinTest::fresh() {
    VodrinState s{};
    call(vodrin_source, MSG_DEFAULTS, 0, &s);
    return vodrin_state;
}

std::vector<uint32_t> VodrinTest::render(VodrinState& s) {
    // The fill is not black, so a pixel the source leaves untouched shows up.
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
    call(vodrin_source, MSG_RENDER, 0, &s, frame.data());
    for (uint32_t& p : frame) p &= 0xFFFFFF;
    return frame;
}

void VodrinTest::put(int32_t x, int32_t y, int32_t z, int32_t object, float size, int32_t colour, int32_t shade) {
    VodrinCell c{};
    c.size_x = c.size_y = c.size_z = size;
    c.object = object;
    c.colour = colour;
    c.shade = shade;
    vodrin_grid.store(vodrin_index(x, y, z), c);
}

std::string VodrinTest::read_dat(const std::string& name) const {
    std::ifstream in(folder / "dat" / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void VodrinTest::write_dat(const std::string& name, const std::string& text) const {
    std::ofstream(folder / "dat" / name, std::ios::binary) << text;
}

std::vector<std::pair<int32_t, int32_t>> VodrinTest::occupied() {
    std::vector<std::pair<int32_t, int32_t>> out;
    vodrin_grid.each([&](int32_t i, VodrinCell& c) {
        if (c.object != 0) out.emplace_back(i, c.object);
    });
    return out;
}
