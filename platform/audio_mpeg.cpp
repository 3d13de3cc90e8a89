// MP3 streams read through the MPEG decoder itself. libsndfile takes the decoder's length once,
// at open, and never reads past it; for an MP3 without a Xing/Info frame that length is an
// estimate from the first frame's bitrate, so a variable-rate file would stop part way, and a
// Xing frame gives the length of its own part only when files were joined. Here the frames are
// counted (headers only) by audio_mpeg_count, on a thread of the caller's choosing, and the
// reader takes what the count found.
// Files joined end to end may change rate or channels at a part's first frame: every part plays
// at the first one's rate, as two channels, as the links of a chained Ogg file do.
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_internal.h"

namespace {
constexpr long SEARCH_BYTES = 1 << 18;
constexpr int DECODE_CHUNK = 4096;  // frames decoded at a time
// The parts a file may have (each some 64 bytes): one that changes format at every frame
// ends where this many did.
constexpr size_t MAX_PARTS = 1 << 16;

// A run of frames of one format: a part of MP3s joined end to end. The first ends where its
// Xing frame's count does, the decoder cutting its padding there; a later part of the format
// of the one before goes on in it, nothing cut.
struct MpegPart {
    int64_t first_frame = 0;  // the decoder's number of its first frame
    int rate = 0;
    int channels = 0;
    int frame_samples = 0;   // samples of one frame
    int64_t frames = 0;      // frames in it, as far as walked
    int64_t native = 0;      // its samples at its own rate, as far as walked
    int64_t out_start = 0;   // the reader's frames before it
    int64_t out_frames = 0;  // its at the reader's rate, as far as walked
};

// The parts as far as a walk of the frames' headers went.
struct MpegParts {
    std::vector<MpegPart> parts;
    int64_t next_frame = 0;     // where the walk goes on
    bool ended = false;         // it met the decoder's end
    int64_t delay = 0;          // the first part's samples the decoder cuts from its start
    int64_t padding = 0;        // and from its end
    int64_t first_frames = -1;  // the first part's frames its Xing frame gives, with the delay known

    int64_t out_frames() const {
        return parts.empty() ? 0 : parts.back().out_start + parts.back().out_frames;
    }
};

std::string decoder_reason(mpg123_handle* decoder, int error) {
    const char* text = decoder ? mpg123_strerror(decoder) : mpg123_plain_strerror(error);
    std::string reason = text && *text ? text : "the MP3 decoder gives no reason";
    if (reason.back() == '.') reason.pop_back();
    return reason;
}

// A decoder set up as every reader of the file uses it: float samples at the file's own rate,
// the encoder's delay and padding cut where the file tells them, and a file joined after the
// first played on (its own Xing frame decodes as one frame of silence). With `search`, other
// bytes before the first frame are looked through as far as a large ID3v2 picture or a block
// of padding reaches.
mpg123_handle* new_decoder(bool search, int& error) {
    static std::once_flag started;
    std::call_once(started, [] { mpg123_init(); });
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (!decoder) return nullptr;
    mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE | MPG123_NO_FRANKENSTEIN, 0.0);
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0.0);
    if (search) mpg123_param(decoder, MPG123_RESYNC_LIMIT, SEARCH_BYTES, 0.0);
    return decoder;
}

// The part's samples and the reader's frames of them at `out_rate`. The decoder cuts the first
// part's encoder delay from its start and its padding once the part ends (`complete`).
void settle(MpegParts& w, size_t index, bool complete, int out_rate) {
    MpegPart& p = w.parts[index];
    int64_t cut = 0;
    if (index == 0) cut = w.delay + (complete ? w.padding : 0);
    p.native = std::max<int64_t>(0, p.frames * p.frame_samples - cut);
    p.out_frames = (p.native * out_rate + p.rate - 1) / p.rate;
}

// Walks the frames' headers (the decoder's position moves) from where the last walk ended
// until the parts reach the reader's frame `until` (-1: the file's end).
void walk(mpg123_handle* decoder, MpegParts& w, int64_t until) {
    if (w.ended || (until >= 0 && w.out_frames() > until)) return;
    // After a seek to the first frame the decoder hands over the second (it reads the first to
    // start): frames are counted by their numbers, not by the calls.
    if (mpg123_seek_frame(decoder, static_cast<off_t>(w.next_frame), SEEK_SET) < 0) w.ended = true;
    while (!w.ended && (until < 0 || w.out_frames() <= until)) {
        const int result = mpg123_framebyframe_next(decoder);
        mpg123_frameinfo info{};
        const int64_t frame = mpg123_tellframe(decoder);
        if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) ||
            mpg123_info(decoder, &info) != MPG123_OK || info.rate <= 0 || frame < w.next_frame) {
            w.ended = true;
            break;
        }
        const int channels = info.mode == MPG123_M_MONO ? 1 : 2;
        const int samples = info.layer == 1                                 ? 384
                            : info.layer == 3 && info.version != MPG123_1_0 ? 576
                                                                            : 1152;
        const int rate = static_cast<int>(info.rate);
        const int64_t skipped = frame - w.next_frame;
        if (w.parts.empty()) {
            // What the LAME tag gives (layer III only), read with the first frame.
            long delay = -1;
            long padding = -1;
            mpg123_getstate(decoder, MPG123_ENC_DELAY, &delay, nullptr);
            mpg123_getstate(decoder, MPG123_ENC_PADDING, &padding, nullptr);
            if (delay >= 0 && padding >= 0) {
                w.delay = delay;
                w.padding = padding;
                w.first_frames = mpg123_framelength(decoder);
            }
            w.parts.push_back(MpegPart{w.next_frame, rate, channels, samples, skipped + 1, 0, 0, 0});
        } else if (MpegPart& last = w.parts.back(); last.rate != rate || last.channels != channels ||
                                                    last.frame_samples != samples ||
                                                    (w.parts.size() == 1 && frame == w.first_frames)) {
            last.frames += skipped;
            settle(w, w.parts.size() - 1, true, w.parts[0].rate);
            if (w.parts.size() == MAX_PARTS) {
                w.ended = true;
                break;
            }
            w.parts.push_back(MpegPart{frame, rate, channels, samples, 1, 0, w.out_frames(), 0});
        } else {
            last.frames += skipped + 1;
        }
        settle(w, w.parts.size() - 1, false, w.parts[0].rate);
        w.next_frame = frame + 1;
    }
    if (w.ended && !w.parts.empty()) settle(w, w.parts.size() - 1, true, w.parts[0].rate);
}
}  // namespace

struct AudioMpegReader {
    mpg123_handle* decoder = nullptr;
    int fd = -1;
    int rate = 0;            // the first part's, at which every part plays
    MpegParts parts;         // found by walks as far as seeks needed them
    int channels = 0;        // the decoder's samples a frame as it gives them now
    AudioPart part;          // the part that plays
    bool fresh = true;       // nothing decoded since the part began or a seek
    bool next_part = false;  // the decoder's format changed: the part ends where its queue does
    bool ended = false;      // the decoder gave a format that does not read: the sound ends
    int next_rate = 0;
    std::vector<float> scratch;
    AudioPartResamplers resamplers;  // for parts at other rates than the first's
};

namespace {
// Decodes the next block of the part that plays onto its queue; false at its end.
bool fetch(AudioMpegReader* r) {
    if (r->next_part || r->ended) return false;
    for (;;) {
        size_t got = 0;
        const int result = mpg123_read(r->decoder, reinterpret_cast<unsigned char*>(r->scratch.data()),
                                       r->scratch.size() * sizeof(float), &got);
        const size_t frames = got / (sizeof(float) * static_cast<size_t>(r->channels));
        std::vector<float>& queue = r->part.queue;
        const size_t at = queue.size();
        queue.resize(at + 2 * frames);
        for (size_t i = 0; i < frames; ++i) {
            const float* in = r->scratch.data() + i * static_cast<size_t>(r->channels);
            queue[at + 2 * i] = in[0];
            queue[at + 2 * i + 1] = in[r->channels - 1];
        }
        if (frames > 0) r->fresh = false;
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(r->decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
                rate > AUDIO_MAX_FILE_RATE || channels < 1 || channels > 2 ||
                encoding != MPG123_ENC_FLOAT_32) {
                r->ended = true;  // a format that does not read: the sound ends there
                return frames > 0;
            }
            r->channels = channels;
            if (r->fresh) {
                r->part.rate = static_cast<int>(rate);  // a seek's landing: the part it found
                if (frames == 0) continue;
            } else {
                r->next_part = true;
                r->next_rate = static_cast<int>(rate);
            }
            return frames > 0;
        }
        // The end, or a broken frame the decoder cannot step over: the sound ends there.
        return result == MPG123_OK && frames > 0;
    }
}
}  // namespace

AudioMpegReader* audio_mpeg_open(int fd, AudioStreamFormat& format, std::string& reason, bool search) {
    int error = MPG123_OK;
    auto* r = new AudioMpegReader;
    r->fd = fd;
    r->decoder = new_decoder(search, error);
    if (!r->decoder) {
        reason = decoder_reason(nullptr, error);
        audio_mpeg_close(r);
        return nullptr;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_open_fd(r->decoder, fd) != MPG123_OK ||
        mpg123_getformat(r->decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0) {
        reason = decoder_reason(r->decoder, MPG123_OK);
        if (search) {
            // Bytes of no sound format, where the decoder found no frame either: past the
            // search a frame may yet come.
            struct stat st {};
            const bool beyond = fstat(fd, &st) == 0 && st.st_size > SEARCH_BYTES;
            reason = beyond ? "Format not recognised: no MP3 frame starts in its first " +
                                  std::to_string(SEARCH_BYTES / 1024) + " KiB"
                            : "Format not recognised";
        }
        audio_mpeg_close(r);
        return nullptr;
    }
    // The output format is fixed by now: samples of another kind would be read as floats.
    if (encoding != MPG123_ENC_FLOAT_32 || channels > 2) {
        reason = "the MP3 decoder gives no float samples";
        audio_mpeg_close(r);
        return nullptr;
    }
    // The Xing/Info frame's length, or a guess from the first frame's bitrate: what the frames
    // count to comes later.
    const off_t length = mpg123_length(r->decoder);
    if (length < 0) {
        reason = "the MP3 decoder finds no length";
        audio_mpeg_close(r);
        return nullptr;
    }
    r->rate = static_cast<int>(rate);
    r->channels = channels;
    r->part.rate = r->rate;
    r->scratch.resize(2 * DECODE_CHUNK);
    // Room for the most the part's queue holds, so that the mix's decoding allocates nothing:
    // what its trim keeps (under 4,096 frames) and a read's frames (a mono read fills the scratch).
    r->part.queue.reserve(2 * 4 * DECODE_CHUNK);
    format.rate = r->rate;
    format.channels = 2;
    format.frames = length;
    return r;
}

int64_t audio_mpeg_read(AudioMpegReader* r, float* out, int64_t frames) {
    int64_t done = 0;
    while (done < frames) {
        done += audio_part_read(r->part, r->resamplers, r->rate, out + 2 * done, frames - done,
                                [r] { return fetch(r); });
        if (done == frames || !r->next_part) break;
        // The next part from its first frame, at its own rate.
        audio_part_begin(r->part, AudioPart{r->next_rate, -1, -1, 0, {}, 0, {}});
        r->next_part = false;
    }
    return done;
}

// What a count found: the parts to the file's end and the decoder's index of where its frames
// lie, which a reader takes so that a seek reads a few headers, not every one before it.
struct AudioMpegCount {
    MpegParts parts;
    std::vector<off_t> index;
    off_t step = 0;
    AudioPartResamplers resamplers;  // for the parts at other rates than the first's
};

std::shared_ptr<AudioMpegCount> audio_mpeg_count(int fd, bool search) {
    int error = MPG123_OK;
    mpg123_handle* decoder = new_decoder(search, error);
    std::shared_ptr<AudioMpegCount> count;
    if (decoder && mpg123_open_fd(decoder, fd) == MPG123_OK) {
        MpegParts parts;
        walk(decoder, parts, -1);
        if (!parts.parts.empty()) {
            count = std::make_shared<AudioMpegCount>();
            // Their filters are made here, on the count's thread, rather than as they begin to play.
            std::vector<int> rates;
            for (const MpegPart& part : parts.parts) rates.push_back(part.rate);
            audio_part_resamplers_open(count->resamplers, rates, parts.parts[0].rate);
            count->parts = std::move(parts);
            off_t* offsets = nullptr;
            size_t fill = 0;
            if (mpg123_index(decoder, &offsets, &count->step, &fill) == MPG123_OK && offsets)
                count->index.assign(offsets, offsets + fill);
        }
    }
    if (decoder) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
    ::close(fd);
    return count;
}

int64_t audio_mpeg_count_frames(const AudioMpegCount* count) {
    return count ? count->parts.out_frames() : -1;
}

void audio_mpeg_take_count(AudioMpegReader* r, AudioMpegCount& count) {
    audio_part_resamplers_take(r->resamplers, count.resamplers);
    // Both decoders number the same file's frames alike: the count's index serves the reader's.
    if (r->parts.ended || count.step <= 0 || count.index.empty()) return;
    if (mpg123_set_index(r->decoder, count.index.data(), count.step, count.index.size()) != MPG123_OK) return;
    r->parts = std::move(count.parts);
}

bool audio_mpeg_seek(AudioMpegReader* r, int64_t frame) {
    if (frame < 0) return false;
    // The parts as far as the place: the walk reads the headers a seek of the decoder would.
    walk(r->decoder, r->parts, frame);
    const std::vector<MpegPart>& parts = r->parts.parts;
    size_t index = 0;
    while (index + 1 < parts.size() && frame >= parts[index + 1].out_start) ++index;
    if (parts.empty() || frame >= parts[index].out_start + parts[index].out_frames) return false;
    const MpegPart& p = parts[index];
    const int64_t in_part = frame - p.out_start;
    const int64_t native = in_part * p.rate / r->rate;
    int64_t from = native;
    if (index == 0) {
        // The decoder counts samples in frames of the format it last read: from the first
        // frame on, its own count places the encoder's delay.
        if (mpg123_seek_frame(r->decoder, 0, SEEK_SET) < 0) return false;
        if (mpg123_seek(r->decoder, static_cast<off_t>(native), SEEK_SET) < 0) return false;
    } else {
        // A part at another rate from a frame earlier: its resampler takes in the frames
        // before the place too.
        const int64_t within = std::max<int64_t>(0, native / p.frame_samples - (p.rate != r->rate ? 1 : 0));
        if (mpg123_seek_frame(r->decoder, static_cast<off_t>(p.first_frame + within), SEEK_SET) < 0)
            return false;
        from = within * p.frame_samples;
    }
    audio_part_begin(r->part, AudioPart{p.rate, -1, -1, in_part, {}, from, {}});
    // The format the decoder told last, which its samples keep until it tells another: a walk
    // may have told one of a later part.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(r->decoder, &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        channels > 2)
        return false;
    r->channels = channels;
    r->fresh = true;
    r->next_part = false;
    r->ended = false;
    return true;
}

void audio_mpeg_close(AudioMpegReader* reader) {
    if (!reader) return;
    if (reader->decoder) {
        mpg123_close(reader->decoder);
        mpg123_delete(reader->decoder);
    }
    if (reader->fd >= 0) ::close(reader->fd);
    delete reader;
}
