// Effect label pictures for the posteffects panel.
#include "gui/panels/pe_labels.h"

#include <cstring>

#include "gfx/fonts/fonts.h"
#include "gfx/picture.h"
#include "posteffects/module.h"

PeLabel pe_labels[PE_EFFECTS];

namespace {
constexpr int32_t LABEL_HEIGHT = 9;
constexpr uint8_t FRAME_VALUE = 200;

void frame_picture(Picture& pic) {
    const int32_t w = pic.width;
    uint8_t* const p = pic.pixels;
    std::memset(p, FRAME_VALUE, size_t(w));
    std::memset(p + size_t(LABEL_HEIGHT - 1) * w, FRAME_VALUE, size_t(w));
    for (int32_t y = 1; y < LABEL_HEIGHT - 1; ++y) {
        p[size_t(y) * w] = FRAME_VALUE;
        p[size_t(y) * w + w - 1] = FRAME_VALUE;
    }
}
}  // namespace

void pe_labels_build() {
    for (int i = 0; i < PE_EFFECTS; ++i) {
        PeLabel& l = pe_labels[i];
        int32_t w = 0, h = 0;
        font_measure(&w, &h, 0, "%s", pe_table[i].label);
        l.width = w + 3;
        if (pic_alloc8(l.off, l.width, LABEL_HEIGHT)) {
            font_print_pic(l.off, 255, 2, 2, 0, "%s", pe_table[i].label);
            frame_picture(l.off);
        }
        if (pic_alloc8(l.on, l.width, LABEL_HEIGHT)) {
            std::memset(l.on.pixels, 255, size_t(l.width) * LABEL_HEIGHT);
            font_print_pic(l.on, 0, 2, 2, 0, "%s", pe_table[i].label);
        }
    }
}
