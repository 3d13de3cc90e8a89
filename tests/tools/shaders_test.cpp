// The shaders tool over the GL output on the offscreen driver: loading only with the GL
// output on, the list names, keys, the pad's crosshair, and the preview of the shader's
// output in the tool's slot.
#include "tools/shaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/memory.h"
#include "gfx/shaders/glshaders.h"
#include "guikit/widgets/widget_types.h"
#include "tests/core/module_fixture.h"

namespace {

constexpr int W = 64, H = 48;
// The product is taken in size_t and comes to 64 * 48 = 3072 pixels.
constexpr size_t PIXELS = size_t{W} * H;

// Dividing gl_FragCoord by the resolution gives texture coordinates from 0 to 1. Colour is
// inverted and alpha kept, so an 8-bit channel v comes out as 255 - v, which is its bitwise
// complement.
constexpr const char* invert_text =
    "uniform sampler2D frame; uniform vec2 iResolution;"
    "void main(void){vec4 c=texture2D(frame,gl_FragCoord.xy/iResolution);gl_FragColor=vec4(1.0-c.rgb,c.a);}";
constexpr const char* red_text = "void main(void){gl_FragColor=vec4(1.0,0.0,0.0,1.0);}";

class ShadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a video driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine_test_reset(W, H);
        ASSERT_EQ(glshaders_init(W, H), 1);
        ASSERT_EQ(glshaders_pipeline_init(W, H), 1);
        engine_options.gl_output_on = 1;
        add_row(0, 'I', "invert.glsl", invert_text);
        add_row(1, 'R', "red.glsl", red_text);
        glshader_state.count = 2;
        glshaders_select(0);
        glshader_state.glshader_on = 1;
        glshader_state.mix_point = MIX_POINT_OUTPUT;
        glshader_state.mix_level = 255;
        // The buffer holds one row more than the picture, 64 * 49 pixels. The fill is not black,
        // so a black result proves that the tool wrote the pixels.
        frame_.assign(size_t(W) * (H + 1), 0x12345678u);
    }
    // The shader table, the selection and the output switch are global, so they are cleared here
    // before the next test starts.
    void TearDown() override {
        shaders_reset_for_test();
        for (GlShader& row : glshader_table) row = GlShader{};
        glshader_state.count = 0;
        glshader_state.current = 0;
        glshader_state.glshader_on = 0;
        gl_shutdown();
        engine_options.gl_output_on = 0;
        engine_test_reset();
    }
    // Returns void because ASSERT_EQ needs it. A failed build leaves the function early, so the
    // row is then never marked as loaded.
    static void add_row(int row, uint8_t key, const std::string& name, const char* text) {
        glshader_table[row] = GlShader{};
        glshader_table[row].key = key;
        glshader_table[row].name = name;
        ASSERT_EQ(glshaders_build(row, text), 1);
        glshader_table[row].loaded = 1;
    }
    // Hands the tool one message with frame_ as its target and returns load_failed: 1 for a
    // refused MSG_LOAD, 0 for an accepted one.
    int message(int msg, InputEvent* input = nullptr) {
        ModuleCall call;
        call.input = input;
        uint32_t* frame = frame_.data();
        call.frame = &frame;
        shaders_tool(msg, &call);
        return call.load_failed;
    }
    // Drops the extra row and masks off the top byte, so comparisons cover red, green and blue
    // only.
    std::vector<uint32_t> shown() const {
        std::vector<uint32_t> out(frame_.begin(), frame_.begin() + PIXELS);
        for (uint32_t& p : out) p &= 0xffffffu;
        return out;
    }
    std::vector<uint32_t> frame_;
};

// The second load, with the output switched back on, shows that a refusal does not stick.
TEST_F(ShadersTest, LoadsOnlyWithTheGlOutput) {
    engine_options.gl_output_on = 0;
    EXPECT_EQ(message(MSG_LOAD), 1);
    EXPECT_TRUE(log_has("glgpu not initialized!"));
    EXPECT_EQ(glshader_state.capture_buffer, nullptr);
    engine_options.gl_output_on = 1;
    EXPECT_EQ(message(MSG_LOAD), 0);
    EXPECT_NE(glshader_state.capture_buffer, nullptr);
}

// Asking for a name also selects that row, and the cases run in order: row 5 expects the 1 left by
// the case before it. "invert.glsl" has 11 characters and gets 21 blanks; the 40-character name is
// cut to 32.
TEST_F(ShadersTest, ListNamesFill32CellsAndChooseTheirShader) {
    const std::string long_name(40, 'n');
    glshader_table[1].name = long_name;
    const struct {
        int32_t row;
        std::string text;
        int32_t current;
    } cases[] = {
        {0, "invert.glsl" + std::string(21, ' '), 0},
        {1, std::string(32, 'n'), 1},
        {5, std::string(32, ' '), 1},  // past the list: blanks, no change
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(shaders_list_name(c.row)), c.text) << c.row;
        EXPECT_EQ(glshader_state.current, c.current) << c.row;
        EXPECT_EQ(glshader_state.selected, c.current) << c.row;
    }
}

// Each case starts from the selection the previous one left. Shader 0 is current during the
// modified presses, so a wrongly accepted 'R' would show as 1.
TEST_F(ShadersTest, KeysChooseAShaderOnlyWithoutModifiers) {
    const struct {
        uint8_t key, modifiers;
        int32_t current;
    } cases[] = {
        {'R', MOD_SHIFT, 0}, {'R', MOD_CTRL, 0}, {'R', MOD_ALT, 0}, {'X', 0, 0}, {'R', 0, 1}, {'I', 0, 0},
    };
    for (const auto& c : cases) {
        InputEvent e{};
        e.event_type = INPUT_KEY_DOWN;
        e.key = c.key;
        e.modifiers = c.modifiers;
        message(MSG_INPUT, &e);
        EXPECT_EQ(glshader_state.current, c.current) << c.key << " " << int(c.modifiers);
    }
    InputEvent mouse{};
    mouse.event_type = INPUT_MOUSE;
    mouse.button0 = 1;
    mouse.pointer_x = 17;
    mouse.pointer_y = 9;
    message(MSG_INPUT, &mouse);
    EXPECT_EQ(glshader_state.mouse_x, 17);
    EXPECT_EQ(glshader_state.mouse_y, 9);
}

TEST_F(ShadersTest, PreviewIsBlackUntilAnOutputArrivesThenShowsTheShadersOutput) {
    ASSERT_EQ(message(MSG_LOAD), 0);
    std::vector<uint32_t> input(size_t(W) * (H + 1));
    // Pixels vary, so a shifted or flipped picture would not match. Pixel 1 is 0xff9e3779, for
    // example, and its inverse is expected as 0x61c886.
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0xff000000u | uint32_t(i * 2654435761u >> 8);
    glshaders_prime_buffers(input.data());

    message(MSG_RENDER);
    EXPECT_EQ(shown(), std::vector<uint32_t>(PIXELS, 0u));
    EXPECT_EQ(glshader_state.capture_request.load(), 1);
    message(MSG_RENDER);  // still nothing ran
    EXPECT_EQ(shown(), std::vector<uint32_t>(PIXELS, 0u));

    // The output read back lags two runs: the third run hands back the inverted input.
    for (int run = 0; run < 3; ++run) {
        // Each run gets its own copy, because apply takes a writable pointer and input must stay
        // intact for the comparison.
        std::vector<uint32_t> frame = input;
        if (run == 2) message(MSG_RENDER);  // asks for the next output
        glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    }
    message(MSG_RENDER);
    std::vector<uint32_t> inverted(PIXELS);
    for (size_t i = 0; i < PIXELS; ++i) inverted[i] = ~input[i] & 0xffffffu;
    EXPECT_EQ(shown(), inverted);
    // Showing the output uses it up, which is why the next render is black again.
    EXPECT_EQ(glshader_state.capture_done.load(), 0);
    message(MSG_RENDER);  // nothing new since
    EXPECT_EQ(shown(), std::vector<uint32_t>(PIXELS, 0u));
}

TEST_F(ShadersTest, WithoutAPreviewBufferNoCaptureIsAsked) {
    alloc_mem_fail_next(1);
    message(MSG_LOAD);
    // Clears the forced failure so that later allocations are not affected.
    alloc_mem_fail_next(0);
    EXPECT_EQ(glshader_state.capture_buffer, nullptr);
    message(MSG_RENDER);
    EXPECT_EQ(glshader_state.capture_request.load(), 0);
    EXPECT_EQ(shown(), std::vector<uint32_t>(PIXELS, 0u));
    std::vector<uint32_t> frame(size_t(W) * (H + 1), 0xff101010u);
    // A run without a request must not report a finished capture.
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    EXPECT_EQ(glshader_state.capture_done.load(), 0);
}

TEST_F(ShadersTest, PadBackgroundDrawsTheCrosshair) {
    GuiXyPadDesc pad{};
    // An odd side of 65 puts the centre at exactly 32, with 32 pixels on either side. The picture
    // only points at this vector, which must outlive the call.
    std::vector<uint8_t> pixels(65 * 65, 64);
    pad.picture.kind = PICTURE_GREY;
    pad.picture.width = pad.picture.height = 65;
    pad.picture.pixels = pixels.data();
    shaders_pad_background(&pad);
    // Pixels on the cross go from 64 to 128, including (32, 32) where the lines meet, so that one
    // must not be brightened twice.
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 65; ++x) EXPECT_EQ(pixels[size_t(y) * 65 + size_t(x)], x == 32 || y == 32 ? 128 : 64) << x << "," << y;
}

}  // namespace
