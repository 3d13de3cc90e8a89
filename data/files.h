// Data file access: every file the engine reads or writes goes through these functions.
//
// A name is a relative path with backslashes, at most 255 characters. It is looked up
// (lower-cased) in the data pack; otherwise it is "dat\" + name on disk, relative to the
// working folder. On disk every name is lower case with '\' turned into '/', and a name that is
// not there as written is read from the file that differs from it only in letter case (its
// folders too), as every read of the file door finds it. Names that could leave the data
// folders (absolute, "..", any colon) are refused with a log line.
//
// Any thread. file_error_flag (core/memory.h) is per thread and means something only inside
// one call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/atomic_file.h"

constexpr int DATA_NAME_MAX = 255;  // characters of a file name

// Whether `name` may be used: at most DATA_NAME_MAX characters and inside the data folders
// (platform/paths.h). A refusal is logged with the name's non-printable bytes escaped, since
// the name usually came from a script, a record file or a dropped file.
bool data_name_allowed(const char* name);

// The disk path of `name` ("dat/" + name with `dat_prefix`, else the name; '\' as '/'),
// lower-cased unless `keep_case` (a name a folder listing gave, to be opened as it stands). When
// nothing stands at that path, the file that differs from it only in letter case is taken (its
// folders too: dir_find_name). Empty, with *reason (when given) saying why, when the name is
// refused (logged) or no such file is there.
std::string data_disk_path(const char* name, bool dat_prefix, bool keep_case, std::string* reason = nullptr);

// Loads a whole file into a new buffer of size + 1 bytes whose last byte is 0 and returns
// the size, or -1. With `disk` the name is a path relative to the working folder (no
// "dat\" and no pack), in its own letter case (a folder listing's name), else found in other
// letter case; without it the name must be a pack entry ("Datapack file not found:
// %s" otherwise; never read from disk). Other failures log "FILEREAD ERROR: %s: %s" with the
// caller's name and the reason. The buffer is counted in mem_counter; release it with free_file.
int32_t load_file(const char* name, uint8_t** buffer, bool disk);
inline int32_t load_file(const char* name, char** buffer, bool disk) {
    uint8_t* bytes = nullptr;
    const int32_t size = load_file(name, &bytes, disk);
    *buffer = reinterpret_cast<char*>(bytes);
    return size;
}
// Releases a buffer from load_file (size as load_file returned it; null is fine).
void free_file(void* buffer, int32_t size);

// A read handle (POSIX descriptor) at the first byte of the file, or -1. A pack entry comes
// as its stored bytes, unpacked: the handle reads on past the entry's end, so callers stop
// at their format's end or at datapack_entry_size. Otherwise "dat/" + the disk name. The
// caller closes the handle. With `listed` (a name a folder listing gave) the disk name is
// taken in its own letter case rather than lower-cased.
int open_data_file(const char* name, bool listed = false);

// 1 when open_data_file would give a handle, else 0.
int data_file_exists(const char* name, bool listed = false);

// 1 when the disk file exists ("dat/" + name with `dat_prefix`, else the name; in other letter
// case too), else 0.
int disk_file_exists(const char* name, bool dat_prefix);

// Deletes the disk file (path as disk_file_exists builds it, read-only files too): 0 when
// deleted, -1 when not.
int delete_data_file(const char* name, bool dat_prefix);

// Writes all `size` bytes to the handle, going on after partial writes and interruptions:
// false when the handle refuses them.
bool write_all(int handle, const void* data, size_t size);

// What stands at "dat/" + name, in words, when anything does: "a file", "a file with other
// names (hard links)", "a link to a file", "a link to nothing", "a link to a folder" (and the
// like), "a pipe", "a folder", "a socket", "a device", or "a data pack entry" for a name only the
// pack holds; "" for a free name. Nothing is opened or followed further than a look.
std::string data_file_standing(const char* name);
// Changes the permission mode of "dat/" + name: 0 on success, -1 on failure. Only a plain file
// of one name standing there itself is changed (never through a link), through a descriptor,
// so that nothing put at the name meanwhile gets the mode.
int set_data_file_mode(const char* name, int mode);

// Makes the missing folders of "dat/" + name's path ("dat/" itself too, not the last part of
// the name), so that a file of that name can be written below "dat/": 0 when they all exist
// afterwards, -1 for a refused name or a folder that cannot be made (logged with the reason),
// with *error (when given) the failing call's error number (EINVAL for a refused name).
int create_data_folders(const char* name, int* error = nullptr);

// Starts a whole-or-nothing write of the disk file `name` (below "dat/" with `dat_prefix`, else
// in the working folder): the file changes only at atomic_commit. false for a refused name
// (logged, error EINVAL) or a temporary file that cannot be created (error set).
bool data_save_open(AtomicFile& file, const char* name, bool dat_prefix);
// Why a save of the data name `name` (path as data_save_open builds it) that failed with the
// system error `error` failed, in atomic_error_reason's words: what stands at a folder on the
// way or at the name rather than the system's words for it.
std::string data_save_reason(const char* name, bool dat_prefix, int error);

// A new file that is written whole or not at all, for the saves that never replace a file: the
// bytes go to a temporary file in `name`'s folder (a link at the name is not followed), and at
// the commit the finished file takes, in one step that never replaces a file, `name` or else the
// first free "%s%03d.%s" name (base before the last full stop, number from 1, extension;
// outside "dat/" a taken name fails with EEXIST). A link, a dangling one too, is a taken name.
// With `partner_extension` (".tga") a name is also passed over when the file of its base name
// with that extension is taken, so that a file and its companion take one number together. Two
// saves of one name at once get two names. A failed write, sync or rename leaves nothing of the
// save on disk (error set). The commit's *chosen_name is the name used, without "dat\"; `sync`
// as atomic_commit_new. A `partner` (the companion of the partner extension, open beside the
// file and written whole) is tied to each try's name (atomic_tie), to take its own name by
// atomic_commit_new once this commit is done; a failed tie is its error, not this save's.
bool data_save_new_open(AtomicFile& file, const char* name, bool dat_prefix);
bool data_save_new_commit(AtomicFile& file, const char* name, bool dat_prefix,
                          std::string* chosen_name = nullptr, const char* partner_extension = nullptr,
                          bool sync = true, AtomicFile* partner = nullptr);
// The name data_save_new_commit would give a new file of `name` in the folder the open save
// `file` checked (the same folder part), as things stand now: `name` or its first free numbered
// name, passing over pack entries and anything on disk there. "" for a refused name or none free.
std::string data_save_free_name(const AtomicFile& file, const char* name, bool dat_prefix);
// data_save_open (`replace`) or data_save_new_open for a save that makes its folder: every
// missing folder on the way is made first (a failure logged as create_data_folders logs it,
// *folder_failed then set when given), and the file is made in the folder the making ended
// with, by its descriptor, never by the folder's name again. false with the error set, the
// target being the disk path, so atomic_reason says why.
bool data_save_open_making(AtomicFile& file, const char* name, bool dat_prefix, bool replace,
                           bool* folder_failed = nullptr);
// Both in one: `size` bytes as a new file. false with *error (when given) set on failure.
bool data_save_new(const char* name, bool dat_prefix, const void* data, size_t size,
                   std::string* chosen_name = nullptr, int* error = nullptr);
