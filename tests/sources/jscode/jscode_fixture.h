// The script drawing source on a small screen: scripts served from a test pack, fresh
// blocks through the defaults message, renders and parameter lines through the procedure;
// the interpreters, grids and key hook put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/raster/raster.h"
#include "mixer/mixer.h"
#include "script/script.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"
#include "tests/sources/picture_fixture.h"

class JscodeTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        reset(320, 240);
        raster_row_table_init();
        time_now = 0;
    }
    void TearDown() override {
        jscode_release();
        for (JscodeEditor& e : jscode_editors) std::memset(&e, 0, sizeof e);
        key_text_hook = nullptr;
        PictureSourceTest::TearDown();
    }
    // The pack holds these scripts (slot, text); then the source loads.
    void load(const std::vector<std::pair<int, std::string>>& scripts) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
        for (const auto& [n, text] : scripts) {
            char name[32];
            std::snprintf(name, sizeof name, "js\\code%02d.js", n);
            entries.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        }
        if (entries.empty()) entries.push_back({"other.txt", text_bytes("x")});
        open_pack(entries);
        jscode_release();
        call(jscode_source, MSG_LOAD, 0, nullptr);
    }
    std::unique_ptr<JscodeState> fresh(int slot = 0) {
        auto s = std::make_unique<JscodeState>();
        call(jscode_source, MSG_DEFAULTS, slot, s.get());
        *s = jscode_block;
        return s;
    }
    std::vector<uint32_t> render(JscodeState& s, int slot = 0) {
        frame.assign(size_t(screen_width) * screen_height, 0x123456u);
        call(jscode_source, MSG_RENDER, slot, &s, frame.data());
        return frame;
    }
    void parse(JscodeState& s, const std::string& line, int slot = 0) {
        call(jscode_source, MSG_PARSE, slot, &s, nullptr, line.c_str());
    }
    void ctrl(JscodeState& s, uint8_t key, int slot = 0) { PictureSourceTest::key(jscode_source, slot, &s, key, true); }
    void event(JscodeState& s, InputEvent e, int slot = 0) {
        call(jscode_source, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e);
    }
    // The text form of a script expression in slot c's interpreter.
    static std::string value_of(int c, const std::string& expression) {
        std::string out;
        script_evaluate(jscode_interpreters[c], expression, &out);
        return out;
    }
    std::vector<uint32_t> frame;
};

