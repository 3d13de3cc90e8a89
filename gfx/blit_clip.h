// The clipping that every picture blitter shares (local to gfx).
#pragma once
#include <cstdint>

#include "core/engine.h"
#include "core/picture.h"

// A region cut to the picture and to the screen: rows from (x, y) in the frame and from
// (sx, sy) in the picture, w x h pixels.
struct BlitRegion {
    int32_t x, y, w, h, sx, sy;
};

// False when nothing is to be drawn. The picture's own negative start moves the
// destination, so that no pixel before the picture is read.
inline bool blit_clip(int32_t x, int32_t y, int32_t w, int32_t h, const Picture& pic, int32_t sx, int32_t sy,
                      BlitRegion& r) {
    const int32_t W = screen_width, H = screen_height, pw = pic.width, ph = pic.height;
    if (!pic.pixels || pw < 1 || ph < 1) return false;
    if (w == -1) w = pw;
    if (h == -1) h = ph;
    int64_t X = x, Y = y, Wd = w, Ht = h, SX = sx, SY = sy;
    if (SX < 0) { X -= SX; Wd += SX; SX = 0; }
    if (SY < 0) { Y -= SY; Ht += SY; SY = 0; }
    if (X + Wd < 0 || X >= W || Y + Ht < 0 || Y >= H || Wd <= 0 || Ht <= 0) return false;
    if (X < 0) { Wd += X; SX -= X; X = 0; }
    if (Y < 0) { Ht += Y; SY -= Y; Y = 0; }
    if (SX + Wd > pw) Wd = pw - SX;
    if (SY + Ht > ph) Ht = ph - SY;
    if (SX > pw || SY > ph || Wd <= 0 || Ht <= 0) return false;
    if (X + Wd > W) Wd = W - X;
    if (Y + Ht > H) Ht = H - Y;
    r = {int32_t(X), int32_t(Y), int32_t(Wd), int32_t(Ht), int32_t(SX), int32_t(SY)};
    return true;
}
