// Sound files of other programs, written at test time by sox, oggenc, opusenc, flac, lame and
// FFmpeg, played by the engine on the manual device at the file's own rate and compared with
// FFmpeg's decode of the same file: the left output with the file's front left, the right
// with its front right, and the length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "platform/file_open.h"
#include "tests/platform/sound_files.h"

namespace {

using sound_files::read_floats;
using sound_files::run;

// A folder of the format tests.
struct Folder : sound_files::Folder {
    Folder() : sound_files::Folder("audio_formats_") {}
};

// FFmpeg's decode of `name`: its front left and front right (a mono file's one channel twice),
// interleaved, at the file's rate (a chained file's later links at the first one's). Opus
// through libopus, the decoder the engine uses.
std::vector<float> ffmpeg_front_pair(const Folder& folder, const std::string& name, bool mono, bool opus) {
    return sound_files::ffmpeg_floats(folder, name,
                                      mono ? "pan=stereo|c0=c0|c1=c0" : "pan=stereo|c0=FL|c1=FR", opus);
}

struct Played {
    double length_frames = 0;   // the channel's length at the file's rate
    std::vector<float> frames;  // interleaved left, right
    bool ended = false;         // the channel stopped by itself
};

// Plays the file from `from_seconds` on the manual device at `rate` for `frames` frames.
Played play(const std::string& path, int rate, int64_t frames, double from_seconds = 0) {
    Played p;
    EXPECT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, rate, false));
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    EXPECT_NE(ch, 0u) << audio_last_error();
    if (ch != 0) {
        // What is counted or decoded after the open (an MP3's frames, a GSM sound) is waited for.
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        p.length_frames = audio_channel_length_seconds(ch) * rate;
        // Both of one length: an MP3's count may land between two calls, so they are read again
        // until the bytes are the same on both sides of the seconds.
        int64_t bytes = 0;
        double seconds = 0;
        do {
            bytes = audio_channel_length_bytes(ch);
            seconds = audio_channel_length_seconds(ch);
        } while (bytes != audio_channel_length_bytes(ch));
        EXPECT_EQ(bytes, static_cast<int64_t>(std::floor(seconds * AUDIO_FREQUENCY + 1e-6)) * 4);
        audio_channel_play(ch, false);
        audio_channel_set_seconds(ch, from_seconds);
        p.frames.resize(2 * static_cast<size_t>(frames));
        for (int64_t at = 0; at < frames; at += 4096) {
            audio_render(p.frames.data() + 2 * at, static_cast<int>(std::min<int64_t>(4096, frames - at)));
        }
        p.ended = !audio_channel_is_playing(ch);
    }
    audio_free();
    return p;
}

// The played frames match FFmpeg's within `tolerance`, and silence follows its end.
void expect_as_ffmpeg(const Played& played, const std::vector<float>& decoded, float tolerance) {
    ASSERT_FALSE(decoded.empty());
    size_t differ = 0;
    size_t first = 0;
    float worst = 0;
    for (size_t i = 0; i < decoded.size() && i < played.frames.size(); ++i) {
        const float d = std::abs(played.frames[i] - decoded[i]);
        if (d > tolerance && differ++ == 0) first = i;
        worst = std::max(worst, d);
    }
    EXPECT_EQ(differ, 0u) << "from frame " << first / 2 << (first % 2 ? " right" : " left") << " of "
                          << decoded.size() / 2 << ": " << played.frames[first] << " where FFmpeg has "
                          << decoded[first] << " (worst difference " << worst << ")";
    for (size_t i = decoded.size(); i < played.frames.size(); ++i) {
        if (played.frames[i] != 0.0f) {
            ADD_FAILURE() << "sound past FFmpeg's end at frame " << i / 2;
            break;
        }
    }
}

// What opening a file and playing it from its start gave in a child process: its error, or
// what played.
struct Bounded {
    bool opened = false;
    std::string error;  // audio_last_error when it did not open
    Played played;
};

// The child's part: the result as bytes ('E' and the error, or 'P', the length, whether it
// ended and the frames), with no test assertion (a child's would be lost).
std::string open_and_play(const std::string& path, int rate, int64_t frames) {
    if (!audio_init(AUDIO_DEVICE_MANUAL, rate, false)) return "Eno manual device";
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    if (ch == 0) {
        const std::string error = std::string("E") + audio_last_error();
        audio_free();
        return error;
    }
    const double length = audio_channel_length_seconds(ch) * rate;
    std::vector<float> out(2 * static_cast<size_t>(frames));
    audio_channel_play(ch, false);
    for (int64_t at = 0; at < frames; at += 4096) {
        audio_render(out.data() + 2 * at, static_cast<int>(std::min<int64_t>(4096, frames - at)));
    }
    const char ended = audio_channel_is_playing(ch) ? 0 : 1;
    audio_free();
    std::string result = "P";
    result.append(reinterpret_cast<const char*>(&length), sizeof length);
    result.push_back(ended);
    result.append(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(float));
    return result;
}

// Opens and plays `path` in a child process that must end within `seconds`: a library's open
// that never returns fails the test here, in seconds, and the child is killed.
Bounded play_bounded(const std::string& path, int rate, int64_t frames, int seconds = 20) {
    Bounded b;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return b;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const std::string result = open_and_play(path, rate, frames);
        for (size_t done = 0; done < result.size();) {
            const ssize_t n = write(pipe_fds[1], result.data() + done, result.size() - done);
            if (n <= 0) _exit(2);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char block[65536];
        const ssize_t n = read(pipe_fds[0], block, sizeof block);
        if (n > 0) result.append(block, static_cast<size_t>(n));
        done = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    }
    close(pipe_fds[0]);
    if (!done) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ADD_FAILURE() << path << ": opening and playing it did not end within " << seconds << " s";
        return b;
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path << ": the child ended with status " << status;
    if (result.starts_with("E")) {
        b.error = result.substr(1);
    } else if (result.starts_with("P") && result.size() >= 1 + sizeof(double) + 1) {
        b.opened = true;
        std::memcpy(&b.played.length_frames, result.data() + 1, sizeof(double));
        b.played.ended = result[1 + sizeof(double)] != 0;
        const size_t at = 2 + sizeof(double);
        b.played.frames.resize((result.size() - at) / sizeof(float));
        std::memcpy(b.played.frames.data(), result.data() + at, b.played.frames.size() * sizeof(float));
    } else {
        ADD_FAILURE() << path << ": the child gave no result";
    }
    return b;
}

// sox's source: one sine a channel, 200 Hz times the channel's number, at half scale.
std::string sox_source(int rate, int channels, int bits, double seconds, const std::string& name) {
    std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                          std::to_string(bits) + " " + name + " synth " + std::to_string(seconds);
    for (int c = 1; c <= channels; ++c) command += " sine " + std::to_string(200 * c);
    return command + " vol 0.5";
}

// Cuts `file` (a block coding) `whole` blocks and 30 bytes into its sound as `cut`, and after
// the `whole` blocks as `ref`: its sound begins `offset` bytes after the chunk `chunk`'s name,
// its block's bytes are the format chunk's 16 bits at `block_at` (a negative: those bytes).
std::string cut_blocks(const char* file, const char* chunk, int offset, int block_at, int whole,
                       const char* cut = "c.wav", const char* ref = "ref.wav") {
    const std::string block = block_at < 0 ? std::to_string(-block_at)
                                           : "int.from_bytes(d[" + std::to_string(block_at) + ":" +
                                                 std::to_string(block_at + 2) + "], 'little')";
    return "python3 -c \"d = open('" + std::string(file) + "', 'rb').read(); i = d.find(b'" + chunk +
           "') + " + std::to_string(offset) + "; n = i + " + std::to_string(whole) + " * " + block +
           "; open('" + cut + "', 'wb').write(d[:n + 30]); open('" + ref + "', 'wb').write(d[:n])\"";
}

struct FormatCase {
    const char* name;
    const char* file;  // what the commands leave
    int rate;          // the rate it plays at
    int channels;
    std::string make;      // commands run in the folder
    float tolerance;       // 0 for sample-exact formats
    int64_t length_slack;  // frames the length may differ from FFmpeg's
    bool opus = false;
    const char* reference = nullptr;  // what FFmpeg decodes instead of the file, if it can't
};

// What each format is read as: its front pair sample for sample (lossless) or as FFmpeg decodes
// it, and its whole length.
TEST(AudioFormats, EveryFormatPlaysItsFrontPairAndWholeLengthAsFfmpeg) {
    const Folder folder;
    const auto src = [](int rate, int channels, int bits) {
        return sox_source(rate, channels, bits, 1.3, "s.wav");
    };
    const std::vector<FormatCase> cases = {
        {"WAV 16 bits stereo", "s.wav", 44100, 2, src(44100, 2, 16), 0, 0},
        {"WAV 8 bits mono", "s.wav", 22050, 1, src(22050, 1, 8), 0, 0},
        {"WAV 24 bits 6 channels (extensible)", "s.wav", 48000, 6, src(48000, 6, 24), 0, 0},
        {"WAV 32-bit float 8 channels", "f.wav", 44100, 8,
         src(44100, 8, 16) + " && sox s.wav -e floating-point -b 32 f.wav", 0, 0},
        {"WAV with a LIST chunk", "o.wav", 44100, 2,
         src(44100, 2, 16) +
             " && ffmpeg -nostdin -i s.wav -metadata title=odd -metadata artist=xy -c copy o.wav",
         0, 0},
        // A chunk of 3 bytes and its pad byte before the sound.
        {"WAV with an odd-sized chunk", "o.wav", 44100, 2,
         src(44100, 2, 16) +
             " && python3 -c \"import struct; d = open('s.wav', 'rb').read(); i = d.find(b'data'); "
             "o = d[:i] + b'odd \\x03\\0\\0\\0abc\\0' + d[i:]; "
             "open('o.wav', 'wb').write(o[:4] + struct.pack('<I', len(o) - 8) + o[8:])\"",
         0, 0},
        {"WAV cut short inside a frame", "c.wav", 44100, 2,
         src(44100, 2, 16) + " && head -c 150001 s.wav > c.wav", 0, 0},
        {"RF64", "r.wav", 44100, 2, src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -rf64 always r.wav", 0,
         0},
        {"W64", "s.w64", 44100, 2, src(44100, 2, 16) + " && sox s.wav s.w64", 0, 0},
        {"BW64 (FFmpeg's RF64 under that name)", "b.wav", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -rf64 always r.wav && printf BW64 | dd of=r.wav "
                             "conv=notrunc status=none && mv r.wav b.wav",
         0, 0},
        // FFmpeg reads sox's RIFX samples little-endian: the source it was made of stands in.
        {"RIFX (sox)", "x.wav", 44100, 2, src(44100, 2, 16) + " && sox s.wav -B x.wav", 0, 0, false, "s.wav"},
        // sox writes RIFX of more than 16 bits or 2 channels extensible, which FFmpeg does not read:
        // sox's own decode, written as floats, stands in.
        {"RIFX 24 bits (sox, extensible)", "x.wav", 44100, 2,
         src(44100, 2, 24) + " && sox s.wav -B x.wav && sox x.wav -e floating-point -b 32 ref.wav", 0, 0,
         false, "ref.wav"},
        {"RIFX 32 bits (sox, extensible)", "x.wav", 44100, 2,
         src(44100, 2, 24) + " && sox s.wav -B -b 32 x.wav && sox x.wav -e floating-point -b 32 ref.wav", 0,
         0, false, "ref.wav"},
        {"RIFX 6 channels (sox, extensible)", "x.wav", 48000, 6,
         src(48000, 6, 16) + " && sox s.wav -B x.wav && sox x.wav -e floating-point -b 32 ref.wav", 0, 0,
         false, "ref.wav"},
        {"WAV written to a pipe (FFmpeg: sizes all ones)", "p.wav", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -f wav - > p.wav", 0, 0},
        {"WAV written to a pipe (sox)", "p.wav", 44100, 2,
         src(44100, 2, 16) + " && sox s.wav -t wav - > p.wav", 0, 0},
        {"WAV of lame --decode", "d.wav", 44100, 2,
         src(44100, 2, 16) + " && lame --quiet s.wav s.mp3 && lame --quiet --decode s.mp3 d.wav", 0, 0},
        {"WAV of lame --decode to a pipe", "d.wav", 44100, 2,
         src(44100, 2, 16) + " && lame --quiet s.wav s.mp3 && lame --quiet --decode s.mp3 - > d.wav", 0, 0},
        {"WAV of flac --decode to a pipe", "d.wav", 48000, 6,
         src(48000, 6, 24) + " && flac -s s.wav -o s.flac && flac -s -d -c s.flac > d.wav", 0, 0},
        {"WAV of Python's wave", "w.wav", 22050, 1,
         "python3 -c \"import wave, math; w = wave.open('w.wav', 'wb'); w.setnchannels(1); "
         "w.setsampwidth(2); "
         "w.setframerate(22050); w.writeframes(b''.join(int(16000 * math.sin(i / 7)).to_bytes(2, 'little', "
         "signed=True) for i in range(30001))); w.close()\"",
         0, 0},
        {"WAV 32-bit float 6 channels (FFmpeg, extensible)", "f.wav", 48000, 6,
         src(48000, 6, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_f32le f.wav", 0, 0},
        // WAVs of other codes than plain PCM: their format chunk reaches the decoder as written.
        {"WAV 32 bits (FFmpeg)", "i.wav", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_s32le i.wav", 0, 0},
        {"WAV 64-bit float (FFmpeg)", "d.wav", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_f64le d.wav", 0, 0},
        {"WAV A-law (FFmpeg)", "a.wav", 8000, 1,
         src(8000, 1, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_alaw a.wav", 0, 0},
        {"WAV mu-law (sox)", "u.wav", 8000, 1, src(8000, 1, 16) + " && sox s.wav -e u-law u.wav", 0, 0},
        // The two decoders of ADPCM round a step apart.
        {"WAV IMA ADPCM (sox)", "m.wav", 22050, 1, src(22050, 1, 16) + " && sox s.wav -e ima-adpcm m.wav",
         4e-3f, 0},
        {"WAV MS ADPCM (sox)", "m.wav", 22050, 2, src(22050, 2, 16) + " && sox s.wav -e ms-adpcm m.wav",
         4e-3f, 0},
        // FFmpeg writes ADPCM above 48 kHz extensible; its MS ADPCM decodes here as FFmpeg's own.
        {"WAV IMA ADPCM at 96 kHz (FFmpeg, extensible)", "m.wav", 96000, 2,
         src(96000, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a adpcm_ima_wav m.wav", 4e-3f, 0},
        {"WAV MS ADPCM at 96 kHz (FFmpeg, extensible)", "m.wav", 96000, 2,
         src(96000, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a adpcm_ms m.wav", 0, 0},
        {"W64 MS ADPCM at 96 kHz (FFmpeg, extensible)", "m.w64", 96000, 2,
         src(96000, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a adpcm_ms m.w64", 0, 0},
        // A block cut short by the file's end is not played: the decoder made it up from the block
        // before it. The file cut after its last whole block stands in.
        {"WAV IMA ADPCM cut inside a block (sox)", "c.wav", 22050, 1,
         src(22050, 1, 16) + " && sox s.wav -e ima-adpcm m.wav && " + cut_blocks("m.wav", "data", 8, 32, 40),
         4e-3f, 0, false, "ref.wav"},
        {"WAV IMA ADPCM at 96 kHz cut inside a block (FFmpeg, extensible)", "c.wav", 96000, 2,
         src(96000, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a adpcm_ima_wav m.wav && " +
             cut_blocks("m.wav", "data", 8, 32, 60),
         4e-3f, 0, false, "ref.wav"},
        // GSM 6.10's blocks of 320 frames in 65 bytes, 33 of them: the library counted a 34th,
        // and could not seek in them.
        {"WAV GSM 6.10 (sox)", "g.wav", 8000, 1, src(8000, 1, 16) + " && sox s.wav -e gsm-full-rate g.wav", 0,
         0},
        {"WAV GSM 6.10 (FFmpeg)", "g.wav", 8000, 1,
         src(8000, 1, 16) + " && ffmpeg -nostdin -i s.wav -c:a gsm_ms g.wav", 0, 0},
        {"W64 GSM 6.10 (FFmpeg)", "g.w64", 8000, 1,
         src(8000, 1, 16) + " && ffmpeg -nostdin -i s.wav -c:a gsm_ms g.w64", 0, 0},
        // FFmpeg does not read sox's RIFX of GSM 6.10: sox's own decode stands in.
        {"RIFX GSM 6.10 (sox)", "x.wav", 8000, 1,
         src(8000, 1, 16) +
             " && sox s.wav -B -e gsm-full-rate x.wav && sox x.wav -e floating-point -b 32 ref.wav",
         0, 0, false, "ref.wav"},
        {"AIFF 6 channels", "s.aiff", 44100, 6, src(44100, 6, 16) + " && sox s.wav s.aiff", 0, 0},
        {"AIFF-C", "s.aifc", 44100, 2, src(44100, 2, 16) + " && sox s.wav s.aifc", 0, 0},
        // FFmpeg does not read its own AIFF written to a pipe (sizes 0): the source stands in.
        {"AIFF written to a pipe (FFmpeg: sizes 0)", "p.aiff", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -f aiff - > p.aiff", 0, 0, false, "s.wav"},
        {"AIFF-C sowt (FFmpeg)", "s.aifc", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_s16le s.aifc", 0, 0},
        {"AIFF-C fl32 (sox)", "s.aifc", 44100, 2,
         src(44100, 2, 16) + " && sox s.wav -e floating-point -b 32 s.aifc", 0, 0},
        {"AIFF-C ulaw (FFmpeg)", "s.aifc", 8000, 1,
         src(8000, 1, 16) + " && ffmpeg -nostdin -i s.wav -c:a pcm_mulaw s.aifc", 0, 0},
        {"AIFF-C IMA ADPCM cut inside a packet (FFmpeg)", "c.aifc", 44100, 2,
         src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a adpcm_ima_qt m.aifc && " +
             cut_blocks("m.aifc", "SSND", 16, -68, 400, "c.aifc", "ref.aifc"),
         4e-3f, 0, false, "ref.aifc"},
        {"CAF", "s.caf", 44100, 2, src(44100, 2, 16) + " && ffmpeg -nostdin -i s.wav s.caf", 0, 0},
        {"AU", "s.au", 44100, 2, src(44100, 2, 16) + " && sox s.wav s.au", 0, 0},
        {"FLAC 8 bits", "s.flac", 44100, 2, src(44100, 2, 8) + " && flac -s s.wav -o s.flac", 0, 0},
        {"FLAC 16 bits 6 channels", "s.flac", 48000, 6, src(48000, 6, 16) + " && flac -s s.wav -o s.flac", 0,
         0},
        {"FLAC 24 bits 8 channels", "s.flac", 96000, 8,
         src(96000, 8, 24) + " && flac -s --channel-map=none s.wav -o s.flac", 0, 0},
        {"MP3 with its LAME tag (gapless)", "s.mp3", 44100, 2,
         src(44100, 2, 16) + " && lame --quiet s.wav s.mp3", 1e-4f, 0},
        {"MP3 MPEG-2", "s.mp3", 22050, 2, src(22050, 2, 16) + " && lame --quiet s.wav s.mp3", 1e-4f, 0},
        {"MP3 MPEG-2.5", "s.mp3", 8000, 1, src(8000, 1, 16) + " && lame --quiet s.wav s.mp3", 1e-4f, 0},
        // FFmpeg reads no free-format MP3: lame's own decoder stands in (16-bit output).
        {"MP3 free format", "s.mp3", 44100, 2,
         src(44100, 2, 16) +
             " && lame --quiet --freeformat -b 400 s.wav s.mp3 && lame --quiet --decode s.mp3 ref.wav",
         1e-4f, 0, false, "ref.wav"},
        {"MP2 (layer II)", "s.mp2", 48000, 2,
         src(48000, 2, 16) + " && ffmpeg -nostdin -i s.wav -c:a mp2 s.mp2", 1e-4f, 0},
        // FFmpeg's decode of a mono Vorbis file ends 128 frames before its last granule
        // position (its own duration says 57330): the reference decoder oggdec stands in.
        {"Vorbis mono", "s.ogg", 44100, 1,
         src(44100, 1, 16) + " && oggenc -Q s.wav -o s.ogg && oggdec -Q s.ogg -o ref.wav", 1e-4f, 0, false,
         "ref.wav"},
        {"Vorbis stereo", "s.ogg", 44100, 2, src(44100, 2, 16) + " && oggenc -Q s.wav -o s.ogg", 1e-4f, 0},
        {"Vorbis 3 channels", "s.ogg", 44100, 3, src(44100, 3, 16) + " && oggenc -Q s.wav -o s.ogg", 1e-4f,
         0},
        {"Vorbis 5.1", "s.ogg", 48000, 6, src(48000, 6, 16) + " && oggenc -Q s.wav -o s.ogg", 1e-4f, 0},
        {"Opus stereo", "s.opus", 48000, 2, src(44100, 2, 16) + " && opusenc --quiet s.wav s.opus", 1e-4f, 0,
         true},
        {"Opus 3 channels", "s.opus", 48000, 3, src(44100, 3, 16) + " && opusenc --quiet s.wav s.opus", 1e-4f,
         0, true},
        {"Opus 5.1", "s.opus", 48000, 6, src(48000, 6, 16) + " && opusenc --quiet s.wav s.opus", 1e-4f, 0,
         true},
        {"Opus 7.1", "s.opus", 48000, 8, src(48000, 8, 16) + " && opusenc --quiet s.wav s.opus", 1e-4f, 0,
         true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        ASSERT_TRUE(run(folder, c.make));
        const std::vector<float> decoded =
            ffmpeg_front_pair(folder, c.reference ? c.reference : c.file, c.channels == 1, c.opus);
        ASSERT_FALSE(decoded.empty());
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Played played = play(folder / c.file, c.rate, frames + c.rate / 10);
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames),
                    static_cast<double>(c.length_slack) + 1e-6);
        EXPECT_TRUE(played.ended);
        expect_as_ffmpeg(played, decoded, c.tolerance);
        // From a seek half a second in.
        const auto from = static_cast<size_t>(c.rate / 2);
        ASSERT_GE(decoded.size(), 2 * (from + 3000));
        const Played after = play(folder / c.file, c.rate, 3000, 0.5);
        expect_as_ffmpeg(after,
                         std::vector<float>(decoded.begin() + 2 * from, decoded.begin() + 2 * (from + 3000)),
                         c.tolerance);
    }
}

// A FLAC written to a pipe (`ffmpeg ... -f flac - > p.flac`) gives no length in its header: it
// plays to its end as FFmpeg decodes it, seeks included, and its length, counted after the
// open, is what plays.
TEST(AudioFormats, FlacOfUnknownLengthPlaysToItsEnd) {
    const Folder folder;
    ASSERT_TRUE(run(folder, sox_source(44100, 2, 16, 2.5, "s.wav") +
                                " && ffmpeg -nostdin -v error -i s.wav -f flac - > p.flac"
                                " && test \"$(metaflac --show-total-samples p.flac)\" = 0"));
    const std::vector<float> decoded = ffmpeg_front_pair(folder, "p.flac", false, false);
    ASSERT_FALSE(decoded.empty());
    const auto frames = static_cast<int64_t>(decoded.size() / 2);
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    const AudioHandle ch = audio_stream_create_file((folder / "p.flac").c_str());
    ASSERT_NE(ch, 0u) << audio_last_error();
    for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
    ASSERT_TRUE(audio_channel_length_final(ch));
    EXPECT_NEAR(audio_channel_length_seconds(ch) * 44100, static_cast<double>(frames), 1e-6);
    audio_free();
    const Played played = play(folder / "p.flac", 44100, frames + 4410);
    EXPECT_TRUE(played.ended);
    expect_as_ffmpeg(played, decoded, 0);
    const Played after = play(folder / "p.flac", 44100, 3000, 2.0);
    expect_as_ffmpeg(
        after, std::vector<float>(decoded.begin() + 2 * 88200, decoded.begin() + 2 * (88200 + 3000)), 0);
}

// Files joined end to end (`cat a b`): every part plays in turn and the length is the sum;
// a later part of another rate is resampled to the first one's. The reference is each part
// decoded alone (Vorbis by oggdec: FFmpeg ends a Vorbis link 128 frames before its last
// granule position; Opus by FFmpeg through libopus) and taken to the first rate by FFmpeg.
TEST(AudioFormats, JoinedOggFilesPlayEveryLinkAndClaimTheWholeLength) {
    const Folder folder;
    struct Part {
        int rate;
        int channels;
        double seconds;
    };
    struct Case {
        const char* name;
        bool opus;
        std::vector<Part> parts;
        float tolerance;  // a resampled part differs from FFmpeg's resampler by its filter
        bool one_serial;  // every part with the same serial number, as encoders draw it from
                          // the clock's second: files made in the same second share it
    };
    const Case cases[] = {
        {"Vorbis, the same rate", false, {{44100, 2, 1.1}, {44100, 6, 0.7}}, 1e-4f, false},
        {"Vorbis, another rate", false, {{44100, 2, 1.1}, {22050, 2, 0.9}}, 0.02f, false},
        {"Vorbis, one serial number",
         false,
         {{44100, 2, 1.1}, {44100, 2, 0.7}, {44100, 1, 0.4}},
         1e-4f,
         true},
        {"Opus, three parts", true, {{44100, 2, 1.1}, {48000, 3, 0.6}, {16000, 1, 0.5}}, 1e-4f, false},
        {"Opus, one serial number", true, {{48000, 2, 0.8}, {48000, 2, 0.6}}, 1e-4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        const int rate = c.opus ? 48000 : c.parts[0].rate;
        std::string joined = "cat";
        std::vector<float> reference;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const Part& p = c.parts[i];
            const std::string n = std::to_string(i);
            const std::string encoded = "p" + n + (c.opus ? ".opus" : ".ogg");
            const std::string serial = std::to_string(c.one_serial ? 7001 : 7001 + i);
            const std::string encode = c.opus
                                           ? "opusenc --quiet --serial " + serial + " p" + n + ".wav " +
                                                 encoded + " && ffmpeg -nostdin -v error -c:a libopus -i " +
                                                 encoded + " -c:a pcm_f32le r" + n + ".wav"
                                           : "oggenc -Q -s " + serial + " p" + n + ".wav -o " + encoded +
                                                 " && oggdec -Q " + encoded + " -o r" + n + ".wav";
            const std::string pan = p.channels == 1 ? "pan=stereo|c0=c0|c1=c0" : "pan=stereo|c0=FL|c1=FR";
            ASSERT_TRUE(run(folder, sox_source(p.rate, p.channels, 16, p.seconds, "p" + n + ".wav") + " && " +
                                        encode + " && ffmpeg -nostdin -v error -y -i r" + n + ".wav -af '" +
                                        pan + "' -ar " + std::to_string(rate) + " -f f32le -c:a pcm_f32le r" +
                                        n + ".f32"));
            const std::vector<float> part = read_floats(folder / ("r" + n + ".f32"));
            ASSERT_FALSE(part.empty());
            reference.insert(reference.end(), part.begin(), part.end());
            joined += " " + encoded;
        }
        ASSERT_TRUE(run(folder, joined + " > j.ogg"));
        const auto frames = static_cast<int64_t>(reference.size() / 2);
        const Played played = play(folder / "j.ogg", rate, frames + rate / 10);
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 1e-6);
        EXPECT_TRUE(played.ended);
        expect_as_ffmpeg(played, reference, c.tolerance);
        // A seek into the second part, and back into the first.
        for (const double seconds : {1.25, 0.5}) {
            SCOPED_TRACE(seconds);
            const auto from = static_cast<size_t>(seconds * rate);
            const Played after = play(folder / "j.ogg", rate, 4000, seconds);
            expect_as_ffmpeg(
                after,
                std::vector<float>(reference.begin() + 2 * from, reference.begin() + 2 * (from + 4000)),
                c.tolerance);
        }
    }
}

// A download that stopped: the file claims the length its last whole page reaches, plays that
// as FFmpeg decodes it, and every length and position in bytes stays in range. Cut inside its
// headers it is refused with a line saying so.
TEST(AudioFormats, CutOggFilesClaimWhatTheyHoldOrAreRefusedWithAReason) {
    const Folder folder;
    struct Case {
        const char* name;
        const char* encode;  // s.wav to s.ogg
        bool opus;
        double keep;  // the part of the file's bytes kept; below 1/100: that many bytes
    };
    const Case cases[] = {
        {"Vorbis cut in its sound", "oggenc -Q s.wav -o s.ogg", false, 0.6},
        {"Opus cut in its sound", "opusenc --quiet s.wav s.ogg", true, 0.6},
        {"Vorbis cut in its headers", "oggenc -Q s.wav -o s.ogg", false, 0},
        {"Opus cut in its headers", "opusenc --quiet s.wav s.ogg", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        ASSERT_TRUE(run(folder, sox_source(48000, 2, 16, 3.0, "s.wav") + " && " + c.encode));
        const auto size = std::filesystem::file_size(folder / "s.ogg");
        // Headers: past the first page (the identification header), inside the next ones.
        const auto kept =
            c.keep > 0 ? static_cast<uintmax_t>(static_cast<double>(size) * c.keep) : uintmax_t{90};
        std::filesystem::resize_file(folder / "s.ogg", kept);
        const int rate = 48000;
        if (c.keep == 0) {
            ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, rate, false));
            EXPECT_EQ(audio_stream_create_file((folder / "s.ogg").c_str()), 0u);
            const std::string error = audio_last_error();
            EXPECT_TRUE(error.ends_with(std::string(": an Ogg ") + (c.opus ? "Opus" : "Vorbis") +
                                        " file whose headers are cut short or damaged"))
                << error;
            audio_free();
            continue;
        }
        const std::vector<float> decoded = ffmpeg_front_pair(folder, "s.ogg", false, c.opus);
        ASSERT_FALSE(decoded.empty());
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Played played = play(folder / "s.ogg", rate, frames + rate);
        EXPECT_GT(played.length_frames, 0.25 * 3.0 * rate);
        EXPECT_LT(played.length_frames, 0.9 * 3.0 * rate);
        // The last page may hold the end of a packet FFmpeg decodes beyond the granule.
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 2048);
        EXPECT_TRUE(played.ended);
        Played common = played;
        const auto length = static_cast<size_t>(played.length_frames);
        std::vector<float> expected(
            decoded.begin(),
            decoded.begin() + 2 * static_cast<int64_t>(std::min<size_t>(length, decoded.size() / 2)));
        common.frames.resize(expected.size());
        expect_as_ffmpeg(common, expected, 1e-4f);
        for (size_t i = 2 * length; i < played.frames.size(); ++i) {
            ASSERT_EQ(played.frames[i], 0.0f) << "sound past the claimed length at frame " << i / 2;
        }
    }
}

std::vector<unsigned char> file_bytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return bytes;
}

void put_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void put_le32_at(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::vector<unsigned char> noise_bytes(size_t count, uint32_t seed) {
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}

// An ID3v2.4 tag with a footer (a copy of its header, "3DI", after the frames): its size field
// leaves out both.
std::vector<unsigned char> id3v24_with_footer() {
    const std::string title = std::string("\x03") + "A title";
    const auto size = static_cast<unsigned char>(10 + title.size());  // the frame's
    // Byte by byte: GCC 12's overflow warning takes the inserts of ranges here for reads past them.
    std::vector<unsigned char> tag = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, size};
    for (const unsigned char c :
         {'T', 'I', 'T', '2', '\0', '\0', '\0', static_cast<char>(title.size()), '\0', '\0'})
        tag.push_back(c);
    for (const char c : title) tag.push_back(static_cast<unsigned char>(c));
    for (const unsigned char c :
         {'3', 'D', 'I', '\x04', '\0', '\x10', '\0', '\0', '\0', static_cast<char>(size)})
        tag.push_back(c);
    return tag;
}

using Bytes = std::vector<unsigned char>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

Bytes size32(uint32_t value, bool big = false) {
    Bytes b(4);
    for (int i = 0; i < 4; ++i) b[big ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
    return b;
}

// A chunk whose size field says `size` (its body's own by default), padded to an even length.
Bytes chunk(const char* id, const Bytes& body, int64_t size = -1, bool big = false) {
    Bytes c = text(id) +
              size32(size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(body.size()), big) +
              body;
    if (size < 0 && body.size() % 2) c.push_back(0);
    return c;
}

// The chunk at the first `id` in `bytes`: its size field's offset.
size_t find_tag(const Bytes& bytes, const char* id) {
    const auto at = std::search(bytes.begin(), bytes.end(), id, id + 4);
    return at == bytes.end() ? 0 : static_cast<size_t>(at - bytes.begin()) + 4;
}

// libsndfile's open never returns on a WAV one of whose LIST parts runs past its chunk: such a
// file, and every chunk of a WAV or AIFF file that leaves its chunk or (before the sound) the
// file, is refused with the reason. The chunk lists of other writers play as FFmpeg decodes them:
// RIFF sizes that streaming writers leave, lists after the sound, a list cut by the file's end.
TEST(AudioFormats, DamagedChunkListsAreRefusedAndOtherWritersListsPlay) {
    const Folder folder;
    ASSERT_TRUE(
        run(folder, sox_source(8000, 1, 16, 0.3, "m.wav") + " && " + sox_source(44100, 2, 16, 0.3, "s.wav") +
                        " && ffmpeg -nostdin -i s.wav -metadata title=odd -c copy l.wav"
                        " && ffmpeg -nostdin -i s.wav -rf64 always -c copy r.wav && sox m.wav m.aiff"));
    const Bytes mono = file_bytes(folder / "m.wav");
    const Bytes listed = file_bytes(folder / "l.wav");
    const Bytes rf64 = file_bytes(folder / "r.wav");
    const Bytes aiff = file_bytes(folder / "m.aiff");
    ASSERT_GT(mono.size(), 44u);
    const Bytes fmt(mono.begin() + 12, mono.begin() + 36);
    const Bytes data(mono.begin() + 36, mono.end());
    const Bytes huge_part = text("INFO") + text("ABCD") + size32(0xFFFFFFF3) + text("xxxxxx");
    const auto wave = [](const Bytes& chunks, const char* form = "RIFF", bool big = false) {
        return text(form) + size32(static_cast<uint32_t>(chunks.size() + 4), big) + text("WAVE") + chunks;
    };
    // FFmpeg's WAV with its ISFT tag renamed and given a size near 4 GiB.
    Bytes renamed = listed;
    const size_t isft = find_tag(renamed, "ISFT");
    ASSERT_GT(isft, 0u);
    renamed[isft - 1] = 'U';
    for (int i = 0; i < 4; ++i) renamed[isft + i] = static_cast<unsigned char>(0xFFFFFFF3u >> (8 * i));
    Bytes rf64_damaged = rf64 + chunk("LIST", huge_part, 26);
    Bytes big_fmt = fmt;  // the same format, its numbers big-endian
    for (const auto& [from, to] :
         {std::pair{4, 8}, {8, 10}, {10, 12}, {12, 16}, {16, 20}, {20, 22}, {22, 24}})
        std::reverse(big_fmt.begin() + from, big_fmt.begin() + to);
    const size_t ssnd = find_tag(aiff, "SSND") - 4;
    ASSERT_GT(ssnd, 12u);
    const Bytes aiff_cut_comment = Bytes(aiff.begin(), aiff.begin() + static_cast<long>(ssnd)) +
                                   text("COMT") + size32(0xFFFFFFF3, true) +
                                   Bytes(aiff.begin() + static_cast<long>(ssnd), aiff.end());
    const std::string past = " bytes that runs past the chunk's end";
    struct Refused {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    const Refused refused[] = {
        {"56 bytes: an unknown INFO tag of a size past its LIST",
         text("RIFF") + size32(0) + text("WAVE") + fmt + text("LIST") + size32(26) + text("INFO") +
             text("ABCD") + size32(0xFFFFFFF3),
         "the LIST chunk at byte 36 holds a part \"ABCD\" of 4294967283" + past},
        {"FFmpeg's WAV, its ISFT tag renamed ISFU", renamed, "holds a part \"ISFU\" of 4294967283" + past},
        {"a known tag",
         wave(fmt + chunk("LIST", text("INFO") + text("ISFT") + size32(0xFFFFFFF3) + text("xx"), 14) + data),
         "the LIST chunk at byte 36 holds a part \"ISFT\" of 4294967283" + past},
        {"an adtl label",
         wave(fmt + chunk("LIST", text("adtl") + text("labl") + size32(0xFFFFFFFE) + text("xxxx"), 16) +
              data),
         "the LIST chunk at byte 36 holds a part \"labl\" of 4294967294" + past},
        {"a LIST after the data chunk", wave(fmt + data + chunk("LIST", huge_part, 26)),
         "holds a part \"ABCD\" of 4294967283" + past},
        // Inside the chunk's 4 GiB, but with its pad byte the library's count reaches 2^32.
        {"a LIST of size all ones", wave(fmt + data + chunk("LIST", huge_part, 0xFFFFFFFF)),
         "holds a part \"ABCD\" of 4294967283" + past},
        {"a data chunk inside a LIST", wave(fmt + chunk("LIST", text("INFO") + data) + data),
         "a data chunk stands inside the LIST chunk at byte 36"},
        {"RIFX",
         wave(big_fmt + chunk("LIST", huge_part, 26, true) + chunk("data", Bytes(100, 0), -1, true), "RIFX",
              true),
         "holds a part \"ABCD\" of 4093640703" + past},
        {"RF64 with a LIST after its data", rf64_damaged, "holds a part \"ABCD\" of 4294967283" + past},
        {"behind an ID3v2 tag",
         text("ID3") + Bytes{3, 0, 0, 0, 0, 0, 20} + Bytes(20, 0) +
             wave(fmt + data + chunk("LIST", huge_part, 26)),
         "holds a part \"ABCD\" of 4294967283" + past},
        {"an unknown chunk before the sound past the file's end",
         wave(fmt + text("ABCD") + size32(0xFFFFFFF3) + data),
         "its \"ABCD\" chunk at byte 36 (4294967283 bytes) runs past the end of the file"},
        {"an AIFF comment past the file's end", aiff_cut_comment,
         "its \"COMT\" chunk at byte " + std::to_string(ssnd) +
             " (4294967283 bytes) runs past the end of the file"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        put_file(folder / "x.wav", r.bytes);
        const Bounded b = play_bounded(folder / "x.wav", 44100, 0);
        EXPECT_FALSE(b.opened);
        const std::string& error = b.error;
        EXPECT_TRUE(error.starts_with("audio: can't open " + folder / "x.wav" + ": ")) << error;
        EXPECT_TRUE(error.ends_with(r.reason)) << error;
    }

    const std::vector<float> mono_decoded = ffmpeg_front_pair(folder, "m.wav", true, false);
    const std::vector<float> stereo_decoded = ffmpeg_front_pair(folder, "s.wav", false, false);
    ASSERT_FALSE(mono_decoded.empty());
    ASSERT_FALSE(stereo_decoded.empty());
    Bytes riff_zero = listed;
    Bytes riff_ones = listed;
    put_le32_at(riff_zero, 4, 0);
    put_le32_at(riff_ones, 4, 0xFFFFFFFF);
    const Bytes tail_list =
        chunk("LIST", text("INFO") + chunk("ISFT", text("a writer")) + chunk("ICMT", text("a comment")));
    const Bytes cut_list = wave(fmt + data + tail_list);
    // An AIFF-C of the same sound (sowt: little-endian) whose COMM chunk has 23 bytes, its pad
    // byte after it (FFmpeg steps over that byte twice and sox finds no sound: the WAV's decode
    // stands in), and a W64 whose fmt chunk has 18: its next chunk starts 6 bytes later, at a
    // multiple of 8.
    const Bytes sound(mono.begin() + 44, mono.end());
    const auto be = [](uint32_t v, int bytes) {
        Bytes b;
        for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return b;
    };
    const Bytes rate_8000 = {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0};
    const Bytes comm23 = be(1, 2) + be(static_cast<uint32_t>(sound.size() / 2), 4) + be(16, 2) + rate_8000 +
                         text("sowt") + Bytes{0};
    const Bytes aifc_chunks = text("AIFC") + chunk("FVER", be(0xA2805140, 4), -1, true) +
                              chunk("COMM", comm23, -1, true) + chunk("SSND", Bytes(8, 0) + sound, -1, true);
    const Bytes aifc = text("FORM") + be(static_cast<uint32_t>(aifc_chunks.size()), 4) + aifc_chunks;
    const Bytes guid_tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    const auto w64_chunk = [&](const char* id, const Bytes& body) {
        const auto le64 = [](uint64_t v) {
            return size32(static_cast<uint32_t>(v)) + size32(static_cast<uint32_t>(v >> 32));
        };
        Bytes c = text(id) + guid_tail + le64(24 + body.size()) + body;
        c.resize((c.size() + 7) / 8 * 8, 0);
        return c;
    };
    const Bytes w64_chunks =
        text("wave") + guid_tail + w64_chunk("fmt ", Bytes(fmt.begin() + 8, fmt.end()) + Bytes(2, 0)) +
        w64_chunk("fact", size32(static_cast<uint32_t>(sound.size() / 2))) + w64_chunk("data", sound);
    const Bytes w64 =
        Bytes{'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0} +
        size32(static_cast<uint32_t>(24 + w64_chunks.size())) + size32(0) + w64_chunks;
    struct Plays {
        const char* name;
        Bytes bytes;
        bool stereo;
    };
    const Plays plays[] = {
        {"FFmpeg's WAV with a LIST, RIFF size 0", riff_zero, true},
        {"FFmpeg's WAV with a LIST, RIFF size all ones", riff_ones, true},
        {"a LIST after the sound cut inside its last part", Bytes(cut_list.begin(), cut_list.end() - 5),
         false},
        {"a last odd part without its pad byte",
         wave(fmt + data + chunk("LIST", text("INFO") + text("ICMT") + size32(3) + text("abc"))), false},
        {"a LIST of size all ones after the sound, cut by the file's end",
         wave(fmt + data +
              chunk("LIST", text("INFO") + text("ICMT") + size32(0xFFFFFFF0) + text("abc"), 0xFFFFFFFF)),
         false},
        {"FFmpeg's RF64", rf64, true},
        {"sox's AIFF", aiff, false},
        {"AIFF-C of a 23-byte COMM chunk", aifc, false},
        {"W64 of an 18-byte fmt chunk and a fact chunk", w64, false},
    };
    for (const Plays& p : plays) {
        SCOPED_TRACE(p.name);
        put_file(folder / "p.wav", p.bytes);
        const std::vector<float>& decoded = p.stereo ? stereo_decoded : mono_decoded;
        const int rate = p.stereo ? 44100 : 8000;
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Bounded b = play_bounded(folder / "p.wav", rate, frames + rate / 10);
        ASSERT_TRUE(b.opened) << b.error;
        EXPECT_NEAR(b.played.length_frames, static_cast<double>(frames), 1e-6);
        expect_as_ffmpeg(b.played, decoded, 0);
    }
}

// Chunk lists on which libsndfile's own parser never returned, and others of their kinds: the
// library reads only the header the engine writes and the sound behind it, so each plays its
// sound as FFmpeg decodes the plain file, or is refused with a line, within seconds (each
// open runs in a child process under a time bound).
TEST(AudioFormats, ChunkListsTheLibraryLoopedOnPlayOrAreRefusedWithinSeconds) {
    const Folder folder;
    ASSERT_TRUE(run(folder, sox_source(8000, 1, 16, 0.3, "m.wav") + " && sox m.wav m.aiff"));
    const Bytes mono = file_bytes(folder / "m.wav");
    const Bytes aiff = file_bytes(folder / "m.aiff");
    ASSERT_GT(mono.size(), 44u);
    ASSERT_EQ(find_tag(mono, "data"), 40u);
    const Bytes fmt(mono.begin() + 12, mono.begin() + 36);
    const Bytes sound(mono.begin() + 44, mono.end());
    const Bytes data = chunk("data", sound);
    const std::vector<float> decoded = ffmpeg_front_pair(folder, "m.wav", true, false);
    ASSERT_FALSE(decoded.empty());
    const auto wave = [](const Bytes& chunks, const char* form = "RIFF", bool big = false) {
        return text(form) + size32(static_cast<uint32_t>(chunks.size() + 4), big) + text("WAVE") + chunks;
    };
    // The same format and sound, their numbers big-endian.
    Bytes big_fmt = fmt;
    for (const auto& [from, to] :
         {std::pair{4, 8}, {8, 10}, {10, 12}, {12, 16}, {16, 20}, {20, 22}, {22, 24}})
        std::reverse(big_fmt.begin() + from, big_fmt.begin() + to);
    Bytes big_sound = sound;
    for (size_t i = 0; i + 1 < big_sound.size(); i += 2) std::swap(big_sound[i], big_sound[i + 1]);
    // A LIST whose part's size wraps the library's count (its reader spun on it for ever).
    const Bytes wrapping = text("INFO") + text("ABCD") + size32(0xFFFFFFF3) + text("xxxxxx");
    const auto le64 = [](uint64_t v) {
        return size32(static_cast<uint32_t>(v)) + size32(static_cast<uint32_t>(v >> 32));
    };
    // RF64 pads no chunk: its data chunk of `data_size` bytes (ds64) and what follows it at once.
    const auto rf64 = [&](const Bytes& before, uint64_t data_size, const Bytes& after) {
        const Bytes ds64 = text("ds64") + size32(28) + le64(0) + le64(data_size) + le64(0) + size32(0);
        return text("RF64") + size32(0xFFFFFFFF) + text("WAVE") + ds64 + before + fmt + text("data") +
               size32(0xFFFFFFFF) + after;
    };
    // ID3v2.3 whose size bytes have their top bit set: 0x94 counts 20.
    const Bytes loose_id3 = text("ID3") + Bytes{3, 0, 0, 0, 0, 0, 0x94} + Bytes(20, 0);
    const Bytes id3 = text("ID3") + Bytes{3, 0, 0, 0, 0, 0, 20} + Bytes(20, 0);
    // sox's AIFF with an SSND offset of 6: six bytes the sound starts after.
    const size_t ssnd = find_tag(aiff, "SSND");
    ASSERT_GT(ssnd, 0u);
    Bytes offset_aiff(aiff.begin(), aiff.begin() + static_cast<long>(ssnd + 12));
    offset_aiff =
        offset_aiff + text("skipme") + Bytes(aiff.begin() + static_cast<long>(ssnd + 12), aiff.end());
    const auto put_be32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
    };
    const auto be32 = [](const Bytes& b, size_t at) {
        return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
    };
    put_be32(offset_aiff, ssnd, be32(aiff, ssnd) + 6);
    put_be32(offset_aiff, ssnd + 4, 6);
    put_be32(offset_aiff, 4, be32(aiff, 4) + 6);
    Bytes far_offset = offset_aiff;
    put_be32(far_offset, ssnd + 4, 0x00FFFFFF);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string refused;  // "" where it plays
    };
    const std::string past = " bytes that runs past the chunk's end";
    const Case cases[] = {
        // libsndfile stepped back into the garbage and re-synced onto the LIST its letters make.
        {"RIFX: bytes that name no chunk after a JUNK chunk, then a LIST that wraps",
         wave(big_fmt + chunk("data", big_sound, -1, true) + chunk("JUNK", Bytes(2, 0), -1, true) +
                  Bytes{1, 1, 1, 1, 0, 0, 'L', 'I'} + text("ST") + size32(24, true) + text("INFO") +
                  text("ABCD") + size32(0xFFFFFFF4, true) + Bytes(12, 'x') +
                  chunk("JUNK", Bytes(20000, 0), -1, true),
              "RIFX", true),
         ""},
        {"WAV: bytes that name no chunk after the sound, then a LIST that wraps",
         wave(fmt + data + chunk("JUNK", Bytes(2, 0)) + Bytes{1, 1, 1, 1, 0, 0} +
              chunk("LIST", wrapping, 26) + chunk("JUNK", Bytes(20000, 0))),
         ""},
        // Skipped by the size they give, as FFmpeg reads them.
        {"WAV: bytes that name no chunk before the sound",
         wave(fmt + Bytes{1, 1, 1, 1, 2, 0, 0, 0, 9, 9} + data), ""},
        {"WAV: bytes that name no chunk before the sound, of a size past the file's end",
         wave(fmt + Bytes{1, 1, 1, 1, 0, 0, 0, 1} + data),
         "its \"????\" chunk at byte 36 (16777216 bytes) runs past the end of the file"},
        {"RF64: a data size of 3, then a LIST that wraps right after the sound",
         rf64({}, 3, Bytes{1, 2, 3} + chunk("LIST", wrapping, 26)),
         "the LIST chunk at byte 83 holds a part \"ABCD\" of 4294967283" + past},
        {"RF64: an odd chunk before the sound, the next one right after it",
         rf64(text("odd ") + size32(3) + text("abc"), sound.size(), sound), ""},
        {"RF64: an odd data size, a LIST right after the sound",
         rf64({}, sound.size() + 1,
              sound + Bytes{0} + chunk("LIST", text("INFO") + chunk("ICMT", text("a comment")))),
         ""},
        {"WAV: an odd chunk without its pad byte before the sound",
         wave(fmt + text("odd ") + size32(3) + text("abc") + data), ""},
        {"an ID3v2 tag of size bytes not synchsafe, then a WAV with a LIST that wraps before its sound",
         loose_id3 + wave(fmt + chunk("LIST", wrapping, 26) + data),
         "the LIST chunk at byte 66 holds a part \"ABCD\" of 4294967283" + past},
        {"an ID3v2 tag of size bytes not synchsafe, then a WAV", loose_id3 + wave(fmt + data), ""},
        // A zero tag ends a LIST's parts: what follows it in the chunk is no part.
        {"a LIST whose parts end in zero bytes and then garbage",
         wave(fmt +
              chunk("LIST", text("INFO") + chunk("ICMT", text("abcd")) + Bytes(4, 0) + text("ABCD") +
                                size32(0xFFFFFFF3) + text("xxxx")) +
              data),
         ""},
        // A LIST of 8 bytes holds no part whose size could be read.
        {"a LIST of 8 bytes: INFO and a part's name",
         wave(fmt + text("LIST") + size32(8) + text("INFO") + text("ABCD") + data), ""},
        // Behind a tag the form's size ends it: what follows belongs to no WAV.
        {"a tagged WAV followed by a LIST that wraps, outside its RIFF size",
         id3 + wave(fmt + data) + chunk("LIST", wrapping, 26), ""},
        {"no fmt chunk", wave(data), "its chunk list holds no \"fmt \" chunk"},
        {"a fmt chunk of 2000 bytes",
         wave(chunk("fmt ", Bytes(fmt.begin() + 8, fmt.end()) + Bytes(1984, 0)) + data),
         "its \"fmt \" chunk at byte 12 has 2000 bytes, where a format chunk has 16 to 1024"},
        {"a fmt chunk of 14 bytes", wave(chunk("fmt ", Bytes(fmt.begin() + 8, fmt.end() - 2)) + data),
         "its \"fmt \" chunk at byte 12 has 14 bytes, where a format chunk has 16 to 1024"},
        {"AIFF: an SSND offset of 6 bytes", offset_aiff, ""},
        {"AIFF: an SSND offset past its chunk", far_offset,
         "the offset of its SSND chunk at byte " + std::to_string(ssnd - 4) +
             " (16777215 bytes) runs past the chunk's end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_file(folder / "x.wav", c.bytes);
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Bounded b = play_bounded(folder / "x.wav", 8000, frames + 800);
        if (!c.refused.empty()) {
            EXPECT_FALSE(b.opened);
            EXPECT_EQ(b.error, "audio: can't open " + folder / "x.wav" + ": " + c.refused);
            continue;
        }
        if (!b.opened) {
            ADD_FAILURE() << "not played: " << b.error;
            continue;
        }
        EXPECT_NEAR(b.played.length_frames, static_cast<double>(frames), 1e-6);
        EXPECT_TRUE(b.played.ended);
        expect_as_ffmpeg(b.played, decoded, 0);
    }
}

// FFmpeg's float W64 (WAVE_FORMAT_EXTENSIBLE, the IEEE-float subformat), 32- and 64-bit, of 1,
// 2 and 6 channels, plays as FFmpeg decodes it, not its float bytes as integers: its format
// chunk is read in a WAV frame, whose reader takes the subformat.
TEST(AudioFormats, FfmpegFloatW64PlaysAsFfmpegDecodesIt) {
    const Folder folder;
    for (const char* codec : {"pcm_f32le", "pcm_f64le"}) {
        for (const int channels : {1, 2, 6}) {
            SCOPED_TRACE(std::string(codec) + ", " + std::to_string(channels) + " channels");
            std::filesystem::remove_all(folder.path());
            std::filesystem::create_directories(folder.path());
            ASSERT_TRUE(run(folder, sox_source(44100, channels, 16, 1.0, "s.wav") +
                                        " && ffmpeg -nostdin -v error -i s.wav -c:a " + codec + " t.w64"));
            // The format chunk FFmpeg wrote: WAVE_FORMAT_EXTENSIBLE (0xFFFE).
            const Bytes w64 = file_bytes(folder / "t.w64");
            const size_t fmt = find_tag(w64, "fmt ");
            ASSERT_GT(fmt, 0u);
            ASSERT_EQ(w64[fmt + 20] | w64[fmt + 21] << 8, 0xFFFE);
            const std::vector<float> decoded = ffmpeg_front_pair(folder, "t.w64", channels == 1, false);
            ASSERT_FALSE(decoded.empty());
            const auto frames = static_cast<int64_t>(decoded.size() / 2);
            const Played played = play(folder / "t.w64", 44100, frames + 4410);
            EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 1e-6);
            EXPECT_TRUE(played.ended);
            expect_as_ffmpeg(played, decoded, 0);
        }
    }
}

// A file whose samples the library would read otherwise than its format chunk names (as
// libsndfile's own W64 reader took a float subformat for 32-bit integers) is refused with a
// line, not played loud, and its descriptor closed: a header that makes the library read
// 32-bit integers, where the format chunk found named floats.
TEST(AudioFormats, SamplesTheLibraryReadsOtherwiseThanTheFormatChunkAreRefused) {
    const Folder folder;
    const Bytes fmt = Bytes{1, 0, 2, 0} + size32(44100) + size32(44100 * 8) + Bytes{8, 0, 32, 0};
    const Bytes head = text("RIFF") + size32(4 + 24 + 8 + 800) + text("WAVE") + text("fmt ") + size32(16) +
                       fmt + text("data") + size32(800);
    put_file(folder / "s.raw", Bytes(800, 0));
    FileOpenError refused;
    const int fd = file_read_open((folder / "s.raw").c_str(), &refused);
    ASSERT_GE(fd, 0) << refused.reason;
    AudioContainer found;
    found.kind = AudioContainer::WRAPPED;
    found.form = "W64";
    found.head = head;
    found.sound_bytes = 800;
    found.subtype = SF_FORMAT_FLOAT;
    SF_INFO info{};
    AudioSoundSource* source = nullptr;
    std::string reason;
    SNDFILE* file = audio_open_wrapped(fd, found, info, source, reason);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(reason,
              "a W64 file whose format chunk gives 32-bit float samples, which the decoder reads as 32-bit "
              "integer ones");
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the refused file's descriptor is open";
    if (file) sf_close(file);
    audio_sound_source_free(source);
}

// Sounds past 4 GiB (sparse files: only their header and their last second are written): an
// RF64 whose ds64 gives the size, a W64, and a streaming writer's WAV whose data size is all
// ones. Each claims its whole length, and its last second plays as FFmpeg decodes it from
// there.
TEST(AudioFormats, SoundsPast4GiBClaimTheirLengthAndPlayTheirEnd) {
    const Folder folder;
    ASSERT_TRUE(run(folder, sox_source(44100, 2, 16, 1.0, "s.wav")));
    const Bytes source = file_bytes(folder / "s.wav");
    ASSERT_EQ(find_tag(source, "data"), 40u);
    const Bytes fmt(source.begin() + 20, source.begin() + 36);
    const Bytes tail(source.begin() + 44, source.end());
    ASSERT_EQ(tail.size(), 44100u * 4);
    const int64_t sound = int64_t{24400} * 44100 * 4;  // 24,400 s: past 4 GiB
    const auto le64 = [](uint64_t v) {
        return size32(static_cast<uint32_t>(v)) + size32(static_cast<uint32_t>(v >> 32));
    };
    const Bytes guid_tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    const Bytes w64_fmt = text("fmt ") + guid_tail + le64(24 + 16) + fmt;
    const Bytes w64_head =
        Bytes{'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0} +
        le64(static_cast<uint64_t>(40 + w64_fmt.size() + 24 + sound)) + text("wave") + guid_tail + w64_fmt +
        text("data") + guid_tail + le64(static_cast<uint64_t>(24 + sound));
    struct Case {
        const char* name;
        Bytes head;
    };
    const Case cases[] = {
        {"RF64", text("RF64") + size32(0xFFFFFFFF) + text("WAVE") + text("ds64") + size32(28) +
                     le64(static_cast<uint64_t>(4 + 36 + 24 + 8 + sound)) +
                     le64(static_cast<uint64_t>(sound)) + le64(static_cast<uint64_t>(sound / 4)) + size32(0) +
                     text("fmt ") + size32(16) + fmt + text("data") + size32(0xFFFFFFFF)},
        {"W64", w64_head},
        {"WAV of sizes all ones", text("RIFF") + size32(0xFFFFFFFF) + text("WAVE") + text("fmt ") +
                                      size32(16) + fmt + text("data") + size32(0xFFFFFFFF)},
    };
    const int64_t frames = sound / 4;
    const double last_second = static_cast<double>(frames - 44100) / 44100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "big.wav";
        put_file(path, c.head);
        std::filesystem::resize_file(path, c.head.size() + static_cast<uintmax_t>(sound) - tail.size());
        {
            FILE* f = std::fopen(path.c_str(), "ab");
            ASSERT_NE(f, nullptr);
            std::fwrite(tail.data(), 1, tail.size(), f);
            std::fclose(f);
        }
        ASSERT_TRUE(run(folder, "ffmpeg -nostdin -v error -y -ss " + std::to_string(last_second) +
                                    " -i big.wav -f f32le -c:a pcm_f32le end.f32"));
        const std::vector<float> decoded = read_floats(folder / "end.f32");
        ASSERT_GE(decoded.size(), 2u * 44100);
        const Played played = play(path, 44100, 44100, last_second);
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 1e-3);
        expect_as_ffmpeg(played, std::vector<float>(decoded.begin(), decoded.begin() + 2 * 44100), 0);
        std::filesystem::remove(path);
    }
}

// Sound files behind an ID3v2 tag (some taggers put one before any file): Ogg Vorbis and Opus
// play from after it as WAV and FLAC do, as FFmpeg decodes the untagged file. A 32-bit FLAC (what
// flac 1.4 makes of a 32-bit WAV) is refused with a line naming its sample size.
TEST(AudioFormats, TaggedFilesPlayAndA32BitFlacIsRefusedByItsSampleSize) {
    const Folder folder;
    ASSERT_TRUE(
        run(folder,
            sox_source(44100, 2, 16, 0.8, "s.wav") + " && " + sox_source(44100, 2, 32, 0.5, "w32.wav") +
                " && oggenc -Q s.wav -o s.ogg && oggdec -Q s.ogg -o ref.wav && opusenc --quiet s.wav s.opus"
                " && flac -s s.wav -o s.flac"
                " && flac -s w32.wav -o s32.flac && test \"$(metaflac --show-bps s32.flac)\" = 32"));
    // ID3v2.3 with padding, and ID3v2.4 with a footer (which its size leaves out).
    const Bytes id3v23 = text("ID3") + Bytes{3, 0, 0, 0, 0, 0, 40} + text("TIT2") +
                         Bytes{0, 0, 0, 8, 0, 0, 3} + text("A title") + Bytes(40 - 18, 0);
    const Bytes frame = text("TIT2") + Bytes{0, 0, 0, 8, 0, 0, 3} + text("A title");
    const Bytes id3v24 =
        text("ID3") + Bytes{4, 0, 0x10, 0, 0, 0, 18} + frame + text("3DI") + Bytes{4, 0, 0x10, 0, 0, 0, 18};
    struct Plays {
        const char* name;
        const char* file;
        Bytes tag;
        bool opus;
        const char* reference;  // FFmpeg ends a Vorbis stream 128 frames early: oggdec's decode
    };
    const Plays plays[] = {
        {"Ogg Vorbis behind ID3v2.3", "s.ogg", id3v23, false, "ref.wav"},
        {"Ogg Vorbis behind ID3v2.4 with a footer", "s.ogg", id3v24, false, "ref.wav"},
        {"Ogg Opus behind ID3v2.3", "s.opus", id3v23, true, "s.opus"},
        {"FLAC behind ID3v2.3", "s.flac", id3v23, false, "s.flac"},
        {"WAV behind ID3v2.3", "s.wav", id3v23, false, "s.wav"},
    };
    for (const Plays& p : plays) {
        SCOPED_TRACE(p.name);
        const std::vector<float> decoded = ffmpeg_front_pair(folder, p.reference, false, p.opus);
        ASSERT_FALSE(decoded.empty());
        put_file(folder / "tagged", p.tag + file_bytes(folder / p.file));
        const int rate = p.opus ? 48000 : 44100;
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Played played = play(folder / "tagged", rate, frames + rate / 10);
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 1e-6);
        EXPECT_TRUE(played.ended);
        expect_as_ffmpeg(played, decoded, 1e-4f);
    }
    const std::string bits =
        "a FLAC file of 32-bit samples; FLAC is read up to 24 bits a sample (convert it to "
        "24-bit FLAC or to WAV)";
    struct Refused {
        const char* name;
        Bytes bytes;
    };
    const Refused refused[] = {
        {"32-bit FLAC", file_bytes(folder / "s32.flac")},
        {"32-bit FLAC behind ID3v2.3", id3v23 + file_bytes(folder / "s32.flac")},
    };
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        put_file(folder / "x.flac", r.bytes);
        EXPECT_EQ(audio_stream_create_file((folder / "x.flac").c_str()), 0u);
        EXPECT_EQ(audio_last_error(), "audio: can't open " + folder / "x.flac" + ": " + bits);
    }
    audio_free();
}

// Bytes before an MP3's first frame that other players step over: the decoder finds the first
// frame, and the file plays as FFmpeg decodes the MP3 alone (FFmpeg itself looks for the LAME
// tag's delay and padding only at the file's start, and plays them when other bytes come
// first), up to a first frame that starts in the file's first 256 KiB. Files of no sound, and
// files that are not played, are refused with a line saying why, and leave no descriptor open.
TEST(AudioFormats, Mp3AfterOtherBytesPlaysAndFilesNotPlayedAreRefusedWithAReason) {
    const Folder folder;
    ASSERT_TRUE(run(folder, sox_source(44100, 2, 16, 1.5, "s.wav") + " && lame --quiet s.wav s.mp3"));
    const std::vector<unsigned char> mp3 = file_bytes(folder / "s.mp3");
    ASSERT_FALSE(mp3.empty());
    const std::vector<float> decoded = ffmpeg_front_pair(folder, "s.mp3", false, false);
    ASSERT_FALSE(decoded.empty());
    const std::string text = "This file was downloaded from a site that wrote a line first.\n";
    struct Case {
        const char* name;
        std::vector<unsigned char> before;
    };
    const Case cases[] = {
        {"100 zero bytes", std::vector<unsigned char>(100, 0)},
        {"a line of text", std::vector<unsigned char>(text.begin(), text.end())},
        {"random bytes", noise_bytes(700, 99)},
        {"an ID3v2.4 tag with a footer", id3v24_with_footer()},
        {"zero bytes to a frame starting at the search's last byte",
         std::vector<unsigned char>(256 * 1024 - 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = c.before;
        bytes.insert(bytes.end(), mp3.begin(), mp3.end());
        put_file(folder / "p.mp3", bytes);
        const auto frames = static_cast<int64_t>(decoded.size() / 2);
        const Played played = play(folder / "p.mp3", 44100, frames + 4410);
        EXPECT_NEAR(played.length_frames, static_cast<double>(frames), 1e-6);
        EXPECT_TRUE(played.ended);
        expect_as_ffmpeg(played, decoded, 1e-4f);
    }
    ASSERT_TRUE(run(folder, "flac -s --ogg s.wav -o f.oga && " + sox_source(48000, 10, 16, 0.5, "ten.wav") +
                                " && opusenc --quiet ten.wav ten.opus"
                                " && ffmpeg -nostdin -i s.wav -ar 8000 -ac 1 -c:a adpcm_g726 g726.wav"
                                " && ffmpeg -nostdin -i s.wav -ar 96000 -c:a adpcm_yamaha yamaha.wav"
                                " && ffmpeg -nostdin -i s.wav -c:a adpcm_ima_qt ima4.caf"
                                " && ffmpeg -nostdin -i s.wav -ar 48000 -c:a libopus opus.caf"
                                " && ffmpeg -nostdin -i s.wav -ar 16000 -ac 1 -c:a adpcm_g722 g722.au"
                                " && sox s.wav s.au && ffmpeg -nostdin -i s.wav -c:a libmp3lame mp3.wav && " +
                                sox_source(8000, 65, 16, 0.1, "many.wav") + " && sox s.wav s.aifc"));
    std::vector<unsigned char> far(256 * 1024, 0);
    far.insert(far.end(), mp3.begin(), mp3.end());
    // sox's AIFF-C with its compression type renamed to MACE 3:1's, and sox's WAV with its format
    // chunk renamed.
    Bytes mace = file_bytes(folder / "s.aifc");
    const size_t comm = find_tag(mace, "COMM");
    ASSERT_GT(comm, 0u);
    std::memcpy(mace.data() + comm + 4 + 18, "MAC3", 4);
    // sox's AU with its encoding code (at byte 12) renamed to one no AU writer uses.
    Bytes unknown_au = file_bytes(folder / "s.au");
    ASSERT_GE(unknown_au.size(), 24u);
    unknown_au[15] = 99;
    // FFmpeg's MP3 inside a WAV with its format chunk cut to the 18 bytes before the MP3 fields.
    const Bytes mp3_wav = file_bytes(folder / "mp3.wav");
    ASSERT_EQ(find_tag(mp3_wav, "fmt "), 16u);
    ASSERT_EQ(mp3_wav[16], 30);
    Bytes mp3_fields_cut(mp3_wav.begin(), mp3_wav.begin() + 20 + 18);
    mp3_fields_cut[16] = 18;
    mp3_fields_cut[20 + 16] = 0;  // no bytes after the plain fields
    mp3_fields_cut[20 + 17] = 0;
    for (size_t i = 20 + 30; i < mp3_wav.size(); ++i) mp3_fields_cut.push_back(mp3_wav[i]);
    // FFmpeg's GSM 6.10 WAV drawn out to 209,716 blocks of 320 frames, 2.3 hours at 8 kHz: the
    // decoder can't seek in it, and so much of it is not held decoded.
    ASSERT_TRUE(run(folder, "ffmpeg -nostdin -i s.wav -ar 8000 -ac 1 -c:a gsm_ms gsm.wav"));
    Bytes long_gsm = file_bytes(folder / "gsm.wav");
    const size_t gsm_data = find_tag(long_gsm, "data");
    ASSERT_GT(gsm_data, 0u);
    long_gsm.resize(gsm_data + 4 + 209716 * 65, 0);
    put_le32_at(long_gsm, gsm_data, 209716 * 65);
    put_le32_at(long_gsm, 4, static_cast<uint32_t>(long_gsm.size() - 8));
    Bytes unformatted = file_bytes(folder / "s.wav");
    ASSERT_EQ(find_tag(unformatted, "fmt "), 16u);
    unformatted[15] = 'x';
    struct Refused {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string reason;
    };
    const Refused refused[] = {
        {"text", std::vector<unsigned char>(text.begin(), text.end()), "Format not recognised"},
        {"random bytes", noise_bytes(64 * 1024, 7), "Format not recognised"},
        {"Ogg FLAC", file_bytes(folder / "f.oga"),
         "an Ogg FLAC file; of Ogg sound only Vorbis and Opus are read (FLAC is read in a .flac file of its "
         "own)"},
        {"an MP3 behind 256 KiB of zero bytes", far,
         "Format not recognised: no MP3 frame starts in its first 256 KiB"},
        {"Opus of 10 channels", file_bytes(folder / "ten.opus"),
         "an Ogg Opus file of 10 channels; more than 8 are not played"},
        // Codings the decoder lacks are named in the engine's words, not the library's.
        {"G.726 ADPCM (FFmpeg)", file_bytes(folder / "g726.wav"),
         "a WAV file of 1 channel of G.726 ADPCM sound, which the decoder does not read"},
        {"Yamaha ADPCM at 96 kHz (FFmpeg, extensible)", file_bytes(folder / "yamaha.wav"),
         "a WAV file of 2 channels of Yamaha ADPCM sound, which the decoder does not read"},
        {"CAF of IMA ADPCM (FFmpeg)", file_bytes(folder / "ima4.caf"),
         "a CAF file of 2 channels of IMA ADPCM sound, which the decoder does not read"},
        {"CAF of Opus (FFmpeg)", file_bytes(folder / "opus.caf"),
         "a CAF file of 2 channels of Opus sound, which the decoder does not read"},
        {"AU of G.722 (FFmpeg)", file_bytes(folder / "g722.au"),
         "an AU file of 1 channel of G.722 sound, which the decoder does not read"},
        {"AU of an unknown encoding", unknown_au,
         "an AU file of 2 channels of sound of encoding 99, which the decoder does not read"},
        {"MP3 inside a WAV, its MP3 fields cut", mp3_fields_cut,
         "a WAV file of 2 channels of MPEG layer 3 sound whose format chunk the decoder can't read"},
        {"AIFF-C of MACE 3:1", mace,
         "an AIFF-C file of 2 channels of sound compressed as \"MAC3\", which the decoder does not read"},
        {"a WAV of no format chunk", unformatted, "its chunk list holds no \"fmt \" chunk"},
        {"a WAV of 65 channels (sox)", file_bytes(folder / "many.wav"),
         "too many channels (65; at most 64 are played)"},
        {"GSM 6.10 of 2.3 hours (FFmpeg's, drawn out)", long_gsm,
         "a sound in a coding the decoder can't seek in is held decoded, up to 67108864 samples "
         "(2.3 hours of 8 kHz mono), and this one has 67109120 samples"},
    };
    // The descriptors open in this process.
    const auto descriptors = [] {
        const auto listing = std::filesystem::directory_iterator("/proc/self/fd");
        return std::distance(begin(listing), end(listing));
    };
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        put_file(folder / "x.mp3", r.bytes);
        EXPECT_EQ(audio_stream_create_file((folder / "x.mp3").c_str()), 0u);
        const std::string error = audio_last_error();
        EXPECT_TRUE(error.ends_with(": " + r.reason)) << error;
        // Each refusal closes what it opened.
        const auto open_before = descriptors();
        for (int i = 0; i < 50; ++i) audio_stream_create_file((folder / "x.mp3").c_str());
        EXPECT_EQ(descriptors(), open_before) << "after 50 refused opens";
    }
    audio_free();
}

// The tone's frequency in Hz in the middle half of `frames` frames of the left channel from
// `first` (away from the encoder's silences), from its rising zero crossings.
double tone_frequency(const std::vector<float>& stereo, size_t first, size_t frames, int rate) {
    size_t rises = 0;
    size_t first_rise = 0;
    size_t last_rise = 0;
    for (size_t i = first + frames / 4; i < first + 3 * frames / 4 && 2 * i < stereo.size(); ++i) {
        if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) {
            if (rises++ == 0) first_rise = i;
            last_rise = i;
        }
    }
    if (rises < 2) return 0;
    return static_cast<double>(rises - 1) * rate / static_cast<double>(last_rise - first_rise);
}

// MP3 files joined end to end (`cat a.mp3 b.mp3`), each with its LAME tag: every part plays in
// turn at its own pace and channels, taken to the first part's rate as a chained Ogg file's
// links are, and the length counts them all. The reference is each part as FFmpeg decodes it
// alone, taken to the first rate by FFmpeg: the first as it plays alone, each later one right
// after the one before and whole, its encoder's delay and padding kept and its tag frame a
// frame of silence, as the decoder plays a part that follows another. Its tone of 1000 Hz
// (left) plays at 1000 Hz, and a seek into it plays it from there.
TEST(AudioFormats, JoinedMp3FilesPlayEveryPartAtItsOwnRate) {
    const Folder folder;
    struct Part {
        int rate;
        int channels;
        double seconds;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
        float tolerance;  // a resampled part differs from FFmpeg's resampler by its filter
    };
    const Case cases[] = {
        {"the same format", {{44100, 2, 1.0}, {44100, 2, 0.7}}, 1e-3f},
        {"44.1 kHz, then 48 kHz", {{44100, 2, 1.0}, {48000, 2, 0.8}}, 0.01f},
        {"stereo, then mono", {{44100, 2, 1.0}, {44100, 1, 0.8}}, 1e-3f},
        {"stereo, then 22.05 kHz mono", {{44100, 2, 1.0}, {22050, 1, 0.8}}, 0.03f},
        {"22.05 kHz mono, then 48 kHz, then 44.1 kHz",
         {{22050, 1, 0.8}, {48000, 2, 0.6}, {44100, 2, 0.6}},
         0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        const int rate = c.parts[0].rate;
        std::string joined = "cat";
        std::vector<std::vector<float>> references;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const Part& p = c.parts[i];
            const std::string n = std::to_string(i);
            const std::string pan = p.channels == 1 ? "pan=stereo|c0=c0|c1=c0" : "pan=stereo|c0=FL|c1=FR";
            ASSERT_TRUE(run(folder, "sox -n -r " + std::to_string(p.rate) + " -c " +
                                        std::to_string(p.channels) + " -b 16 p" + n + ".wav synth " +
                                        std::to_string(p.seconds) +
                                        (p.channels == 1 ? " sine 1000" : " sine 1000 sine 1500") +
                                        " vol 0.5 && lame --quiet p" + n + ".wav p" + n + ".mp3"));
            std::string filters = pan + ",aresample=" + std::to_string(rate);
            if (i > 0) {
                // FFmpeg reads an MPEG-1 tag frame as the file's header, and plays an MPEG-2 one.
                const std::string decode =
                    "ffmpeg -nostdin -v error -y -flags2 +skip_manual -i p" + n + ".mp3";
                ASSERT_TRUE(run(folder, decode + " -f f32le n" + n +
                                            ".f32 && ffmpeg -nostdin -v error -y -i p" + n +
                                            ".mp3 -f f32le t" + n + ".f32"));
                const bool header = read_floats(folder / ("n" + n + ".f32")).size() !=
                                    read_floats(folder / ("t" + n + ".f32")).size();
                const std::string frame = std::to_string(p.rate >= 32000 ? 1152 : 576);
                filters = (header ? "adelay=" + frame + "S:all=1," : std::string()) + filters;
                ASSERT_TRUE(
                    run(folder, decode + " -af '" + filters + "' -f f32le -c:a pcm_f32le r" + n + ".f32"));
            } else {
                ASSERT_TRUE(run(folder, "ffmpeg -nostdin -v error -y -i p0.mp3 -af '" + filters +
                                            "' -f f32le -c:a pcm_f32le r0.f32"));
            }
            references.push_back(read_floats(folder / ("r" + n + ".f32")));
            ASSERT_FALSE(references.back().empty());
            joined += " p" + n + ".mp3";
        }
        ASSERT_TRUE(run(folder, joined + " > j.mp3"));
        size_t total = 0;
        for (const std::vector<float>& r : references) total += r.size() / 2;
        ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, rate, false));
        const AudioHandle ch = audio_stream_create_file((folder / "j.mp3").c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        ASSERT_TRUE(audio_channel_length_final(ch));
        const double length = audio_channel_length_seconds(ch) * rate;
        const size_t frames = total + c.parts.size() * 4 * 1152;
        Played played;
        played.frames.resize(2 * frames);
        audio_channel_play(ch, false);
        audio_render(played.frames.data(), static_cast<int>(frames));
        EXPECT_FALSE(audio_channel_is_playing(ch));
        const double played_to = audio_channel_get_seconds(ch) * rate;
        // Back into the first part once the last has played, twice.
        const size_t back = references[0].size() / 4;
        std::vector<Played> again(2);
        for (Played& a : again) {
            a.frames.resize(2 * 3000);
            audio_channel_set_seconds(ch, static_cast<double>(back) / rate);
            audio_channel_play(ch, false);
            audio_render(a.frames.data(), 3000);
            std::vector<float> rest(2 * frames);
            audio_render(rest.data(), static_cast<int>(frames));
        }
        // Into the middle of each part, with the count's parts and frame places taken.
        std::vector<Played> counted(references.size());
        size_t part_start = 0;
        for (size_t k = 0; k < references.size(); ++k) {
            counted[k].frames.resize(2 * 3000);
            audio_channel_set_seconds(ch, static_cast<double>(part_start + references[k].size() / 4) / rate);
            audio_channel_play(ch, false);
            audio_render(counted[k].frames.data(), 3000);
            part_start += references[k].size() / 2;
        }
        audio_free();
        for (size_t k = 0; k < references.size(); ++k) {
            SCOPED_TRACE("a seek into part " + std::to_string(k) + " once counted");
            const std::vector<float>& r = references[k];
            const size_t in_part = r.size() / 4;
            expect_as_ffmpeg(counted[k],
                             std::vector<float>(r.begin() + 2 * static_cast<int64_t>(in_part),
                                                r.begin() + 2 * static_cast<int64_t>(in_part + 3000)),
                             c.tolerance);
        }
        EXPECT_DOUBLE_EQ(played_to, length);
        for (const Played& a : again) {
            SCOPED_TRACE("back into the first part");
            expect_as_ffmpeg(
                a,
                std::vector<float>(references[0].begin() + 2 * static_cast<int64_t>(back),
                                   references[0].begin() + 2 * static_cast<int64_t>(back + 3000)),
                c.tolerance);
        }
        // The first part sample for sample.
        Played first = played;
        first.frames.resize(references[0].size());
        expect_as_ffmpeg(first, references[0], c.tolerance);
        EXPECT_NEAR(tone_frequency(played.frames, 0, references[0].size() / 2, rate), 1000, 5);
        // Each later part whole, right after the one before.
        std::vector<size_t> starts = {0};
        size_t end = references[0].size() / 2;
        for (size_t k = 1; k < references.size(); ++k) {
            SCOPED_TRACE("part " + std::to_string(k));
            const std::vector<float>& r = references[k];
            ASSERT_LE(2 * end + r.size(), played.frames.size());
            Played part;
            part.frames.assign(
                played.frames.begin() + 2 * static_cast<int64_t>(end),
                played.frames.begin() + 2 * static_cast<int64_t>(end) + static_cast<int64_t>(r.size()));
            expect_as_ffmpeg(part, r, c.tolerance);
            EXPECT_NEAR(tone_frequency(played.frames, end, r.size() / 2, rate), 1000, 5);
            starts.push_back(end);
            end += r.size() / 2;
        }
        // FFmpeg's resampler may end a part a frame from where it ends here.
        EXPECT_NEAR(length, static_cast<double>(end), static_cast<double>(c.parts.size()));
        // A seek into the middle of each part plays it from there.
        for (size_t k = 0; k < references.size(); ++k) {
            SCOPED_TRACE("a seek into part " + std::to_string(k));
            const std::vector<float>& r = references[k];
            const size_t in_part = r.size() / 4;
            const Played after =
                play(folder / "j.mp3", rate, 3000, static_cast<double>(starts[k] + in_part) / rate);
            expect_as_ffmpeg(after,
                             std::vector<float>(r.begin() + 2 * static_cast<int64_t>(in_part),
                                                r.begin() + 2 * static_cast<int64_t>(in_part + 3000)),
                             c.tolerance);
        }
    }
}

}  // namespace
