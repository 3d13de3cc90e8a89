// The show's file lookup.
#include "show/file_finder.h"
#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
// Resolves a name against an ordered folder list by trying to open each candidate; the first that
// opens wins. The private lookup leaves the last candidate it tried in foundPath, hit or miss, and
// the directory and path queries read it from there. Opening and status calls walk the folders
// themselves and leave foundPath alone.
bool readable(const std::string& path) {
    std::FILE* file = file_read_stream(path.c_str());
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
    // A miss returns before foundDir is touched, so it keeps its earlier value.
    if (!find(name)) return std::string();
    // Folder data with name tex\a.bmp gives data/tex\a.bmp, cut at the backslash to data/tex.
    size_t cut = foundPath.rfind('\\');
    if (cut == std::string::npos) cut = foundPath.rfind('/');
    foundDir = cut == std::string::npos ? std::string(".") : foundPath.substr(0, cut);
    return foundDir;
}

std::string fileFinder::finder_find_path(std::string name) { return find(name) ? foundPath : std::string(); }

std::FILE* fileFinder::finder_open(std::string name, const char* mode) {
    // The show's files are only read.
    if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) return nullptr;
    for (const std::string& folder : folders) {
        if (std::FILE* file = file_read_stream((folder + "/" + name).c_str())) return file;
        // With an empty folder the candidate above is "/" + name, a path from the root.
        if (folder.empty())
            if (std::FILE* file = file_read_stream(name.c_str())) return file;
    }
    return nullptr;
}

bool fileFinder::finder_stat(std::string name, struct stat* record) {
    for (const std::string& folder : folders) {
        const int fd = file_read_open((folder + "/" + name).c_str());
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
