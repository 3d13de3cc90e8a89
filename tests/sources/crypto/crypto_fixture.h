// The crypto source on a small screen: its static pictures pointed at fixture pictures and
// its settings set per test, both put back afterwards.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/crypto/crypto.h"
#include "tests/sources/picture_fixture.h"

class CryptoTest : public PictureSourceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh zeroed block on the heap (the block holds two 256 KiB texts).
    static std::unique_ptr<CryptoState> block();
    // The defaults message, then a copy of the static instance.
    std::unique_ptr<CryptoState> fresh();
    // The shipped settings file from the source tree.
    static std::string shipped_settings();
    // Glyphs of 16 x 16 (0: grey 10, 1: grey 20, 2: grey 30) and no logo.
    void fixture_glyphs();
    std::vector<uint32_t> render(CryptoState& s);
    // Log lines since the last mark that contain `text`.
    void mark_log();
    std::vector<std::string> log_since_mark() const;

    size_t log_mark = 0;
};
