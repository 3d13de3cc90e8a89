// Running the built program from a binary test: ./velmora in the run folder with extra
// environment, its error output (and optionally its standard output) in files, killed when it
// outlives a limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct BinaryRun {
    std::vector<std::string> args = {"win"};  // after "./velmora"
    std::vector<std::string> env{};           // "NAME=value", added to the test's environment
    std::string errors{};                     // file for stderr
    std::string output{};                     // file for stdout; empty keeps the test's
    std::chrono::seconds limit{180};
    std::chrono::milliseconds poll{10};
};

// The build's run folder, where ./velmora and its data lie.
std::string velmora_run_folder();

// Starts the program and waits for it: its exit code, or -1 when it ended by a signal, could
// not start or outlived the limit (then it is killed).
int run_velmora_binary(const BinaryRun& run);

// A file's whole bytes; empty when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);
