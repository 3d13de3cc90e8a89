// TrueType text into 8-bit grey pictures, through FreeType, in five grey levels
// (0, 64, 128, 192, 255).
//
// Fonts are named by path ("fonts\\default.ttf"): a pack entry of that name (stored raw), else
// the file under "dat/"; names that would leave the data folders are refused. Up to 32 faces
// are opened, each once, and kept until freetype_done.
// Threads: any. One lock is held for the whole of each call, so calls never overlap.
#pragma once
#include <cstdint>

#include "core/picture.h"

constexpr int FACE_CACHE_SIZE = 32;
constexpr int FACE_NAME_SIZE = 256;  // the font path with its terminator

struct FT_FaceRec_;

// Starts FreeType; logs "!! error freetype init !!" when it can't.
void freetype_init();
// Closes the faces and ends FreeType; renders refuse until freetype_init runs again.
void freetype_done();
// The cached or newly opened face of the font, or null (font unreadable, or 32 faces open).
FT_FaceRec_* freetype_face_get(const char* font);
// Number of faces opened so far (0..FACE_CACHE_SIZE).
int freetype_face_count();

// Renders `text` (`length` bytes, -1 up to its zero byte; with `two_byte` two bytes a
// character, low byte first) at `size` points (96 dpi) into `out`: kind 1, width
// 4 * floor((widest line + 2 * margin_x) / 4) + 4, height 1 + line feeds * lh + 2 * size +
// 2 * margin_y, where lh = trunc(size * line_spacing). Each advance is
// (trunc(advance * advance_scale) + 63) / 64 pixels. Line k's baseline is the top of row
// size + 2 * margin_y + k * lh; rows above margin_y stay 0. Line feed (10) breaks a line,
// carriage return (13) is skipped. Without `reuse` a new counted block is allocated (the old
// one is not released); with it, the caller's cleared block of at least the new size is
// drawn into. Returns 0, or 1 on failure with a log line and `out` untouched (after a failed
// allocation its pixels are null).
int freetype_render_text(const uint8_t* text, uint8_t two_byte, int32_t length, const char* font, uint8_t size,
                         float advance_scale, float line_spacing, Picture& out, int32_t margin_x, int32_t margin_y,
                         uint8_t reuse);
