// The screen the crypto figures' fuzz targets draw into: 320x240, one frame, one source state
// and one figure state, made once a run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto_figures.h"

struct FiguresFuzzScreen {
    static constexpr int32_t W = 320, H = 240;
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(W) * H);
    std::unique_ptr<CryptoState> state = std::make_unique<CryptoState>();
    std::unique_ptr<CryptoFigures> figures = std::make_unique<CryptoFigures>();
};

// Sets the screen size and gives the run's one screen.
inline FiguresFuzzScreen& figures_fuzz_screen() {
    screen_width = FiguresFuzzScreen::W, screen_height = FiguresFuzzScreen::H;
    static FiguresFuzzScreen screen;
    return screen;
}
