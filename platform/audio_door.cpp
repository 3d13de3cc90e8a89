// The door through which libsndfile reads a WAV, W64 or AIFF file: a virtual file of the
// header the engine wrote (audio_container_find) and the sound's bytes behind it, read from
// the file as the library asks for them. No other byte of the file reaches the library.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/audio_internal.h"

struct AudioSoundSource {
    int fd = -1;
    std::vector<unsigned char> head;  // the header the engine wrote
    int64_t sound_at = 0;             // the sound's first byte in the file
    int64_t sound_bytes = 0;          // the sound's bytes, read after the head
    sf_count_t position = 0;          // in the virtual file
    sf_count_t length() const { return static_cast<sf_count_t>(head.size()) + sound_bytes; }
};

namespace {
sf_count_t source_length(void* user) {
    return static_cast<AudioSoundSource*>(user)->length();
}

sf_count_t source_seek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<AudioSoundSource*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = s->position + offset;
    if (whence == SEEK_END) to = s->length() + offset;
    if (to < 0) return -1;
    s->position = to;
    return to;
}

sf_count_t source_read(void* buffer, sf_count_t count, void* user) {
    auto* s = static_cast<AudioSoundSource*>(user);
    auto* out = static_cast<unsigned char*>(buffer);
    const auto head_size = static_cast<sf_count_t>(s->head.size());
    count = std::max<sf_count_t>(0, std::min(count, s->length() - s->position));
    sf_count_t done = 0;
    if (s->position < head_size && count > 0) {
        const sf_count_t n = std::min(count, head_size - s->position);
        std::memcpy(out, s->head.data() + s->position, static_cast<size_t>(n));
        done = n;
        s->position += n;
    }
    while (done < count) {
        const ssize_t got = pread(s->fd, out + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(s->sound_at + (s->position - head_size)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
        s->position += got;
    }
    return done;
}

sf_count_t source_write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t source_tell(void* user) {
    return static_cast<AudioSoundSource*>(user)->position;
}

// What a format's samples are, for the line that refuses a file the library misreads.
const char* subtype_name(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_U8: return "8-bit integer";
        case SF_FORMAT_PCM_16: return "16-bit integer";
        case SF_FORMAT_PCM_24: return "24-bit integer";
        case SF_FORMAT_PCM_32: return "32-bit integer";
        case SF_FORMAT_FLOAT: return "32-bit float";
        case SF_FORMAT_DOUBLE: return "64-bit float";
        case SF_FORMAT_ALAW: return "A-law";
        case SF_FORMAT_ULAW: return "mu-law";
        case SF_FORMAT_IMA_ADPCM: return "IMA ADPCM";
        case SF_FORMAT_MS_ADPCM: return "MS ADPCM";
        default: return "other";
    }
}
}  // namespace

SNDFILE* audio_open_wrapped(int fd, const AudioContainer& found, SF_INFO& info, AudioSoundSource*& source,
                            std::string& reason) {
    auto* s = new AudioSoundSource;
    s->fd = fd;
    s->head = found.head;
    s->sound_at = found.sound_at;
    s->sound_bytes = found.sound_bytes;
    SF_VIRTUAL_IO io{source_length, source_seek, source_read, source_write, source_tell};
    SF_INFO opened{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &opened, s);
    if (!file) {
        // The library's own words name no form: the engine's line says what it was given.
        reason = found.unread;
        audio_sound_source_free(s);
        return nullptr;
    }
    // A loud misread is worse than a refusal: the samples are read as the format chunk says.
    if (found.subtype != 0 && (opened.format & SF_FORMAT_SUBMASK) != found.subtype) {
        reason = std::string("a ") + found.form + " file whose format chunk gives " +
                 subtype_name(found.subtype) + " samples, which the decoder reads as " +
                 subtype_name(opened.format & SF_FORMAT_SUBMASK) + " ones";
        sf_close(file);
        audio_sound_source_free(s);
        return nullptr;
    }
    info = opened;
    source = s;
    return file;
}

void audio_sound_source_free(AudioSoundSource* source) {
    if (!source) return;
    close(source->fd);
    delete source;
}
