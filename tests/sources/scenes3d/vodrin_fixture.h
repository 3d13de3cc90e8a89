// The vodrin source on a screen of its own size, in a fresh working folder with "dat/", the
// grid emptied and the module's state reset; everything undone at the end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sources/scenes3d/vodrin/vodrin.h"
#include "tests/sources/picture_fixture.h"

class VodrinTest : public PictureSourceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The module's defaults, then its block as a slot's copy.
    VodrinState fresh();
    std::vector<uint32_t> render(VodrinState& s);
    // A box of object `object` at (x, y, z) straight into the grid.
    static void put(int32_t x, int32_t y, int32_t z, int32_t object = 1, float size = 1, int32_t colour = 0,
                    int32_t shade = 0);
    std::string read_dat(const std::string& name) const;
    void write_dat(const std::string& name, const std::string& text) const;
    // The objects of every cell that holds one: index -> object.
    static std::vector<std::pair<int32_t, int32_t>> occupied();

    std::filesystem::path folder, previous;
};
