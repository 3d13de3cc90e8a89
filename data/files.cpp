// Data file access: pack entries, the "dat/" folder and files in the working folder.
#include "data/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/dirlist.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "platform/file_open.h"
#include "platform/paths.h"

namespace {

constexpr const char* DAT_FOLDER = "dat/";

std::string disk_path(std::string_view name, bool dat_prefix) {
    std::string path = dat_prefix ? DAT_FOLDER : "";
    path += path_to_disk(name);
    return path;
}

bool read_all(int fd, uint8_t* out, size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, out, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Opens a plain file read-only through the door (without blocking; what is no plain file gets
// its line there, unless `quiet`: a name check reads nothing); -1 for anything else.
int open_regular(const std::string& path, bool quiet = false) {
    FileOpenError unreported;
    return file_read_open(path.c_str(), quiet ? &unreported : nullptr);
}

// The resolving part of open_data_file, for a name already checked.
int open_checked(const char* name, bool quiet = false, bool listed = false) {
    file_error_flag = 0;
    const std::string lower = path_lower(name);
    const int32_t row = datapack_find(lower.c_str());
    if (row >= 0 && datapack_tables.entry_offsets[row] != 0) {
        const int fd = open_regular(datapack_tables.pack_name, quiet);
        if (fd < 0) {
            file_error_flag = 1;
            return -1;
        }
        struct stat info {};
        const int32_t offset = datapack_tables.entry_offsets[row];
        if (fstat(fd, &info) != 0 || info.st_size < offset || lseek(fd, info.st_size - offset, SEEK_SET) < 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    const std::string path = data_disk_path(listed ? name : lower.c_str(), true, listed);
    return open_regular(path.empty() ? disk_path(lower, true) : path, quiet);
}

// A pack entry of the name.
bool pack_taken(const std::string& name) {
    const std::string lower = path_lower(name);
    const int32_t row = datapack_find(lower.c_str());
    return row >= 0 && datapack_tables.entry_offsets[row] != 0;
}

// A pack entry of the name, or anything in "dat/" at it (a link to nothing, a FIFO, a folder
// too): never opened, so a FIFO there cannot hold the caller.
bool name_taken(const std::string& name) {
    if (pack_taken(name)) return true;
    struct stat info {};
    return ::lstat(disk_path(path_lower(name), true).c_str(), &info) == 0;
}

int32_t load_failed(const char* name, const std::string& reason) {
    log_printf("FILEREAD ERROR: %s: %s", log_printable(name ? name : "").c_str(), reason.c_str());
    file_error_flag = 0;
    return -1;
}

}  // namespace

bool data_name_allowed(const char* name) {
    if (!name) return false;
    const std::string_view view(name);
    if (view.size() > static_cast<size_t>(DATA_NAME_MAX)) {
        log_printf("file name longer than %d characters refused", DATA_NAME_MAX);
        return false;
    }
    if (!path_is_confined(view)) {
        // Escaped: the name came from outside and may carry any bytes.
        log_printf("file name outside the data folders refused: %s", log_printable(view).c_str());
        return false;
    }
    return true;
}

int32_t load_file(const char* name, uint8_t** buffer, bool disk) {
    *buffer = nullptr;
    file_error_flag = 0;
    if (!data_name_allowed(name)) return load_failed(name, "the name is refused");
    const std::string lower = path_lower(name);

    if (disk) {
        std::string reason;
        // A disk path comes from the program or a folder listing: taken in its own letter case
        // (a name typed in a list reaches here lower-cased), else found in other letter case.
        const std::string path = data_disk_path(name, false, true, &reason);
        if (path.empty()) return load_failed(name, reason);
        FileOpenError why;
        const int fd = file_read_open(path.c_str(), &why);
        if (fd < 0) {
            file_report_read_refusal(path.c_str(), why);
            return load_failed(name, file_open_error_words(why));
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || info.st_size >= INT32_MAX) {
            close(fd);
            return load_failed(name, info.st_size >= INT32_MAX ? "2 GiB or larger" : "its size cannot be read");
        }
        const size_t length = static_cast<size_t>(info.st_size);
        uint8_t* bytes = nullptr;
        if (!alloc_mem(&bytes, length + 1, true)) {
            close(fd);
            return load_failed(name, "out of memory");
        }
        errno = 0;
        const bool ok = read_all(fd, bytes, length);
        const int error = errno;
        close(fd);
        if (!ok) {
            free_mem(bytes, length + 1, true);
            // read_all stops early at an end of file before the size fstat gave.
            return load_failed(name, error != 0 ? std::strerror(error) : "the file ends early");
        }
        *buffer = bytes;
        return static_cast<int32_t>(length);
    }

    const int32_t row = datapack_find(lower.c_str());
    if (row < 0 || datapack_tables.entry_offsets[row] == 0) {
        log_printf("Datapack file not found: %s", log_printable(lower).c_str());
        return -1;
    }
    int32_t unpacked = 0;
    uint8_t* bytes = datapack_read_block(datapack_tables.pack_name.c_str(), datapack_tables.entry_offsets[row],
                                         datapack_tables.entry_sizes[row], &unpacked, 1, true);
    if (!bytes) return load_failed(name, file_error_flag ? "the data pack cannot be opened or memory ran out" : "its pack entry is damaged");
    *buffer = bytes;
    return unpacked;
}

std::string data_disk_path(const char* name, bool dat_prefix, bool keep_case, std::string* reason) {
    if (!data_name_allowed(name)) {
        if (reason) *reason = "the name is refused";
        return {};
    }
    std::string path = dat_prefix ? DAT_FOLDER : "";
    for (const char c : keep_case ? std::string(name) : path_lower(name)) path += c == '\\' ? '/' : c;
    return dir_find_name(path, reason).value_or(std::string());
}

void free_file(void* buffer, int32_t size) {
    if (buffer && size >= 0) free_mem(buffer, static_cast<size_t>(size) + 1, true);
}

int open_data_file(const char* name, bool listed) {
    if (!data_name_allowed(name)) return -1;
    return open_checked(name, false, listed);
}

int data_file_exists(const char* name, bool listed) {
    const int fd = open_data_file(name, listed);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

int disk_file_exists(const char* name, bool dat_prefix) {
    if (!data_name_allowed(name)) return 0;
    struct stat info {};
    const std::optional<std::string> path = dir_find_name(disk_path(name, dat_prefix));
    return path && stat(path->c_str(), &info) == 0 ? 1 : 0;
}

int delete_data_file(const char* name, bool dat_prefix) {
    if (!data_name_allowed(name)) return -1;
    // Deleting needs no permission on the file itself here, so a read-only file goes too.
    return unlink(disk_path(name, dat_prefix).c_str()) == 0 ? 0 : -1;
}

std::string data_file_standing(const char* name) {
    if (!data_name_allowed(name)) return {};
    const std::string path = disk_path(path_lower(name), true);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return name_taken(name) ? "a data pack entry" : "";
    if (S_ISREG(info.st_mode)) return info.st_nlink > 1 ? "a file with other names (hard links)" : "a file";
    if (!S_ISLNK(info.st_mode)) return file_kind_text(info.st_mode);
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return "a link to nothing";
    return S_ISREG(target.st_mode) ? "a link to a file" : std::string("a link to ") + file_kind_text(target.st_mode);
}

int set_data_file_mode(const char* name, int mode) {
    if (!data_name_allowed(name)) return -1;
    // On what stands at the name itself, never through a link or onto a file of other names: the
    // mode is changed through a descriptor of the checked file, so nothing swapped in at the name
    // afterwards gets it. O_PATH opens a file of any mode, a write-only or locked one too.
    const int fd = ::open(disk_path(name, true).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    const bool own = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    // fchmod takes no O_PATH descriptor; the descriptor's own name in /proc is the same file.
    const int result = own && ::chmod(file_fd_path(fd).c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : -1;
    ::close(fd);
    return result;
}

int create_data_folders(const char* name, int* error) {
    if (error) *error = 0;
    if (!data_name_allowed(name)) {
        if (error) *error = EINVAL;
        return -1;
    }
    const std::string path = disk_path(name, true);
    // Each folder on the way, outermost first; the name is confined, so all lie below "dat/".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return 0;
    std::string failed;
    const int made = atomic_make_folders(path.substr(0, slash), 0777, &failed);
    if (made == 0) return 0;
    if (error) *error = made;
    log_line(atomic_folder_failure(failed, made).c_str());
    return -1;
}

namespace {
// The n-th name a new file may take: `wanted` itself, then "%s%03d.%s" (the base before the
// last full stop, the number from 1, the extension). `stem` is the name before its extension.
struct NumberedName {
    std::string stem, name;
};
NumberedName numbered_name(const std::string& wanted, int n) {
    const size_t dot = wanted.rfind('.');
    NumberedName numbered{dot == std::string::npos ? wanted : wanted.substr(0, dot), wanted};
    if (n > 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", n);
        numbered.stem += number;
        numbered.name = numbered.stem + "." + (dot == std::string::npos ? "" : wanted.substr(dot + 1));
    }
    return numbered;
}
}  // namespace

namespace {
// A folder on the way that is no folder is said by what stands there before the caller gives
// its own line (which then reads "Not a directory"), never as a folder that leads somewhere.
bool folders_on_the_way(AtomicFile& file, const std::string& path) {
    const std::string standing = atomic_folder_standing(path);
    if (standing.empty()) return true;
    atomic_abort(file);
    file.error = ENOTDIR;
    file.standing = nullptr;
    file.target = path;  // so that atomic_reason names the folder too
    log_line(("files: " + standing + ", not a folder: " + log_printable(path) + " is not saved").c_str());
    return false;
}
}  // namespace

std::string data_save_reason(const char* name, bool dat_prefix, int error) {
    return atomic_error_reason(data_name_allowed(name) ? disk_path(name, dat_prefix) : std::string(), error);
}

bool data_save_open(AtomicFile& file, const char* name, bool dat_prefix) {
    if (!data_name_allowed(name)) {
        file.error = EINVAL;
        file.target.clear();
        return false;
    }
    const std::string path = disk_path(name, dat_prefix);
    return folders_on_the_way(file, path) && atomic_open(file, path, 0666);
}

bool data_save_new_open(AtomicFile& file, const char* name, bool dat_prefix) {
    if (!data_name_allowed(name)) {
        file.error = EINVAL;
        file.target.clear();
        return false;
    }
    const std::string path = disk_path(name, dat_prefix);
    return folders_on_the_way(file, path) && atomic_open_new(file, path, 0666);
}

bool data_save_open_making(AtomicFile& file, const char* name, bool dat_prefix, bool replace, bool* folder_failed) {
    if (folder_failed) *folder_failed = false;
    if (!data_name_allowed(name)) {
        file.error = EINVAL;
        file.target.clear();
        return false;
    }
    const std::string path = disk_path(name, dat_prefix);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return replace ? atomic_open(file, path, 0666) : atomic_open_new(file, path, 0666);
    std::string failed;
    int folder = -1;
    if (const int made = atomic_make_folders(path.substr(0, slash), 0777, &failed, &folder); made != 0) {
        log_line(atomic_folder_failure(failed, made).c_str());
        atomic_abort(file);
        file.error = made;
        file.standing = nullptr;
        file.target = path;
        if (folder_failed) *folder_failed = true;
        return false;
    }
    return atomic_open_in(file, folder, path, replace, 0666);
}

bool data_save_new_commit(AtomicFile& file, const char* name, bool dat_prefix, std::string* chosen_name,
                          const char* partner_extension, bool sync, AtomicFile* partner) {
    if (file.fd < 0) {
        if (file.error == 0) file.error = EBADF;
        return false;
    }
    if (file.error != 0) {
        atomic_abort(file);
        return false;
    }
    // The finished file takes the first free name in one step: a name another save (of this
    // run or another) took meanwhile is never replaced, only passed over.
    const std::string wanted = name;
    for (int n = 0; n < INT32_MAX; ++n) {
        const auto [stem, chosen] = numbered_name(wanted, n);
        if (chosen.size() > static_cast<size_t>(DATA_NAME_MAX)) break;
        // A pack entry of the name counts as taken; on disk, the
        // names are looked at in the folder the save checked, and the rename takes only a free one.
        if (pack_taken(chosen)) continue;
        if (partner_extension && (pack_taken(stem + partner_extension) ||
                                  atomic_taken(file, disk_path(stem + partner_extension, dat_prefix))))
            continue;
        // The companion waits for this try's name: a run killed after the rename leaves it due.
        if (partner && partner_extension && partner->fd >= 0 && partner->error == 0)
            (void)atomic_tie(*partner, file, disk_path(chosen, dat_prefix),
                             disk_path(stem + partner_extension, dat_prefix), false);
        if (atomic_commit_new(file, disk_path(chosen, dat_prefix), sync)) {
            if (chosen_name) *chosen_name = chosen;
            return true;
        }
        // A name outside "dat/" is not numbered: a file there is someone's own.
        if (file.error != EEXIST || !dat_prefix) break;
    }
    if (file.error == 0) file.error = EEXIST;
    atomic_abort(file);
    return false;
}

std::string data_save_free_name(const AtomicFile& file, const char* name, bool dat_prefix) {
    if (!data_name_allowed(name)) return {};
    const std::string wanted = name;
    for (int n = 0; n < INT32_MAX; ++n) {
        const std::string candidate = numbered_name(wanted, n).name;
        if (candidate.size() > static_cast<size_t>(DATA_NAME_MAX)) break;
        if (!pack_taken(candidate) && !atomic_taken(file, disk_path(candidate, dat_prefix))) return candidate;
    }
    return {};
}

bool data_save_new(const char* name, bool dat_prefix, const void* data, size_t size, std::string* chosen_name,
                   int* error) {
    AtomicFile file;
    const bool ok = data_save_new_open(file, name, dat_prefix) && atomic_write(file, data, size) &&
                    data_save_new_commit(file, name, dat_prefix, chosen_name);
    if (!ok) atomic_abort(file);
    if (error) *error = file.error;
    return ok;
}

bool write_all(int handle, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(handle, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;  // a regular file takes no more: say why
            return false;
        }
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}
