// AVI clip reading over the platform's video files.
#include "data/avi_clip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/log.h"
#include "platform/video_file.h"

namespace {

// Nothing of the library needs starting here; the count only keeps init and exit paired for
// the tests' sake.
int library_users = 0;

// The step's line with what the platform found wrong, when it says.
void log_failure(const char* step) {
    const char* why = video_last_failure();
    if (*why)
        log_printf("%s: %s", step, why);
    else
        log_line(step);
}

}  // namespace

void avi_library_init() { ++library_users; }

void avi_library_exit() {
    if (library_users > 0) --library_users;
}

int avi_clip_open(const char* path, AviClip* clip) {
    std::memset(clip, 0, sizeof *clip);
    int error = 0;
    // Names keep the engine's backslashes until they reach the disk.
    std::string disk = path ? path : "";
    std::replace(disk.begin(), disk.end(), '\\', '/');
    clip->file = video_file_open(disk.c_str(), &error);
    if (!clip->file) {
        log_failure("error AVIFileOpen");
        return error;
    }
    clip->stream = video_file_get_stream(clip->file, &error);
    if (!clip->stream) {
        log_failure("error AVIFileGetStream");
        video_file_release(clip->file);
        clip->file = nullptr;
        return error;
    }
    VideoStreamInfo info;
    if (!video_stream_info(clip->stream, &info, &error)) {
        log_failure("error AVIStreamInfo");
        video_stream_release(clip->stream);
        video_file_release(clip->file);
        clip->stream = nullptr;
        clip->file = nullptr;
        return error;
    }
    clip->codec = info.codec;
    clip->start = info.start;
    clip->length = info.length;
    clip->fps = static_cast<double>(info.rate) / static_cast<double>(info.scale);
    clip->width = info.width;
    clip->height = info.height;
    clip->decoder = video_decoder_open(clip->stream, clip->width, clip->height);
    if (!clip->decoder) {
        log_failure("error AVIStreamGetFrameOpen");
        video_stream_release(clip->stream);
        video_file_release(clip->file);
        clip->stream = nullptr;
        clip->file = nullptr;
        return -1;
    }
    // A file that lacks its end, whose packets do not tell which frames before the cut play: the
    // decoder tells it now, reading its last group, so the length told at the open holds.
    if (info.end_unsure && clip->length > 0) {
        video_decoder_frame(clip->decoder, clip->start + clip->length - 1);
        uint32_t good = 0;
        if (video_decoder_damage(clip->decoder, &good) && good < clip->length) clip->length = good;
    }
    if (clip->length != info.header_length)
        log_printf("AVI %s: its header counts %u frames; the %u frames found in the file are played",
                   log_printable(video_file_path(clip->file)).c_str(), info.header_length, clip->length);
    clip->opened = 1;
    return 0;
}

void avi_clip_close(AviClip* clip) {
    if (!clip || !clip->opened) return;
    video_decoder_close(clip->decoder);
    video_stream_release(clip->stream);
    video_file_release(clip->file);
    clip->decoder = nullptr;
    clip->stream = nullptr;
    clip->file = nullptr;
    clip->opened = 0;
}

const uint8_t* avi_clip_get_frame(AviClip* clip, uint32_t frame) {
    if (!clip || !clip->opened) return nullptr;
    const uint8_t* bitmap = video_decoder_frame(clip->decoder, frame);
    uint32_t good = 0;
    if (const char* what = video_decoder_damage(clip->decoder, &good); what && good < clip->length) {
        // Told once: the length it shortens keeps the player from asking past it again.
        log_printf("AVI %s DAMAGED (%s): it plays its first %u frames",
                   log_printable(video_file_path(clip->file)).c_str(), what, good);
        clip->length = good;
    }
    if (const char* what = video_decoder_take_notice(clip->decoder))
        log_printf("AVI %s: %s", log_printable(video_file_path(clip->file)).c_str(), what);
    return bitmap;
}
