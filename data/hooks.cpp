// The data layer's hooks.
#include "core/hooks.h"
#include "data/data.h"
#include "data/picture.h"

namespace {
// load_picture returns 0 on success, which becomes true here; the -1, -1 skips resizing, so the
// picture keeps its stored size.
bool engine_load_picture(Picture& picture, const char* name) { return load_picture(name, picture, -1, -1) == 0; }
void engine_free_picture(Picture& picture) { free_picture(picture); }
}  // namespace

void data_install_hooks() {
    engine_hooks.data.load_picture = engine_load_picture;
    engine_hooks.data.free_picture = engine_free_picture;
}
