// The show as the real program plays it (the "show_runs" fixture, tests/show_runs.cmake): both
// runs end at the "end" cue with exit 0 and leave the same AVI byte for byte, the log is clean,
// and the frames sampled every 2 s of show time change as the cues say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"

namespace {
const std::string runs = VELMORA_SHOW_RUNS;
constexpr int32_t frame_ms = VELMORA_SHOW_FRAME_MS;  // show time between two kept frames
constexpr int32_t step_ms = VELMORA_SHOW_STEP_MS;    // show time of one program frame
constexpr int32_t W = 1280, H = 720;
constexpr int32_t QUIMBO_MS = 495609, END_MS = 511219;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// An uncompressed true-colour TGA as 0xRRGGBB pixels, rows from the top; empty when it is not one.
std::vector<uint32_t> tga_top_down(const std::string& path, int32_t& width, int32_t& height) {
    const std::string bytes = read_file(path);
    std::vector<uint32_t> out;
    width = height = 0;
    if (bytes.size() < 18) return out;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (h[2] != 2 || (h[16] != 24 && h[16] != 32)) return out;
    const int32_t w = h[12] | h[13] << 8, ht = h[14] | h[15] << 8, depth = h[16] / 8;
    const size_t first = 18 + h[0];
    if (first + size_t(w) * size_t(ht) * size_t(depth) > bytes.size()) return out;
    out.resize(size_t(w) * size_t(ht));
    for (int32_t y = 0; y < ht; ++y) {
        const int32_t row = (h[17] & 0x20) ? y : ht - 1 - y;
        for (int32_t x = 0; x < w; ++x) {
            const unsigned char* p = h + first + (size_t(row) * size_t(w) + size_t(x)) * size_t(depth);
            out[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    width = w, height = ht;
    return out;
}

std::string run_file(int run, const char* name) { return runs + "/run" + std::to_string(run) + "/" + name; }

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat");
    return all;
}

int32_t cue(const std::string& state) { return cue_ms(cues(), state); }

// The kept frames of run 1. A kept frame's show time is known to a program frame, so "after"
// and "before" a time leave one step of margin on top.
class ShowRun : public ::testing::Test {
protected:
    static std::vector<uint32_t> frame(int32_t k) {
        static ShowAvi avi(run_file(1, "show.avi"));
        return avi.frame(k);
    }
    static int32_t first_after(int32_t ms) { return (ms + 2 * step_ms + frame_ms - 1) / frame_ms; }
    static int32_t last_before(int32_t ms) { return (ms - 2 * step_ms) / frame_ms; }
    static std::vector<uint32_t> after(int32_t ms) { return frame(first_after(ms)); }
    static std::vector<uint32_t> before(int32_t ms) { return frame(last_before(ms)); }
    static size_t colours(std::vector<uint32_t> f) {
        std::sort(f.begin(), f.end());
        return size_t(std::unique(f.begin(), f.end()) - f.begin());
    }
};

TEST(ShowBinaryTest, BothRunsEndAtTheEndCueWithExitZeroAndTheAviClosed) {
    const int32_t end_frame = (END_MS + step_ms - 1) / step_ms;  // the program frame that runs "end"
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EQ(read_file(run_file(run, "exit.txt")), "0\n");
        EXPECT_NE(read_file(run_file(run, "velmora.log")).find("cue end"), std::string::npos);
        ShowAvi avi(run_file(run, "show.avi"));
        ASSERT_TRUE(avi.ok()) << "no AVI of the engine's layout";
        EXPECT_EQ(avi.width(), W);
        EXPECT_EQ(avi.height(), H);
        // Closed: the header counts the frames, the index follows them.
        EXPECT_GE(avi.count(), end_frame / 10 - 1);
        EXPECT_LE(avi.count(), end_frame / 10 + 1) << "the frame guard, not the end cue, stopped the run";
        const std::string tail = read_file(run_file(run, "show.avi"));
        const size_t frame_bytes = size_t(W) * 3 * H;
        ASSERT_EQ(tail.size(), 2048 + size_t(avi.count()) * (8 + frame_bytes + 16) + 8);
        EXPECT_EQ(tail.substr(2048 + size_t(avi.count()) * (8 + frame_bytes), 4), "idx1");
    }
}

TEST(ShowBinaryTest, TwoRunsLeaveTheSameAviByteForByte) {
    std::ifstream a(run_file(1, "show.avi"), std::ios::binary), b(run_file(2, "show.avi"), std::ios::binary);
    ASSERT_TRUE(a && b);
    std::vector<char> x(1 << 20), y(1 << 20);
    size_t offset = 0;
    for (;;) {
        a.read(x.data(), std::streamsize(x.size()));
        b.read(y.data(), std::streamsize(y.size()));
        ASSERT_EQ(a.gcount(), b.gcount()) << "the files' lengths differ";
        const size_t n = size_t(a.gcount());
        if (n == 0) break;
        const auto diff = std::mismatch(x.begin(), x.begin() + std::ptrdiff_t(n), y.begin());
        ASSERT_TRUE(diff.first == x.begin() + std::ptrdiff_t(n))
            << "first difference at byte " << offset + size_t(diff.first - x.begin()) << ", in kept frame "
            << (offset + size_t(diff.first - x.begin()) - 2048) / (8 + size_t(W) * 3 * H);
        offset += n;
    }
    EXPECT_GT(offset, size_t(200) * W * H * 3);
}

// The show names no MIDI device: the mapper starts, nothing is listed or opened (every MIDI
// line of the platform or the input starts "> midi <"), and no state snapshot is written.
TEST(ShowBinaryTest, TheMapperStartsButNoMidiOpensAndNoSnapshotIsWritten) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = read_file(run_file(run, "velmora.log"));
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.find("> midi_mapper < init"), std::string::npos);
        EXPECT_EQ(log.find("> midi <"), std::string::npos);
        EXPECT_EQ(log.find("> STATE "), std::string::npos);
        EXPECT_EQ(log.find("touchpad on"), std::string::npos);
    }
}

TEST(ShowBinaryTest, TheLogsAreClean) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = read_file(run_file(run, "velmora.log"));
        ASSERT_FALSE(log.empty());
        for (const char* refused : {"not found", "can't insert", "can't find source", "no source row", "< skipping", "not built",
                                    "error loading", "Warning! Zero offsets", "can't find posteffect",
                                    "fileread error", "genetron: image", "Alfapic: image", "quimbo: no",
                                    "Posteffects overlay map: image", "Posteffects grad map: offset map image",
                                    "fadermap "})
            EXPECT_EQ(log.find(refused), std::string::npos) << refused;
        for (const char* loaded : {"> posteffects < init", "SOURCE > mk-3d < loading", "SOURCE > orvek < loading"})
            EXPECT_NE(log.find(loaded), std::string::npos) << loaded;
        // Every state that says so logs its cue.
        for (const ShowCue& c : cues())
            for (const std::string& line : c.lines)
                if (line.rfind("log,cue ", 0) == 0) {
                    EXPECT_NE(log.find(line.substr(4)), std::string::npos) << c.entry.file;
                }
    }
    // The show names no MIDI device: the MIDI system is not even started (it logs when it is).
    for (int run : {1, 2}) EXPECT_EQ(read_file(run_file(run, "velmora.log")).find("> midi <"), std::string::npos);
    // The show's programs build: no shader's error banner, one loading block per program.
    const std::string out = read_file(run_file(1, "stdout.txt"));
    EXPECT_EQ(out.find("ERROR"), std::string::npos);
    size_t blocks = 0;
    for (size_t at = out.find("Fragment loading"); at != std::string::npos; at = out.find("Fragment loading", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 17u);
}

TEST_F(ShowRun, FramesChangeAcrossEverySceneCueAndNoneIsOneColour) {
    for (int32_t n = 1; n <= 16; ++n) {
        const std::vector<uint32_t> was = before(n * 30000), is = after(n * 30000);
        ASSERT_EQ(is.size(), size_t(W) * H) << "scene " << n;
        EXPECT_NE(was, is) << "scene cue " << n << " changed nothing";
    }
    int32_t k = 1;
    for (std::vector<uint32_t> f = frame(k); !f.empty(); f = frame(++k))
        EXPECT_NE(std::find_if(f.begin(), f.end(), [&](uint32_t p) { return p != f[0]; }), f.end())
            << "one colour at kept frame " << k;
    EXPECT_GT(k, 250);
}

// From the "quimbo" cue on only the about screen reaches the output: the scene, which draws
// nothing from 500 s on, never does. The about screen is a picture of its own, unlike the
// frame before it, and it moves.
TEST_F(ShowRun, TheLastFramesShowTheAboutScreen) {
    const int32_t first = first_after(QUIMBO_MS);
    const std::vector<uint32_t> show = before(QUIMBO_MS);
    int32_t about = 0;
    std::vector<uint32_t> f = frame(first);
    for (int32_t k = first; !f.empty(); ++k, ++about) {
        const std::vector<uint32_t> next = frame(k + 1);
        EXPECT_NE(f, show) << k;
        if (!next.empty()) {
            EXPECT_NE(f, next) << "the about screen stands still at kept frame " << k;
        }
        EXPECT_GT(colours(f), 16u) << k;
        f = next;
    }
    EXPECT_GE(about, (END_MS - QUIMBO_MS) / frame_ms - 1);
}

// The overlays as their envelopes say. A flash (in 50 ms to +85 %, held 200 ms, out over
// 900 ms) lifts every byte by its level at that moment, so the kept frames that fall inside one
// are lifted at least by the level at the latest time they may show; a fade to 50 % leaves no
// byte above 128 while it holds (from 0.5 to 3.4 s after its cue).
TEST_F(ShowRun, FlashesAndFadesFollowTheirEnvelopes) {
    int flashes = 0, flashes_seen = 0, fades = 0;
    for (const ShowCue& c : cues()) {
        const bool flash = c.entry.file.find("_flash.crs") != std::string::npos;
        const bool fade = c.entry.file.find("_fade.crs") != std::string::npos;
        if (!flash && !fade) continue;
        SCOPED_TRACE(c.entry.file);
        const int32_t k = first_after(flash ? c.entry.time : c.entry.time + 500);
        const std::vector<uint32_t> f = frame(k);
        ASSERT_EQ(f.size(), size_t(W) * H);
        uint32_t low = 255, high = 0;
        for (uint32_t p : f)
            for (int shift : {0, 8, 16}) low = std::min(low, p >> shift & 255), high = std::max(high, p >> shift & 255);
        if (fade) {
            ASSERT_LT(k * frame_ms + step_ms, c.entry.time + 3400);
            EXPECT_LE(high, 128u);
            ++fades;
            continue;
        }
        ++flashes;
        // The overlay starts on the first program frame at or after the cue.
        const int32_t latest = k * frame_ms + step_ms - c.entry.time;
        if (latest >= 1150) continue;
        const int32_t percent = latest <= 250 ? 85 : 85 - (latest - 250) * 85 / 900;
        EXPECT_GE(low + 1, uint32_t(percent * 2047 / 100 * 255 / 2047)) << latest << " ms into the flash";
        ++flashes_seen;
    }
    EXPECT_GE(flashes, 4);
    EXPECT_GE(flashes_seen, 2) << "too few kept frames inside a flash to check it";
    EXPECT_GE(fades, 4);
}

// The interludes, a picture source or the scene alone with its effects: each changes the
// picture, and the ones whose effect leaves a mark on every pixel show it.
TEST_F(ShowRun, TheInterludesShowTheirEffects) {
    for (const char* state : {"pe1_gray.crs", "pe1_threshold.crs", "pe2_fil_mosaic.crs", "pe1_crt.crs",
                              "pe2_fil_blur.crs", "pe2_rotate.crs", "pe2_fil_font.crs", "pe2_histo_anaglyph.crs",
                              "pe2_pixel_sort.crs", "pe1_feedback.crs", "pe1_merge.crs", "pe1_gapper.crs",
                              "pe1_grad_map.crs", "pe1_snap.crs", "pe1_overlay.crs", "pe1_overlay_alfa.crs"}) {
        SCOPED_TRACE(state);
        const int32_t ms = cue(state);
        ASSERT_GT(ms, 0) << "no cue";
        const std::vector<uint32_t> was = before(ms), is = after(ms);
        ASSERT_EQ(is.size(), size_t(W) * H);
        EXPECT_NE(was, is) << "the cue changed nothing";
        EXPECT_GT(colours(is), 1u);
    }
    // GRAY first: red, green and blue equal everywhere.
    size_t not_grey = 0;
    for (uint32_t p : after(cue("pe1_gray.crs")))
        not_grey += (p >> 16 & 255) != (p >> 8 & 255) || (p >> 8 & 255) != (p & 255);
    EXPECT_EQ(not_grey, 0u);
    // THRESHOLD last: black and white.
    size_t not_cut = 0;
    for (uint32_t p : after(cue("pe1_threshold.crs"))) not_cut += p != 0 && p != 0xFFFFFFu;
    EXPECT_EQ(not_cut, 0u);
    // CRT "v2": rows of red, green and blue from the top, a picture under the mask.
    const std::vector<uint32_t> crt = after(cue("pe1_crt.crs"));
    const uint32_t only[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    size_t off_mask = 0, lit = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t p = crt[size_t(y) * W + size_t(x)];
            off_mask += (p & ~only[y % 3]) != 0;
            lit += p != 0;
        }
    EXPECT_EQ(off_mask, 0u);
    EXPECT_GT(lit, crt.size() / 2);
    // OVERLAY "down" at 208: the channel the faders show is the listed picliner picture, centred
    // (1600 x 900 on 1280 x 720, so from its pixel (160, 90) on), with 47 of 255 of the live
    // picture showing through.
    int32_t rw = 0, rh = 0;
    const std::vector<uint32_t> rings = tga_top_down(std::string(VELMORA_BINARY_DIR) + "/generated/pack/picliner/rings.tga", rw, rh);
    ASSERT_EQ(rw, 1600);
    ASSERT_EQ(rh, 900);
    const std::vector<uint32_t> shown = after(cue("pe1_overlay.crs"));
    size_t off = 0, through = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t a = shown[size_t(y) * W + size_t(x)], b = rings[size_t(y + 90) * 1600 + size_t(x + 160)];
            through += a != b;
            for (int shift : {0, 8, 16}) off += std::abs(int32_t(a >> shift & 255) - int32_t(b >> shift & 255)) > 48;
        }
    EXPECT_EQ(off, 0u);
    EXPECT_GT(through, shown.size() / 4) << "nothing of the live picture shows through";
}

// What a viewer sees in a kept frame: how much of it is nearly white or nearly black, and how
// much its brightness varies (BT.601 luma).
struct Look {
    double washed = 0, black = 0, spread = 0;  // share of luma > 200, share of luma < 20, luma std dev
};

Look look_of(const std::vector<uint32_t>& f) {
    Look l;
    double sum = 0, squares = 0;
    for (uint32_t p : f) {
        const double y = 0.299 * double(p >> 16 & 255) + 0.587 * double(p >> 8 & 255) + 0.114 * double(p & 255);
        l.washed += y > 200;
        l.black += y < 20;
        sum += y, squares += y * y;
    }
    const double n = double(f.size());
    const double mean = sum / n;
    l.washed /= n, l.black /= n, l.spread = std::sqrt(std::max(0.0, squares / n - mean * mean));
    return l;
}

// Between 1 s and the about screen the show never stands still nor goes blank across two
// neighbouring kept frames (2 s of show time apart): no two neighbours both washed out, both
// black, both flat or equal. The show opens on a picture, not on black.
TEST_F(ShowRun, NoTwoFramesRunningAreBlankFlatOrTheSame) {
    const std::vector<uint32_t> opening = frame(0);
    ASSERT_EQ(opening.size(), size_t(W) * H);
    EXPECT_LE(look_of(opening).black, 0.9) << "the first frame is black";
    struct Fault {
        const char* name;
        bool (*hit)(const Look&, const std::vector<uint32_t>&, const std::vector<uint32_t>&);
    };
    const Fault faults[] = {
        {"washed out", [](const Look& l, const auto&, const auto&) { return l.washed > 0.8; }},
        {"black", [](const Look& l, const auto&, const auto&) { return l.black > 0.9; }},
        {"flat", [](const Look& l, const auto&, const auto&) { return l.spread < 12; }},
        {"the same as the next", [](const Look&, const auto& f, const auto& next) { return f == next; }},
    };
    const int32_t first = (1000 + frame_ms - 1) / frame_ms, last = 495000 / frame_ms;
    std::vector<uint32_t> f = frame(first);
    Look l = look_of(f);
    bool was[4] = {};
    for (int32_t k = first; k <= last; ++k) {
        const std::vector<uint32_t> next = frame(k + 1);
        ASSERT_EQ(f.size(), size_t(W) * H) << "kept frame " << k;
        const Look n = k < last ? look_of(next) : Look{};
        for (size_t i = 0; i < 4; ++i) {
            const bool is = faults[i].hit(l, f, next);
            // "The same" needs a pair on its own; the others need two neighbours alike.
            const bool both = i == 3 ? (is && k < last) : (is && was[i]);
            EXPECT_FALSE(both) << faults[i].name << " at " << (k - (i == 3 ? 0 : 1)) * frame_ms / 1000 << " s and "
                               << (k + (i == 3 ? 1 : 0)) * frame_ms / 1000 << " s (washed " << l.washed
                               << ", black " << l.black << ", spread " << l.spread << ")";
            was[i] = is;
        }
        f = next, l = n;
    }
}

// Whole cells of cw x ch pixels whose every colour byte is one value or 0 (`or_zero`), or whose
// pixels are all one colour.
size_t cells_holding(const std::vector<uint32_t>& f, int32_t cw, int32_t ch, bool or_zero) {
    size_t good = 0;
    for (int32_t cy = 0; cy + ch <= H; cy += ch)
        for (int32_t cx = 0; cx + cw <= W; cx += cw) {
            bool ok = true;
            for (int shift : {0, 8, 16}) {
                int32_t value = -1;
                for (int32_t y = cy; y < cy + ch && ok; ++y)
                    for (int32_t x = cx; x < cx + cw && ok; ++x) {
                        const int32_t v = int32_t(f[size_t(y) * W + size_t(x)] >> shift & 255);
                        if (or_zero && v == 0) continue;
                        if (value < 0) value = v;
                        ok = v == value;
                    }
            }
            good += ok;
        }
    return good;
}

TEST_F(ShowRun, TheFilterInterludesShowTheirCells) {
    // MOSAIC 16 over cells of 8: the 80 x 45 squares of 16 one colour each.
    const std::vector<uint32_t> mosaic = after(cue("pe2_fil_mosaic.crs"));
    ASSERT_EQ(mosaic.size(), size_t(W) * H);
    EXPECT_GE(cells_holding(mosaic, 16, 16, false), size_t(80 * 45 * 95 / 100));
    // BLUR 6 and GAUSIAN 24 after the smoothed cells: neighbours differ by under 2 a byte on average.
    const std::vector<uint32_t> blur = after(cue("pe2_fil_blur.crs"));
    ASSERT_EQ(blur.size(), size_t(W) * H);
    int64_t steps = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x + 1 < W; ++x)
            for (int shift : {0, 8, 16})
                steps += std::abs(int32_t(blur[size_t(y) * W + size_t(x)] >> shift & 255) -
                                  int32_t(blur[size_t(y) * W + size_t(x) + 1] >> shift & 255));
    EXPECT_LT(steps, int64_t(2) * 3 * H * (W - 1));
    // FONT in "rgb" with 8x16 cells: in every cell each colour byte is its mean or 0.
    const std::vector<uint32_t> font = after(cue("pe2_fil_font.crs"));
    ASSERT_EQ(font.size(), size_t(W) * H);
    EXPECT_GE(cells_holding(font, 8, 16, true), size_t(160 * 45 * 95 / 100));
    EXPECT_LT(cells_holding(font, 8, 16, false), size_t(160 * 45 / 2)) << "the glyphs leave holes";
}

TEST_F(ShowRun, TheShapeAndGeometryInterludesShowTheirMarks) {
    // Rotate 90: the turned 720 x 720 square between black bars of 280 columns.
    const std::vector<uint32_t> turned = after(cue("pe2_rotate.crs"));
    ASSERT_EQ(turned.size(), size_t(W) * H);
    size_t bars = 0, lit = 0;
    for (size_t y = 0; y < 720; ++y) {
        for (size_t x = 0; x < 280; ++x) bars += turned[y * W + x] != 0 || turned[y * W + 1000 + x] != 0;
        for (size_t x = 280; x < 1000; ++x) lit += turned[y * W + x] != 0;
    }
    EXPECT_EQ(bars, 0u);
    EXPECT_GT(lit, size_t(720 * 720 / 2));
    // ANAGLYPH is the last effect of its cue: red and blue only.
    size_t green = 0;
    for (uint32_t p : after(cue("pe2_histo_anaglyph.crs"))) green += (p >> 8 & 255) != 0;
    EXPECT_EQ(green, 0u);
    // PIXEL SORT "rgb_asc" sorts each row's pixels as words, and every pixel of the mix has the
    // same fourth byte: along every row the colours only rise.
    const std::vector<uint32_t> sorted = after(cue("pe2_pixel_sort.crs"));
    ASSERT_EQ(sorted.size(), size_t(W) * H);
    size_t falls = 0;
    for (int32_t y = 0; y < H; ++y) {
        const uint32_t* row = sorted.data() + size_t(y) * W;
        for (int32_t x = 0; x + 1 < W; ++x) falls += (row[x] & 0xFFFFFFu) > (row[x + 1] & 0xFFFFFFu);
    }
    EXPECT_EQ(falls, 0u);
}

}  // namespace
