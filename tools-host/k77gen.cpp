// Writes the K77 source's event file "demos\k77\inst.dat": 11677 records of six 32-bit
// little-endian words {time ms, channel, hit, on, param, size} in non-decreasing time.
//
// The layers that stay on once switched on (2, 3, 6, 9, 13) get one switch-on record and then
// hits; the layers that switch themselves off after their figure (1, 5, 7, 8, 10, 12) get on
// and hit together every time. Only channels 7 and 12 carry a size, and 12's is at least 1 so
// that its cube edge is above 0 on every screen of 96 lines or more.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr int32_t COUNT = 11677;
struct Record {
    int32_t time, channel, hit, on, param, size;
};

uint32_t seed = 77;
int32_t next_random(int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(n));
}

bool stays_on(int32_t c) { return c == 2 || c == 3 || c == 6 || c == 9 || c == 13; }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 1;
    }
    std::vector<Record> out;
    out.reserve(COUNT);
    auto add = [&](int32_t time, int32_t channel, int32_t hit, int32_t on, int32_t size) {
        if (static_cast<int32_t>(out.size()) < COUNT) out.push_back({time, channel, hit, on, static_cast<int32_t>(out.size()) & 255, size});
    };
    // Every channel's beat period (125 ms beats) and the beat of its first hit, so that the
    // first four seconds show every layer at least once.
    struct Plan {
        int32_t channel, period, first;
    };
    static constexpr Plan plans[] = {{5, 8, 0},  {1, 8, 1},  {2, 4, 2},  {3, 2, 3},   {10, 12, 4}, {6, 2, 5},
                                     {9, 3, 6},  {7, 16, 8}, {8, 24, 12}, {13, 4, 14}, {12, 20, 20}};
    // Stay-on layers switched on at the start without a hit.
    for (const Plan& p : plans)
        if (stays_on(p.channel)) add(0, p.channel, 0, 1, 0);
    bool switched_off[14] = {};
    for (int32_t beat = 0; static_cast<int32_t>(out.size()) < COUNT; ++beat) {
        const int32_t time = beat * 125;
        const int32_t section = beat / 64;
        for (const Plan& p : plans) {
            if (beat < p.first || (beat - p.first) % p.period != 0) continue;
            // From the third section on, one stay-on layer rests for a section at a time.
            const bool rest = section >= 2 && stays_on(p.channel) && section % 5 == p.channel % 5;
            if (rest) {
                if (!switched_off[p.channel]) add(time, p.channel, 0, 0, 0);
                switched_off[p.channel] = true;
                continue;
            }
            switched_off[p.channel] = false;
            int32_t size = 0;
            if (p.channel == 7) size = 64 + next_random(97);   // 64..160: short to long rays
            if (p.channel == 12) size = 1 + next_random(8);    // 1..8
            add(time, p.channel, 1, 1, size);
        }
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(out.size() * 24);
    for (const Record& r : out)
        for (const int32_t w : {r.time, r.channel, r.hit, r.on, r.param, r.size}) {
            const uint32_t u = static_cast<uint32_t>(w);
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(u >> (8 * k)));
        }
    const std::string dir = std::string(argv[1]) + "/pack/demos/k77";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    FILE* f = std::fopen((dir + "/inst.dat").c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "k77gen: cannot write %s/inst.dat\n", dir.c_str());
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
