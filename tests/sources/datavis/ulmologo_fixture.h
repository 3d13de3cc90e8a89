// The logo show without the engine: a pack of small drawn pictures (a disc-shaped mask at
// 160 x 100) and written models, the screen size, the blend and factorial tables, the load,
// and calls of the handler for a slot.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "data/datapack_writer.h"
#include "sources/datavis/logoshow/ulmologo.h"
#include "tests/gfx/gfx_fixture.h"
#include "tools-host/modelwriter.h"

constexpr int32_t LOGO_TEST_W = 160, LOGO_TEST_H = 100;

// Inside the test mask: a disc of radius 36 about the centre.
bool logo_test_in_disc(int32_t x, int32_t y);
// The colour picture's pixel (0x00RRGGBB).
uint32_t logo_test_colour(int32_t x, int32_t y);
// A strip of `faces` triangles sharing edges.
ModelMesh logo_test_strip(int faces);

enum class LogoLeave { none, mask, colour_small, mask_grey, main_model };
// The pack's eight files, one of them missing or faulty as `leave` says; the main model a strip
// of `main_faces` faces.
std::vector<DatapackInput> logo_test_pack(LogoLeave leave = LogoLeave::none, int main_faces = 10);

class LogoWorld {
public:
    explicit LogoWorld(const std::vector<DatapackInput>& entries = logo_test_pack());
    ~LogoWorld();
    LogoWorld(const LogoWorld&) = delete;
    LogoWorld& operator=(const LogoWorld&) = delete;
    // The slot's state after a reset at show time `at`.
    UlmologoState reset(int32_t at);
    // Renders the slot at show time `at` and returns its frame.
    std::vector<uint32_t> render(UlmologoState& state, int32_t at, int slot = 0);
    // Renders at the current show time (for threads that share one time).
    void render_now(UlmologoState& state, int slot);
    std::vector<uint32_t> frame(int slot) const;

private:
    TestBlendTable blend_;
    std::unique_ptr<PackFolder> pack_;
    int32_t saved_w_, saved_h_;
    std::vector<uint32_t> frames_[LOGO_SLOTS];
};
