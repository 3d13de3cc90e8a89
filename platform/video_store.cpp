// The pictures a clip reading keeps for steps back, within the store's bounds.
#include "platform/video_internal.h"

#include <algorithm>
#include <utility>

namespace video_internal {

namespace {

size_t frame_bytes(const AVFrame* f) {
    size_t bytes = 0;
    for (const AVBufferRef* b : f->buf)
        if (b) bytes += b->size;
    return bytes;
}

}  // namespace

void PictureStore::Reading::free_all() {
    for (StoredPicture& p : pictures) av_frame_free(&p.frame);
    pictures.clear();
    bytes = 0;
}

void PictureStore::Reading::drop_first() {
    bytes -= frame_bytes(pictures.front().frame);
    av_frame_free(&pictures.front().frame);
    pictures.pop_front();
}

void PictureStore::Reading::drop_last() {
    bytes -= frame_bytes(pictures.back().frame);
    av_frame_free(&pictures.back().frame);
    pictures.pop_back();
}

// The picture of the reading on screen at `target`: the last one at or before it, when one
// after it is stored as well (or it is the target's own); null when the reading does not hold it.
const StoredPicture* PictureStore::Reading::find(int64_t target, bool counted) const {
    if (pictures.empty() || target < from || target > pictures.back().at) return nullptr;
    const auto after = std::upper_bound(pictures.begin(), pictures.end(), target,
                                        [](int64_t t, const StoredPicture& p) { return t < p.at; });
    if (after == pictures.begin()) return nullptr;
    const StoredPicture& entry = *(after - 1);
    // Counted, every index has its own picture.
    if (counted && entry.at != target) return nullptr;
    return &entry;
}

PictureStore::~PictureStore() {
    reading_.free_all();
    above_.free_all();
}

void PictureStore::begin_reading(int64_t from, bool keep_last_above) {
    above_.free_all();
    if (keep_last_above) std::swap(above_, reading_);
    reading_.free_all();
    reading_.from = from;
    keep_from_ = -1;
}

void PictureStore::give_up_reading() {
    reading_.free_all();
    std::swap(reading_, above_);
}

// When the two readings' pictures pass the bounds, the pictures kept above go first, the latest
// of them first (backward play has shown them), then the reading's oldest.
void PictureStore::add(const AVFrame* f, int64_t at) {
    if (at < keep_from_) return;
    std::deque<StoredPicture>& pictures = reading_.pictures;
    if (!pictures.empty() && pictures.back().at >= at) return;
    AVFrame* copy = av_frame_clone(f);
    if (!copy) return;
    pictures.push_back({copy, at});
    reading_.bytes += frame_bytes(copy);
    auto full = [&] {
        return pictures.size() + above_.pictures.size() > STORE_PICTURES ||
               reading_.bytes + above_.bytes > STORE_BYTES;
    };
    while (!above_.pictures.empty() && full()) above_.drop_last();
    while (pictures.size() > 1 && full()) reading_.drop_first();
}

const StoredPicture* PictureStore::find(int64_t target, bool counted) const {
    const StoredPicture* entry = reading_.find(target, counted);
    return entry ? entry : above_.find(target, counted);
}

bool PictureStore::reading_holds(int64_t target) const {
    return !reading_.pictures.empty() && target >= first_answered() && target <= reading_.pictures.back().at;
}

int64_t PictureStore::first_answered() const {
    return std::max(reading_.from, reading_.pictures.front().at);
}

// The pictures of the reading still to be shown by steps back from `k` (those at or before it)
// stay; the room is what the bounds leave beside them, in pictures the size of its last one.
int64_t PictureStore::room_beside(int64_t k) const {
    int64_t needed = 0;
    size_t needed_bytes = 0;
    for (const StoredPicture& p : reading_.pictures)
        if (p.at <= k) ++needed, needed_bytes += frame_bytes(p.frame);
    const size_t picture_bytes = std::max<size_t>(frame_bytes(reading_.pictures.back().frame), 1);
    return std::min(
        static_cast<int64_t>(STORE_PICTURES) - needed,
        static_cast<int64_t>((STORE_BYTES - std::min(needed_bytes, STORE_BYTES)) / picture_bytes));
}

}  // namespace video_internal
