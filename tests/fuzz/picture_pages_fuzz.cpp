// Fuzzes the picture sources' pages: the input picks a source, builds its pages and routes
// pointer, click, drag and wheel events into one of them, refreshing between events. Every
// widget edits the module's block within its range, and no event may reach outside a page's
// records or the block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/genetron.h"
#include "sources/picture/lumatron.h"
#include "sources/model3d/mk3d_page.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/mtadist.h"
#include "sources/picture/noise.h"
#include "sources/orvek/orvek.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/picture/render.h"
#include "sources/picture/rotozoom.h"
#include "sources/picture/shifter.h"
#include "sources/picture/source.h"
#include "sources/picture/twister.h"
#include "tests/guikit/core/test_screen.h"

namespace {
constexpr ModuleProc procs[] = {noise_source,    picliner_source, picblur_source,   picblock_source, picmaze_source,
                                picwave_source,  picplasma_source, picslicer_source, source_source,  render_source,
                                genetron_source, lumatron_source, alfapic_source,   twister_source,  mtadist_source,
                                shifter_source,  mkschm_source,   rotozoom_source,  orvek_source,    mk3d_source};
std::vector<uint32_t> target;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    gui_test_screen(400, 200, target);
    const ModuleProc proc = procs[(data[0] & 0x7F) % std::size(procs)];
    ModuleCall call;
    proc(MSG_GUI, &call);
    GuiWindow* page = (data[0] & 0x80) && call.gui_page2 ? call.gui_page2 : call.gui_page;
    if (!page) return 0;
    page->x = page->y = 0;
    page->w = 45;
    page->h = 22;
    gui_window_register(page);
    gui_window_show(page);
    for (size_t i = 1; i + 4 <= size; i += 4) {
        gui_event_kind = GUI_EVENT_POINTER;
        gui_mouse_x = int32_t(data[i]) + ((data[i + 3] & 1) << 8) - 16;  // a little outside the page too
        gui_mouse_y = int32_t(data[i + 1]) - 16;
        gui_mouse_left = data[i + 2] & 1;
        gui_mouse_click = (data[i + 2] >> 1) & 1;
        gui_mouse_right_click = (data[i + 2] >> 2) & 1;
        gui_mouse_wheel = int8_t(data[i + 2]) >> 4;
        gui_input();
        gui_mouse_click = gui_mouse_right_click = gui_mouse_wheel = 0;
        gui_refresh_windows();
    }
    gui_window_hide(page);
    gui_windows_reset_for_test();
    return 0;
}
