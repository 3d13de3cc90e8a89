// AVI clip reading for the clip player: the first video stream of an AVI file, described in an
// `AviClip` and decoded into packed 32-bit bottom-up bitmaps.
//
// Threads: the layer takes no lock. A record is used by one thread at a time; the player holds
// its clip lock around every frame request and the use of the returned pixels, and never
// closes a record while a request on it runs.
#pragma once
#include <cstdint>

struct VideoFile;
struct VideoStream;
struct VideoDecoder;

// One open clip. The player embeds it in its own records and passes its address.
struct AviClip {
    int32_t opened;          // 1 while the clip is open, 0 otherwise
    char text[260];          // cleared by the open; nothing fills it
    VideoFile* file;         // the open file
    VideoStream* stream;     // its first video stream
    VideoDecoder* decoder;   // delivers the stream's frames as 32-bit bitmaps
    double fps;              // rate / scale of the stream, frames a second
    uint32_t codec;          // the stream's handler code (FOURCC)
    uint32_t start;          // the stream's first frame number
    uint32_t length;         // frames
    int32_t width;           // pixels, from the stream's frame rectangle
    int32_t height;
    int32_t position;        // the frame index the player decodes next; the player writes it
};

// Starts and ends the AVI file library. Init comes before the first open, exit after the
// last close.
void avi_library_init();
void avi_library_exit();

// Opens the first video stream of the AVI file at `path` ('\\' reads as '/') into `clip` (cleared first, its
// handles not released: close a clip before opening another file into the record). 0 when
// open; a nonzero code, VIDEO_ERROR_* of platform/video_file.h (logged "error AVIFileOpen",
// "error AVIFileGetStream" or "error AVIStreamInfo", each followed by what is wrong) when the file, its video stream or a usable description cannot be
// had; -1 (logged "error AVIStreamGetFrameOpen") when no decoder exists, with the description
// already filled. A failed open leaves no handle behind and `opened` 0.
int avi_clip_open(const char* path, AviClip* clip);

// Releases decoder, stream and file of an open record and marks it closed; a record that is
// not open is left alone.
void avi_clip_close(AviClip* clip);

// The frame decoder: stream frame number `frame` (start .. start + length - 1) as a bitmap
// header whose first 32-bit field is its size, then width x height pixels of 4 bytes (blue,
// green, red, a fourth byte), bottom row first. Null when the frame cannot be decoded or the
// record is not open. The memory belongs to the decoder, valid until its next request. A
// damaged file (one that ends early, a chunk cut short, a frame that does not decode) logs
// one line naming the file and what is wrong, and its `length` becomes the number of frames
// that read well before the damage.
const uint8_t* avi_clip_get_frame(AviClip* clip, uint32_t frame);
