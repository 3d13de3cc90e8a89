// The demo show as the real program plays it (the "show_runs" fixture, tests/show_runs.cmake):
// the cues change the frames as they say, the run stops at the "end" cue, and two runs give
// the same frames byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
const std::string runs = VELMORA_SHOW_RUNS;
constexpr int32_t frame_ms = VELMORA_SHOW_FRAME_MS;  // show time between two kept frames

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::vector<std::string> frames_of(int run) {
    std::vector<std::string> names;
    const std::string folder = runs + "/run" + std::to_string(run) + "/frames";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(folder + "/" + e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Rgb {
    int r, g, b;
};

// The centre pixel of an uncompressed true-colour TGA; false when the file is not one.
bool centre_pixel(const std::string& path, Rgb& out) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 18) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (h[2] != 2 || (h[16] != 24 && h[16] != 32)) return false;
    const int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8, depth = h[16] / 8;
    const size_t at = 18 + h[0] + (static_cast<size_t>(height / 2) * width + width / 2) * depth;
    if (at + 3 > bytes.size()) return false;
    out = {h[at + 2], h[at + 1], h[at]};
    return true;
}

// Every pixel of an uncompressed true-colour TGA as 0xRRGGBB; empty when the file is not one.
std::vector<uint32_t> pixels_of(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<uint32_t> out;
    if (bytes.size() < 18) return out;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (h[2] != 2 || (h[16] != 24 && h[16] != 32)) return out;
    const size_t count = size_t(h[12] | h[13] << 8) * size_t(h[14] | h[15] << 8), depth = h[16] / 8;
    const size_t first = 18 + h[0];
    if (first + count * depth > bytes.size()) return out;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = h + first + i * depth;
        out[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return out;
}

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << '(' << c.r << ',' << c.g << ',' << c.b << ')'; }

TEST(ShowBinaryTest, BothRunsEndAtTheEndCueWithExitZero) {
    for (int run : {1, 2}) {
        const std::string dir = runs + "/run" + std::to_string(run);
        EXPECT_EQ(read_file(dir + "/exit.txt"), "0\n") << run;
        const std::string log = read_file(dir + "/velmora.log");
        EXPECT_NE(log.find("cue end"), std::string::npos) << run;
        EXPECT_EQ(log.find("script > can't insert"), std::string::npos) << run;
        // Frames up to the end cue at 250 s and not beyond.
        const size_t frames = frames_of(run).size();
        EXPECT_GE(frames, static_cast<size_t>(250000 / frame_ms)) << run;
        EXPECT_LE(frames, static_cast<size_t>(250000 / frame_ms + 2)) << run;
    }
}

TEST(ShowBinaryTest, TheCuesChangeTheFramesAsTheySay) {
    const std::vector<std::string> frames = frames_of(1);
    struct Sample {
        int32_t ms;
        const char* what;
        bool (*holds)(const Rgb&);
    };
    auto black = [](const Rgb& c) { return c.r < 8 && c.g < 8 && c.b < 8; };
    auto red = [](const Rgb& c) { return c.r > 200 && c.g < 80 && c.b < 80; };
    auto blue = [](const Rgb& c) { return c.b > 200 && c.r < 80; };
    auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    const Sample samples[] = {
        {2000, "black before the first cue", black},
        {6000, "red from the key at 4 s", red},
        {10000, "faded to black by the overlay's hold", black},
        {13000, "red again after the fade", red},
        {16000, "blue after the crossfade at 14 s", blue},
        {19500, "white at the flash's hold", white},
        {22000, "blue after the flash", blue},
        {27000, "black after the key went off at 24 s", black},
    };
    for (const Sample& s : samples) {
        const size_t k = static_cast<size_t>(s.ms / frame_ms);
        ASSERT_LT(k, frames.size()) << s.what;
        Rgb c{};
        ASSERT_TRUE(centre_pixel(frames[k], c)) << frames[k];
        EXPECT_TRUE(s.holds(c)) << s.what << " at " << s.ms << " ms: " << c;
    }
}

TEST(ShowBinaryTest, TheShowScenesPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    const std::string log = read_file(runs + "/run1/velmora.log");
    EXPECT_EQ(log.find("orvek < skipping"), std::string::npos);
    const std::string out = read_file(runs + "/run1/stdout.txt");
    EXPECT_EQ(out.find("ERROR"), std::string::npos);  // no shader's error banner
    size_t blocks = 0;
    for (size_t at = out.find("Fragment loading"); at != std::string::npos; at = out.find("Fragment loading", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 17u);  // the compute block's programs aside, one per program of the table
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    auto colours = [](const std::vector<uint32_t>& f) {
        std::vector<uint32_t> sorted(f);
        std::sort(sorted.begin(), sorted.end());
        return std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    };
    // Each cue: 2 s in, the picture differs from the one before the cue and is not one colour.
    for (int32_t cue : {120000, 130000, 140000}) {
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 2000);
        ASSERT_FALSE(after.empty()) << cue;
        EXPECT_NE(before, after) << "the cue at " << cue << " ms changed nothing";
        EXPECT_GT(colours(after), 16) << "one flat picture at " << cue + 2000 << " ms";
    }
    // The scenes move: frames a second apart inside the window differ.
    for (int32_t ms = 121000; ms < 147000; ms += 5000)
        EXPECT_NE(frame_at(ms), frame_at(ms + 1000)) << "still between " << ms << " and " << ms + 1000 << " ms";
}

TEST(ShowBinaryTest, TheModelViewerPlaysInItsWindow) {
    const std::vector<std::string> frames = frames_of(1);
    const std::string log = read_file(runs + "/run1/velmora.log");
    EXPECT_NE(log.find("SOURCE > mk-3d < loading"), std::string::npos);
    for (const char* refused : {"mk-3d < skipping", "3D model fileread error", "3DS model fileread error"})
        EXPECT_EQ(log.find(refused), std::string::npos) << refused;
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    // Each cue: 2 s in, the picture differs from the one before the cue and is not one colour.
    for (int32_t cue = 210000; cue <= 234000; cue += 3000) {
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 2000);
        ASSERT_FALSE(after.empty()) << cue;
        EXPECT_NE(before, after) << "the cue at " << cue << " ms changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 1) << "one colour at " << cue + 2000;
    }
    // Inside the sequence cue the picture moves.
    EXPECT_NE(frame_at(229000), frame_at(230000));
}

TEST(ShowBinaryTest, ThePosteffectsModuleLoadsCleanAndItsCuesRun) {
    for (int run : {1, 2}) {
        const std::string log = read_file(runs + "/run" + std::to_string(run) + "/velmora.log");
        EXPECT_NE(log.find("> posteffects < init"), std::string::npos) << run;
        for (const char* refused : {"error loading", "Warning! Zero offsets", "Datapack picture not found",
                                    "can't find posteffect", "can't insert"})
            EXPECT_EQ(log.find(refused), std::string::npos) << refused << " in run " << run;
    }
}

TEST(ShowBinaryTest, ThePictureSourcesPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    const std::string log = read_file(runs + "/run1/velmora.log");
    for (const char* source : {"noise", "picliner", "picblock", "picmaze", "picwave", "picplasma", "picblur"})
        EXPECT_EQ(log.find(std::string(source) + " < skipping"), std::string::npos) << source;
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    for (int32_t cue = 150000; cue <= 174000; cue += 4000) {
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 2000);
        ASSERT_FALSE(after.empty()) << cue;
        EXPECT_NE(before, after) << "the cue at " << cue << " ms changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture at " << cue + 2000;
    }
}

// A frame's pixels as 0xRRGGBB, rows from the top whatever the file's row order; empty when
// the file is no uncompressed true-colour TGA.
struct TopDown {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
TopDown top_down(const std::string& path) {
    TopDown f;
    f.pixels = pixels_of(path);
    const std::string bytes = read_file(path);
    if (f.pixels.empty()) return f;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    f.width = h[12] | h[13] << 8, f.height = h[14] | h[15] << 8;
    if (!(h[17] & 0x20))
        for (int32_t y = 0; y < f.height / 2; ++y)
            std::swap_ranges(f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width,
                             f.pixels.begin() + (f.height - 1 - y) * f.width);
    return f;
}

// The show time of the timeline cue that inserts `state`, -1 when no cue names it.
int32_t cue_ms(const std::string& state) {
    const std::string script = read_file(std::string(VELMORA_SOURCE_DIR) + "/content/pack/timeline_demo.js");
    const size_t name = script.find("\"" + state + "\"");
    if (name == std::string::npos) return -1;
    const size_t open = script.rfind('(', name);
    return open == std::string::npos ? -1 : std::stoi(script.substr(open + 1));
}

TEST(ShowBinaryTest, TheMemoryEffectsPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? top_down(frames[k]) : TopDown{};
    };
    for (int run : {1, 2}) {
        const std::string log = read_file(runs + "/run" + std::to_string(run) + "/velmora.log");
        for (const char* refused : {"Posteffects overlay map: image", "Posteffects grad map: offset map image", "fadermap "})
            EXPECT_EQ(log.find(refused), std::string::npos) << refused << " in run " << run;
    }
    for (const char* state : {"pe1_feedback.crs", "pe1_merge.crs", "pe1_gapper.crs", "pe1_grad_map.crs", "pe1_snap.crs",
                              "pe1_overlay.crs", "pe1_overlay_alfa.crs"}) {
        const int32_t cue = cue_ms(state);
        ASSERT_GE(cue, 0) << state << " has no cue";
        const TopDown before = frame_at(cue - 1000), after = frame_at(cue + 1000);
        ASSERT_FALSE(after.pixels.empty()) << state;
        EXPECT_NE(before.pixels, after.pixels) << state << " changed nothing";
    }
    // OVERLAY "down" at full level: the channel the faders show is the listed picliner picture
    // alone, centred (1600 x 900 on 1280 x 720, so from its pixel (160, 90) on).
    const TopDown shown = frame_at(cue_ms("pe1_overlay.crs") + 1000);
    const TopDown rings = top_down(std::string(VELMORA_BINARY_DIR) + "/generated/pack/picliner/rings.tga");
    ASSERT_EQ(rings.width, 1600);
    ASSERT_EQ(rings.height, 900);
    ASSERT_EQ(shown.width, 1280);
    size_t off = 0;
    for (int32_t y = 0; y < shown.height; ++y)
        for (int32_t x = 0; x < shown.width; ++x)
            off += shown.pixels[size_t(y) * 1280 + size_t(x)] != rings.pixels[size_t(y + 90) * 1600 + size_t(x + 160)];
    EXPECT_EQ(off, 0u);
}

TEST(ShowBinaryTest, TheColourEffectsPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? top_down(frames[k]) : TopDown{};
    };
    for (const char* state : {"pe1_gray.crs", "pe1_threshold.crs", "pe1_dither.crs", "pe1_difference.crs",
                              "pe1_copper.crs", "pe1_rgb_split.crs", "pe1_crt.crs"}) {
        const int32_t cue = cue_ms(state);
        ASSERT_GE(cue, 0) << state << " has no cue";
        const TopDown before = frame_at(cue - 1000), after = frame_at(cue + 1000);
        ASSERT_FALSE(after.pixels.empty()) << state;
        EXPECT_NE(before.pixels, after.pixels) << state << " changed nothing";
    }
    // The channel the faders show: grey after the GRAY cue, black and white after THRESHOLD,
    // and rows of red, green and blue from the top after the CRT "v2" cue.
    const TopDown grey = frame_at(cue_ms("pe1_gray.crs") + 1000);
    size_t not_grey = 0;
    for (uint32_t p : grey.pixels) not_grey += (p >> 16 & 255) != (p >> 8 & 255) || (p >> 8 & 255) != (p & 255);
    EXPECT_EQ(not_grey, 0u);
    const TopDown cut = frame_at(cue_ms("pe1_threshold.crs") + 1000);
    size_t not_cut = 0;
    for (uint32_t p : cut.pixels) not_cut += p != 0 && p != 0xFFFFFFu;
    EXPECT_EQ(not_cut, 0u);
    const TopDown crt = frame_at(cue_ms("pe1_crt.crs") + 1000);
    const uint32_t only[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    size_t off_mask = 0, lit = 0;
    for (int32_t y = 0; y < crt.height; ++y)
        for (int32_t x = 0; x < crt.width; ++x) {
            const uint32_t p = crt.pixels[size_t(y) * size_t(crt.width) + size_t(x)];
            off_mask += (p & ~only[y % 3]) != 0;
            lit += p != 0;
        }
    EXPECT_EQ(off_mask, 0u);
    EXPECT_GT(lit, crt.pixels.size() / 2) << "the mask shows a picture, not black";
}

TEST(ShowBinaryTest, ThePictureSourcesIIPlayInTheirFirstWindow) {
    const std::vector<std::string> frames = frames_of(1);
    const std::string log = read_file(runs + "/run1/velmora.log");
    for (const char* source : {"source", "render", "genetron", "alfapic"})
        EXPECT_EQ(log.find("> " + std::string(source) + " < skipping"), std::string::npos) << source;
    for (const char* missing : {"error loading alfapic picture", "genetron: image", "Alfapic: image"})
        EXPECT_EQ(log.find(missing), std::string::npos) << missing;
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    // Cues found by their state's name in the log, as the timeline plays them.
    for (const char* cue : {"src2_genetron", "src2_alfapic", "src2_source", "src2_render", "src2_render_output"})
        EXPECT_NE(log.find(std::string("cue ") + cue), std::string::npos) << cue;
    for (int32_t cue : {180000, 183000, 186000, 189000, 192000}) {
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 2000);
        ASSERT_FALSE(after.empty()) << cue;
        EXPECT_NE(before, after) << "the cue at " << cue << " ms changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture at " << cue + 2000;
    }
}

TEST(ShowBinaryTest, ThePictureSourcesIIPlayInTheirLaterWindow) {
    const std::vector<std::string> frames = frames_of(1);
    const std::string log = read_file(runs + "/run1/velmora.log");
    for (const char* source : {"mtadist", "mk-schm"})
        EXPECT_EQ(log.find(std::string(source) + " < skipping"), std::string::npos) << source;
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    for (const auto& [cue, name] : {std::pair{195000, "src2_mtadist"}, std::pair{198000, "src2_mkschm_scroll"},
                                    std::pair{201000, "src2_mkschm_window"}, std::pair{204000, "src2_mkschm_zoom"},
                                    std::pair{207000, "src2_mkschm_tiles"}}) {
        EXPECT_NE(log.find(std::string("cue ") + name), std::string::npos) << name;
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 2000);
        ASSERT_FALSE(after.empty()) << name;
        EXPECT_NE(before, after) << "the cue " << name << " changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture after " << name;
    }
}

TEST(ShowBinaryTest, TheFilterEffectsPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? top_down(frames[k]).pixels : std::vector<uint32_t>{};
    };
    constexpr int32_t W = 1280, H = 720;
    // Whole cells of cw x ch pixels whose every colour byte is one value or 0 (`or_zero`), or
    // whose pixels are all one colour.
    auto cells_holding = [&](const std::vector<uint32_t>& f, int32_t cw, int32_t ch, bool or_zero) {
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
    };
    const char* const cues[] = {"pe2_fil_mosaic", "pe2_fil_blur", "pe2_fil_emboss", "pe2_fil_vector", "pe2_fil_font"};
    for (const char* cue : cues) {
        const int32_t ms = cue_ms(std::string(cue) + ".crs");
        ASSERT_GE(ms, 100000) << cue;
        ASSERT_LT(ms, 110000) << cue;
        const std::vector<uint32_t> before = frame_at(ms - frame_ms), after = frame_at(ms + 1000);
        ASSERT_EQ(after.size(), size_t(W) * H) << cue;
        EXPECT_NE(before, after) << "the cue " << cue << " changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture after " << cue;
    }
    // MOSAIC 16 over cells of 8: all 80 x 45 squares of 16 one colour each.
    const std::vector<uint32_t> mosaic = frame_at(cue_ms("pe2_fil_mosaic.crs") + 1000);
    EXPECT_GE(cells_holding(mosaic, 16, 16, false), size_t(80 * 45 * 95 / 100));
    // BLUR 6 and GAUSIAN 24 after the smoothed cells: neighbours differ by under 2 a byte on average.
    const std::vector<uint32_t> blur = frame_at(cue_ms("pe2_fil_blur.crs") + 1000);
    int64_t steps = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x + 1 < W; ++x)
            for (int shift : {0, 8, 16})
                steps += std::abs(int32_t(blur[size_t(y) * W + size_t(x)] >> shift & 255) -
                                  int32_t(blur[size_t(y) * W + size_t(x) + 1] >> shift & 255));
    EXPECT_LT(steps, int64_t(2) * 3 * H * (W - 1));
    // FONT in "rgb" with 8x16 cells: in every cell each colour byte is its mean or 0.
    const std::vector<uint32_t> font = frame_at(cue_ms("pe2_fil_font.crs") + 1000);
    EXPECT_GE(cells_holding(font, 8, 16, true), size_t(160 * 45 * 95 / 100));
    EXPECT_LT(cells_holding(font, 8, 16, false), size_t(160 * 45 / 2)) << "the glyphs leave holes";
}

TEST(ShowBinaryTest, TheGeometryPosteffectsPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? pixels_of(frames[k]) : std::vector<uint32_t>{};
    };
    for (const char* state : {"pe2_lens.crs", "pe2_twirl.crs", "pe2_zoom.crs", "pe2_sphere.crs", "pe2_rotate.crs"}) {
        const int32_t cue = cue_ms(state);
        ASSERT_GE(cue, 0) << state;
        const std::vector<uint32_t> before = frame_at(cue - frame_ms), after = frame_at(cue + 1000);
        ASSERT_FALSE(after.empty()) << state;
        EXPECT_NE(before, after) << state << " changed nothing";
        std::vector<uint32_t> sorted(after);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture after " << state;
    }
    // Rotate 90 on the lower slot: the turned 720 x 720 square between black bars of 280 columns.
    const std::vector<uint32_t> turned = frame_at(cue_ms("pe2_rotate.crs") + 1000);
    ASSERT_EQ(turned.size(), size_t(1280 * 720));
    size_t lit = 0;
    for (size_t y = 0; y < 720; ++y) {
        for (size_t x = 0; x < 280; ++x) {
            ASSERT_EQ(turned[y * 1280 + x], 0u) << x << "," << y;
            ASSERT_EQ(turned[y * 1280 + 1000 + x], 0u) << 1000 + x << "," << y;
        }
        for (size_t x = 280; x < 1000; ++x) lit += turned[y * 1280 + x] != 0;
    }
    EXPECT_GT(lit, size_t(720 * 720 / 2));
}

TEST(ShowBinaryTest, TheShapePosteffectsPlayInTheirWindow) {
    const std::vector<std::string> frames = frames_of(1);
    auto frame_at = [&](int32_t ms) {
        const size_t k = static_cast<size_t>(ms / frame_ms);
        return k < frames.size() ? top_down(frames[k]) : TopDown{};
    };
    // Each cue: a second in, the picture differs from the one just before the cue and is not
    // one flat colour.
    for (const char* state : {"pe2_plane_tile.crs", "pe2_kaleido_sharpen.crs", "pe2_histo_anaglyph.crs",
                              "pe2_median_swap.crs", "pe2_pixel_sort.crs"}) {
        SCOPED_TRACE(state);
        const int32_t cue = cue_ms(state);
        ASSERT_GE(cue, 0) << "no cue";
        const TopDown before = frame_at(cue - frame_ms), after = frame_at(cue + 1000);
        ASSERT_FALSE(after.pixels.empty());
        EXPECT_NE(before.pixels, after.pixels) << "the cue at " << cue << " ms changed nothing";
        std::vector<uint32_t> sorted(after.pixels);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << "flat picture at " << cue + 1000;
    }
    // ANAGLYPH is the last effect of its cue: red and blue only.
    const TopDown anaglyph = frame_at(cue_ms("pe2_histo_anaglyph.crs") + 1000);
    ASSERT_FALSE(anaglyph.pixels.empty());
    size_t green = 0;
    for (uint32_t p : anaglyph.pixels) green += (p >> 8 & 255) != 0;
    EXPECT_EQ(green, 0u);
    // PIXEL SORT "gray_asc" sorts each row's bytes as one pool: blue <= green <= red in every
    // pixel, and red <= the next pixel's blue along the row.
    const TopDown sorted = frame_at(cue_ms("pe2_pixel_sort.crs") + 1000);
    ASSERT_GT(sorted.width, 0);
    size_t falls = 0;
    for (int32_t y = 0; y < sorted.height; ++y) {
        const uint32_t* row = sorted.pixels.data() + size_t(y) * size_t(sorted.width);
        for (int32_t x = 0; x < sorted.width; ++x) {
            const uint32_t b = row[x] & 255, g = row[x] >> 8 & 255, r = row[x] >> 16 & 255;
            falls += b > g || g > r;
            if (x + 1 < sorted.width) falls += r > (row[x + 1] & 255);
        }
    }
    EXPECT_EQ(falls, 0u);
}

TEST(ShowBinaryTest, TwoRunsGiveIdenticalFrames) {
    const std::vector<std::string> a = frames_of(1), b = frames_of(2);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(read_file(a[i]) == read_file(b[i])) << "frame " << i << " differs";
}

}  // namespace
