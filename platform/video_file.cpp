// Video file reading over libavformat, libavcodec and libswscale.
#include "platform/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/file_open.h"

namespace {

constexpr size_t HEADER_SCAN_BYTES = 1 << 20;  // the header list is read from this much of the file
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

std::atomic<int> open_handles{0};
std::atomic<int64_t> seeks{0};
std::atomic<int64_t> packets_decoded{0};
std::atomic<int64_t> behind_pixels{VIDEO_BEHIND_PIXELS};
thread_local std::string last_failure;

bool fail(int* error, int code, std::string why) {
    *error = code;
    last_failure = std::move(why);
    return false;
}

// What the first bytes of a file that is not an AVI file say it is.
std::string kind_of(const char* path) {
    FILE* f = file_read_stream(path);
    if (!f) return "unreadable";
    uint8_t head[12] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got == 0) return "an empty file";
    if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return "a GIF picture, not an AVI file";
    if (got >= 8 && (std::memcmp(head + 4, "ftyp", 4) == 0 || std::memcmp(head + 4, "moov", 4) == 0 ||
                     std::memcmp(head + 4, "mdat", 4) == 0 || std::memcmp(head + 4, "wide", 4) == 0))
        return "a QuickTime or MP4 file, not an AVI file";
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0)
        return "an AVI file whose headers do not read";
    return "not an AVI file";
}

std::string fourcc_text(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i) & 0xff);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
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

uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int16_t get16s(const uint8_t* p) { return static_cast<int16_t>(uint16_t{p[0]} | uint16_t(p[1] << 8)); }

bool tag_is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The stream headers of the header list, one per stream list, in order. libavformat keeps
// the handler, the start and the frame rectangle to itself, so they are read here.
std::vector<StreamHeader> scan_stream_headers(const char* path) {
    std::vector<StreamHeader> headers;
    FILE* f = file_read_stream(path);
    if (!f) return headers;
    std::vector<uint8_t> bytes(HEADER_SCAN_BYTES);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    if (got < 12 || !tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "AVI ")) return headers;
    // Walks the chunks of [at, end), calling `chunk` with each one's tag, data and size.
    auto walk = [&](size_t at, size_t end, auto&& chunk) {
        while (at + 8 <= end) {
            const uint32_t size = get32(bytes.data() + at + 4);
            const size_t data = at + 8;
            if (size > end - data) break;
            chunk(bytes.data() + at, data, static_cast<size_t>(size));
            at = data + size + (size & 1);
        }
    };
    walk(12, bytes.size(), [&](const uint8_t* tag, size_t data, size_t size) {
        if (!tag_is(tag, "LIST") || size < 4 || !tag_is(bytes.data() + data, "hdrl")) return;
        walk(data + 4, data + size, [&](const uint8_t* t, size_t d, size_t s) {
            if (!tag_is(t, "LIST") || s < 4 || !tag_is(bytes.data() + d, "strl")) return;
            StreamHeader header;
            walk(d + 4, d + s, [&](const uint8_t* t2, size_t d2, size_t s2) {
                if (!tag_is(t2, "strh") || s2 < 48) return;
                const uint8_t* h = bytes.data() + d2;
                header.video = tag_is(h, "vids");
                header.handler = get32(h + 4);
                header.scale = get32(h + 20);
                header.rate = get32(h + 24);
                header.start = get32(h + 28);
                header.length = get32(h + 32);
                if (s2 >= 56) {
                    header.rect_width = get16s(h + 52) - get16s(h + 48);
                    header.rect_height = get16s(h + 54) - get16s(h + 50);
                }
            });
            headers.push_back(header);
        });
    });
    return headers;
}

void quiet_library_once() {
    static std::once_flag once;
    // Broken outside files are reported by the caller's own log line; the library's own
    // complaints would only flood stderr.
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

bool size_within_limits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= VIDEO_MAX_SIDE && height <= VIDEO_MAX_SIDE &&
           width * height <= VIDEO_MAX_PIXELS;
}

}  // namespace

struct VideoFile {
    std::string path;
    AVFormatContext* format = nullptr;
    std::vector<StreamHeader> headers;
};

struct VideoStream {
    VideoFile* file = nullptr;
    int index = -1;          // the stream's number in the format context
    StreamHeader header;     // from the file's header list (video false: none found)
};

// Pictures of one reading, by display number, rising; the first index they answer (a picture
// is on screen up to the next one's number); their bytes.
struct PictureStore {
    std::deque<std::pair<AVFrame*, int64_t>> pictures;
    int64_t from = 0;
    size_t bytes = 0;
};

struct VideoDecoder {
    VideoStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;      // the last decoded frame at or before the last target
    AVFrame* ahead = nullptr;      // a decoded frame past the last target, kept for the next one
    AVFrame* scratch = nullptr;
    SwsContext* scaler = nullptr;
    // What `scaler` converts from: the cached-context call would build a new one every frame
    // for the full-range formats, whose context keeps another format than the one asked for.
    int32_t scaler_width = 0, scaler_height = 0, scaler_format = -1;
    int32_t width = 0;
    int32_t height = 0;
    int64_t base = 0;             // timestamp of the stream's first frame
    // Header + pixels, handed out until the next request: `bitmap` points into `storage` where
    // the pixels start on a 64-byte line (the converter's stores then never split a line).
    std::vector<uint8_t> storage;
    uint8_t* bitmap = nullptr;
    // Display numbers (0 = the stream's first frame): of `frame` (-1: none), of `ahead` (-1:
    // none), of the frame in the bitmap (-1: none) and of the next frame that comes without
    // a time of its own.
    int64_t have = -1;
    int64_t ahead_at = -1;
    int64_t shown = -1;
    int64_t next_display = 0;
    int64_t last_dts = -1;        // of the last packet sent since the last seek
    bool positioned = false;      // the decoder goes on from the last seek
    // A codec that may show its frames in another order than the file stores them (B-frames)
    // numbers them by their count from a frame whose number is known; the others by the time
    // of their chunk.
    bool reorders = false;
    // The codec may store frames ahead of their time (B-frames), whichever way they are numbered.
    bool may_reorder = false;
    std::map<int64_t, int64_t> key_display;  // a key frame's chunk number -> its display number
    // Counted: each chunk's display number, as a reading that gave every frame its
    // references counted it (-1: not known yet).
    std::vector<int64_t> chunk_display;
    // The reading since the last seek started at the key frame whose number it counts from, with
    // no group before it: a frame stored after the key frame may fail there (a leading one, or one
    // whose marking refers to the group before) and leave the count short. Its count is checked
    // against the numbers known; a frame that fails after the key frame's picture, or a target whose
    // picture does not come, sends the request a group further back (`direct_failed`).
    bool direct = false;
    bool direct_failed = false;
    // The pictures of the reading since the last seek; while that reading goes back behind
    // them for backward play, those of the reading before it (`above`).
    PictureStore store;
    PictureStore above;
    // Backward play: the index a reading of the group before the store's works toward, a few
    // packets a fetch (-1: none), and the last index asked for.
    int64_t behind_target = -1;
    int64_t behind_packets = 0;  // what that reading still has to decode, as estimated
    int64_t last_target = -1;
    // The processor time a packet has cost this decoder, in ms (measured on readings that
    // decode every frame; -1: not measured yet). The reading behind takes what fits a step.
    double ms_per_packet = -1;
    // A seek that starts a group before the key frame the target needs decodes only the
    // reference frames of the chunks before it (-1: every frame): the others show nothing
    // there and are not numbered.
    int64_t refs_only_before = -1;
    // A jump keeps the pictures from its target on (-1: every picture); to a frame whose group's
    // numbers are all known it decodes, of the frames shown before it, only those the others
    // refer to (-1: every frame).
    int64_t keep_from = -1;
    int64_t refs_only_shown_before = -1;
    // Numbered by time with B-frames: a seek to the key frame the target needs gives the
    // decoder's times of a reading in order only from the key frame after it on (`trusted_from`);
    // a reading records a print of each picture from there on, and EMPTY for the times between
    // two pictures (`picture_print`, by display number, 0: not known). A `checked` reading
    // starts at the target's own key frame where the prints are known, and each picture before
    // `trusted_from` must be the print known for its time, with no picture known between it and
    // the one before: else `check_failed`, and the request goes a group further back.
    std::vector<uint64_t> picture_print;
    int64_t trusted_from = -1;
    bool checked = false;
    bool check_failed = false;
    int64_t check_prev = -1;  // the last picture checked or recorded in this reading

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
    int64_t leading = 0;
    std::vector<int64_t> leading_chunks;  // the chunks of those frames, as they came
    // Key frames whose leading frames' numbers are in `chunk_display`.
    std::set<int64_t> leading_known;
    // Key frames whose packets have been read for their numbers (once is enough).
    std::set<int64_t> learn_tried;
    // Key frames from which a reading counted from the key frame itself failed (a frame of its
    // group refers to one before it): their readings start a group before, once and for all.
    std::set<int64_t> not_direct;
    // MPEG-4 part 2, counted: a group's numbers follow from its frames' VOP types (a B-frame
    // shows at once, a reference frame when the next one comes), read from the packets alone.
    bool vop_numbering = false;
    // H.264 in start-code form, counted: a key frame that is an IDR picture has no leading
    // frames (nothing after it shows before it), which its packet tells.
    bool idr_numbering = false;
    // H.264 in start-code form, counted, while its B-frames are none of them references: a
    // group's numbers follow from its slice types as MPEG-4 part 2's do from its VOP types.
    bool slice_numbering = false;
    bool from_clean = true;
    // Frames the decoder gave at a flush, numbered, waiting for `pull`.
    std::deque<std::pair<AVFrame*, int64_t>> pending;
    int64_t lost_from = -1;       // display number of the first frame a flush could not place
    std::vector<uint8_t> rows;    // top-down conversion for widths the converter writes past
    bool drained = false;         // the demuxer ran out and the decoder gave all it held
    int64_t read_end = -1;        // when drained: the display number past the last frame read
    uint32_t damaged_at = 0;      // frames that read well before a damage (0: none found)
    std::string damage;           // what is wrong there
    // Numbered by time: the reading goes on from the stream's first chunk, a frame has been
    // numbered since the last seek, and the display number of the stream's first picture (-1:
    // not read yet). Before it the first picture shows.
    bool from_start = true;
    bool numbered = false;
    int64_t first_display = -1;
    // Packets sent since the last seek before the first picture came, whether the first of
    // them (the key frame) decoded; from the start a frame among them did not decode. What the
    // clip shows for such frames instead, once known and until taken.
    int64_t lead_sent = 0;
    bool lead_key_ok = false;
    bool lead_lost = false;
    std::string notice;
};

VideoFile* video_file_open(const char* path, int* error) {
    *error = VIDEO_ERROR_OPEN;
    last_failure = "no file name";
    if (!path || !*path) return nullptr;
    quiet_library_once();
    // Through the door: a pipe at a clip's name never holds the reader. Everything below reads
    // the file behind this descriptor, by its descriptor's name.
    FileOpenError refused;
    const int fd = file_read_open(path, &refused);
    if (fd < 0) {
        fail(error, VIDEO_ERROR_OPEN, refused.missing ? "no such file" : refused.reason);
        return nullptr;
    }
    const std::string opened = file_fd_path(fd);
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    const int stat_error = errno;
    if (!stated || st.st_size > VIDEO_MAX_FILE_BYTES || st.st_size == 0) {
        ::close(fd);
        if (!stated) fail(error, VIDEO_ERROR_OPEN, std::strerror(stat_error));
        else if (st.st_size == 0) fail(error, VIDEO_ERROR_NOT_AVI, "an empty file");
        else fail(error, VIDEO_ERROR_OPEN, "a file over 16 GiB");
        return nullptr;
    }
    auto* file = new VideoFile;
    file->path = path;
    file->headers = scan_stream_headers(opened.c_str());
    const AVInputFormat* avi = av_find_input_format("avi");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi", 0);
    int result = avi ? avformat_open_input(&file->format, ("file:" + file_fd_path(fd)).c_str(), avi, &options) : -1;
    av_dict_free(&options);
    if (result < 0) {
        delete file;
        fail(error, VIDEO_ERROR_NOT_AVI, kind_of(opened.c_str()));
        ::close(fd);
        return nullptr;
    }
    ::close(fd);
    ++open_handles;
    *error = 0;
    last_failure.clear();
    return file;
}

const char* video_file_path(const VideoFile* file) { return file ? file->path.c_str() : ""; }

const char* video_last_failure() { return last_failure.c_str(); }

void video_file_release(VideoFile* file) {
    if (!file) return;
    avformat_close_input(&file->format);
    delete file;
    --open_handles;
}

VideoStream* video_file_get_stream(VideoFile* file, int* error) {
    *error = VIDEO_ERROR_NO_STREAM;
    last_failure = "no video stream in the file";
    if (!file || !file->format) return nullptr;
    for (unsigned i = 0; i < file->format->nb_streams; ++i) {
        if (file->format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        auto* stream = new VideoStream;
        stream->file = file;
        stream->index = static_cast<int>(i);
        if (i < file->headers.size() && file->headers[i].video) {
            stream->header = file->headers[i];
        } else {
            const auto first = std::find_if(file->headers.begin(), file->headers.end(),
                                            [](const StreamHeader& h) { return h.video; });
            if (first != file->headers.end()) stream->header = *first;
        }
        // Only this stream's packets are wanted.
        for (unsigned j = 0; j < file->format->nb_streams; ++j)
            file->format->streams[j]->discard = j == i ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        ++open_handles;
        *error = 0;
        last_failure.clear();
        return stream;
    }
    return nullptr;
}

void video_stream_release(VideoStream* stream) {
    if (!stream) return;
    delete stream;
    --open_handles;
}

bool video_stream_info(VideoStream* stream, VideoStreamInfo* info, int* error) {
    *error = VIDEO_ERROR_INFO;
    last_failure = "no stream";
    *info = VideoStreamInfo{};
    if (!stream) return false;
    const AVStream* st = stream->file->format->streams[stream->index];
    const StreamHeader& h = stream->header;
    if (h.video) {
        info->rate = h.rate;
        info->scale = h.scale;
        info->codec = h.handler ? h.handler : st->codecpar->codec_tag;
        info->start = h.start;
        info->length = h.length;
        info->width = h.rect_width;
        info->height = h.rect_height;
    } else {
        info->rate = static_cast<uint32_t>(st->time_base.den);
        info->scale = static_cast<uint32_t>(st->time_base.num);
        info->codec = st->codecpar->codec_tag;
        info->length = st->nb_frames > 0 ? static_cast<uint32_t>(std::min<int64_t>(st->nb_frames, UINT32_MAX)) : 0;
    }
    if (info->width <= 0 || info->height <= 0) {
        info->width = st->codecpar->width;
        info->height = std::abs(st->codecpar->height);
    }
    if (info->rate == 0 || info->scale == 0)
        return fail(error, VIDEO_ERROR_INFO, "a frame rate of " + std::to_string(info->rate) + "/" +
                                                 std::to_string(info->scale));
    if (info->length > VIDEO_MAX_FRAMES)
        return fail(error, VIDEO_ERROR_SIZE, "a length of " + std::to_string(info->length) +
                                                 " frames over the limit of " + std::to_string(VIDEO_MAX_FRAMES));
    if (info->width <= 0 || info->height <= 0)
        return fail(error, VIDEO_ERROR_INFO, "no frame size");
    if (!size_within_limits(info->width, info->height))
        return fail(error, VIDEO_ERROR_SIZE, "a frame size of " + std::to_string(info->width) + "x" +
                                                 std::to_string(info->height) + " over the limit of " +
                                                 std::to_string(VIDEO_MAX_SIDE) + " a side and " +
                                                 std::to_string(VIDEO_MAX_PIXELS) + " pixels");
    *error = 0;
    last_failure.clear();
    return true;
}

VideoDecoder* video_decoder_open(VideoStream* stream, int32_t width, int32_t height) {
    last_failure = "a frame size past the limits";
    if (!stream || !size_within_limits(width, height)) return nullptr;
    const AVCodecParameters* par = stream->file->format->streams[stream->index]->codecpar;
    // The coded size is bounded too: it decides what the decoder allocates.
    if (!size_within_limits(par->width, std::abs(par->height))) {
        last_failure = "a coded frame size of " + std::to_string(par->width) + "x" +
                       std::to_string(std::abs(par->height)) + " past the limits";
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    const uint32_t tag = stream->header.video && stream->header.handler ? stream->header.handler : par->codec_tag;
    last_failure = "no decoder for the codec '" + fourcc_text(par->codec_tag ? par->codec_tag : tag) + "'";
    if (!codec) return nullptr;
    auto* d = new VideoDecoder;
    d->stream = stream;
    d->width = width;
    d->height = height;
    d->codec = avcodec_alloc_context3(codec);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->ahead = av_frame_alloc();
    d->scratch = av_frame_alloc();
    bool ok = d->codec && d->packet && d->frame && d->ahead && d->scratch && avcodec_parameters_to_context(d->codec, par) >= 0;
    if (ok) {
        // Display numbers count from the stream's first frame; a new decoder stands before it.
        AVStream* st = stream->file->format->streams[stream->index];
        if (avformat_index_get_entries_count(st) > 0) d->base = avformat_index_get_entry(st, 0)->timestamp;
        d->last_dts = d->base - 1;
        d->positioned = true;
        d->trusted_from = 0;
        // Counting places a reordered frame only where every chunk holds a frame: the index of
        // a variable-rate file shows gaps for its empty chunks, which only the decoder's times
        // fill. (A file without an index builds it while it is read.)
        const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id);
        const int entries = avformat_index_get_entries_count(st);
        const bool every_chunk_a_frame =
            entries == 0 || avformat_index_get_entry(st, entries - 1)->timestamp - d->base == entries - 1;
        d->may_reorder = desc && (desc->props & AV_CODEC_PROP_REORDER) && !(desc->props & AV_CODEC_PROP_INTRA_ONLY);
        d->reorders = d->may_reorder && every_chunk_a_frame;
        d->vop_numbering = d->reorders && par->codec_id == AV_CODEC_ID_MPEG4;
        d->idr_numbering = d->reorders && par->codec_id == AV_CODEC_ID_H264 &&
                           !(par->extradata_size > 0 && par->extradata[0] == 1);
        d->slice_numbering = d->idr_numbering;
        if (d->reorders) d->chunk_display.assign(static_cast<size_t>(entries), -1);
        d->codec->thread_count = 1;
        d->codec->max_pixels = VIDEO_MAX_PIXELS;
        // Damaged data is an error, not a picture made up around it.
        d->codec->err_recognition |= AV_EF_EXPLODE;
        ok = avcodec_open2(d->codec, codec, nullptr) >= 0;
    }
    if (!ok) {
        avcodec_free_context(&d->codec);
        av_packet_free(&d->packet);
        av_frame_free(&d->frame);
        av_frame_free(&d->ahead);
        av_frame_free(&d->scratch);
        delete d;
        return nullptr;
    }
    last_failure.clear();
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    d->storage.assign(VIDEO_BITMAP_HEADER_SIZE + 4 * pixels + 64, 0);
    const uintptr_t at = reinterpret_cast<uintptr_t>(d->storage.data()) + VIDEO_BITMAP_HEADER_SIZE;
    d->bitmap = d->storage.data() + (-at & 63);
    uint8_t* b = d->bitmap;
    auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
    put32(b + 0, VIDEO_BITMAP_HEADER_SIZE);
    put32(b + 4, static_cast<uint32_t>(width));
    put32(b + 8, static_cast<uint32_t>(height));  // positive: rows bottom-up
    b[12] = 1;                                     // planes
    b[14] = 32;                                    // bits a pixel
    put32(b + 20, static_cast<uint32_t>(4 * pixels));
    ++open_handles;
    return d;
}

void video_decoder_close(VideoDecoder* d) {
    if (!d) return;
    for (auto& [f, at] : d->pending) av_frame_free(&f);
    for (auto& [f, at] : d->store.pictures) av_frame_free(&f);
    for (auto& [f, at] : d->above.pictures) av_frame_free(&f);
    sws_freeContext(d->scaler);
    avcodec_free_context(&d->codec);
    av_packet_free(&d->packet);
    av_frame_free(&d->frame);
    av_frame_free(&d->ahead);
    av_frame_free(&d->scratch);
    delete d;
    --open_handles;
}

namespace {

AVStream* stream_of(const VideoDecoder* d) { return d->stream->file->format->streams[d->stream->index]; }

// Frames from display number `at` on cannot be had; the first damage found stands.
void note_damage(VideoDecoder* d, int64_t at, std::string what) {
    if (!d->damage.empty()) return;
    d->damaged_at = static_cast<uint32_t>(std::clamp<int64_t>(at, 0, UINT32_MAX));
    d->damage = std::move(what);
}

constexpr uint64_t EMPTY_TIME = 1;  // a print: no picture starts at this time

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
uint64_t print_at(const VideoDecoder* d, int64_t at) {
    return at >= 0 && at < static_cast<int64_t>(d->picture_print.size())
               ? d->picture_print[static_cast<size_t>(at)]
               : 0;
}

void set_print(VideoDecoder* d, int64_t at, uint64_t print) {
    if (at < 0 || at > VIDEO_MAX_FRAMES) return;
    if (at >= static_cast<int64_t>(d->picture_print.size()))
        d->picture_print.resize(static_cast<size_t>(std::min<int64_t>(at + 1 + at / 2, VIDEO_MAX_FRAMES + 1)),
                                0);
    d->picture_print[static_cast<size_t>(at)] = print;
}

// A picture numbered `at` of a reading numbered by time with B-frames: recorded, or checked.
void print_picture(VideoDecoder* d, const AVFrame* f, int64_t at) {
    if (d->check_failed) return;
    const int64_t prev = d->check_prev;
    d->check_prev = at;
    if (d->trusted_from >= 0 && at >= d->trusted_from) {
        set_print(d, at, print_of(f));
        for (int64_t t = std::max(prev + 1, d->trusted_from); t < at; ++t) set_print(d, t, EMPTY_TIME);
        return;
    }
    if (!d->checked) return;
    bool same = print_at(d, at) == print_of(f);
    for (int64_t t = prev + 1; same && prev >= 0 && t < at; ++t) same = print_at(d, t) == EMPTY_TIME;
    if (!same) d->check_failed = true;
}

size_t frame_bytes(const AVFrame* f) {
    size_t bytes = 0;
    for (const AVBufferRef* b : f->buf)
        if (b) bytes += b->size;
    return bytes;
}

void clear(PictureStore* s) {
    for (auto& [f, at] : s->pictures) av_frame_free(&f);
    s->pictures.clear();
    s->bytes = 0;
}

void drop_first(PictureStore* s) {
    s->bytes -= frame_bytes(s->pictures.front().first);
    av_frame_free(&s->pictures.front().first);
    s->pictures.pop_front();
    // The index before the oldest picture kept may belong to a picture that went.
    if (!s->pictures.empty()) s->from = std::max(s->from, s->pictures.front().second);
}

void drop_last(PictureStore* s) {
    s->bytes -= frame_bytes(s->pictures.back().first);
    av_frame_free(&s->pictures.back().first);
    s->pictures.pop_back();
}

// A picture the reading numbered joins the store. When the two stores are full, the pictures
// kept above go first, the latest of them first (backward play has shown them), then the
// reading's oldest.
void keep(VideoDecoder* d, const AVFrame* f, int64_t at) {
    if (at < d->keep_from) return;
    PictureStore& s = d->store;
    if (!s.pictures.empty() && s.pictures.back().second >= at) return;
    AVFrame* copy = av_frame_clone(f);
    if (!copy) return;
    s.pictures.emplace_back(copy, at);
    s.bytes += frame_bytes(copy);
    auto full = [&] {
        return s.pictures.size() + d->above.pictures.size() > STORE_PICTURES ||
               s.bytes + d->above.bytes > STORE_BYTES;
    };
    while (!d->above.pictures.empty() && full()) drop_last(&d->above);
    while (s.pictures.size() > 1 && full()) drop_first(&s);
}

// The picture of `s` on screen at `target`: the last one at or before it, when one after it
// is stored as well (or it is the target's own); null when the store does not hold it.
const std::pair<AVFrame*, int64_t>* stored_in(const PictureStore& s, bool counted, int64_t target) {
    if (s.pictures.empty() || target < s.from || target > s.pictures.back().second) return nullptr;
    const auto after = std::upper_bound(s.pictures.begin(), s.pictures.end(), target,
                                        [](int64_t t, const auto& entry) { return t < entry.second; });
    if (after == s.pictures.begin()) return nullptr;
    const auto& entry = *(after - 1);
    // Counted, every index has its own picture.
    if (counted && entry.second != target) return nullptr;
    return &entry;
}

const std::pair<AVFrame*, int64_t>* stored(const VideoDecoder* d, int64_t target) {
    const auto* entry = stored_in(d->store, d->reorders, target);
    return entry ? entry : stored_in(d->above, d->reorders, target);
}

// The chunk number (0 = the stream's first) of the key frame at or before chunk `n`; -1 when
// there is none.
int64_t key_at_or_before(const VideoDecoder* d, int64_t n) {
    if (n < 0) return -1;
    AVStream* st = stream_of(d);
    const int i = av_index_search_timestamp(st, n + d->base, AVSEEK_FLAG_BACKWARD);
    return i < 0 ? -1 : avformat_index_get_entry(st, i)->timestamp - d->base;
}

bool is_key_chunk(const VideoDecoder* d, int64_t chunk) {
    AVStream* st = stream_of(d);
    const int i = av_index_search_timestamp(st, chunk + d->base, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
    if (i < 0) return false;
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    return e->timestamp == chunk + d->base && (e->flags & AVINDEX_KEYFRAME);
}

// The display number of the key frame of chunk `key`, -1 while not known. Without reordering
// it is the chunk's own number, and the stream's first frame is frame 0.
int64_t key_display_of(const VideoDecoder* d, int64_t key) {
    if (!d->reorders || key <= 0) return key;
    const auto it = d->key_display.find(key);
    return it == d->key_display.end() ? -1 : it->second;
}

// The display number of a frame the decoder handed out; -1 for one that comes before the
// frame a seek's numbering starts from. Without reordering it is the time the decoder gives
// (a chunk's own time: empty chunks of a variable-rate file leave gaps). With reordering the
// file keeps no display times, so the frames are counted on from one whose number is known:
// the stream's first, or after a seek a key frame, whose number is its chunk's plus the
// frames of an open group that the file stores after it and shows before it.
int64_t display_of(VideoDecoder* d, const AVFrame* f) {
    if (!d->reorders) {
        const int64_t ts = f->best_effort_timestamp;
        int64_t at = ts != AV_NOPTS_VALUE ? ts - d->base - d->codec->has_b_frames : d->next_display;
        at = std::max(at, d->next_display);
        d->next_display = at + 1;
        if (!d->numbered && d->from_start && d->first_display < 0) {
            d->first_display = at;
            // The first picture comes out after the packets of the decoder's delay; more before
            // it gave no picture (a decoder passes over frames without their references).
            if (f->best_effort_timestamp != AV_NOPTS_VALUE && d->lead_sent > 1 + d->codec->has_b_frames)
                d->lead_lost = true;
            if (d->lead_lost)
                d->notice = "the frames before frame " + std::to_string(at) + " do not decode: they show frame " +
                            std::to_string(at) + "'s picture";
        }
        d->numbered = true;
        return at;
    }
    const int64_t chunk = f->pts;
    if (!d->synced) {
        if (d->sync_display < 0) {
            if (chunk == d->from_chunk)
                d->from_count = 0;
            else if (d->from_count >= 0)
                ++d->from_count;
            if (chunk != d->sync_chunk) {
                if (chunk > d->sync_chunk) {
                    ++d->leading;
                    d->leading_chunks.push_back(chunk);
                }
                return -1;
            }
            d->sync_display = d->sync_chunk + d->leading;
            d->key_display[d->sync_chunk] = d->sync_display;
            // The leading frames came in display order just before their key frame.
            for (size_t j = 0; j < d->leading_chunks.size(); ++j)
                if (d->leading_chunks[j] < static_cast<int64_t>(d->chunk_display.size()))
                    d->chunk_display[static_cast<size_t>(d->leading_chunks[j])] =
                        d->sync_chunk + static_cast<int64_t>(j);
            d->leading_known.insert(d->sync_chunk);
            if (d->from_clean && d->from_count > 0) d->key_display[d->from_chunk] = d->sync_display - d->from_count;
        } else if (chunk != d->sync_chunk) {
            // From a group before, a leading frame of the key frame has its references: shown
            // under its number where that is known.
            if (d->from_chunk < d->sync_chunk && chunk > d->sync_chunk &&
                d->leading_known.count(d->sync_chunk) &&
                chunk < static_cast<int64_t>(d->chunk_display.size())) {
                const int64_t known = d->chunk_display[static_cast<size_t>(chunk)];
                if (known >= d->sync_chunk && known < d->sync_display) return known;
            }
            return -1;
        }
        d->synced = true;
        d->next_display = d->sync_display;
    }
    int64_t at = d->next_display++;
    const bool in_range = chunk >= 0 && chunk < static_cast<int64_t>(d->chunk_display.size());
    if (d->direct) {
        // A frame the decoder passed over leaves the count short: the numbers known put it right.
        if (in_range && d->chunk_display[chunk] >= 0 && d->chunk_display[chunk] != at) {
            at = d->chunk_display[chunk];
            d->next_display = at + 1;
        }
        d->numbered = true;
        return at;
    }
    if (in_range) d->chunk_display[chunk] = at;
    if (is_key_chunk(d, chunk)) d->key_display[chunk] = at;
    d->numbered = true;
    return at;
}

// Takes what the decoder hands out: frames at or before `target` replace `frame`, the first
// one past it waits in `ahead`. 1 when the target or a frame past it came (or the decoder is
// drained), 0 when the decoder wants the next packet, -1 on an error.
int pull(VideoDecoder* d, int64_t target) {
    for (;;) {
        int64_t at = -1;
        if (!d->pending.empty()) {
            AVFrame* f = d->pending.front().first;
            at = d->pending.front().second;
            d->pending.pop_front();
            av_frame_unref(d->scratch);
            av_frame_move_ref(d->scratch, f);
            av_frame_free(&f);
        } else {
            const int r = avcodec_receive_frame(d->codec, d->scratch);
            if (r == AVERROR(EAGAIN)) return 0;
            if (r == AVERROR_EOF) {
                d->drained = true;
                d->read_end = d->lost_from >= 0 ? d->lost_from
                                                : std::max({d->read_end, d->next_display, d->last_dts + 1 - d->base});
                return 1;
            }
            if (r < 0) return -1;
            at = display_of(d, d->scratch);
            if (at < 0) {
                av_frame_unref(d->scratch);
                continue;
            }
        }
        if (!d->reorders && d->may_reorder) {
            print_picture(d, d->scratch, at);
            if (d->check_failed) {
                av_frame_unref(d->scratch);
                return 1;
            }
        }
        keep(d, d->scratch, at);
        if (at > target) {
            av_frame_unref(d->ahead);
            av_frame_move_ref(d->ahead, d->scratch);
            d->ahead_at = at;
            return 1;
        }
        av_frame_unref(d->frame);
        av_frame_move_ref(d->frame, d->scratch);
        d->have = at;
        if (at == target) return 1;
    }
}

// No packet from chunk `first_missing` on reaches the decoder (INT64_MAX: none is missing):
// it gives what it holds. Returns the display number where the frames that can be had end
// (past the last one placed). A reordering codec shows a frame after frames the file may store
// after it, which are lost now: its count places it only when a frame stored later, and not
// lost, shows after it. The frames from the first one that fails this are dropped, so that
// none is shown under another's number.
int64_t flush(VideoDecoder* d, int64_t first_missing) {
    avcodec_send_packet(d->codec, nullptr);
    if (!d->reorders) return first_missing;
    std::vector<AVFrame*> held;
    for (;;) {
        AVFrame* f = av_frame_alloc();
        if (!f || avcodec_receive_frame(d->codec, f) < 0) {
            av_frame_free(&f);
            break;
        }
        held.push_back(f);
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
    for (size_t i = 0; i < held.size(); ++i) {
        const int64_t at = i < placed ? display_of(d, held[i]) : -1;
        if (at < 0)
            av_frame_free(&held[i]);
        else
            d->pending.emplace_back(held[i], at);
    }
    if (!d->synced) return first_missing;
    if (placed < held.size()) d->lost_from = d->next_display;
    return d->next_display;
}

// The frame kept in `ahead` becomes the current one when the target has reached it.
void take_ahead(VideoDecoder* d, int64_t target) {
    if (d->ahead_at < 0 || d->ahead_at > target) return;
    av_frame_unref(d->frame);
    av_frame_move_ref(d->frame, d->ahead);
    d->have = d->ahead_at;
    d->ahead_at = -1;
}

// The frame on screen at display number `target` is in hand: the last one at or before it,
// when the next one is known to come later.
bool answered(const VideoDecoder* d, int64_t target) {
    if (d->have < 0 || d->have > target) return false;
    // Counted, every index has its own frame: one that did not come is no answer.
    if (d->direct) return d->have == target;
    return d->have == target || d->ahead_at > target || (d->drained && target < d->read_end);
}

// Where a seek for display number `target` goes: the chunk of the key frame to start from,
// and the key frame whose display number starts the numbering (-1: to be found on the way).
struct SeekPlan {
    int64_t chunk;
    int64_t sync_chunk;
    int64_t sync_display;
};

// The last key frame shown at or before the target. A key frame of an open group shows after
// frames stored after it; while its number is not known the seek starts a group earlier, whose
// frames give those leading frames their references and so count them. Once it is, the seek
// goes to the key frame itself (a reading checked as `direct` says).
// The VOP type of a packet holding one VOP ('I', 'P', 'B' or 'S'), 0 for any other packet.
char vop_type(const AVPacket* p) {
    char type = 0;
    for (int i = 0; i + 4 < p->size; ++i) {
        if (p->data[i] != 0 || p->data[i + 1] != 0 || p->data[i + 2] != 1 || p->data[i + 3] != 0xb6) continue;
        if (type) return 0;
        type = "IPBS"[p->data[i + 4] >> 6];
    }
    return type;
}

// The frame type of an H.264 packet in start-code form, as `vop_type` gives MPEG-4's: 'I' or 'P'
// for a reference frame of I or P slices, 'B' for a frame of B slices that nothing refers to; 0
// for any other packet (a B-frame others refer to, a P-frame nothing refers to, slices that do
// not agree), whose group the packets cannot number.
char slice_type(const AVPacket* p) {
    char type = 0;
    for (int i = 0; i + 4 < p->size; ++i) {
        if (p->data[i] != 0 || p->data[i + 1] != 0 || p->data[i + 2] != 1) continue;
        const uint8_t nal = p->data[i + 3];
        const int unit = nal & 0x1f;
        if (unit != 1 && unit != 5) continue;
        // The slice header's first two numbers (exp-Golomb): its first block, its type. The bytes
        // are taken without the escapes (0 0 3) that keep start codes out of the data.
        uint64_t bits = 0;
        int have = 0, zeros = 0;
        for (int j = i + 4; j < p->size && have <= 56; ++j) {
            if (zeros >= 2 && p->data[j] == 3) {
                zeros = 0;
                continue;
            }
            zeros = p->data[j] == 0 ? zeros + 1 : 0;
            bits |= uint64_t{p->data[j]} << (56 - have);
            have += 8;
        }
        int at = 0;
        auto number = [&]() -> int64_t {
            int lead = 0;
            while (lead < 24 && at + lead < have && !(bits >> (63 - at - lead) & 1)) ++lead;
            if (lead >= 24 || at + 2 * lead + 1 > have) return -1;
            const uint64_t value = bits << (at + lead) >> (63 - lead);
            at += 2 * lead + 1;
            return static_cast<int64_t>(value) - 1;
        };
        if (number() < 0) return 0;
        const int64_t kind = number();
        if (kind < 0 || kind > 9) return 0;
        const char t = kind % 5 == 2 || kind % 5 == 4 ? 'I' : kind % 5 == 1 ? 'B' : 'P';
        const bool reference = (nal >> 5) != 0;
        if ((t == 'B') == reference) return 0;
        if (type && type != t) return 0;
        type = t;
    }
    return type;
}

// The chunk of the first key frame after chunk `key`; -1 when the group of `key` is the last.
int64_t next_key_chunk(const VideoDecoder* d, int64_t key) {
    AVStream* st = stream_of(d);
    const int after = av_index_search_timestamp(st, key + d->base + 1, 0);
    return after < 0 ? -1 : avformat_index_get_entry(st, after)->timestamp - d->base;
}

// Numbers the group of the key frame at chunk `key` from its packets' frame types (VOP types,
// or H.264 slice types); false (and nothing learnt) when a packet's type is not known or the
// numbers do not close the group. The demuxer is left elsewhere: the caller seeks after it.
bool number_group_by_types(VideoDecoder* d, int64_t key) {
    const int64_t next_key = next_key_chunk(d, key);
    const int64_t end = next_key < 0 ? avformat_index_get_entries_count(stream_of(d)) : next_key;
    if (end <= key || end > static_cast<int64_t>(d->chunk_display.size())) return false;
    AVFormatContext* fmt = d->stream->file->format;
    ++seeks;
    if (av_seek_frame(fmt, d->stream->index, key + d->base, AVSEEK_FLAG_BACKWARD) < 0) return false;
    std::vector<char> types;
    for (int n = 0; n < MAX_PACKETS_PER_FRAME && static_cast<int64_t>(types.size()) < end - key; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) break;
        const bool ours = d->packet->stream_index == d->stream->index && d->packet->dts != AV_NOPTS_VALUE;
        const int64_t chunk = ours ? d->packet->dts - d->base : -1;
        const char type = d->vop_numbering ? vop_type(d->packet) : slice_type(d->packet);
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
    for (size_t c = 0; c < shown.size(); ++c) d->chunk_display[static_cast<size_t>(key) + c] = shown[c];
    d->key_display[key] = key + leading;
    d->leading_known.insert(key);
    return true;
}

// The key frame at chunk `key` of an H.264 stream is an IDR picture: shown at its own number.
// The demuxer is left elsewhere: the caller seeks after it.
void number_idr(VideoDecoder* d, int64_t key) {
    AVFormatContext* fmt = d->stream->file->format;
    ++seeks;
    if (av_seek_frame(fmt, d->stream->index, key + d->base, AVSEEK_FLAG_BACKWARD) < 0) return;
    for (int n = 0; n < 64; ++n) {
        if (av_read_frame(fmt, d->packet) < 0) return;
        const AVPacket* p = d->packet;
        const bool ours = p->stream_index == d->stream->index && p->dts != AV_NOPTS_VALUE;
        bool idr = false;
        for (int i = 0; ours && i + 3 < p->size && !idr; ++i)
            idr =
                p->data[i] == 0 && p->data[i + 1] == 0 && p->data[i + 2] == 1 && (p->data[i + 3] & 0x1f) == 5;
        const int64_t chunk = ours ? p->dts - d->base : -1;
        av_packet_unref(d->packet);
        if (!ours || chunk < key) continue;
        if (chunk == key && idr) d->key_display[key] = key;
        return;
    }
}

SeekPlan plan_for(const VideoDecoder* d, int64_t target) {
    int64_t key = std::max<int64_t>(key_at_or_before(d, target), 0);
    for (;;) {
        const int64_t shown = key_display_of(d, key);
        const int64_t before = key_at_or_before(d, key - 1);
        if (shown >= 0 && shown <= target && before >= 0 && d->not_direct.count(key)) return {before, key, shown};
        if (shown >= 0 && (shown <= target || before < 0)) return {key, key, shown};
        // A leading frame whose number is known: from the group before, which gives it its
        // references (only those frames of it are decoded), numbered from its key frame on.
        if (shown >= 0 && d->leading_known.count(key)) return {before, key, shown};
        if (before < 0) return {key, key, key};
        if (shown < 0) return {before, key, -1};
        key = before;
    }
}

// The decoder goes on from the key frame the plan names; false when the file cannot seek there.
// A reading behind the store (`behind`) keeps its pictures above; any other seek lets both go.
bool seek_to(VideoDecoder* d, const SeekPlan& plan, bool behind = false) {
    VideoStream* vs = d->stream;
    AVFormatContext* fmt = vs->file->format;
    const int64_t ts = plan.chunk + d->base;
    ++seeks;
    if (av_seek_frame(fmt, vs->index, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(fmt, vs->index, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    const int64_t key = key_at_or_before(d, plan.chunk);
    const int64_t key_ts = key >= 0 ? key + d->base : d->base;
    avcodec_flush_buffers(d->codec);
    av_frame_unref(d->frame);
    av_frame_unref(d->ahead);
    for (auto& [f, at] : d->pending) av_frame_free(&f);
    d->pending.clear();
    d->have = d->ahead_at = -1;
    d->next_display = std::max<int64_t>(0, key_ts - d->base);
    d->last_dts = key_ts - 1;
    d->drained = false;
    d->lost_from = -1;
    d->positioned = true;
    d->synced = !d->reorders;
    d->sync_chunk = plan.sync_chunk;
    d->sync_display = plan.sync_display;
    d->from_chunk = key_ts - d->base;
    d->from_count = -1;
    d->leading = 0;
    d->leading_chunks.clear();
    d->from_clean = true;
    d->from_start = key_ts == d->base;
    d->numbered = false;
    d->lead_sent = 0;
    d->direct = d->reorders && plan.chunk == plan.sync_chunk && plan.sync_display >= 0 && plan.chunk > 0;
    d->direct_failed = false;
    clear(&d->above);
    if (behind)
        std::swap(d->above, d->store);
    else
        d->behind_target = -1;
    clear(&d->store);
    d->store.from = plan.chunk;
    d->refs_only_before = -1;
    d->keep_from = -1;
    d->refs_only_shown_before = -1;
    d->checked = d->check_failed = false;
    d->check_prev = -1;
    if (key_ts == d->base) {
        d->trusted_from = 0;
    } else {
        // The key frame after the one the seek went to.
        const int64_t next = next_key_chunk(d, key_ts - d->base);
        d->trusted_from = next < 0 ? INT64_MAX : next;
    }
    if (d->reorders && d->chunk_display.empty())
        d->chunk_display.assign(static_cast<size_t>(avformat_index_get_entries_count(stream_of(d))), -1);
    return true;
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

// The decoded frame into the bitmap, bottom row first.
bool convert(VideoDecoder* d, const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return false;
    if (!d->scaler || d->scaler_width != f->width || d->scaler_height != f->height || d->scaler_format != f->format) {
        d->scaler = sws_getCachedContext(d->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                         d->width, d->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                         nullptr);
        if (!d->scaler) return false;
        d->scaler_width = f->width, d->scaler_height = f->height, d->scaler_format = f->format;
    }
    const int stride = 4 * d->width;
    uint8_t* pixels = d->bitmap + VIDEO_BITMAP_HEADER_SIZE;
    if (d->width % 16 == 0) {
        uint8_t* last_row = pixels + static_cast<size_t>(d->height - 1) * stride;
        uint8_t* planes[4] = {last_row, nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};
        return sws_scale(d->scaler, f->data, f->linesize, 0, f->height, planes, strides) == d->height;
    }
    // The converter's wide forms write whole groups of pixels: a row of another width runs on
    // past its end, into the first pixels of the row written before it (bottom-up, the next
    // one in memory) and, for the top row, past the bitmap. Such widths convert into rows of
    // their own, copied over.
    const int padded = (stride + 64 + 63) & ~63;
    d->rows.resize(static_cast<size_t>(padded) * d->height);
    uint8_t* planes[4] = {d->rows.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {padded, 0, 0, 0};
    if (sws_scale(d->scaler, f->data, f->linesize, 0, f->height, planes, strides) != d->height) return false;
    for (int32_t y = 0; y < d->height; ++y)
        std::memcpy(pixels + static_cast<size_t>(d->height - 1 - y) * stride,
                    d->rows.data() + static_cast<size_t>(y) * padded, static_cast<size_t>(stride));
    return true;
}

// Chunk `chunk` is one of the leading frames of the key frame the numbering waits for: stored
// after it, shown before it. By its number where the group's leading frames are known, else by
// its place: the frames stored right after the key frame, as many as it has leading frames.
bool leading_of_sync(const VideoDecoder* d, int64_t chunk) {
    if (chunk <= d->sync_chunk || d->sync_display <= d->sync_chunk) return false;
    if (d->leading_known.count(d->sync_chunk) && chunk < static_cast<int64_t>(d->chunk_display.size())) {
        const int64_t shown = d->chunk_display[static_cast<size_t>(chunk)];
        return shown >= 0 && shown < d->sync_display;
    }
    return chunk - d->sync_chunk <= d->sync_display - d->sync_chunk;
}

// Sends packets until the frame on screen at `target` is in hand, the file ends, a damage stops
// it or `budget` packets have gone to the decoder. Returns the packets sent.
int decode_on_packets(VideoDecoder* d, int64_t target, int budget) {
    const int given = budget;
    VideoStream* vs = d->stream;
    AVFormatContext* fmt = vs->file->format;
    const StreamHeader& h = vs->header;
    // The picture shown at `target` is stored in its key frame's group or, a leading frame, in
    // the next one: a reading counted from its own key frame that passes the group after that
    // (and the decoder's delay) without it is wrong, and goes a group back.
    int64_t direct_until = INT64_MAX;
    if (d->direct) {
        const int64_t next = next_key_chunk(d, std::max<int64_t>(key_at_or_before(d, target), 0));
        const int64_t after = next < 0 ? -1 : next_key_chunk(d, next);
        if (after >= 0) direct_until = after + REORDER_MARGIN;
    }
    for (int n = 0; n < MAX_PACKETS_PER_FRAME; ++n) {
        if (!d->damage.empty() && target >= d->damaged_at) return given - budget;
        if (d->direct_failed || d->check_failed) return given - budget;
        take_ahead(d, target);
        if (answered(d, target) || d->ahead_at > target || d->drained) return given - budget;
        const int got = pull(d, target);
        if (got != 0) {
            if (got < 0) {
                note_damage(d, d->next_display, "the decoder failed at frame " + std::to_string(d->next_display));
                d->drained = true;
                d->read_end = std::min(d->read_end < 0 ? d->next_display : d->read_end, d->next_display);
            }
            continue;
        }
        if (budget <= 0) return given - budget;
        const int r = av_read_frame(fmt, d->packet);
        if (r >= 0 && d->packet->stream_index != vs->index) {
            av_packet_unref(d->packet);
            continue;
        }
        if (r >= 0 && (d->packet->flags & AV_PKT_FLAG_CORRUPT)) {
            // A chunk cut short (a file that ends inside it): the clip ends before it.
            const int64_t chunk = d->packet->dts != AV_NOPTS_VALUE ? d->packet->dts - d->base : d->next_display;
            av_packet_unref(d->packet);
            d->last_dts = chunk - 1 + d->base;
            const int64_t at = flush(d, chunk);
            note_damage(d, at, "the data of frame " + std::to_string(at) + " is cut short");
            continue;
        }
        if (r >= 0 && !where_the_index_says(vs->file->format->streams[vs->index], d->packet)) {
            // A damaged chunk list: the reader skipped to the next chunk it could find, which
            // holds a later frame than the one it counts.
            const int64_t chunk = d->packet->dts - d->base;
            av_packet_unref(d->packet);
            d->last_dts = chunk - 1 + d->base;
            const int64_t at = flush(d, chunk);
            note_damage(d, at, "the chunk of frame " + std::to_string(at) + " is not where the file's index puts it");
            continue;
        }
        if (r < 0) {
            // The end of the file: what the decoder still holds comes out now.
            const int64_t sent = d->last_dts + 1 - d->base;
            flush(d, h.video && sent < h.length ? sent : INT64_MAX);
            continue;
        }
        if (d->direct && d->packet->dts != AV_NOPTS_VALUE && d->packet->dts - d->base >= direct_until) {
            av_packet_unref(d->packet);
            d->direct_failed = true;
            return given - budget;
        }
        if (d->packet->dts != AV_NOPTS_VALUE) d->last_dts = d->packet->dts;
        // The chunk's number travels with its picture through the decoder's reordering (a
        // file that keeps no display times has no packet times to lose).
        if (d->reorders) d->packet->pts = d->last_dts - d->base;
        const int64_t chunk_sent = d->last_dts - d->base;
        bool refs_only = chunk_sent < d->refs_only_before;
        if (d->refs_only_shown_before >= 0 && chunk_sent >= 0 &&
            chunk_sent < static_cast<int64_t>(d->chunk_display.size())) {
            const int64_t shown = d->chunk_display[static_cast<size_t>(chunk_sent)];
            refs_only = refs_only || (shown >= 0 && shown < d->refs_only_shown_before);
        }
        d->codec->skip_frame = refs_only ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const int sent = avcodec_send_packet(d->codec, d->packet);
        av_packet_unref(d->packet);
        --budget;
        ++packets_decoded;
        if (!d->numbered && ++d->lead_sent == 1) d->lead_key_ok = sent >= 0 || sent == AVERROR(EAGAIN);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            const int64_t chunk = d->last_dts - d->base;
            // Counted from the target's own key frame, only that key frame's leading frames may
            // fail (their references lie in the group before); any other frame that fails refers
            // to something the seek left behind, and the reading goes a group back at once.
            if (d->direct && (d->synced || !leading_of_sync(d, chunk))) {
                d->direct_failed = true;
                return given - budget;
            }
            // Numbered by time, a frame stored ahead that fails after the key frame the reading
            // started from and before the first picture refers to pictures before that key
            // frame: a leading frame of an open group (the reading in order makes it), or at the
            // stream's start one whose references a cut took away. The pictures go on without it.
            if (!d->reorders && d->may_reorder && !d->numbered && d->lead_key_ok) {
                if (d->from_start && d->first_display < 0) d->lead_lost = true;
                continue;
            }
            // A checked reading may meet a leading frame after its first picture: it goes a
            // group further back rather than call the file damaged.
            if (d->checked && chunk < d->trusted_from) {
                d->check_failed = true;
                return given - budget;
            }
            // Counted from the stream's first frame, such a frame leaves the count unknown:
            // the stream is read again and numbered by time.
            if (d->reorders && d->from_start && !d->numbered && d->lead_key_ok) {
                d->reorders = false;
                if (!seek_to(d, {0, 0, 0})) return given - budget;
                continue;
            }
            // Before the numbering starts, a frame stored after the key frame the seek went to
            // may refer to frames before it: that is no damage of the file. The key frame
            // itself, and the frames of the group whose number is being found, have theirs.
            const bool learning = d->sync_display < 0;
            if (d->reorders && !d->synced && chunk > d->from_chunk && (!learning || chunk < d->sync_chunk)) {
                if (d->from_count >= 0) d->from_clean = false;
                continue;
            }
            // A reordering codec gives what it holds now, to place it against the lost frame.
            const int64_t at = d->reorders ? flush(d, chunk) : chunk;
            note_damage(d, at, "frame " + std::to_string(at) + " does not decode");
        }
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
int decode_on(VideoDecoder* d, int64_t target, int budget = MAX_PACKETS_PER_FRAME) {
    const bool every_frame = d->refs_only_before < 0 && d->refs_only_shown_before < 0;
    const double t0 = thread_ms();
    const int sent = decode_on_packets(d, target, budget);
    if (every_frame && sent >= 2) {
        const double ms = (thread_ms() - t0) / sent;
        d->ms_per_packet = d->ms_per_packet < 0 ? ms : 0.7 * d->ms_per_packet + 0.3 * ms;
    }
    return sent;
}

// How a reading for a target starts: checked against the prints known for its time, a number of
// groups further back than the plan, through the group before the plan's key frame.
struct ReadingStart {
    bool check = false;
    int64_t back = 0;
    bool group_before = false;
};

ReadingStart reading_start(const VideoDecoder* d, int64_t k) {
    // Without counted numbers: groups further back than the plan. With B-frames one at once:
    // the times the decoder gives run as in a reading in order only from the group after the
    // one it starts in, whose leading frames are lost.
    const bool timed_bframes = !d->reorders && d->may_reorder;
    // Where the prints of the target's time are known, a checked reading from its own key frame.
    // Else in the last group, whose last frames the decoder times at the file's end by what it
    // decoded since the seek, one group before; elsewhere the key frame's own times hold.
    ReadingStart how;
    how.check = timed_bframes && print_at(d, k) != 0;
    const int64_t target_key = std::max<int64_t>(key_at_or_before(d, k), 0);
    const bool last_group = next_key_chunk(d, target_key) < 0;
    how.back = timed_bframes && !how.check && last_group ? 1 : 0;
    return how;
}

// The key frame of the target's group lies ahead of the reading, and its number, not known yet,
// can be read from its packets: a seek there costs less than decoding on to it.
bool worth_learning(const VideoDecoder* d, int64_t k) {
    const int64_t key = key_at_or_before(d, k);
    if (key <= 0 || d->key_display.count(key) || d->learn_tried.count(key) || key + d->base <= d->last_dts + 1)
        return false;
    return ((d->vop_numbering || d->slice_numbering) && !d->chunk_display.empty()) || d->idr_numbering;
}

// Every chunk of the group of the key frame at chunk `key` has its display number.
bool group_numbers_known(const VideoDecoder* d, int64_t key) {
    const int64_t next = next_key_chunk(d, key);
    const int64_t end = next < 0 ? static_cast<int64_t>(d->chunk_display.size()) : next;
    if (key < 0 || end > static_cast<int64_t>(d->chunk_display.size())) return false;
    for (int64_t c = key; c < end; ++c)
        if (d->chunk_display[static_cast<size_t>(c)] < 0) return false;
    return true;
}

// Seeks for a reading toward display number `k`; false when the file cannot seek.
bool start_reading(VideoDecoder* d, int64_t k, const ReadingStart& how, bool behind) {
    // The target's group and the one before (for its leading frames), when not known.
    if ((d->vop_numbering || d->slice_numbering) && !d->chunk_display.empty()) {
        const int64_t key = std::max<int64_t>(key_at_or_before(d, k), 0);
        for (int64_t g : {key, key_at_or_before(d, key - 1)})
            if (g > 0 && !d->key_display.count(g) && !number_group_by_types(d, g))
                d->vop_numbering = d->slice_numbering = false;
    }
    if (d->idr_numbering) {
        const int64_t key = std::max<int64_t>(key_at_or_before(d, k), 0);
        if (key > 0 && !d->key_display.count(key) && d->learn_tried.insert(key).second) number_idr(d, key);
    }
    SeekPlan plan = plan_for(d, k);
    // The reading answers from the key frame the target needs on; before it, numbered by time,
    // the decoder's times may not yet run as in a reading in order.
    const int64_t answers_from = plan.chunk;
    if (how.group_before) {
        const int64_t before = key_at_or_before(d, plan.chunk - 1);
        if (before >= 0) plan.chunk = before;
    }
    for (int64_t i = 0; i < how.back; ++i) {
        const int64_t before = key_at_or_before(d, plan.chunk - 1);
        if (before >= 0) plan = {before, before, before};
    }
    if (!seek_to(d, plan, behind)) return false;
    d->store.from = answers_from;
    // A jump (not a step of play) needs only the target's picture: the pictures shown before it
    // are not kept, and, counted from its own key frame with every number of its group known,
    // those that nothing refers to are not decoded. Steps keep them all, for the steps back that
    // follow: the first step back after a jump reads the group again.
    const bool jump = d->last_target >= 0 && std::abs(k - d->last_target) > STEP_FRAMES;
    if (!behind && jump) {
        // Deep in a long group the pictures just before the target are kept as well, for
        // backward play that may follow: its steps then find them while the reading behind
        // reads the rest.
        d->keep_from = d->direct && k - plan.sync_display > 4 * STEP_BACK_KEEPS ? k - STEP_BACK_KEEPS : k;
        if (d->direct && group_numbers_known(d, plan.chunk)) d->refs_only_shown_before = d->keep_from;
    }
    // A step back that misses the store in a long group whose numbers are known (the first one
    // after a jump): the pictures just before its own are kept for the next steps, and of the
    // frames shown before them only the references are decoded; the reading behind reads on.
    const bool step_back = !behind && !jump && d->last_target > k;
    if (step_back && d->direct && k - plan.sync_display > 4 * STEP_BACK_KEEPS &&
        group_numbers_known(d, plan.chunk)) {
        d->keep_from = k - STEP_BACK_KEEPS;
        d->refs_only_shown_before = d->keep_from;
    }
    d->checked = how.check && how.back == 0;
    const int64_t needed = d->reorders ? plan.sync_chunk : answers_from;
    if (plan.chunk < needed) {
        d->refs_only_before = needed;
        d->from_clean = false;
    }
    return true;
}

// Backward play: steps back nearing the first picture of the store start a reading of the group
// before it, which goes on a few packets a fetch while the steps are answered from the store, so
// that the step into that group finds its pictures. It starts only as many steps ahead as it
// needs: until then the reading in hand stays where it is, for play that turns forward again.
void read_behind(VideoDecoder* d, int64_t k) {
    const int64_t prev = d->last_target;
    d->last_target = k;
    const int64_t pixels = int64_t{std::max(d->codec->width, 1)} * std::max(d->codec->height, 1);
    int64_t per_fetch = std::clamp<int64_t>(behind_pixels.load() / pixels, 1, 64);
    // A decoder whose packets cost more (noisy pictures, a slow machine) reads fewer a fetch,
    // and starts as many steps earlier.
    if (d->ms_per_packet > 0)
        per_fetch = std::min(per_fetch, std::max<int64_t>(1, static_cast<int64_t>(BEHIND_MS / d->ms_per_packet)));
    int budget = static_cast<int>(per_fetch);
    if (d->behind_target < 0) {
        const PictureStore& s = d->store;
        if (prev < 0 || k >= prev || prev - k > STEP_FRAMES || s.pictures.empty()) return;
        // The first index the store answers.
        const int64_t first = std::max(s.from, s.pictures.front().second);
        if (k < first || k > s.pictures.back().second) return;
        const int64_t target = first - 1;
        if (target < std::max<int64_t>(d->first_display, 0)) return;
        // The reading gives the whole group before, from its key frame's picture on; while that
        // number is not known, from the key frame's chunk, whose plan finds it on the way.
        int64_t key = key_at_or_before(d, target);
        while (key > 0 && key_display_of(d, key) > target) key = key_at_or_before(d, key - 1);
        if (key < 0) return;
        const int64_t start = key_display_of(d, key) >= 0 ? key_display_of(d, key) : key;
        // Unchecked: the group before the store's is never the last one, where its key frame's
        // own times hold. Numbered by time with B-frames, the key frame's own picture after a
        // seek is timed only from the group before on.
        ReadingStart how = reading_start(d, start);
        how.check = false;
        if (!d->reorders && d->may_reorder) how.back = std::max<int64_t>(how.back, 1);
        int64_t from = plan_for(d, start).chunk;
        for (int64_t i = 0; i < how.back && from > 0; ++i) from = std::max<int64_t>(key_at_or_before(d, from - 1), 0);
        if (from < 0) return;
        // Its packets, with the decoder's delay, over the budget: the steps it needs, and a
        // quarter more for a budget that changes as the cost is measured.
        const int64_t packets = first - from + 4;
        const int64_t steps = (packets + budget - 1) / budget;
        if ((k - first) / (prev - k) > steps + 1 + steps / 4) return;
        // It keeps what fits beside the store's pictures still to be shown (those at or before
        // the step; the ones above it go first): the whole group before, or, in a long group,
        // its last pictures.
        int64_t needed = 0;
        size_t needed_bytes = 0;
        for (const auto& [f, at] : s.pictures)
            if (at <= k) ++needed, needed_bytes += frame_bytes(f);
        const size_t picture_bytes = std::max<size_t>(frame_bytes(s.pictures.back().first), 1);
        const int64_t room =
            std::min(static_cast<int64_t>(STORE_PICTURES) - needed,
                     static_cast<int64_t>((STORE_BYTES - std::min(needed_bytes, STORE_BYTES)) / picture_bytes));
        if (room < std::min<int64_t>(first - start, STEP_BACK_KEEPS)) return;
        const int64_t keep_from = std::max(start, first - room);
        if (!start_reading(d, start, how, true)) {
            d->positioned = false;
            return;
        }
        // Of the frames shown before the pictures kept, where the group's numbers are known,
        // only the references are decoded.
        if (keep_from > start) {
            d->keep_from = keep_from;
            if (d->direct && group_numbers_known(d, key)) d->refs_only_shown_before = keep_from;
        }
        d->behind_target = target;
        d->behind_packets = packets;
    }
    const int64_t target = d->behind_target;
    // Fewer steps left than the budget needs (the reading started late, or the steps are long):
    // the packets left spread over the steps left, the step before the target's last.
    const int64_t stride = prev > k ? prev - k : 1;
    const int64_t steps_left = std::max<int64_t>(1, (k - target - 1) / stride + 1);
    budget = static_cast<int>(std::clamp<int64_t>((d->behind_packets + steps_left - 1) / steps_left, budget, 64));
    d->behind_packets -= decode_on(d, target, budget);
    const bool failed = d->direct_failed || d->check_failed || (!d->damage.empty() && target >= d->damaged_at) ||
                        (!answered(d, target) && (d->ahead_at > target || d->drained));
    if (failed) {
        if (d->direct && d->direct_failed) d->not_direct.insert(d->from_chunk);
        // The reading goes no further: the store is the one it kept above, as before it.
        clear(&d->store);
        std::swap(d->store, d->above);
        d->behind_target = -1;
        d->positioned = false;
    } else if (answered(d, target)) {
        d->behind_target = -1;
    }
}

// The bitmap of stream frame `frame`, null when it cannot be had.
const uint8_t* picture_at(VideoDecoder* d, uint32_t frame) {
    VideoStream* vs = d->stream;
    const StreamHeader& h = vs->header;
    const uint32_t start = h.video ? h.start : 0;
    if (frame < start) return nullptr;
    int64_t k = int64_t{frame} - start;
    if (h.video && k >= h.length) return nullptr;
    // The stream's start holds its first picture until that picture's time.
    k = std::max(k, d->first_display);
    if (!d->damage.empty() && k >= d->damaged_at) return nullptr;
    if (d->shown == k) return d->bitmap;
    // A step back inside what the last reading decoded: nothing to decode again.
    if (const auto* entry = stored(d, k)) {
        if (d->shown != entry->second) {
            if (!convert(d, entry->first)) return nullptr;
            d->shown = entry->second;
        }
        return d->bitmap;
    }

    if (d->positioned && !d->synced) d->positioned = false;
    if (d->positioned) {
        take_ahead(d, k);
        // Behind what the decoder stands at: back to a key frame. Ahead of it past the key
        // frame a seek would start from, which the reading has not reached: on from there, unless
        // the number of the target's key frame can be read from its packets. Drained with nothing
        // in hand (a damage met before any frame came): only a seek can give a frame before the
        // damage.
        bool seek = d->have > k || (d->have < 0 && d->ahead_at > k);
        if (!seek && !answered(d, k) && !d->drained)
            seek = plan_for(d, k).chunk + d->base > d->last_dts + 1 || worth_learning(d, k);
        if (!seek && !answered(d, k) && d->drained && d->have < 0 && d->ahead_at < 0) seek = true;
        if (seek) d->positioned = false;
    }
    ReadingStart how = reading_start(d, k);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!d->positioned && !start_reading(d, k, how, false)) return nullptr;
        decode_on(d, k);
        // Checked, no picture known may lie between the one in hand and the target (at the
        // end of the file a picture may not come).
        bool gap_known = d->checked && d->have >= 0 && d->have < k;
        for (int64_t t = d->have + 1; gap_known && t <= k; ++t) gap_known = print_at(d, t) == EMPTY_TIME;
        if (d->checked && (d->check_failed || !answered(d, k) || (d->have < k && !gap_known))) {
            how.check = false;
            how.back = 1;
            d->positioned = false;
            continue;
        }
        if (d->direct && (d->direct_failed || (!answered(d, k) && (d->ahead_at > k || d->drained)))) {
            how.group_before = true;
            if (d->direct_failed) d->not_direct.insert(d->from_chunk);
            d->positioned = false;
            continue;
        }
        if (d->first_display > k && d->ahead_at == d->first_display) {
            k = d->first_display;
            take_ahead(d, k);
        }
        if (d->have >= 0 || d->ahead_at <= k) break;
        // The numbering found on the way starts past the target (a leading frame of an open
        // group): again from the group before, whose number is known now. Without counted
        // numbers (a variable-rate file) the leading frames need the group before as well.
        if (d->reorders && !d->synced) break;
        if (!d->reorders) ++how.back;
        d->positioned = false;
    }
    if (d->drained && k >= d->read_end && d->read_end >= 0 && h.video && d->read_end < h.length)
        note_damage(d, d->read_end,
                    "the file ends after frame " + std::to_string(d->read_end) + " of " + std::to_string(h.length));
    if ((!d->damage.empty() && k >= d->damaged_at) || !answered(d, k)) return nullptr;
    if (d->shown != d->have) {
        if (!convert(d, d->frame)) return nullptr;
        d->shown = d->have;
    }
    return d->bitmap;
}

}  // namespace

const uint8_t* video_decoder_frame(VideoDecoder* d, uint32_t frame) {
    if (!d) return nullptr;
    const uint8_t* bitmap = picture_at(d, frame);
    if (bitmap) read_behind(d, d->shown);
    return bitmap;
}

const char* video_decoder_damage(const VideoDecoder* d, uint32_t* frames) {
    if (!d || d->damage.empty()) return nullptr;
    if (frames) *frames = d->damaged_at;
    return d->damage.c_str();
}

const char* video_decoder_take_notice(VideoDecoder* d) {
    if (!d || d->notice.empty() || !d->lead_lost) return nullptr;
    d->lead_lost = false;
    return d->notice.c_str();
}

int video_open_handles() { return open_handles.load(); }

int64_t video_seek_count() { return seeks.load(); }

int64_t video_packets_decoded() { return packets_decoded.load(); }

void video_set_behind_pixels(int64_t pixels) { behind_pixels = std::max<int64_t>(pixels, 1); }

std::vector<uint8_t> video_encode_mjpeg(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                        int quality) {
    std::vector<uint8_t> out;
    if (!pixels || !size_within_limits(width, height)) return out;
    quiet_library_once();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return out;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    if (c && frame && packet) {
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        c->time_base = AVRational{1, 25};
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->thread_count = 1;
        c->global_quality = FF_QP2LAMBDA * std::clamp(quality, 2, 31);
        frame->format = c->pix_fmt;
        frame->width = width;
        frame->height = height;
        frame->quality = c->global_quality;
        sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
        if (sws && avcodec_open2(c, codec, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
            const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
            const int src_stride[4] = {pitch, 0, 0, 0};
            sws_scale(sws, src, src_stride, 0, height, frame->data, frame->linesize);
            if (avcodec_send_frame(c, frame) >= 0 && avcodec_receive_packet(c, packet) >= 0)
                out.assign(packet->data, packet->data + packet->size);
        }
    }
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}
