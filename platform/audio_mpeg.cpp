// MP3 streams read through the MPEG decoder itself. libsndfile takes the decoder's length once,
// at open, and never reads past it; for an MP3 without a Xing/Info frame that length is an
// estimate from the first frame's bitrate, so a variable-rate file would stop part way, and a
// Xing frame gives the length of its own part only when files were joined. Here the frames are
// counted (headers only) by audio_mpeg_count_frames, on a thread of the caller's choosing.
#include <mpg123.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/audio_internal.h"

struct AudioMpegReader {
    mpg123_handle* decoder = nullptr;
    int fd = -1;
    int channels = 0;
};

namespace {
constexpr long SEARCH_BYTES = 1 << 18;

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
        audio_mpeg_close(r);
        return nullptr;
    }
    // The output format is fixed by now: samples of another kind would be read as floats.
    if (encoding != MPG123_ENC_FLOAT_32) {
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
    r->channels = channels;
    format.rate = static_cast<int>(rate);
    format.channels = channels;
    format.frames = length;
    return r;
}

int64_t audio_mpeg_read(AudioMpegReader* reader, float* out, int64_t frames) {
    const size_t frame_bytes = sizeof(float) * static_cast<size_t>(reader->channels);
    size_t done = 0;
    const size_t want = static_cast<size_t>(frames) * frame_bytes;
    while (done < want) {
        size_t got = 0;
        const int result =
            mpg123_read(reader->decoder, reinterpret_cast<unsigned char*>(out) + done, want - done, &got);
        done += got;
        // The end, a broken frame the decoder cannot step over, or a change of format
        // midway: the sound ends there.
        if (result != MPG123_OK || got == 0) break;
    }
    return static_cast<int64_t>(done / frame_bytes);
}

int64_t audio_mpeg_count_frames(int fd, bool search) {
    int error = MPG123_OK;
    mpg123_handle* decoder = new_decoder(search, error);
    int64_t frames = -1;
    if (decoder && mpg123_open_fd(decoder, fd) == MPG123_OK && mpg123_scan(decoder) == MPG123_OK) {
        frames = mpg123_length(decoder);
    }
    if (decoder) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
    ::close(fd);
    return frames;
}

bool audio_mpeg_seek(AudioMpegReader* reader, int64_t frame) {
    return mpg123_seek(reader->decoder, static_cast<off_t>(frame), SEEK_SET) >= 0;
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
