// The Flash player backends: see flash_player.h.
#include "platform/flash_player.h"

namespace {

uint32_t none_version() { return 0; }
FlashPlayer* none_create(int32_t, int32_t) { return nullptr; }
void none_destroy(FlashPlayer*) {}
int32_t none_ready_state(FlashPlayer*) { return -1; }
int none_load_movie(FlashPlayer*, const char*) { return 0; }
void none_player(FlashPlayer*) {}
int32_t none_frame(FlashPlayer*) { return 0; }
void none_goto(FlashPlayer*, int32_t) {}
void none_pan(FlashPlayer*, int32_t, int32_t) {}
void none_background(FlashPlayer*, uint32_t) {}
int none_mouse(FlashPlayer*, int32_t, int32_t, int32_t) { return 0; }
void none_draw(FlashPlayer*, uint32_t*, int32_t, int32_t) {}

// Filled by position, so the order must follow the struct's fields. The compiler can't catch
// swapped entries of equal signature: none_frame serves both current_frame and total_frames.
constexpr FlashPlayerBackend none = {
    "Flash Player (none exists for this system)",
    none_version,
    none_create,
    none_destroy,
    none_ready_state,
    none_load_movie,
    none_player,
    none_frame,
    none_frame,
    none_player,
    none_player,
    none_goto,
    none_goto,
    none_pan,
    none_background,
    none_mouse,
    none_draw,
};

const FlashPlayerBackend* installed = &none;

}  // namespace

const FlashPlayerBackend& flash_player_none() { return none; }
const FlashPlayerBackend& flash_player_backend() { return *installed; }
// Keeps only the pointer, so the table must outlive its use.
void flash_player_install(const FlashPlayerBackend* backend) { installed = backend ? backend : &none; }
