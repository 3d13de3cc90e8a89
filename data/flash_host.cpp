// The Flash host: see flash_host.h.
#include "data/flash_host.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "core/log.h"

// Keeps a fixed array of player slots and forwards each slot call to one backend, remembered by
// flash_init once the version and size checks pass. Until then, and again after flash_shutdown,
// slot_of returns null, so slot calls do nothing or return 0 or null. A movie goes through
// flash_movie_path to the player, and flash_render then fills the slot's pixels, which
// flash_frame_bits hands out. Loading, unloading and mouse input change last_drawn_frame or dirty
// to make the next render draw.
FlashSlot flash_slots[FLASH_SLOT_COUNT];

namespace {

const FlashPlayerBackend* host_backend = nullptr;  // the backend flash_init set up with

FlashSlot* slot_of(int slot) {
    if (slot < 0 || slot >= FLASH_SLOT_COUNT || !flash_slots[slot].control || !host_backend) return nullptr;
    return &flash_slots[slot];
}

// Empty when getcwd fails; flash_movie_path then puts "." paths on "/".
std::string current_folder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

std::string flash_movie_path(const std::string& path, const std::string& folder, std::string& why) {
    std::string local = path;
    const size_t scheme = local.find("://");
    if (scheme != std::string::npos) {
        if (local.compare(0, 7, "file://") != 0) {
            why = "only local movies are played";
            return {};
        }
        local.erase(0, 7);
    }
    if (!local.empty() && local[0] == '.') {
        // A folder cut here cannot yield a wrong path: 256 characters plus at least the "."
        // already exceed the limit, so the result is refused. Dots are kept: "./a.swf" on "/home"
        // gives "/home/./a.swf".
        std::string base = folder.substr(0, FLASH_PATH_MAX);
        if (base.empty() || (base.back() != '/' && base.back() != '\\')) base += '/';
        local = base + local;
    }
    if (local.empty()) {
        why = "no movie named";
        return {};
    }
    if (local.size() > FLASH_PATH_MAX) {
        why = "path too long";
        return {};
    }
    return local;
}

int flash_init(uint32_t required_version, int32_t width, int32_t height, uint32_t* installed_version) {
    const FlashPlayerBackend& backend = flash_player_backend();
    const uint32_t version = backend.version();
    // Stored before the checks, so the caller learns the version even when setup fails.
    if (installed_version) *installed_version = version;
    if (version == 0 || version < required_version) {
        log_printf("! %s v%u.%02u not available (installed: %u.%02u)", backend.name, required_version >> 16,
                   required_version & 0xFFFF, version >> 16, version & 0xFFFF);
        return 0;
    }
    if (width <= 0 || height <= 0) return 0;
    host_backend = &backend;
    int counted = 0;
    for (int n = 0; n < FLASH_SLOT_COUNT; ++n) {
        FlashSlot& s = flash_slots[n];
        s = FlashSlot{};
        s.control = backend.create(width, height);
        // A player that cannot be created leaves its slot null and the loop goes on. The result is
        // then 0, yet the slots that were made keep working until flash_shutdown releases them.
        if (!s.control) continue;
        s.width = width, s.height = height;
        s.draw_right = width, s.draw_bottom = height;
        s.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        if (backend.ready_state(s.control) == 0) ++counted;
    }
    return counted == FLASH_SLOT_COUNT ? 1 : 0;
}

int flash_load_movie(int slot, const std::string& path) {
    FlashSlot* s = slot_of(slot);
    if (!s) return 0;
    std::string why;
    const std::string local = flash_movie_path(path, current_folder(), why);
    if (local.empty()) {
        log_printf("flash: movie refused (%s): %.60s", why.c_str(), path.c_str());
        return 0;
    }
    const int loaded = host_backend->load_movie(s->control, local.c_str());
    // The new movie may stand on the same frame number as the old one, and flash_render would then
    // skip it.
    s->last_drawn_frame = -1;
    s->dirty = 0;
    return loaded ? 1 : 0;
}

void flash_render(int slot) {
    FlashSlot* s = slot_of(slot);
    if (!s) return;
    s->current_frame = host_backend->current_frame(s->control);
    if (s->current_frame == s->last_drawn_frame && !s->dirty) return;
    s->dirty = 0;
    s->last_drawn_frame = s->current_frame;
    // The pixels are the bitmap's own size (never more).
    std::fill(s->pixels.begin(), s->pixels.end(), 0u);
    host_backend->draw(s->control, s->pixels.data(), s->width, s->height);
}

uint32_t* flash_frame_bits(int slot) {
    FlashSlot* s = slot_of(slot);
    return s ? s->pixels.data() : nullptr;
}

int flash_mouse_move(int slot, int32_t x, int32_t y, int32_t key_state) {
    FlashSlot* s = slot_of(slot);
    if (!s) return 0;
    // Input can change the picture while the frame number stays the same.
    s->dirty = 1;
    return host_backend->mouse_move(s->control, x, y, key_state);
}

void flash_zoom(int slot, int32_t factor) {
    if (FlashSlot* s = slot_of(slot)) {
        host_backend->zoom(s->control, 0);
        host_backend->zoom(s->control, factor);
    }
}

void flash_pan(int slot, int32_t x, int32_t y) {
    if (FlashSlot* s = slot_of(slot)) host_backend->pan(s->control, x, y);
}

void flash_set_background(int slot, uint32_t colour) {
    if (FlashSlot* s = slot_of(slot)) host_backend->set_background(s->control, colour);
}

int32_t flash_total_frames(int slot) {
    FlashSlot* s = slot_of(slot);
    return s ? host_backend->total_frames(s->control) : 0;
}

void flash_transport(int slot, int command) {
    FlashSlot* s = slot_of(slot);
    if (!s) return;
    host_backend->total_frames(s->control);
    const int32_t frame = host_backend->current_frame(s->control);
    switch (command) {
        case 0: host_backend->play(s->control); break;
        case 1: host_backend->stop(s->control); break;
        case 2:
            // Unsigned arithmetic wraps where signed would overflow; frame 0 gives -1, passed to
            // the player as it is.
            host_backend->goto_frame(s->control, static_cast<int32_t>(static_cast<uint32_t>(frame) - 1u));
            host_backend->stop(s->control);
            break;
        case 3:
            host_backend->goto_frame(s->control, static_cast<int32_t>(static_cast<uint32_t>(frame) + 1u));
            host_backend->stop(s->control);
            break;
        default: break;
    }
}

void flash_unload(int slot) {
    if (FlashSlot* s = slot_of(slot)) {
        host_backend->unload(s->control);
        s->last_drawn_frame = -1;
    }
}

void flash_pump_messages() {}

void flash_shutdown() {
    for (FlashSlot& s : flash_slots) {
        if (s.control && host_backend) {
            host_backend->stop(s.control);
            host_backend->destroy(s.control);
        }
        // Frees the pixels too, so pointers from flash_frame_bits end here. A second shutdown
        // finds only null controls.
        s = FlashSlot{};
    }
    host_backend = nullptr;
}
