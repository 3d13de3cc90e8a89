// Ogg Vorbis and Ogg Opus read through their own libraries rather than libsndfile, which reads
// only the first link of a chained file and, for a file that was cut short, announces a length
// it never reaches. Here every link plays in turn, each resampled to the first link's rate, and
// the length is the last granule position of each link, as the libraries find it by searching.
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
#include <vector>

#include "platform/audio_internal.h"

namespace {
// One link of a chain, its frames counted at its own rate (native) and at the reader's.
struct Link {
    int rate = 0;
    int channels = 0;
    int left = 0;   // the channel that plays left, and right
    int right = 0;
    int64_t native_start = 0;  // the first frame in the decoder's count over all links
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
}  // namespace

struct AudioOggReader {
    int fd = -1;
    int64_t size = 0;
    int64_t offset = 0;  // the libraries' read position in the file
    bool opus = false;
    OggVorbis_File vorbis{};
    bool vorbis_open = false;
    OggOpusFile* opus_file = nullptr;
    int rate = 0;
    std::vector<Link> links;
    std::vector<float> opus_scratch;
    // Reading: the link that plays, the reader's frames of it already given, and the link's
    // decoded frames (left, right) from native frame `queue_base` on.
    size_t link = 0;
    int64_t out_in_link = 0;
    std::vector<float> queue;
    int64_t queue_base = 0;
    std::vector<float> carry;  // frames the decoder gave of the next link before this one ended
    size_t carry_link = 0;
};

namespace {
size_t read_bytes(AudioOggReader* r, void* buffer, size_t bytes) {
    size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < bytes) {
        const ssize_t got = pread(r->fd, out + done, bytes - done, static_cast<off_t>(r->offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        r->offset += got;
    }
    return done;
}

int seek_bytes(AudioOggReader* r, int64_t offset, int whence) {
    int64_t to = offset;
    if (whence == SEEK_CUR) to = r->offset + offset;
    if (whence == SEEK_END) to = r->size + offset;
    if (to < 0) return -1;
    r->offset = to;
    return 0;
}

size_t vorbis_read(void* buffer, size_t size, size_t count, void* user) {
    if (size == 0) return 0;
    return read_bytes(static_cast<AudioOggReader*>(user), buffer, size * count) / size;
}
int vorbis_seek(void* user, ogg_int64_t offset, int whence) {
    return seek_bytes(static_cast<AudioOggReader*>(user), offset, whence);
}
long vorbis_tell(void* user) { return static_cast<long>(static_cast<AudioOggReader*>(user)->offset); }

int opus_read(void* user, unsigned char* buffer, int bytes) {
    return static_cast<int>(read_bytes(static_cast<AudioOggReader*>(user), buffer, static_cast<size_t>(bytes)));
}
int opus_seek(void* user, opus_int64 offset, int whence) {
    return seek_bytes(static_cast<AudioOggReader*>(user), offset, whence);
}
opus_int64 opus_tell(void* user) { return static_cast<AudioOggReader*>(user)->offset; }

// What the first packet of the file's first page says it holds: the codec's name, or "".
std::string first_codec(int fd) {
    unsigned char page[27 + 255 + 16] = {};
    const ssize_t got = pread(fd, page, sizeof page, 0);
    if (got < 28 || std::memcmp(page, "OggS", 4) != 0) return "";
    const size_t data = 27 + size_t{page[26]};
    if (static_cast<size_t>(got) < data + 8) return "";
    const unsigned char* p = page + data;
    if (std::memcmp(p, "\x01vorbis", 7) == 0) return "Vorbis";
    if (std::memcmp(p, "OpusHead", 8) == 0) return "Opus";
    if (std::memcmp(p, "\x7f" "FLAC", 5) == 0) return "FLAC";
    if (std::memcmp(p, "Speex   ", 8) == 0) return "Speex";
    if (std::memcmp(p, "\x80theora", 7) == 0) return "Theora";
    return "";
}

// Sets up the links and the reader's rate; false when a link gives no length.
bool measure_links(AudioOggReader* r, std::string& reason) {
    const int count = r->opus ? op_link_count(r->opus_file) : static_cast<int>(ov_streams(&r->vorbis));
    int64_t native = 0;
    int64_t out = 0;
    int most_channels = 0;
    for (int i = 0; i < count; ++i) {
        Link l;
        int64_t frames = 0;
        if (r->opus) {
            const OpusHead* head = op_head(r->opus_file, i);
            frames = op_pcm_total(r->opus_file, i);
            if (!head) frames = -1;
            l.rate = 48000;  // Opus decodes at 48 kHz whatever rate the file names
            l.channels = head ? head->channel_count : 0;
            front_pair(l.channels, head && head->mapping_family <= 1, l.left, l.right);
        } else {
            const vorbis_info* info = ov_info(&r->vorbis, i);
            frames = ov_pcm_total(&r->vorbis, i);
            if (!info) frames = -1;
            l.rate = info ? static_cast<int>(info->rate) : 0;
            l.channels = info ? info->channels : 0;
            front_pair(l.channels, true, l.left, l.right);
        }
        if (frames < 0 || frames > AUDIO_MAX_FILE_FRAMES || l.rate <= 0 || l.rate > AUDIO_MAX_FILE_RATE || l.channels <= 0) {
            reason = "link " + std::to_string(i + 1) + " of the Ogg file gives no length";
            return false;
        }
        if (i == 0) r->rate = l.rate;
        l.native_start = native;
        l.native_frames = frames;
        l.out_start = out;
        // Frames at the first link's rate, the last one reaching the link's last frame.
        l.out_frames = (frames * r->rate + l.rate - 1) / l.rate;
        native += frames;
        out += l.out_frames;
        most_channels = std::max(most_channels, l.channels);
        r->links.push_back(l);
    }
    if (r->links.empty()) {
        reason = "the Ogg file holds no sound";
        return false;
    }
    // Opus hands over at most 120 ms a call, interleaved.
    if (r->opus) r->opus_scratch.resize(static_cast<size_t>(5760) * static_cast<size_t>(most_channels));
    return true;
}

// Decodes the next block: appends its frames to the queue when they belong to the link that
// plays, or keeps them for the next link. False when the link that plays has no more.
bool fetch(AudioOggReader* r) {
    if (!r->carry.empty() && r->carry_link == r->link) {
        r->queue.insert(r->queue.end(), r->carry.begin(), r->carry.end());
        r->carry.clear();
        return true;
    }
    if (!r->carry.empty()) return false;  // this link ended where the next one's frames began
    for (;;) {
        int index = -1;
        long frames = 0;
        std::vector<float> block;
        if (r->opus) {
            frames = op_read_float(r->opus_file, r->opus_scratch.data(), static_cast<int>(r->opus_scratch.size()), &index);
            if (frames == OP_HOLE) continue;  // a gap in the file: the decoder goes on after it
            if (frames <= 0 || index < 0 || static_cast<size_t>(index) >= r->links.size()) return false;
            const Link& l = r->links[static_cast<size_t>(index)];
            block.resize(2 * static_cast<size_t>(frames));
            for (long i = 0; i < frames; ++i) {
                block[2 * i] = r->opus_scratch[static_cast<size_t>(i * l.channels + l.left)];
                block[2 * i + 1] = r->opus_scratch[static_cast<size_t>(i * l.channels + l.right)];
            }
        } else {
            float** pcm = nullptr;
            frames = ov_read_float(&r->vorbis, &pcm, DECODE_CHUNK, &index);
            if (frames == OV_HOLE) continue;
            if (frames <= 0 || index < 0 || static_cast<size_t>(index) >= r->links.size()) return false;
            const Link& l = r->links[static_cast<size_t>(index)];
            block.resize(2 * static_cast<size_t>(frames));
            for (long i = 0; i < frames; ++i) {
                block[2 * i] = pcm[l.left][i];
                block[2 * i + 1] = pcm[l.right][i];
            }
        }
        const auto at = static_cast<size_t>(index);
        if (at == r->link) {
            r->queue.insert(r->queue.end(), block.begin(), block.end());
            return true;
        }
        if (at > r->link) {
            r->carry = std::move(block);
            r->carry_link = at;
            return false;
        }
    }
}

// Frames of the next link that the decoder already gave stay in `carry`.
void start_link(AudioOggReader* r, size_t link, int64_t out_in_link, int64_t native) {
    r->link = link;
    r->out_in_link = out_in_link;
    r->queue.clear();
    r->queue_base = native;
}
// Drops the frames before `first` from the queue, a block at a time rather than per frame.
void trim_queue(AudioOggReader* r, int64_t first) {
    const int64_t drop = std::min<int64_t>(first - r->queue_base, static_cast<int64_t>(r->queue.size() / 2));
    if (drop < DECODE_CHUNK && drop < static_cast<int64_t>(r->queue.size() / 2)) return;
    if (drop <= 0) return;
    r->queue.erase(r->queue.begin(), r->queue.begin() + 2 * drop);
    r->queue_base += drop;
}
}  // namespace

bool audio_is_ogg(int fd) {
    char magic[4] = {};
    return pread(fd, magic, 4, 0) == 4 && std::memcmp(magic, "OggS", 4) == 0;
}

AudioOggReader* audio_ogg_open(int fd, AudioStreamFormat& format, std::string& reason) {
    auto* r = new AudioOggReader;
    r->fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "the Ogg file is not a plain file, so its length cannot be found";
        audio_ogg_close(r);
        return nullptr;
    }
    r->size = st.st_size;
    const std::string codec = first_codec(fd);
    if (codec == "Vorbis") {
        const ov_callbacks io{vorbis_read, vorbis_seek, nullptr, vorbis_tell};
        if (ov_open_callbacks(r, &r->vorbis, nullptr, 0, io) != 0) {
            reason = "an Ogg Vorbis file whose headers are cut short or damaged";
            audio_ogg_close(r);
            return nullptr;
        }
        r->vorbis_open = true;
    } else if (codec == "Opus") {
        r->opus = true;
        const OpusFileCallbacks io{opus_read, opus_seek, opus_tell, nullptr};
        int error = 0;
        r->opus_file = op_open_callbacks(r, &io, nullptr, 0, &error);
        if (!r->opus_file) {
            reason = "an Ogg Opus file whose headers are cut short or damaged";
            audio_ogg_close(r);
            return nullptr;
        }
    } else {
        reason = codec.empty() ? "an Ogg file whose first stream is no sound this engine reads (Vorbis or Opus)"
                               : "an Ogg " + codec + " file; of Ogg sound only Vorbis and Opus are read" +
                                     (codec == "FLAC" ? " (FLAC is read in a .flac file of its own)" : "");
        audio_ogg_close(r);
        return nullptr;
    }
    if (!measure_links(r, reason)) {
        audio_ogg_close(r);
        return nullptr;
    }
    // After measuring a chain the decoder may stand at a later link's start.
    if (!audio_ogg_seek(r, 0)) {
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
        const Link& l = r->links[r->link];
        if (r->out_in_link >= l.out_frames) {
            start_link(r, r->link + 1, 0, 0);
            continue;
        }
        // Where this frame falls in the link's own frames.
        const int64_t scaled = r->out_in_link * l.rate;
        const auto first = static_cast<int64_t>(scaled / r->rate);
        const float frac = static_cast<float>(static_cast<double>(scaled % r->rate) / r->rate);
        const int64_t need = frac > 0 && first + 1 < l.native_frames ? 2 : 1;
        trim_queue(r, first);
        bool ended = false;
        while (static_cast<int64_t>(r->queue.size() / 2) < first - r->queue_base + need) {
            if (!fetch(r)) {
                ended = true;
                break;
            }
            trim_queue(r, first);
        }
        const int64_t have = static_cast<int64_t>(r->queue.size() / 2) - (first - r->queue_base);
        if (ended && have <= 0) {
            // The link ended before its last granule said: the next one follows at once.
            if (r->link + 1 >= r->links.size()) break;
            start_link(r, r->link + 1, 0, 0);
            continue;
        }
        const float* a = r->queue.data() + 2 * (first - r->queue_base);
        const float* b = have >= 2 ? a + 2 : a;
        out[2 * done] = a[0] + (b[0] - a[0]) * frac;
        out[2 * done + 1] = a[1] + (b[1] - a[1]) * frac;
        ++done;
        ++r->out_in_link;
    }
    return done;
}

bool audio_ogg_seek(AudioOggReader* r, int64_t frame) {
    if (frame < 0) return false;
    size_t link = 0;
    while (link < r->links.size() && frame >= r->links[link].out_start + r->links[link].out_frames) ++link;
    if (link == r->links.size()) {
        r->carry.clear();
        start_link(r, link, 0, 0);
        return true;
    }
    const Link& l = r->links[link];
    const int64_t in_link = frame - l.out_start;
    const int64_t native = in_link * l.rate / r->rate;
    const int64_t from = r->opus ? std::max<int64_t>(0, native - OPUS_SEEK_PREROLL) : native;
    const int result = r->opus ? op_pcm_seek(r->opus_file, l.native_start + from)
                               : ov_pcm_seek(&r->vorbis, l.native_start + from);
    if (result != 0) return false;
    r->carry.clear();
    start_link(r, link, in_link, from);  // the read drops the frames before `native`
    return true;
}

void audio_ogg_close(AudioOggReader* r) {
    if (!r) return;
    if (r->vorbis_open) ov_clear(&r->vorbis);
    if (r->opus_file) op_free(r->opus_file);
    if (r->fd >= 0) ::close(r->fd);
    delete r;
}
