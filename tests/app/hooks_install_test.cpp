// The program's engine hooks reach the real picture loader, the graphics library, the
// output-shader start, the mixer and the shell's own group.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/output.h"
#include "core/hooks.h"
#include "data/datapack.h"
#include "gfx/fonts/truetype.h"
#include "gfx/gfx.h"
#include "gfx/shaders/glshaders.h"

// Compares the hook table before and after app_install_hooks: a hook whose target is visible here
// must equal that function's address, while others need only differ from their default.
TEST(AppHooks, EngineLoadsPicturesFromThePackThroughItsHook) {
    engine_hooks_reset();  // from the defaults, whatever an earlier test in this process installed
    const std::string pack = std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat";
    ASSERT_EQ(datapack_open_paths(pack.c_str(), pack.c_str()), 0) << "build the run folder first";
    Picture picture;
    // The pack is already open, so this failure comes from the default hook and not from a missing
    // pack.
    EXPECT_FALSE(engine_hooks.data.load_picture(picture, "velmora\\dotcol.tga"));  // default finds nothing

    // A copy taken before the install, so it keeps the default pointers to compare with.
    const EngineHooks defaults = engine_hooks;
    app_install_hooks();
    EXPECT_NE(engine_hooks.mixer.mixer_render_frame, defaults.mixer.mixer_render_frame);
    EXPECT_NE(engine_hooks.mixer.mixer_advance_sources, defaults.mixer.mixer_advance_sources);
    EXPECT_NE(engine_hooks.control.records_play, defaults.control.records_play);  // the tick's replay pass
    EXPECT_EQ(engine_hooks.gfx.glshaders_load_list, &glshaders_output_start);
    EXPECT_EQ(engine_hooks.gfx.img_cache_init, &img_cache_init);
    EXPECT_EQ(engine_hooks.gfx.picture_scale8, &gfx_scale_bilinear8);
    EXPECT_NE(engine_hooks.gfx.picture_scale, nullptr);
    EXPECT_NE(engine_hooks.gfx.gfxlib_init, defaults.gfx.gfxlib_init);
    // The scaler is a global of its own outside the hook table, yet the same install call sets it.
    EXPECT_EQ(output_scaler, &gfx_scale_bilinear);
    EXPECT_EQ(engine_hooks.gfx.freetype_init, &freetype_init);
    EXPECT_EQ(engine_hooks.gfx.model3d_release, &model3d_release);
    EXPECT_EQ(engine_hooks.shell.output_recreate, &output_recreate);
    EXPECT_EQ(engine_hooks.shell.gui_displays_recreate, &gui_displays_recreate);
    EXPECT_EQ(engine_hooks.shell.displays_release, &displays_release);
    // Same name and same pack as the failed load above; only the hook has changed. It must succeed
    // before the picture's fields are read.
    ASSERT_TRUE(engine_hooks.data.load_picture(picture, "velmora\\dotcol.tga"));
    EXPECT_EQ(picture.kind, PICTURE_COLOR);
    // Widened before multiplying, so a large picture can't overflow 32 bits; 8 x 4 just passes.
    EXPECT_GE(int64_t{picture.width} * picture.height, 32);
    engine_hooks.data.free_picture(picture);
    EXPECT_EQ(picture.pixels, nullptr);
    EXPECT_FALSE(engine_hooks.data.load_picture(picture, "velmora\\no_such_picture.tga"));

    // The table is global to the process, so later tests get the defaults back.
    engine_hooks_reset();
    datapack_close();
}
