// "typer": see typer.h.
#include "sources/plain/typer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "core/ini.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/fonts/truetype.h"
#include "gfx/frame_ops.h"
#include "sources/page_builder.h"
#include "sources/panel_frame.h"

// Turns two typed lines into one grey picture and copies it onto the slot's frame. Finishing a
// line or changing the size runs typer_render_text, which builds a picture aside and publishes it
// through set_shown; each frame render only borrows the current one through typer_picture.
// Position and centring are read at render time, so moving the text needs no new picture.
// typer_source ties this to the module messages and reports the state block.
TyperState typer_state;
GuiWindow typer_page;
char typer_line1[TYPER_LINE_SIZE];
char typer_line2[TYPER_LINE_SIZE];

namespace {
// The page renders on the GUI's thread while workers copy the picture: the page builds a new
// picture and swaps the pointer under this lock; a render holds its own reference, so the old
// picture is freed only after the last render that took it is done.
std::mutex picture_lock;
std::shared_ptr<const Picture> shown;

// After the swap the old picture hangs on the parameter, which outlives the lock guard. If this
// was its last reference, it is freed after the lock is released, and renders do not wait for
// that.
void set_shown(std::shared_ptr<const Picture> next) {
    std::lock_guard lock(picture_lock);
    shown.swap(next);
}

void render(const TyperState& s, uint32_t* frame) {
    gfx_frame_clear(frame);
    // This reference is held until the copy is done, so a picture swapped in meanwhile cannot free
    // the pixels being read. With no picture the frame stays cleared.
    const std::shared_ptr<const Picture> p = typer_picture();
    if (!p || !p->pixels) return;
    int32_t x = typer_state.x, y = typer_state.y;
    if (s.center) {
        // A picture wider than the screen gives a negative x: 640 - 700 = -60 becomes -30, so it
        // overhangs equally on both sides.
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
    // strnlen stops at the buffer's end even without a terminator. Nothing is put between the
    // lines: "AB" and "CD" give "ABCD", while "AB|" and "CD" give two rows.
    std::string text = std::string(typer_line1, strnlen(typer_line1, TYPER_LINE_SIZE)) +
                       std::string(typer_line2, strnlen(typer_line2, TYPER_LINE_SIZE));
    std::replace(text.begin(), text.end(), '|', '\n');
    auto* picture = new Picture;
    const std::string font = typer_font_path();
    // The renderer takes the size as a uint8_t. Without the clamp 256 would wrap to 0; with it 0
    // becomes 1 and 300 becomes 255.
    const int32_t size = std::clamp(typer_state.size, 1, 255);
    const int failed = freetype_render_text(reinterpret_cast<const uint8_t*>(text.c_str()), 0,
                                            static_cast<int32_t>(text.size()), font.c_str(), static_cast<uint8_t>(size),
                                            1.0f, 1.3f, *picture, 0, 0, 0);
    // A failed render may have left a partly filled picture, so its contents are released before
    // the object itself.
    if (failed || !picture->pixels) {
        free_picture(*picture);
        delete picture;
        set_shown(nullptr);
        return;
    }
    // The pixels need free_picture, which a plain delete would not call. This deleter runs on
    // whichever thread drops the last reference, possibly a render's.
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

namespace {
// The page's rows point at these descriptors, so they must outlive build_page.
GuiCanvasDesc typer_frame;
GuiTextFieldDesc typer_fields[2];
GuiXyPadDesc typer_pad;
GuiGetIntDesc typer_size_desc;
GuiToggleDesc typer_center;

void build_page(ModuleCall& call) {
    page_reset(typer_page);
    gui_window_init(&typer_page, "TYPER", 0, 0, 0, 0);
    typer_frame = panel_frame_descriptor();
    char* lines[2] = {typer_line1, typer_line2};
    for (int k = 0; k < 2; ++k) {
        typer_fields[k] = GuiTextFieldDesc{};
        typer_fields[k].label = "";
        typer_fields[k].text = lines[k];
        typer_fields[k].width = 43;
        // 43 characters and a terminator fit within the 50 bytes of a line buffer; raising this
        // limit means checking TYPER_LINE_SIZE.
        typer_fields[k].max_length = 43;
        typer_fields[k].done = typer_render_text;
        typer_fields[k].help = "^HELP^";
    }
    typer_pad = GuiXyPadDesc{};
    typer_pad.width = 64, typer_pad.height = 48;
    // The pad works directly on the state's x and y, with no callback, because a move does not
    // change the picture.
    typer_pad.x_value = &typer_state.x, typer_pad.y_value = &typer_state.y;
    typer_pad.shown_x = typer_pad.shown_y = -1;
    typer_pad.help = "^HELP^";
    typer_size_desc = GuiGetIntDesc{"~169~size", 8, 128, typer_get_size, typer_set_size, -1, "^HELP^"};
    typer_center = GuiToggleDesc{&typer_state.center, -1, "center~166~~160~~161~", "^HELP^", "center~166~~162~~163~",
                                 "^HELP^"};
    const GuiRow rows[] = {
        {0, 0, &typer_frame},
        {1, 1, &typer_fields[0]},
        {1, 2, &typer_fields[1]},
        {1, 4, &typer_pad},
        {10, 4, &typer_size_desc},
        {10, 5, &typer_center},
    };
    gui_window_add_rows(&typer_page, rows);
    gui_window_prepare(&typer_page);
    // The pad covers the screen as it is now.
    typer_pad.x_min = 0, typer_pad.x_max = screen_width - 1;
    typer_pad.y_min = 0, typer_pad.y_max = screen_height - 1;
    typer_pad.x_reset = screen_width / 2, typer_pad.y_reset = screen_height / 2;
    call.gui_page = &typer_page;
}
}  // namespace

int typer_source(int message, ModuleCall* call) {
    auto* state = static_cast<TyperState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD:
            // Loading empties both lines and drops the picture together, so no old text stays on
            // show. MSG_DEFAULTS resets only the position.
            typer_line1[0] = typer_line2[0] = 0;
            set_shown(nullptr);
            typer_state.size = 32;
            break;
        case MSG_DEFAULTS: typer_state.x = typer_state.y = 0; break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        case MSG_GUI: build_page(*call); break;
        default: break;
    }
    call->state_block = &typer_state;
    call->state_size = static_cast<int32_t>(sizeof(TyperState));
    return 0;
}
