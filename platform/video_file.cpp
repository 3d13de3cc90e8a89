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
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_open.h"
#include "platform/video_internal.h"

using namespace video_internal;

namespace {

// A header list that runs past this part counts as a chunk cut short: the walk stops there and no
// stream header is found, so the description comes from the demuxer instead.
constexpr size_t HEADER_SCAN_BYTES = 1 << 20;  // the header list is read from this much of the file

// One count for files, streams and decoders together, raised when an open succeeds and lowered at
// its release; atomic, as different threads may hold different files.
std::atomic<int> open_handles{0};
// Each thread keeps its own text. The open steps write a likely reason before they test for it, so
// that an early return already carries the right words, and clear it on success.
thread_local std::string last_failure;

// The result is false in every case, so a function returning bool can end with `return fail(...)`;
// those returning pointers ignore it.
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
    // An MP4 box starts with its four-byte size, so the type stands at offset 4, not at the start.
    if (got >= 8 && (std::memcmp(head + 4, "ftyp", 4) == 0 || std::memcmp(head + 4, "moov", 4) == 0 ||
                     std::memcmp(head + 4, "mdat", 4) == 0 || std::memcmp(head + 4, "wide", 4) == 0))
        return "a QuickTime or MP4 file, not an AVI file";
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0)
        return "an AVI file whose headers do not read";
    return "not an AVI file";
}

// The low byte is the first letter: 0x34363248 holds 48 32 36 34 from the low end up and gives
// "H264". Bytes that do not print become '?', which keeps the text four characters long and fit
// for a log.
std::string fourcc_text(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i) & 0xff);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

// Put together byte by byte, so neither the host's byte order nor the alignment of `p` matters;
// each byte is widened to unsigned first, as shifting an int by 24 could reach its sign bit.
uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Signed, as a rectangle's edges may be negative: the bytes F0 FF give -16.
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
    // The twelve bytes are the RIFF tag, its size and the form type; the size is not used, the
    // bytes read set the bounds.
    if (got < 12 || !tag_is(bytes.data(), "RIFF") || !tag_is(bytes.data() + 8, "AVI ")) return headers;
    // Walks the chunks of [at, end), calling `chunk` with each one's tag, data and size.
    auto walk = [&](size_t at, size_t end, auto&& chunk) {
        while (at + 8 <= end) {
            const uint32_t size = get32(bytes.data() + at + 4);
            const size_t data = at + 8;
            // Compared with what is left rather than by adding up, since the loop's condition
            // keeps `data` at or below `end` and the subtraction cannot wrap. A chunk that claims
            // more than its parent holds ends the walk; those before it have been handed out.
            if (size > end - data) break;
            chunk(bytes.data() + at, data, static_cast<size_t>(size));
            // Chunks are padded to an even length that their size leaves out: data at 100 with
            // size 5 puts the next chunk at 106.
            at = data + size + (size & 1);
        }
    };
    walk(12, bytes.size(), [&](const uint8_t* tag, size_t data, size_t size) {
        // A list's data opens with its four-byte type, hence the least size of 4 and the `+ 4`
        // where the walk goes into it.
        if (!tag_is(tag, "LIST") || size < 4 || !tag_is(bytes.data() + data, "hdrl")) return;
        walk(data + 4, data + size, [&](const uint8_t* t, size_t d, size_t s) {
            if (!tag_is(t, "LIST") || s < 4 || !tag_is(bytes.data() + d, "strl")) return;
            StreamHeader header;
            walk(d + 4, d + s, [&](const uint8_t* t2, size_t d2, size_t s2) {
                // 48 bytes reach past every field read here except the rectangle, which takes 56;
                // a shorter header leaves the rectangle at 0 x 0 and the picture's size is used.
                if (!tag_is(t2, "strh") || s2 < 48) return;
                const uint8_t* h = bytes.data() + d2;
                header.video = tag_is(h, "vids");
                header.handler = get32(h + 4);
                header.scale = get32(h + 20);
                header.rate = get32(h + 24);
                header.start = get32(h + 28);
                header.length = get32(h + 32);
                if (s2 >= 56) {
                    // Right less left, and below it bottom less top. Edges the wrong way round
                    // give a negative size, which video_stream_info treats like an empty one.
                    header.rect_width = get16s(h + 52) - get16s(h + 48);
                    header.rect_height = get16s(h + 54) - get16s(h + 50);
                }
            });
            // Added even when no usable "strh" was found, so that a header's place in the list
            // stays the number of its stream; video_file_get_stream looks it up by that number.
            headers.push_back(header);
        });
    });
    return headers;
}

void quiet_library_once() {
    // Log level and callback belong to the whole process, so they are set once, by whichever of
    // opening a file and encoding a picture comes first.
    static std::once_flag once;
    // Broken outside files are reported by the caller's own log line; the library's own
    // complaints would only flood stderr.
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_FATAL);
        av_log_set_callback(library_log);
    });
}

// Both limits are inclusive: 4096x2304 is 9437184 pixels and passes, as does 2304x4096, while
// 4096x4096 keeps to the sides but not to the area. The sides are tested first, so the product
// stays small.
bool size_within_limits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= VIDEO_MAX_SIDE && height <= VIDEO_MAX_SIDE &&
           width * height <= VIDEO_MAX_PIXELS;
}

}  // namespace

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
    // Saved at once, because the close below may overwrite errno before the message is made.
    const int stat_error = errno;
    if (!stated || st.st_size > VIDEO_MAX_FILE_BYTES || st.st_size == 0) {
        ::close(fd);
        // The failed fstat must be told first: `st` is then still zeroed and would pass for an
        // empty file.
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
    // The whitelists hold the demuxer to plain files and the AVI format, whatever the content
    // names.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi", 0);
    // A failed open frees the context and nulls the pointer, so deleting `file` is enough
    // afterwards. The demuxer opens the descriptor's name for itself, so `fd` has to stay open
    // until this returns.
    int result = avi ? avformat_open_input(&file->format, ("file:" + file_fd_path(fd)).c_str(), avi, &options) : -1;
    // The library leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (result < 0) {
        delete file;
        // Asked before the descriptor is closed, as `opened` is a name that leads through it.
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

// Streams point to their file without owning it, so they and their decoders have to be released
// before it.
void video_file_release(VideoFile* file) {
    if (!file) return;
    avformat_close_input(&file->format);
    delete file;
    --open_handles;
}

// Each call makes a new stream object, to be released by the caller, and sets anew which streams
// of the shared format context are discarded.
VideoStream* video_file_get_stream(VideoFile* file, int* error) {
    *error = VIDEO_ERROR_NO_STREAM;
    last_failure = "no video stream in the file";
    if (!file || !file->format) return nullptr;
    for (unsigned i = 0; i < file->format->nb_streams; ++i) {
        if (file->format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        auto* stream = new VideoStream;
        stream->file = file;
        stream->index = static_cast<int>(i);
        // The header with the stream's own number is taken when it is a video one. When the lists
        // do not match, the first video header stands in; with none at all `header.video` stays
        // false and the description comes from the demuxer.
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
        // Finds the length and whether the file was read through, which video_stream_info reports;
        // the stream's file, number and header have to be set by then.
        survey_stream(stream);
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

// `info` is reset before anything is checked and must not be null. After a failure it may hold the
// values that were refused.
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
        info->length = stream->length;
        info->header_length = h.length;
        info->end_unsure = stream->read_through && stream->ends_cut && !stream->whole_to_length;
        info->width = h.rect_width;
        info->height = h.rect_height;
    } else {
        // A time base is seconds a tick, the inverse of a rate: 1/25 becomes rate 25, scale 1.
        info->rate = static_cast<uint32_t>(st->time_base.den);
        info->scale = static_cast<uint32_t>(st->time_base.num);
        info->codec = st->codecpar->codec_tag;
        // Clamped before narrowing: a count of 2^32 + 5 would otherwise turn into 5 and slip under
        // the frame limit below.
        info->length = st->nb_frames > 0 ? static_cast<uint32_t>(std::min<int64_t>(st->nb_frames, UINT32_MAX)) : 0;
        info->header_length = info->length;
    }
    // Both sides are replaced even if only one is unusable, so width and height come from the same
    // source. The coded height may be negative, hence the absolute value.
    if (info->width <= 0 || info->height <= 0) {
        info->width = st->codecpar->width;
        info->height = std::abs(st->codecpar->height);
    }
    if (info->rate == 0 || info->scale == 0)
        return fail(error, VIDEO_ERROR_INFO, "a frame rate of " + std::to_string(info->rate) + "/" +
                                                 std::to_string(info->scale));
    // A read-through stops just past the limit, so its length is no true count and the message
    // says "more than"; the next check can name the header's number.
    if (info->length > VIDEO_MAX_FRAMES && stream->read_through)
        return fail(error, VIDEO_ERROR_SIZE,
                    "more than " + std::to_string(VIDEO_MAX_FRAMES) +
                        " frames found in the file, over the limit of " + std::to_string(VIDEO_MAX_FRAMES));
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
    // Used for the failure text alone, when the stream has no compression code; the decoder itself
    // is chosen by `codec_id`.
    const uint32_t tag = stream->header.video && stream->header.handler ? stream->header.handler : par->codec_tag;
    // Set before the decoder is tried, so the same text also stands when preparing or opening it
    // fails.
    last_failure = "no decoder for the codec '" + fourcc_text(par->codec_tag ? par->codec_tag : tag) + "'";
    if (!codec) return nullptr;
    auto* d = new VideoDecoder;
    d->stream = stream;
    d->packet = av_packet_alloc();
    bool ok = d->decoding.prepare(codec, par) && d->packet;
    if (ok) {
        // Display numbers count from the stream's first frame; a new decoder stands before it.
        plan_stream(d);
        // One before the first timestamp, so the stream's first packet counts as the next one:
        // with a base of 0 this is -1.
        d->reading.last_dts = d->planner.base() - 1;
        d->reading.positioned = true;
        // This reading begins at the stream's start, so the decoder's times can be relied on from
        // the first picture.
        d->reading.trusted_from = 0;
        ok = d->decoding.open(codec, width, height);
    }
    if (!ok) {
        av_packet_free(&d->packet);
        delete d;
        return nullptr;
    }
    last_failure.clear();
    ++open_handles;
    return d;
}

// The packet is a bare pointer and freed by hand; the libav decoder and the stored pictures go
// with their members' destructors. The stream stays the caller's.
void video_decoder_close(VideoDecoder* d) {
    if (!d) return;
    av_packet_free(&d->packet);
    delete d;
    --open_handles;
}

namespace video_internal {

// Shared by all decoders of the process, hence atomic; a test compares values before and after
// rather than expecting zero.
std::atomic<int64_t> seeks{0};
std::atomic<int64_t> packets_decoded{0};
std::atomic<int64_t> behind_pixels{VIDEO_BEHIND_PIXELS};
std::atomic<bool> behind_timed{true};
std::atomic<int64_t> refused_chunk{-1};
std::atomic<int64_t> refused_from{-1};
std::atomic<int64_t> survey_chunks{0};

}  // namespace video_internal

const uint8_t* video_decoder_frame(VideoDecoder* d, uint32_t frame) {
    if (!d) return nullptr;
    const uint8_t* bitmap = fetch_picture(d, frame);
    // Done only once the picture asked for has been had. `shown` counts from 0 at the stream's
    // first frame, unlike `frame`, which counts from the stream's start number.
    if (bitmap) read_group_behind(d, d->shown);
    return bitmap;
}

// `frames` may be null, and is left untouched when there is no damage.
const char* video_decoder_damage(const VideoDecoder* d, uint32_t* frames) {
    if (!d || d->damage.empty()) return nullptr;
    if (frames) *frames = d->damaged_at;
    return d->damage.c_str();
}

const char* video_decoder_take_notice(VideoDecoder* d) {
    if (!d || d->notice.empty() || !d->lead_lost) return nullptr;
    // Clearing the flag, not the text, makes the notice come once while the returned pointer stays
    // good.
    d->lead_lost = false;
    return d->notice.c_str();
}

int video_open_handles() { return open_handles.load(); }

int64_t video_seek_count() { return seeks.load(); }

int64_t video_packets_decoded() { return packets_decoded.load(); }

int64_t video_survey_chunks() { return survey_chunks.load(); }

// At least one pixel, so that a share is never zero or negative.
void video_set_behind_pixels(int64_t pixels) { behind_pixels = std::max<int64_t>(pixels, 1); }
void video_set_behind_timed(bool timed) { behind_timed = timed; }

void video_refuse_chunk_from_key(int64_t chunk, int64_t key) {
    // The key goes in before the chunk, so a decoder on another thread that sees the new chunk
    // also sees its key.
    refused_from = key;
    refused_chunk = chunk;
}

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
    // Everything allocated is freed at one place below, whichever step failed: the free calls take
    // null, and `out` is still empty.
    if (c && frame && packet) {
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        // libavcodec does not open a video encoder without a time base; for a single picture its
        // value has no effect.
        c->time_base = AVRational{1, 25};
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // With frame threads the encoder could hold the picture back, and the single receive below
        // would get nothing.
        c->thread_count = 1;
        // A fixed quantiser in the library's lambda units. Values outside the range are clamped,
        // not refused: 0 encodes as 2, 50 as 31.
        c->global_quality = FF_QP2LAMBDA * std::clamp(quality, 2, 31);
        frame->format = c->pix_fmt;
        frame->width = width;
        frame->height = height;
        frame->quality = c->global_quality;
        sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
        // The frame's buffer is sized from the format, width and height set above, so it can only
        // be had after them.
        if (sws && avcodec_open2(c, codec, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
            const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
            // `pitch` is in bytes and may exceed the pixels' own width: 640 pixels take 2560
            // bytes, and anything beyond is skipped as padding.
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
