/*
 * Draws small test pictures and meshes, encodes them as pack entries and runs the logo source on
 * them through its message handler. The entry list goes to LogoWorld, whose constructor sets the
 * screen size, opens the pack and loads. A test then takes a state from reset() and passes it back
 * to render(), which draws into the buffer of the given slot and returns a copy. The clock, the
 * screen size and the loaded logo data are global, so two worlds must not overlap.
 */
#include "tests/sources/datavis/ulmologo_fixture.h"

#include "core/engine.h"
#include "core/timing.h"
#include "data/tga.h"
#include "gfx/curves.h"

namespace {
constexpr int32_t W = LOGO_TEST_W, H = LOGO_TEST_H;

// 24-bit TGAs load as 32-bit pictures with alpha 255.
std::vector<uint8_t> picture_tga(int32_t w, int32_t h, uint32_t (*pixel)(int32_t, int32_t)) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p[size_t(y) * w + x] = pixel(x, y);
    std::vector<uint8_t> out;
    tga_encode(out, p.data(), w, h, 2);
    return out;
}
// The black inside gains alpha 255 on loading, so a pixel inside the disc reads as 0xFF000000.
uint32_t mask_pixel(int32_t x, int32_t y) { return logo_test_in_disc(x, y) ? 0x000000u : 0xFFFFFFu; }
uint32_t white_pixel(int32_t, int32_t) { return 0xFFFFFFu; }

// Has the size asked for but one byte a pixel, so a mask made here can be refused only for its
// format.
std::vector<uint8_t> grey_tga(int32_t w, int32_t h) {
    std::vector<uint8_t> p(size_t(w) * h, 0), out;
    tga_encode(out, p.data(), w, h, 1);
    return out;
}
}  // namespace

bool logo_test_in_disc(int32_t x, int32_t y) {
    const int32_t dx = x - W / 2, dy = y - H / 2;
    // The bound is strict: about the centre (80, 50), the pixel (115, 50) is inside and (116, 50)
    // is outside.
    return dx * dx + dy * dy < 36 * 36;
}

// Red follows the column and green the row, so a wrongly sampled position shows in the colour:
// (80, 50) gives 0x7F7F40.
uint32_t logo_test_colour(int32_t x, int32_t y) { return uint32_t(x * 255 / W) << 16 | uint32_t(y * 255 / H) << 8 | 0x40u; }

ModelMesh logo_test_strip(int faces) {
    ModelMesh m;
    m.name = "strip";
    // Two vertices more than faces, zigzagging between y 0 and 1; face i takes vertices i to i + 2
    // and so shares an edge with the next.
    for (int i = 0; i < faces + 2; ++i) m.add_vertex(float(i), float(i % 2), 0, 0, 0);
    for (int i = 0; i < faces; ++i) m.add_face(uint16_t(i), uint16_t(i + 1), uint16_t(i + 2));
    return m;
}

std::vector<DatapackInput> logo_test_pack(LogoLeave leave, int main_faces) {
    std::vector<DatapackInput> e;
    e.push_back({"ulmologo\\ulmologo_sm.tga", picture_tga(W, H, logo_test_colour), false});
    e.push_back({"ulmologo\\ulmologo_sm_updateex.tga",
                 picture_tga(leave == LogoLeave::colour_small ? W - 1 : W, H, logo_test_colour), false});
    e.push_back({"ulmologo\\colors.tga", picture_tga(99, 1, logo_test_colour), false});
    e.push_back({"ulmologo\\android.tga", picture_tga(8, 8, white_pixel), false});
    if (leave == LogoLeave::mask_grey)
        e.push_back({"ulmologo\\ulmologo_bw_sm.tga", grey_tga(W, H), false});
    else if (leave != LogoLeave::mask)
        e.push_back({"ulmologo\\ulmologo_bw_sm.tga", picture_tga(W, H, mask_pixel), false});
    if (leave != LogoLeave::main_model)
        e.push_back({"ulmologo\\ulmologo2.3ds", model3ds_file_bytes({logo_test_strip(main_faces)}), true});
    e.push_back({"ulmologo\\ulmoneuron2.3ds", model3ds_file_bytes({model_cube(1)}), true});
    e.push_back({"ulmologo\\ulmo_claim.3ds", model3ds_file_bytes({model_cube(2)}), true});
    return e;
}

LogoWorld::LogoWorld(const std::vector<DatapackInput>& entries) : saved_w_(screen_width), saved_h_(screen_height) {
    // The size must be set before the load, because the circle packing reads it from these
    // globals.
    screen_width = W, screen_height = H;
    // One spare row below the screen, which frame() cuts off again.
    for (auto& f : frames_) f.assign(size_t(W) * (H + 1), 0);
    factorial_table_init();
    pack_ = std::make_unique<PackFolder>(entries);
    ulmologo_load();
}

LogoWorld::~LogoWorld() {
    // Runs while pack_ still exists, since members are destroyed only after this body.
    ulmologo_release();
    screen_width = saved_w_, screen_height = saved_h_;
}

UlmologoState LogoWorld::reset(int32_t at) {
    // The clock is set first because the defaults take the fly-in's start from it.
    time_now = at;
    ModuleCall call;
    ulmologo_source(MSG_DEFAULTS, &call);
    // A copy of the shared block, so that two slots can hold different starts.
    return *static_cast<UlmologoState*>(call.state_block);
}

void LogoWorld::render_now(UlmologoState& state, int slot) {
    ModuleCall call;
    call.slot = uint8_t(slot);
    call.state = &state;
    uint32_t* f = frames_[slot].data();
    call.frame = &f;
    ulmologo_source(MSG_RENDER, &call);
}

std::vector<uint32_t> LogoWorld::render(UlmologoState& state, int32_t at, int slot) {
    time_now = at;
    render_now(state, slot);
    return frame(slot);
}

std::vector<uint32_t> LogoWorld::frame(int slot) const {
    return {frames_[slot].begin(), frames_[slot].begin() + size_t(W) * H};
}
