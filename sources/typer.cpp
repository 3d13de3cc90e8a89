// "typer": see typer.h.
#include "sources/typer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/ini.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/truetype.h"

// Turns two lines of text into a grey picture and blits it over a cleared frame. The text is
// rendered when typer_render_text or typer_set_size is called, not per frame; the result is
// swapped into a shared pointer, and each render takes its own reference to it.
TyperState typer_state;
char typer_line1[TYPER_LINE_SIZE];
char typer_line2[TYPER_LINE_SIZE];

namespace {
// The page renders on the GUI's thread while workers copy the picture: the page builds a new
// picture and swaps the pointer under this lock; a render holds its own reference, so the old
// picture is freed only after the last render that took it is done.
std::mutex picture_lock;
std::shared_ptr<const Picture> shown;

// The old picture leaves in next, which is destroyed after the lock guard, so a last reference is
// freed outside the lock and renders don't wait for it.
void set_shown(std::shared_ptr<const Picture> next) {
    std::lock_guard lock(picture_lock);
    shown.swap(next);
}

void render(const TyperState& s, uint32_t* frame) {
    gfx_frame_clear(frame);
    const std::shared_ptr<const Picture> p = typer_picture();
    if (!p || !p->pixels) return;
    int32_t x = typer_state.x, y = typer_state.y;
    if (s.center) {
        // A 200 pixel wide picture on a 640 screen starts at (640 - 200) >> 1 = 220.
        x = (screen_width - p->width) >> 1;
        y = (screen_height - p->height) >> 1;
    }
    gfx_blit_grey(frame, x, y, p->width, p->height, *p, 0, 0);
}
}  // namespace

std::string typer_font_path() {
    if (ini_has("typer_font")) return std::string("fonts\\") + ini_get_str("typer_font");
    return "fonts\\default.ttf";
}

void typer_render_text() {
    // strnlen stops at the buffer's end even if a line fills it without a terminator. The lines
    // join with nothing between them; a '|' makes the break.
    std::string text = std::string(typer_line1, strnlen(typer_line1, TYPER_LINE_SIZE)) +
                       std::string(typer_line2, strnlen(typer_line2, TYPER_LINE_SIZE));
    std::replace(text.begin(), text.end(), '|', '\n');
    auto* picture = new Picture;
    const std::string font = typer_font_path();
    // Keeps the cast to uint8_t below from wrapping: 300 becomes 255, not 44.
    const int32_t size = std::clamp(typer_state.size, 1, 255);
    const int failed = freetype_render_text(reinterpret_cast<const uint8_t*>(text.c_str()), 0,
                                            static_cast<int32_t>(text.size()), font.c_str(), static_cast<uint8_t>(size),
                                            1.0f, 1.3f, *picture, 0, 0, 0);
    if (failed || !picture->pixels) {
        free_picture(*picture);
        delete picture;
        set_shown(nullptr);
        return;
    }
    // The deleter is needed because the pixels must go back through free_picture before the
    // Picture itself is deleted.
    set_shown(std::shared_ptr<const Picture>(picture, [](const Picture* p) {
        free_picture(*const_cast<Picture*>(p));
        delete p;
    }));
}

int32_t typer_get_size() { return typer_state.size; }

void typer_set_size(int32_t size) {
    typer_state.size = size;
    typer_render_text();
}

std::shared_ptr<const Picture> typer_picture() {
    std::lock_guard lock(picture_lock);
    return shown;
}

int typer_source(int message, ModuleCall* call) {
    auto* state = static_cast<TyperState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD:
            typer_line1[0] = typer_line2[0] = 0;
            set_shown(nullptr);
            typer_state.size = 32;
            break;
        case MSG_DEFAULTS: typer_state.x = typer_state.y = 0; break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        default: break;
    }
    call->state_block = &typer_state;
    call->state_size = static_cast<int32_t>(sizeof(TyperState));
    return 0;
}
