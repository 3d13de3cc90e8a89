// Content generator of the vector video sources, written below the generated folder given as
// the first argument:
//
//   pack/demos/nadrel/aviplay.vec    triangle video 0: a turning ring of 40 petals, 72 frames
//   pack/demos/nadrel/aviplay3.vec   triangle video 1: a pulsing grid of triangles, 48 frames
//   pack/demos/nadrel/lotus.3d       the model the triangles slide onto: three rings of petals
//   pack/geoplay/spiral.vcv          line videos with a 30 x 17 colour grid after every frame
//   pack/geoplay/waves.vcv           end (the playlist, content/pack/geoplay/list.txt, names
//   pack/geoplay/lissajous.vcv       them)
//
// Coordinates are bytes 0..254 (255 is left out so that no record reads as a marker and no
// continuation as a start item). Only integer arithmetic and rounded float values of fixed
// inputs: the same bytes on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "tools-host/modelwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr double PI = std::numbers::pi;

// Rounds to the nearest integer, halves away from zero, and then clamps: 254.6 gives 254 and -3
// gives 0. The pulsing grid relies on the clamp at the picture's edge.
uint8_t coord(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 254)); }

// Ends a frame. Seven bytes is also the length of one triangle record, so a triangle video stays a
// plain sequence of 7-byte units.
void marker(Bytes& out) { out.insert(out.end(), 7, 0xff); }

// Writes 40 records and a marker per frame: 41 * 7 = 287 bytes, 20664 for the 72 frames.
Bytes petal_ring_video() {
    Bytes out;
    for (int f = 0; f < 72; ++f) {
        for (int i = 0; i < 40; ++i) {
            // Petals stand 9 degrees apart. Each frame adds about 2.5 degrees, so the 72 frames
            // make roughly half a turn.
            const double a = 2 * PI * i / 40 + f * 0.0436;
            // The inner tip moves between radius 12 and 56. The i * 0.9 term gives neighbouring
            // petals different phases, so a ripple runs round the ring.
            const double inner = 34 + 22 * std::sin(f * 0.175 + i * 0.9);
            // Half the petal spacing: the outer corners of neighbouring petals meet on the circle
            // of radius 118, which spans 9 to 245 and needs no clamping.
            const double d = PI / 40;
            // The seventh byte stays within 40..239, so a record cannot equal the marker. For i =
            // 10, f = 5 it is 40 + 385 % 200 = 225.
            out.insert(out.end(), {coord(127 + inner * std::cos(a)), coord(127 + inner * std::sin(a)),
                                   coord(127 + 118 * std::cos(a - d)), coord(127 + 118 * std::sin(a - d)),
                                   coord(127 + 118 * std::cos(a + d)), coord(127 + 118 * std::sin(a + d)),
                                   static_cast<uint8_t>(40 + (i * 37 + f * 3) % 200)});
        }
        marker(out);
    }
    return out;
}

// Lays 8 x 6 triangles out per frame, 48 records and a marker, or 343 bytes.
Bytes pulsing_grid_video() {
    Bytes out;
    for (int f = 0; f < 48; ++f) {
        for (int gy = 0; gy < 6; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                const double cx = 16 + gx * 31.5, cy = 21 + gy * 42.5;
                // The size swings between 1 and 15 and completes one cycle in exactly 48 frames.
                // Cells with the same gx + gy pulse together, so the wave crosses the grid
                // diagonally.
                const double s = 8 + 7 * std::sin(f * 2 * PI / 48 + (gx + gy) * 0.7);
                const double a = f * 0.13 + gx * 0.4;
                Bytes r;
                for (int k = 0; k < 3; ++k) {
                    const double b = a + k * 2 * PI / 3;
                    // At full size a corner can lie 28.5 from the centre in x and 36 in y. The
                    // outer cells, centred at x = 16 or y = 21, may cross the edge, and coord
                    // flattens them there.
                    r.push_back(coord(cx + 1.9 * s * std::cos(b)));
                    r.push_back(coord(cy + 2.4 * s * std::sin(b)));
                }
                // Kept within 20..159, below the marker's 0xff.
                r.push_back(static_cast<uint8_t>(20 + (gx * 17 + gy * 23 + f * 2) % 140));
                out.insert(out.end(), r.begin(), r.end());
            }
        marker(out);
    }
    return out;
}

// Three rings of curved petals opening along +y around a small bud.
ModelMesh lotus() {
    ModelMesh m;
    m.name = "lotus";
    const int along = 6, across = 4;
    // The offset is counted in petal steps: 0.5 sets the second ring's petals midway between those
    // of the first, turned by 22.5 degrees.
    const struct {
        int count;
        float length, width, rise, offset;
    } rings[3] = {{8, 6.0f, 1.9f, 2.2f, 0.0f}, {8, 4.6f, 1.6f, 3.2f, 0.5f}, {6, 3.0f, 1.2f, 3.6f, 0.25f}};
    for (const auto& r : rings)
        for (int p = 0; p < r.count; ++p) {
            const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(p) + r.offset) / static_cast<float>(r.count);
            const float ca = std::cos(a), sa = std::sin(a);
            // Must be read before this petal's vertices are added, as its faces count from here. A
            // petal has 7 * 5 = 35 vertices, so the three rings use 770, far inside 16 bits.
            const uint16_t base = static_cast<uint16_t>(m.vertex_count());
            for (int i = 0; i <= along; ++i) {
                const float u = static_cast<float>(i) / along;
                // The sine closes the petal at both ends. The extra 0.05 keeps a narrow edge
                // there, so the end rows do not shrink to a single point.
                const float w = r.width * std::sin(std::numbers::pi_v<float> * u) + 0.05f;
                for (int j = 0; j <= across; ++j) {
                    const float v = static_cast<float>(j) / across * 2 - 1;
                    const float d = r.length * u, lateral = w * v;
                    // The u * u term bends the petal upwards towards its tip; the second term
                    // lifts the middle line above the two edges, by 0.4 at the tip.
                    const float y = r.rise * u * u + 0.4f * (1 - v * v) * u;
                    m.add_vertex(d * ca - lateral * sa, y, d * sa + lateral * ca, u, (v + 1) / 2);
                }
            }
            for (int i = 0; i < along; ++i)
                for (int j = 0; j < across; ++j) {
                    // One row across holds 5 vertices, so q + 5 is the next row along the petal
                    // and q + 1 the neighbour across. Both triangles of the quad wind the same
                    // way.
                    const uint16_t q = static_cast<uint16_t>(base + i * (across + 1) + j);
                    m.add_face(q, static_cast<uint16_t>(q + across + 1), static_cast<uint16_t>(q + 1));
                    m.add_face(static_cast<uint16_t>(q + 1), static_cast<uint16_t>(q + across + 1),
                               static_cast<uint16_t>(q + across + 2));
                }
        }
    const ModelMesh bud = model_sphere(0.9f, 6, 10);
    // The bud's own corners count from 0, so they are shifted by the vertices already present,
    // read before the bud's are appended.
    const uint16_t base = static_cast<uint16_t>(m.vertex_count());
    for (int k = 0; k < bud.vertex_count(); ++k)
        m.add_vertex(bud.positions[3 * k], bud.positions[3 * k + 1] + 0.8f, bud.positions[3 * k + 2], bud.uvs[2 * k],
                     bud.uvs[2 * k + 1]);
    for (int f = 0; f < bud.face_count(); ++f)
        m.add_face(static_cast<uint16_t>(base + bud.corners[3 * f]), static_cast<uint16_t>(base + bud.corners[3 * f + 1]),
                   static_cast<uint16_t>(base + bud.corners[3 * f + 2]));
    return m;
}

// A line video: per frame the polylines of `shape`, then the frame end with a 30 x 17 grid
// of `cell`(frame, column, row) colours (red, green, blue; stored blue, green, red).
struct Polyline {
    // Needs at least two points: line_video puts the first two into the start item without
    // checking the size.
    std::vector<std::pair<double, double>> points;
    uint8_t rgb[3];
    uint8_t line;
};

// A polyline of n points takes 10 + 2 * (n - 2) bytes. The frame end adds 7 for the marker, 2 for
// the grid size and 30 * 17 * 3 = 1530 for the colours.
template <class Shape, class Cell>
Bytes line_video(int frames, Shape shape, Cell cell) {
    Bytes out;
    for (int f = 0; f < frames; ++f) {
        for (const Polyline& p : shape(f)) {
            // The 0xff pair opens a polyline. The coordinate after it is at most 254, which tells
            // this item from the seven 0xff of a marker.
            out.insert(out.end(), {0xff, 0xff, coord(p.points[0].first), coord(p.points[0].second),
                                   coord(p.points[1].first), coord(p.points[1].second), p.rgb[0], p.rgb[1], p.rgb[2],
                                   p.line});
            for (size_t k = 2; k < p.points.size(); ++k)
                out.insert(out.end(), {coord(p.points[k].first), coord(p.points[k].second)});
        }
        marker(out);
        out.insert(out.end(), {30, 17});
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 30; ++c) {
                // Starts without values, so each cell function has to set all three.
                uint8_t rgb[3];
                cell(f, c, r, rgb);
                out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
            }
    }
    return out;
}

// Like coord, but for colours, which may reach 255 because they stand at fixed places after a
// start item or the grid size.
uint8_t wave_byte(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); }

Bytes spiral_video() {
    auto shape = [](int f) {
        std::vector<Polyline> lines;
        for (int s = 0; s < 6; ++s) {
            Polyline p{{}, {wave_byte(120 + 120 * std::sin(s)), wave_byte(120 + 120 * std::sin(s + 2)),
                            wave_byte(120 + 120 * std::sin(s + 4))}, 255};
            for (int k = 0; k < 22; ++k) {
                // Each arm makes about one turn over its 22 points, while the radius grows from 6
                // to 115.2 and so stays inside the coordinate range.
                const double a = s * PI / 3 + k * 0.3 + f * 0.09, r = 6 + k * 5.2;
                p.points.emplace_back(127 + r * std::cos(a), 127 + r * std::sin(a));
            }
            lines.push_back(p);
        }
        return lines;
    };
    auto cell = [](int f, int c, int r, uint8_t* rgb) {
        // Distance from the grid's middle, which lies between columns 14 and 15 on row 8. The
        // factor 1.7 stretches the 17 rows to nearly the reach of the 30 columns.
        const double d = std::hypot(c - 14.5, (r - 8) * 1.7);
        // Subtracting the frame term moves the red and blue rings outwards; adding it moves the
        // green ones inwards.
        rgb[0] = wave_byte(128 + 120 * std::sin(d * 0.6 - f * 0.35));
        rgb[1] = wave_byte(60 + 50 * std::sin(d * 0.4 + f * 0.2));
        rgb[2] = wave_byte(128 + 120 * std::cos(d * 0.5 - f * 0.25));
    };
    return line_video(36, shape, cell);
}

Bytes waves_video() {
    auto shape = [](int f) {
        std::vector<Polyline> lines;
        for (int w = 0; w < 12; ++w) {
            Polyline p{{}, {wave_byte(255 - w * 18), wave_byte(80 + w * 14), 200}, static_cast<uint8_t>(120 + w * 11)};
            for (int k = 0; k < 26; ++k) {
                const double x = k * 10.1;
                // Baselines run from 14 to 234 and the wave adds at most 9 either way, so y stays
                // within 5..243.
                p.points.emplace_back(x, 14 + w * 20 + 9 * std::sin(x * 0.05 + f * 0.3 + w));
            }
            lines.push_back(p);
        }
        return lines;
    };
    auto cell = [](int f, int c, int r, uint8_t* rgb) {
        rgb[0] = wave_byte(30 + 8 * r);
        rgb[1] = wave_byte(128 + 110 * std::sin(c * 0.35 + f * 0.4));
        rgb[2] = wave_byte(200 - 9 * r);
    };
    return line_video(30, shape, cell);
}

Bytes lissajous_video() {
    auto shape = [](int f) {
        std::vector<Polyline> lines;
        for (int n = 0; n < 40; ++n) {
            Polyline p{{}, {wave_byte(255 - n * 5), wave_byte(n * 6), wave_byte(128 + n * 3)}, 255};
            for (int k = 0; k < 8; ++k) {
                // Forty starts 0.157 apart cover about one full period. Each stroke spans 0.35, so
                // it overlaps the next ones and together they draw the closed curve.
                const double t = n * 0.157 + k * 0.05 + f * 0.03;
                p.points.emplace_back(127 + 110 * std::sin(3 * t + f * 0.05), 127 + 110 * std::sin(2 * t));
            }
            lines.push_back(p);
        }
        return lines;
    };
    auto cell = [](int f, int c, int r, uint8_t* rgb) {
        // A checkerboard of 3 x 3 cells that moves one column left every 4 frames. Integer
        // division matters: column 1 of row 0 is on at frame 0, but at frame 8 (1 + 2) / 3 = 1
        // turns it off.
        const bool on = ((c + f / 4) / 3 + r / 3) % 2 == 0;
        rgb[0] = on ? 220 : 20;
        rgb[1] = wave_byte(8 * c);
        rgb[2] = on ? 40 : wave_byte(12 * r + 20);
    };
    return line_video(40, shape, cell);
}

bool write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // A failed open leaves the stream in its failed state, so the write does nothing and the test
    // below reports it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "vectvidgen: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path pack = std::filesystem::path(argv[1]) / "pack";
    const std::filesystem::path nadrel = pack / "demos" / "nadrel", geoplay = pack / "geoplay";
    bool ok = write(nadrel / "aviplay.vec", petal_ring_video());
    // The call stands left of && ok, so a file is still written after an earlier one failed, and
    // the failure is kept for the exit code.
    ok = write(nadrel / "aviplay3.vec", pulsing_grid_video()) && ok;
    ok = write(nadrel / "lotus.3d", model3d_file_bytes({lotus()})) && ok;
    ok = write(geoplay / "spiral.vcv", spiral_video()) && ok;
    ok = write(geoplay / "waves.vcv", waves_video()) && ok;
    ok = write(geoplay / "lissajous.vcv", lissajous_video()) && ok;
    return ok ? 0 : 1;
}
