// Reading a WAV whose data chunk size was never written (a streaming writer leaves 0 there):
// libsndfile takes the 0 as the length, so the file is opened again through a view of it whose
// size field says how many bytes follow the header, as other players read such files.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/file_open.h"

struct AudioSoundSource {
    int fd = -1;
    sf_count_t length = 0;         // bytes in the file
    sf_count_t position = 0;
    std::vector<unsigned char> head;  // the file's first bytes, size fields mended
};

namespace {
constexpr size_t HEADER_LIMIT = 1 << 16;  // bytes searched for the data chunk

uint32_t le32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void put_le32(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

sf_count_t source_length(void* user) { return static_cast<AudioSoundSource*>(user)->length; }

sf_count_t source_seek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<AudioSoundSource*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = s->position + offset;
    if (whence == SEEK_END) to = s->length + offset;
    if (to < 0) return -1;
    s->position = to;
    return to;
}

sf_count_t source_read(void* buffer, sf_count_t count, void* user) {
    auto* s = static_cast<AudioSoundSource*>(user);
    auto* out = static_cast<unsigned char*>(buffer);
    sf_count_t done = 0;
    const auto head_size = static_cast<sf_count_t>(s->head.size());
    if (s->position < head_size && count > 0) {
        const sf_count_t n = std::min(count, head_size - s->position);
        std::memcpy(out, s->head.data() + s->position, static_cast<size_t>(n));
        done = n;
        s->position += n;
    }
    while (done < count) {
        const ssize_t got = pread(s->fd, out + done, static_cast<size_t>(count - done), s->position);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
        s->position += got;
    }
    return done;
}

sf_count_t source_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t source_tell(void* user) { return static_cast<AudioSoundSource*>(user)->position; }

// The offset of the size field of the data chunk when it holds 0 and bytes follow it; 0 when
// the head is not such a WAV.
size_t unsized_data_field(const std::vector<unsigned char>& head, sf_count_t file_length) {
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        return 0;
    }
    size_t at = 12;
    while (at + 8 <= head.size()) {
        const uint32_t size = le32(head.data() + at + 4);
        if (std::memcmp(head.data() + at, "data", 4) == 0) {
            return size == 0 && file_length > static_cast<sf_count_t>(at + 8) ? at + 4 : 0;
        }
        // In 64 bits: a size near 4 GiB must not wrap the step to 0 and walk in place.
        at += 8 + size_t{size} + (size & 1);
    }
    return 0;
}
}  // namespace

SNDFILE* audio_open_unsized_wav(const char* path, SF_INFO& info, AudioSoundSource*& source) {
    FileOpenError quiet;  // the first open already said why a name is refused
    const int fd = file_read_open(path, &quiet);
    if (fd < 0) return nullptr;
    struct stat st {};
    auto* s = new AudioSoundSource;
    s->fd = fd;
    if (fstat(fd, &st) == 0) {
        s->length = st.st_size;
        s->head.resize(static_cast<size_t>(std::min<sf_count_t>(s->length, HEADER_LIMIT)));
        const ssize_t got = pread(fd, s->head.data(), s->head.size(), 0);
        s->head.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (const size_t field = unsized_data_field(s->head, s->length)) {
            const sf_count_t data_bytes = std::min<sf_count_t>(s->length - static_cast<sf_count_t>(field + 4), 0xFFFFFFF0);
            put_le32(s->head.data() + field, static_cast<uint32_t>(data_bytes));
            // The RIFF size was left unwritten with it (0 or the header's own size).
            const sf_count_t riff = std::min<sf_count_t>(s->length - 8, 0xFFFFFFF0);
            if (le32(s->head.data() + 4) < riff) put_le32(s->head.data() + 4, static_cast<uint32_t>(riff));
            s->head.resize(field + 4);
            if (!audio_container_damage(fd, s->head).empty()) {
                audio_sound_source_free(s);
                return nullptr;
            }
            SF_VIRTUAL_IO io{source_length, source_seek, source_read, source_write, source_tell};
            SF_INFO reopened{};
            if (SNDFILE* file = sf_open_virtual(&io, SFM_READ, &reopened, s)) {
                info = reopened;
                source = s;
                return file;
            }
        }
    }
    audio_sound_source_free(s);
    return nullptr;
}

void audio_sound_source_free(AudioSoundSource* source) {
    if (!source) return;
    close(source->fd);
    delete source;
}
