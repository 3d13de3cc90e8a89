// Where a write would land once every link along its path is followed: inside the run folder
// (or its data folder, wherever that resolves) or not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"

namespace {
namespace fs = std::filesystem;

// A run folder and a folder outside it, both fresh; the test works in the run folder.
class RunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char run_name[] = "/tmp/velmora-run-XXXXXX", out_name[] = "/tmp/velmora-out-XXXXXX";
        ASSERT_NE(mkdtemp(run_name), nullptr);
        ASSERT_NE(mkdtemp(out_name), nullptr);
        run = run_name, outside = out_name;
        before = fs::current_path();
        fs::current_path(run);
    }
    void TearDown() override {
        fs::current_path(before);
        fs::remove_all(run);
        fs::remove_all(outside);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    fs::path run, outside, before;
};

TEST_F(RunFolder, WritesResolveInsideOnlyWhereEveryLinkStaysIn) {
    fs::create_directories("dat/aviplay/sub");
    touch("dat/aviplay/a.avi");
    touch(outside / "clip.avi");
    fs::create_directory_symlink(outside, "dat/aviplay/dirlink");
    fs::create_symlink(outside / "clip.avi", "dat/aviplay/filelink.avi");
    fs::create_symlink(outside / "clip.tga", "dat/aviplay/dangling.tga");
    fs::create_directory_symlink(run / "dat" / "aviplay" / "sub", "dat/aviplay/inner");
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {"dat/aviplay/a.avi", true},
        {"dat/aviplay/a.tga", true},             // not there yet: its folder counts
        {"dat/aviplay/new/deeper/a.tga", true},  // nor its folders
        {"dat/aviplay/filelink.tga", true},      // beside a file link: inside
        {"dat/aviplay/filelink.avi", false},     // the link itself leads out
        {"dat/aviplay/dirlink/clip.tga", false},
        {"dat/aviplay/dirlink/clip.avi", false},
        {"dat/aviplay/dirlink/new/x.tga", false},
        {"dat/aviplay/dangling.tga", false},  // a write would make its target
        {"dat/aviplay/inner/x.tga", true},    // a link that stays in
        {"velmora.log", true},
        {(outside / "x").string(), false},
        {(run / "dat" / "x").string(), true},
        {"../x", false},
        {"dat/../../x", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(path_resolves_inside_run(c.path), c.inside) << c.path;
}

// A data folder that is itself a link (the operator keeps the data elsewhere) is where the
// engine writes: names below it are inside, its neighbours are not.
TEST_F(RunFolder, ALinkedDataFolderCountsAsInside) {
    fs::create_directories(outside / "data" / "aviplay");
    fs::create_directory_symlink(outside / "data", "dat");
    EXPECT_TRUE(path_resolves_inside_run("dat/aviplay/a.tga"));
    EXPECT_TRUE(path_resolves_inside_run("dat/x.tga"));
    EXPECT_FALSE(path_resolves_inside_run((outside / "x.tga").string()));
    EXPECT_FALSE(path_resolves_inside_run((outside / "database").string())) << "a name that only begins the same";
}
}  // namespace
