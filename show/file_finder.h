// Finds a data file of the 3D code over an ordered list of search folders.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct stat;

class fileFinder {
public:
    // The directory of the file found ("." for a bare name; "" when nothing opens). Tries each
    // folder + "/" + name, then the bare name.
    std::string finder_find_dir(std::string name);
    // The path of the file found, or "".
    std::string finder_find_path(std::string name);
    // The first candidate that opens with `mode`; the bare name only through an empty folder.
    // The caller closes the stream.
    std::FILE* finder_open(std::string name, const char* mode);
    // The status of the first candidate that opens; the bare name is never tried.
    bool finder_stat(std::string name, struct stat* record);

    std::string foundDir;
    std::string foundPath;
    std::vector<std::string> folders;

private:
    bool find(const std::string& name);
};
