// Helpers of the 3D framework's tests.
#include "framework_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

std::string framework_scratch_folder() {
    char pattern[] = "/tmp/show_framework_XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    return made ? made : "/tmp";
}

void framework_write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string framework_run_folder() { return std::string(VELMORA_BINARY_DIR) + "/run"; }

ScopedChdir::ScopedChdir(const std::string& folder) : previous_(std::filesystem::current_path().string()) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
}

ScopedChdir::~ScopedChdir() { EXPECT_EQ(chdir(previous_.c_str()), 0); }
