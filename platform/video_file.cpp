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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr size_t HEADER_SCAN_BYTES = 1 << 20;  // the header list is read from this much of the file
constexpr int MAX_PACKETS_PER_FRAME = 1 << 16;  // packets one request may read before it gives up

std::atomic<int> open_handles{0};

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
    FILE* f = std::fopen(path, "rb");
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
    AVFormatContext* format = nullptr;
    std::vector<StreamHeader> headers;
};

struct VideoStream {
    VideoFile* file = nullptr;
    int index = -1;          // the stream's number in the format context
    StreamHeader header;     // from the file's header list (video false: none found)
};

struct VideoDecoder {
    VideoStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bitmap;  // header + pixels, handed out until the next request
    bool have_last = false;       // `last` is in the bitmap
    int64_t last = 0;             // timestamp of the frame in the bitmap
    bool at_end = false;          // the demuxer or decoder ran out: the next request seeks
};

VideoFile* video_file_open(const char* path, int* error) {
    *error = VIDEO_ERROR_OPEN;
    if (!path || !*path) return nullptr;
    quiet_library_once();
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > VIDEO_MAX_FILE_BYTES) return nullptr;
    auto* file = new VideoFile;
    file->headers = scan_stream_headers(path);
    const AVInputFormat* avi = av_find_input_format("avi");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi", 0);
    // The "file:" prefix keeps a name with a colon from reading as another protocol.
    const std::string url = std::string("file:") + path;
    int result = avi ? avformat_open_input(&file->format, url.c_str(), avi, &options) : -1;
    av_dict_free(&options);
    if (result < 0) {
        delete file;
        return nullptr;
    }
    ++open_handles;
    *error = 0;
    return file;
}

void video_file_release(VideoFile* file) {
    if (!file) return;
    avformat_close_input(&file->format);
    delete file;
    --open_handles;
}

VideoStream* video_file_get_stream(VideoFile* file, int* error) {
    *error = VIDEO_ERROR_NO_STREAM;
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
    if (info->rate == 0 || info->scale == 0 || info->length > VIDEO_MAX_FRAMES ||
        !size_within_limits(info->width, info->height))
        return false;
    *error = 0;
    return true;
}

VideoDecoder* video_decoder_open(VideoStream* stream, int32_t width, int32_t height) {
    if (!stream || !size_within_limits(width, height)) return nullptr;
    const AVCodecParameters* par = stream->file->format->streams[stream->index]->codecpar;
    // The coded size is bounded too: it decides what the decoder allocates.
    if (!size_within_limits(par->width, std::abs(par->height))) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    auto* d = new VideoDecoder;
    d->stream = stream;
    d->width = width;
    d->height = height;
    d->codec = avcodec_alloc_context3(codec);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    bool ok = d->codec && d->packet && d->frame && avcodec_parameters_to_context(d->codec, par) >= 0;
    if (ok) {
        d->codec->thread_count = 1;
        d->codec->max_pixels = VIDEO_MAX_PIXELS;
        ok = avcodec_open2(d->codec, codec, nullptr) >= 0;
    }
    if (!ok) {
        avcodec_free_context(&d->codec);
        av_packet_free(&d->packet);
        av_frame_free(&d->frame);
        delete d;
        return nullptr;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    d->bitmap.assign(VIDEO_BITMAP_HEADER_SIZE + 4 * pixels, 0);
    uint8_t* b = d->bitmap.data();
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
    sws_freeContext(d->scaler);
    avcodec_free_context(&d->codec);
    av_packet_free(&d->packet);
    av_frame_free(&d->frame);
    delete d;
    --open_handles;
}

namespace {

// The timestamp of the stream's k-th frame: from the file's index when it lists the frame,
// else counted on from the index's first entry (or from 0 without an index).
int64_t timestamp_of(AVStream* st, int64_t k) {
    const int entries = avformat_index_get_entries_count(st);
    if (k < entries) return avformat_index_get_entry(st, static_cast<int>(k))->timestamp;
    if (entries > 0) {
        const AVIndexEntry* last = avformat_index_get_entry(st, entries - 1);
        return last->timestamp + (k - (entries - 1));
    }
    return k;
}

// The decoded frame into the bitmap, bottom row first.
bool convert(VideoDecoder* d) {
    AVFrame* f = d->frame;
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return false;
    d->scaler = sws_getCachedContext(d->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                     d->width, d->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
    if (!d->scaler) return false;
    const int stride = 4 * d->width;
    uint8_t* last_row = d->bitmap.data() + VIDEO_BITMAP_HEADER_SIZE + static_cast<size_t>(d->height - 1) * stride;
    uint8_t* planes[4] = {last_row, nullptr, nullptr, nullptr};
    const int strides[4] = {-stride, 0, 0, 0};
    return sws_scale(d->scaler, f->data, f->linesize, 0, f->height, planes, strides) == d->height;
}

// Frames the decoder still holds come out after a flush packet; returns 1 when `target`
// (or a later frame) was converted, 0 when none came, -1 on an error.
int receive(VideoDecoder* d, int64_t target) {
    for (;;) {
        const int r = avcodec_receive_frame(d->codec, d->frame);
        if (r == AVERROR(EAGAIN)) return 0;
        if (r < 0) {
            d->at_end = true;
            return r == AVERROR_EOF ? 0 : -1;
        }
        int64_t ts = d->frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = d->frame->pkt_dts;
        // A frame past the target stands in for one the file does not hold (a dropped frame).
        if (ts != AV_NOPTS_VALUE && ts >= target) {
            const bool ok = convert(d);
            av_frame_unref(d->frame);
            if (!ok) return -1;
            d->have_last = true;
            d->last = ts;
            return 1;
        }
        av_frame_unref(d->frame);
    }
}

}  // namespace

const uint8_t* video_decoder_frame(VideoDecoder* d, uint32_t frame) {
    if (!d) return nullptr;
    VideoStream* vs = d->stream;
    const StreamHeader& h = vs->header;
    AVFormatContext* fmt = vs->file->format;
    AVStream* st = fmt->streams[vs->index];
    const uint32_t start = h.video ? h.start : 0;
    if (frame < start) return nullptr;
    const int64_t k = int64_t{frame} - start;
    if (h.video && k >= h.length) return nullptr;
    const int64_t target = timestamp_of(st, k);
    if (d->have_last && d->last == target) return d->bitmap.data();

    // Decode on from where the decoder stands when the target lies ahead and no key frame
    // comes between; else seek to the key frame before the target.
    bool seek = d->at_end || !d->have_last || target < d->last;
    if (!seek) {
        const int key = av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
        if (key >= 0 && avformat_index_get_entry(st, key)->timestamp > d->last) seek = true;
    }
    if (seek) {
        if (av_seek_frame(fmt, vs->index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(fmt, vs->index, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
            return nullptr;
        avcodec_flush_buffers(d->codec);
        d->at_end = false;
        d->have_last = false;
    }
    for (int n = 0; n < MAX_PACKETS_PER_FRAME; ++n) {
        const int r = av_read_frame(fmt, d->packet);
        if (r < 0) {
            // The end of the file: what the decoder still holds comes out now.
            avcodec_send_packet(d->codec, nullptr);
            const int got = receive(d, target);
            d->at_end = true;
            return got == 1 ? d->bitmap.data() : nullptr;
        }
        if (d->packet->stream_index != vs->index) {
            av_packet_unref(d->packet);
            continue;
        }
        const int sent = avcodec_send_packet(d->codec, d->packet);
        av_packet_unref(d->packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a broken packet: try the next one
        const int got = receive(d, target);
        if (got == 1) return d->bitmap.data();
        if (got < 0) return nullptr;
    }
    d->at_end = true;
    return nullptr;
}

int video_open_handles() { return open_handles.load(); }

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
