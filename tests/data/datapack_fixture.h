// Test helpers for the data pack and file tests: temporary folders, files and packs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/datapack_writer.h"

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Makes `folder` the working folder until destroyed.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
std::vector<uint8_t> bytes_of(const std::string& text);

// datapack_build that must succeed.
std::vector<uint8_t> build_pack(const std::vector<DatapackInput>& entries);

// True when one of the newest `depth` log texts contains `text`.
bool log_contains(const std::string& text, size_t depth = 32);
