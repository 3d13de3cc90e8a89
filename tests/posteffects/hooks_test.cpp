// The posteffects library's hooks: its handler's load step builds the kernels' shared tables,
// a failed allocation there stops the posteffects start-up, and the blend hook is installed.
#include <gtest/gtest.h>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gfx/resample.h"
#include "core/log.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"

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

    // The subtraction table cannot be made: the load reports it and the start gives up.
    uint8_t* sub = pe_sat_sub_table;
    pe_sat_sub_table = nullptr;
    alloc_mem_fail_next(1);
    ModuleCall no_sub;
    posteffects_handler(MSG_LOAD, &no_sub);
    EXPECT_EQ(no_sub.load_failed, 1);
    pe_sat_sub_table = sub;

    // The sphere's tables only switch their effect off; the average tables stop the start.
    uint8_t* kept = pe_average_tables[16];
    pe_average_tables[16] = nullptr;
    log_reset_for_test();
    alloc_mem_fail_next(2);  // the sphere's first table, then the average table
    ModuleCall failing;
    posteffects_handler(MSG_LOAD, &failing);
    EXPECT_EQ(failing.load_failed, 1);
    EXPECT_TRUE(pe_log_has("> posteffects < 3D SPHERE tables not made; the effect does nothing"));
    alloc_mem_fail_next(2);
    EXPECT_FALSE(posteffects_init());
    ASSERT_EQ(pe_average_tables[16], nullptr);
    pe_average_tables[16] = kept;
    EXPECT_TRUE(posteffects_init());
    engine_hooks_reset();
}
