// The mixer panel: "MIXER ALL" holds the fader windows "MIXER FADER1" .. "MIXER FADER3" and
// the master window "MIXER MASTER" as sub-windows. Every widget is bound to a MixerState field
// (or gen_master) or to a getter and setter over one; choosing a fader transition or a blur type
// also appends the record event that replays it.
//
// Threads: the GUI thread (the core thread in the engine), no locks: the mixer reads the fields
// on the same thread during the frame.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

enum : int32_t { MIXER_FADER1 = 0, MIXER_FADER2 = 1, MIXER_FADER3 = 2, MIXER_MASTER = 3, MIXER_ALL = 4 };
constexpr int32_t MIXER_WINDOWS = 5;

// Window k's layout table (MIXER_FADER1 .. MIXER_ALL), its descriptors set up on first use.
const GuiRow* mixer_layout_table(int32_t window);
extern GuiWindow mixer_windows[MIXER_WINDOWS];

// Builds the five windows once (later calls do nothing): map bounds from the loaded fader
// maps, the previews, the two strip pictures, the tables, and MIXER ALL registered and shown
// at cell (20 x gui_preview_column, 62).
void mixer_windows_build();

// The transition rows of the panel: name, 10-cell label, button 0..15 or -1; a null name ends.
struct GuiTransitionName {
    const char* name;
    const char* label;
    int32_t button;
};
extern const GuiTransitionName gui_transition_names[];

// The fader-map previews of faders 1-3 (32 x 24, 8-bit) and the strips of the master window's
// colour faders: [0] colorize colours (40 x 32), [1] key colours (16 x 32), 32-bit.
extern Picture mixer_map_thumbs[3];
extern Picture mixer_strip_pictures[2];

// ---- fader windows ----
const char* fader1_transition_label(int32_t user, uint8_t* force);
const char* fader2_transition_label(int32_t user, uint8_t* force);
const char* fader3_transition_label(int32_t user, uint8_t* force);
// The button of fader n's transition, -1 when it has none.
int32_t fader1_transition_get();
int32_t fader2_transition_get();
int32_t fader3_transition_get();
// Selects the transition of button i for fader n and records it ("fader", "fader2", "fader3").
void fader1_transition_set(int32_t i);
void fader2_transition_set(int32_t i);
void fader3_transition_set(int32_t i);
// The wheel over a preview steps that fader's map, wrapping; nothing with no map loaded.
void fader1_map_wheel(GuiPictureDesc* desc);
void fader2_map_wheel(GuiPictureDesc* desc);
void fader3_map_wheel(GuiPictureDesc* desc);
void fader1_map_thumb_refresh(GuiPictureDesc* desc);
void fader2_map_thumb_refresh(GuiPictureDesc* desc);
void fader3_map_thumb_refresh(GuiPictureDesc* desc);
// Asks the mixer to invert fader 1's map once; the previews reload.
void fader1_invert_map();
// Wave name of generator `user` (0..2 the faders', 3 mouse_gen, 4 the mixer's gen) and the
// click that steps it through sin, saw, sqr, trg.
const char* gen_wave_label(int32_t user, uint8_t* force);
void gen_wave_next(int32_t user);
// The decoration behind the panel, from the pixel origin of MIXER FADER1.
void mixer_backdrop_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);

// ---- master window ----
int32_t blur_type_get();
void blur_type_set(int32_t i);  // also records "blur"
int32_t td_type_get();          // 0..2 for time_distort_type 1..3, else -1
void td_type_set(int32_t i);
void mixer_colorize_draw(GuiFaderDesc* desc);
void mixer_colorize_colour_draw(GuiFaderDesc* desc);
void mixer_key_colour_draw(GuiFaderDesc* desc);

// Windows, pictures and tables back to the start (tests only).
void mixer_windows_reset_for_test();
