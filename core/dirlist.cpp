// Folder searches with the old platform's wildcard rules, and file-name helpers.
#include "core/dirlist.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "platform/file_open.h"
#include "platform/paths.h"

namespace {

// '*' any run, '?' one character, letters compared without case.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    // The match is greedy with one point of return: star is the place of the latest '*' and resume
    // the name position its run has reached. Returning to the latest '*' is enough, since an
    // earlier one gains nothing by taking more. "a*b" against "axbyb": the first 'b' fits, 'y'
    // does not, so the run grows until the last 'b' ends both texts.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // The run of the latest '*' takes one more character, and the pattern behind it is
            // tried again from there.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so the rest of the pattern may hold nothing but '*', which also stands
    // for an empty run.
    return p == pattern.size();
}

// A trailing ".*" also matches names without that dot, so "*.*" takes every entry.
bool pattern_matches(std::string_view pattern, std::string_view name) {
    if (wildcard_match(pattern, name)) return true;
    // "readme.*" fails on "readme" at first, then matches it here as plain "readme".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

// The disk form of a search path: below "dat\" an engine name (lower case; a folder of it that
// stands on disk in other letter case is found there); without the prefix the caller's own
// path, whose case is kept (it may be absolute).
std::string search_path(std::string_view pattern, bool no_prefix) {
    if (!no_prefix) {
        const std::string path = path_to_disk("dat\\" + std::string(pattern));
        const size_t slash = path.rfind('/');
        // Just the folder part is looked up on disk; the last component may hold wildcards and is
        // left for dir_search to match.
        const std::optional<std::string> folder = dir_find_name(path.substr(0, slash));
        return folder ? *folder + path.substr(slash) : path;
    }
    std::string path(pattern);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The entries of the folder of `path` that match its last component, sorted by name.
std::vector<DirEntry> dir_search(const std::string& path) {
    std::vector<DirEntry> entries;
    const size_t slash = path.rfind('/');
    // A path without a slash searches the current folder. For "/x*" the part before the slash is
    // empty, so the root has to be named explicitly.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) return entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!pattern_matches(pattern, name)) continue;
        bool is_folder = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link reports itself, so stat decides here. It
        // follows links: a link to a folder counts as a folder, a broken one as a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            is_folder = ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, is_folder});
    }
    ::closedir(dir);
    // By name, letters without case as the old file system listed them; ties by bytes.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        // readdir gives no fixed order, and dir_file_name numbers entries by position, so the
        // order must be complete. "A.txt" and "a.txt" are equal in lower case; the byte comparison
        // then puts "A.txt" first.
        const std::string la = path_lower(a.name), lb = path_lower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    return entries;
}

// Walks one folder and calls itself for its sub-folders, adding up their counts. The two folder
// names run in parallel: disk_folder is searched, engine_folder just builds the logged name.
int list_level(const std::string& engine_folder, const std::string& disk_folder,
               const std::function<void(const std::string&)>& callback) {
    if (disk_folder.size() + 4 > DIR_LIST_PATH_MAX) return 0;
    int count = 0;
    for (const DirEntry& entry : dir_search(disk_folder + "/*.*")) {
        // "*.*" matches these two as well; following them would walk the same folder or its parent
        // again.
        if (entry.name == "." || entry.name == "..") continue;
        if (entry.is_folder) {
            const std::string sub = path_lower(engine_folder + "\\" + entry.name);
            // The engine names the folder in lower case; on disk it is searched by its own name.
            count += list_level(sub, disk_folder + "/" + entry.name, callback);
            // Logged after the descent, so nested folders appear in the log before the folder that
            // holds them.
            log_printf("dir: %s", sub.c_str());
        } else {
            callback(path_lower(entry.name));
            ++count;
        }
    }
    return count;
}
}  // namespace

int count_dir_files(std::string_view pattern, bool no_prefix) {
    const std::string path = search_path(pattern, no_prefix);
    if (path.size() > DIR_COUNT_PATH_MAX) return 0;
    return static_cast<int>(dir_search(path).size());
}

// Each call reads and sorts the folder anew, so n is stable just while the folder does not change;
// dir_entries gives a whole list from one reading. *is_folder is left untouched when nothing is
// returned.
std::optional<std::string> dir_file_name(std::string_view pattern, int n, bool no_prefix, bool* is_folder) {
    if (n < 0) return std::nullopt;
    const std::string path = search_path(pattern, no_prefix);
    if (path.size() > DIR_NAME_PATH_MAX) return std::nullopt;
    std::vector<DirEntry> entries = dir_search(path);
    if (static_cast<size_t>(n) >= entries.size()) return std::nullopt;
    if (is_folder) *is_folder = entries[static_cast<size_t>(n)].is_folder;
    return std::move(entries[static_cast<size_t>(n)].name);
}

int list_dir_files(std::string_view folder, const std::function<void(const std::string& name)>& callback,
                   bool no_prefix) {
    const std::string engine_folder = no_prefix ? std::string(folder) : "dat\\" + std::string(folder);
    return list_level(engine_folder, search_path(folder, no_prefix), callback);
}

std::vector<DirEntry> dir_entries(std::string_view pattern, bool no_prefix) {
    const std::string path = search_path(pattern, no_prefix);
    if (path.size() > DIR_NAME_PATH_MAX) return {};
    return dir_search(path);
}

std::optional<std::string> dir_find_name(const std::string& path, std::string* reason) {
    return file_find_name(path, reason);
}

uint32_t get_logical_drives() { return 1u << 2; }

std::string get_current_dir() {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // A path that does not fit doubles the buffer, up to 2 MiB at the last try; another error,
        // such as a removed folder, gives "" at once.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

int has_extension(std::string_view name, std::string_view ext) {
    // The dot belongs to the comparison: "a.TGA" has the extension "tga", "atga" does not.
    const std::string ending = path_lower("." + std::string(ext));
    if (name.size() < ending.size()) return 0;
    return path_lower(name.substr(name.size() - ending.size())) == ending ? 1 : 0;
}

void replace_extension_in_place(std::string& name, std::string_view ending) {
    // The index runs from the last character down to 1, so ".cfg" keeps its leading dot and stays
    // whole; an empty name skips the loop.
    for (size_t i = name.size(); i-- > 1;) {
        if (name[i] == '.') {
            name.replace(i, std::string::npos, ending);
            return;
        }
    }
}

std::string replace_extension(std::string_view name, std::string_view ending) {
    std::string out(name);
    replace_extension_in_place(out, ending);
    return out;
}

void path_file_name(std::string& destination, std::string_view path) {
    const size_t sep = path.find_last_of("\\/");
    if (sep != std::string_view::npos) destination.assign(path.substr(sep + 1));
}

std::string path_folder(std::string_view path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}
