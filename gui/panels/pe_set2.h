// The second parameter page of the posteffects panel ("POSTEFFECTS SET 2"): merge, gapper,
// hue, saturation, gamma, kaleido, tile, modulo, vectorize, histogram distortion, lens and
// twirl, copper, pixel interpolation, 3D plane, the luma and blur family, contour, vertical and
// radial 3D, stretch, anaglyph, generators 3 and 4 and the shared footer.
//
// Threads: the GUI thread; every widget edits pe_edit_block, which the panel frame loads from
// and stores into the edited layer under that layer's lock. The LENS/TWRL level widgets edit
// the module-wide lens or twirl strength.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

constexpr int32_t PE_SET2_ROWS = 147;

// The page's layout table (PE_SET2_ROWS rows, then a row of type -1), its descriptors set up
// on first use.
const GuiRow* pe_set2_table();

// The 24 x 24 8-bit gamma curve picture; allocated by its refresh when the window build has not.
extern Picture pe_set2_pic;

// The GAPPER switch; turning it on restarts its frame counter and its first-cycle wait.
int32_t pe_gapper_get();
void pe_gapper_set(int32_t on);
// The gapper's period, 2..64 frames, as the knob and the number set it.
int32_t pe_gapper_frames_get();
void pe_gapper_frames_set(int32_t n);
// The LENS/TWRL selector (0 lens, 1 twirl); reading it points the section's level fader and
// number at the selected module-wide strength.
int32_t pe_lens_twirl_get();
void pe_lens_twirl_set(int32_t twirl);
// RADIAL 3D's light (0) or dark (1) look.
int32_t pe_3dsphere_type_get();
void pe_3dsphere_type_set(int32_t type);
// The 3D plane's angle about the axis its control chooses (0 x, 1 y, 2 z); 0 and no write
// for any other control value.
int32_t pe_3dplane_angle_get();
void pe_3dplane_angle_set(int32_t angle);

// The GAMMA factor the effect applies for `level` (0..255): 1.0 at 128, twice as steep above.
double pe_gamma_factor(int32_t level);
// "gamma = factor" with three decimals.
const char* pe_gamma_label(int32_t user, uint8_t* force);
// Redraws the curve into pe_set2_pic when gamma_level moved since the last drawing.
void pe_gamma_curve_refresh(GuiPictureDesc* desc);
// The centre cross (value 128) on a 25 x 25 pad's picture.
void pe_pad_cross_small_draw(GuiXyPadDesc* desc);
// The page's backdrop from its pixel origin: black box, the layer's outline and the section
// separators.
void pe_set2_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);

// Descriptors and the curve cache back to the start (tests only).
void pe_set2_reset_for_test();
