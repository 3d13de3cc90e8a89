// Live video input over libavdevice ("video4linux2", or "lavfi" for the test graph).
#include "platform/capture_device.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int32_t MAX_SIDE = 4096;  // pixels: larger frames are refused

// Counts devices between a successful open and their close; a failed open never touches it.
std::atomic<int> open_devices{0};
std::once_flag register_once;

// The uncompressed layouts a capture driver can hand over, in the order a camera is asked
// for them (YUY2 first).
struct Layout {
    AVPixelFormat pix;
    const char* v4l2_name;
    // 0 marks the RGB layouts, and deliver tests it to decide whether a frame has to be turned
    // over.
    uint32_t compression;
    // Bits per pixel averaged over the frame, so planar 4:2:0 has 12. Only the RGB rows, whose
    // bits are whole bytes, are used to compute a row's size.
    int32_t bits;
};
constexpr Layout layouts[] = {
    {AV_PIX_FMT_YUYV422, "yuyv422", capture_fourcc('Y', 'U', 'Y', '2'), 16},
    {AV_PIX_FMT_UYVY422, "uyvy422", capture_fourcc('U', 'Y', 'V', 'Y'), 16},
    {AV_PIX_FMT_YUV420P, "yuv420p", capture_fourcc('I', '4', '2', '0'), 12},
    {AV_PIX_FMT_BGR0, "bgr0", 0, 32},
    {AV_PIX_FMT_BGRA, "bgra", 0, 32},
    {AV_PIX_FMT_BGR24, "bgr24", 0, 24},
    {AV_PIX_FMT_RGB555LE, "rgb555le", 0, 16},
};

const Layout* layout_of(int pix) {
    for (const Layout& l : layouts)
        if (l.pix == pix) return &l;
    return nullptr;
}
}  // namespace

struct CaptureDevice {
    AVFormatContext* input = nullptr;
    // Index of the chosen video stream in the input; read_loop drops packets of other streams.
    int stream = -1;
    bool paced = false;  // a graph runs as fast as it is read: frames are held to their times
    CaptureDeviceFormat format{};
    const Layout* layout = nullptr;  // null: a compressed stream, delivered as its packets
    std::thread reader;
    std::atomic<bool> stop{false};
    // Covers the change of stop against a reader about to sleep in wait_for. The other fields are
    // set before the thread starts and need no lock.
    std::mutex wait_lock;
    std::condition_variable wake;
    CaptureFrameFn callback = nullptr;
    CaptureEndFn ended = nullptr;
    void* context = nullptr;
    std::vector<uint8_t> flipped;  // an RGB frame turned bottom-up
};

namespace {
// libavformat polls this during blocking calls; 1 makes the call give up, so that the join in
// capture_device_close need not wait for a stalled device.
int interrupted(void* opaque) { return static_cast<CaptureDevice*>(opaque)->stop.load() ? 1 : 0; }

// Opens `url` with input `kind`, asking for pixel layout `pix_name` (null: the device's
// own). False when the device cannot be read.
bool open_input(CaptureDevice* d, const char* kind, const char* url, const char* pix_name) {
    const AVInputFormat* input_format = av_find_input_format(kind);
    if (!input_format) return false;
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return false;
    ctx->interrupt_callback = {interrupted, d};
    // A read with no frame ready may then return EAGAIN, which read_loop answers with a short wait
    // that close can cut off.
    ctx->flags |= AVFMT_FLAG_NONBLOCK;
    AVDictionary* options = nullptr;
    if (pix_name) av_dict_set(&options, "input_format", pix_name, 0);
    const int opened = avformat_open_input(&ctx, url, input_format, &options);
    // The open leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (opened < 0) return false;  // ctx is freed on failure
    const int stream = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&ctx);
        return false;
    }
    const AVCodecParameters* par = ctx->streams[stream]->codecpar;
    // The limits also keep later size sums small: 4096 x 4096 at 32 bits is 64 MiB.
    if (par->width < 1 || par->height < 1 || par->width > MAX_SIDE || par->height > MAX_SIDE) {
        avformat_close_input(&ctx);
        return false;
    }
    d->input = ctx;
    d->stream = stream;
    d->format.width = par->width;
    d->format.height = par->height;
    // Null for compressed video and also for raw video in a layout the table lacks; both go out as
    // unchanged packets.
    d->layout = par->codec_id == AV_CODEC_ID_RAWVIDEO ? layout_of(par->format) : nullptr;
    if (d->layout) {
        d->format.bits = d->layout->bits;
        d->format.compression = d->layout->compression;
    } else {
        // Compressed, or raw in a layout no capture format names: reported by its tag.
        const AVPixFmtDescriptor* desc =
            par->codec_id == AV_CODEC_ID_RAWVIDEO ? av_pix_fmt_desc_get(AVPixelFormat(par->format)) : nullptr;
        const int raw_bits = desc ? av_get_bits_per_pixel(desc) : 0;
        // Raw video takes its descriptor's bits (12 for NV12), otherwise the codec's own figure,
        // and 24 where that is not positive.
        d->format.bits = raw_bits > 0 ? raw_bits : par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 24;
        // A missing tag must not be reported as 0, which stands for plain RGB in the layout table.
        d->format.compression = par->codec_tag ? par->codec_tag : 0xFFFFFFFFu;
    }
    return true;
}

void close_input(CaptureDevice* d) {
    if (d->input) avformat_close_input(&d->input);
    d->input = nullptr;
}

// Waits `delay` or until close asks the reader to stop; false when stopped.
bool wait_for(CaptureDevice* d, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(d->wait_lock);
    return !d->wake.wait_until(lock, until, [d] { return d->stop.load(); });
}

// Runs on the reader thread. The callback's bytes last only for the call: the packet is released
// after it, and the flipped buffer is overwritten by the next frame.
void deliver(CaptureDevice* d, const AVPacket* packet) {
    const CaptureDeviceFormat& f = d->format;
    if (d->layout && d->layout->compression == 0) {
        // RGB comes top row first; a capture driver hands over a bottom-up bitmap.
        const size_t row = size_t(f.width) * size_t(f.bits / 8);
        const size_t bytes = row * size_t(f.height);
        // A short packet is passed on with its real size and unturned, since copying whole rows
        // would read past its end. For 640 x 480 at 24 bits a row is 1920 bytes and the frame
        // needs 921600.
        if (packet->size < 0 || size_t(packet->size) < bytes) {
            d->callback(packet->data, size_t(std::max(packet->size, 0)), d->context);
            return;
        }
        d->flipped.resize(bytes);
        for (int32_t y = 0; y < f.height; ++y)
            std::memcpy(d->flipped.data() + size_t(f.height - 1 - y) * row, packet->data + size_t(y) * row, row);
        d->callback(d->flipped.data(), bytes, d->context);
        return;
    }
    d->callback(packet->data, size_t(std::max(packet->size, 0)), d->context);
}

void read_loop(CaptureDevice* d) {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return;
    const AVRational base = d->input->streams[d->stream]->time_base;
    const auto start = std::chrono::steady_clock::now();
    int64_t first_pts = AV_NOPTS_VALUE;
    while (!d->stop.load()) {
        const int got = av_read_frame(d->input, packet);
        if (got == AVERROR(EAGAIN)) {
            // Pauses 5 ms so that an idle camera does not keep the thread spinning.
            if (!wait_for(d, std::chrono::steady_clock::now() + std::chrono::milliseconds(5))) break;
            continue;
        }
        if (got < 0) {  // the end of a graph, or a device that went away
            // An end caused by close is not reported. The text handed over is a local string,
            // valid only during the call.
            if (d->ended && !d->stop.load()) {
                char text[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(got, text, sizeof text);
                const std::string why = got == AVERROR_EOF ? std::string("the input ended")
                                                           : std::string("the input failed: ") + text;
                d->ended(why.c_str(), d->context);
            }
            break;
        }
        if (packet->stream_index == d->stream) {
            if (d->paced && packet->pts != AV_NOPTS_VALUE) {
                if (first_pts == AV_NOPTS_VALUE) first_pts = packet->pts;
                const double seconds = double(packet->pts - first_pts) * av_q2d(base);
                // Times count from the first stamped frame: with a time base of 1/25 and a first
                // pts of 0, pts 10 is due 400 ms after start. A late frame goes out at once,
                // because its due time has already passed.
                const auto due = start + std::chrono::microseconds(int64_t(seconds * 1e6));
                if (!wait_for(d, due)) {
                    av_packet_unref(packet);
                    break;
                }
            }
            deliver(d, packet);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}
}  // namespace

const char* capture_device_test_graph() {
    const char* graph = std::getenv("VELMORA_CAPTURE");
    return graph && *graph ? graph : nullptr;
}

CaptureDevice* capture_device_open(int32_t index, CaptureDeviceFormat* format) {
    // The log level is process-wide, so it and the registration are set once, at the first open.
    std::call_once(register_once, [] {
        av_log_set_level(AV_LOG_FATAL);
        avdevice_register_all();
    });
    auto* d = new CaptureDevice;
    bool ok = false;
    // With a test graph set, the index is ignored and no camera is tried, even if the graph fails
    // to open.
    if (const char* graph = capture_device_test_graph()) {
        ok = open_input(d, "lavfi", graph, nullptr);
        d->paced = true;
    } else {
        const std::string path = "/dev/video" + std::to_string(index);
        // An absent or unreadable node is ruled out here, before up to eight attempts to open it.
        if (::access(path.c_str(), R_OK) == 0) {
            for (const Layout& l : layouts)
                if ((ok = open_input(d, "video4linux2", path.c_str(), l.v4l2_name))) break;
            // A camera without any of them: its own format, which the caller refuses when
            // it is compressed.
            if (!ok) ok = open_input(d, "video4linux2", path.c_str(), nullptr);
        }
    }
    if (!ok) {
        delete d;
        return nullptr;
    }
    if (format) *format = d->format;
    open_devices.fetch_add(1);
    return d;
}

// Works once per open: the thread stays joinable even after the input has ended, so a second start
// returns false.
bool capture_device_start(CaptureDevice* device, CaptureFrameFn callback, void* context, CaptureEndFn ended) {
    if (!device || !callback || device->reader.joinable()) return false;
    device->callback = callback;
    device->ended = ended;
    device->context = context;
    // All that the reader uses has to be set before the thread exists.
    device->stop = false;
    try {
        device->reader = std::thread(read_loop, device);
    } catch (...) {
        // No thread was made, so the device stays open and must still be closed; start may be
        // tried again.
        return false;
    }
    return true;
}

// Must not be called from the frame or end callback: those run on the reader thread, which would
// then join itself.
void capture_device_close(CaptureDevice* device) {
    if (!device) return;
    {
        std::lock_guard<std::mutex> lock(device->wait_lock);
        // Set under the lock so that it cannot fall between the reader's check of stop and its
        // sleep, where the notify would be missed.
        device->stop = true;
    }
    device->wake.notify_all();
    if (device->reader.joinable()) device->reader.join();
    // Only after the join, as the reader uses the input until it returns.
    close_input(device);
    delete device;
    open_devices.fetch_sub(1);
}

int capture_device_open_count() { return open_devices.load(); }
