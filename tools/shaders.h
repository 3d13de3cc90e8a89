// The shaders tool: the page over the GL output shaders' settings (glshader_state), key
// choice of the current shader, and the latest shader output shown in the tool's slot.
//
// Threads: the core thread. The GL output fills the preview buffer on the core thread too;
// the request and done flags are atomics of glshader_state.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct GuiWindow;
struct GuiXyPadDesc;

constexpr int32_t SHADERS_NAME_CELLS = 32;

extern GuiWindow shaders_pages[2];

int shaders_tool(int message, ModuleCall* call);

// Shader n's name over 32 blanks (at most 32 characters); makes n current first when it is not.
const char* shaders_list_name(int32_t n);
void shaders_reload_button();
void shaders_reset_button();
// The pad's crosshair: column 32 of every row and every pixel of row 32 become 128.
void shaders_pad_background(GuiXyPadDesc* pad);

// The preview buffer given back and the GL output's pointer to it cleared (tests only).
void shaders_reset_for_test();
