// Uncompressed AVI recordings: 24-bit frames, one video stream, no audio. One recording at a
// time; every call comes from the one thread that records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t AVI_HEADER_SIZE = 2048;

// Fills the 2048-byte header of a recording of `frames` frames of width x height at `fps`
// frames a second (at least 1).
void avi_header_fill(uint8_t* header, int32_t width, int32_t height, int32_t fps, int32_t frames);

// Creates a temporary file beside `path` ('\' reads as '/'), writes the header for 0 frames
// and starts a recording; the file takes the name `path` at avi_write_close, so until then an
// earlier file of that name stays as it was. Rows are padded to four bytes, as players read them. 0 on success; -1 (logged)
// when a recording is already open, the size is unusable, or the file cannot be created.
int avi_write_open(const char* path, int32_t width, int32_t height, int32_t fps);

// Appends one frame from 32-bit pixels (blue, green, red, fourth byte dropped), rows
// top-down, `pitch` bytes apart. Returns the bytes of the last write, or -1 (no recording
// open, a write failed, or the file would pass the format's 4 GiB limit).
int64_t avi_write_frame(const uint8_t* pixels, int32_t pitch);

// Writes the index, patches the header's sizes and counts, closes the file. 0 on success,
// -1 when nothing was open or a write failed.
int avi_write_close();

// Whether a recording is open.
bool avi_write_is_open();

// Why the last failed call failed: `system_error` is the system's error number of a file that
// could not be created or written, 0 for the other causes; `reason` says it in atomic_reason's
// words (what stands at the name or a folder on the way), "" for the other causes.
enum class AviFailure : uint8_t { none, refused, create, write, full };
struct AviFailureInfo {
    AviFailure kind = AviFailure::none;
    int system_error = 0;
    std::string reason;
};
AviFailureInfo avi_write_failure();
