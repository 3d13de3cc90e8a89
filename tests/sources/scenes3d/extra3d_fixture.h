// The extra 3D and gridconnect sources without the engine: a pack with the generated model
// set and grid, per-slot scratch frames, an injected slot-0 picture (channel_buffers[4]) and
// calls of the handlers for a slot.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/datapack_writer.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/scenes3d/gridconnect.h"

class PackFolder;

// The seven models and "gridconnect\grid.3d"; names in `leave_out` are not in the pack.
std::vector<DatapackInput> extra3d_pack(const std::vector<std::string>& leave_out = {});

// Screen size, scratch frames of slots 0-3, the slot-0 picture (a fixed pattern), the pack,
// the models loaded with a fixed seed; everything undone at the end.
class Extra3dWorld {
public:
    explicit Extra3dWorld(int32_t width = 320, int32_t height = 240, const std::vector<DatapackInput>& entries = extra3d_pack());
    ~Extra3dWorld();
    Extra3dWorld(const Extra3dWorld&) = delete;
    Extra3dWorld& operator=(const Extra3dWorld&) = delete;
    uint32_t* frame(int slot = 0) { return frames_[slot].data(); }
    std::vector<uint32_t> pixels(int slot = 0) const;
    uint64_t checksum(int slot = 0) const;
    size_t count() const { return size_t(width_) * height_; }

private:
    std::unique_ptr<PackFolder> pack_;
    int32_t width_, height_, saved_width_, saved_height_;
    std::vector<uint32_t> frames_[4], scratch_[4], scratch2_[4], channel_;
    uint32_t* saved_scratch_[4];
    uint32_t* saved_scratch2_[4];
    uint32_t* saved_channel_;
};

int extra3d_call(int message, int slot, Extra3dState& state, uint32_t* frame = nullptr, const char* line = nullptr,
                 uint8_t step = 0);
// MSG_DEFAULTS, then the template copied as a slot's state.
Extra3dState extra3d_fresh();
int gridconnect_call(int message, int slot, GridconnectState& state, uint32_t* frame = nullptr,
                     const char* line = nullptr);
GridconnectState gridconnect_fresh();
std::vector<std::string> gridconnect_save(GridconnectState& state);
