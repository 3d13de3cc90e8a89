/*
 * Swaps the engine's global screen size, scratch frames and slot-0 picture for buffers owned by
 * one world object, which puts the old values back when it ends. Inside that lifetime, tests copy
 * a state from a module's defaults and send messages to its handler through a filled-in
 * ModuleCall. As the globals are shared, two worlds may only be nested, so that each restores what
 * it found.
 */
#include "tests/sources/scenes3d/extra3d_fixture.h"

#include "tests/sources/picture_golden.h"

#include <algorithm>

#include "core/engine.h"
#include "platform/crt_rand.h"
#include "tests/gfx/gfx_fixture.h"
#include "tools-host/modelwriter.h"

std::vector<DatapackInput> extra3d_pack(const std::vector<std::string>& leave_out) {
    std::vector<DatapackInput> entries;
    for (const auto& [name, mesh] : extra3d_model_set())
        if (std::find(leave_out.begin(), leave_out.end(), name) == leave_out.end())
            entries.push_back({name, model3ds_file_bytes({mesh}), true});
    const std::string grid = "gridconnect\\grid.3d";
    if (std::find(leave_out.begin(), leave_out.end(), grid) == leave_out.end())
        entries.push_back({grid, model3d_file_bytes({model_grid(200, 10)}), false});
    return entries;
}

Extra3dWorld::Extra3dWorld(int32_t width, int32_t height, const std::vector<DatapackInput>& entries)
    : width_(width), height_(height), saved_width_(screen_width), saved_height_(screen_height) {
    screen_width = width;
    screen_height = height;
    // One row more than the screen: 320 x 240 gives 77120 pixels, while count() stays at 76800, so
    // pixels and checksum leave the extra row out.
    const size_t n = size_t(width) * (height + 1);
    channel_.resize(n);
    // Keeps bits 8 to 31 of the product: pixel 0 is 0 and pixel 1 is 0x9E3779.
    for (size_t i = 0; i < n; ++i) channel_[i] = uint32_t((i * 2654435761u) >> 8) & 0xFFFFFFu;
    saved_channel_ = channel_buffers[4];
    channel_buffers[4] = channel_.data();
    for (int k = 0; k < 4; ++k) {
        frames_[k].assign(n, 0);
        scratch_[k].assign(n, 0);
        scratch2_[k].assign(n, 0);
        saved_scratch_[k] = frame_scratch[k];
        saved_scratch2_[k] = frame_scratch2[k];
        frame_scratch[k] = scratch_[k].data();
        frame_scratch2[k] = scratch2_[k].data();
    }
    pack_ = std::make_unique<PackFolder>(entries);
    crt_srand(1);
    // Unloading first drops models left by earlier use, so the load below starts from this pack
    // and seed.
    extra3d_unload_models();
    extra3d_load_models();
    gridconnect_unload();
    gridconnect_load();
}

Extra3dWorld::~Extra3dWorld() {
    // The globals must stop pointing at the buffers before the members are freed, which happens
    // after this body.
    extra3d_unload_models();
    gridconnect_unload();
    pack_.reset();
    for (int k = 0; k < 4; ++k) {
        frame_scratch[k] = saved_scratch_[k];
        frame_scratch2[k] = saved_scratch2_[k];
    }
    channel_buffers[4] = saved_channel_;
    screen_width = saved_width_;
    screen_height = saved_height_;
}

std::vector<uint32_t> Extra3dWorld::pixels(int slot) const {
    return {frames_[slot].begin(), frames_[slot].begin() + static_cast<std::ptrdiff_t>(count())};
}

uint64_t Extra3dWorld::checksum(int slot) const { return frame_print(frames_[slot].data(), count()); }


int extra3d_call(int message, int slot, Extra3dState& state, uint32_t* frame, const char* line, uint8_t step) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    // The handler gets the address of this local copy, so a frame pointer it replaces does not
    // reach the caller.
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    call.tick_steps = step;
    return extra3d_source(message, &call);
}

Extra3dState extra3d_fresh() {
    Extra3dState scratch{};
    extra3d_call(MSG_DEFAULTS, 0, scratch);
    // The message fills the module's own template; the scratch state only serves as the call's
    // argument and is dropped.
    return extra3d_defaults;
}

int gridconnect_call(int message, int slot, GridconnectState& state, uint32_t* frame, const char* line) {
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &state;
    uint32_t* target = frame;
    call.frame = &target;
    call.param_line = line;
    return gridconnect_source(message, &call);
}

GridconnectState gridconnect_fresh() {
    GridconnectState scratch{};
    gridconnect_call(MSG_DEFAULTS, 0, scratch);
    return gridconnect_state;
}

std::vector<std::string> gridconnect_save(GridconnectState& state) {
    std::vector<std::string> lines;
    ModuleCall call;
    call.state = &state;
    call.save_context = &lines;
    // The lambda captures nothing; the vector reaches it as the context pointer.
    call.save_line = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    gridconnect_source(MSG_SAVE, &call);
    return lines;
}
