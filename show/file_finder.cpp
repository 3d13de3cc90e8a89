// The show's file lookup.
#include "show/file_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool readable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}
}  // namespace

bool fileFinder::find(const std::string& name) {
    for (const std::string& folder : folders) {
        foundPath = folder + "/" + name;
        if (readable(foundPath)) return true;
    }
    foundPath = name;
    return readable(foundPath);
}

std::string fileFinder::finder_find_dir(std::string name) {
    if (!find(name)) return std::string();
    size_t cut = foundPath.rfind('\\');
    if (cut == std::string::npos) cut = foundPath.rfind('/');
    foundDir = cut == std::string::npos ? std::string(".") : foundPath.substr(0, cut);
    return foundDir;
}

std::string fileFinder::finder_find_path(std::string name) { return find(name) ? foundPath : std::string(); }

std::FILE* fileFinder::finder_open(std::string name, const char* mode) {
    for (const std::string& folder : folders) {
        if (std::FILE* file = std::fopen((folder + "/" + name).c_str(), mode)) return file;
        if (folder.empty())
            if (std::FILE* file = std::fopen(name.c_str(), mode)) return file;
    }
    return nullptr;
}

bool fileFinder::finder_stat(std::string name, struct stat* record) {
    for (const std::string& folder : folders) {
        const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY);
        if (fd < 0) continue;
        if (::fstat(fd, record) == 0) {
            ::close(fd);
            return true;
        }
        std::fputs("An fstat error occurred.\n", stderr);
        ::close(fd);
        return false;
    }
    return false;
}
