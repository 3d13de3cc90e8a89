// Vodrin scene generator: "izoload.dat", the scene the vodrin editor's "l" button loads,
// written in the scene file format into dat/ below the generated folder given as the first
// argument. It lies on disk, not in the pack, so a scene the operator copies to that name
// in the run folder's dat/ is the one loaded.
//
// The scene: 32 palette entries (greys, warm and cool ramps), a chequered floor (object 1),
// a stepped tower (2), a row of pillars (3), a pyramid (4) and a bridge of thin slabs (5),
// all inside the part of the grid the default view shows. Shading modes are not part of the
// file format; the tower's colours climb the palette instead.
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Writer {
    std::string text;
    void line(const char* format, auto... values) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
        text += "\r\n";
    }
};

void palette(Writer& w) {
    for (int i = 0; i < 32; ++i) {
        int r, g, b;
        if (i < 8) {
            r = g = b = 40 + i * 30;  // greys
        } else if (i < 16) {
            r = 255, g = 80 + (i - 8) * 22, b = 40 + (i - 8) * 8;  // warm
        } else if (i < 24) {
            r = 30 + (i - 16) * 10, g = 120 + (i - 16) * 15, b = 255;  // cool
        } else {
            r = 60 + (i - 24) * 25, g = 200 - (i - 24) * 15, b = 90 + (i - 24) * 20;  // greens to violet
        }
        // Right face full, left face darker, top lighter.
        w.line("c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", i, r, g, b, r * 5 / 8, g * 5 / 8, b * 5 / 8, (r + 255) / 2, (g + 255) / 2,
               (b + 255) / 2);
    }
}

void object(Writer& w, int number) {
    w.line("; ---------------- obj %d", number);
    w.line("o,%d", number);
}

// Items go out in linear-index order (z, then y, then x), as the editor saves them.
void floor(Writer& w) {
    object(w, 1);
    for (int y = 120; y <= 210; ++y)
        for (int x = 8; x <= 80; ++x) w.line("i,%d,%d,0,2,2,1,%d,0", x, y, ((x / 4 + y / 8) & 1) ? 2 : 5);
}

void tower(Writer& w) {
    object(w, 2);
    for (int z = 1; z <= 14; ++z) w.line("i,30,170,%d,3,3,1,%d,%d", z, 8 + z / 2, z);
}

void pillars(Writer& w) {
    object(w, 3);
    for (int z = 1; z <= 6; ++z)
        for (int x = 50; x <= 70; x += 5) w.line("i,%d,140,%d,1,1,1,%d,0", x, z, 16 + (x - 50) / 5);
}

void pyramid(Writer& w) {
    object(w, 4);
    for (int z = 1; z <= 4; ++z)
        for (int y = 186 + 2 * z; y <= 206 - 2 * z; y += 2)
            for (int x = 52 + z; x <= 68 - z; x += 2) w.line("i,%d,%d,%d,2,2,1,%d,0", x, y, z, 24 + z);
}

void bridge(Writer& w) {
    object(w, 5);
    for (int y = 150; y <= 180; ++y) w.line("i,14,%d,7,2,1,0,%d,0", y, 28 + (y & 3));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: izoscenegen <generated folder>\n");
        return 1;
    }
    Writer w;
    palette(w);
    floor(w);
    tower(w);
    pillars(w);
    pyramid(w);
    bridge(w);
    const std::filesystem::path out = std::filesystem::path(argv[1]) / "dat" / "izoload.dat";
    std::FILE* f = std::fopen(out.string().c_str(), "wb");
    if (!f || std::fwrite(w.text.data(), 1, w.text.size(), f) != w.text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "izoscenegen: cannot write %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
