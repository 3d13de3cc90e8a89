// Content generator of the poem visualiser and the layered paintings, written below the
// generated folder given as the first argument:
//
//   pack/poemviz/*.txt          poems of our own as UTF-16LE text after a byte-order mark
//   pack/fonts/dejavuserif.ttf  DejaVu Serif of fonts-dejavu-core, stored raw
//   pack/oltrena/0N-*.tga       six 32-bit layers with alpha of one night landscape
//
// Every layer repeats across its tile spacing (1900 pixels, the rock 2300) without a seam: the
// shapes are sums of whole waves over the tile. Integer and fixed arithmetic and our own
// generator: the same bytes on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
fs::path root;

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "poemgen: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

// ---- poems ----
// ASCII text as UTF-16LE units after the mark FF FE; `tail` extra zero units (read as none
// by a list line with "unicode").
std::vector<uint8_t> utf16(const std::string& text, int tail) {
    std::vector<uint8_t> out = {0xFF, 0xFE};
    for (unsigned char c : text) out.push_back(c), out.push_back(0);
    for (int i = 0; i < tail; ++i) out.push_back(0), out.push_back(0);
    return out;
}

const char* const night =
    "The lamps go out along the hill.\r\n"
    "Hi, you. The road is still!\r\n"
    "Who keeps the lanterns burning late?\r\n"
    "Only the wind, at the garden gate.\r\n";
const char* const river =
    "Slow river, carry the stones away,\r\n"
    "carry the names of the long grey day.\r\n"
    "Under the bridge the cold lights swim\r\n"
    "and the moon leans down to drink from the rim.\r\n";
const char* const small = "Hi, you.";

std::string long_poem() {
    // Four verses made from the two poems, for the largest poem of the list.
    std::string s;
    for (int i = 0; i < 2; ++i) s += std::string(night) + "\r\n" + river + "\r\n";
    return s;
}

// ---- pictures ----
struct Layer {
    int32_t w, h;
    std::vector<uint32_t> px;  // 0xAARRGGBB
    Layer(int32_t width, int32_t height) : w(width), h(height), px(size_t(width) * height, 0) {}
    uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * w + x]; }
};

uint32_t argb(int32_t a, int32_t r, int32_t g, int32_t b) {
    auto c = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A 32-bit TGA, rows top-down (origin bit set), eight alpha bits.
std::vector<uint8_t> tga32(const Layer& l) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = static_cast<uint8_t>(l.w), out[13] = static_cast<uint8_t>(l.w >> 8);
    out[14] = static_cast<uint8_t>(l.h), out[15] = static_cast<uint8_t>(l.h >> 8);
    out[16] = 32;
    out[17] = 0x28;
    out.reserve(out.size() + l.px.size() * 4);
    for (uint32_t p : l.px) {
        out.push_back(static_cast<uint8_t>(p)), out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p >> 16)), out.push_back(static_cast<uint8_t>(p >> 24));
    }
    return out;
}

uint32_t lcg = 20261219u;
int32_t next_rand(int32_t n) {
    lcg = lcg * 1664525u + 1013904223u;
    return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(n));
}

// A ridge height that repeats across `period`: whole waves only.
double ridge(int32_t x, int32_t period, const double (*waves)[3], int count) {
    double v = 0;
    for (int k = 0; k < count; ++k)
        v += waves[k][1] * std::sin(6.283185307179586 * waves[k][0] * x / period + waves[k][2]);
    return v;
}

// Fills below the ridge (anti-aliased edge) with a colour that darkens downward.
void silhouette(Layer& l, int32_t period, double base, const double (*waves)[3], int count, int32_t r, int32_t g,
                int32_t b) {
    for (int32_t x = 0; x < l.w; ++x) {
        const double top = base - ridge(x, period, waves, count);
        for (int32_t y = std::max(0, static_cast<int32_t>(top) - 1); y < l.h; ++y) {
            const double cover = std::clamp(y + 1.0 - top, 0.0, 1.0);
            const int32_t shade = static_cast<int32_t>((y - top) / 12);
            l.at(x, y) = argb(static_cast<int32_t>(cover * 255), r - shade, g - shade, b - shade);
        }
    }
}

Layer sky() {
    Layer l(1900, 1080);
    for (int32_t y = 0; y < l.h; ++y) {
        const int32_t t = y * 255 / (l.h - 1);
        const uint32_t c = argb(255, 10 + t * 60 / 255, 12 + t * 30 / 255, 40 + t * 70 / 255);
        for (int32_t x = 0; x < l.w; ++x) l.at(x, y) = c;
    }
    return l;
}

Layer stars() {
    Layer l(1900, 720);
    for (int i = 0; i < 420; ++i) {
        const int32_t x = next_rand(l.w), y = next_rand(560), bright = 120 + next_rand(136);
        l.at(x, y) = argb(bright, 255, 250, 230);
        if (i % 9 == 0)  // a few larger stars: a small cross
            for (int d : {-1, 1}) {
                l.at((x + d + l.w) % l.w, y) = argb(bright / 2, 255, 250, 230);
                if (y + d >= 0 && y + d < l.h) l.at(x, y + d) = argb(bright / 2, 255, 250, 230);
            }
    }
    return l;
}

Layer moon() {
    Layer l(1900, 720);
    const double cx = 1250, cy = 190, r = 58;
    for (int32_t y = 0; y < 420; ++y)
        for (int32_t x = 1050; x < 1450; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= r + 1) {
                const double cover = std::clamp(r + 1 - d, 0.0, 1.0);
                // Grey seas on the disc.
                const bool sea = std::hypot(x - cx + 18, y - cy + 10) < 17 || std::hypot(x - cx - 20, y - cy - 16) < 12;
                const int32_t v = sea ? 205 : 245;
                l.at(x, y) = argb(static_cast<int32_t>(cover * 255), v, v, v - 25);
            } else if (d < r * 3) {
                const double glow = (r * 3 - d) / (r * 2);
                l.at(x, y) = argb(static_cast<int32_t>(glow * glow * 70), 250, 240, 200);
            }
        }
    return l;
}

Layer mountains() {
    Layer l(1900, 1140);
    const double waves[][3] = {{2, 90, 0.3}, {5, 45, 1.1}, {11, 22, 2.0}, {23, 8, 0.5}};
    silhouette(l, 1900, 420 + 500, waves, 4, 44, 50, 78);
    return l;
}

Layer village() {
    Layer l(1900, 1160);
    const double waves[][3] = {{3, 30, 0.7}, {7, 14, 2.4}};
    silhouette(l, 1900, 440 + 610, waves, 2, 24, 30, 40);
    // Houses on the slope with lit windows.
    for (int32_t house = 0; house < 19; ++house) {
        const int32_t x0 = house * 100 + next_rand(30), w = 40 + next_rand(30), h = 30 + next_rand(30);
        const int32_t ground = 440 + 610 - static_cast<int32_t>(ridge(x0 + w / 2, 1900, waves, 2)) + 6;
        for (int32_t y = ground - h - w / 2; y < ground; ++y)
            for (int32_t x = x0; x < x0 + w && x < l.w; ++x) {
                const int32_t roof = ground - h - (w / 2 - std::abs(x - x0 - w / 2));
                if (y < roof) continue;
                const bool window = y > ground - h + 6 && y < ground - h + 16 && ((x - x0) / 8) % 3 == 1;
                l.at(x, y) = window ? argb(255, 255, 205, 110) : argb(255, 20, 24, 32);
            }
    }
    return l;
}

Layer rock() {
    Layer l(2300, 1120);
    for (int32_t x = 0; x < l.w; ++x) {
        // A cliff over the first 600 pixels of each tile, falling to a low ledge.
        const double dx = x < 600 ? x / 600.0 : 1.0;
        const double top = 400 + 360 + 300 * dx * dx + 10 * std::sin(x / 13.0) + 6 * std::sin(x / 5.0);
        const double t = std::min(top, 400.0 + 700);
        for (int32_t y = std::max(0, static_cast<int32_t>(t) - 1); y < l.h; ++y) {
            const double cover = std::clamp(y + 1.0 - t, 0.0, 1.0);
            const int32_t grain = (x * 7 + y * 13) % 11;
            l.at(x, y) = argb(static_cast<int32_t>(cover * 255), 14 + grain, 12 + grain, 16 + grain);
        }
    }
    return l;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    root = fs::path(argv[1]) / "pack";
    bool ok = true;
    ok &= write_file(root / "poemviz" / "night.txt", utf16(night, 0));
    ok &= write_file(root / "poemviz" / "river.txt", utf16(river, 1));
    ok &= write_file(root / "poemviz" / "hi.txt", utf16(small, 0));
    ok &= write_file(root / "poemviz" / "verses.txt", utf16(long_poem(), 0));
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
        const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (font.empty()) {
            std::fprintf(stderr, "poemgen: DejaVu Serif not found (fonts-dejavu-core)\n");
            return 1;
        }
        ok &= write_file(root / "fonts" / "dejavuserif.ttf", font);
    }
    const std::pair<const char*, Layer> layers[] = {{"00-obloha.tga", sky()},   {"01-stars.tga", stars()},
                                                    {"02-mesiac.tga", moon()},  {"03-hory.tga", mountains()},
                                                    {"04-dedina.tga", village()}, {"05-skala.tga", rock()}};
    for (const auto& [name, layer] : layers) ok &= write_file(root / "oltrena" / name, tga32(layer));
    return ok ? 0 : 1;
}
