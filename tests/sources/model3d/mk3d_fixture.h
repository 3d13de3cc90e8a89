// The model viewer without the engine: a pack with a model list and generated models, the
// per-slot kept frames, a blend table and dot sprites, and calls of the handler for a slot.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/datapack_writer.h"
#include "sources/model3d/mk3d.h"

class PackFolder;
class RasterFrame;
class HandBlendTable;

// Pack entries "3dview\<name>" for a list and the models it names.
std::vector<DatapackInput> mk3d_pack(const std::string& list, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);
// The generated models of the viewer: cube.3d, sphere.3d, blob1.3d, torus.3d, torus.3ds.
std::vector<std::pair<std::string, std::vector<uint8_t>>> mk3d_generated_models();

// Screen 640 x 480 (or the given size), kept frames, blend table, dot sprites, and the model
// list of `entries` loaded; everything undone at the end.
class Mk3dWorld {
public:
    explicit Mk3dWorld(const std::vector<DatapackInput>& entries, int32_t width = 640, int32_t height = 480);
    ~Mk3dWorld();
    Mk3dWorld(const Mk3dWorld&) = delete;
    Mk3dWorld& operator=(const Mk3dWorld&) = delete;
    uint32_t* frame() { return frame_.data(); }
    uint64_t checksum() const;

private:
    std::unique_ptr<PackFolder> pack_;
    std::unique_ptr<HandBlendTable> blend_;
    int32_t saved_width_, saved_height_;
    std::vector<uint32_t> frame_;
    std::vector<uint32_t> kept_[4];
    uint32_t* saved_kept_[4];
};

// One call of the handler for `slot` on `state`.
int mk3d_call(int message, int slot, Mk3dState& state, uint32_t* frame = nullptr, const char* line = nullptr);
Mk3dState mk3d_fresh();
std::vector<std::string> mk3d_save_lines(Mk3dState& state);
void mk3d_apply(Mk3dState& state, const std::vector<std::string>& lines, int slot = 0);
// FNV-1a over the pixels.
uint64_t frame_checksum(const uint32_t* pixels, size_t count);
