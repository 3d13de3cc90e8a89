// Decoding a clip on toward a frame, numbering what the decoder gives, backward play's reading
// behind, and a fetch.
#include "platform/video_internal.h"

#include <time.h>

#include <algorithm>
#include <cstring>

namespace video_internal {

namespace {

// The decoder taking a packet on this thread, and what it has complained of meanwhile.
thread_local const AVCodecContext* complaining = nullptr;
thread_local DecoderComplaints complaints_now;

}  // namespace

void library_log(void* from, int level, const char* format, va_list args) {
    if (complaining && from == complaining && level <= AV_LOG_ERROR) {
        if (std::strcmp(format, "mmco: unref short failure\n") == 0)
            ++complaints_now.marking;
        else
            ++complaints_now.other;
    }
    av_log_default_callback(from, level, format, args);
}

PictureDecoder::~PictureDecoder() {
    for (auto& [f, at] : waiting_) av_frame_free(&f);
    sws_freeContext(scaler_);
    avcodec_free_context(&codec_);
    av_frame_free(&in_hand_);
    av_frame_free(&ahead_);
    av_frame_free(&received_);
}

bool PictureDecoder::prepare(const AVCodec* codec, const AVCodecParameters* par) {
    codec_ = avcodec_alloc_context3(codec);
    in_hand_ = av_frame_alloc();
    ahead_ = av_frame_alloc();
    received_ = av_frame_alloc();
    return codec_ && in_hand_ && ahead_ && received_ && avcodec_parameters_to_context(codec_, par) >= 0;
}

bool PictureDecoder::open(const AVCodec* codec, int32_t width, int32_t height) {
    codec_->thread_count = 1;
    codec_->max_pixels = VIDEO_MAX_PIXELS;
    // Damaged data is an error, not a picture made up around it.
    codec_->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(codec_, codec, nullptr) < 0) return false;
    width_ = width;
    height_ = height;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    storage_.assign(VIDEO_BITMAP_HEADER_SIZE + 4 * pixels + 64, 0);
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage_.data()) + VIDEO_BITMAP_HEADER_SIZE;
    bitmap_ = storage_.data() + (-at & 63);
    uint8_t* b = bitmap_;
    auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
    put32(b + 0, VIDEO_BITMAP_HEADER_SIZE);
    put32(b + 4, static_cast<uint32_t>(width));
    put32(b + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
    b[12] = 1;                                    // planes
    b[14] = 32;                                   // bits a pixel
    put32(b + 20, static_cast<uint32_t>(4 * pixels));
    return true;
}

int64_t PictureDecoder::coded_pixels() const {
    return int64_t{std::max(codec_->width, 1)} * std::max(codec_->height, 1);
}

void PictureDecoder::restart() {
    codec_->flags2 &= ~AV_CODEC_FLAG2_SHOW_ALL;
    avcodec_flush_buffers(codec_);
    av_frame_unref(in_hand_);
    av_frame_unref(ahead_);
    for (auto& [f, at] : waiting_) av_frame_free(&f);
    waiting_.clear();
    have_ = ahead_at_ = -1;
}

int PictureDecoder::send(const AVPacket* packet, bool refs_only, bool tolerant,
                         DecoderComplaints* complaints) {
    codec_->skip_frame = refs_only ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (tolerant)
        codec_->err_recognition &= ~AV_EF_EXPLODE;
    else
        codec_->err_recognition |= AV_EF_EXPLODE;
    complaining = codec_;
    complaints_now = {};
    const int sent = avcodec_send_packet(codec_, packet);
    complaining = nullptr;
    if (complaints) *complaints = complaints_now;
    ++packets_decoded;
    return sent;
}

void PictureDecoder::end_packets(bool from_start) {
    // After a seek to a recovery point FFmpeg's H.264 decoder counts the frames after it as
    // whole only once a later packet brings the key frame's picture out; at the file's end the
    // ones decoded before that would never come. They follow the key frame: whole as well.
    if (from_start && codec_->codec_id == AV_CODEC_ID_H264) codec_->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    avcodec_send_packet(codec_, nullptr);
}

std::vector<AVFrame*> PictureDecoder::receive_all() {
    std::vector<AVFrame*> held;
    for (;;) {
        AVFrame* f = av_frame_alloc();
        if (!f || avcodec_receive_frame(codec_, f) < 0) {
            av_frame_free(&f);
            break;
        }
        held.push_back(f);
    }
    return held;
}

bool PictureDecoder::take_waiting(int64_t* at) {
    if (waiting_.empty()) return false;
    AVFrame* f = waiting_.front().first;
    *at = waiting_.front().second;
    waiting_.pop_front();
    av_frame_unref(received_);
    av_frame_move_ref(received_, f);
    av_frame_free(&f);
    return true;
}

void PictureDecoder::hold_received(int64_t at, bool past_target) {
    if (past_target) {
        av_frame_unref(ahead_);
        av_frame_move_ref(ahead_, received_);
        ahead_at_ = at;
        return;
    }
    av_frame_unref(in_hand_);
    av_frame_move_ref(in_hand_, received_);
    have_ = at;
}

void PictureDecoder::take_ahead(int64_t target) {
    if (ahead_at_ < 0 || ahead_at_ > target) return;
    av_frame_unref(in_hand_);
    av_frame_move_ref(in_hand_, ahead_);
    have_ = ahead_at_;
    ahead_at_ = -1;
}

void PictureDecoder::note_cost(double ms) {
    ms_per_packet_ = ms_per_packet_ < 0 ? ms : 0.7 * ms_per_packet_ + 0.3 * ms;
}

// Frames from display number `at` on cannot be had; the first damage found stands.
void note_damage(VideoDecoder* d, int64_t at, std::string what) {
    if (!d->damage.empty()) return;
    d->damaged_at = static_cast<uint32_t>(std::clamp<int64_t>(at, 0, UINT32_MAX));
    d->damage = std::move(what);
}

namespace {

// Numbered by time: the time the decoder gives (a chunk's own time: empty chunks of a
// variable-rate file leave gaps), the stream's first picture noted.
int64_t number_by_time(VideoDecoder* d, const AVFrame* f) {
    Reading& r = d->reading;
    const int64_t ts = f->best_effort_timestamp;
    // The packet that would time it is lost (libxvid's packed frame, whose placeholder after
    // it brings its time): it has no place, and the frames from the next number on are lost.
    if (ts == AV_NOPTS_VALUE && r.untimed_lost) {
        if (r.lost_from < 0) r.lost_from = r.next_display;
        return -1;
    }
    const int64_t delay =
        d->planner.time_delay() >= 0 ? d->planner.time_delay() : d->decoding.reorder_delay();
    int64_t at = ts != AV_NOPTS_VALUE ? ts - d->planner.base() - delay : r.next_display;
    at = std::max(at, r.next_display);
    r.next_display = at + 1;
    if (!r.numbered && r.from_start && d->first_display < 0) {
        d->first_display = at;
        // The first picture comes out after the packets of the decoder's delay; more before
        // it gave no picture (a decoder passes over frames without their references).
        if (ts != AV_NOPTS_VALUE && r.lead_sent > 1 + d->decoding.reorder_delay()) d->lead_lost = true;
        if (d->lead_lost)
            d->notice = "the frames before frame " + std::to_string(at) + " do not decode: they show frame " +
                        std::to_string(at) + "'s picture";
    }
    r.numbered = true;
    return at;
}

// Counted, before the numbering starts: a frame of chunk `chunk` before the one the numbering
// waits for gets its number where that is known (a leading frame decoded from a group
// before), else -1; the awaited one starts the count (0), its number found on the way when it
// was not known, and the planner learns it.
int64_t number_before_sync(VideoDecoder* d, int64_t chunk) {
    Reading& r = d->reading;
    if (r.sync_display < 0) {
        if (chunk == r.from_chunk)
            r.from_count = 0;
        else if (r.from_count >= 0)
            ++r.from_count;
        if (chunk != r.sync_chunk) {
            if (chunk > r.sync_chunk) r.leading_chunks.push_back(chunk);
            return -1;
        }
        // The leading frames came in display order just before their key frame.
        r.sync_display = r.sync_chunk + static_cast<int64_t>(r.leading_chunks.size());
        d->planner.learn_leading(r.sync_chunk, r.leading_chunks);
        if (r.from_clean && r.from_count > 0)
            d->planner.learn_key(r.from_chunk, r.sync_display - r.from_count);
    } else if (chunk != r.sync_chunk) {
        // From a group before, a leading frame of the key frame has its references: shown
        // under its number where that is known.
        if (r.from_chunk < r.sync_chunk && chunk > r.sync_chunk && d->planner.leading_known(r.sync_chunk)) {
            const int64_t known = d->planner.chunk_number(chunk);
            if (known >= r.sync_chunk && known < r.sync_display) return known;
        }
        return -1;
    }
    r.synced = true;
    r.next_display = r.sync_display;
    return 0;
}

}  // namespace

// The display number of a frame the decoder handed out; -1 for one that comes before the
// frame a seek's numbering starts from. Without reordering it is the time the decoder gives.
// With reordering the file keeps no display times, so the frames are counted on from one whose
// number is known: the stream's first, or after a seek a key frame, whose number is its chunk's
// plus the frames of an open group that the file stores after it and shows before it.
int64_t number_picture(VideoDecoder* d, const AVFrame* f) {
    if (!d->planner.reorders()) return number_by_time(d, f);
    Reading& r = d->reading;
    const int64_t chunk = f->pts;
    if (!r.synced) {
        const int64_t early = number_before_sync(d, chunk);
        if (!r.synced) return early;
    }
    int64_t at = r.next_display++;
    r.numbered = true;
    if (r.direct) {
        // A frame the decoder passed over leaves the count short: the numbers known put it right.
        const int64_t known = d->planner.chunk_number(chunk);
        if (known >= 0 && known != at) {
            at = known;
            r.next_display = at + 1;
        }
        return at;
    }
    d->planner.learn_counted(chunk, at);
    return at;
}

// Takes what the decoder hands out, numbered: frames at or before `target` come in hand, the
// first one past it waits ahead. 1 when the target or a frame past it came (or the decoder is
// drained), 0 when the decoder wants the next packet, -1 on an error.
int receive_pictures(VideoDecoder* d, int64_t target) {
    for (;;) {
        PictureDecoder& dec = d->decoding;
        int64_t at = -1;
        if (!dec.take_waiting(&at)) {
            const int r = dec.receive();
            if (r == AVERROR(EAGAIN)) return 0;
            if (r == AVERROR_EOF) {
                d->reading.drained = true;
                d->read_end = d->reading.lost_from >= 0
                                  ? d->reading.lost_from
                                  : std::max({d->read_end, d->reading.next_display,
                                              d->reading.last_dts + 1 - d->planner.base()});
                return 1;
            }
            if (r < 0) return -1;
            at = number_picture(d, dec.received());
            if (at < 0) {
                dec.drop_received();
                continue;
            }
        }
        if (!d->planner.reorders() && d->planner.may_reorder()) {
            record_or_check_print(d, dec.received(), at);
            if (d->reading.check_failed) {
                dec.drop_received();
                return 1;
            }
        }
        d->store.add(dec.received(), at);
        dec.hold_received(at, at > target);
        if (at >= target) return 1;
    }
}

// No packet from chunk `first_missing` on reaches the decoder (INT64_MAX: none is missing):
// it gives what it holds. Returns the display number where the frames that can be had end
// (past the last one placed). A reordering codec shows a frame after frames the file may store
// after it, which are lost now: its count places it only when a frame stored later, and not
// lost, shows after it. The frames from the first one that fails this are dropped, so that
// none is shown under another's number. `file_end`: the packets end with the file.
int64_t drain_decoder(VideoDecoder* d, int64_t first_missing, bool file_end) {
    // Counted from its own key frame, the reading takes all the decoder holds back at the end:
    // what comes before that key frame's picture is a leading frame, which the numbering drops.
    d->decoding.end_packets(file_end && d->reading.direct);
    std::vector<AVFrame*> held = d->decoding.receive_all();
    if (!d->planner.reorders()) {
        // Numbered now, so that the frames lost with the missing ones are known before the
        // damage is told.
        d->reading.untimed_lost = first_missing != INT64_MAX;
        for (AVFrame* f : held) {
            const int64_t at = number_picture(d, f);
            if (at < 0)
                av_frame_free(&f);
            else
                d->decoding.add_waiting(f, at);
        }
        return d->reading.lost_from >= 0 ? std::min(first_missing, d->reading.lost_from) : first_missing;
    }
    size_t placed = held.size();
    if (first_missing != INT64_MAX) {
        for (size_t i = 0; i < held.size() && placed == held.size(); ++i) {
            const int64_t chunk = held[i]->pts;
            bool followed = false;
            for (size_t j = i + 1; j < held.size() && !followed; ++j)
                followed = held[j]->pts > chunk && held[j]->pts < first_missing;
            if (chunk >= first_missing || !followed) placed = i;
        }
    }
    int64_t last = std::max(d->decoding.have(), d->decoding.ahead_at());
    for (size_t i = 0; i < held.size(); ++i) {
        const int64_t at = i < placed ? number_picture(d, held[i]) : -1;
        if (at < 0) {
            av_frame_free(&held[i]);
        } else {
            d->decoding.add_waiting(held[i], at);
            last = std::max(last, at);
        }
    }
    if (!d->reading.synced) {
        // The key frame the numbering waits for gave no picture: this reading has nothing past
        // the last picture it numbered (a leading frame's), which must not stand for the rest.
        // With none numbered, what it holds of that key frame's group is lost: the frames shown
        // from that key frame's chunk number on (its leading ones first).
        if (last < 0) return std::min(first_missing, d->reading.sync_chunk);
        d->reading.lost_from = last + 1;
        return d->reading.lost_from;
    }
    if (placed < held.size()) d->reading.lost_from = d->reading.next_display;
    return d->reading.next_display;
}

// The frame on screen at display number `target` is in hand: the last one at or before it,
// when the next one is known to come later.
bool target_in_hand(const VideoDecoder* d, int64_t target) {
    if (d->decoding.have() < 0 || d->decoding.have() > target) return false;
    // Counted, every index has its own frame: one that did not come is no answer.
    if (d->reading.direct) return d->decoding.have() == target;
    return d->decoding.have() == target || d->decoding.ahead_at() > target ||
           (d->reading.drained && target < d->read_end);
}

// The packet is the chunk that the file's index lists for its time (true where the index
// does not list the time).
bool where_the_index_says(AVStream* st, const AVPacket* packet) {
    if (packet->dts == AV_NOPTS_VALUE || packet->pos < 0) return true;
    const int i = av_index_search_timestamp(st, packet->dts, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (i < 0) return true;
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (e->timestamp != packet->dts) return true;
    // The index gives the chunk's header; a packet that went through a parser starts at its data.
    return packet->pos == e->pos || packet->pos == e->pos + 8;
}

bool PictureDecoder::to_bitmap(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return false;
    if (!scaler_ || scaler_width_ != f->width || scaler_height_ != f->height || scaler_format_ != f->format) {
        scaler_ =
            sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_,
                                 height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        scaler_width_ = f->width, scaler_height_ = f->height, scaler_format_ = f->format;
    }
    const int stride = 4 * width_;
    uint8_t* pixels = bitmap_ + VIDEO_BITMAP_HEADER_SIZE;
    if (width_ % 16 == 0) {
        uint8_t* last_row = pixels + static_cast<size_t>(height_ - 1) * stride;
        uint8_t* planes[4] = {last_row, nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        return sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, strides) == height_;
    }
    // The converter's wide forms write whole groups of pixels: a row of another width runs on
    // past its end, into the first pixels of the row written before it (bottom-up, the next
    // one in memory) and, for the top row, past the bitmap. Such widths convert into rows of
    // their own, copied over.
    const int padded = (stride + 64 + 63) & ~63;
    rows_.resize(static_cast<size_t>(padded) * height_);
    uint8_t* planes[4] = {rows_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {padded, 0, 0, 0};
    if (sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, strides) != height_) return false;
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(pixels + static_cast<size_t>(height_ - 1 - y) * stride,
                    rows_.data() + static_cast<size_t>(y) * padded, static_cast<size_t>(stride));
    return true;
}

// Chunk `chunk` is one of the leading frames of the key frame the numbering waits for: stored
// after it, shown before it. By its number where the group's leading frames are known, else by
// its place: the frames stored right after the key frame, as many as it has leading frames.
bool is_leading_of_sync(const VideoDecoder* d, int64_t chunk) {
    const Reading& r = d->reading;
    if (chunk <= r.sync_chunk || r.sync_display <= r.sync_chunk) return false;
    if (d->planner.leading_known(r.sync_chunk) && chunk < d->planner.counted_chunks()) {
        const int64_t shown = d->planner.chunk_number(chunk);
        return shown >= 0 && shown < r.sync_display;
    }
    return chunk - r.sync_chunk <= r.sync_display - r.sync_chunk;
}

namespace {

// The chunk from which a reading counted from its own key frame has gone too far for
// `target` (INT64_MAX: none). The picture shown there is stored in its key frame's group or, a
// leading frame, in the next one: a reading that passes the group after that (and the
// decoder's delay) without it is wrong, and goes a group back.
int64_t direct_limit(const VideoDecoder* d, int64_t target) {
    if (!d->reading.direct) return INT64_MAX;
    const int64_t next = d->planner.next_key_chunk(std::max<int64_t>(d->planner.key_at_or_before(target), 0));
    const int64_t after = next < 0 ? -1 : d->planner.next_key_chunk(next);
    return after >= 0 ? after + REORDER_MARGIN : INT64_MAX;
}

// The demuxer's next packet of the stream into `d->packet`: true when one came whole and where
// the index puts it. A chunk cut short, a chunk elsewhere than the index says and the file's
// end each let the decoder give what it holds (false).
bool read_stream_packet(VideoDecoder* d) {
    VideoStream* vs = d->stream;
    Reading& r = d->reading;
    const int got = av_read_frame(vs->file->format, d->packet);
    if (got >= 0 && d->packet->stream_index != vs->index) {
        av_packet_unref(d->packet);
        return false;
    }
    // The end of the file: what the decoder still holds comes out now. Frames are missing
    // after the last one sent when the file ends before the stream's length, or inside a chunk
    // (a recording killed while it wrote: the frames it had not written yet).
    auto file_end = [&] {
        const int64_t sent = r.last_dts + 1 - d->planner.base();
        const bool missing =
            vs->header.video && (sent < vs->length || (vs->ends_cut && !vs->whole_to_length));
        drain_decoder(d, missing ? std::min<int64_t>(sent, vs->length) : INT64_MAX, true);
        return false;
    };
    if (got < 0) return file_end();
    const bool cut = d->packet->flags & AV_PKT_FLAG_CORRUPT;
    const int64_t chunk =
        cut && d->packet->dts == AV_NOPTS_VALUE ? r.next_display : d->packet->dts - d->planner.base();
    // Read through, the stream ends with the last whole chunk found: what the demuxer gives past
    // it (a chunk the file's end cuts short, an index cut short read as chunks) is the file's end.
    if (vs->read_through && chunk >= vs->chunks) {
        av_packet_unref(d->packet);
        return file_end();
    }
    if (!cut && where_the_index_says(d->planner.stream(), d->packet)) return true;
    // A chunk cut short (a file that ends inside it): the clip ends before it. Or a damaged
    // chunk list: the reader skipped to the next chunk it could find, which holds a later frame
    // than the one it counts.
    av_packet_unref(d->packet);
    r.last_dts = chunk - 1 + d->planner.base();
    const int64_t at = drain_decoder(d, chunk);
    note_damage(d, at,
                cut ? "the data of frame " + std::to_string(at) + " is cut short"
                    : "the chunk of frame " + std::to_string(at) + " is not where the file's index puts it");
    return false;
}

// Before a refresh ends its pictures miss what the reading left behind: no damage.
bool in_refresh_lead(const VideoDecoder* d, int64_t chunk) {
    return d->reading.refresh_lead && chunk < d->reading.sync_chunk;
}

// The decoder's answer to the packet in hand, of chunk `chunk`, and what it complained of: only
// the references where the reading wants no more of it, tolerant of damage where the reading
// expects some. A chunk the tests plant as refused is refused here.
int send_packet(VideoDecoder* d, int64_t chunk, DecoderComplaints* complaints) {
    Reading& r = d->reading;
    bool refs_only = chunk < r.refs_only_before;
    if (r.refs_only_shown_before >= 0) {
        const int64_t shown = d->planner.chunk_number(chunk);
        refs_only = refs_only || (shown >= 0 && shown < r.refs_only_shown_before);
    }
    // Counted from a key frame in a stream whose frames' marking names pictures before it, the
    // first frame after it (leading frames aside) decodes whatever its marking names, and fails
    // on any other complaint.
    const bool judged = r.direct && d->planner.marking_names_before_key() && !r.first_after_key_sent &&
                        chunk > r.from_chunk && !is_leading_of_sync(d, chunk);
    if (judged) r.first_after_key_sent = true;
    const bool marking_passes = r.direct && d->planner.marking_passes(chunk);
    if (chunk == refused_chunk.load() && r.from_chunk == refused_from.load()) return AVERROR_INVALIDDATA;
    const int sent = d->decoding.send(d->packet, refs_only,
                                      in_refresh_lead(d, chunk) || judged || marking_passes, complaints);
    return judged && sent >= 0 && complaints->other > 0 ? AVERROR_INVALIDDATA : sent;
}

// A packet of chunk `chunk` that the decoder refused. True when the reading stops here (it
// starts again, goes a group back or failed its check); else it goes on, past a frame that
// only looked damaged or past a damage noted.
bool packet_failed(VideoDecoder* d, int64_t chunk, const DecoderComplaints& complaints) {
    Reading& r = d->reading;
    if (in_refresh_lead(d, chunk)) return false;
    // Counted from the target's own key frame, only that key frame's leading frames may fail
    // (their references lie in the group before); any other frame that fails refers to
    // something the seek left behind, and the reading goes a group back at once.
    if (r.direct && (r.synced || !is_leading_of_sync(d, chunk))) {
        // Only its reference marking failed, naming a picture the seek left behind: the
        // reading starts again and lets it pass.
        if (complaints.marking > 0 && complaints.other == 0 && d->planner.learn_marking_pass(chunk))
            r.restart = true;
        else
            r.direct_failed = true;
        return true;
    }
    // Numbered by time, a frame stored ahead that fails after the key frame the reading started
    // from and before the first picture refers to pictures before that key frame: a leading
    // frame of an open group (the reading in order makes it), or at the stream's start one
    // whose references a cut took away. The pictures go on without it.
    if (!d->planner.reorders() && d->planner.may_reorder() && !r.numbered && r.lead_key_ok) {
        if (r.from_start && d->first_display < 0) d->lead_lost = true;
        return false;
    }
    // A checked reading may meet a leading frame after its first picture: it goes a group
    // further back rather than call the file damaged.
    if (r.checked && chunk < r.trusted_from) {
        r.check_failed = true;
        return true;
    }
    // Counted from the stream's first frame, such a frame leaves the count unknown: the stream
    // is read again and numbered by time.
    if (d->planner.reorders() && r.from_start && !r.numbered && r.lead_key_ok) {
        d->planner.number_by_time();
        return !seek_to(d, {0, 0, 0});
    }
    // Before the numbering starts, a frame stored after the key frame the seek went to may
    // refer to frames before it: that is no damage of the file. The key frame itself, and the
    // frames of the group whose number is being found, have theirs.
    const bool learning = r.sync_display < 0;
    if (d->planner.reorders() && !r.synced && chunk > r.from_chunk && (!learning || chunk < r.sync_chunk)) {
        if (r.from_count >= 0) r.from_clean = false;
        return false;
    }
    // A reordering codec gives what it holds now, to place it against the lost frame.
    const int64_t at = d->planner.reorders() ? drain_decoder(d, chunk) : chunk;
    note_damage(d, at, "frame " + std::to_string(at) + " does not decode");
    return false;
}

}  // namespace

// Sends packets until the frame on screen at `target` is in hand, the file ends, a damage stops
// it or `budget` packets have gone to the decoder. Returns the packets sent.
int feed_packets_toward(VideoDecoder* d, int64_t target, int budget) {
    const int given = budget;
    Reading& r = d->reading;
    const int64_t direct_until = direct_limit(d, target);
    for (int n = 0; n < MAX_PACKETS_PER_FRAME; ++n) {
        if (!d->damage.empty() && target >= d->damaged_at) break;
        if (r.direct_failed || r.check_failed || r.restart) break;
        d->decoding.take_ahead(target);
        if (target_in_hand(d, target) || d->decoding.ahead_at() > target || r.drained) break;
        const int got = receive_pictures(d, target);
        if (got < 0) {
            note_damage(d, r.next_display, "the decoder failed at frame " + std::to_string(r.next_display));
            r.drained = true;
            d->read_end = std::min(d->read_end < 0 ? r.next_display : d->read_end, r.next_display);
        }
        if (got != 0) continue;
        if (budget <= 0) break;
        if (!read_stream_packet(d)) continue;
        if (r.direct && d->packet->dts != AV_NOPTS_VALUE &&
            d->packet->dts - d->planner.base() >= direct_until) {
            av_packet_unref(d->packet);
            r.direct_failed = true;
            break;
        }
        if (d->packet->dts != AV_NOPTS_VALUE) r.last_dts = d->packet->dts;
        const int64_t chunk = r.last_dts - d->planner.base();
        // The chunk's number travels with its picture through the decoder's reordering (a file
        // that keeps no display times has no packet times to lose).
        if (d->planner.reorders()) d->packet->pts = chunk;
        DecoderComplaints complaints;
        const int sent = send_packet(d, chunk, &complaints);
        av_packet_unref(d->packet);
        --budget;
        if (!r.numbered && ++r.lead_sent == 1) r.lead_key_ok = sent >= 0 || sent == AVERROR(EAGAIN);
        if (sent < 0 && sent != AVERROR(EAGAIN) && packet_failed(d, chunk, complaints)) break;
    }
    return given - budget;
}

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Decodes on until the frame on screen at `target` is in hand, the file ends, a damage stops it
// or `budget` packets have gone to the decoder. Returns the packets sent. A reading that decodes
// every frame measures what a packet costs.
int decode_toward(VideoDecoder* d, int64_t target, int budget) {
    const bool every_frame = d->reading.refs_only_before < 0 && d->reading.refs_only_shown_before < 0;
    const double t0 = thread_ms();
    const int sent = feed_packets_toward(d, target, budget);
    if (every_frame && sent >= 2) {
        d->decoding.note_cost((thread_ms() - t0) / sent);
    }
    return sent;
}

namespace {

// Starts the reading behind for a step back to `k` from `prev`, where it is due, with `budget`
// packets a fetch; false when it is not due (or its seek failed).
bool start_reading_behind(VideoDecoder* d, int64_t k, int64_t prev, int budget) {
    if (prev < 0 || k >= prev || prev - k > STEP_FRAMES || !d->store.reading_holds(k)) return false;
    const int64_t first = d->store.first_answered();
    const int64_t target = first - 1;
    if (target < std::max<int64_t>(d->first_display, 0)) return false;
    // The next step of this stride already leaves the store: begun now, the reading would
    // decode all of it in this fetch, as that step does as well without it, and a fetch of
    // random access that only looks like a step would pay for it in vain.
    if (k - first < prev - k) return false;
    // The reading gives the group before (or, of a long group, what precedes the store's first
    // picture), from its key frame's picture on; while that number is not known, from the key
    // frame's chunk, whose plan finds it on the way.
    int64_t key = d->planner.key_at_or_before(target);
    while (key > 0 && d->planner.key_display_of(key) > target) key = d->planner.key_at_or_before(key - 1);
    if (key < 0) return false;
    const int64_t start = d->planner.key_display_of(key) >= 0 ? d->planner.key_display_of(key) : key;
    // Unchecked. Numbered by time with B-frames, the key frame's own picture after a seek is
    // timed only from the group before on.
    StartChoice how = first_start_choice(d, start);
    how.check = false;
    if (!d->planner.reorders() && d->planner.may_reorder()) how.back = std::max<int64_t>(how.back, 1);
    int64_t from = d->planner.plan_for(start).chunk;
    for (int64_t i = 0; i < how.back && from > 0; ++i)
        from = std::max<int64_t>(d->planner.key_at_or_before(from - 1), 0);
    if (from < 0) return false;
    // Its packets, with the decoder's delay, over the budget: the steps it needs, and a quarter
    // more for a budget that changes as the cost is measured.
    const int64_t packets = first - from + 4;
    const int64_t steps = (packets + budget - 1) / budget;
    if ((k - first) / (prev - k) > steps + 1 + steps / 4) return false;
    // A reading one fetch's budget holds spreads nothing: the step that leaves the store reads
    // the same packets without it, and a fetch of random access that only looks like a step
    // would read them in vain.
    if (steps <= 1) return false;
    // It keeps what fits beside the store's pictures still to be shown (those at or before the
    // step; the ones above it go first): the whole group before, or, in a long group, its last
    // pictures.
    const int64_t room = d->store.room_beside(k);
    if (room < std::min<int64_t>(first - start, STEP_BACK_KEEPS)) return false;
    const int64_t keep_from = std::max(start, first - room);
    if (!seek_for_target(d, start, how, true)) {
        d->reading.positioned = false;
        return false;
    }
    // Of the frames shown before the pictures kept, where the group's numbers are known, only
    // the references are decoded.
    if (keep_from > start) {
        d->store.keep_from(keep_from);
        if (d->reading.direct && d->planner.group_numbers_known(key))
            d->reading.refs_only_shown_before = keep_from;
    }
    d->behind_target = target;
    d->behind_packets = packets;
    return true;
}

}  // namespace

// Backward play: steps back nearing the first picture of the store start a reading of the group
// before it, which goes on a few packets a fetch while the steps are answered from the store, so
// that the step into that group finds its pictures. It starts only as many steps ahead as it
// needs: until then the reading in hand stays where it is, for play that turns forward again.
void read_group_behind(VideoDecoder* d, int64_t k) {
    const int64_t prev = d->last_target;
    d->last_target = k;
    const int64_t pixels = d->decoding.coded_pixels();
    int64_t per_fetch = std::clamp<int64_t>(behind_pixels.load() / pixels, 1, 64);
    // A decoder whose packets cost more (noisy pictures, a slow machine) reads fewer a fetch,
    // and starts as many steps earlier.
    if (behind_timed.load() && d->decoding.ms_per_packet() > 0)
        per_fetch = std::min(
            per_fetch, std::max<int64_t>(1, static_cast<int64_t>(BEHIND_MS / d->decoding.ms_per_packet())));
    int budget = static_cast<int>(per_fetch);
    if (d->behind_target < 0 && !start_reading_behind(d, k, prev, budget)) return;
    const int64_t target = d->behind_target;
    // Fewer steps left than the budget needs (the reading started late, or the steps are long):
    // the packets left spread over the steps left, the step before the target's last.
    const int64_t stride = prev > k ? prev - k : 1;
    const int64_t steps_left = std::max<int64_t>(1, (k - target - 1) / stride + 1);
    budget =
        static_cast<int>(std::clamp<int64_t>((d->behind_packets + steps_left - 1) / steps_left, budget, 64));
    d->behind_packets -= decode_toward(d, target, budget);
    const Reading& r = d->reading;
    const bool failed = r.direct_failed || r.check_failed || r.restart ||
                        (!d->damage.empty() && target >= d->damaged_at) ||
                        (!target_in_hand(d, target) && (d->decoding.ahead_at() > target || r.drained));
    if (failed) {
        if (r.direct && r.direct_failed) d->planner.learn_not_direct(r.from_chunk);
        // The reading goes no further: the store is the one it kept above, as before it.
        d->store.give_up_reading();
        d->behind_target = -1;
        d->reading.positioned = false;
    } else if (target_in_hand(d, target)) {
        d->behind_target = -1;
    }
}

namespace {

// Whether the reading in hand goes on toward `k`, or a seek must start another. Behind what the
// decoder stands at: back to a key frame. Ahead of it past the key frame a seek would start
// from, which the reading has not reached: on from there, unless the number of the target's key
// frame can be read from its packets. Drained with nothing in hand (a damage met before any
// frame came): only a seek can give a frame before the damage.
bool reading_goes_on(VideoDecoder* d, int64_t k) {
    const Reading& r = d->reading;
    if (!r.positioned || !r.synced) return false;
    PictureDecoder& dec = d->decoding;
    dec.take_ahead(k);
    // With nothing in hand (a damage met before any picture), a reading that started past the
    // key frame the target needs never reaches it.
    if (dec.have() > k ||
        (dec.have() < 0 && (dec.ahead_at() > k || r.from_chunk > d->planner.plan_for(k).chunk)))
        return false;
    if (target_in_hand(d, k)) return true;
    if (!r.drained)
        return d->planner.plan_for(k).chunk + d->planner.base() <= r.last_dts + 1 &&
               !key_number_worth_reading(d, k);
    return dec.have() >= 0 || dec.ahead_at() >= 0;
}

// Reads toward `k` (which moves to the stream's first picture where that comes later), going a
// group further back, or through the group before, or checked no more, while an attempt fails;
// false when a seek fails.
bool read_toward(VideoDecoder* d, int64_t* target) {
    int64_t& k = *target;
    Reading& r = d->reading;
    PictureDecoder& dec = d->decoding;
    StartChoice how = first_start_choice(d, k);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!r.positioned && !seek_for_target(d, k, how, false)) return false;
        decode_toward(d, k);
        // Checked, no picture known may lie between the one in hand and the target (at the end
        // of the file a picture may not come).
        bool gap_known = r.checked && dec.have() >= 0 && dec.have() < k;
        for (int64_t t = dec.have() + 1; gap_known && t <= k; ++t)
            gap_known = d->planner.print_at(t) == EMPTY_TIME;
        if (r.checked && (r.check_failed || !target_in_hand(d, k) || (dec.have() < k && !gap_known))) {
            how.check = false;
            how.back = 1;
            r.positioned = false;
            continue;
        }
        if (r.restart) {
            r.positioned = false;
            continue;
        }
        if (r.direct && (r.direct_failed || (!target_in_hand(d, k) && (dec.ahead_at() > k || r.drained)))) {
            how.group_before = true;
            if (r.direct_failed) d->planner.learn_not_direct(r.from_chunk);
            r.positioned = false;
            continue;
        }
        if (d->first_display > k && dec.ahead_at() == d->first_display) {
            k = d->first_display;
            dec.take_ahead(k);
        }
        if (dec.have() >= 0 || dec.ahead_at() <= k) break;
        // The numbering found on the way starts past the target (a leading frame of an open
        // group): again from the group before, whose number is known now. Without counted
        // numbers (a variable-rate file) the leading frames need the group before as well.
        if (d->planner.reorders() && !r.synced) break;
        if (!d->planner.reorders()) ++how.back;
        r.positioned = false;
    }
    return true;
}

// A picture numbered `at` into the bitmap, unless it is there already.
const uint8_t* show(VideoDecoder* d, const AVFrame* f, int64_t at) {
    if (d->shown != at) {
        if (!d->decoding.to_bitmap(f)) return nullptr;
        d->shown = at;
    }
    return d->decoding.bitmap();
}

}  // namespace

// The bitmap of stream frame `frame`, null when it cannot be had.
const uint8_t* fetch_picture(VideoDecoder* d, uint32_t frame) {
    const StreamHeader& h = d->stream->header;
    const int64_t length = d->stream->length;
    const uint32_t start = h.video ? h.start : 0;
    if (frame < start) return nullptr;
    int64_t k = int64_t{frame} - start;
    if (h.video && k >= length) return nullptr;
    // The stream's start holds its first picture until that picture's time.
    k = std::max(k, d->first_display);
    if (!d->damage.empty() && k >= d->damaged_at) return nullptr;
    if (d->shown == k) return d->decoding.bitmap();
    // A step back inside what the last reading decoded: nothing to decode again.
    if (const StoredPicture* entry = d->store.find(k, d->planner.reorders()))
        return show(d, entry->frame, entry->at);
    if (!reading_goes_on(d, k)) d->reading.positioned = false;
    if (!read_toward(d, &k)) return nullptr;
    if (d->reading.drained && k >= d->read_end && d->read_end >= 0 && h.video && d->read_end < length)
        note_damage(
            d, d->read_end,
            "the file ends after frame " + std::to_string(d->read_end) + " of " + std::to_string(length));
    if ((!d->damage.empty() && k >= d->damaged_at) || !target_in_hand(d, k)) return nullptr;
    return show(d, d->decoding.in_hand(), d->decoding.have());
}

}  // namespace video_internal
