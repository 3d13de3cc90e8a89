// The clip reader's own parts, for its files alone. Three parts keep their own state: the
// store of pictures a reading decoded (`PictureStore`, video_store.cpp), the seek planner that
// says where a fetch starts reading (`SeekPlanner`, video_seek_plan.cpp) and the libav decoding
// (`PictureDecoder`, video_decode.cpp). The reader (`VideoDecoder`, platform/video_file.cpp for
// files, streams, decoders and the calls of video_file.h) composes them with the state of the
// reading since the last seek (`Reading`: its numbering, its checks), begun anew whole at each
// seek, and what outlives readings: the damage found, backward play's reading behind.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/video_file.h"

namespace video_internal {

constexpr int MAX_PACKETS_PER_FRAME = 1 << 16;  // packets one request may read before it gives up
// The pictures a reading decoded, kept for steps back: about a group's worth, bounded in count
// and in bytes (some 70 pictures at 1280x720).
constexpr size_t STORE_PICTURES = 120;
constexpr size_t STORE_BYTES = size_t{96} << 20;
// A request this many frames or fewer from the last one is a step of play (forward, backward,
// at speed); farther, a jump.
constexpr int64_t STEP_FRAMES = 8;
// Frames a decoder may hold back for reordering (H.264 allows 16).
constexpr int64_t REORDER_MARGIN = 16;
// The decoding a step of backward play gives the reading behind, in ms of processor time:
// the step, its picture's conversion and the reading behind stay well within a frame's 40.
constexpr double BEHIND_MS = 10.0;
// A step back that misses the store in a group whose numbers are known keeps this many
// pictures before its own, and decodes of the frames shown before them only the references.
constexpr int64_t STEP_BACK_KEEPS = 2 * STEP_FRAMES;
constexpr uint64_t EMPTY_TIME = 1;  // a print: no picture starts at this time

// The tests' counters and hooks (video_file.h).
extern std::atomic<int64_t> seeks;
extern std::atomic<int64_t> packets_decoded;
extern std::atomic<int64_t> behind_pixels;
extern std::atomic<bool> behind_timed;
extern std::atomic<int64_t> refused_chunk;
extern std::atomic<int64_t> refused_from;
extern std::atomic<int64_t> survey_chunks;

// What the library complained of about a decoder while it took a packet: failures of reference
// marking that names a picture the decoder does not hold (H.264), and anything else at error
// level or worse.
struct DecoderComplaints {
    int marking = 0;
    int other = 0;
};
// The log callback the reader sets: lines go on to libav's own; those about the decoder that is
// taking a packet on this thread are counted.
void library_log(void* from, int level, const char* format, va_list args);

// The fields of H.264 parameter sets that a slice header's picture order count needs: of each
// sequence set by its id, and the sequence set of each picture set.
struct H264Sequence {
    int frame_num_bits = 0;
    int order_type = -1;  // how pictures carry their order (0: its low bits in each slice header)
    int order_bits = 0;
    bool frames_only = true;
    bool colour_planes = false;
};
struct H264Parameters {
    std::map<uint32_t, H264Sequence> sequences;
    std::map<uint32_t, uint32_t> sequence_of;
};

// What an H.264 slice header tells of its picture's order: the low bits of its count, their
// range, whether others refer to the picture, whether it is an IDR picture.
struct PictureOrder {
    int64_t low = 0;
    int64_t wrap = 0;
    bool reference = false;
    bool idr = false;
};

// The high part of the order count of picture `o`, which follows the last reference picture's
// (`high`, its low bits `last_low`) as a decoder counts it: a step of more than half the range
// is a wrap.
inline int64_t picture_order_high(const PictureOrder& o, int64_t high, int64_t last_low) {
    if (o.low < last_low && last_low - o.low >= o.wrap / 2) return high + o.wrap;
    if (o.low > last_low && o.low - last_low > o.wrap / 2) return high - o.wrap;
    return high;
}

// The fields of one stream header ("strh") that the description needs.
struct StreamHeader {
    bool video = false;
    uint32_t handler = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    int32_t rect_width = 0;
    int32_t rect_height = 0;
};

// The pictures readings decoded, kept for steps back: those of the reading since the last seek
// and, while a reading goes back behind them for backward play, those of the reading before it
// (kept above). Both together stay within STORE_PICTURES and STORE_BYTES.
struct StoredPicture {
    AVFrame* frame;
    int64_t at;  // display number
};

class PictureStore {
public:
    PictureStore() = default;
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;
    ~PictureStore();

    // A new reading, answering from display number `from`; the last one's pictures stay above
    // (`keep_last_above`: a reading behind them) or go. It keeps every picture
    // until `keep_from` says otherwise.
    void begin_reading(int64_t from, bool keep_last_above);
    // The reading behind gave up: the pictures kept above are the reading's again.
    void give_up_reading();
    // The first display number the reading's pictures answer (a picture is on screen up to the
    // next one's number).
    void answer_from(int64_t from) { reading_.from = from; }
    // Pictures numbered before `at` are not kept (-1: every picture).
    void keep_from(int64_t at) { keep_from_ = at; }
    int64_t keeps_from() const { return keep_from_; }
    // A picture the reading numbered joins the store (a copy of its reference).
    void add(const AVFrame* f, int64_t at);
    // The picture on screen at `target` (`counted`: only the target's own), null when neither
    // reading holds it.
    const StoredPicture* find(int64_t target, bool counted) const;
    // The reading's pictures span `target`, and the first index they answer.
    bool reading_holds(int64_t target) const;
    int64_t first_answered() const;
    // How many more pictures fit beside those of the reading that steps back from `k` still show.
    int64_t room_beside(int64_t k) const;

private:
    // Pictures of one reading, by display number, rising; the first index they answer; their bytes.
    struct Reading {
        std::deque<StoredPicture> pictures;
        int64_t from = 0;
        size_t bytes = 0;
        void free_all();
        void drop_first();
        void drop_last();
        const StoredPicture* find(int64_t target, bool counted) const;
    };
    Reading reading_;
    Reading above_;
    int64_t keep_from_ = -1;
};

// The libav decoder of a reading: the packets fed to it, the pictures it gives (the last one at
// or before the target in hand, the first one past it ahead), their conversion into the bitmap.
class PictureDecoder {
public:
    PictureDecoder() = default;
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;
    ~PictureDecoder();

    // The decoder of `codec` for the stream's parameters; false when it cannot be had.
    bool prepare(const AVCodec* codec, const AVCodecParameters* par);
    // Opens it to give width x height bitmaps: one thread, damaged data an error.
    bool open(const AVCodec* codec, int32_t width, int32_t height);
    // The decoder's reordering delay in frames, and its coded picture's pixels (at least 1).
    int reorder_delay() const { return codec_->has_b_frames; }
    int64_t coded_pixels() const;

    // A seek: what the decoder holds, and the pictures in hand and waiting, go.
    void restart();
    // Feeds a packet (`refs_only`: frames nothing refers to are passed over; `tolerant`: a
    // damage is no error) and counts it; the decoder's answer, and what it complained of.
    int send(const AVPacket* packet, bool refs_only, bool tolerant, DecoderComplaints* complaints = nullptr);
    // No packet comes any more: the decoder gives what it holds (`from_start`: the reading
    // went on from a key frame after a seek, which may leave it holding pictures back).
    void end_packets(bool from_start = false);
    // After the end: the frames it holds, in the order it gives them.
    std::vector<AVFrame*> receive_all();
    // Frames that a drain gave, numbered, to be received before any other.
    void add_waiting(AVFrame* f, int64_t at) { waiting_.emplace_back(f, at); }
    // The next picture: the first one waiting (with its number in *at), or the decoder's (its
    // answer: 0 when it gave one, AVERROR(EAGAIN), AVERROR_EOF or an error).
    bool take_waiting(int64_t* at);
    int receive() { return avcodec_receive_frame(codec_, received_); }
    const AVFrame* received() const { return received_; }
    void drop_received() { av_frame_unref(received_); }
    // The received picture, numbered `at`: ahead when past the target, else in hand.
    void hold_received(int64_t at, bool past_target);
    // The picture ahead comes in hand when the target has reached it.
    void take_ahead(int64_t target);
    // Display numbers of the picture in hand and of the one ahead (-1: none).
    int64_t have() const { return have_; }
    int64_t ahead_at() const { return ahead_at_; }
    const AVFrame* in_hand() const { return in_hand_; }

    // A picture into the bitmap, bottom row first; false when it does not convert.
    bool to_bitmap(const AVFrame* f);
    uint8_t* bitmap() const { return bitmap_; }

    // The processor time a packet costs, in ms (-1: not measured yet), from readings that
    // decode every frame.
    double ms_per_packet() const { return ms_per_packet_; }
    void note_cost(double ms);

private:
    AVCodecContext* codec_ = nullptr;
    AVFrame* in_hand_ = nullptr;  // the last decoded frame at or before the last target
    AVFrame* ahead_ = nullptr;    // a decoded frame past the last target, kept for the next one
    AVFrame* received_ = nullptr;
    int64_t have_ = -1;
    int64_t ahead_at_ = -1;
    std::deque<std::pair<AVFrame*, int64_t>> waiting_;
    SwsContext* scaler_ = nullptr;
    // What `scaler_` converts from: the cached-context call would build a new one every frame
    // for the full-range formats, whose context keeps another format than the one asked for.
    int32_t scaler_width_ = 0, scaler_height_ = 0, scaler_format_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Header + pixels, handed out until the next request: `bitmap_` points into `storage_` where
    // the pixels start on a 64-byte line (the converter's stores then never split a line).
    std::vector<uint8_t> storage_;
    uint8_t* bitmap_ = nullptr;
    std::vector<uint8_t> rows_;  // top-down conversion for widths the converter writes past
    double ms_per_packet_ = -1;
};

}  // namespace video_internal

struct VideoFile {
    std::string path;
    AVFormatContext* format = nullptr;
    std::vector<video_internal::StreamHeader> headers;
};

namespace video_internal {

// Where a seek for display number `target` goes: the chunk of the key frame to start from,
// and the key frame whose display number starts the numbering (-1: to be found on the way).
struct SeekPlan {
    int64_t chunk;
    int64_t sync_chunk;
    int64_t sync_display;
};

// Where a fetch starts reading, from what the stream's index and earlier readings tell: its key
// frames (chunk numbers count from the stream's first, `base`), the recovery points of a
// refresh, the delay of packed B-frames, and the display numbers learnt of each group. What
// readings learn changes only through the functions below that say they learn.
class SeekPlanner {
public:
    // The stream's numbering chosen from its codec and index (the index read through or
    // checked before); `refresh` by timestamp.
    void begin(AVStream* st, const std::map<int64_t, int>& refresh);
    // Numbered by time: how many chunks a picture's time lies past its own (-1: the decoder's
    // reordering delay). A stream of packed B-frames that its muxer starts with an empty chunk
    // for each B-frame of the encoder's delay times its pictures that much later.
    void time_pictures_late(int64_t delay) { time_delay_ = delay; }
    // The count from the stream's first frame failed: numbered by time from now on.
    void number_by_time() { reorders_ = false; }
    // A group's numbers did not follow from its packets' frame types, or its leading frames from
    // its picture order counts: such reading is not tried again.
    void give_up_type_numbering() { vop_numbering_ = slice_numbering_ = false; }
    void give_up_order_numbering() { order_numbering_ = false; }

    AVStream* stream() const { return st_; }
    int64_t base() const { return base_; }  // timestamp of the stream's first frame
    // A codec that may show its frames in another order than the file stores them (B-frames)
    // numbers them by their count from a frame whose number is known; the others by the time
    // of their chunk.
    bool reorders() const { return reorders_; }
    // The codec may store frames ahead of their time (B-frames), whichever way they are numbered.
    bool may_reorder() const { return may_reorder_; }
    int64_t time_delay() const { return time_delay_; }
    // Recovery points of a refresh, by chunk: the frames until the pictures are whole.
    bool is_refresh_point(int64_t chunk) const { return refresh_.count(chunk) != 0; }
    // MPEG-4 part 2, MPEG-1 and MPEG-2, counted: a group's numbers follow from its frames' VOP
    // (picture) types (a B-frame shows at once, a reference frame when the next one comes), read
    // from the packets alone.
    bool vop_numbering() const { return vop_numbering_; }
    // H.264 in start-code form, counted: a key frame that is an IDR picture has no leading
    // frames (nothing after it shows before it), which its packet tells.
    bool idr_numbering() const { return idr_numbering_; }
    // H.264 in start-code form, counted, while its B-frames are none of them references: a
    // group's numbers follow from its slice types as MPEG-4 part 2's do from its VOP types.
    bool slice_numbering() const { return slice_numbering_; }
    // H.264 in start-code form, counted: a key frame's leading frames are those of its group whose
    // picture order count lies below its own (the slice headers tell, with the parameter sets).
    bool order_numbering() const { return order_numbering_; }
    // The picture order of a packet's first slice, the parameter sets it carries taken in.
    bool read_order(const uint8_t* data, int size, PictureOrder* order);

    int64_t index_entries() const { return avformat_index_get_entries_count(st_); }
    // The key frame at or before chunk `n`, the first one after `key` (-1: none), whether a
    // chunk is a key frame, and a key frame's display number (-1: not known yet).
    int64_t key_at_or_before(int64_t n) const;
    int64_t next_key_chunk(int64_t key) const;
    bool is_key_chunk(int64_t chunk) const;
    int64_t key_display_of(int64_t key) const;
    // Where a seek for display number `target` goes.
    SeekPlan plan_for(int64_t target) const;

    // Counted: how many chunks have a place for their display numbers (0: none do), a chunk's
    // number (-1: not known yet or no place), and whether every chunk of the group of the key
    // frame at chunk `key` has its own.
    int64_t counted_chunks() const { return static_cast<int64_t>(chunk_display_.size()); }
    int64_t chunk_number(int64_t chunk) const;
    bool group_numbers_known(int64_t key) const;
    // A key frame's display number is known, its leading frames' numbers are, its packets have
    // been read for them.
    bool key_known(int64_t key) const { return key_display_.count(key) != 0; }
    bool leading_known(int64_t key) const { return leading_known_.count(key) != 0; }
    bool learning_tried(int64_t key) const { return learn_tried_.count(key) != 0; }
    // Learns: a key frame's display number; a chunk's as a reading that gave every frame its
    // references counted it (a key frame's too); a key frame's leading frames, by chunk in
    // display order (the key frame shows after them); a group's numbers, chunk by chunk from
    // its key frame.
    void learn_key(int64_t key, int64_t at) { key_display_[key] = at; }
    void learn_counted(int64_t chunk, int64_t at);
    void learn_leading(int64_t key, const std::vector<int64_t>& chunks);
    void learn_group(int64_t key, const std::vector<int64_t>& shown);
    // A key frame's packets are read for its number once: false when they were before.
    bool try_learning(int64_t key) { return learn_tried_.insert(key).second; }
    // Every chunk gets a place for its number (a stream whose index was empty at the start).
    void count_chunks();

    // Key frames from which a reading counted from the key frame itself failed (a frame of its
    // group refers to one before it): their readings start a group before, once and for all.
    bool not_direct(int64_t key) const { return not_direct_.count(key) != 0; }
    void learn_not_direct(int64_t key) { not_direct_.insert(key); }
    // H.264 frames whose reference marking names a picture before their key frame, which a
    // reading counted from that key frame does not hold, and that are otherwise whole: such a
    // reading lets their marking pass. Once one is met, the first frame after the key frame
    // (leading frames aside) of every such reading, most often the one that meets them, is
    // judged by what the decoder complains of instead of failing on its marking. Learning one
    // is false when it was known.
    bool marking_passes(int64_t chunk) const { return marking_passes_.count(chunk) != 0; }
    bool marking_names_before_key() const { return marking_names_before_key_; }
    bool learn_marking_pass(int64_t chunk);

    // Numbered by time with B-frames: the print known for display number `at` (0: none), and a
    // print learnt, for one number or for the numbers from `from` up to `end`.
    uint64_t print_at(int64_t at) const;
    void set_print(int64_t at, uint64_t print);
    void set_prints(int64_t from, int64_t end, uint64_t print);

private:
    AVStream* st_ = nullptr;
    int64_t base_ = 0;
    bool reorders_ = false;
    bool may_reorder_ = false;
    int64_t time_delay_ = -1;
    std::map<int64_t, int> refresh_;
    bool vop_numbering_ = false;
    bool idr_numbering_ = false;
    bool slice_numbering_ = false;
    bool order_numbering_ = false;
    H264Parameters h264_;

    // Learnt by readings. A key frame's chunk number -> its display number.
    std::map<int64_t, int64_t> key_display_;
    // Counted: each chunk's display number (-1: not known yet).
    std::vector<int64_t> chunk_display_;
    std::set<int64_t> leading_known_;
    std::set<int64_t> learn_tried_;
    std::set<int64_t> not_direct_;
    std::set<int64_t> marking_passes_;
    bool marking_names_before_key_ = false;
    // A print of each picture by display number, EMPTY_TIME for the times between two
    // pictures, 0: not known.
    std::vector<uint64_t> picture_print_;
};

}  // namespace video_internal

struct VideoStream {
    VideoFile* file = nullptr;
    int index = -1;                       // the stream's number in the format context
    video_internal::StreamHeader header;  // from the file's header list (video false: none found)
    // Key frames the index lists that are recovery points of a refresh (x264's periodic intra
    // refresh): by timestamp, the frames after them until the pictures are whole.
    std::map<int64_t, int> refresh;
    // The frames the clip plays: the header's count, or, where the stream was read through (no
    // index, or one that ends before the header's count or leaves out a RIFF part of the file)
    // and that count is 0, past the limit, past the chunks found or parts left out hold frames
    // (`read_through`), the frames found whole up to where the stream's display order ends them;
    // VIDEO_MAX_FRAMES + 1 where the reading stopped past the limit. Read through, the chunks
    // found whole from the stream's first (`chunks`): what the demuxer gives past them is none.
    uint32_t length = 0;
    bool read_through = false;
    int64_t chunks = 0;
    // Read through, the file ends inside a chunk, or holds fewer frames than its header counts:
    // the stream's chunks from `length` on are missing, not merely none; unless
    // `whole_to_length` (its packets' display order says where its frames end), frames that the
    // file stores before them may show after them.
    bool ends_cut = false;
    bool whole_to_length = false;
};

namespace video_internal {

// The state of one reading: from a seek (or the decoder's opening) to the next, which begins it
// anew whole (`reading = Reading{}`). What outlives it is the planner's, the store's or the
// reader's own.
struct Reading {
    bool positioned = false;  // the decoder goes on from the last seek
    // Display number of the next frame that comes without a time of its own.
    int64_t next_display = 0;
    int64_t last_dts = -1;  // of the last packet sent since the seek
    // The reading started at the key frame whose number it counts from, with no group before
    // it: a frame stored after the key frame may fail there (a leading one, or one whose
    // marking refers to the group before) and leave the count short. Its count is checked
    // against the numbers known; a frame that fails after the key frame's picture, or a target
    // whose picture does not come, sends the request a group further back (`direct_failed`).
    bool direct = false;
    bool direct_failed = false;
    // A frame of the reading whose marking alone failed has been found (the planner's marking
    // passes): the reading starts again, as the decoder's state after that failure is not that
    // of a reading that let it pass. And the reading has sent its first frame after the key
    // frame, leading frames aside.
    bool restart = false;
    bool first_after_key_sent = false;
    // A seek that starts a group before the key frame the target needs decodes only the
    // reference frames of the chunks before it (-1: every frame): the others show nothing
    // there and are not numbered.
    int64_t refs_only_before = -1;
    // A jump keeps the pictures from its target on (the store's `keep_from`); to a frame whose
    // group's numbers are all known it decodes, of the frames shown before it, only those the
    // others refer to (-1: every frame).
    int64_t refs_only_shown_before = -1;
    // Numbered by time with B-frames: a seek to the key frame the target needs gives the
    // decoder's times of a reading in order only from the key frame after it on (`trusted_from`);
    // the reading records a print of each picture from there on, and EMPTY for the times
    // between two pictures (the planner's prints). A `checked` reading starts at the target's
    // own key frame where the prints are known, and each picture before `trusted_from` must be
    // the print known for its time, with no picture known between it and the one before: else
    // `check_failed`, and the request goes a group further back.
    int64_t trusted_from = -1;
    bool checked = false;
    bool check_failed = false;
    int64_t check_prev = -1;  // the last picture checked or recorded
    // After a seek the numbering waits for the frame of chunk `sync_chunk`: its display number
    // is `sync_display`, or, when that is -1 (an open group whose leading frames are not
    // known yet), its chunk number plus the frames shown before it that the file stores after
    // it. `from_chunk` is the key frame the seek went to; `from_count` counts the frames
    // shown since it (-1: not come yet), which gives its own number too when nothing failed.
    bool synced = true;
    int64_t sync_chunk = -1;
    int64_t sync_display = -1;
    int64_t from_chunk = -1;
    int64_t from_count = -1;
    std::vector<int64_t> leading_chunks;  // the chunks of those frames, as they came
    // A reading toward a recovery point of a refresh starts early enough for the refresh to end
    // before it (`refresh_lead`: the frames before its chunk are decoded for their references
    // alone and no error of theirs counts).
    bool refresh_lead = false;
    bool from_clean = true;
    int64_t lost_from = -1;     // display number of the first frame a drain could not place
    bool untimed_lost = false;  // numbered by time, a drain before a damage: untimed pictures are lost
    bool drained = false;       // the demuxer ran out and the decoder gave all it held
    // Numbered by time: the reading goes on from the stream's first chunk, and a frame has been
    // numbered.
    bool from_start = true;
    bool numbered = false;
    // Packets sent before the first picture came, whether the first of them (the key frame)
    // decoded.
    int64_t lead_sent = 0;
    bool lead_key_ok = false;
};

}  // namespace video_internal

struct VideoDecoder {
    VideoStream* stream = nullptr;
    video_internal::PictureDecoder decoding;
    video_internal::SeekPlanner planner;
    video_internal::PictureStore store;
    video_internal::Reading reading;  // since the last seek
    AVPacket* packet = nullptr;       // the demuxer's packets
    int64_t shown = -1;  // display number (0 = the stream's first) of the frame in the bitmap (-1: none)
    // Backward play: the index a reading of the group before the store's works toward, a few
    // packets a fetch (-1: none), and the last index asked for.
    int64_t behind_target = -1;
    int64_t behind_packets = 0;  // what that reading still has to decode, as estimated
    int64_t last_target = -1;
    int64_t read_end = -1;    // when drained: the display number past the last frame read
    uint32_t damaged_at = 0;  // frames that read well before a damage (0: none found)
    std::string damage;       // what is wrong there
    // Numbered by time: the display number of the stream's first picture (-1: not read yet).
    // Before it the first picture shows.
    int64_t first_display = -1;
    // From the start a frame before the first picture did not decode. What the clip shows for
    // such frames instead, once known and until taken.
    bool lead_lost = false;
    std::string notice;
};

namespace video_internal {

// How a reading for a target starts: checked against the prints known for its time, a number of
// groups further back than the plan, through the group before the plan's key frame.
struct StartChoice {
    bool check = false;
    int64_t back = 0;
    bool group_before = false;
};

// The seek plan and the numbering (video_seek_plan.cpp): prints of pictures, frame types read
// from packets, a group numbered from them, the planner set up for a new decoder, a seek for a
// target (`seek_for_target`, after `first_start_choice` says how it starts).
uint64_t print_of(const AVFrame* f);
void record_or_check_print(VideoDecoder* d, const AVFrame* f, int64_t at);
char vop_type(const AVPacket* p);
char picture_type(const AVPacket* p);
char slice_type(const uint8_t* data, int size);
char slice_type(const AVPacket* p);
int recovery_frames(const uint8_t* data, int size);
enum class PacketStart { none, start, refresh, unknown };
PacketStart packet_start(AVCodecID codec, const uint8_t* data, int size);
bool number_group_by_types(VideoDecoder* d, int64_t key);
bool picture_order(H264Parameters* p, const uint8_t* data, int size, PictureOrder* order);
bool number_leading_by_order(VideoDecoder* d, int64_t key);
void number_idr(VideoDecoder* d, int64_t key);
int64_t packed_time_delay(VideoDecoder* d);
// A stream as it opens: its index read through where the file lacks it, it ends early or it
// leaves a RIFF part out, its length so found, its key frames checked.
void survey_stream(VideoStream* vs);
// The planner of a new decoder: the numbering chosen over the surveyed index.
void plan_stream(VideoDecoder* d);
bool seek_to(VideoDecoder* d, const SeekPlan& plan, bool behind = false);
StartChoice first_start_choice(const VideoDecoder* d, int64_t k);
bool key_number_worth_reading(const VideoDecoder* d, int64_t k);
bool seek_for_target(VideoDecoder* d, int64_t k, const StartChoice& how, bool behind);

// Decoding (video_decode.cpp): packets fed toward a target and the pictures received numbered
// (`decode_toward`), backward play's reading of the group behind, a fetch (`fetch_picture`).
void note_damage(VideoDecoder* d, int64_t at, std::string what);
int64_t number_picture(VideoDecoder* d, const AVFrame* f);
int receive_pictures(VideoDecoder* d, int64_t target);
int64_t drain_decoder(VideoDecoder* d, int64_t first_missing, bool file_end = false);
bool target_in_hand(const VideoDecoder* d, int64_t target);
bool where_the_index_says(AVStream* st, const AVPacket* packet);
bool is_leading_of_sync(const VideoDecoder* d, int64_t chunk);
int feed_packets_toward(VideoDecoder* d, int64_t target, int budget);
double thread_ms();
int decode_toward(VideoDecoder* d, int64_t target, int budget = MAX_PACKETS_PER_FRAME);
void read_group_behind(VideoDecoder* d, int64_t k);
const uint8_t* fetch_picture(VideoDecoder* d, uint32_t frame);

}  // namespace video_internal
