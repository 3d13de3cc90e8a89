// Helpers shared by the picture files of this folder.
#pragma once
#include <string>
#include <string_view>

// Disk form of a path the engine built with backslashes: '\' becomes '/', letter case stays.
inline std::string picture_disk_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}
