// Directory listing and file names. Patterns follow the old platform's rules ('*' any run,
// '?' one character, case-insensitive; "*.*" matches every entry, dotted or not); entries
// come back sorted by name, "." and ".." included when the pattern matches them.
// Engine names use '\' and reach the disk with '/'. No shared state; any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Path limits of the searches (prefix included); a longer pattern finds nothing.
constexpr size_t DIR_COUNT_PATH_MAX = 255;
constexpr size_t DIR_NAME_PATH_MAX = 2047;
constexpr size_t DIR_LIST_PATH_MAX = 511;

struct DirEntry {
    std::string name;
    bool is_folder;
};

// Every entry of the same search in one reading of the folder, in the order
// dir_file_name numbers them; empty when the folder cannot be searched.
std::vector<DirEntry> dir_entries(std::string_view pattern, bool no_prefix);
// Number of entries matching `pattern`, below "dat\" unless no_prefix; 0 when the folder
// cannot be searched.
int count_dir_files(std::string_view pattern, bool no_prefix);
// Name of entry n (from 0) of the same search, or nothing when there are fewer entries or
// n is negative; *is_folder (when given) tells whether the entry is a folder.
std::optional<std::string> dir_file_name(std::string_view pattern, int n, bool no_prefix, bool* is_folder = nullptr);
// Reports every file below `folder` (sub-folders searched too) to `callback` with its bare,
// lower-cased name; returns the number of files reported.
int list_dir_files(std::string_view folder, const std::function<void(const std::string& name)>& callback,
                   bool no_prefix);

// Where the disk path `path` stands when letter case is not taken into account: the file door's
// file_find_name (platform/file_open.h), which every read also takes for a name not there as written.
std::optional<std::string> dir_find_name(const std::string& path, std::string* reason = nullptr);

// Drives present, bit 0 = A: one drive, C, standing for the root of the file system.
uint32_t get_logical_drives();
// The current folder as the system gives it ("" when it cannot be read).
std::string get_current_dir();

// 1 when `name` ends in a dot and `ext`, A-Z compared in either case.
int has_extension(std::string_view name, std::string_view ext);
// `name` with everything from its last dot (not its first character) replaced by `ending`,
// which brings its own dot (".tga", "_t.tga"); unchanged without such a dot.
std::string replace_extension(std::string_view name, std::string_view ending);
void replace_extension_in_place(std::string& name, std::string_view ending);
// What follows the last '\' or '/' of `path` into `destination`; unchanged without one.
void path_file_name(std::string& destination, std::string_view path);
// `path` cut at its last '\' or '/'; "" without one.
std::string path_folder(std::string_view path);
