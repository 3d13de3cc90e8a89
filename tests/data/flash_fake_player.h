// A fake Flash player for the host and movie-source tests: it records what the host asks of
// it, draws its frame number into the pixels, and can be told to refuse movies or to be too old.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash_player.h"

struct FakeFlashPlayer {
    int32_t width = 0, height = 0;
    int32_t frame = 0, total = 10;
    uint32_t background = 0;
    std::string movie;
    int draws = 0;
};

struct FakeFlash {
    uint32_t version = 0x0A0000;  // 10.00
    bool refuse_load = false;
    int make_count = 4;           // players it makes before failing
    FakeFlashPlayer players[4];
    int made = 0;
    std::vector<std::string> calls;  // "slot:what", in order
};

inline FakeFlash fake_flash;

inline int fake_index(FlashPlayer* p) {
    return static_cast<int>(reinterpret_cast<FakeFlashPlayer*>(p) - fake_flash.players);
}
inline FakeFlashPlayer& fake_of(FlashPlayer* p) { return *reinterpret_cast<FakeFlashPlayer*>(p); }
inline void fake_note(FlashPlayer* p, const std::string& what) {
    fake_flash.calls.push_back(std::to_string(fake_index(p)) + ":" + what);
}

inline const FlashPlayerBackend& fake_flash_backend() {
    static const FlashPlayerBackend backend = {
        "fake player",
        [] { return fake_flash.version; },
        [](int32_t w, int32_t h) -> FlashPlayer* {
            if (fake_flash.made >= fake_flash.make_count || fake_flash.made >= 4) return nullptr;
            FakeFlashPlayer& p = fake_flash.players[fake_flash.made++];
            p = FakeFlashPlayer{};
            p.width = w, p.height = h;
            return reinterpret_cast<FlashPlayer*>(&p);
        },
        [](FlashPlayer* p) { fake_note(p, "destroy"); },
        [](FlashPlayer*) { return int32_t{0}; },
        [](FlashPlayer* p, const char* path) {
            fake_note(p, std::string("load ") + path);
            if (fake_flash.refuse_load) return 0;
            fake_of(p).movie = path;
            return 1;
        },
        [](FlashPlayer* p) {
            fake_note(p, "unload");
            fake_of(p).movie.clear();
        },
        [](FlashPlayer* p) { return fake_of(p).frame; },
        [](FlashPlayer* p) { return fake_of(p).total; },
        [](FlashPlayer* p) { fake_note(p, "play"); },
        [](FlashPlayer* p) { fake_note(p, "stop"); },
        [](FlashPlayer* p, int32_t f) { fake_note(p, "goto " + std::to_string(f)); },
        [](FlashPlayer* p, int32_t f) { fake_note(p, "zoom " + std::to_string(f)); },
        [](FlashPlayer* p, int32_t x, int32_t y) { fake_note(p, "pan " + std::to_string(x) + " " + std::to_string(y)); },
        [](FlashPlayer* p, uint32_t c) {
            fake_of(p).background = c;
            fake_note(p, "bg " + std::to_string(c));
        },
        [](FlashPlayer* p, int32_t x, int32_t y, int32_t k) {
            fake_note(p, "mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(k));
            return 7;
        },
        [](FlashPlayer* p, uint32_t* pixels, int32_t w, int32_t h) {
            FakeFlashPlayer& f = fake_of(p);
            ++f.draws;
            // Row r (bottom-up) holds r + 1, frame number in the second byte.
            for (int32_t r = 0; r < h; ++r)
                for (int32_t x = 0; x < w; ++x)
                    pixels[size_t(r) * size_t(w) + size_t(x)] = uint32_t(r + 1) | uint32_t(f.frame & 255) << 8;
        },
    };
    return backend;
}

// Installs a fresh fake player (version 10.00, four players, loads accepted).
inline void fake_flash_install() {
    fake_flash = FakeFlash{};
    flash_player_install(&fake_flash_backend());
}
