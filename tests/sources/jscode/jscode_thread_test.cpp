// The script drawing source in four slots at once: slots 1-3 render their scripts on threads
// of their own, switching script slots as they go, while the core thread renders slot 0,
// switches its script, loads texts back from the pack and saves every text to disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/sources/jscode/jscode_fixture.h"

namespace {
namespace fs = std::filesystem;

class JscodeThread : public JscodeTest {};

TEST_F(JscodeThread, FourSlotsRunScriptsWhileTheCoreThreadSwitchesAndSaves) {
    load({{0, "for (i = 0; i < 20; i++) { color(i * 10, 0, 0); line(0, i, 60, i); } log(\"zero\");"},
          {1, "n = init ? 0 : n + 1; circle(30, 30, n % 20, 1); blob(10, 10, 33, 41);"},
          {2, "mapSrc(src1); fillSrc(src1); square(0, 0, 40, 40); printAt(2, 2, \"two \" + frames);"},
          {3, "rot(time); move(100, 100); triangleTo(0, 0, 40, 0, 0, 40, 1); bad("},
          {4, "for (;;) { x = 1; }"}});
    const fs::path old_dir = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("jscode-thread-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "dat" / "js");
    fs::current_path(dir);

    std::vector<std::unique_ptr<JscodeState>> states;
    for (int c = 0; c < JSCODE_SLOTS; ++c) {
        states.push_back(fresh(c));
        parse(*states[c], "slot," + std::to_string(c), c);
    }
    std::vector<std::vector<uint32_t>> frames(JSCODE_SLOTS, std::vector<uint32_t>(size_t(screen_width) * screen_height));
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> workers;
    for (int c = 1; c < JSCODE_SLOTS; ++c)
        workers.emplace_back([&, c] {
            JscodeState& s = *states[c];
            for (int k = 0; k < 40 && !stop; ++k) {
                if (k % 7 == 6) s.slot = (s.slot + 1) % 5;  // a switch writes the grid back
                ModuleCall call{};
                uint32_t* frame = frames[c].data();
                call.slot = static_cast<uint8_t>(c);
                call.state = &s;
                call.frame = &frame;
                jscode_source(MSG_RENDER, &call);
                rounds.fetch_add(1);
            }
        });
    for (int k = 0; k < 30; ++k) {
        states[0]->slot = k % 5;
        render(*states[0], 0);
        if (k % 10 == 3) {
            jscode_block = *states[0];
            jscode_page_buttons(k % 20 == 3 ? 1 : 2);
        }
    }
    for (std::thread& t : workers) t.join();
    fs::current_path(old_dir);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "dat" / "js")) files += e.is_regular_file();
    fs::remove_all(dir);
    EXPECT_EQ(files, 26);
    EXPECT_EQ(rounds.load(), 3 * 40);
    for (int c = 0; c < JSCODE_SCRIPT_COUNT; ++c) EXPECT_LT(std::strlen(script_texts[c]), JSCODE_TEXT_BYTES);
}
}  // namespace
