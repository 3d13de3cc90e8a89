// Helpers of the 3D framework's tests.
#include "framework_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
// The folders made for the tests, removed when the test program ends.
struct ScratchFolders {
    std::vector<std::string> made;
    ~ScratchFolders() {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the program.
        for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
    }
};
ScratchFolders scratch_folders;
}  // namespace

std::string framework_scratch_folder() {
    // mkdtemp writes the name into this array, so it must be writable. On failure the caller gets
    // /tmp itself, which is not recorded and so is never removed.
    char pattern[] = "/tmp/show_framework_XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    if (!made) return "/tmp";
    scratch_folders.made.emplace_back(made);
    return made;
}

void framework_write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string framework_run_folder() { return std::string(VELMORA_BINARY_DIR) + "/run"; }

ScopedChdir::ScopedChdir(const std::string& folder) : previous_(std::filesystem::current_path().string()) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
}

ScopedChdir::~ScopedChdir() { EXPECT_EQ(chdir(previous_.c_str()), 0); }
