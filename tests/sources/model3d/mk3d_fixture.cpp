/*
 * Builds packs of generated models in memory and drives the viewer's message handler without the
 * engine. A pack goes into Mk3dWorld, which swaps in global screen sizes, scratch frames, dot
 * colours and models, then puts back the sizes and frame pointers when it ends. The call helpers
 * wrap a caller's Mk3dState in a ModuleCall, so changes land in that state. Since the world works
 * on globals, it must be alive before messages that need models or frames, and only one should
 * live at a time.
 */
#include "tests/sources/model3d/mk3d_fixture.h"

#include <cstring>

#include "core/engine.h"
#include "gfx/gfxlib_init.h"
#include "data/picture.h"
#include "gfx/tables.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/gfx/raster_fixture.h"
#include "tools-host/modelwriter.h"

std::vector<DatapackInput> mk3d_pack(const std::string& list,
                                     const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::vector<DatapackInput> entries;
    entries.push_back({"3dview\\list.txt", std::vector<uint8_t>(list.begin(), list.end()), false});
    for (const auto& [name, bytes] : files) entries.push_back({"3dview\\" + name, bytes, name.ends_with(".3ds")});
    return entries;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> mk3d_generated_models() {
    const ModelMesh sphere = model_sphere(100, 8, 12);
    ModelMesh blob = sphere;
    // Positions are packed x, y, z, so i + 1 is the height: 100 becomes 150. The blob keeps the
    // sphere's vertex count and order.
    for (size_t i = 0; i < blob.positions.size(); i += 3) blob.positions[i + 1] *= 1.5f;
    return {
        {"cube.3d", model3d_file_bytes({model_cube(100)})},
        {"sphere.3d", model3d_file_bytes({sphere})},
        {"blob1.3d", model3d_file_bytes({blob})},
        {"torus.3d", model3d_file_bytes({model_torus(100, 35, 24, 12)})},
        {"torus.3ds", model3ds_file_bytes({model_torus(100, 35, 24, 12)})},
    };
}

Mk3dWorld::Mk3dWorld(const std::vector<DatapackInput>& entries, int32_t width, int32_t height)
    : saved_width_(screen_width), saved_height_(screen_height) {
    screen_width = width;
    screen_height = height;
    // One row more than the screen: 640 x 480 gives 307840 pixels, of which checksum() reads the
    // first 307200.
    const size_t pixels = static_cast<size_t>(width) * (height + 1);
    frame_.assign(pixels, 0);
    for (int k = 0; k < 4; ++k) {
        kept_[k].assign(pixels, 0);
        // The global now points into kept_, so these vectors must not be resized while the world
        // lives.
        saved_kept_[k] = frame_scratch3[k];
        frame_scratch3[k] = kept_[k].data();
    }
    blend_ = std::make_unique<HandBlendTable>();
    free_picture(dot_colours);
    // The mask keeps the top byte clear: x = 15 gives 0x01020300, stored as 0x020300.
    dot_colours = make_picture32(32, 1, [](int32_t x, int32_t) { return uint32_t(0x00102030u * uint32_t(x + 1)) & 0xFFFFFFu; });
    gfx_dots_build();
    pack_ = std::make_unique<PackFolder>(entries);
    // Leftover models go first, and the pack must already be open for the load to find its list.
    mk3d_unload_models();
    mk3d_load_models();
    mk3d_texture_count = 0;
    for (Picture*& p : mk3d_textures) p = nullptr;
    mk3d_dots_reset_for_test();
}

Mk3dWorld::~Mk3dWorld() {
    mk3d_unload_models();
    pack_.reset();
    blend_.reset();
    gfxlib_reset_for_test();  // the dot sprites and their colours
    for (int k = 0; k < 4; ++k) frame_scratch3[k] = saved_kept_[k];
    screen_width = saved_width_;
    screen_height = saved_height_;
}

uint64_t Mk3dWorld::checksum() const {
    return frame_checksum(frame_.data(), static_cast<size_t>(screen_width) * screen_height);
}

uint64_t frame_checksum(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) h = (h ^ ((pixels[i] >> (8 * k)) & 0xFF)) * 1099511628211ull;
    return h;
}

int mk3d_call(int message, int slot, Mk3dState& state, uint32_t* frame, const char* line) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    // The handler gets the address of this local copy, so replacing the pointer leaves the
    // caller's own unchanged.
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    return mk3d_source(message, &call);
}

Mk3dState mk3d_fresh() {
    Mk3dState s;
    mk3d_defaults(s);
    return s;
}

std::vector<std::string> mk3d_save_lines(Mk3dState& state) {
    std::vector<std::string> lines;
    ModuleCall call;
    call.state = &state;
    call.save_context = &lines;
    // The lambda captures nothing; the vector reaches it through save_context, and each line is
    // copied in the order it is saved.
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    mk3d_source(MSG_SAVE, &call);
    return lines;
}

void mk3d_apply(Mk3dState& state, const std::vector<std::string>& lines, int slot) {
    for (const std::string& line : lines) mk3d_call(MSG_PARSE, slot, state, nullptr, line.c_str());
}
