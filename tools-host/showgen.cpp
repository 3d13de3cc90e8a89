// Show data generator: the particle pass's two data files, written below the generated
// folder given as the first argument:
//
//   run/shaders/velocity.dat     curl noise, 128 x 256 x 128 texels of three float32 (x fastest)
//   run/shaders/voronoimap.bin   int32 width, int32 height (1024 x 1024), then float32 rows:
//                                each texel's cell number scaled into 0..10000
//
// Deterministic: a fixed seed and a generator of our own; little-endian as the machine is.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int W = 128, H = 256, D = 128;  // curl field
constexpr int LATTICE = 16;               // texels between noise lattice points
constexpr int VORONOI = 1024;             // map side
constexpr int VORONOI_CELLS = 16;         // jittered cells per side

struct Random {
    uint32_t state;
    float next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

// Smooth value noise over a periodic lattice: trilinear with a smoothstep weight.
struct LatticeNoise {
    int nx, ny, nz;
    std::vector<float> values;
    LatticeNoise(int x, int y, int z, Random& random) : nx(x), ny(y), nz(z), values(size_t(x) * y * z) {
        for (float& v : values) v = random.next() * 2.0f - 1.0f;
    }
    float at(int x, int y, int z) const {
        x = (x % nx + nx) % nx;
        y = (y % ny + ny) % ny;
        z = (z % nz + nz) % nz;
        return values[(size_t(z) * ny + y) * nx + x];
    }
    float sample(float x, float y, float z) const {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y)), z0 = int(std::floor(z));
        auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
        const float fx = smooth(x - x0), fy = smooth(y - y0), fz = smooth(z - z0);
        float result = 0;
        for (int k = 0; k < 8; ++k) {
            const int dx = k & 1, dy = (k >> 1) & 1, dz = k >> 2;
            const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
            result += w * at(x0 + dx, y0 + dy, z0 + dz);
        }
        return result;
    }
};

bool write_file(const fs::path& path, const void* data, size_t bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && ok;
}

// The curl of a vector potential of three noise fields: a velocity field without sources or
// sinks, so the particles swirl instead of gathering.
std::vector<float> curl_field() {
    Random random{0x0c0ffee5u};
    const LatticeNoise px(W / LATTICE, H / LATTICE, D / LATTICE, random);
    const LatticeNoise py(W / LATTICE, H / LATTICE, D / LATTICE, random);
    const LatticeNoise pz(W / LATTICE, H / LATTICE, D / LATTICE, random);
    std::vector<float> potential(size_t(W) * H * D * 3);
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float sx = float(x) / LATTICE, sy = float(y) / LATTICE, sz = float(z) / LATTICE;
                float* p = &potential[((size_t(z) * H + y) * W + x) * 3];
                p[0] = px.sample(sx, sy, sz);
                p[1] = py.sample(sx, sy, sz);
                p[2] = pz.sample(sx, sy, sz);
            }
    auto pot = [&](int x, int y, int z, int c) {
        x = (x + W) % W;
        y = (y + H) % H;
        z = (z + D) % D;
        return potential[((size_t(z) * H + y) * W + x) * 3 + c];
    };
    std::vector<float> field(potential.size());
    const float scale = LATTICE / 2.0f;  // central differences in lattice units
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float dz_dy = pot(x, y + 1, z, 2) - pot(x, y - 1, z, 2);
                const float dy_dz = pot(x, y, z + 1, 1) - pot(x, y, z - 1, 1);
                const float dx_dz = pot(x, y, z + 1, 0) - pot(x, y, z - 1, 0);
                const float dz_dx = pot(x + 1, y, z, 2) - pot(x - 1, y, z, 2);
                const float dy_dx = pot(x + 1, y, z, 1) - pot(x - 1, y, z, 1);
                const float dx_dy = pot(x, y + 1, z, 0) - pot(x, y - 1, z, 0);
                float* f = &field[((size_t(z) * H + y) * W + x) * 3];
                f[0] = (dz_dy - dy_dz) * scale;
                f[1] = (dx_dz - dz_dx) * scale;
                f[2] = (dy_dx - dx_dy) * scale;
            }
    return field;
}

// Each texel's value is the number of the jittered cell point nearest to it (periodic).
std::vector<uint8_t> voronoi_file() {
    Random random{0x00b0a0feu};
    constexpr int N = VORONOI_CELLS;
    constexpr float cell = float(VORONOI) / N;
    float points[N][N][2];
    for (auto& row : points)
        for (auto& p : row) {
            p[0] = random.next();
            p[1] = random.next();
        }
    std::vector<float> values(size_t(VORONOI) * VORONOI);
    for (int y = 0; y < VORONOI; ++y)
        for (int x = 0; x < VORONOI; ++x) {
            const int cx = int(x / cell), cy = int(y / cell);
            float best = 1e30f;
            int owner = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int gx = cx + i, gy = cy + j;
                    const int wx = (gx + N) % N, wy = (gy + N) % N;
                    const float qx = (gx + points[wy][wx][0]) * cell, qy = (gy + points[wy][wx][1]) * cell;
                    const float d = (qx - x) * (qx - x) + (qy - y) * (qy - y);
                    if (d < best) {
                        best = d;
                        owner = wy * N + wx;
                    }
                }
            values[size_t(y) * VORONOI + x] = float(owner) * (10000.0f / (N * N - 1));
        }
    std::vector<uint8_t> bytes(8 + values.size() * 4);
    const int32_t side = VORONOI;
    std::memcpy(bytes.data(), &side, 4);
    std::memcpy(bytes.data() + 4, &side, 4);
    std::memcpy(bytes.data() + 8, values.data(), values.size() * 4);
    return bytes;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: showgen <generated dir>\n");
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "run" / "shaders";
    std::error_code error;
    fs::create_directories(folder, error);
    const std::vector<float> field = curl_field();
    const std::vector<uint8_t> voronoi = voronoi_file();
    if (!write_file(folder / "velocity.dat", field.data(), field.size() * 4) ||
        !write_file(folder / "voronoimap.bin", voronoi.data(), voronoi.size())) {
        std::fprintf(stderr, "showgen: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
