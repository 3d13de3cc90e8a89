// Gridconnect's joining lines: how many each type draws, and the point cap of a large grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "core/timing.h"
#include "sources/scenes3d/gridconnect.h"
#include "tests/sources/scenes3d/extra3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

// Renders gridconnect through its message entry and reads back the point counts, projected points
// and line counter that the render leaves in per-slot globals. An Extra3dWorld must be built
// first, as it supplies the grid model and the frames, and its pack decides which grid is loaded
// or whether there is one. The counters hold the latest render of a slot, so they are checked
// before that slot is drawn again. Clock fixes the global time for a scope and puts it back to 0
// afterwards.
struct Clock {
    explicit Clock(int32_t now) { time_now.store(now); }
    ~Clock() { time_now.store(0); }
};

// The usual pack with "gridconnect\grid.3d" replaced by a grid of (cells + 1)^2 points.
std::vector<DatapackInput> pack_with_grid(int cells) {
    // The usual grid is left out first, so the generated one is the only entry under that name.
    std::vector<DatapackInput> entries = extra3d_pack({"gridconnect\\grid.3d"});
    entries.push_back({"gridconnect\\grid.3d", model3d_file_bytes({model_grid(200, cells)}), false});
    return entries;
}

// Log lines of gridconnect's since entry `from` of the log.
int gridconnect_log_lines(size_t from) {
    int n = 0;
    // The difference is the number of entries added since `from`, so older messages from other
    // tests are not counted.
    for (const std::string& line : log_recent_text(log_count() - from)) n += line.find("gridconnect:") != std::string::npos;
    return n;
}

}  // namespace

TEST(GridconnectLines, OppositeFacesDrawThreePerPointAndTheRingSix) {
    Extra3dWorld world(640, 480);
    const int32_t points = 121;  // the 11 x 11 grid
    for (int slot : {0, 3})
        for (int32_t t : {500, 20000}) {
            Clock clock(t);
            GridconnectState s = gridconnect_fresh();
            gridconnect_call(MSG_RENDER, slot, s, world.frame(slot));
            EXPECT_EQ(grid_point_count[slot][5], points);
            // For 121 points this is 363 lines, and the ring below draws 726.
            EXPECT_EQ(grid_lines_drawn[slot], 3 * points) << "slot " << slot << " at " << t;
            s.type = 1;
            gridconnect_call(MSG_RENDER, slot, s, world.frame(slot));
            EXPECT_EQ(grid_lines_drawn[slot], 6 * points) << "slot " << slot << " at " << t;
        }
}

TEST(GridconnectLines, MissingGridDrawsNoLine) {
    Extra3dWorld world(160, 120, extra3d_pack({"gridconnect\\grid.3d"}));
    // A value no render can produce, so the 0 below proves that the render wrote the counter even
    // without a grid.
    grid_lines_drawn[1] = -1;
    GridconnectState s = gridconnect_fresh();
    s.type = 1;
    gridconnect_call(MSG_RENDER, 1, s, world.frame(1));
    EXPECT_EQ(grid_lines_drawn[1], 0);
}

TEST(GridconnectLines, LargeGridsJoinTheFirst1024PointsAndSaySoOnce) {
    // 31 cells give 32 * 32 = 1024 points, which just fit and log nothing; 32 cells give 33 * 33 =
    // 1089, so 65 points are left out and one line is logged.
    const struct {
        int cells;
        int32_t joined;
        int log_lines;
    } cases[] = {{31, 1024, 0}, {32, 1024, 1}, {40, 1024, 1}, {10, 121, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("cells " + std::to_string(c.cells));
        // Taken before the world is built, so a message logged while loading counts as well.
        const size_t before = log_count();
        Extra3dWorld world(640, 480, pack_with_grid(c.cells));
        Clock clock(3000);
        for (int slot : {1, 2})
            for (int type : {0, 1, 0}) {
                GridconnectState s = gridconnect_fresh();
                s.type = type;
                gridconnect_call(MSG_RENDER, slot, s, world.frame(slot));
                for (int k = 0; k < GRID_PLACEMENTS; ++k) ASSERT_EQ(grid_point_count[slot][k], c.joined) << k;
                EXPECT_EQ(grid_lines_drawn[slot], (type ? 6 : 3) * c.joined);
                // The joined points are the first ordinary vertices, in order: the last
                // placement's projections are still in the object.
                const Object3D& o = grid_model[slot].objects[0];
                // Counts ordinary vertices only, while i also passes over normals; comparing with
                // i directly would go wrong after the first normal.
                int32_t j = 0;
                for (int32_t i = 0; i < o.vertex_count && j < c.joined; ++i) {
                    if (o.vertices[i].is_normal) continue;
                    ASSERT_EQ(grid_points[slot][5][j].x, float(o.vertices[i].sx)) << j;
                    ASSERT_EQ(grid_points[slot][5][j].y, float(o.vertices[i].sy)) << j;
                    ++j;
                }
            }
        // Two slots with three renders each make six renders per grid, yet a capped grid may log
        // only one line in all.
        EXPECT_EQ(gridconnect_log_lines(before), c.log_lines);
    }
}
