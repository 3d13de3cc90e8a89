// The program's engine hooks reach the real picture loader and the output-shader start.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/glshaders.h"
#include "core/hooks.h"
#include "data/datapack.h"

TEST(AppHooks, EngineLoadsPicturesFromThePackThroughItsHook) {
    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
    ASSERT_EQ(datapack_open_paths(pack.c_str(), pack.c_str()), 0) << "build the run folder first";
    Picture picture;
    EXPECT_FALSE(engine_hooks.load_picture(picture, "velmora\\dotcol.tga"));  // default finds nothing

    app_install_hooks();
    EXPECT_EQ(engine_hooks.glshaders_load_list, &glshaders_output_start);
    ASSERT_TRUE(engine_hooks.load_picture(picture, "velmora\\dotcol.tga"));
    EXPECT_EQ(picture.kind, PICTURE_COLOR);
    EXPECT_GE(int64_t{picture.width} * picture.height, 32);
    engine_hooks.free_picture(picture);
    EXPECT_EQ(picture.pixels, nullptr);
    EXPECT_FALSE(engine_hooks.load_picture(picture, "velmora\\no_such_picture.tga"));

    engine_hooks_reset();
    datapack_close();
}
