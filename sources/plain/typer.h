// "typer": two text lines typed into the page, joined, with '|' breaking the line, rendered
// with a TrueType font into a grey picture and copied opaque onto the slot's frame, at x, y
// or centred. The text is rendered when a line or the size changes, never per frame.
#pragma once
#include <cstdint>
#include <memory>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int TYPER_LINE_SIZE = 50;  // bytes of each line buffer, terminator included

struct TyperState {
    int32_t x, y;    // left and top edge of the picture on the frame
    int32_t size;    // text size for the renderer
    uint8_t center;  // 1: centred, x and y ignored
};

extern TyperState typer_state;
extern GuiWindow typer_page;  // built by MSG_GUI: the two lines, the x/y pad, size and centring
extern char typer_line1[TYPER_LINE_SIZE];
extern char typer_line2[TYPER_LINE_SIZE];

// The font path: "fonts\\" + the "typer_font" configuration value, else "fonts\\default.ttf".
std::string typer_font_path();
// Renders the two lines into a new picture and swaps it in; a render that failed leaves no
// picture. Renders on other threads keep the picture they took until they are done with it.
void typer_render_text();
int32_t typer_get_size();
void typer_set_size(int32_t size);
// The picture on show (null when there is none); it stays valid while the pointer is held.
std::shared_ptr<const Picture> typer_picture();

int typer_source(int message, ModuleCall* call);
