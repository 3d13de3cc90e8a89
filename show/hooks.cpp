// The show's hooks.
#include "core/hooks.h"
#include "show/show.h"

namespace {
// Turns the scene's creation result into an exit code, 0 on success, for the engine's hooks.
int show_start() {
    return create_show_scene() ? 0 : SHOW_EXIT_NO_SCENE;
}
}  // namespace

void show_install_hooks() {
    engine_hooks.show.create_show_scene = show_start;
    engine_hooks.show.end_show_scene = show_scene_end_threads;
}
