// Video file reading over FFmpeg: an AVI file on disk, its first video stream, and a frame
// decoder that delivers packed bottom-up 32-bit bitmaps; plus the MJPEG encoder the content
// generators use.
//
// Outside files are bounded: only the AVI container and plain files are read, and a stream
// whose frame size or length passes the limits below is refused before anything is decoded.
//
// Threads: a file, its stream and its decoder belong to one caller at a time (the caller
// holds its own lock); different files may be used on different threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct VideoFile;     // an open AVI file
struct VideoStream;   // its first video stream; lives as long as the file
struct VideoDecoder;  // delivers the stream's frames as packed 32-bit bitmaps

constexpr int32_t VIDEO_MAX_SIDE = 4096;                // pixels, width and height
constexpr int64_t VIDEO_MAX_PIXELS = 4096 * 2304;       // width x height
constexpr uint32_t VIDEO_MAX_FRAMES = 2000000;          // stream length
constexpr int64_t VIDEO_MAX_FILE_BYTES = 1ll << 34;     // 16 GiB
constexpr uint32_t VIDEO_BITMAP_HEADER_SIZE = 40;       // the header before the pixels

// Nonzero failure codes of the open steps.
constexpr int VIDEO_ERROR_OPEN = 1;        // missing, unreadable or too large
constexpr int VIDEO_ERROR_NO_STREAM = 2;   // no video stream in the file
constexpr int VIDEO_ERROR_INFO = 3;        // the stream description is unusable
constexpr int VIDEO_ERROR_NOT_AVI = 4;     // empty, or not an AVI file (whatever its name)
constexpr int VIDEO_ERROR_SIZE = 5;        // a frame size or length past the limits

// The stream's description, as its stream header gives it.
struct VideoStreamInfo {
    uint32_t rate = 0;      // rate / scale = frames a second
    uint32_t scale = 0;
    uint32_t codec = 0;     // the stream's handler code (FOURCC; the compression code when none)
    uint32_t start = 0;     // first frame number
    uint32_t length = 0;    // frames
    // What the header counts. A stream read through (no index, or one that ends before this
    // count or leaves RIFF parts of the file out) whose header counts 0 frames, more than
    // VIDEO_MAX_FRAMES, more than it holds or, parts left out, other than it holds is as long as
    // the frames found whole, up to where the stream's display order ends them (a frame stored
    // before the end that shows after one the file lacks is none): then the two differ.
    uint32_t header_length = 0;
    // Read through, the file lacks its end (it ends inside a chunk, or short of its header's
    // count), its packets do not tell the stream's display order, and which of the frames found
    // before the cut play only decoding up to the file's end tells (it may be fewer than `length`).
    bool end_unsure = false;
    int32_t width = 0;      // the frame rectangle (the picture's size when the rectangle is empty)
    int32_t height = 0;
};

// Opens `path` as an AVI file. Null on failure with *error set (VIDEO_ERROR_OPEN or
// VIDEO_ERROR_NOT_AVI).
VideoFile* video_file_open(const char* path, int* error);
// The path the file was opened with.
const char* video_file_path(const VideoFile* file);
// Why the last open step on this thread failed, in words ("not an AVI file", "frame size
// 100000x100000 over the limit of ...", "no decoder for codec ..."); empty after a success.
const char* video_last_failure();
void video_file_release(VideoFile* file);  // null is ignored
// The file's first video stream, null with *error = VIDEO_ERROR_NO_STREAM. A stream without
// its index, or whose index ends early or leaves RIFF parts out, is read through here once
// (linear in the file's size; within its movi lists), to list its chunks and key frames,
// stopping once more than VIDEO_MAX_FRAMES are found.
VideoStream* video_file_get_stream(VideoFile* file, int* error);
void video_stream_release(VideoStream* stream);  // null is ignored
// The stream's description; false (VIDEO_ERROR_INFO, or VIDEO_ERROR_SIZE past the limits) when
// it is unusable.
bool video_stream_info(VideoStream* stream, VideoStreamInfo* info, int* error);
// A decoder delivering width x height frames; null when the stream's codec cannot be decoded.
VideoDecoder* video_decoder_open(VideoStream* stream, int32_t width, int32_t height);
void video_decoder_close(VideoDecoder* decoder);  // null is ignored
// Stream frame number `frame` (start .. start + length - 1): a 40-byte bitmap header whose
// first field is its size, then width x height pixels of blue, green, red and a fourth byte,
// bottom row first. Null when the frame cannot be had. The memory belongs to the decoder and
// stays valid until its next call. A frame is the picture on screen at its time (the stream's
// frame duration times its number): with B-frames the one displayed there, whatever order the
// file stores them in; in a variable-rate file, where empty chunks hold the last picture, the
// last picture before it; before the stream's first picture (a cut clip's start: its key
// frame, empty chunks up to the frames kept after it) that first picture. Sequential reads
// decode on; other frames seek to the key frame before them, so any order gives the pictures
// of a reading in order. With B-frames the file keeps no display times: frames are counted on
// from the stream's first or from a key frame whose number is known (its group's packets may
// tell it: MPEG-1, MPEG-2 and MPEG-4 part 2 picture types, H.264 picture order counts), or,
// where empty chunks leave gaps or the count fails at the stream's first frames, numbered by
// the decoder's times from a seek a group before. The key frame of an open group shows after the leading frames
// that the file stores after it, which refer to the group before; a seek for them decodes from
// that group, which counts them and gives them their references. The pictures of the last
// reading are kept (up to 120, at most 96 MiB) and given again without decoding; steps back
// nearing the first of them read the group before a few packets a fetch (what some 10 ms of
// decoding take), keeping both readings' pictures within those bounds: of a longer group, the
// part that fits, then the rest in parts. A group before that one fetch's share holds is not
// read ahead: the step that leaves the pictures kept reads it. A jump (a frame more than 8 from the last one asked
// for) keeps only its picture and those after it (deep in a long group, the few before it too)
// and, where its group's numbers are known, decodes of the frames shown before those only the
// ones the others refer to. No fetch reads past the group after the one its picture is in
// (and the decoder's delay) when its reading starts at the picture's own key frame.
const uint8_t* video_decoder_frame(VideoDecoder* decoder, uint32_t frame);
// Null while the file reads well; else what is wrong (a file that ends before the length its
// header gives, a chunk cut short, a frame that does not decode; a leading frame whose
// references a seek left behind is none), with *frames the number of frames (from the
// stream's first) that read well before it. Frames from there on are null; where a damage
// takes B-frames shown before a frame stored ahead of them, that frame and those after it
// cannot be placed and count as lost.
const char* video_decoder_damage(const VideoDecoder* decoder, uint32_t* frames);

// What the stream shows in place of frames that do not decode although it plays on (the
// frames before its first picture, which refer to pictures a cut left out of the file: they
// show the first picture), the first time a reading from the start meets them; null before,
// after and without. The text belongs to the decoder.
const char* video_decoder_take_notice(VideoDecoder* decoder);

// Open handles of all three kinds (tests check that nothing is left behind).
int video_open_handles();
// Seeks the decoders have made since the start (tests check that reading on does not seek).
int64_t video_seek_count();
// Packets the decoders have been given since the start (tests check what a fetch decodes).
int64_t video_packets_decoded();
// Chunks the opens' read-throughs have read since the start (tests check where one stops).
int64_t video_survey_chunks();
// Backward play decodes the group before the one it steps back through a few pictures a fetch,
// this many pixels' worth (three 1280x720 pictures, at least one picture and at most 64).
// Tests make it small, so that the reading spreads over many fetches.
constexpr int64_t VIDEO_BEHIND_PIXELS = 3 * 1280 * 720;
void video_set_behind_pixels(int64_t pixels);
// A fetch's share of that reading is held to some 10 ms of decoding as well, as measured; a test
// whose count of packets must not hang on the machine's load turns that bound off.
void video_set_behind_timed(bool timed);
// The decoders refuse chunk `chunk` (from the stream's first, counted 0) in a reading that
// starts at the key frame of chunk `key`, as a decoder does with a frame whose references that
// reading left behind (tests plant such a frame; -1 plants none).
void video_refuse_chunk_from_key(int64_t chunk, int64_t key);

// Encodes one picture of 32-bit pixels (blue, green, red, fourth byte; rows top-down,
// `pitch` bytes apart) as a JPEG frame of an MJPEG stream, quality 2 (best) .. 31. Empty
// on failure.
std::vector<uint8_t> video_encode_mjpeg(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                        int quality);
