// Ogg Vorbis and Ogg Opus read through their own libraries rather than libsndfile, which reads
// only the first link of a chained file and, for a file that was cut short, announces a length
// it never reaches. Here every link plays in turn, each resampled to the first link's rate, and
// the length is the last granule position of each link, as the libraries find it by searching.
// The links are found from the pages that begin a stream, and each is read by a decoder of its
// own over its bytes: files joined with `cat` often share a serial number (the encoders draw it
// from the clock's second), which the libraries' own chaining takes for one damaged stream.
// The output is always the file's front left and front right: Vorbis and Opus put the centre
// second from 3 channels on.
#include <opus/opusfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_internal.h"

namespace {
// One link of a chain, its frames counted at its own rate (native) and at the reader's.
struct Link {
    int64_t begin = 0;  // its bytes in the file
    int64_t end = 0;
    bool opus = false;
    int rate = 0;
    int channels = 0;
    int64_t native_frames = 0;
    int64_t out_start = 0;
    int64_t out_frames = 0;
};

// Front left and front right of the channel order Vorbis defines for 1 to 8 channels (Opus's
// mapping families 0 and 1 use the same); other counts have no order: the first two.
void front_pair(int channels, bool ordered, int& left, int& right) {
    left = 0;
    right = channels >= 2 ? 1 : 0;
    if (ordered && (channels == 3 || channels >= 5) && channels <= 8) right = 2;
}

constexpr int DECODE_CHUNK = 4096;
// The Opus decoder after a seek differs from the straight decode by up to a few percent of
// full scale for some 100 ms beyond its own pre-roll; 0.3 s earlier it has come within 1e-5.
constexpr int64_t OPUS_SEEK_PREROLL = 14400;

// A decoder of one link, reading only the link's bytes.
struct LinkDecoder {
    int fd = -1;
    int64_t begin = 0;
    int64_t size = 0;
    int64_t offset = 0;  // the library's read position, from `begin`
    bool opus = false;
    OggVorbis_File vorbis{};
    bool vorbis_open = false;
    OggOpusFile* opus_file = nullptr;

    LinkDecoder() = default;
    LinkDecoder(const LinkDecoder&) = delete;
    LinkDecoder& operator=(const LinkDecoder&) = delete;
    ~LinkDecoder() {
        if (vorbis_open) ov_clear(&vorbis);
        if (opus_file) op_free(opus_file);
    }
};

size_t read_bytes(LinkDecoder* d, void* buffer, size_t bytes) {
    size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    bytes = static_cast<size_t>(std::clamp<int64_t>(d->size - d->offset, 0, static_cast<int64_t>(bytes)));
    while (done < bytes) {
        const ssize_t got = pread(d->fd, out + done, bytes - done, static_cast<off_t>(d->begin + d->offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        d->offset += got;
    }
    return done;
}

int seek_bytes(LinkDecoder* d, int64_t offset, int whence) {
    int64_t to = offset;
    if (whence == SEEK_CUR) to = d->offset + offset;
    if (whence == SEEK_END) to = d->size + offset;
    if (to < 0) return -1;
    d->offset = to;
    return 0;
}

size_t vorbis_read(void* buffer, size_t size, size_t count, void* user) {
    if (size == 0) return 0;
    return read_bytes(static_cast<LinkDecoder*>(user), buffer, size * count) / size;
}
int vorbis_seek(void* user, ogg_int64_t offset, int whence) {
    return seek_bytes(static_cast<LinkDecoder*>(user), offset, whence);
}
long vorbis_tell(void* user) {
    return static_cast<long>(static_cast<LinkDecoder*>(user)->offset);
}

int opus_read(void* user, unsigned char* buffer, int bytes) {
    return static_cast<int>(read_bytes(static_cast<LinkDecoder*>(user), buffer, static_cast<size_t>(bytes)));
}
int opus_seek(void* user, opus_int64 offset, int whence) {
    return seek_bytes(static_cast<LinkDecoder*>(user), offset, whence);
}
opus_int64 opus_tell(void* user) {
    return static_cast<LinkDecoder*>(user)->offset;
}

// What the first packet of the page at `at` says it holds: the codec's name, or "".
std::string codec_at(int fd, int64_t at) {
    unsigned char page[27 + 255 + 16] = {};
    const ssize_t got = pread(fd, page, sizeof page, static_cast<off_t>(at));
    if (got < 28 || std::memcmp(page, "OggS", 4) != 0) return "";
    const size_t data = 27 + size_t{page[26]};
    if (static_cast<size_t>(got) < data + 8) return "";
    const unsigned char* p = page + data;
    if (std::memcmp(p, "\x01vorbis", 7) == 0) return "Vorbis";
    if (std::memcmp(p, "OpusHead", 8) == 0) return "Opus";
    if (std::memcmp(p,
                    "\x7f"
                    "FLAC",
                    5) == 0)
        return "FLAC";
    if (std::memcmp(p, "Speex   ", 8) == 0) return "Speex";
    if (std::memcmp(p, "\x80theora", 7) == 0) return "Theora";
    return "";
}

// The channel count an Opus identification header at `at` names (it starts the page's first
// packet), or 0.
int opus_channels_at(int fd, int64_t at) {
    unsigned char page[27 + 255 + 10] = {};
    const ssize_t got = pread(fd, page, sizeof page, static_cast<off_t>(at));
    if (got < 27) return 0;
    const size_t data = 27 + size_t{page[26]};
    if (static_cast<size_t>(got) < data + 10 || std::memcmp(page + data, "OpusHead", 8) != 0) return 0;
    return page[data + 9];
}

// The offsets where links begin: a page that begins a stream after one that does not. The
// walk reads each page's header (a 10-minute file has some 2,000) and ends where the pages do.
std::vector<int64_t> link_starts(int fd, int64_t start, int64_t size) {
    std::vector<int64_t> starts{start};
    int64_t at = start;
    bool previous_begins = true;
    unsigned char head[27 + 255];
    while (at + 27 <= size) {
        const ssize_t got = pread(fd, head, sizeof head, static_cast<off_t>(at));
        if (got < 27 || std::memcmp(head, "OggS", 4) != 0) break;
        const size_t segments = head[26];
        if (static_cast<size_t>(got) < 27 + segments) break;
        int64_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += head[27 + i];
        const bool begins = (head[5] & 2) != 0;
        if (begins && !previous_begins) starts.push_back(at);
        previous_begins = begins;
        at += 27 + static_cast<int64_t>(segments) + body;
    }
    return starts;
}

// Opens a decoder over the link's bytes; null when its headers do not read, with `error` the
// library's code when it gives one.
std::unique_ptr<LinkDecoder> open_decoder(int fd, const Link& link, int* error = nullptr) {
    auto d = std::make_unique<LinkDecoder>();
    d->fd = fd;
    d->begin = link.begin;
    d->size = link.end - link.begin;
    d->opus = link.opus;
    if (d->opus) {
        const OpusFileCallbacks io{opus_read, opus_seek, opus_tell, nullptr};
        int code = 0;
        d->opus_file = op_open_callbacks(d.get(), &io, nullptr, 0, &code);
        if (error) *error = code;
        if (!d->opus_file) return nullptr;
    } else {
        const ov_callbacks io{vorbis_read, vorbis_seek, nullptr, vorbis_tell};
        const int code = ov_open_callbacks(d.get(), &d->vorbis, nullptr, 0, io);
        if (error) *error = code;
        if (code != 0) return nullptr;
        d->vorbis_open = true;
    }
    return d;
}

// The link's rate, channels and frames from its decoder; false when it gives no length.
bool measure(LinkDecoder& d, Link& link) {
    if (d.opus) {
        const OpusHead* head = op_head(d.opus_file, -1);
        link.rate = 48000;  // Opus decodes at 48 kHz whatever rate the file names
        link.channels = head ? head->channel_count : 0;
        link.native_frames = head ? op_pcm_total(d.opus_file, -1) : -1;
    } else {
        const vorbis_info* info = ov_info(&d.vorbis, -1);
        // Checked before it narrows: a wild rate must not wrap into the range that plays.
        link.rate = info && info->rate >= AUDIO_MIN_FILE_RATE && info->rate <= AUDIO_MAX_FILE_RATE
                        ? static_cast<int>(info->rate)
                        : 0;
        link.channels = info ? info->channels : 0;
        link.native_frames = info ? ov_pcm_total(&d.vorbis, -1) : -1;
    }
    return link.native_frames >= 0 && link.native_frames <= AUDIO_MAX_FILE_FRAMES && link.rate > 0 &&
           link.rate <= AUDIO_MAX_FILE_RATE && link.channels > 0;
}
}  // namespace

struct AudioOggReader {
    int fd = -1;
    int rate = 0;
    std::vector<Link> links;
    std::unique_ptr<LinkDecoder> decoder;  // the decoder of link `decoder_link`
    size_t decoder_link = 0;
    std::vector<float> opus_scratch;
    size_t link = 0;                 // the link that plays
    AudioPart part;                  // its frames as they play
    AudioPartResamplers resamplers;  // for links at other rates than the first's
};

namespace {
// Makes link `index` play from its native frame `from` (a frame `out_in_link` of the reader's).
bool enter_link(AudioOggReader* r, size_t index, int64_t from, int64_t out_in_link) {
    r->link = index;
    if (index >= r->links.size()) return true;
    const Link& link = r->links[index];
    audio_part_begin(r->part,
                     AudioPart{link.rate, link.native_frames, link.out_frames, out_in_link, {}, from, {}});
    const bool fresh = !r->decoder || r->decoder_link != index;
    if (fresh) {
        r->decoder = open_decoder(r->fd, r->links[index]);
        r->decoder_link = index;
        if (!r->decoder) return false;
    }
    if (fresh && from == 0) return true;
    LinkDecoder& d = *r->decoder;
    return (d.opus ? op_pcm_seek(d.opus_file, from) : ov_pcm_seek(&d.vorbis, from)) == 0;
}

// Decodes the next block of the link that plays onto the queue; false at the link's end.
bool fetch(AudioOggReader* r) {
    if (!r->decoder || r->decoder_link != r->link) return false;
    LinkDecoder& d = *r->decoder;
    for (;;) {
        int index = -1;
        long frames = 0;
        int channels = 0;
        bool ordered = true;
        float** pcm = nullptr;
        if (d.opus) {
            frames = op_read_float(d.opus_file, r->opus_scratch.data(),
                                   static_cast<int>(r->opus_scratch.size()), &index);
            const OpusHead* head = op_head(d.opus_file, index);
            channels = head ? head->channel_count : 0;
            ordered = head && head->mapping_family <= 1;
        } else {
            frames = ov_read_float(&d.vorbis, &pcm, DECODE_CHUNK, &index);
            const vorbis_info* info = ov_info(&d.vorbis, index);
            channels = info ? info->channels : 0;
        }
        if (frames == OP_HOLE || frames == OV_HOLE) continue;  // a gap: the decoder goes on after it
        if (frames <= 0 || channels <= 0) return false;
        int left = 0;
        int right = 0;
        front_pair(channels, ordered, left, right);
        std::vector<float>& queue = r->part.queue;
        const size_t at = queue.size();
        queue.resize(at + 2 * static_cast<size_t>(frames));
        float* out = queue.data() + at;
        for (long i = 0; i < frames; ++i) {
            if (d.opus) {
                out[2 * i] = r->opus_scratch[static_cast<size_t>(i * channels + left)];
                out[2 * i + 1] = r->opus_scratch[static_cast<size_t>(i * channels + right)];
            } else {
                out[2 * i] = pcm[left][i];
                out[2 * i + 1] = pcm[right][i];
            }
        }
        return true;
    }
}

}  // namespace

bool audio_is_ogg(int fd, int64_t at) {
    char magic[4] = {};
    return pread(fd, magic, 4, static_cast<off_t>(at)) == 4 && std::memcmp(magic, "OggS", 4) == 0;
}

AudioOggReader* audio_ogg_open(int fd, int64_t start, AudioStreamFormat& format, std::string& reason) {
    auto* r = new AudioOggReader;
    r->fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "the Ogg file is not a plain file, so its length cannot be found";
        audio_ogg_close(r);
        return nullptr;
    }
    const std::vector<int64_t> starts = link_starts(fd, start, st.st_size);
    int64_t out = 0;
    size_t most_channels = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        Link link;
        link.begin = starts[i];
        link.end = i + 1 < starts.size() ? starts[i + 1] : st.st_size;
        const std::string codec = codec_at(fd, link.begin);
        link.opus = codec == "Opus";
        std::unique_ptr<LinkDecoder> d;
        int error = 0;
        if (codec == "Vorbis" || codec == "Opus") d = open_decoder(fd, link, &error);
        if (!d || !measure(*d, link)) {
            // A later link that does not read is passed over; the first decides the file.
            if (i > 0) continue;
            // The Opus library decodes at most 8 channels (its mapping tables go no further).
            const int channels = link.opus && error == OP_EIMPL ? opus_channels_at(fd, link.begin) : 0;
            if (channels > 8) {
                reason = "an Ogg Opus file of " + std::to_string(channels) +
                         " channels; more than 8 are not played";
            } else if (codec == "Vorbis" || codec == "Opus") {
                reason = d ? "an Ogg " + codec + " file that gives no length"
                           : "an Ogg " + codec + " file whose headers are cut short or damaged";
            } else if (codec.empty()) {
                reason = "an Ogg file whose first stream is no sound this engine reads (Vorbis or Opus)";
            } else {
                reason = "an Ogg " + codec + " file; of Ogg sound only Vorbis and Opus are read" +
                         (codec == "FLAC" ? " (FLAC is read in a .flac file of its own)" : "");
            }
            audio_ogg_close(r);
            return nullptr;
        }
        if (r->links.empty()) {
            r->rate = link.rate;
            r->decoder = std::move(d);  // the first link plays first: its decoder stays
            r->decoder_link = 0;
        }
        link.out_start = out;
        // Frames at the first link's rate, the last one reaching the link's last frame.
        link.out_frames = (link.native_frames * r->rate + link.rate - 1) / link.rate;
        out += link.out_frames;
        if (out > AUDIO_MAX_FILE_FRAMES) break;
        most_channels = std::max(most_channels, static_cast<size_t>(link.channels));
        r->links.push_back(link);
    }
    if (r->links.empty()) {
        reason = "the Ogg file gives a length beyond what is played";
        audio_ogg_close(r);
        return nullptr;
    }
    // Opus hands over at most 120 ms a call, interleaved.
    r->opus_scratch.resize(5760 * most_channels);
    // The links at other rates have their filters made here rather than as they begin to play.
    std::vector<int> rates;
    for (const Link& link : r->links) rates.push_back(link.rate);
    audio_part_resamplers_open(r->resamplers, rates, r->rate);
    if (!enter_link(r, 0, 0, 0)) {
        reason = "the Ogg file's start cannot be found again";
        audio_ogg_close(r);
        return nullptr;
    }
    format.rate = r->rate;
    format.channels = 2;
    format.frames = r->links.back().out_start + r->links.back().out_frames;
    return r;
}

int64_t audio_ogg_read(AudioOggReader* r, float* out, int64_t frames) {
    int64_t done = 0;
    while (done < frames && r->link < r->links.size()) {
        done += audio_part_read(r->part, r->resamplers, r->rate, out + 2 * done, frames - done,
                                [r] { return fetch(r); });
        // The link ended, at its last granule or before: the next one follows at once. A link
        // that does not open again ends the sound there.
        if (done < frames && !enter_link(r, r->link + 1, 0, 0)) break;
    }
    return done;
}

bool audio_ogg_seek(AudioOggReader* r, int64_t frame) {
    if (frame < 0) return false;
    size_t link = 0;
    while (link < r->links.size() && frame >= r->links[link].out_start + r->links[link].out_frames) ++link;
    if (link == r->links.size()) return enter_link(r, link, 0, 0);
    const Link& l = r->links[link];
    const int64_t in_link = frame - l.out_start;
    const int64_t native = in_link * l.rate / r->rate;
    int64_t back = l.opus ? OPUS_SEEK_PREROLL : 0;
    // A link at another rate: its resampler takes in the frames before the place too.
    if (l.rate != r->rate) back = std::max(back, audio_resampler_preroll(l.rate));
    const int64_t from = std::max<int64_t>(0, native - back);
    return enter_link(r, link, from, in_link);  // the read drops the frames before `native`
}

void audio_ogg_close(AudioOggReader* r) {
    if (!r) return;
    r->decoder.reset();
    if (r->fd >= 0) ::close(r->fd);
    delete r;
}
