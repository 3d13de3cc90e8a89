// Points the engine's hooks at the subsystems the application links in.
#include "app/app.h"
#include "app/glshaders.h"
#include "core/hooks.h"
#include "data/picture.h"

namespace {
bool engine_load_picture(Picture& picture, const char* name) { return load_picture(name, picture, -1, -1) == 0; }
void engine_free_picture(Picture& picture) { free_picture(picture); }
}  // namespace

void app_install_hooks() {
    engine_hooks.load_picture = engine_load_picture;
    engine_hooks.free_picture = engine_free_picture;
    engine_hooks.glshaders_load_list = glshaders_output_start;
    app_install_music_hooks();
}
