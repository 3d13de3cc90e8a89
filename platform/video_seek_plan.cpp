// Where a clip reading starts (the seek's plan) and how the frames of a group are numbered:
// from the index, from the packets' frame types, from the prints of pictures known.
#include "platform/video_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace video_internal {

// A print of a decoded picture: every fourth row of its planes, whole, never 0 or EMPTY_TIME.
// Large pictures are sampled more sparsely: at most some 128 rows a plane and 64 words a row, so
// that printing a 1280x720 picture costs a small part of decoding it.
uint64_t print_of(const AVFrame* f) {
    uint64_t h = 1469598103934665603ull ^ uint64_t(f->width) << 32 ^ uint64_t(f->height);
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && f->data[plane] && f->buf[0]; ++plane) {
        const int rows = plane == 0 ? f->height : (f->height + 1) / 2;
        const int bytes = std::min(std::abs(f->linesize[plane]), plane == 0 ? f->width : (f->width + 1) / 2);
        const int row_step = std::max(4, rows / 128);
        const int word_step = 8 * std::max(1, bytes / (8 * 64));
        for (int r = 0; r < rows; r += row_step) {
            const uint8_t* row = f->data[plane] + static_cast<ptrdiff_t>(r) * f->linesize[plane];
            int x = 0;
            for (; x + 8 <= bytes; x += word_step) {
                uint64_t word;
                std::memcpy(&word, row + x, 8);
                h = (h ^ word) * 0x9e3779b97f4a7c15ull;
                h ^= h >> 29;
            }
            for (x = word_step == 8 ? x : bytes; x < bytes; ++x) h = (h ^ row[x]) * 1099511628211ull;
        }
        if (plane == 2) break;
    }
    return h < 2 ? h + 2 : h;
}

// The print known for display number `at`, 0 when none is.
uint64_t SeekPlanner::print_at(int64_t at) const {
    return at >= 0 && at < static_cast<int64_t>(picture_print_.size())
               ? picture_print_[static_cast<size_t>(at)]
               : 0;
}

void SeekPlanner::set_print(int64_t at, uint64_t print) {
    if (at < 0 || at > VIDEO_MAX_FRAMES) return;
    if (at >= static_cast<int64_t>(picture_print_.size()))
        picture_print_.resize(static_cast<size_t>(std::min<int64_t>(at + 1 + at / 2, VIDEO_MAX_FRAMES + 1)),
                              0);
    picture_print_[static_cast<size_t>(at)] = print;
}

void SeekPlanner::set_prints(int64_t from, int64_t end, uint64_t print) {
    from = std::max<int64_t>(from, 0);
    end = std::min<int64_t>(end, int64_t{VIDEO_MAX_FRAMES} + 1);
    if (from >= end) return;
    set_print(end - 1, print);
    std::fill(picture_print_.begin() + from, picture_print_.begin() + (end - 1), print);
}

// A picture numbered `at` of a reading numbered by time with B-frames: recorded, or checked.
void record_or_check_print(VideoDecoder* d, const AVFrame* f, int64_t at) {
    if (d->reading.check_failed) return;
    const int64_t prev = d->reading.check_prev;
    d->reading.check_prev = at;
    if (d->reading.trusted_from >= 0 && at >= d->reading.trusted_from) {
        d->planner.set_print(at, print_of(f));
        d->planner.set_prints(std::max(prev + 1, d->reading.trusted_from), at, EMPTY_TIME);
        return;
    }
    if (!d->reading.checked) return;
    bool same = d->planner.print_at(at) == print_of(f);
    for (int64_t t = prev + 1; same && prev >= 0 && t < at; ++t) same = d->planner.print_at(t) == EMPTY_TIME;
    if (!same) d->reading.check_failed = true;
}

// The chunk number (0 = the stream's first) of the key frame at or before chunk `n`; -1 when
// there is none.
int64_t SeekPlanner::key_at_or_before(int64_t n) const {
    if (n < 0) return -1;
    const int i = av_index_search_timestamp(st_, n + base_, AVSEEK_FLAG_BACKWARD);
    return i < 0 ? -1 : avformat_index_get_entry(st_, i)->timestamp - base_;
}

bool SeekPlanner::is_key_chunk(int64_t chunk) const {
    const int i = av_index_search_timestamp(st_, chunk + base_, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (i < 0) return false;
    const AVIndexEntry* e = avformat_index_get_entry(st_, i);
    return e->timestamp == chunk + base_ && (e->flags & AVINDEX_KEYFRAME);
}

// The display number of the key frame of chunk `key`, -1 while not known. Without reordering
// it is the chunk's own number, and the stream's first frame is frame 0.
int64_t SeekPlanner::key_display_of(int64_t key) const {
    if (!reorders_ || key <= 0) return key;
    const auto it = key_display_.find(key);
    return it == key_display_.end() ? -1 : it->second;
}

namespace {

// The units of data in start-code form (0 0 1 before each), in turn: `next` steps to the next
// start code that has a byte after it; `unit` is that byte on, `left` their count to the data's
// end (at least 1), `code` the byte (the unit's type).
class StartCodes {
public:
    StartCodes(const uint8_t* data, int size) : data_(data), size_(size) {}
    bool next() {
        while (++at_ + 3 < size_)
            if (data_[at_] == 0 && data_[at_ + 1] == 0 && data_[at_ + 2] == 1) return true;
        return false;
    }
    const uint8_t* unit() const { return data_ + at_ + 3; }
    int left() const { return size_ - at_ - 3; }
    uint8_t code() const { return data_[at_ + 3]; }

private:
    const uint8_t* data_;
    int size_;
    int at_ = -1;
};

// An H.264 unit's bytes from `data` on without the escapes (0 0 3) that keep start codes out of
// it, up to the next start code or `limit` bytes.
std::vector<uint8_t> unit_payload(const uint8_t* data, int size, size_t limit) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (int j = 0; j < size && out.size() < limit; ++j) {
        if (zeros >= 2 && data[j] == 3) {
            zeros = 0;
            continue;
        }
        if (zeros >= 2 && data[j] <= 1) break;
        zeros = data[j] == 0 ? zeros + 1 : 0;
        out.push_back(data[j]);
    }
    return out;
}

// The bits of a header, first bit first: of MPEG's bytes as they stand, or of an H.264 unit
// without its escapes (`h264`). Reads past the end give zeros and mark the reading bad.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    explicit Bits(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // The H.264 unit from `data` on, up to the next start code or `limit` bytes.
    static Bits h264(const uint8_t* data, int size, size_t limit) {
        return Bits(unit_payload(data, size, limit));
    }
    uint32_t bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const size_t byte = at_ / 8;
            if (byte >= bytes_.size()) bad = true;
            v = v << 1 | (byte < bytes_.size() ? bytes_[byte] >> (7 - at_ % 8) & 1 : 0);
            ++at_;
        }
        return v;
    }
    // An exp-Golomb number: leading zeros, a one, as many bits of value.
    uint32_t number() {
        int lead = 0;
        while (lead < 32 && !bits(1) && !bad) ++lead;
        if (lead >= 32) bad = true;
        if (bad) return 0;
        return (uint32_t{1} << lead) - 1 + bits(lead);
    }
    int32_t signed_number() {
        const uint32_t v = number();
        return v & 1 ? static_cast<int32_t>((v + 1) / 2) : -static_cast<int32_t>(v / 2);
    }
    bool bad = false;

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

// The coding type of an MPEG-1/2 picture unit (its start code 0 at `units`), 0 when it has too
// few bytes: 1 I, 2 P, 3 B.
int mpeg_picture_coding(const StartCodes& units) {
    if (units.left() < 3) return 0;
    Bits b(units.unit() + 1, 2);
    b.bits(10);  // the temporal reference
    return static_cast<int>(b.bits(3));
}

}  // namespace

// The VOP type of a packet holding one VOP ('I', 'P', 'B' or 'S'), 0 for any other packet.
char vop_type(const AVPacket* p) {
    char type = 0;
    for (StartCodes units(p->data, p->size); units.next();) {
        if (units.code() != 0xb6 || units.left() < 2) continue;
        if (type) return 0;
        type = "IPBS"[Bits(units.unit() + 1, 1).bits(2)];
    }
    return type;
}

// The picture type of an MPEG-1 or MPEG-2 packet holding one picture ('I', 'P' or 'B'), 0 for any
// other packet (a frame of two field pictures among them).
char picture_type(const AVPacket* p) {
    char type = 0;
    for (StartCodes units(p->data, p->size); units.next();) {
        if (units.code() != 0 || units.left() < 3) continue;
        if (type) return 0;
        const int coding = mpeg_picture_coding(units);
        type = coding == 1 ? 'I' : coding == 2 ? 'P' : coding == 3 ? 'B' : '?';
    }
    return type == '?' ? 0 : type;
}

// The frame type of an H.264 packet in start-code form, as `vop_type` gives MPEG-4's: 'I' or 'P'
// for a reference frame of I or P slices, 'B' for a frame of B slices that nothing refers to; 0
// for any other packet (a B-frame others refer to, a P-frame nothing refers to, slices that do
// not agree), whose group the packets cannot number.
char slice_type(const uint8_t* data, int size) {
    char type = 0;
    for (StartCodes units(data, size); units.next();) {
        const uint8_t nal = units.code();
        const int unit = nal & 0x1f;
        if ((unit != 1 && unit != 5) || units.left() < 2) continue;
        // The slice header's first two numbers: its first block, its type.
        Bits b = Bits::h264(units.unit() + 1, units.left() - 1, 16);
        const uint32_t first_block = b.number();
        const uint32_t kind = b.number();
        if (b.bad || first_block >= (uint32_t{1} << 24) - 1 || kind > 9) return 0;
        const char t = kind % 5 == 2 || kind % 5 == 4 ? 'I' : kind % 5 == 1 ? 'B' : 'P';
        const bool reference = (nal >> 5) != 0;
        if ((t == 'B') == reference) return 0;
        if (type && type != t) return 0;
        type = t;
    }
    return type;
}

char slice_type(const AVPacket* p) {
    return slice_type(p->data, p->size);
}

// The frames until the pictures are whole from an H.264 packet's recovery point, in start-code
// form (the first number of its SEI message); -1 when the packet has none.
int recovery_frames(const uint8_t* data, int size) {
    for (StartCodes units(data, size); units.next();) {
        if ((units.code() & 0x1f) != 6 || units.left() < 2) continue;
        // The SEI messages' first bytes: type, size, payload.
        const std::vector<uint8_t> rbsp = unit_payload(units.unit() + 1, units.left() - 1, 4096);
        size_t at = 0;
        while (at + 2 < rbsp.size()) {
            int type = 0, length = 0;
            while (at < rbsp.size() && rbsp[at] == 0xff) type += 255, ++at;
            if (at >= rbsp.size()) break;
            type += rbsp[at++];
            while (at < rbsp.size() && rbsp[at] == 0xff) length += 255, ++at;
            if (at >= rbsp.size()) break;
            length += rbsp[at++];
            if (type == 6) {
                Bits b(rbsp.data() + at, rbsp.size() - at);
                const uint32_t frames = b.number();
                return b.bad || frames >= 65535 ? -1 : static_cast<int>(frames);
            }
            at += static_cast<size_t>(length);
        }
    }
    return -1;
}

// What a packet's first bytes say of it as a place for decoding to start. H.264 in start-code
// form: an IDR picture, or I slices with a recovery point (an open group's key frame: a frame of
// the group may still refer to one before it), is a start; a recovery point of other slices
// starts a refresh; an I-frame without a mark (one a scene cut made, which the frames after it may
// see past, and which need not carry the parameter sets) is no start. MPEG-4 part 2: a packet
// whose first VOP is a coded I-VOP is a start; MPEG-1/2: one whose first picture is an I-picture
// after a sequence or group header. Other codecs' packets do not tell.
PacketStart packet_start(AVCodecID codec, const uint8_t* data, int size) {
    if (codec == AV_CODEC_ID_MPEG4) {
        // A VOP of a few header bytes holds no picture: libxvid's placeholder where a packed
        // frame shows, which keeps the type of the frame it stands for.
        for (StartCodes units(data, size); units.next();)
            if (units.code() == 0xb6 && units.left() >= 2)
                return Bits(units.unit() + 1, 1).bits(2) == 0 && units.left() > 9 ? PacketStart::start
                                                                                  : PacketStart::none;
        return PacketStart::none;
    }
    if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
        bool header = false;
        for (StartCodes units(data, size); units.next();) {
            if (units.left() < 3) continue;
            if (units.code() == 0xb3 || units.code() == 0xb8) header = true;
            if (units.code() == 0)
                return header && mpeg_picture_coding(units) == 1 ? PacketStart::start : PacketStart::none;
        }
        return PacketStart::none;
    }
    if (codec != AV_CODEC_ID_H264) return PacketStart::unknown;
    for (StartCodes units(data, size); units.next();)
        if ((units.code() & 0x1f) == 5 && units.left() >= 2) return PacketStart::start;
    if (recovery_frames(data, size) < 0) return PacketStart::none;
    return slice_type(data, size) == 'I' ? PacketStart::start : PacketStart::refresh;
}

// The chunk of the first key frame after chunk `key`; -1 when the group of `key` is the last.
int64_t SeekPlanner::next_key_chunk(int64_t key) const {
    const int after = av_index_search_timestamp(st_, key + base_ + 1, 0);
    return after < 0 ? -1 : avformat_index_get_entry(st_, after)->timestamp - base_;
}

namespace {
// The demuxer set at the key frame of chunk `key` for a reading of its group's packets; the chunk
// that ends the group, or -1 when the group or the seek is not to be had.
int64_t seek_to_group(VideoDecoder* d, int64_t key) {
    const int64_t next_key = d->planner.next_key_chunk(key);
    const int64_t end = next_key < 0 ? d->planner.index_entries() : next_key;
    if (end <= key || end > d->planner.counted_chunks()) return -1;
    ++seeks;
    if (av_seek_frame(d->stream->file->format, d->stream->index, key + d->planner.base(),
                      AVSEEK_FLAG_BACKWARD) < 0)
        return -1;
    return end;
}
}  // namespace

// Numbers the group of the key frame at chunk `key` from its packets' frame types (VOP or
// picture types, or H.264 slice types); false (and nothing learnt) when a packet's type is not
// known or the numbers do not close the group. The demuxer is left elsewhere: the caller seeks after it.
bool number_group_by_types(VideoDecoder* d, int64_t key) {
    const int64_t end = seek_to_group(d, key);
    if (end < 0) return false;
    AVFormatContext* fmt = d->stream->file->format;
    const AVCodecID codec = d->planner.stream()->codecpar->codec_id;
    std::vector<char> types;
    for (int n = 0; n < MAX_PACKETS_PER_FRAME && static_cast<int64_t>(types.size()) < end - key; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) break;
        const bool ours = d->packet->stream_index == d->stream->index && d->packet->dts != AV_NOPTS_VALUE;
        const int64_t chunk = ours ? d->packet->dts - d->planner.base() : -1;
        const char type = !d->planner.vop_numbering()  ? slice_type(d->packet)
                          : codec == AV_CODEC_ID_MPEG4 ? vop_type(d->packet)
                                                       : picture_type(d->packet);
        av_packet_unref(d->packet);
        if (!ours || chunk < key) continue;
        if (chunk != key + static_cast<int64_t>(types.size()) || !type) return false;
        types.push_back(type);
    }
    if (static_cast<int64_t>(types.size()) != end - key || types[0] != 'I') return false;
    std::vector<int64_t> shown(types.size(), -1);
    int64_t leading = 0;
    while (leading + 1 < static_cast<int64_t>(types.size()) && types[leading + 1] == 'B') ++leading;
    for (int64_t j = 0; j < leading; ++j) shown[j + 1] = key + j;
    int64_t next = key + leading;
    size_t pending = 0;
    for (size_t c = static_cast<size_t>(leading) + 1; c < types.size(); ++c) {
        if (types[c] == 'B') {
            shown[c] = next++;
        } else {
            shown[pending] = next++;
            pending = c;
        }
    }
    shown[pending] = next++;
    if (next != end) return false;
    d->planner.learn_group(key, shown);
    return true;
}

namespace {

void read_sequence(H264Parameters* p, Bits b) {
    const uint32_t profile = b.bits(8);
    b.bits(16);
    const uint32_t id = b.number();
    H264Sequence s;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86 || profile == 118 || profile == 128 || profile == 138 ||
        profile == 139 || profile == 134 || profile == 135) {
        const uint32_t chroma = b.number();
        if (chroma == 3) s.colour_planes = b.bits(1);
        b.number();
        b.number();
        b.bits(1);
        if (b.bits(1)) {
            for (int list = 0; list < (chroma == 3 ? 12 : 8) && !b.bad; ++list) {
                if (!b.bits(1)) continue;
                int last = 8, next = 8;
                for (int j = 0; j < (list < 6 ? 16 : 64) && next != 0; ++j) {
                    next = (last + b.signed_number() + 256) % 256;
                    last = next == 0 ? last : next;
                }
            }
        }
    }
    s.frame_num_bits = static_cast<int>(b.number()) + 4;
    s.order_type = static_cast<int>(b.number());
    if (s.order_type == 0) {
        s.order_bits = static_cast<int>(b.number()) + 4;
    } else if (s.order_type == 1) {
        b.bits(1);
        b.signed_number();
        b.signed_number();
        const uint32_t cycle = b.number();
        for (uint32_t i = 0; i < cycle && i < 256; ++i) b.signed_number();
    }
    b.number();
    b.bits(1);
    b.number();
    b.number();
    s.frames_only = b.bits(1);
    if (b.bad || id > 31 || s.frame_num_bits > 16 || s.order_bits > 16) return;
    p->sequences[id] = s;
}

}  // namespace

// The picture order count's low bits of the first slice of an H.264 packet in start-code form,
// the parameter sets the packet carries taken in first. False for a packet without a slice, or
// whose order is not carried in its slice headers as low bits (or not known: its parameter sets
// have not come, a field).
bool picture_order(H264Parameters* p, const uint8_t* data, int size, PictureOrder* order) {
    for (StartCodes units(data, size); units.next();) {
        if (units.left() < 2) continue;
        const uint8_t nal = units.code();
        const int unit = nal & 0x1f;
        const uint8_t* body = units.unit() + 1;
        const int body_size = units.left() - 1;
        if (unit == 7) read_sequence(p, Bits::h264(body, body_size, 1024));
        if (unit == 8) {
            Bits b = Bits::h264(body, body_size, 16);
            const uint32_t id = b.number();
            const uint32_t sequence = b.number();
            if (!b.bad && id < 256 && sequence < 32) p->sequence_of[id] = sequence;
        }
        if (unit != 1 && unit != 5) continue;
        Bits b = Bits::h264(body, body_size, 64);
        b.number();
        b.number();
        const auto of = p->sequence_of.find(b.number());
        if (b.bad || of == p->sequence_of.end()) return false;
        const auto seq = p->sequences.find(of->second);
        if (seq == p->sequences.end() || seq->second.order_type != 0) return false;
        const H264Sequence& s = seq->second;
        if (s.colour_planes) b.bits(2);
        b.bits(s.frame_num_bits);
        if (!s.frames_only && b.bits(1)) return false;
        if (unit == 5) b.number();
        order->low = b.bits(s.order_bits);
        order->wrap = int64_t{1} << s.order_bits;
        order->reference = (nal >> 5) != 0;
        order->idr = unit == 5;
        return !b.bad;
    }
    return false;
}

// The leading frames of the key frame at chunk `key` of an H.264 stream from the picture order
// counts of its group's packets (their high part follows the last reference picture's, as a
// decoder counts it): those below the key frame's show before it, in their order. False (and
// nothing learnt) when a packet's order is not known or an IDR picture starts the count again
// inside the group. The demuxer is left elsewhere: the caller seeks after it.
bool number_leading_by_order(VideoDecoder* d, int64_t key) {
    const int64_t end = seek_to_group(d, key);
    if (end < 0) return false;
    AVFormatContext* fmt = d->stream->file->format;
    std::vector<int64_t> orders;  // of the group's chunks, less the key frame's (0)
    int64_t high = 0, last_low = 0, key_low = 0;
    for (int n = 0; n < MAX_PACKETS_PER_FRAME && key + static_cast<int64_t>(orders.size()) < end; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) break;
        const bool ours = d->packet->stream_index == d->stream->index && d->packet->dts != AV_NOPTS_VALUE;
        const int64_t chunk = ours ? d->packet->dts - d->planner.base() : -1;
        PictureOrder o;
        const bool known =
            ours && chunk >= key && d->planner.read_order(d->packet->data, d->packet->size, &o);
        av_packet_unref(d->packet);
        if (!ours || chunk < key) continue;
        if (chunk != key + static_cast<int64_t>(orders.size()) || !known || (o.idr && chunk != key))
            return false;
        if (chunk == key) key_low = last_low = o.low;
        const int64_t own_high = picture_order_high(o, high, last_low);
        orders.push_back(own_high + o.low - key_low);
        if (o.reference) high = own_high, last_low = o.low;
    }
    if (key + static_cast<int64_t>(orders.size()) != end) return false;
    std::vector<std::pair<int64_t, int64_t>> leading;  // order, chunk
    for (size_t c = 1; c < orders.size(); ++c)
        if (orders[c] < 0) leading.emplace_back(orders[c], key + static_cast<int64_t>(c));
    std::sort(leading.begin(), leading.end());
    std::vector<int64_t> chunks;
    for (const auto& [order, chunk] : leading) chunks.push_back(chunk);
    d->planner.learn_leading(key, chunks);
    return true;
}

// The key frame at chunk `key` of an H.264 stream is an IDR picture: shown at its own number.
// The demuxer is left elsewhere: the caller seeks after it.
void number_idr(VideoDecoder* d, int64_t key) {
    AVFormatContext* fmt = d->stream->file->format;
    ++seeks;
    if (av_seek_frame(fmt, d->stream->index, key + d->planner.base(), AVSEEK_FLAG_BACKWARD) < 0) return;
    for (int n = 0; n < 64; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) return;
        const AVPacket* p = d->packet;
        const bool ours = p->stream_index == d->stream->index && p->dts != AV_NOPTS_VALUE;
        bool idr = false;
        for (StartCodes units(p->data, ours ? p->size : 0); !idr && units.next();)
            idr = (units.code() & 0x1f) == 5;
        const int64_t chunk = ours ? p->dts - d->planner.base() : -1;
        av_packet_unref(d->packet);
        if (!ours || chunk < key) continue;
        if (chunk == key && idr) d->planner.learn_key(key, key);
        return;
    }
}

// MPEG-4 part 2 whose first packet after the key frame that starts the stream holds two VOPs
// (packed B-frames): the decoder gives the key frame's picture when that packet comes, timed
// at its chunk, however many empty chunks lie between them. That distance is the delay of every
// picture's time (-1: not such a stream). The demuxer is left at the stream's start.
int64_t packed_time_delay(VideoDecoder* d) {
    AVFormatContext* fmt = d->stream->file->format;
    int64_t first = -1, delay = -1;
    for (int n = 0; n < 64; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) break;
        const AVPacket* p = d->packet;
        const bool ours = p->stream_index == d->stream->index && p->dts != AV_NOPTS_VALUE && p->size > 0;
        int vops = 0;
        for (StartCodes units(p->data, ours ? p->size : 0); units.next();) vops += units.code() == 0xb6;
        const int64_t dts = p->dts;
        const bool key = p->flags & AV_PKT_FLAG_KEY;
        av_packet_unref(d->packet);
        if (!ours) continue;
        if (first < 0) {
            if (!key) break;
            first = dts;
            continue;
        }
        if (vops == 2 && dts > first) delay = dts - first;
        break;
    }
    av_seek_frame(fmt, d->stream->index, d->planner.base(), AVSEEK_FLAG_BACKWARD);
    return delay;
}

// The last key frame shown at or before the target. A key frame of an open group shows after
// frames stored after it; while its number is not known the seek starts a group earlier, whose
// frames give those leading frames their references and so count them. Once it is, the seek
// goes to the key frame itself (a reading checked as `direct` says).
SeekPlan SeekPlanner::plan_for(int64_t target) const {
    // Packed B-frames timed late show a key frame's picture before its chunk (`seek_to`).
    const int64_t late = !reorders_ && time_delay_ > 0 ? time_delay_ - 1 : 0;
    int64_t key = std::max<int64_t>(key_at_or_before(target + late), 0);
    for (;;) {
        const int64_t shown = key_display_of(key);
        const int64_t before = key_at_or_before(key - 1);
        // A recovery point of a refresh: numbered from it, read from a key frame early enough
        // for the refresh to end before it (its count is of reference frames: B-frames between
        // them lengthen it in chunks).
        const auto point = refresh_.find(key);
        if (point != refresh_.end() && before >= 0) {
            if (shown > target && !leading_known(key)) {
                key = before;
                continue;
            }
            int64_t start = before;
            for (;;) {
                const auto r = refresh_.find(start);
                if (start <= 0 || r == refresh_.end() || key - start > 4 * (int64_t{r->second} + 1)) break;
                start = std::max<int64_t>(key_at_or_before(start - 1), 0);
            }
            return {start, key, shown};
        }
        if (shown >= 0 && shown <= target && before >= 0 && not_direct(key)) return {before, key, shown};
        if (shown >= 0 && (shown <= target || before < 0)) return {key, key, shown};
        // A leading frame whose number is known: from the group before, which gives it its
        // references (only those frames of it are decoded), numbered from its key frame on.
        if (shown >= 0 && leading_known(key)) return {before, key, shown};
        if (before < 0) return {key, key, key};
        if (shown < 0) return {before, key, -1};
        key = before;
    }
}

namespace {

// The key frames as a decoder of the codec tells them, for the chunks of a reading in order
// (chunk timestamp -> whether its frame is a key frame). The decoder is asked to pass over the
// others, which the common ones (DivX 3, WMV, H.263 and the like) do at little cost; a frame
// passed over, or one given as no key frame, shows that it tells them apart. Empty when the
// decoder cannot be had or shows nothing of the kind (one that marks every frame alike).
class DecodedKeys {
public:
    explicit DecodedKeys(const AVCodecParameters* par) {
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        codec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        frame_ = av_frame_alloc();
        if (!codec_ || !frame_ || avcodec_parameters_to_context(codec_, par) < 0) return;
        codec_->thread_count = 1;
        codec_->max_pixels = VIDEO_MAX_PIXELS;
        codec_->skip_frame = AVDISCARD_NONKEY;
        open_ = avcodec_open2(codec_, codec, nullptr) >= 0;
    }
    ~DecodedKeys() {
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
    }
    DecodedKeys(const DecodedKeys&) = delete;
    DecodedKeys& operator=(const DecodedKeys&) = delete;

    void send(AVPacket* packet) {
        if (!open_) return;
        packet->pts = packet->dts;
        const size_t before = key_.size();
        if (avcodec_send_packet(codec_, packet) < 0) return;
        take();
        // Taken whole and given no frame: passed over (a decoder without delay gives its frame
        // at once).
        if (key_.size() == before && codec_->has_b_frames == 0) apart_ = true;
    }
    std::map<int64_t, bool> finish() {
        if (!open_) return {};
        avcodec_send_packet(codec_, nullptr);
        take();
        return apart_ ? std::move(key_) : std::map<int64_t, bool>{};
    }

private:
    void take() {
        while (avcodec_receive_frame(codec_, frame_) >= 0) {
            if (frame_->pts != AV_NOPTS_VALUE) key_[frame_->pts] = frame_->key_frame != 0;
            apart_ = apart_ || !frame_->key_frame;
            av_frame_unref(frame_);
        }
    }
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool open_ = false;
    bool apart_ = false;
    std::map<int64_t, bool> key_;
};

// An MPEG-4 part 2 VOP as its header tells it: its type ('I', 'P', 'B' or 'S'), its time (the
// seconds past its time base, the ticks past the second), whether it holds a picture, and the
// seconds of a group header before it (-1: none).
struct VopHeader {
    char type = 0;
    int seconds = 0;
    uint32_t ticks = 0;
    bool coded = false;
    int64_t group = -1;
};

// Where a read-through's frames end as the stream shows them. From the last picture that starts a
// group on (an H.264 IDR picture or an I-frame of a recovery point, an MPEG-4 part 2 I-VOP, the
// I-picture of an MPEG-1/2 group), each frame the decoder gives takes a place in display order
// that its packet tells (H.264's picture order count, MPEG-4's VOP time, MPEG's temporal
// reference); the group's first place follows the last one of the frames stored before it (an
// IDR picture's count, and an MPEG group's, start anew at its own). The first place no frame
// takes ends what the file holds whole: each frame shown after it has lost one shown before it.
// Places step by the smallest step between two of the stream's (x264's order counts go by 2).
// A chunk of packed MPEG-4 holds two VOPs: the decoder takes the second at the next chunk's turn,
// and a placeholder's turn after that (a VOP without picture) catches up; one left waiting at the
// end is lost.
class ShownOrder {
public:
    explicit ShownOrder(const AVCodecParameters* par) : codec_(par->codec_id) {
        if (codec_ == AV_CODEC_ID_H264 && par->extradata_size > 0 && par->extradata[0] == 1)
            codec_ = AV_CODEC_ID_NONE;  // length-prefixed units: no start codes to walk
        if (codec_ == AV_CODEC_ID_MPEG1VIDEO || codec_ == AV_CODEC_ID_MPEG2VIDEO) step_ = 1;
        if (par->extradata_size <= 0) return;
        PictureOrder none;
        if (codec_ == AV_CODEC_ID_H264) picture_order(&h264_, par->extradata, par->extradata_size, &none);
        if (codec_ == AV_CODEC_ID_MPEG4) read_vops(par->extradata, par->extradata_size);
    }
    // The whole packet of the chunk at `ts`, in the file's order.
    void take(int64_t ts, const uint8_t* data, int size) {
        if (codec_ == AV_CODEC_ID_H264) take_h264(ts, data, size);
        if (codec_ == AV_CODEC_ID_MPEG4) take_mpeg4(ts, data, size);
        if (codec_ == AV_CODEC_ID_MPEG1VIDEO || codec_ == AV_CODEC_ID_MPEG2VIDEO) take_mpeg(ts, data, size);
    }
    // MPEG-4 part 2 of packed B-frames.
    bool packed() const { return packed_; }
    // The frames shown whole, counted from the stream's first chunk `base`; -1 when the packets
    // do not tell. `lead`: the empty chunks after the first that a packed stream's muxer writes
    // for the encoder's delay, which show no frame of their own.
    int64_t end(int64_t base, int64_t lead) const {
        if (key_ == INT64_MIN || !known_ || values_.empty() || (gap_ != 0 && (key_ != base || gap_ != lead)))
            return -1;
        // The frames before the group are not known, or their times are not those of the group's.
        if ((!anew_ && !before_ && key_ != base) || (timed_apart_ && first_ != base)) return -1;
        std::vector<int64_t> sorted = values_;
        std::sort(sorted.begin(), sorted.end());
        const int64_t step = std::min(step_, smallest_step(sorted));
        if (before_ && !anew_ && step == INT64_MAX) return -1;
        const int64_t first = anew_ ? 0 : before_ ? last_before_ + step : sorted[0];
        if (sorted[0] < first || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return -1;
        size_t run = sorted[0] == first ? 1 : 0;
        while (run > 0 && run < sorted.size() && sorted[run] - sorted[run - 1] == step) ++run;
        return (key_ == base ? 0 : key_ - base - lead) + static_cast<int64_t>(run);
    }

private:
    // A frame starts no group, one whose places follow those before it, or one counted anew.
    enum class Start { none, after, anew };

    static int64_t smallest_step(const std::vector<int64_t>& sorted) {
        int64_t step = INT64_MAX;
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] > sorted[i - 1]) step = std::min(step, sorted[i] - sorted[i - 1]);
        return step;
    }

    // A frame the decoder gives at the chunk `ts`'s turn, at place `at` of the display order.
    void place(int64_t ts, int64_t at, Start start) {
        if (first_ == INT64_MIN) first_ = ts;
        if (start != Start::none) {
            // The group before is whole: its steps, and the one from the frames before it, are the
            // stream's. Its last place follows those before it (those before an IDR picture or an
            // MPEG group are counted apart).
            std::vector<int64_t> sorted = values_;
            std::sort(sorted.begin(), sorted.end());
            step_ = std::min(step_, smallest_step(sorted));
            if (!sorted.empty() && before_ && !anew_ && sorted[0] > last_before_)
                step_ = std::min(step_, sorted[0] - last_before_);
            if (!sorted.empty())
                last_before_ = before_ && !anew_ ? std::max(last_before_, sorted.back()) : sorted.back();
            before_ = before_ || !sorted.empty();
            key_ = ts;
            anew_ = start == Start::anew;
            known_ = true;
            gap_ = 0;
            values_.clear();
        }
        if (key_ == INT64_MIN) {
            // Before the first group the read-through meets: the frames stored before it.
            last_before_ = before_ ? std::max(last_before_, at) : at;
            before_ = true;
            return;
        }
        if (!known_) return;
        // Every chunk from the group's start takes a turn; only the stream's first group may
        // have the empty chunks of a packed stream's delay after its first.
        const int64_t expected = key_ + static_cast<int64_t>(values_.size()) + gap_;
        if (ts > expected && values_.size() == 1 && !before_) gap_ = ts - expected;
        if (ts != key_ + static_cast<int64_t>(values_.size()) + gap_) {
            known_ = false;
            return;
        }
        values_.push_back(at);
    }
    void unknown() {
        key_ = INT64_MIN;
        known_ = false;
        codec_ = AV_CODEC_ID_NONE;
    }

    void take_h264(int64_t ts, const uint8_t* data, int size) {
        PictureOrder o;
        if (!picture_order(&h264_, data, size, &o)) {
            known_ = false;
            return;
        }
        if (o.idr || !ordered_) {
            high_ = 0;
            last_low_ = key_low_ = o.low;
            ordered_ = true;
        }
        // The high part follows the last reference picture's, as a decoder counts it.
        const int64_t own_high = picture_order_high(o, high_, last_low_);
        if (o.reference) high_ = own_high, last_low_ = o.low;
        const Start start = o.idr                                                              ? Start::anew
                            : packet_start(AV_CODEC_ID_H264, data, size) == PacketStart::start ? Start::after
                                                                                               : Start::none;
        place(ts, own_high + o.low - key_low_, start);
    }

    void take_mpeg(int64_t ts, const uint8_t* data, int size) {
        for (StartCodes units(data, size); units.next();) {
            if (units.code() == 0xb8) group_ = true;
            if (units.code() != 0 || units.left() < 3) continue;
            const int64_t reference = Bits(units.unit() + 1, 2).bits(10);
            // A group of more than 1024 pictures wraps its references.
            if (group_) counted_ = 0;
            if (++counted_ > 1024) return unknown();
            place(ts, reference, group_ ? Start::anew : Start::none);
            group_ = false;
            return;  // a second field picture shows with the first
        }
        known_ = false;
    }

    // The VOPs of MPEG-4 data, a video object layer header before them taken in; a VOP whose time
    // does not read is one of type 0.
    std::vector<VopHeader> read_vops(const uint8_t* data, int size) {
        std::vector<VopHeader> vops;
        int64_t group = -1;
        for (StartCodes units(data, size); units.next();) {
            const uint8_t code = units.code();
            Bits b(units.unit() + 1, static_cast<size_t>(std::min(units.left() - 1, 24)));
            if (code >= 0x20 && code <= 0x2f) read_layer(b);
            if (code == 0xb3) {
                const uint32_t hours = b.bits(5), minutes = b.bits(6);
                b.bits(1);
                group = int64_t{hours} * 3600 + minutes * 60 + b.bits(6);
            }
            if (code != 0xb6) continue;
            VopHeader v;
            v.type = "IPBS"[b.bits(2)];
            while (b.bits(1) && !b.bad && v.seconds < 64) ++v.seconds;
            b.bits(1);
            v.ticks = b.bits(tick_bits_);
            b.bits(1);
            v.coded = b.bits(1);
            v.group = group;
            group = -1;
            if (b.bad || resolution_ == 0 || v.seconds >= 64) v.type = 0;
            vops.push_back(v);
        }
        return vops;
    }
    // A video object layer header's ticks a second and, at a fixed rate, a frame's.
    void read_layer(Bits b) {
        b.bits(9);
        if (b.bits(1)) b.bits(7);
        if (b.bits(4) == 15) b.bits(16);
        if (b.bits(1)) {
            b.bits(3);
            if (b.bits(1)) b.bits(79);
        }
        const uint32_t shape = b.bits(2);
        b.bits(1);
        const uint32_t resolution = b.bits(16);
        b.bits(1);
        if (b.bad || shape != 0 || resolution == 0) return;
        resolution_ = resolution;
        tick_bits_ = 1;
        while (tick_bits_ < 16 && (uint32_t{1} << tick_bits_) < resolution) ++tick_bits_;
        const uint32_t fixed = b.bits(1) ? b.bits(tick_bits_) : 0;
        if (fixed > 0 && !b.bad) step_ = std::min<int64_t>(step_, fixed);
    }
    // The decoder takes a VOP at the chunk `ts`'s turn.
    void decode(int64_t ts, const VopHeader& v) {
        if (v.group >= 0) {
            // A group header's time counts from the stream's start: times before it that count
            // from elsewhere than the stream's first chunk are not of its kind.
            if (!grouped_ && (before_ || key_ != INT64_MIN)) timed_apart_ = true;
            grouped_ = true;
            time_base_ = v.group;
        }
        int64_t seconds = last_base_ + v.seconds;
        if (v.type != 'B') {
            last_base_ = time_base_;
            time_base_ += v.seconds;
            seconds = time_base_;
        }
        place(ts, seconds * resolution_ + v.ticks, v.type == 'I' && v.coded ? Start::after : Start::none);
    }
    void take_mpeg4(int64_t ts, const uint8_t* data, int size) {
        const std::vector<VopHeader> vops = read_vops(data, size);
        if (vops.empty() || vops.size() > 2 || (held_.type && vops.size() > 1) ||
            std::any_of(vops.begin(), vops.end(), [](const VopHeader& v) { return v.type == 0; }))
            return unknown();
        if (held_.type) {
            const VopHeader held = held_;
            held_ = VopHeader{};
            decode(ts, held);
            if (!vops[0].coded) return;  // the placeholder of the frame taken
            held_ = vops[0];
            return;
        }
        decode(ts, vops[0]);
        if (vops.size() == 2) held_ = vops[1], packed_ = true;
    }

    AVCodecID codec_;
    int64_t first_ = INT64_MIN;    // the first chunk taken
    int64_t key_ = INT64_MIN;      // the chunk of the last group's start
    bool anew_ = false;            // its count starts anew at it
    bool known_ = false;           // every chunk from it on told its frame's place
    std::vector<int64_t> values_;  // the places of its frames, in the file's order
    int64_t gap_ = 0;              // empty chunks after its first (the stream's first group alone)
    bool before_ = false;          // frames stored before it are known, the last place among them
    int64_t last_before_ = 0;
    int64_t step_ = INT64_MAX;
    // H.264: the parameter sets, the count's high part as a decoder follows it.
    H264Parameters h264_;
    bool ordered_ = false;
    int64_t high_ = 0, last_low_ = 0, key_low_ = 0;
    // MPEG-1/2: a group header came; the pictures since it.
    bool group_ = false;
    int counted_ = 0;
    // MPEG-4: ticks a second and their bits, the time bases of the last reference VOP and the one
    // before it, a VOP a packed chunk left for the next turn.
    uint32_t resolution_ = 0;
    int tick_bits_ = 1;
    int64_t time_base_ = 0, last_base_ = 0;
    bool grouped_ = false, timed_apart_ = false;
    VopHeader held_;
    bool packed_ = false;
};

// The data of a movi list, where a RIFF part keeps its streams' chunks.
struct MoviList {
    int64_t begin;
    int64_t end;
};

// The movi lists of a file's RIFF parts, in order: the first part's, then those of the AVIX parts
// an OpenDML writer starts past 1 GiB. A size of 0, all ones or past its parent's end (a writer
// killed before it wrote it) reaches to the parent's end. Empty where the first part's list is
// not found: then nothing bounds the chunks. The walk stops after MAX_RIFF_CHUNKS chunks (a
// writer's file holds a few before its lists, and a part each GiB); the demuxer's reading goes
// on where it stood.
constexpr int MAX_RIFF_CHUNKS = 1 << 12;
std::vector<MoviList> movi_lists(AVIOContext* pb) {
    std::vector<MoviList> lists;
    if (!pb) return lists;
    const int64_t stood = avio_tell(pb);
    const int64_t file_end = avio_size(pb);
    uint8_t head[12];
    auto read_head = [&](int64_t at) {
        return at + 12 <= file_end && avio_seek(pb, at, SEEK_SET) == at && avio_read(pb, head, 12) == 12;
    };
    // The end of a chunk whose data starts at `data`, within its parent's `limit`.
    auto end_of = [&](int64_t data, int64_t limit) {
        const int64_t size =
            int64_t{head[4]} | int64_t{head[5]} << 8 | int64_t{head[6]} << 16 | int64_t{head[7]} << 24;
        return size == 0 || size == 0xffffffff || size > limit - data ? limit : data + size;
    };
    int chunks = 0;
    for (int64_t part = 0;
         read_head(part) && std::memcmp(head, "RIFF", 4) == 0 && ++chunks < MAX_RIFF_CHUNKS;) {
        const int64_t part_end = end_of(part + 8, file_end);
        for (int64_t at = part + 12; read_head(at) && ++chunks < MAX_RIFF_CHUNKS;) {
            const int64_t end = end_of(at + 8, part_end);
            if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "movi", 4) == 0) {
                lists.push_back({at + 12, end});
                break;
            }
            at = end + (end & 1);
        }
        if (lists.empty()) break;
        part = part_end + (part_end & 1);
    }
    avio_seek(pb, stood, SEEK_SET);
    return lists;
}

// A codec whose every frame is a key frame; one whose packets tell which are.
bool intra_only(AVCodecID codec) {
    const AVCodecDescriptor* desc = avcodec_descriptor_get(codec);
    return desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
}
bool packets_tell_keys(AVCodecID codec) {
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MPEG1VIDEO ||
           codec == AV_CODEC_ID_MPEG2VIDEO;
}

// What a read-through of a stream finds from the chunk it starts at on.
struct ChunksFound {
    int64_t base = INT64_MAX;        // the stream's first chunk
    int64_t last_whole = INT64_MIN;  // the last chunk found whole
    bool over_limit = false;         // it stopped past the frame limit
    bool cut = false;                // the file ends inside a chunk
    bool later_part = false;         // whole chunks lie in a RIFF part the index leaves out
    // Whether each chunk found past the index is a key frame, by timestamp, rising (the reading
    // goes through the file in order: a list, not a tree, keeps a long file's reading small).
    std::vector<std::pair<int64_t, bool>> key;
};

// Reads the stream's chunks from where the demuxer stands to the file's end, every stream's (so
// that a file whose end cuts one short is known to stop before the stream's next chunk): each
// whole chunk inside a movi list is a frame found (in a list after the index's, `index_list`, a
// RIFF part's the index leaves out), past the index's last (`listed_end`) a key frame as its
// packet says; the stream's whole chunks go to `shown` and `decoded`. What the demuxer finds
// outside the lists is no chunk (an index cut short, read as chunks). The reading stops once it
// has taken more chunks of the stream than the limit, or found more frames.
ChunksFound read_chunks(VideoStream* vs, AVPacket* packet, const std::vector<MoviList>& movi,
                        int64_t listed_end, int index_list, ShownOrder* shown, DecodedKeys* decoded) {
    AVFormatContext* fmt = vs->file->format;
    const AVCodecID codec = fmt->streams[vs->index]->codecpar->codec_id;
    ChunksFound f;
    int64_t taken = 0;
    size_t list = 0;
    while (!f.over_limit && av_read_frame(fmt, packet) >= 0) {
        ++survey_chunks;
        const bool ours = packet->stream_index == vs->index && packet->dts != AV_NOPTS_VALUE;
        while (list < movi.size() && packet->pos >= movi[list].end) ++list;
        const bool inside =
            movi.empty() || packet->pos < 0 || (list < movi.size() && packet->pos >= movi[list].begin);
        const bool whole = inside && !(packet->flags & AV_PKT_FLAG_CORRUPT);
        if (inside && !whole) f.cut = true;
        if (ours) {
            ++taken;
            f.base = std::min(f.base, packet->dts);
            if (whole) f.last_whole = std::max(f.last_whole, packet->dts);
            if (whole && static_cast<int>(list) > index_list) f.later_part = true;
            f.over_limit = taken > int64_t{VIDEO_MAX_FRAMES} ||
                           (f.last_whole != INT64_MIN && f.last_whole - f.base >= int64_t{VIDEO_MAX_FRAMES});
        }
        // A chunk the file's end cuts short, or none of a list, is no place to start from and no
        // frame of the clip.
        if (ours && packet->dts > listed_end) {
            const bool start =
                whole && (intra_only(codec) ||
                          (packets_tell_keys(codec) &&
                           packet_start(codec, packet->data, packet->size) == PacketStart::start));
            const auto at = std::lower_bound(f.key.begin(), f.key.end(), packet->dts,
                                             [](const auto& k, int64_t t) { return k.first < t; });
            if (at != f.key.end() && at->first == packet->dts)
                at->second = start;
            else
                f.key.insert(at, {packet->dts, start});
        }
        if (ours && whole) {
            if (decoded) decoded->send(packet);
            shown->take(packet->dts, packet->data, packet->size);
        }
        av_packet_unref(packet);
        // Past the last list: what the demuxer reads there is no chunk.
        if (!inside && list >= movi.size()) break;
    }
    return f;
}

// The stream's length, from a read-through's chunks and the display order their packets tell
// (`shown_end`, -1: they do not). A header count the chunks found reach stands, unless whole
// chunks lie in a RIFF part the index does not reach (a recording killed past its first part
// counts that part alone). Else (a count of 0, past the limit or past the chunks found) the
// frames found are the length, however the file ends: those before the first place of the
// stream's display order that no frame takes; where the packets do not tell, all the chunks found.
// A file that lacks its end (it ends inside a chunk, or short of its count) whose packets do not
// tell, of a codec that may store frames ahead, leaves it to a reading to tell which play.
void take_length(VideoStream* vs, const ChunksFound& f, int64_t shown_end, bool intra_only) {
    const int64_t chunks = f.over_limit                ? int64_t{VIDEO_MAX_FRAMES} + 1
                           : f.last_whole == INT64_MIN ? 0
                                                       : f.last_whole - f.base + 1;
    const int64_t header = vs->header.length;
    const bool lacks_end = f.cut || (header > 0 && header <= VIDEO_MAX_FRAMES && header > chunks);
    const bool counted = header > 0 && header <= VIDEO_MAX_FRAMES && header <= chunks && !f.later_part;
    const bool told = !f.over_limit && (shown_end >= 0 || intra_only);
    const int64_t found = !f.over_limit && shown_end >= 0 ? std::min(shown_end, chunks) : chunks;
    vs->length = counted ? vs->header.length : static_cast<uint32_t>(found);
    vs->chunks = chunks;
    vs->read_through = !counted;
    vs->ends_cut = lacks_end && !counted;
    vs->whole_to_length = vs->ends_cut && told;
}

// The key frames found past the index into the stream's index: those its packets or its
// decoder tell (`told`, by timestamp, where the packets do not tell), else, where nothing tells
// them apart, the stream's first chunk alone.
void mark_key_frames(AVStream* st, int listed, std::vector<std::pair<int64_t, bool>>& key,
                     const std::map<int64_t, bool>* told) {
    if (told) {
        for (auto& [ts, start] : key) {
            const auto found = told->find(ts);
            start = told->empty() ? listed == 0 && ts == key.front().first
                                  : found != told->end() && found->second;
        }
    }
    const int entries = avformat_index_get_entries_count(st);
    const bool any_key = std::any_of(key.begin(), key.end(), [](const auto& k) { return k.second; });
    for (int i = listed; (any_key || listed > 0) && i < entries; ++i) {
        const AVIndexEntry e = *avformat_index_get_entry(st, i);
        const auto found = std::lower_bound(key.begin(), key.end(), e.timestamp,
                                            [](const auto& k, int64_t t) { return k.first < t; });
        if (found == key.end() || found->first != e.timestamp) continue;
        const int flags = found->second ? e.flags | AVINDEX_KEYFRAME : e.flags & ~AVINDEX_KEYFRAME;
        if (flags != e.flags) av_add_index_entry(st, e.pos, e.timestamp, e.size, e.min_distance, flags);
    }
}

// A file without an index (a capture or a crash left it so, a download stopped before its end)
// is read through once at the start: the demuxer lists each chunk it finds. An intra-only codec's
// chunks are each a key frame. Of H.264, MPEG-4 part 2 and MPEG-1/2 the key frames become those
// whose packets say so; of other codecs those their decoder tells in this reading, and where it
// tells none apart, the stream's first chunk alone (a jump decodes from there). An index that
// ends before the stream does (a recording stopped while it wrote it, a copy cut in its last
// bytes), or before a RIFF part the file holds after it (a recording killed after its first), is
// taken as far as it goes, and the rest read through so from the key frame before its last on
// (whose group tells where the next one's display order starts): the chunks found past it,
// which the demuxer would list as key frames, are key frames only as they say. A header that
// counts no frames (a recording killed before it wrote its counts) is read through so past its
// index too. The demuxer is left at the stream's start.
void complete_index(VideoStream* vs, AVPacket* packet) {
    AVFormatContext* fmt = vs->file->format;
    AVStream* st = fmt->streams[vs->index];
    const AVCodecID codec = st->codecpar->codec_id;
    const int listed = avformat_index_get_entries_count(st);
    vs->length = vs->header.length;
    if (!vs->header.video) return;
    const std::vector<MoviList> movi = movi_lists(fmt->pb);
    // Past the last chunk the index lists (INT64_MIN: it lists none), and the movi list it lies in.
    int64_t listed_end = INT64_MIN;
    int index_list = 0;
    if (listed > 0) {
        const AVIndexEntry last = *avformat_index_get_entry(st, listed - 1);
        listed_end = last.timestamp;
        while (index_list + 1 < static_cast<int>(movi.size()) && last.pos >= movi[index_list + 1].begin)
            ++index_list;
        const bool later_parts = index_list + 1 < static_cast<int>(movi.size());
        const int64_t base = avformat_index_get_entry(st, 0)->timestamp;
        if (vs->header.length > 0 && listed_end - base + 1 >= int64_t{vs->header.length} && !later_parts)
            return;
        const int key = av_index_search_timestamp(st, listed_end, AVSEEK_FLAG_BACKWARD);
        const int64_t last_key = key >= 0 ? avformat_index_get_entry(st, key)->timestamp : base;
        const int before = av_index_search_timestamp(st, last_key - 1, AVSEEK_FLAG_BACKWARD);
        const int64_t from = before >= 0 ? avformat_index_get_entry(st, before)->timestamp : last_key;
        if (av_seek_frame(fmt, vs->index, from, AVSEEK_FLAG_BACKWARD) < 0) return;
    }
    std::optional<DecodedKeys> decoded;
    if (!packets_tell_keys(codec) && !intra_only(codec)) decoded.emplace(st->codecpar);
    ShownOrder shown(st->codecpar);
    std::vector<AVDiscard> discard;
    for (unsigned j = 0; j < fmt->nb_streams; ++j) {
        discard.push_back(fmt->streams[j]->discard);
        fmt->streams[j]->discard = AVDISCARD_DEFAULT;
    }
    ChunksFound found =
        read_chunks(vs, packet, movi, listed_end, index_list, &shown, decoded ? &*decoded : nullptr);
    for (unsigned j = 0; j < fmt->nb_streams; ++j) fmt->streams[j]->discard = discard[j];
    if (listed > 0) found.base = std::min(found.base, avformat_index_get_entry(st, 0)->timestamp);
    // A packed stream's muxer writes an empty chunk for each B-frame of its encoder's delay after
    // the first: the index lists none of them.
    const int entries = avformat_index_get_entries_count(st);
    const int64_t lead = shown.packed() && entries >= 2 ? avformat_index_get_entry(st, 1)->timestamp -
                                                              avformat_index_get_entry(st, 0)->timestamp - 1
                                                        : 0;
    take_length(vs, found, found.base == INT64_MAX ? -1 : shown.end(found.base, lead), intra_only(codec));
    std::map<int64_t, bool> told;
    if (decoded) told = decoded->finish();
    mark_key_frames(st, listed, found.key, decoded ? &told : nullptr);
    const int64_t first = entries > 0 ? avformat_index_get_entry(st, 0)->timestamp : 0;
    av_seek_frame(fmt, vs->index, first, AVSEEK_FLAG_BACKWARD);
}

// An index may list as key frames H.264 pictures that only start a refresh (x264's periodic
// intra refresh flags its recovery points so): no whole picture decodes from them at once. Each
// key frame listed after the first is checked by its first bytes: a recovery point is noted
// with its frames until the pictures are whole, any other that is no clean start loses the
// flag. The demuxer is left at the stream's start.
void check_key_frames(VideoStream* vs) {
    AVFormatContext* fmt = vs->file->format;
    AVStream* st = fmt->streams[vs->index];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264 || (par->extradata_size > 0 && par->extradata[0] == 1) || !fmt->pb)
        return;
    const int entries = avformat_index_get_entries_count(st);
    std::vector<uint8_t> head(8 + 4096);
    bool read = false;
    for (int i = 1; i < entries; ++i) {
        const AVIndexEntry e = *avformat_index_get_entry(st, i);
        if (!(e.flags & AVINDEX_KEYFRAME) || e.size <= 0) continue;
        read = true;
        if (avio_seek(fmt->pb, e.pos, SEEK_SET) < 0) break;
        const int got = avio_read(fmt->pb, head.data(),
                                  static_cast<int>(std::min<size_t>(head.size(), size_t(e.size) + 8)));
        if (got <= 8) continue;
        // The index gives a chunk's header (its tag and size), or its data.
        const bool header = head[2] >= 'a' && head[2] <= 'z' && head[3] >= 'a' && head[3] <= 'z';
        const int skip = header ? 8 : 0;
        const uint8_t* data = head.data() + skip;
        const int size = std::min(got - skip, e.size);
        const PacketStart start = packet_start(AV_CODEC_ID_H264, data, size);
        if (start == PacketStart::start) continue;
        const int frames = recovery_frames(data, size);
        if (start == PacketStart::refresh && frames > 0)
            vs->refresh[e.timestamp] = frames;
        else
            av_add_index_entry(st, e.pos, e.timestamp, e.size, e.min_distance, e.flags & ~AVINDEX_KEYFRAME);
    }
    if (read && entries > 0)
        av_seek_frame(fmt, vs->index, avformat_index_get_entry(st, 0)->timestamp, AVSEEK_FLAG_BACKWARD);
}

}  // namespace

void SeekPlanner::begin(AVStream* st, const std::map<int64_t, int>& refresh) {
    const AVCodecParameters* par = st->codecpar;
    st_ = st;
    const int entries = index_entries();
    if (entries > 0) base_ = avformat_index_get_entry(st, 0)->timestamp;
    for (const auto& [ts, frames] : refresh) refresh_[ts - base_] = frames;
    // Counting places a reordered frame only where every chunk holds a frame: the index of
    // a variable-rate file shows gaps for its empty chunks, which only the decoder's times
    // fill. (A file without an index builds it while it is read.)
    const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
    const bool every_chunk_a_frame =
        entries == 0 || avformat_index_get_entry(st, entries - 1)->timestamp - base_ == entries - 1;
    may_reorder_ = desc && (desc->props & AV_CODEC_PROP_REORDER) && !(desc->props & AV_CODEC_PROP_INTRA_ONLY);
    reorders_ = may_reorder_ && every_chunk_a_frame;
    vop_numbering_ =
        reorders_ && (par->codec_id == AV_CODEC_ID_MPEG4 || par->codec_id == AV_CODEC_ID_MPEG2VIDEO ||
                      par->codec_id == AV_CODEC_ID_MPEG1VIDEO);
    idr_numbering_ = reorders_ && par->codec_id == AV_CODEC_ID_H264 &&
                     !(par->extradata_size > 0 && par->extradata[0] == 1);
    slice_numbering_ = idr_numbering_;
    order_numbering_ = idr_numbering_;
    // The parameter sets the stream's description carries; key frames' packets may bring more.
    PictureOrder none;
    if (order_numbering_ && par->extradata_size > 0) read_order(par->extradata, par->extradata_size, &none);
    if (reorders_) chunk_display_.assign(static_cast<size_t>(entries), -1);
}

bool SeekPlanner::read_order(const uint8_t* data, int size, PictureOrder* order) {
    return picture_order(&h264_, data, size, order);
}

int64_t SeekPlanner::chunk_number(int64_t chunk) const {
    return chunk >= 0 && chunk < counted_chunks() ? chunk_display_[static_cast<size_t>(chunk)] : -1;
}

void SeekPlanner::learn_counted(int64_t chunk, int64_t at) {
    if (chunk >= 0 && chunk < counted_chunks()) chunk_display_[static_cast<size_t>(chunk)] = at;
    if (is_key_chunk(chunk)) key_display_[chunk] = at;
}

void SeekPlanner::learn_leading(int64_t key, const std::vector<int64_t>& chunks) {
    key_display_[key] = key + static_cast<int64_t>(chunks.size());
    for (size_t j = 0; j < chunks.size(); ++j)
        if (chunks[j] >= 0 && chunks[j] < counted_chunks())
            chunk_display_[static_cast<size_t>(chunks[j])] = key + static_cast<int64_t>(j);
    leading_known_.insert(key);
}

void SeekPlanner::learn_group(int64_t key, const std::vector<int64_t>& shown) {
    for (size_t c = 0; c < shown.size(); ++c)
        if (key + static_cast<int64_t>(c) < counted_chunks())
            chunk_display_[static_cast<size_t>(key) + c] = shown[c];
    if (!shown.empty()) key_display_[key] = shown[0];
    leading_known_.insert(key);
}

void SeekPlanner::count_chunks() {
    if (reorders_ && chunk_display_.empty()) chunk_display_.assign(static_cast<size_t>(index_entries()), -1);
}

bool SeekPlanner::learn_marking_pass(int64_t chunk) {
    if (!marking_passes_.insert(chunk).second) return false;
    marking_names_before_key_ = true;
    return true;
}

void survey_stream(VideoStream* vs) {
    AVPacket* packet = av_packet_alloc();
    if (packet)
        complete_index(vs, packet);
    else
        vs->length = vs->header.length;
    av_packet_free(&packet);
    check_key_frames(vs);
}

void plan_stream(VideoDecoder* d) {
    VideoStream* stream = d->stream;
    AVStream* st = stream->file->format->streams[stream->index];
    d->planner.begin(st, stream->refresh);
    if (d->planner.may_reorder() && st->codecpar->codec_id == AV_CODEC_ID_MPEG4)
        d->planner.time_pictures_late(packed_time_delay(d));
}

// The decoder goes on from the key frame the plan names; false when the file cannot seek there.
// A reading behind the store (`behind`) keeps its pictures above; any other seek lets both go.
bool seek_to(VideoDecoder* d, const SeekPlan& plan, bool behind) {
    VideoStream* vs = d->stream;
    AVFormatContext* fmt = vs->file->format;
    const int64_t ts = plan.chunk + d->planner.base();
    ++seeks;
    if (av_seek_frame(fmt, vs->index, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt, vs->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    const int64_t key = std::max<int64_t>(d->planner.key_at_or_before(plan.chunk), 0);
    d->decoding.restart();
    if (!behind) d->behind_target = -1;
    d->store.begin_reading(plan.chunk, behind);
    d->planner.count_chunks();
    d->reading = Reading{};
    Reading& r = d->reading;
    // Packed B-frames timed late (`time_delay`): the key frame's picture shows that much before
    // its chunk, less the one packet after it that brings its picture out.
    const int64_t late = d->planner.time_delay() > 0 ? d->planner.time_delay() - 1 : 0;
    r.next_display = std::max<int64_t>(0, key - late);
    r.last_dts = key + d->planner.base() - 1;
    r.positioned = true;
    r.synced = !d->planner.reorders();
    r.sync_chunk = plan.sync_chunk;
    r.sync_display = plan.sync_display;
    r.from_chunk = key;
    r.from_start = key == 0;
    r.direct =
        d->planner.reorders() && plan.chunk == plan.sync_chunk && plan.sync_display >= 0 && plan.chunk > 0;
    r.refresh_lead = d->planner.is_refresh_point(plan.sync_chunk) && plan.chunk < plan.sync_chunk;
    // Trusted from the key frame after the one the seek went to.
    const int64_t next = key == 0 ? 0 : d->planner.next_key_chunk(key);
    r.trusted_from = next < 0 ? INT64_MAX : next;
    return true;
}

StartChoice first_start_choice(const VideoDecoder* d, int64_t k) {
    // Without counted numbers: groups further back than the plan. With B-frames one at once:
    // the times the decoder gives run as in a reading in order only from the group after the
    // one it starts in, whose leading frames are lost.
    const bool timed_bframes = !d->planner.reorders() && d->planner.may_reorder();
    // Where the prints of the target's time are known, a checked reading from its own key frame.
    // Else in the last group, whose last frames the decoder times at the file's end by what it
    // decoded since the seek, one group before; elsewhere the key frame's own times hold.
    StartChoice how;
    how.check = timed_bframes && d->planner.print_at(k) != 0;
    const int64_t target_key = std::max<int64_t>(d->planner.key_at_or_before(k), 0);
    const bool last_group = d->planner.next_key_chunk(target_key) < 0;
    how.back = timed_bframes && !how.check && last_group ? 1 : 0;
    return how;
}

// The key frame of the target's group lies ahead of the reading, and its number, not known yet,
// can be read from its packets: a seek there costs less than decoding on to it.
bool key_number_worth_reading(const VideoDecoder* d, int64_t k) {
    const int64_t key = d->planner.key_at_or_before(k);
    if (key <= 0 || d->planner.key_known(key) || d->planner.learning_tried(key) ||
        key + d->planner.base() <= d->reading.last_dts + 1)
        return false;
    return ((d->planner.vop_numbering() || d->planner.slice_numbering() || d->planner.order_numbering()) &&
            d->planner.counted_chunks() > 0) ||
           d->planner.idr_numbering();
}

// Every chunk of the group of the key frame at chunk `key` has its display number.
bool SeekPlanner::group_numbers_known(int64_t key) const {
    const int64_t next = next_key_chunk(key);
    const int64_t end = next < 0 ? static_cast<int64_t>(chunk_display_.size()) : next;
    if (key < 0 || end > static_cast<int64_t>(chunk_display_.size())) return false;
    for (int64_t c = key; c < end; ++c)
        if (chunk_display_[static_cast<size_t>(c)] < 0) return false;
    return true;
}

namespace {

// Before a seek toward display number `k`: the numbers of the target's group, and of the one
// before (for its leading frames), read from their packets where they can be and are not known.
void learn_numbers_toward(VideoDecoder* d, int64_t k) {
    SeekPlanner& p = d->planner;
    const int64_t key = std::max<int64_t>(p.key_at_or_before(k), 0);
    if ((p.vop_numbering() || p.slice_numbering()) && p.counted_chunks() > 0) {
        for (int64_t g : {key, p.key_at_or_before(key - 1)})
            if (g > 0 && !p.key_known(g) && !number_group_by_types(d, g)) p.give_up_type_numbering();
    }
    // Else the leading frames of the target's group, from the picture order counts.
    if (p.order_numbering() && p.counted_chunks() > 0 && key > 0 && !p.key_known(key) &&
        !number_leading_by_order(d, key))
        p.give_up_order_numbering();
    if (p.idr_numbering() && key > 0 && !p.key_known(key) && p.try_learning(key)) number_idr(d, key);
}

}  // namespace

// Seeks for a reading toward display number `k`; false when the file cannot seek.
bool seek_for_target(VideoDecoder* d, int64_t k, const StartChoice& how, bool behind) {
    learn_numbers_toward(d, k);
    SeekPlan plan = d->planner.plan_for(k);
    // The reading answers from the key frame the target needs on; before it, numbered by time,
    // the decoder's times may not yet run as in a reading in order.
    const int64_t answers_from = plan.chunk;
    if (how.group_before) {
        const int64_t before = d->planner.key_at_or_before(plan.chunk - 1);
        if (before >= 0) plan.chunk = before;
    }
    for (int64_t i = 0; i < how.back; ++i) {
        const int64_t before = d->planner.key_at_or_before(plan.chunk - 1);
        if (before >= 0) plan = {before, before, before};
    }
    if (!seek_to(d, plan, behind)) return false;
    d->store.answer_from(answers_from);
    // A jump (not a step of play) needs only the target's picture: the pictures shown before it
    // are not kept, and, counted from its own key frame with every number of its group known,
    // those that nothing refers to are not decoded. Steps keep them all, for the steps back that
    // follow: the first step back after a jump reads the group again.
    const bool jump = d->last_target >= 0 && std::abs(k - d->last_target) > STEP_FRAMES;
    if (!behind && jump) {
        // Deep in a long group the pictures just before the target are kept as well, for
        // backward play that may follow: its steps then find them while the reading behind
        // reads the rest.
        // So too in a long refresh, whose reading starts a refresh before the target's.
        const int64_t from = plan.sync_display >= 0 ? plan.sync_display : plan.sync_chunk;
        const bool deep = (d->reading.direct || d->reading.refresh_lead) && k - from > 4 * STEP_BACK_KEEPS;
        d->store.keep_from(deep ? k - STEP_BACK_KEEPS : k);
        if (d->reading.direct && d->planner.group_numbers_known(plan.chunk))
            d->reading.refs_only_shown_before = d->store.keeps_from();
    }
    // A step back that misses the store in a long group whose numbers are known (the first one
    // after a jump): the pictures just before its own are kept for the next steps, and of the
    // frames shown before them only the references are decoded; the reading behind reads on.
    const bool step_back = !behind && !jump && d->last_target > k;
    if (step_back && d->reading.direct && k - plan.sync_display > 4 * STEP_BACK_KEEPS &&
        d->planner.group_numbers_known(plan.chunk)) {
        d->store.keep_from(k - STEP_BACK_KEEPS);
        d->reading.refs_only_shown_before = d->store.keeps_from();
    }
    d->reading.checked = how.check && how.back == 0;
    const int64_t needed = d->planner.reorders() ? plan.sync_chunk : answers_from;
    if (plan.chunk < needed) {
        d->reading.refs_only_before = needed;
        d->reading.from_clean = false;
    }
    return true;
}

}  // namespace video_internal
