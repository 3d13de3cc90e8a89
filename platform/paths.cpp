// Name rules shared by the file layers.
#include "platform/paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

std::string path_lower(std::string_view name) {
    std::string out(name);
    // Plain range tests rather than tolower, so the process locale has no influence and bytes
    // above 127 pass unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string path_to_disk(std::string_view name) {
    std::string out = path_lower(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Checks the text alone and never touches the disk, so links are left to path_resolves_inside_run.
bool path_is_confined(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // Both separators split, and `<=` lets the last component be tested too: "a\.." is refused at
    // start 2, while "a..b" passes because only a whole ".." counts.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string path_join(std::string_view folder, std::string_view name) {
    // Returning here also keeps out.back() below from an empty string.
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    const char last = out.back();
    if (last != '/' && last != '\\') out += (out.find('/') != std::string::npos) ? '/' : '\\';
    out += name;
    return out;
}

namespace {
// The path with every link followed, or "" when that cannot be told.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The character after the root must end a component: with root "/run/a", "/run/a/x" is below it
// but "/run/ab" is not.
bool below(const std::string& path, const std::string& root) {
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}
}  // namespace

bool path_resolves_inside_run(const std::string& path) {
    if (path.empty()) return false;
    std::string at = resolved(path);
    if (at.empty()) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) return false;  // there, but not to be resolved: a dangling link
        // Not there yet: its nearest existing folder, and the rest as named.
        std::string folder = path, rest;
        // Peels names off the end until a folder exists. For "dat/new/x.txt" with only "dat"
        // there, `rest` grows to "new/x.txt" and `folder` ends as "dat".
        while (at.empty()) {
            const size_t slash = folder.find_last_of('/');
            std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
            // A ".." in the part that does not exist cannot be resolved, and left in the text it
            // would pass the prefix test in below.
            if (name == "..") return false;
            rest = rest.empty() ? name : name + "/" + rest;
            folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
            if (lstat(folder.c_str(), &st) == 0) {
                at = resolved(folder);
                if (at.empty()) return false;
            } else if (folder == "." || folder == "/") {
                // Both names peel to themselves, so without this exit the loop would not end.
                return false;
            }
        }
        at = at == "/" ? "/" + rest : at + "/" + rest;
    }
    // A missing "dat" resolves to "", which below refuses as a root.
    return below(at, resolved(".")) || below(at, resolved("dat"));
}
