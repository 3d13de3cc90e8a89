// Output shaders on the offscreen GL driver: window start, the run's two-frame lag, mixing,
// uniforms, failed builds, the list file and the settings lines.
#include "gfx/shaders/glshaders.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/registry.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"

namespace {
constexpr int W = 64, H = 48;
constexpr size_t PIXELS = size_t{W} * H;

constexpr const char* invert_text =
    "uniform sampler2D frame; uniform vec2 iResolution;"
    "void main(void){vec4 c=texture2D(frame,gl_FragCoord.xy/iResolution);gl_FragColor=vec4(1.0-c.rgb,c.a);}";
// Red = param1, green = param2, blue = param4, each mapped from -1..1 to 0..1.
constexpr const char* params_text =
    "uniform vec4 iParam;"
    "void main(void){gl_FragColor=vec4(iParam.x*0.5+0.5,iParam.y*0.5+0.5,iParam.w*0.5+0.5,1.0);}";
// Red = width, green = height, blue = seconds, as byte values.
constexpr const char* size_time_text =
    "uniform vec2 iResolution; uniform float iTime;"
    "void main(void){gl_FragColor=vec4(iResolution.x/255.0,iResolution.y/255.0,iTime/255.0,1.0);}";
constexpr const char* mouse_text =
    "uniform vec2 iMouse; void main(void){gl_FragColor=vec4(iMouse.x/255.0,iMouse.y/255.0,0.0,1.0);}";
constexpr const char* broken_text = "void main(void){gl_FragColor=vec4(1.0) +;}";

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// A data pack of the given entries, written to a temporary file and opened.
class TestPack {
public:
    explicit TestPack(const std::vector<DatapackInput>& entries) {
        char pattern[] = "/tmp/glshaders_testXXXXXX";
        const int fd = mkstemp(pattern);
        path_ = pattern;
        std::vector<uint8_t> pack;
        std::string error;
        built_ = datapack_build(entries, pack, &error);
        EXPECT_TRUE(built_) << error;
        EXPECT_EQ(write(fd, pack.data(), pack.size()), static_cast<ssize_t>(pack.size()));
        close(fd);
        EXPECT_EQ(datapack_open_paths(nullptr, path_.c_str()), 0);
        EXPECT_GT(datapack_tables.entry_count, 0);
    }
    ~TestPack() {
        datapack_close();
        std::remove(path_.c_str());
    }

private:
    std::string path_;
    bool built_ = false;
};

DatapackInput entry(const std::string& name, const std::string& text) {
    return {std::string(GLSHADER_FOLDER) + name, bytes_of(text), false};
}

bool logged(const std::string& text) {
    const auto lines = log_recent_text(64);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
bool logged_prefix(const std::string& prefix) {
    for (const auto& line : log_recent_text(64))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

uint32_t bgr(uint32_t pixel) {
    return pixel & 0x00ffffffu;
}

class GlShaders : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        saved_width_ = screen_width;
        saved_height_ = screen_height;
        screen_width = W;
        screen_height = H;
        input_event = InputEvent{};
        ASSERT_EQ(glshaders_init(W, H), 1);
        ASSERT_EQ(glshaders_pipeline_init(W, H), 1);
    }
    void TearDown() override {
        gl_shutdown();
        engine_hooks_reset();
        screen_width = saved_width_;
        screen_height = saved_height_;
    }
    // Loads a list of (file, text) shaders through a pack.
    void load(const std::string& list, const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<DatapackInput> entries{entry("list.txt", list)};
        for (const auto& f : files) entries.push_back(entry(f.first, f.second));
        TestPack pack(entries);
        glshaders_load_list();
    }
    // Sets settings lines, primes with `prime` and runs `runs` frames, returning the last.
    std::vector<uint32_t> run_frames(const std::vector<std::vector<uint32_t>>& frames, uint32_t prime_pixel) {
        std::vector<uint32_t> prime(PIXELS, prime_pixel);
        glshaders_prime_buffers(prime.data());
        std::vector<uint32_t> out;
        for (auto frame : frames) {
            glshaders_apply(glshader_state.mix_point, 100000, frame.data(), 0);
            out = frame;
        }
        return out;
    }
    int32_t saved_width_ = 0, saved_height_ = 0;
};

std::vector<uint32_t> pattern_frame(uint32_t seed) {
    std::vector<uint32_t> frame(PIXELS);
    for (size_t i = 0; i < PIXELS; ++i)
        frame[i] = 0xff000000u | ((seed * 2654435761u + i * 40503u) & 0xffffffu);
    return frame;
}
}  // namespace

TEST_F(GlShaders, InitPublishesACompatibilityContext) {
    EXPECT_TRUE(logged("> glshaders < init"));
    EXPECT_EQ(gl_published_window(), &gl_window);
    const GlContextInfo info = gl_context_info();
    EXPECT_TRUE(info.major > 4 || (info.major == 4 && info.minor >= 3)) << info.version;
    EXPECT_TRUE(info.compatibility);
    EXPECT_TRUE(info.compute);
    EXPECT_EQ(gl_load_procs(), 1);
}

// The inverting shader at the output point, full level: a frame comes back inverted two runs
// after it was given, and the first run after priming hands back the primed frame.
TEST_F(GlShaders, InvertingShaderLagsTwoRuns) {
    load("i invert.glsl 0 0 0 0\n", {{"invert.glsl", invert_text}});
    glshaders_parse_line("name,invert.glsl");
    ASSERT_EQ(glshader_state.glshader_on, 1);
    ASSERT_EQ(glshader_state.mix_point, MIX_POINT_OUTPUT);
    ASSERT_EQ(glshader_state.mix_level, 255);

    std::vector<uint32_t> prime(PIXELS, 0xff102030u);
    glshaders_prime_buffers(prime.data());
    std::vector<std::vector<uint32_t>> given, returned;
    for (uint32_t n = 0; n < 5; ++n) {
        given.push_back(pattern_frame(n + 1));
        auto frame = given.back();
        glshaders_apply(MIX_POINT_OUTPUT, 1000, frame.data(), 0);
        returned.push_back(frame);
    }
    for (size_t i = 0; i < PIXELS; ++i) ASSERT_EQ(bgr(returned[0][i]), 0x102030u) << i;
    for (size_t i = 0; i < PIXELS; ++i) ASSERT_EQ(bgr(returned[1][i]), 0xefdfcfu) << i;
    for (size_t n = 2; n < returned.size(); ++n)
        for (size_t i = 0; i < PIXELS; ++i)
            ASSERT_EQ(bgr(returned[n][i]), bgr(~given[n - 2][i])) << n << " " << i;
}

// Start-up's output step: list loaded, and the first run hands back a cleared frame.
TEST_F(GlShaders, OutputStartLoadsAndPrimesCleared) {
    {
        TestPack pack({entry("list.txt", "i invert.glsl 0 0 0 0\n"), entry("invert.glsl", invert_text)});
        glshaders_output_start();
    }
    ASSERT_EQ(glshader_state.count, 1);
    glshaders_parse_line("name,invert.glsl");
    auto frame = pattern_frame(1);
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    EXPECT_EQ(frame, std::vector<uint32_t>(PIXELS, 0));
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    EXPECT_EQ(bgr(frame[0]), 0xffffffu);
}

// Runs that must leave the frame alone: another mix point, the shader off, the no-mix flag.
TEST_F(GlShaders, FrameLeftAloneUnlessShaderOnAtThatPoint) {
    load("i invert.glsl 0 0 0 0\n", {{"invert.glsl", invert_text}});
    struct Case {
        const char* name;
        uint8_t on;
        int point;
        int no_swap;
    } cases[] = {
        {"other mix point", 1, MIX_POINT_SRC2, 0},
        {"shader off", 0, MIX_POINT_OUTPUT, 0},
        {"no-mix run", 1, MIX_POINT_OUTPUT, 1},
    };
    for (const auto& c : cases) {
        glshaders_parse_line("name,invert.glsl");
        glshader_state.glshader_on = c.on;
        std::vector<uint32_t> prime(PIXELS, 0xff000000u);
        glshaders_prime_buffers(prime.data());
        for (int run = 0; run < 3; ++run) {
            auto frame = pattern_frame(7);
            glshaders_apply(c.point, 0, frame.data(), c.no_swap);
            EXPECT_EQ(frame, pattern_frame(7)) << c.name;
        }
    }
}

// Below full level the result goes through the mode blend (on a writable copy) and the
// library's level blend; at full level the copy alone decides.
TEST_F(GlShaders, PartialLevelBlendsThroughTheModeAndTheLevel) {
    load("i invert.glsl 0 0 0 0\n", {{"invert.glsl", invert_text}});
    for (const char* line : {"name,invert.glsl", "mix_level,100", "mix_fader,offset", "mix_dir,down"})
        glshaders_parse_line(line);
    static int mode_calls, seen_level, seen_mode, seen_reverse;
    static uint32_t seen_second, frame_before, result_pixel;
    mode_calls = 0;
    engine_hooks.posteffects.frame_blend_mode = [](uint32_t* const* a, uint32_t* const* b, int32_t level, int32_t mode,
                                                   int32_t reverse, int32_t) {
        uint32_t* first = *a;
        uint32_t* second = *b;
        ++mode_calls;
        seen_level = level, seen_mode = mode, seen_reverse = reverse, seen_second = second[0];
        frame_before = first[1], result_pixel = second[1];
        second[0] = first[0];  // with reverse the mode writes its second frame too
    };
    std::vector<uint32_t> prime(PIXELS, 0xff445566u);
    glshaders_prime_buffers(prime.data());
    auto frame = pattern_frame(3);
    const uint32_t first_before = frame[0];
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    EXPECT_EQ(mode_calls, 1);
    EXPECT_EQ(seen_level, 100);
    EXPECT_EQ(seen_mode, 7);
    EXPECT_EQ(seen_reverse, 1);
    EXPECT_EQ(seen_second, 0xff445566u);
    // Then the frame moves toward the mode blend's copy by 100/256, lane by lane.
    EXPECT_EQ(frame[0], first_before);
    uint32_t want = 0;
    for (int k = 0; k < 32; k += 8) {
        const int d = (frame_before >> k) & 255, s = (result_pixel >> k) & 255;
        want |= uint32_t(d + (((s - d) * 100) >> 8)) << k;
    }
    EXPECT_EQ(frame[1], want);

    // At full level the result is copied: the frame is the result, no mode blend.
    glshaders_parse_line("mix_level,255");
    auto frame2 = pattern_frame(4);
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame2.data(), 0);
    EXPECT_EQ(mode_calls, 1);
}

TEST_F(GlShaders, CaptureTakesTheNextResult) {
    load("i invert.glsl 0 0 0 0\n", {{"invert.glsl", invert_text}});
    glshaders_parse_line("name,invert.glsl");
    std::vector<uint32_t> capture(PIXELS, 0);
    glshader_state.capture_buffer = reinterpret_cast<uint8_t*>(capture.data());
    glshader_state.capture_request = 1;
    std::vector<uint32_t> prime(PIXELS, 0xff0a0b0cu);
    glshaders_prime_buffers(prime.data());
    auto frame = pattern_frame(1);
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    EXPECT_EQ(glshader_state.capture_request.load(), 0);
    EXPECT_EQ(glshader_state.capture_done.load(), 1);
    EXPECT_EQ(capture, prime);
}

// The uniforms: parameters scaled by 1/512, the frame size, seconds of show time, the mouse.
TEST_F(GlShaders, UniformValues) {
    load("p params.glsl 512 -512 0 256\ns size.glsl 0 0 0 0\nm mouse.glsl 0 0 0 0\n",
         {{"params.glsl", params_text}, {"size.glsl", size_time_text}, {"mouse.glsl", mouse_text}});
    ASSERT_EQ(glshader_state.count, 3);
    struct Case {
        std::vector<const char*> lines;
        uint32_t expected_bgr;  // 0xRRGGBB
    } cases[] = {
        {{"name,params.glsl"}, 0xff00bf},  // 1.0, -1.0, 0.5 (256) -> 255, 0, 191
        {{"name,params.glsl", "param1,256", "param2,900", "param4,-512"}, 0xbfff00},
        {{"name,size.glsl"}, 0x403064},  // 64 x 48, 100 seconds
        {{"name,mouse.glsl", "mouse_x,10", "mouse_y,33"}, 0x0a2100},
    };
    for (const auto& c : cases) {
        for (const char* line : c.lines) glshaders_parse_line(line);
        const auto out = run_frames({pattern_frame(1), pattern_frame(2)}, 0);
        EXPECT_EQ(bgr(out[0]), c.expected_bgr) << c.lines[0] << " " << c.lines.size();
        EXPECT_EQ(bgr(out[PIXELS - 1]), c.expected_bgr) << c.lines[0];
    }
}

// A shader that does not compile is logged with its info log and stays off: no "name" line
// or key switches it on, and the rows after it are unaffected.
TEST_F(GlShaders, BrokenShaderStaysOff) {
    load("b broken.glsl 0 0 0 0\ni invert.glsl 0 0 0 0\n",
         {{"broken.glsl", broken_text}, {"invert.glsl", invert_text}});
    ASSERT_EQ(glshader_state.count, 2);
    EXPECT_TRUE(logged_prefix("shader: broken.glsl error: ")) << "info log missing";
    bool has_info = false;
    for (const auto& line : log_recent_text(64))
        if (line.rfind("shader: broken.glsl error: ", 0) == 0) has_info = line.size() > 27;
    EXPECT_TRUE(has_info);
    EXPECT_EQ(glshader_table[0].loaded, 0);
    EXPECT_EQ(gl_programs[0], 0u);
    glshaders_parse_line("name,broken.glsl");
    EXPECT_EQ(glshader_state.glshader_on, 0);
    glshaders_select_by_key('I');
    EXPECT_EQ(glshader_state.current, 1);
    glshaders_select_by_key('B');
    EXPECT_EQ(glshader_state.current, 1);
    glshaders_parse_line("name,invert.glsl");
    EXPECT_EQ(glshader_state.glshader_on, 1);
}

// Reload: a missing file clears the row's loaded flag (no longer reachable by key); a good
// file rebuilds it.
TEST_F(GlShaders, ReloadOfAMissingFile) {
    load("i invert.glsl 0 0 0 0\n", {{"invert.glsl", invert_text}});
    {
        TestPack empty({entry("other.glsl", invert_text)});
        glshaders_reload(0);
    }
    EXPECT_TRUE(logged("error reloading shader: velmora\\shaders\\invert.glsl"));
    EXPECT_EQ(glshader_table[0].loaded, 0);
    glshader_state.current = -1;
    glshaders_select_by_key('I');
    EXPECT_EQ(glshader_state.current, -1);
    {
        TestPack again({entry("invert.glsl", invert_text)});
        glshaders_reload(0);
    }
    EXPECT_EQ(glshader_table[0].loaded, 1);
    EXPECT_NE(gl_programs[0], 0u);
}

// List records: bad columns stop a record where they stand, a missing file is skipped with
// the rows staying packed, and a comment line ends the list.
TEST_F(GlShaders, ListRecords) {
    const std::string list =
        "a first.glsl 10 -5 900 -900\n"  // clamped to -512..512
        "b missing.glsl 1 2 3 4\n"       // skipped: no such file
        "C second.glsl 7 x 9 9\n"        // a word stops the record after param1
        "dd first.glsl 1 1 1 1\n"        // two letters stop it at the key: no file name
        "e  second.glsl 5 5 5 5\n"       // two blanks: an empty column ends the record
        "f \"first.glsl\" 3 3 3 3\n"
        "# end\n"
        "g first.glsl 0 0 0 0\n";
    load(list, {{"first.glsl", invert_text}, {"second.glsl", invert_text}});
    EXPECT_TRUE(logged("> glshaders < load"));
    EXPECT_TRUE(logged("error loading shader: velmora\\shaders\\missing.glsl"));
    struct Row {
        uint8_t key;
        const char* name;
        int32_t params[4];
    } rows[] = {
        {'A', "first.glsl", {10, -5, 512, -512}},
        {'C', "second.glsl", {7, 0, 0, 0}},
        {'F', "first.glsl", {3, 3, 3, 3}},
    };
    ASSERT_EQ(glshader_state.count, 3);
    for (int r = 0; r < 3; ++r) {
        const GlShader& row = glshader_table[r];
        EXPECT_EQ(row.key, rows[r].key) << r;
        EXPECT_EQ(row.name, rows[r].name) << r;
        EXPECT_EQ(row.path, std::string("velmora\\shaders\\") + rows[r].name) << r;
        EXPECT_EQ(row.loaded, 1) << r;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(row.params[i], rows[r].params[i]) << r << " " << i;
            EXPECT_EQ(row.start_params[i], rows[r].params[i]) << r << " " << i;
        }
    }
    // The settings after a load: row 0's parameters, mouse at half width and a quarter height.
    EXPECT_EQ(glshader_state.glshader_on, 0);
    EXPECT_EQ(glshader_state.current, 0);
    EXPECT_EQ(glshader_state.mix_level, 255);
    EXPECT_EQ(glshader_state.mouse_x, W / 2);
    EXPECT_EQ(glshader_state.mouse_y, H / 4);
    EXPECT_EQ(glshader_state.param[2], 512);
}

TEST_F(GlShaders, ListStopsAtSixtyFourRows) {
    std::string list;
    for (int i = 0; i < 70; ++i) list += "k one.glsl " + std::to_string(i) + " 0 0 0\n";
    load(list, {{"one.glsl", invert_text}});
    EXPECT_EQ(glshader_state.count, GLSHADER_ROWS);
    EXPECT_EQ(glshader_table[63].start_params[0], 63);
}

TEST_F(GlShaders, NoListFileLeavesAnEmptyTable) {
    load("", {});  // an empty list file loads, but holds no record
    EXPECT_EQ(glshader_state.count, 0);
    {
        TestPack other({entry("x.glsl", invert_text)});
        glshaders_load_list();
    }
    EXPECT_EQ(glshader_state.count, 0);
    EXPECT_TRUE(logged("SHADERS: can't open default config: velmora\\shaders\\list.txt"));
    glshaders_parse_line("name,x.glsl");
    EXPECT_EQ(glshader_state.glshader_on, 0);
}

// Settings lines: each key with its clamps and option names, then a write and a read-back
// through module call records that reproduce every field.
TEST_F(GlShaders, SettingsLines) {
    load("a one.glsl 1 2 3 4\nb two.glsl -1 -2 -3 -4\n",
         {{"one.glsl", invert_text}, {"two.glsl", invert_text}});
    struct Case {
        const char* line;
        int32_t GlShaderState::*field32;
        uint8_t GlShaderState::*field8;
        int32_t expected;
    } cases[] = {
        {"name,three.glsl", &GlShaderState::current, nullptr, 0},  // no such shader: still off
        {"mix_point,src3", nullptr, &GlShaderState::mix_point, 6},
        {"mix_point,5", nullptr, &GlShaderState::mix_point, 5},
        {"mix_point,nowhere", nullptr, &GlShaderState::mix_point, 5},
        {"mix_point,Src1", nullptr, &GlShaderState::mix_point, 4},  // fields are lower-cased
        {"mix_level,-3", &GlShaderState::mix_level, nullptr, 0},
        {"mix_level,300", &GlShaderState::mix_level, nullptr, 255},
        {"mix_fader,lumacutinv", nullptr, &GlShaderState::mix_fader, 9},
        {"mix_dir,down", nullptr, &GlShaderState::mix_dir, 1},
        {"mix_dir,sideways", nullptr, &GlShaderState::mix_dir, 1},
        {"mix_dir,up", nullptr, &GlShaderState::mix_dir, 0},
        {"mix_gen,0", nullptr, &GlShaderState::mix_gen, 1},
        {"mix_gen,34", nullptr, &GlShaderState::mix_gen, 34},
        {"mix_gen,off", nullptr, &GlShaderState::mix_gen, 0},
        {"mouse_x,5000", &GlShaderState::mouse_x, nullptr, W - 1},
        {"mouse_y,-2", &GlShaderState::mouse_y, nullptr, 0},
        {"name,two.glsl", &GlShaderState::current, nullptr, 1},
        {"name,TWO.GLSL", &GlShaderState::current, nullptr, 1},
        {"param2,900", nullptr, nullptr, 0},
        {"unknown,1", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        glshaders_parse_line(c.line);
        EXPECT_EQ(glshader_state.glshader_on, glshader_state.current == 1) << c.line;
        if (c.field32) {
            EXPECT_EQ(glshader_state.*c.field32, c.expected) << c.line;
        }
        if (c.field8) {
            EXPECT_EQ(glshader_state.*c.field8, c.expected) << c.line;
        }
    }
    EXPECT_EQ(glshader_state.param[1], 512);
    EXPECT_EQ(glshader_state.glshader_on, 1);
    EXPECT_EQ(input_event.view_x[MOUSE_VIEW_TOOL], W - 1);
    EXPECT_EQ(input_event.view_y[MOUSE_VIEW_TOOL], 0);

    for (int gen : {0, 12, 6}) {
        glshaders_parse_line(gen ? ("mix_gen," + std::to_string(gen)).c_str() : "mix_gen,off");
        std::vector<std::string> lines;
        ModuleCall save;
        save.save_context = &lines;
        save.save_line = [](void* context, const char* line) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        };
        glshaders_write_settings(save);
        const GlShaderState& s = glshader_state;
        const auto before =
            std::make_tuple(s.current, s.mix_point, s.mix_level, s.mix_fader, s.mix_dir, s.mix_gen, s.mouse_x,
                            s.mouse_y, s.param[0], s.param[1], s.param[2], s.param[3]);
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], "name,two.glsl");
        EXPECT_EQ(lines[1], "mix_point,src1");
        EXPECT_EQ(lines[3], "mix_fader,lumacutinv");

        glshaders_parse_line("name,one.glsl");
        for (const char* line :
             {"mix_point,output", "mix_level,1", "mix_fader,cross", "mix_dir,down", "mix_gen,3", "mouse_x,1",
              "mouse_y,1", "param1,0", "param2,0", "param3,0", "param4,0"})
            glshaders_parse_line(line);
        for (const auto& line : lines) {
            ModuleCall parse;
            parse.param_line = line.c_str();
            glshaders_parse_setting(parse);
        }
        const auto after =
            std::make_tuple(s.current, s.mix_point, s.mix_level, s.mix_fader, s.mix_dir, s.mix_gen, s.mouse_x,
                            s.mouse_y, s.param[0], s.param[1], s.param[2], s.param[3]);
        EXPECT_EQ(before, after) << "mix_gen " << gen;
    }
}

// Each shader keeps its own parameters: applying stores them in the row, selecting loads them.
TEST_F(GlShaders, ParametersFollowTheirShader) {
    load("a one.glsl 1 2 3 4\nb two.glsl -1 -2 -3 -4\n",
         {{"one.glsl", invert_text}, {"two.glsl", invert_text}});
    glshaders_parse_line("name,one.glsl");
    glshaders_parse_line("param1,100");
    auto frame = pattern_frame(1);
    glshaders_apply(MIX_POINT_OUTPUT, 0, frame.data(), 0);
    glshaders_parse_line("name,two.glsl");
    EXPECT_EQ(glshader_state.param[0], -1);
    glshaders_parse_line("name,one.glsl");
    EXPECT_EQ(glshader_state.param[0], 100);
    EXPECT_EQ(glshader_state.param[3], 4);
    glshaders_reset_params();
    EXPECT_EQ(glshader_state.param[0], 1);
    EXPECT_EQ(glshader_table[0].params[0], 1);
    EXPECT_STREQ(glshaders_name(1), "two.glsl");
    EXPECT_STREQ(glshaders_name(GLSHADER_ROWS), "");
}

// The project's own shaders and list: every entry loads and builds, and each runs a frame.
TEST_F(GlShaders, ContentShadersBuild) {
    const std::string folder = std::string(VELMORA_SOURCE_DIR) + "/content/pack/velmora/shaders/";
    std::vector<DatapackInput> entries;
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream in(folder + name, std::ios::binary);
        entries.push_back({std::string(GLSHADER_FOLDER) + name,
                           std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), false});
    }
    closedir(dir);
    {
        TestPack pack(entries);
        glshaders_load_list();
    }
    ASSERT_GE(glshader_state.count, 2);
    EXPECT_EQ(static_cast<size_t>(glshader_state.count), entries.size() - 1);
    for (int r = 0; r < glshader_state.count; ++r) {
        EXPECT_EQ(glshader_table[r].loaded, 1) << glshader_table[r].name;
        EXPECT_NE(gl_programs[r], 0u) << glshader_table[r].name;
        glshaders_parse_line(("name," + glshader_table[r].name).c_str());
        EXPECT_EQ(glshader_state.current, r);
        const auto out = run_frames({pattern_frame(1), pattern_frame(2), pattern_frame(3)}, 0xff808080u);
        EXPECT_NE(out, pattern_frame(3)) << glshader_table[r].name;
    }
}

// The core thread's GL step: "glgpu" is gone afterwards whatever happened.
TEST(GlShadersStartup, GlgpuRemovedInEveryCase) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Case {
        const char* name;
        bool configured;
        int width;  // 0: no window can be made
        int result;
    } cases[] = {
        {"not configured", false, W, 0},
        {"window comes up", true, W, 1},
        {"window fails", true, 0, 0},
    };
    for (const auto& c : cases) {
        ini_clear_for_test();
        if (c.configured) ini_add_line("glgpu");
        const size_t logged_before = log_count();
        EXPECT_EQ(glshaders_startup(c.width, H), c.result) << c.name;
        EXPECT_EQ(ini_has("glgpu"), 0) << c.name;
        EXPECT_EQ(gl_published_window() != nullptr, c.result == 1) << c.name;
        const auto lines = log_recent_text(log_count() - logged_before);
        const std::vector<std::string> expected =
            !c.configured ? std::vector<std::string>{}
            : c.result    ? std::vector<std::string>{"> glshaders < init"}
                          : std::vector<std::string>{"> glshaders < init", "glwindow_init error",
                                                     "gl: bad window size", "> glshaders < error - disabled"};
        EXPECT_EQ(lines, expected) << c.name;
        gl_shutdown();
    }
    ini_clear_for_test();
}
