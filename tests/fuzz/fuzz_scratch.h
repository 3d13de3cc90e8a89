// A scratch file per fuzz process: the show's readers take paths, so each input is written
// to disk first.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Made on first use and removed with what it holds when the fuzz process ends.
inline const std::string& fuzz_scratch_dir() {
    struct Scratch {
        std::string dir;
        Scratch() {
            char pattern[] = "/tmp/velmora_fuzzXXXXXX";
            const char* made = mkdtemp(pattern);
            dir = made ? made : "/tmp";
        }
        ~Scratch() {
            std::error_code ignored;
            if (dir != "/tmp") std::filesystem::remove_all(dir, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.dir;
}

inline std::string fuzz_write_input(const char* name, const uint8_t* data, size_t size) {
    const std::string path = fuzz_scratch_dir() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}
