// The AVI clip reader against a plain libav peer on the same clips, side by side in one run:
// H.264 with open groups (key frames every 50, shown after leading B-frames) and closed ones
// (every 25), libxvid's packed bitstream with B-frames, FFmpeg's MPEG-4 part 2 with B-frames and
// MJPEG, at 320x240 and 1280x720, made with ffmpeg into a temporary folder; at 320x240 also noisy
// H.264 with open groups of 12 and one B-frame, H.264 with scene cuts (six sources, key frames at
// irregular chunks, a noisy last part), long H.264 groups of 100 with a strict B-pyramid, and
// MPEG-4 part 2 with groups of 300; short groups: H.264 open groups of 9 with two B-frames (300 and
// 3000 frames) and of 17 with three, MPEG-2 groups of 15 with two B-frames and H.264 key frames
// every 3. `--clip=PATH` runs the patterns on that clip alone (the peer
// opens it as any file). Access patterns: backward
// from the last frame, random indices, and a scratch of forward 10 / back 7. The peer seeks back to
// the key frame (av_seek_frame, AVSEEK_FLAG_BACKWARD), flushes and decodes forward to the wanted
// frame, converted to the same 32-bit pixels. Seeking to the key frame a frame's chunk follows
// gives another picture for the leading frames of an open group (shown before that key frame,
// referring to the group before it): the plain peer gives that picture; the peer the ratio is
// taken against, when the first frame it decodes after a seek is already past the wanted one,
// seeks a group further back and decodes forward again, as a seek to the key frame the picture
// needs does. Every picture of both is compared with the reader's (which the clip tests hold to
// FFmpeg's decode in order). Each iteration reads the pattern once with each, from a fresh open,
// the order rotating; times are the thread's processor time a fetch. Counters: reader_ms and
// peer_ms (mean a fetch), ratio (reader / peer), plain_ratio (reader / plain peer),
// plain_peer_wrong and peer_wrong (fetches a pass whose picture is not the reader's),
// reader_max_ms (the largest fetch), reader_over_40ms (fetches a pass over 40 ms),
// reader_steps_max_ms (the largest after the first fetch, the jump to the pattern's start). Run
// with --benchmark_repetitions for medians.
//
// The ClipGroups rows read the README's clips (300 frames of testsrc2 at 1280x720 and 1920x1080:
// H.264 groups of 25, 100 and x264's default 250, open groups of 50, x264's defaults on the scene
// cuts, MPEG-4 part 2 with B-frames in groups of 25 and 250, MJPEG) with the reader alone, five
// passes a row, each from a fresh open: backward from the last frame and the scratch from a
// quarter in as above, and the same inside a later group, K being the clip's second key frame
// (libav's reading of the index): a jump to K + 5 (or K + 1) and steps back from there, and a
// scratch from K + 2. Counters, each the median over the passes: jump_ms (the first fetch);
// first_max_ms, first_mean_ms and first_over_40ms (the steps back to the key frame K and one past
// it, which pay for the group before K; the scratch's first cycle of 17); rest_max_ms and
// rest_over_40ms (the steps after those); steps_max_ms and steps_over_40ms (all steps after the
// jump); key (K). With `--clip=PATH` that clip has the later-group rows too (three passes).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/avi_clip.h"

namespace {

// The test picture at SIZE, 25 a second.
constexpr const char* PLAIN = "testsrc2=size=SIZE:rate=25";
constexpr const char* NOISY = "testsrc2=size=SIZE:rate=25,noise=alls=6:allf=t";
// Six sources of 12 s in all, each cut a scene change, the last one noisy (a few ms a packet).
constexpr const char* SCENES =
    "testsrc2=size=SIZE:rate=25:d=2[a];smptebars=size=SIZE:rate=25:d=1.4[b];"
    "mandelbrot=size=SIZE:rate=25,trim=duration=2.4[c];rgbtestsrc=size=SIZE:rate=25:d=1[d];"
    "life=size=SIZE:rate=25:mold=10:ratio=0.1:death_color=#C83232:life_color=#00ff00,trim=duration=3,"
    "format=yuv420p[e];testsrc=size=SIZE:rate=25:d=2.2,noise=alls=40:allf=t[f];"
    "[a][b][c][d][e][f]concat=n=6:v=1:a=0";

struct Kind {
    const char* name;
    const char* codec;
    const char* source = PLAIN;  // lavfi graph
    int frames = 0;              // the clip's length (0: the size's)
    bool large = true;           // made at 1280x720 too
};

const Kind KINDS[] = {
    {"h264_open_gop_50", "-c:v libx264 -x264-params open-gop=1:keyint=50:min-keyint=50:scenecut=0:bframes=3"},
    {"h264_closed_25", "-c:v libx264 -x264-params keyint=25:min-keyint=25:scenecut=0:bframes=3"},
    {"xvid_packed_bf2", "-c:v libxvid -bf 2"},
    {"mpeg4_bf2", "-c:v mpeg4 -vtag XVID -bf 2"},
    {"mjpeg", "-c:v mjpeg -q:v 3"},
    {"h264_open_gop_12_noise", "-c:v libx264 -x264-params open-gop=1:keyint=12:min-keyint=12:scenecut=0:bframes=1",
     NOISY, 500, false},
    {"h264_scene_cuts", "-c:v libx264 -x264-params keyint=60:min-keyint=4:scenecut=40:bframes=3", SCENES, 300,
     false},
    {"h264_long_100", "-c:v libx264 -x264-params keyint=100:bframes=4:b-pyramid=strict", NOISY, 400, false},
    {"mpeg4_gop_300", "-c:v mpeg4 -vtag XVID -bf 2 -g 300", PLAIN, 600, false},
    // Short open groups, where a fetch's reading is a few groups long: what it decodes beyond
    // the peer's seek to the key frame before weighs most.
    {"h264_open_gop_9", "-c:v libx264 -x264-params open-gop=1:keyint=9:bframes=2:scenecut=0", PLAIN, 300, false},
    {"h264_open_gop_9_long", "-c:v libx264 -x264-params open-gop=1:keyint=9:bframes=2:scenecut=0", PLAIN, 3000,
     false},
    {"h264_open_gop_17", "-c:v libx264 -x264-params open-gop=1:keyint=17:bframes=3:scenecut=0", PLAIN, 300, false},
    {"mpeg2_bf2_g15", "-c:v mpeg2video -bf 2 -g 15", PLAIN, 300, false},
    {"h264_keyint_3", "-c:v libx264 -x264-params keyint=3", PLAIN, 300, false},
};

// The README's clips, read by the reader alone: the peer's decode from the key frame for each
// step back past one is what the reader's kept pictures save, and its own rows give it.
const Kind GROUP_KINDS[] = {
    {"h264_g25", "-c:v libx264 -g 25", PLAIN, 300},
    {"h264_open_g50", "-c:v libx264 -x264-params open-gop=1:keyint=50", PLAIN, 300},
    {"h264_g100", "-c:v libx264 -g 100", PLAIN, 300},
    {"h264_default_250", "-c:v libx264", PLAIN, 300},
    {"h264_default_cuts", "-c:v libx264", SCENES, 300},
    {"mpeg4_bf2_g25", "-c:v mpeg4 -vtag XVID -bf 2 -g 25", PLAIN, 300},
    {"mpeg4_bf2_g250", "-c:v mpeg4 -vtag XVID -bf 2 -g 250", PLAIN, 300},
    {"mjpeg_300", "-c:v mjpeg -q:v 3", PLAIN, 300},
};

struct Size {
    const char* name;
    int frames;   // the clip's length
    int fetches;  // fetches a pattern makes
};

const Size SIZES[] = {{"320x240", 400, 120}, {"1280x720", 150, 30}};
const Size GROUP_SIZES[] = {{"1280x720", 300, 120}, {"1920x1080", 300, 120}};

// The graph with its size.
std::string sized(std::string graph, const char* size) {
    for (size_t at; (at = graph.find("SIZE")) != std::string::npos;) graph.replace(at, 4, size);
    return graph;
}

enum Pattern { BACKWARD, RANDOM, SCRATCH, LATER_BACK_5, LATER_BACK_1, LATER_SCRATCH };
const char* const PATTERN_NAMES[] = {"backward",      "random",        "scratch_10_7",
                                     "later_back_k5", "later_back_k1", "later_scratch_k2"};

// The temporary folder of the clips, removed at the end of the run.
struct ClipFolder {
    std::string path = (std::filesystem::temp_directory_path() / "velmora-clip-bench-XXXXXX").string();
    ClipFolder() {
        if (!mkdtemp(path.data())) std::abort();
    }
    ~ClipFolder() { std::filesystem::remove_all(path); }
};

const std::string& folder() {
    static const ClipFolder clips;
    return clips.path;
}

int frames_of(const Kind& kind, const Size& size) { return kind.frames ? kind.frames : size.frames; }

// The clip of the kind and size, made on first use.
std::string clip(const Kind& kind, const Size& size) {
    const std::string path = folder() + "/" + kind.name + "_" + size.name + ".avi";
    if (!std::filesystem::exists(path)) {
        const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i \"" + sized(kind.source, size.name) +
                                "\" -frames:v " + std::to_string(frames_of(kind, size)) + " " + kind.codec +
                                " -pix_fmt yuv420p '" + path + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return path;
}

// Frame `from`, then backward to the first frame, `fetches` in all at most.
std::vector<uint32_t> backward_from(uint32_t from, int fetches) {
    std::vector<uint32_t> order;
    for (int64_t k = from; k >= 0 && static_cast<int>(order.size()) < fetches; --k)
        order.push_back(static_cast<uint32_t>(k));
    return order;
}

// Forward 10 / back 7 from `at`, `fetches` in all, again from `at` when the end comes near.
std::vector<uint32_t> scratch_from(uint32_t at, uint32_t length, int fetches) {
    std::vector<uint32_t> order;
    const uint32_t start = at;
    while (static_cast<int>(order.size()) < fetches) {
        for (int i = 0; i < 10 && at + 1 < length; ++i) order.push_back(at++);
        for (int i = 0; i < 7 && at > 0; ++i) order.push_back(--at);
        if (at + 10 >= length) at = start;
    }
    order.resize(fetches);
    return order;
}

// The frames of the clip's key frames by its index as libav reads it, in order.
std::vector<uint32_t> key_frames(const std::string& path) {
    std::vector<uint32_t> keys;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return keys;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const int entries = avformat_index_get_entries_count(st);
        const int64_t base = entries > 0 ? avformat_index_get_entry(st, 0)->timestamp : 0;
        for (int e = 0; e < entries; ++e)
            if (const AVIndexEntry* entry = avformat_index_get_entry(st, e); entry->flags & AVINDEX_KEYFRAME)
                keys.push_back(static_cast<uint32_t>(entry->timestamp - base));
        break;
    }
    avformat_close_input(&fmt);
    return keys;
}

std::vector<uint32_t> pattern(Pattern p, uint32_t length, int fetches, uint32_t key = 0) {
    if (p == LATER_BACK_5) return backward_from(std::min(key + 5, length - 1), fetches);
    if (p == LATER_BACK_1) return backward_from(std::min(key + 1, length - 1), fetches);
    if (p == LATER_SCRATCH) return scratch_from(std::min(key + 2, length - 1), length, fetches);
    std::vector<uint32_t> order;
    if (p == BACKWARD) {
        for (int i = 0; i < fetches && i < static_cast<int>(length); ++i) order.push_back(length - 1 - i);
    } else if (p == RANDOM) {
        std::mt19937 random(95);
        std::uniform_int_distribution<uint32_t> pick(0, length - 1);
        for (int i = 0; i < fetches; ++i) order.push_back(pick(random));
    } else {
        uint32_t at = length / 4;
        while (static_cast<int>(order.size()) < fetches) {
            for (int i = 0; i < 10 && at + 1 < length; ++i) order.push_back(at++);
            for (int i = 0; i < 7; ++i) order.push_back(--at);
            if (at + 10 >= length) at = length / 4;
        }
        order.resize(fetches);
    }
    return order;
}

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A print of a picture's rows, top row first (`pitch` negative: stored bottom-up from `pixels`).
uint64_t print_of(const uint8_t* pixels, int width, int height, ptrdiff_t pitch) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + y * pitch;
        for (int x = 0; x < 4 * width; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

// The peer: one format context and decoder, a seek to the key frame before each fetch.
class Peer {
public:
    explicit Peer(const std::string& path) {
        if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0) return;
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (fmt_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                index_ = static_cast<int>(i);
                break;
            }
        if (index_ < 0) return;
        AVStream* st = fmt_->streams[index_];
        if (avformat_index_get_entries_count(st) > 0) base_ = avformat_index_get_entry(st, 0)->timestamp;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        codec_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codec_, st->codecpar);
        codec_->thread_count = 1;
        if (avcodec_open2(codec_, codec, nullptr) < 0) return;
        packet_ = av_packet_alloc();
        // Packed MPEG-4 B-frames after empty chunks (libxvid through FFmpeg's muxer): the
        // pictures are timed late by the chunks from the first key frame to the next packet.
        if (st->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
            int64_t first = -1;
            while (packet_ && av_read_frame(fmt_, packet_) >= 0) {
                const bool ours = packet_->stream_index == index_ && packet_->size > 0;
                int vops = 0;
                for (int i = 0; ours && i + 3 < packet_->size; ++i)
                    vops += packet_->data[i] == 0 && packet_->data[i + 1] == 0 && packet_->data[i + 2] == 1 &&
                            packet_->data[i + 3] == 0xb6;
                const int64_t dts = packet_->dts;
                av_packet_unref(packet_);
                if (!ours) continue;
                if (first >= 0 && vops == 2) delay_ = dts - first;
                if (first >= 0) break;
                first = dts;
            }
            av_seek_frame(fmt_, index_, base_, AVSEEK_FLAG_BACKWARD);
        }
        frame_ = av_frame_alloc();
        last_ = av_frame_alloc();
        width_ = st->codecpar->width;
        height_ = st->codecpar->height;
        pixels_.resize(size_t(width_) * height_ * 4);
        ok_ = true;
    }
    ~Peer() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_frame_free(&last_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&fmt_);
    }
    bool ok() const { return ok_; }

    // The first picture whose time (less the decoder's delay) is `k` or later, converted; past
    // the last one's time the last. With `back`, a seek whose first picture is already past `k`
    // goes a group further back.
    bool fetch(int64_t k, bool back) {
        AVStream* st = fmt_->streams[index_];
        int64_t ts = base_ + k;
        for (int tries = 0; tries < 4; ++tries) {
            av_seek_frame(fmt_, index_, ts, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(codec_);
            const int key = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
            bool ended = false, first = true;
            int64_t count = -1;
            for (;;) {
                int r = avcodec_receive_frame(codec_, frame_);
                if (r == 0) {
                    const int64_t t = frame_->best_effort_timestamp;
                    const int64_t delay = delay_ >= 0 ? delay_ : codec_->has_b_frames;
                    const int64_t at = t != AV_NOPTS_VALUE ? t - base_ - delay : ++count;
                    if (at >= k && first && at > k && back && key > 0) break;
                    first = false;
                    if (at >= k) return convert(frame_);
                    av_frame_unref(last_);
                    av_frame_move_ref(last_, frame_);
                    continue;
                }
                if (r == AVERROR_EOF) return last_->buf[0] && convert(last_);
                if (ended) return false;
                if (av_read_frame(fmt_, packet_) < 0) {
                    avcodec_send_packet(codec_, nullptr);
                    ended = true;
                    continue;
                }
                if (packet_->stream_index == index_) avcodec_send_packet(codec_, packet_);
                av_packet_unref(packet_);
            }
            av_frame_unref(frame_);
            ts = avformat_index_get_entry(st, key)->timestamp - 1;
        }
        return false;
    }
    // A print of the last picture converted.
    uint64_t print() const { return print_of(pixels_.data(), width_, height_, 4 * width_); }

private:
    bool convert(AVFrame* f) {
        scaler_ =
            sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_,
                                 height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {4 * width_, 0, 0, 0};
        const bool done =
            scaler_ && sws_scale(scaler_, f->data, f->linesize, 0, f->height, planes, strides) == height_;
        av_frame_unref(frame_);
        av_frame_unref(last_);
        benchmark::DoNotOptimize(pixels_.data());
        return done;
    }

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* last_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::vector<uint8_t> pixels_;
    int index_ = -1;
    int64_t base_ = 0;
    int64_t delay_ = -1;  // chunks a picture's time lies late (-1: the decoder's delay)
    int width_ = 0, height_ = 0;
    bool ok_ = false;
};

struct Pass {
    double total_ms = 0;
    double max_ms = 0;
    double steps_max_ms = 0;
    int over_40 = 0;
    bool ok = true;
    std::vector<uint64_t> prints;
    void add(double ms, uint64_t print) {
        if (!prints.empty()) steps_max_ms = std::max(steps_max_ms, ms);
        total_ms += ms;
        max_ms = std::max(max_ms, ms);
        over_40 += ms > 40.0;
        prints.push_back(print);
    }
};

Pass reader_pass(const std::string& path, const std::vector<uint32_t>& order) {
    Pass pass;
    AviClip c;
    if (avi_clip_open(path.c_str(), &c) != 0) return {0, 0, 0, 0, false, {}};
    for (uint32_t k : order) {
        const double t0 = thread_ms();
        const uint8_t* bitmap = avi_clip_get_frame(&c, c.start + k);
        benchmark::DoNotOptimize(bitmap);
        const double ms = thread_ms() - t0;
        pass.ok = pass.ok && bitmap;
        if (!bitmap) break;
        const int32_t w = c.width, h = c.height;
        const uint8_t* top = bitmap + 40 + size_t(h - 1) * 4 * w;
        pass.add(ms, print_of(top, w, h, -4 * ptrdiff_t{w}));
    }
    avi_clip_close(&c);
    return pass;
}

Pass peer_pass(const std::string& path, const std::vector<uint32_t>& order, bool back) {
    Pass pass;
    Peer peer(path);
    if (!peer.ok()) return {0, 0, 0, 0, false, {}};
    for (uint32_t k : order) {
        const double t0 = thread_ms();
        const bool got = peer.fetch(k, back);
        const double ms = thread_ms() - t0;
        pass.ok = pass.ok && got;
        if (!got) break;
        pass.add(ms, peer.print());
    }
    return pass;
}

int wrong(const Pass& a, const Pass& b) {
    int n = 0;
    for (size_t i = 0; i < a.prints.size() && i < b.prints.size(); ++i) n += a.prints[i] != b.prints[i];
    return n;
}

// Pattern `p` on the clip at `path`, `count` fetches over its `frames`.
void run_patterns(benchmark::State& state, const std::string& path, uint32_t frames, int count, Pattern p) {
    const std::vector<uint32_t> order = pattern(p, frames, count);
    Pass reader, peer, plain;
    int peer_wrong = 0, plain_wrong = 0;
    int turn = 0;
    for (auto _ : state) {
        Pass r, q, p;
        // Each goes first in turn: none reads the clip with the others' caches warm every time.
        for (int i = 0; i < 3; ++i) {
            const int who = (turn + i) % 3;
            if (who == 0) r = reader_pass(path, order);
            if (who == 1) q = peer_pass(path, order, true);
            if (who == 2) p = peer_pass(path, order, false);
        }
        ++turn;
        if (!r.ok || !q.ok || !p.ok) {
            state.SkipWithError(r.ok ? "a peer missed a frame" : "the reader missed a frame");
            break;
        }
        state.SetIterationTime(r.total_ms / 1e3);
        reader.total_ms += r.total_ms, peer.total_ms += q.total_ms, plain.total_ms += p.total_ms;
        reader.max_ms = std::max(reader.max_ms, r.max_ms);
        reader.steps_max_ms = std::max(reader.steps_max_ms, r.steps_max_ms);
        reader.over_40 += r.over_40;
        peer_wrong += wrong(r, q);
        plain_wrong += wrong(r, p);
    }
    const double passes = double(std::max<int64_t>(state.iterations(), 1));
    const double fetches = double(order.size()) * passes;
    state.counters["reader_ms"] = reader.total_ms / fetches;
    state.counters["peer_ms"] = peer.total_ms / fetches;
    state.counters["ratio"] = peer.total_ms > 0 ? reader.total_ms / peer.total_ms : 0;
    state.counters["plain_ratio"] = plain.total_ms > 0 ? reader.total_ms / plain.total_ms : 0;
    state.counters["peer_wrong"] = peer_wrong / passes;
    state.counters["plain_peer_wrong"] = plain_wrong / passes;
    state.counters["reader_max_ms"] = reader.max_ms;
    state.counters["reader_steps_max_ms"] = reader.steps_max_ms;
    state.counters["reader_over_40ms"] = double(reader.over_40) / passes;
}

// Each fetch's time of one reader pass over `order`, from a fresh open; empty when one fails.
std::vector<double> reader_times(const std::string& path, const std::vector<uint32_t>& order) {
    std::vector<double> times;
    AviClip c;
    if (avi_clip_open(path.c_str(), &c) != 0) return times;
    for (uint32_t k : order) {
        const double t0 = thread_ms();
        const uint8_t* bitmap = avi_clip_get_frame(&c, c.start + k);
        benchmark::DoNotOptimize(bitmap);
        times.push_back(thread_ms() - t0);
        if (!bitmap) {
            times.clear();
            break;
        }
    }
    avi_clip_close(&c);
    return times;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The reader alone on the clip at `path` of `length` frames, pattern `p`: the counters of the
// ClipGroups rows.
void run_reader(benchmark::State& state, const std::string& path, uint32_t length, int count, Pattern p) {
    const std::vector<uint32_t> keys = key_frames(path);
    const bool later = p == LATER_BACK_5 || p == LATER_BACK_1 || p == LATER_SCRATCH;
    if (later && keys.size() < 2) {
        state.SkipWithError("the clip has one key frame");
        return;
    }
    const uint32_t key = later ? keys[1] : 0;
    const std::vector<uint32_t> order = pattern(p, length, count, key);
    // The first steps: back past the key frame into the group before, or the scratch's first cycle.
    size_t first = p == SCRATCH || p == LATER_SCRATCH ? 17 : 0;
    if (p == LATER_BACK_5 || p == LATER_BACK_1) first = order[0] - key + 1;
    first = std::min(first, order.size() - 1);
    std::vector<double> jump, first_max, first_mean, first_over, rest_max, rest_over, steps_max, steps_over;
    for (auto _ : state) {
        const std::vector<double> t = reader_times(path, order);
        if (t.size() != order.size()) {
            state.SkipWithError("the reader missed a frame");
            return;
        }
        double total = 0, fmax = 0, fsum = 0, rmax = 0, smax = 0;
        int fover = 0, rover = 0, sover = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            total += t[i];
            if (i == 0) continue;
            smax = std::max(smax, t[i]);
            sover += t[i] > 40.0;
            if (i <= first) {
                fmax = std::max(fmax, t[i]);
                fsum += t[i];
                fover += t[i] > 40.0;
            } else {
                rmax = std::max(rmax, t[i]);
                rover += t[i] > 40.0;
            }
        }
        state.SetIterationTime(total / 1e3);
        jump.push_back(t[0]);
        first_max.push_back(fmax);
        first_mean.push_back(first ? fsum / double(first) : 0);
        first_over.push_back(fover);
        rest_max.push_back(rmax);
        rest_over.push_back(rover);
        steps_max.push_back(smax);
        steps_over.push_back(sover);
    }
    state.counters["key"] = key;
    state.counters["jump_ms"] = median(jump);
    state.counters["first_max_ms"] = median(first_max);
    state.counters["first_mean_ms"] = median(first_mean);
    state.counters["first_over_40ms"] = median(first_over);
    state.counters["rest_max_ms"] = median(rest_max);
    state.counters["rest_over_40ms"] = median(rest_over);
    state.counters["steps_max_ms"] = median(steps_max);
    state.counters["steps_over_40ms"] = median(steps_over);
}

void BM_ClipGroups(benchmark::State& state, const Kind* kind, const Size* size, Pattern p) {
    av_log_set_level(AV_LOG_QUIET);
    avi_library_init();
    const std::string path = clip(*kind, *size);
    if (path.empty())
        state.SkipWithError("ffmpeg could not make the clip");
    else
        run_reader(state, path, static_cast<uint32_t>(frames_of(*kind, *size)), size->fetches, p);
    avi_library_exit();
}

void BM_ClipAccess(benchmark::State& state, const Kind* kind, const Size* size, Pattern p) {
    av_log_set_level(AV_LOG_QUIET);
    avi_library_init();
    const std::string path = clip(*kind, *size);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
    } else {
        run_patterns(state, path, static_cast<uint32_t>(frames_of(*kind, *size)), size->fetches, p);
    }
    avi_library_exit();
}

void BM_OneClip(benchmark::State& state, const std::string* path, Pattern p) {
    av_log_set_level(AV_LOG_QUIET);
    avi_library_init();
    AviClip c;
    if (avi_clip_open(path->c_str(), &c) != 0 || c.length < 2) {
        state.SkipWithError("the clip does not open");
    } else {
        const uint32_t length = c.length;
        avi_clip_close(&c);
        // As many fetches as the 320x240 rows make, at most one a frame backward.
        if (p == LATER_BACK_5 || p == LATER_BACK_1 || p == LATER_SCRATCH)
            run_reader(state, *path, length, 120, p);
        else
            run_patterns(state, *path, length, 120, p);
    }
    avi_library_exit();
}

void register_rows(const std::string* one_clip) {
    auto add = [](const std::string& name, auto&& run, int passes = 3) {
        benchmark::RegisterBenchmark(name.c_str(), run)
            ->Iterations(passes)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    if (one_clip) {
        const std::string name = std::filesystem::path(*one_clip).filename().string();
        for (Pattern p : {BACKWARD, RANDOM, SCRATCH, LATER_BACK_5, LATER_BACK_1, LATER_SCRATCH})
            add("ClipAccess/" + name + "/" + PATTERN_NAMES[p],
                [one_clip, p](benchmark::State& state) { BM_OneClip(state, one_clip, p); });
        return;
    }
    for (const Size& size : SIZES)
        for (const Kind& kind : KINDS) {
            if (&size != &SIZES[0] && !kind.large) continue;
            for (Pattern p : {BACKWARD, RANDOM, SCRATCH})
                add(std::string("ClipAccess/") + kind.name + "/" + size.name + "/" + PATTERN_NAMES[p],
                    [k = &kind, s = &size, p](benchmark::State& state) { BM_ClipAccess(state, k, s, p); });
        }
    for (const Kind& kind : GROUP_KINDS)
        for (const Size& size : GROUP_SIZES)
            for (Pattern p : {BACKWARD, SCRATCH, LATER_BACK_5, LATER_BACK_1, LATER_SCRATCH})
                add(std::string("ClipGroups/") + kind.name + "/" + size.name + "/" + PATTERN_NAMES[p],
                    [k = &kind, s = &size, p](benchmark::State& state) { BM_ClipGroups(state, k, s, p); }, 5);
}

}  // namespace

// `--clip=PATH` (taken out before the benchmark library reads the rest): that clip's rows alone.
int main(int argc, char** argv) {
    static std::string one_clip;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg.rfind("--clip=", 0) == 0)
            one_clip = arg.substr(7);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (!one_clip.empty()) one_clip = std::filesystem::absolute(one_clip).string();
    register_rows(one_clip.empty() ? nullptr : &one_clip);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
