// "aviplay": the clip player source. One clip table shared by every slot (filled from the clip
// lists at load, by "load" parameter lines at run time), one state block per slot that plays
// one clip of it through the slot's own stream, at the clip's own clock.
//
// Threads: the load, the parameter lines, the tick and the opening and release of clips run
// on the core thread; renders run on the core thread and the render workers at once, each on
// its own slot. aviplay_clip_lock is held around every frame decode and around every change of
// a clip's scale map or stream description; use_count changes only by atomic adds.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "data/avi_clip.h"
#include "platform/audio.h"

constexpr int32_t AVIPLAY_MAX_CLIPS = 2600;
constexpr int32_t AVIPLAY_BANKS = 100;
constexpr int32_t AVIPLAY_KEYS = 26;
// Widths of the clip's text fields, terminator included: longer text refuses the line.
constexpr size_t AVIPLAY_PATH_WIDTH = 128;
constexpr size_t AVIPLAY_NAME_WIDTH = 32;
// Past this many clips the cache picture's height no longer fits the TGA header.
constexpr int32_t AVIPLAY_THUMBCACHE_MAX_CLIPS = 2427;
constexpr int AVIPLAY_SLOTS = 4;  // source slots that render

// A screen-size table of source byte offsets (the scale map). Shared: a render holds its own
// reference while it draws, so a release never frees a map under a render.
using AviplayScaleMap = std::shared_ptr<const std::vector<uint32_t>>;

// One clip of the table. Text fields hold lower-case text within their widths.
struct AviplayClip {
    std::string file;              // disk path of the AVI ("dat\aviplay\..." or a full path)
    uint8_t opened = 0;            // the AVI is open and usable
    uint8_t bad = 0;               // opening failed (undecodable, under 2 frames): never opened again
    int32_t width = 0;             // pixels, from the stream (under aviplay_clip_lock)
    int32_t height = 0;
    double fps = 0;                // frames a second; fields a second when deinterlaced
    int32_t frame_count = 0;       // stream length in frames
    std::atomic<int32_t> position{0};  // shown position, written by every slot showing it
    uint8_t bank = 0;              // 0..99
    char key = 0;                  // upper-case key character
    int32_t midi_controller = -1;  // -1 none
    int32_t midi_note = -1;        // -1 none
    std::atomic<int32_t> use_count{0};  // slot states holding the clip
    uint8_t preload = 0;
    uint8_t loop = 1;
    uint8_t pingpong = 0;
    int32_t start_frame = -1, end_frame = -1;   // play range in stream frames, -1 none
    int32_t start_time = -1, end_time = -1;     // the same in ms, -1 none
    int32_t loop_in_frame = -1, loop_out_frame = -1;
    std::string name, group, next, prev;        // at most 31 characters each
    uint8_t has_sound = 0;
    std::string sound_file;
    uint8_t direct_stream = 0;
    // Toggled by the input while other slots render the clip.
    std::atomic<uint8_t> deinterlace{0};
    std::atomic<uint8_t> field_order{0};  // 0: even positions show the odd rows; 1 the even rows
    uint8_t zoom_all = 0;
    uint8_t nostretch = 0;
    uint8_t timeline = 0;
    AviplayScaleMap scale_map;     // under aviplay_clip_lock; null: drawn by a direct path
    std::string thumb_file;        // the thumbnail picture beside the clip
    uint8_t thumb_not_written = 0;  // thumb_file is taken by no plain file of its own: not written (logged)
    Picture thumb{};               // 36 x 27, empty when none
    AviClip preload_avi{};         // the stream a preloaded clip keeps between its users
};

extern AviplayClip aviplay_clips[AVIPLAY_MAX_CLIPS];
extern int32_t aviplay_clip_count;
extern int32_t aviplay_bank_fill[AVIPLAY_BANKS];
extern int32_t aviplay_into_bank;        // -1: automatic lines search a free place
extern int32_t aviplay_bank_free_start;  // first bank of that search
extern const char aviplay_bank_keys[];   // "QWERTYUIOPASDFGHJKLZXCVBNM"
extern std::mutex aviplay_clip_lock;
extern uint32_t aviplay_list_signature;
extern int32_t aviplay_bank_start;       // "aviplay_bank_start"
extern int32_t aviplay_xfd;              // "aviplay_xfd"
extern int32_t aviplay_xfd_time;         // "aviplay_xfd_time", 0..5000 ms
extern std::atomic<int32_t> aviplay_volume_slot0;  // last volume set in slot 0, -1: set again
extern std::atomic<int32_t> aviplay_volume_slot1;  // the same for the other slots
extern int aviplay_vec_file;             // the vector recording file, -1 none (aviplay_vector.cpp's lock)

// One slot's state (a byte copy moves it between slots; MSG_OPEN, or MSG_PASTE for the
// clipboard's copy, then gives the copy its own stream). Fields in the order the engine's
// state scripts and panels know them.
struct AviplayState {
    uint32_t vector_look;      // the render repaints the picture with the arc painter
    int32_t bank;              // 0..99, the bank whose keys the slot answers
    int32_t clip;              // index into aviplay_clips, -1 none
    AviClip avi;               // the slot's own stream; avi.position = stream position decoded last
    int32_t range_base;        // first stream frame of the playable range
    int32_t range_length;      // frames in it
    int32_t ref_frame;         // position at ref_time
    int32_t ref_time;          // ms
    int32_t frame;             // position from range_base; fields when deinterlaced
    float frame_exact;
    int32_t scratch_pos;
    int32_t direction;         // 0 forward, 1 backward
    int32_t frame_start;       // loop window from range_base, in frames
    int32_t frame_end;
    int32_t fps_scale_ref;     // the speed in force since ref_time
    int32_t fps_scale;         // -128..128
    int32_t fps_scale_next;    // a change the tick takes over next, -1 none
    const uint8_t* pixels;     // rows of the last decoded frame, bottom-up; null none
    int32_t rewind_forward;    // ms a tick
    int32_t rewind_backward;
    uint8_t rand_frame;
    uint8_t mouse_pos;
    uint8_t scratch;
    uint8_t keep_position;
    int32_t scratch_step;
    int32_t frame_offset;
    int32_t group_countdown;   // 0: group switching off
    int32_t group_period;
    char group[AVIPLAY_NAME_WIDTH];
    uint8_t sound_on;
    uint8_t direct_stream;
    uint8_t xfade;
    int32_t xfade_start;       // ms, -1 none
    int32_t xfade_time;        // ms
    AudioHandle sound;
    uint32_t vector_record;
};

// The engine moves state blocks as bytes.
static_assert(std::is_trivially_copyable_v<AviplayState>);

extern AviplayState aviplay_defaults;

int aviplay_source(int message, ModuleCall* call);

// ---- clip table and lists ----
// One clip-list line into the table (or a placement line); `file_override` names the file a
// wildcard matched. The caller checks aviplay_clip_count < AVIPLAY_MAX_CLIPS.
void aviplay_parse_list_line(std::string_view line, const char* file_override, const char* key_order);
// Whether `text` (a "file" parameter, a next= or prev= word) names the clip: its file or its name,
// letters without case (a clip a wildcard took keeps its file name's letter case).
bool aviplay_clip_named(const AviplayClip& clip, std::string_view text);
// Empties the table and the placement state (as a list load does).
void aviplay_clear_clips();
// The list signature over `count` bytes.
void aviplay_signature_add(uint32_t& signature, const uint8_t* bytes, size_t count);
// Reads the text of a list file (as the line reader delivers it) into the table.
void aviplay_read_list(std::string_view text);
// MSG_LOAD: library, lists, thumbnails, settings.
void aviplay_load_lists();

// ---- scale map ----
// Fills screen_width x screen_height offsets into a src_w x src_h bottom-up frame.
void aviplay_build_scale_map(uint32_t* table, int32_t src_w, int32_t src_h);

// dst[i] = the pixel at byte offset table[i] of a src_w x src_h frame, for `entries` pixels
// (an offset outside that frame gives black).
void aviplay_remap(uint32_t* dst, const uint32_t* src, int32_t src_w, int32_t src_h, const uint32_t* table,
                   size_t entries);

// ---- clips of a slot ----
void aviplay_open_clip(ModuleCall* call, int32_t index);
void aviplay_release_clip(AviplayState& state);
void aviplay_group_switch(ModuleCall* call);
// The operator's thumbnail capture (MSG_INPUT): the frame the slot shows, or the stream's
// middle frame before it shows one, becomes its clip's `thumb` and thumbnail file; a clip that
// gives no frame loses its thumbnail with a log line.
void aviplay_make_thumbnail(ModuleCall* call);
// The line for a clip that gives no thumbnail, by the open's result `opened` (avi_clip_open's):
// a stream no decoder takes is an "UNKNOWN CODEC", as its play says; any other is damage.
void aviplay_log_no_thumbnail(const AviplayClip& clip, int opened);
// Writes the clip's thumbnail into its thumb_file, unless that name resolves outside the run
// folder through a link (a clip folder or file that leads elsewhere): then the thumbnail stays
// in memory and in the thumb cache, and one line per clip says so.
void aviplay_save_thumbnail(AviplayClip& clip);
// The stream frame the capture takes for `s` (its clip held) in a stream of `stream_length`.
int32_t aviplay_thumbnail_frame(const AviplayState& s, int32_t stream_length);
void aviplay_tick(ModuleCall* call);
// MSG_INPUT: keys, the mouse in scratch mode, the slot's MIDI controllers and touch pad.
void aviplay_input(ModuleCall* call);
// The clip's scale map by the opener's rules (none when a direct path draws it). Caller holds
// aviplay_clip_lock.
void aviplay_build_clip_map(AviplayClip& clip);
// Moves the slot's own sound to the byte that matches its frame (the range's last frame at the
// sound's end; a one-frame range at its start).
void aviplay_sound_restart(AviplayState& state);
// The volume the render gives the clip's sound in `slot` for fader 1 at `cross_fade`.
int32_t aviplay_slot_volume(int slot, int32_t cross_fade);
// The position the render shows for `frame` in the window lo..hi (a window of one position
// or less shows lo).
int32_t aviplay_wrap_position(int32_t frame, int32_t lo, int32_t hi);
// The cross-fade's level `elapsed` ms into a fade of `length` ms; -1 when the fade is over.
int32_t aviplay_xfade_level(int32_t elapsed, int32_t length);
// The line video's colour grid after each frame end: cells across and down.
constexpr int32_t AVIPLAY_VEC_GRID_W = 30, AVIPLAY_VEC_GRID_H = 17;
// After each frame a recording slot draws: the frame end (and, in a line video, the colour
// grid of `picture`, width x height rows top-down) when a file is open; logs "frame %d".
void aviplay_vector_frame_end(const uint32_t* picture, int32_t width, int32_t height);
// Closes the recording file (the 'V' key off, a clip change, a stop); any thread.
void aviplay_vector_close();
bool aviplay_vector_open();
void aviplay_vector_reset_for_test();
// The temporary file the open recording is written to, "" when none (its name comes at the close).
std::string aviplay_vector_writing_for_test();
// The arc painter's callback while a vector recording runs: a line (mode 4) or triangle
// (mode 1) record into the open ".vcv" or ".vec" file in "dat/", opened on the first item.
void aviplay_vector_record(int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const uint8_t* colour, int32_t alpha);
// Releases every slot's field buffer and the module's clips (tests).
void aviplay_reset_for_test();
// Forgets the texts the missing next and previous names logged last (tests).
void aviplay_tick_reset_for_test();
