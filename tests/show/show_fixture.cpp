// The show's GL test bed.
#include "show_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "data/tga.h"
#include "platform/gl_context.h"

namespace fs = std::filesystem;

namespace {
std::string folder;
std::string setup_output;
GlWindow window;
bool window_made = false;
Part_ParticleShadowForest* scene = nullptr;

// The split particle draw's threads end before the process does, as the engine's shutdown
// ends them: no drawing thread is left for the leak check at exit to stop and scan. The test
// folder goes with them.
class EndSceneThreads : public testing::Environment {
public:
    void TearDown() override {
        if (scene) scene->end_threads();
        if (!folder.empty()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
};
[[maybe_unused]] testing::Environment* const end_scene_threads =
    testing::AddGlobalTestEnvironment(new EndSceneThreads);
}  // namespace

const std::string& show_test_folder() {
    return folder;
}

void show_enter_test_folder() {
    if (folder.empty()) {
        char pattern[] = "/tmp/show_testXXXXXX";
        folder = mkdtemp(pattern);
        const fs::path from = fs::path(VELMORA_BINARY_DIR) / "run" / "shaders";
        fs::create_directories(fs::path(folder) / "shaders");
        for (const auto& entry : fs::directory_iterator(from)) {
            if (entry.path().extension() == ".sbn") continue;
            fs::create_symlink(entry.path(), fs::path(folder) / "shaders" / entry.path().filename());
        }
    }
    EXPECT_EQ(chdir(folder.c_str()), 0);
}

GlWindow& show_test_window() {
    if (!window_made) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window_made = gl_window_create(window, SHOW_WIDTH, SHOW_HEIGHT) == 1;
        EXPECT_TRUE(window_made) << gl_context_error();
        gl_publish_window(&window);
    }
    gl_make_current();
    return window;
}

Part_ParticleShadowForest& show_test_scene() {
    if (!scene) {
        show_test_window();
        show_enter_test_folder();
        testing::internal::CaptureStdout();
        EXPECT_EQ(create_show_scene(), 1);
        setup_output = testing::internal::GetCapturedStdout();
        scene = static_cast<Part_ParticleShadowForest*>(show_player.current_part);
    }
    gl_make_current();
    return *scene;
}

const std::string& show_setup_output() {
    show_test_scene();
    return setup_output;
}

void show_render(Part_ParticleShadowForest& s, float show_time, float engine_time, float slider1, float slider2) {
    s.render_at(0, show_time, engine_time, slider1, slider2, 0, 0);
}

void show_save_tga(const Part_ParticleShadowForest& s, const std::string& path) {
    // The engine's frames hold the read-back's rows as they are: row 0 is shown on top.
    tga_save(path.c_str(), s.frame_words(), s.out_width, s.out_height, 2, 0);
}
