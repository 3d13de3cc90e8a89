// The GIF maker: selection, fixed size, capture from frame_output, save, overlay and page.
#include "tools/gifmaker.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/commands.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/dirlist.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/gif.h"
#include "gfx/frame_ops.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "platform/paths.h"
#include "sources/page_builder.h"

GifMakerState gifmaker_state{};
GuiWindow gifmaker_pages[2];

namespace {

uint32_t* capture = nullptr;  // the packed rectangle handed to the writer
char save_status[160] = "";
bool status_is_refusal = false;  // save_status says a button was refused, not a save's outcome

// The mixer renders the tool slot, where the requests are served and the frames taken, only
// while the preview shows the TOOL view; elsewhere a button would do nothing until that view
// came back, so it is refused with the reason instead.
constexpr uint8_t TOOL_VIEW = 8;
constexpr const char* BUTTON_NAMES[4] = {"create", "add frame", "save", "erase"};
constexpr int STATUS_CELLS = 44;  // the status line's cells inside the page frame
bool tool_view_shown() { return screen_mode == TOOL_VIEW; }
// That view renders the first tool slot only, the left SOURCE window's TOOL tab: the right
// one's page works on the state of its own slot ("tool2"), which nothing renders, so its
// requests would never be served.
bool in_rendered_slot() { return page_shown_slot() == SLOT_TOOL; }

void defaults(GifMakerState& st) {
    st = GifMakerState{};
    st.end_x = screen_width - 1;
    st.end_y = screen_height - 1;
    st.snap_fps = 25;
    st.frame_delay = 25;
    st.snap_delay = 1;
    st.repeat = 1;
    st.endless = 1;
    st.last_frame_time = time_real.load(std::memory_order_relaxed);
    st.fix_dim = ini_has("gifmaker_fixdim") ? 1 : 0;
    st.fix_width = clamp_int(ini_has("gifmaker_wid") ? ini_get_int("gifmaker_wid") : 512, 0, screen_width - 1);
    st.fix_height = clamp_int(ini_has("gifmaker_hei") ? ini_get_int("gifmaker_hei") : 512, 0, screen_height - 1);
    if (st.fix_dim) {
        st.start_x = (screen_width - st.fix_width) >> 1;
        st.start_y = (screen_height - st.fix_height) >> 1;
    }
}

// One axis of the fixed box: it keeps its size and jumps to the near edge rather than crossing
// the far one. A size below 1 counts as 1, so the corners stay in order.
void fix_axis(int32_t& start, int32_t& end, int32_t size, int32_t screen) {
    size = std::clamp(size, 1, std::max(screen, 1));
    const int32_t candidate = std::min(start + size - 1, screen - 1);
    if (candidate - start + 1 < size) {
        start = 0;
        end = size - 1;
    } else {
        end = candidate;
    }
}

void tick(GifMakerState& st) {
    // Auto snap switched on in another view takes nothing: said once each time it starts waiting.
    const bool waiting = st.auto_snap && !tool_view_shown();
    if (waiting && !st.snap_wait_logged)
        log_line("gifmaker: auto snap waits for the TOOL view: the tool takes frames only while the preview shows it");
    st.snap_wait_logged = waiting ? 1 : 0;
    if (st.fix_dim) {
        fix_axis(st.start_x, st.end_x, st.fix_width, screen_width);
        fix_axis(st.start_y, st.end_y, st.fix_height, screen_height);
    } else {
        st.fix_width = st.end_x - st.start_x + 1;
        st.fix_height = st.end_y - st.start_y + 1;
    }
}

void input(GifMakerState& st, const InputEvent* in) {
    // The pointer fields come with every mouse pass; key and MIDI events carry none.
    if (!in || in->event_type == INPUT_KEY_DOWN || in->event_type == INPUT_KEY_UP ||
        in->event_type == INPUT_MIDI_CC || in->event_type == INPUT_MIDI_NOTE)
        return;
    if (in->button0) {
        if (!st.dragging) {
            st.start_x = in->pointer_x;
            st.start_y = in->pointer_y;
        }
        st.end_x = in->pointer_x;
        st.end_y = in->pointer_y;
        st.dragging = 1;
    } else {
        st.dragging = 0;
    }
}

int32_t loop_count(const GifMakerState& st) {
    if (!st.repeat) return 0;
    return st.endless ? 65535 : st.repeat_count;
}

// The capture rectangle lies inside the frame whatever the corners hold.
void latch(GifMakerState& st) {
    const int32_t x1 = std::clamp(std::min(st.start_x, st.end_x), 0, screen_width - 1);
    const int32_t x2 = std::clamp(std::max(st.start_x, st.end_x), 0, screen_width - 1);
    const int32_t y1 = std::clamp(std::min(st.start_y, st.end_y), 0, screen_height - 1);
    const int32_t y2 = std::clamp(std::max(st.start_y, st.end_y), 0, screen_height - 1);
    st.capture_left = x1;
    st.capture_top = y1;
    st.capture_width = x2 - x1 + 1;
    st.capture_height = y2 - y1 + 1;
}

bool region_too_small(const GifMakerState& st) {
    return std::abs(st.end_x - st.start_x) + 1 < GIFMAKER_MIN_SIDE || std::abs(st.end_y - st.start_y) + 1 < GIFMAKER_MIN_SIDE;
}

// The region as the log and the page give it: its corners and its size.
std::string region_text(const GifMakerState& st) {
    char text[96];
    std::snprintf(text, sizeof text, "%d/%d/%d/%d (%dx%d)", st.start_x, st.start_y, st.end_x, st.end_y,
                  std::abs(st.end_x - st.start_x) + 1, std::abs(st.end_y - st.start_y) + 1);
    return text;
}

void add_frame(GifMakerState& st) {
    if (!frame_output || !capture) return;
    if (st.frame_count == 0) {
        // A click leaves a region of one pixel: no GIF is made of that, the operator is told.
        if (region_too_small(st)) {
            if (!st.small_logged || st.add_request)  // each press is answered, auto snap once
                log_line(("gifmaker: the region " + region_text(st) + " is too small for a GIF (at least " +
                          std::to_string(GIFMAKER_MIN_SIDE) + "x" + std::to_string(GIFMAKER_MIN_SIDE) +
                          "): drag over the preview to mark one; no frame taken")
                             .c_str());
            st.small_logged = 1;
            std::snprintf(save_status, sizeof save_status, "region %dx%d too small: no frame taken",
                          std::abs(st.end_x - st.start_x) + 1, std::abs(st.end_y - st.start_y) + 1);
            status_is_refusal = true;
            return;
        }
        st.small_logged = 0;
        latch(st);
        if (!gif_writer_begin(st.capture_width, st.capture_height, loop_count(st))) return;
    }
    for (int32_t i = 0; i < st.capture_height; ++i)
        std::memcpy(capture + size_t(i) * size_t(st.capture_width),
                    frame_output + size_t(st.capture_top + i) * size_t(screen_width) + size_t(st.capture_left),
                    size_t(st.capture_width) * 4);
    const int32_t fps = std::max(st.snap_fps, 1);
    const int32_t delay = st.snap_delay ? 100 / fps : st.frame_delay;
    if (!gif_writer_add_frame(reinterpret_cast<const uint8_t*>(capture), delay)) return;
    st.frame_count += 1;
    st.last_frame_time = time_real.load(std::memory_order_relaxed);
}

bool exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The configured folder as it is on disk. The configuration hands its values over in lower
// case, so a component that does not exist as written is looked up among its folder's
// entries without regard to case, as the engine's folder search matches every name.
std::string folder_on_disk(std::string configured) {
    std::replace(configured.begin(), configured.end(), '\\', '/');
    std::string out = configured.starts_with('/') ? "/" : "";
    for (size_t start = out.size(); start <= configured.size();) {
        const size_t end = std::min(configured.find('/', start), configured.size());
        const std::string part = configured.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const std::string parent = out.empty() ? "." : out;
        const std::string joined = out.empty() || out.back() == '/' ? out + part : out + "/" + part;
        out = joined;
        if (part == "." || part == ".." || exists(joined)) continue;
        for (const DirEntry& entry : dir_entries(parent + "/" + part, true))
            if (entry.is_folder && path_lower(entry.name) == path_lower(part)) {
                out = joined.substr(0, joined.size() - part.size()) + entry.name;
                break;
            }
    }
    return out;
}

void save(const GifMakerState& st) {
    // A GIF of no frames is no picture: refused, and a headless run says so with its exit code.
    if (st.frame_count == 0) {
        const std::string why = region_too_small(st) ? "the region " + region_text(st) + " is too small for a GIF"
                                                     : std::string("no frame taken since \"create\"");
        log_line(("gifmaker: nothing saved: " + why).c_str());
        std::snprintf(save_status, sizeof save_status, "not saved: %s",
                      region_too_small(st) ? "region too small, no frames" : "no frames taken");
        status_is_refusal = false;
        note_save_failure();
        return;
    }
    const std::string stamp = timestamp_text();
    const std::string dir = ini_has("snap_dir") && !engine_folders.snap_dir.empty() ? engine_folders.snap_dir : "snap";
    // The user's own folder, which may lie anywhere: the data folders' name rule is not asked.
    const std::string folder = folder_on_disk(dir);
    const std::string wanted = folder + "/velm-" + stamp + ".gif";
    // Made on the first save with every missing folder on its way, as the snapshots' folder is,
    // so a fresh run folder takes one too; one that cannot be made is said by the failing call.
    // A second save within the same second takes the next numbered name instead of replacing;
    // anything at a name (a link to nothing too) makes it taken, never written through.
    std::string chosen = wanted, why;
    if (gif_writer_save_new(wanted.c_str(), &chosen, &why, true) != 0) {
        log_line(("gifmaker: saving " + log_printable(chosen) + " failed" + (why.empty() ? "" : ": " + why)).c_str());
        std::snprintf(save_status, sizeof save_status, "save failed: %s", why.empty() ? chosen.c_str() : why.c_str());
        status_is_refusal = false;
        return;
    }
    log_printf("gifmaker: saved %s, %d frame%s", chosen.c_str(), st.frame_count, st.frame_count == 1 ? "" : "s");
    std::snprintf(save_status, sizeof save_status, "saved %s, %d frame%s", chosen.c_str(), st.frame_count,
                  st.frame_count == 1 ? "" : "s");
    status_is_refusal = false;
}

void overlay(const GifMakerState& st, uint32_t* frame) {
    if (frame_output) std::memcpy(frame, frame_output, size_t(screen_width) * size_t(screen_height) * 4);
    static constexpr uint8_t black[3] = {0, 0, 0};
    static constexpr uint8_t amber[3] = {255, 192, 0};
    gfx_rect_alpha(frame, st.start_x - 1, st.start_y - 1, st.end_x + 1, st.end_y + 1, black, 128);
    gfx_rect_alpha(frame, st.start_x, st.start_y, st.end_x, st.end_y, amber, 200);
    gfx_rect(frame, st.start_x - 1, st.start_y - 1, st.start_x + 1, st.start_y + 1, amber);
    gfx_rect(frame, st.end_x - 1, st.end_y - 1, st.end_x + 1, st.end_y + 1, amber);
}

void render(GifMakerState& st, uint32_t* frame) {
    if (st.reset_request) {
        gif_writer_end();
        st.frame_count = 0;
        st.reset_request = st.add_request = st.save_request = 0;
    }
    const int32_t fps = std::max(st.snap_fps, 1);
    const bool due = st.add_request ||
                     (st.auto_snap && time_real.load(std::memory_order_relaxed) - st.last_frame_time >= 1000 / fps);
    if (due) {
        add_frame(st);
        st.add_request = 0;
    }
    if (st.save_request) {
        save(st);
        st.save_request = 0;
    }
    if (frame) overlay(st, frame);
}

// ---- page ----
constexpr const char* HELP = "^HELP^";
constexpr const char* DESC = "^DESC^";

constexpr GuiPlacedItem BUTTONS[] = {
    {0, 0, "create", ""}, {10, 0, "add frame", ""}, {0, 2, "save", ""}, {10, 2, "erase", ""}};

PageBuilder builders[2];  // one per page: binding copies their records

// The last save's outcome, so that a failed save is seen where it was asked for.
const char* status_text(int32_t, uint8_t*) { return gifmaker_status(gifmaker_state); }

void build_page(int n) {
    GifMakerState& st = gifmaker_state;
    const int32_t mx = screen_width - 1, my = screen_height - 1;
    const PageWidget rows[] = {
        PageFormatted{1, 1, "%04d--sx", &st.start_x, 0, mx, DESC},
        PageFormatted{1, 2, "%04d--sy", &st.start_y, 0, my, DESC},
        PageFormatted{1, 3, "%04d--ex", &st.end_x, 0, mx, DESC},
        PageFormatted{1, 4, "%04d--ey", &st.end_y, 0, my, DESC},
        PageValue{20, 1, "--frames", &st.frame_count, 0, 999, DESC},
        PageButtonRow{20, 3, gifmaker_button, BUTTONS},
        PageToggle{20, 7, "auto snap", &st.auto_snap, HELP},
        PageValue{20, 8, "--snap fps", &st.snap_fps, 1, 100, DESC},
        PageToggle{1, 10, "fix dim", &st.fix_dim, HELP},
        PageFormatted{1, 11, "%04d--fix wid", &st.fix_width, 0, mx, DESC},
        PageFormatted{1, 12, "%04d--fix hei", &st.fix_height, 0, my, DESC},
        PageValue{1, 7, "--frame delay", &st.frame_delay, 0, 999, DESC},
        PageToggle{1, 8, "snap delay", &st.snap_delay, HELP},
        PageToggle{20, 10, "repeat", &st.repeat, HELP},
        PageValue{20, 11, "--repeat", &st.repeat_count, 0, 65536, DESC},
        PageToggle{20, 12, "endless", &st.endless, HELP},
        PageTextFn{1, 14, status_text, ""},
    };
    builders[n].build(gifmaker_pages[n], "GIFMAKER", rows, true);
}

}  // namespace

const char* gifmaker_save_status() { return save_status; }

const char* gifmaker_status(const GifMakerState& st) {
    // Padded to the page's inner width, so a shorter text covers a longer one; the log keeps
    // whole names.
    static char line[STATUS_CELLS + 1];
    const char* text = !in_rendered_slot()                    ? "takes no frames here: use the left TOOL tab"
                       : st.auto_snap && !tool_view_shown() ? "auto snap waits for the TOOL view"
                                                            : save_status;
    std::snprintf(line, sizeof line, "%-*.*s", STATUS_CELLS, STATUS_CELLS, text);
    return line;
}

void gifmaker_button(int32_t item) {
    GifMakerState& st = gifmaker_state;
    if (item < 0 || item > 3) return;
    if (!in_rendered_slot()) {
        log_line((std::string("gifmaker: \"") + BUTTON_NAMES[item] +
                  "\" needs the GIF maker in the left SOURCE window's TOOL tab (the TOOL view renders only its tool); "
                  "nothing done")
                     .c_str());
        return;  // the page says why already; the left page's status stays its own
    }
    if (!tool_view_shown()) {
        log_printf("gifmaker: \"%s\" needs the TOOL view: the tool takes and saves frames only while the preview "
                   "shows it; nothing done",
                   BUTTON_NAMES[item]);
        std::snprintf(save_status, sizeof save_status, "%s needs the TOOL view: not done", BUTTON_NAMES[item]);
        status_is_refusal = true;
        return;
    }
    // A request taken makes an earlier refusal stale; a save's outcome stays until the next save.
    if (status_is_refusal) {
        save_status[0] = 0;
        status_is_refusal = false;
    }
    switch (item) {
        case 0:
        case 3: st.reset_request = 1; break;
        case 1: st.add_request = 1; break;
        case 2: st.save_request = 1; break;
        default: break;
    }
}

int gifmaker_tool(int message, ModuleCall* call) {
    auto* st = static_cast<GifMakerState*>(call->state);
    switch (message) {
        case MSG_LOAD:
            call->tool_flag = 1;
            gif_writer_palette_init();
            if (!frame_buffer_alloc(&capture)) {
                log_line("gifmaker: no memory for the capture");
                call->load_failed = 1;
            }
            break;
        case MSG_DEFAULTS: defaults(gifmaker_state); break;
        case MSG_TICK:
            if (st) tick(*st);
            break;
        case MSG_INPUT:
            if (st) input(*st, call->input);
            break;
        case MSG_RENDER:
            if (st) render(*st, call->frame ? *call->frame : nullptr);
            break;
        case MSG_GUI:
            build_page(0);
            build_page(1);
            call->gui_page = &gifmaker_pages[0];
            call->gui_page2 = &gifmaker_pages[1];
            break;
        default: break;
    }
    call->state_block = &gifmaker_state;
    call->state_size = sizeof(GifMakerState);
    return 0;
}

void gifmaker_reset_for_test() {
    gif_writer_end();
    frame_buffer_free(&capture);
    save_status[0] = 0;
    status_is_refusal = false;
}
