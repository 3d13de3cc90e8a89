// "ms-dos": the module procedure, the frame and the page with its "reset" button.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "gfx/frame_ops.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/msdos/msdos.h"
#include "sources/msdos/msdos_machine.h"
#include "sources/page_builder.h"

namespace {
GuiWindow msdos_window;
GuiButtonDesc msdos_reset_button{"reset", msdos_reset, ""};

void msdos_gui(ModuleCall& call) {
    page_reset(msdos_window);
    gui_window_init(&msdos_window, "MS-DOS", 0, 0, 0, 0);
    const GuiRow rows[] = {{0, 0, &msdos_reset_button}};  // a button alone, without the page frame
    gui_window_add_rows(&msdos_window, rows);
    call.gui_page = &msdos_window;
    gui_window_prepare(&msdos_window);
}
}  // namespace

void msdos_render(uint32_t* frame) {
    // One machine: renders of the source in two slots take turns.
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_cpu_run();
    gfx_frame_clear(frame);
    const size_t frame_bytes = size_t(screen_width) * size_t(screen_height) * 4;
    std::memcpy(frame, msdos_mem, std::min<size_t>(MSDOS_MEM_SIZE, frame_bytes));
    msdos_draw_screen(frame);
}

int msdos_source(int message, ModuleCall* call) {
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: msdos_reset(); break;
        case MSG_DEFAULTS: msdos_capture = 1; break;
        case MSG_RENDER:
            if (call->frame && *call->frame) msdos_render(*call->frame);
            break;
        case MSG_CLOSE: msdos_capture = 0; break;
        case MSG_GUI: msdos_gui(*call); break;
        default: break;
    }
    call->state_block = &msdos_state;
    call->state_size = 1;
    return 0;
}
