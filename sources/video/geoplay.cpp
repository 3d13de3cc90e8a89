// "geoplay": see geoplay.h.
#include "sources/video/geoplay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/files.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "sources/page_builder.h"

// Loads the playlist's files whole into geoplay_videos and indexes their frames once, so that a
// render can go straight to the bytes of one frame. Control comes in through geoplay_source: input
// and parse choose a video, the tick turns steps into a position and the position into a frame
// number, and the render looks that number up in the index. Drawing takes offsets and lengths from
// the index without testing them against the file again, so a video's bytes must not change after
// geoplay_index_frames. geoplay_block is both the state block reported to the caller and the one
// the panel edits.
GeoplayState geoplay_block;
std::vector<GeoplayVideo> geoplay_videos;
int32_t geoplay_resume[GEOPLAY_MAX_VIDEOS][GEOPLAY_SLOTS];

namespace {

// Item lengths in bytes. FRAME_END counts the seven 0xFF alone; n and m follow, so a frame end
// takes 7 + 2 = 9 bytes before its cells.
constexpr int32_t FRAME_END = 7, START_ITEM = 10, CONTINUATION = 2;
constexpr int32_t NAME_SHOWN = 32;  // characters of the panel's video name

GuiWindow geoplay_panel;
PageBuilder geoplay_builder;

bool is_frame_end(const uint8_t* p, int32_t remaining) {
    if (remaining < FRAME_END) return false;
    for (int k = 0; k < FRAME_END; ++k)
        if (p[k] != 0xff) return false;
    return true;
}
bool is_start(const uint8_t* p, int32_t remaining) { return remaining >= 2 && p[0] == 0xff && p[1] == 0xff; }

void defaults(GeoplayState& s) {
    s = GeoplayState{};
    s.fill = 1;
    s.fill_freq = 32;
    s.fill_alfa = 255;
}

int32_t video_count() { return static_cast<int32_t>(geoplay_videos.size()); }

// Null for an index outside the playlist, and so for an empty playlist; tick, render, save and the
// panel's name rely on this instead of testing the index themselves. The pointer leads into
// geoplay_videos and holds only until that vector changes.
const GeoplayVideo* video_at(int32_t v) {
    return v >= 0 && v < video_count() ? &geoplay_videos[static_cast<size_t>(v)] : nullptr;
}

// The resume table holds whole positions, not frame numbers: for a video of 4 frames it can hold 0
// to 6. s.frame takes that value as it is, so it may lie past the last frame until the next tick
// folds it back; geoplay_render clamps it meanwhile.
void select_video(GeoplayState& s, int slot, int32_t v) {
    s.video = v;
    s.position = 0.0f;
    s.frame = 0;
    if (s.restart == 0 && v >= 0 && v < GEOPLAY_MAX_VIDEOS && slot >= 0 && slot < GEOPLAY_SLOTS) {
        s.frame = geoplay_resume[v][slot];
        s.position = static_cast<float>(s.frame);
    }
}

void input(GeoplayState& s, int slot, const InputEvent* e) {
    if (!e || e->event_type != INPUT_KEY_DOWN || e->ctrl) return;
    const int32_t count = video_count();
    switch (e->key) {
        case '1': s.disp_type = 0; break;
        case '2': s.disp_type = 1; break;
        case 'Q':
            // Q wraps from 0 to the last entry and W from the last to 0: of 3 videos, Q at 0 gives
            // 2 and W at 2 gives 0. The count test also keeps W's % from dividing by zero.
            if (count > 0) select_video(s, slot, s.video - 1 < 0 ? count - 1 : s.video - 1);
            break;
        case 'W':
            if (count > 0) select_video(s, slot, (s.video + 1) % count);
            break;
        default: break;
    }
}

void save(const GeoplayState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    // Saved by name, not by index, so the line still finds its video after the playlist is
    // reordered. An index without a video writes no vid_file line.
    if (const GeoplayVideo* v = video_at(s.video)) put("vid_file," + v->name);
    put("disp_type," + std::to_string(s.disp_type));
    put("fill," + std::to_string(s.fill));
    put("fill_freq," + std::to_string(s.fill_freq));
    put("fill_alfa," + std::to_string(s.fill_alfa));
    if (s.restart) put("restart");
}

// 255 maps to size itself: with a size of 1920, 128 gives 963 and 255 gives 1920.
int32_t scaled(uint8_t v, int32_t size) { return static_cast<int32_t>(static_cast<uint32_t>(size) * v / 255u); }

void draw_grid(const GeoplayVideo& video, const VcvFrameEntry& entry, uint32_t* frame) {
    const int32_t W = screen_width, H = screen_height;
    // A block with fewer cells than the grid draws the cells it has; more are not read.
    const int32_t cells = std::min(entry.cell_count, GEOPLAY_GRID_CELLS);
    const uint8_t* cell = video.bytes.data() + entry.cells;
    for (int32_t i = 0; i < cells; ++i, cell += 3) {
        const int32_t r = i / GEOPLAY_GRID_W, c = i % GEOPLAY_GRID_W;
        // The file stores blue first; the colour arrays here hold red first.
        const uint8_t colour[3] = {cell[2], cell[1], cell[0]};
        // Both edges of a box come from the same formula, so neighbours meet at a shared
        // coordinate and rounding leaves no gap. On 1920 x 1080, cell 31 is row 1, column 1 and
        // spans x 63 to 127 and y 63 to 126.
        gfx_box(frame, c * (W - 1) / GEOPLAY_GRID_W, r * (H - 1) / GEOPLAY_GRID_H, (c + 1) * (W - 1) / GEOPLAY_GRID_W,
                (r + 1) * (H - 1) / GEOPLAY_GRID_H, colour);
    }
}

struct Point {
    int32_t x, y;
};

// Only sx and sy of the vertices are set, the rest stays zero. The face points at the local
// vertices, so it is good for this call only.
void fill_triangle(uint32_t* frame, int context, Point a, Point b, Point c, const uint8_t* colour, int32_t alfa) {
    Vertex3D v[3]{};
    Face3D f{};
    const Point p[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        v[k].sx = p[k].x, v[k].sy = p[k].y;
        f.v[k] = &v[k];
    }
    if (alfa == 255)
        triangle_fill(frame, context, &f, colour);
    else
        triangle_fill_alpha(frame, context, &f, colour, alfa);
}

// Replays the frame's items with a window of the last three points: P the newest, Q before it, O
// before that. After a start item a-b, a continuation c makes O = a, Q = b, P = c; the triangle
// b-c-a may be filled and the line b-c is drawn. Each further continuation adds one triangle to
// the strip.
void draw_lines(const GeoplayState& s, const GeoplayVideo& video, const VcvFrameEntry& entry, int context,
                uint32_t* frame) {
    const int32_t W = screen_width, H = screen_height;
    const uint8_t* p = video.bytes.data() + entry.items;
    const uint8_t* end = p + entry.item_bytes;
    // A frame that begins with a continuation carries on the colour of the polyline before it.
    uint8_t colour[3] = {entry.carry_rgb[0], entry.carry_rgb[1], entry.carry_rgb[2]};
    uint8_t line = entry.carry_line;
    // At a period of 1 each start item brings k to 0, so every polyline with a start item is
    // filled. The max also keeps the % below from dividing by zero.
    const int32_t period = std::max(s.fill_freq, 1);
    // Counts start items modulo the period. Starting at 1 with a period of 32, it first reaches 0
    // at the frame's 31st start item, then at each 32nd after that. It moves only while s.fill is
    // set, so with filling off it stays 1 and no triangle is drawn.
    int32_t k = 1;
    Point P{}, Q{}, O{};
    int known = 0;  // of P, Q, O, how many are set
    while (end - p >= CONTINUATION) {
        const int32_t remaining = static_cast<int32_t>(end - p);
        if (is_start(p, remaining)) {
            if (remaining < START_ITEM) break;
            Q = {scaled(p[2], W), scaled(p[3], H)};
            P = {scaled(p[4], W), scaled(p[5], H)};
            colour[0] = p[6], colour[1] = p[7], colour[2] = p[8];
            line = p[9];
            known = 2;
            if (s.fill) k = (k + 1) % period;
            p += START_ITEM;
        } else {
            const Point next = {scaled(p[0], W), scaled(p[1], H)};
            p += CONTINUATION;
            // A first item that continues nothing starts the polyline at its point.
            if (known == 0) {
                P = next;
                known = 1;
                continue;
            }
            O = Q, Q = P, P = next;
            known = std::min(known + 1, 3);
            // Filled before the line below is drawn, so the line stays visible on the triangle's
            // edge.
            if (k == 0 && known == 3) fill_triangle(frame, context, Q, P, O, colour, s.fill_alfa);
        }
        draw_line_alpha(frame, Q.x, Q.y, P.x, P.y, colour, line, 0);
    }
}

}  // namespace

// One pass over the file that writes an entry at each frame end; items after the last frame end
// belong to no entry and are not shown. For a file that opens with a start item, a continuation
// and a 30 x 17 grid, the first entry has items 0, item_bytes 12, cells 21 and cell_count 510, and
// the next frame's items begin at 21 + 1530 = 1551.
void geoplay_index_frames(GeoplayVideo& video) {
    video.index.clear();
    const uint8_t* b = video.bytes.data();
    const int32_t size = static_cast<int32_t>(video.bytes.size());
    int32_t pos = 0, item_bytes = 0, items = 0;
    // carry follows the latest start item, while frame_carry is the copy taken when the current
    // frame began. Both are needed because the entry is written at the frame's end, when carry may
    // already hold a colour from inside the frame.
    uint8_t carry[4] = {255, 255, 255, 255}, frame_carry[4] = {255, 255, 255, 255};
    while (pos < size) {
        if (static_cast<int32_t>(video.index.size()) == GEOPLAY_MAX_FRAMES) {
            log_printf("line video %s: more than %d frames, the rest left out", video.name.c_str(), GEOPLAY_MAX_FRAMES);
            break;
        }
        const int32_t remaining = size - pos;
        // Must be tested before is_start, which accepts the same leading 0xFF 0xFF.
        if (is_frame_end(b + pos, remaining)) {
            if (remaining < FRAME_END + 2) break;
            const int32_t n = b[pos + 7], m = b[pos + 8];
            const int32_t cells = pos + FRAME_END + 2;
            // A block that runs past the file keeps the cells that are there.
            const int32_t cell_count = std::min(n * m, (size - cells) / 3);
            VcvFrameEntry e{items, cells, item_bytes, cell_count, {frame_carry[0], frame_carry[1], frame_carry[2]},
                            frame_carry[3]};
            video.index.push_back(e);
            // Advances by the full n * m even when cell_count was cut; pos then lies past size and
            // the loop ends.
            pos = cells + 3 * n * m;
            item_bytes = 0;
            items = pos;
            std::memcpy(frame_carry, carry, sizeof carry);
        } else if (is_start(b + pos, remaining)) {
            if (remaining < START_ITEM) break;
            std::memcpy(carry, b + pos + 6, 4);
            pos += START_ITEM;
            item_bytes += START_ITEM;
        } else {
            if (remaining < CONTINUATION) break;
            pos += CONTINUATION;
            item_bytes += CONTINUATION;
        }
    }
    video.frame_count = static_cast<int32_t>(video.index.size());
    if (video.frame_count == 0) log_line("vector video: 0 frames");
}

// Resume positions are kept by playlist index, so they go together with the videos: after a reload
// the same index may be another file.
void geoplay_unload() {
    geoplay_videos.clear();
    geoplay_videos.shrink_to_fit();
    std::memset(geoplay_resume, 0, sizeof geoplay_resume);
}

bool geoplay_read_playlist(std::string_view view) {
    int32_t position = 0;
    std::string line;
    while (video_count() < GEOPLAY_MAX_VIDEOS && read_text_line(view, position, line, 511, true)) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        GeoplayVideo video;
        video.name = line;
        const std::string file = "geoplay\\" + line;
        uint8_t* bytes = nullptr;
        video.size = load_file(file.c_str(), &bytes, false);
        if (video.size == -1) {
            log_printf("error loading vector video %s", file.c_str());
        } else {
            video.bytes.assign(bytes, bytes + video.size);
            free_file(bytes, video.size);
            geoplay_index_frames(video);
        }
        // Kept even when the load failed, with zero frames, so that indices follow the playlist's
        // lines; selecting such an entry shows black. It also counts as listed, so a list of
        // nothing but unreadable files still returns true.
        geoplay_videos.push_back(std::move(video));
    }
    if (video_count() == 0) {
        log_line("geoplay no vids loaded");
        return false;
    }
    return true;
}

bool geoplay_load_list() {
    geoplay_unload();
    const std::string list = ini_has("geoplay_list") ? std::string("geoplay\\") + ini_get_str("geoplay_list")
                                                      : std::string("geoplay\\list.txt");
    char* text = nullptr;
    const int32_t size = load_file(list.c_str(), &text, false);
    if (size == -1) {
        log_printf("geoplay error access %s", list.c_str());
        // A playlist that cannot be loaded does not set load_failed: the module runs without
        // videos and renders black. False is left for a list that was read but names no video.
        return true;
    }
    const bool listed = geoplay_read_playlist(std::string_view(text, static_cast<size_t>(size)));
    free_file(text, size);
    return listed;
}

void geoplay_tick(GeoplayState& s, int slot, int32_t steps) {
    const GeoplayVideo* video = video_at(s.video);
    const int32_t F = video ? video->frame_count : 0;
    // Nothing to play: the slot stays at the start and shows black.
    if (F <= 0) {
        s.position = 0.0f;
        s.frame = 0;
        return;
    }
    const float span = static_cast<float>(2 * F - 1);
    float position = static_cast<float>(s.position + steps / 25.0);
    // The negated comparison catches a NaN as well as a negative position.
    if (!(position >= 0.0f)) position = 0.0f;
    while (position >= span) position -= span;
    s.position = position;
    // The position is stored rather than s.frame, so a resumed video also keeps its direction;
    // only the fraction is lost. video_at has already ruled out a negative index.
    if (slot >= 0 && slot < GEOPLAY_SLOTS && s.video < GEOPLAY_MAX_VIDEOS)
        geoplay_resume[s.video][slot] = static_cast<int32_t>(position);
    s.frame = position < static_cast<float>(F) ? static_cast<int32_t>(position)
                                               : static_cast<int32_t>(span - position);
}

void geoplay_parse(GeoplayState& s, int slot, const char* text) {
    if (!text) return;
    const std::string line = text;
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    const int32_t count = video_count();
    if (key == "vid") {
        if (count > 0) select_video(s, slot, atoi_clamped(value, 0, count - 1));
    } else if (key == "vid_file") {
        // A name not in the playlist falls back to video 0 with position and frame left as they
        // were. Of equal names the first wins.
        s.video = 0;
        for (int32_t v = 0; v < count; ++v)
            if (geoplay_videos[static_cast<size_t>(v)].name == value) {
                select_video(s, slot, v);
                break;
            }
    } else if (key == "disp_type") {
        s.disp_type = static_cast<uint8_t>(std::atoi(value.c_str()));
    } else if (key == "fill") {
        s.fill = static_cast<uint8_t>(std::atoi(value.c_str()));
    } else if (key == "fill_freq") {
        s.fill_freq = std::atoi(value.c_str());
    } else if (key == "fill_alfa") {
        s.fill_alfa = std::atoi(value.c_str());
    } else if (key == "restart") {
        // Rewinds at once too, since the vid_file line, which save writes earlier, may already
        // have set a resume position.
        s.restart = 1;
        s.position = 0.0f;
        s.frame = 0;
    }
}

void geoplay_render(const GeoplayState& s, int context, uint32_t* frame) {
    if (!frame) return;
    // Cleared before the early return below, so a slot with nothing to play shows black and not
    // what the buffer held.
    gfx_frame_clear(frame);
    const GeoplayVideo* video = video_at(s.video);
    if (!video || video->frame_count <= 0) return;
    const VcvFrameEntry& entry = video->index[static_cast<size_t>(std::clamp(s.frame, 0, video->frame_count - 1))];
    if (s.disp_type == 0)
        draw_grid(*video, entry, frame);
    else if (entry.item_bytes > 0)
        draw_lines(s, *video, entry, context, frame);
}

// Returns the same static buffer each time, so the text changes under a pointer the caller kept.
// The copy takes the terminator along: at most 32 + 1 bytes, the size of shown.
const char* geoplay_video_name() {
    // Compared by text, not by entry: a playlist loaded again may put another name at the
    // same place.
    static char shown[NAME_SHOWN + 1] = "";
    const GeoplayVideo* v = video_at(geoplay_block.video);
    const std::string name = v ? v->name.substr(0, NAME_SHOWN) : std::string();
    if (name != shown) std::memcpy(shown, name.c_str(), name.size() + 1);
    return shown;
}

namespace {

const char* name_fn(int32_t, uint8_t*) { return geoplay_video_name(); }

void build_panel(ModuleCall& call) {
    GeoplayState& s = geoplay_block;
    const PageWidget rows[] = {
        PageToggle{1, 3, "fill", &s.fill, "^HELP^"},
        PageValue{10, 3, " freq", &s.fill_freq, 1, 99},
        PageValue{20, 3, " alfa", &s.fill_alfa, 1, 255},
        PageTextFn{1, 1, name_fn},
        PageToggle{1, 5, "restart", &s.restart, "^HELP^"},
    };
    geoplay_builder.build(geoplay_panel, "GEOPLAY", rows, false);
    call.gui_page = &geoplay_panel;
}

}  // namespace

int geoplay_source(int message, ModuleCall* call) {
    if (!call) return 0;
    GeoplayState* state = static_cast<GeoplayState*>(call->state);
    switch (message & 0xff) {
        case MSG_LOAD:
            if (!geoplay_load_list()) call->load_failed = 1;
            break;
        case MSG_DEFAULTS: defaults(geoplay_block); break;
        case MSG_TICK:
            if (state) geoplay_tick(*state, call->slot, call->tick_steps);
            break;
        case MSG_INPUT:
            if (state) input(*state, call->slot, call->input);
            break;
        case MSG_RENDER:
            if (state && call->frame) geoplay_render(*state, call->slot, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) geoplay_parse(*state, call->slot, call->param_line);
            break;
        case MSG_GUI: build_panel(*call); break;
        default: break;
    }
    // Set for handled and unhandled messages alike, so any call that is not null tells the caller
    // where the state is and how large.
    call->state_block = &geoplay_block;
    call->state_size = sizeof(GeoplayState);
    return 0;
}
