// The posteffects library's hooks: its handler's load step builds the kernels' shared tables,
// a failed allocation there stops the posteffects start-up, and the blend hook is installed.
#include <gtest/gtest.h>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/resample.h"
#include "posteffects/kernels/kernels.h"
#include "posteffects/posteffects.h"

TEST(PosteffectsHooks, LoadBuildsTheTablesAndAFailureStopsStartUp) {
    posteffects_install_hooks();
    EXPECT_EQ(engine_hooks.posteffects.frame_blend_mode, &frame_blend_mode);
    EXPECT_EQ(engine_hooks.posteffects.posteffects_handler, &posteffects_handler);

    resample_weights[0] = 0;
    ModuleCall load;
    posteffects_handler(MSG_LOAD, &load);
    EXPECT_EQ(load.load_failed, 0);
    EXPECT_EQ(resample_weights[0], 255);  // the weights built again
    ASSERT_NE(pe_average_tables[16], nullptr);
    EXPECT_EQ(pe_average_tables[16][1024], 1);

    // A table that cannot be allocated: the load reports it and posteffects_init gives up.
    uint8_t* kept = pe_average_tables[16];
    pe_average_tables[16] = nullptr;
    alloc_mem_fail_next(1);
    ModuleCall failing;
    posteffects_handler(MSG_LOAD, &failing);
    EXPECT_EQ(failing.load_failed, 1);
    alloc_mem_fail_next(1);
    EXPECT_FALSE(posteffects_init());
    ASSERT_EQ(pe_average_tables[16], nullptr);
    pe_average_tables[16] = kept;
    EXPECT_TRUE(posteffects_init());
    engine_hooks_reset();
}
