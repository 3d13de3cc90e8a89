// The crypto source's test fixture; see crypto_fixture.h.
#include "tests/sources/crypto/crypto_fixture.h"

#include <fstream>
#include <sstream>

#include "core/engine.h"
#include "core/log.h"

namespace {
// Gives each crypto test the same clean globals and puts them back afterwards. SetUp and TearDown
// both walk this table, so a static picture left out of it would carry over into the next test.
// Tests take a state from block() or fresh(), draw it with render(), and read the log lines
// written after mark_log().
Picture* const all_pictures[] = {
    &dot_picture,   &minus_picture,    &signs_picture,          &ltcpriv_picture,   &pinkcoin_picture,
    &black_picture, &pinklogo_picture, &pinklogo_shine_picture, &metallogo_picture, &terminal_font_picture,
    &logo_picture,  &glyph_x_picture,  &glyph_i_picture,        &glyph_o_picture};
}  // namespace

void CryptoTest::SetUp() {
    PictureSourceTest::SetUp();
    crypto_settings = CryptoSettings{};
    for (Picture* p : all_pictures) *p = Picture{};
}

void CryptoTest::TearDown() {
    // Fixture pictures belong to the fixture: forget them before it frees them.
    for (Picture* p : all_pictures) *p = Picture{};
    // The comma ties each delete to clearing its pointer, so no slot is left pointing at freed
    // memory.
    for (int32_t i = 0; i < dict_word_count; ++i) delete[] dict_words[i], dict_words[i] = nullptr;
    dict_word_count = 0;
    crypto_settings = CryptoSettings{};
    PictureSourceTest::TearDown();
}

std::unique_ptr<CryptoState> CryptoTest::block() {
    return std::make_unique<CryptoState>();
}

std::unique_ptr<CryptoState> CryptoTest::fresh() {
    auto s = block();
    // The block only serves as the message's argument: the copy of the static instance below
    // replaces its contents.
    call(crypto_source, MSG_DEFAULTS, 0, s.get());
    *s = crypto_state;
    return s;
}

std::string CryptoTest::shipped_settings() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/settings.txt", std::ios::binary);
    std::stringstream text;
    // A file that fails to open gives an empty string here, not an error.
    text << in.rdbuf();
    return text.str();
}

void CryptoTest::fixture_glyphs() {
    glyph_o_picture = *picture(16, 16, PICTURE_COLOR, [](int32_t, int32_t) { return 0x0A0A0Au; });
    glyph_i_picture = *picture(16, 16, PICTURE_COLOR, [](int32_t, int32_t) { return 0x141414u; });
    glyph_x_picture = *picture(16, 16, PICTURE_COLOR, [](int32_t, int32_t) { return 0x1E1E1Eu; });
}

std::vector<uint32_t> CryptoTest::render(CryptoState& s) {
    // Pixels the source leaves alone keep 0x123456, which tells them apart from pixels drawn
    // black.
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
    call(crypto_source, MSG_RENDER, 0, &s, frame.data());
    for (uint32_t& p : frame) p &= 0xFFFFFF;
    return frame;
}

void CryptoTest::mark_log() {
    log_mark = log_recent_text(100000).size();
}

std::vector<std::string> CryptoTest::log_since_mark() const {
    const std::vector<std::string> all = log_recent_text(100000);
    // The clamp gives an empty list when the log is now shorter than at the mark.
    return {all.begin() + std::ptrdiff_t(std::min(log_mark, all.size())), all.end()};
}
