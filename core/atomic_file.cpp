// Temporary file, rename over the target: see core/atomic_file.h.
#include "core/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "platform/file_open.h"

namespace {
int real_openat(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }
int real_renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return ::renameat(from_dir, from, to_dir, to);
}
// One step where the file system can do it; else a hard link, which also fails on a taken name,
// and the temporary name dropped.
int real_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (::linkat(from_dir, from, to_dir, to, 0) != 0) return -1;
    (void)::unlinkat(from_dir, from, 0);
    return 0;
}
int real_linkat(int from_dir, const char* from, int to_dir, const char* to) {
    return ::linkat(from_dir, from, to_dir, to, 0);
}
int real_unlinkat(int dir, const char* name) { return ::unlinkat(dir, name, 0); }
int real_mkdirat(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }
int real_fstatat(int dir, const char* name, struct stat* info) {
    return ::fstatat(dir, name, info, AT_SYMLINK_NOFOLLOW);
}
}  // namespace

const AtomicFileCalls atomic_file_real_calls = {real_openat,   ::fsync,      ::close,      real_renameat,
                                                real_rename_new, real_linkat, real_unlinkat, real_mkdirat,
                                                real_fstatat,  ::fchmod};
AtomicFileCalls atomic_file_calls = atomic_file_real_calls;

namespace {
std::atomic<uint32_t> temp_counter{0};

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Beside the target, so the rename never crosses a file system. A long last part gets a short
// name of its own, since the added suffix must not pass the file system's name limit.
std::string temp_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()), temp_counter.fetch_add(1));
    return folder + "." + (base.size() > 200 ? std::string("velmora") : base) + suffix;
}

bool fail(AtomicFile& file, int error) {
    if (file.error == 0) file.error = error != 0 ? error : EIO;
    return false;
}

int error_now() { return errno != 0 ? errno : EIO; }

void close_folder(AtomicFile& file) {
    if (file.dir >= 0) (void)atomic_file_calls.close(file.dir);
    file.dir = -1;
}

// A folder descriptor that can be synced; one without read permission can still be written in.
// With `own` (a folder just made), a link at the name is refused, never followed.
int open_folder_at(int at, const std::string& folder, bool own = false) {
    const int nofollow = own ? O_NOFOLLOW : 0;
    const int fd =
        atomic_file_calls.openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | nofollow, 0);
    if (fd >= 0 || errno != EACCES) return fd;
    return atomic_file_calls.openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow, 0);
}

// 0, or the error number (a file system that cannot sync a folder counts as done).
int sync_folder_fd(int dir) {
    int result = atomic_file_calls.fsync(dir) == 0 ? 0 : errno;
    if (result == EBADF) {  // a descriptor that only names the folder: one that can sync it
        const int readable = atomic_file_calls.openat(dir, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
        // A folder whose mode refuses reading gives this process nothing to sync it with; the
        // rename has taken place and the entry reaches the disk with the file system's next
        // commit, so the save stands.
        if (readable < 0) return errno == EACCES ? 0 : error_now();
        result = atomic_file_calls.fsync(readable) == 0 ? 0 : errno;
        (void)atomic_file_calls.close(readable);
    }
    if (result == EINVAL || result == EROFS) result = 0;  // nothing a folder sync could add there
    return result;
}
}  // namespace

std::string atomic_resolve(const std::string& path, int* error) {
    std::string at = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) return at;  // changed meanwhile: the name as it is
        const std::string to(link.data(), static_cast<size_t>(n));
        at = to[0] == '/' || at.find('/') == std::string::npos ? to : at.substr(0, at.rfind('/') + 1) + to;
    }
    if (error) *error = ELOOP;
    return {};
}

int atomic_sync_folder(const std::string& file_path) {
    const int fd = open_folder_at(AT_FDCWD, folder_of(file_path));
    if (fd < 0) return error_now();
    const int result = sync_folder_fd(fd);
    (void)atomic_file_calls.close(fd);
    return result;
}

namespace {
// The temporary file beside `file.target` in the checked folder, under a name of its own that no
// other file has.
bool open_temp(AtomicFile& file, int mode) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        file.temp = temp_name(file.target);
        file.fd = atomic_file_calls.openat(file.dir, leaf_of(file.temp).c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                           static_cast<mode_t>(mode));
        if (file.fd >= 0 || errno != EEXIST) break;  // a stale name of an earlier run of this number: next one
    }
    if (file.fd >= 0) return true;
    fail(file, errno);
    file.temp.clear();
    close_folder(file);
    return false;
}

const char* standing_text(mode_t mode, int* error) {
    if (S_ISREG(mode)) return nullptr;
    if (error) *error = S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : EINVAL;
    return S_ISLNK(mode) ? "a symbolic link" : file_kind_text(mode);
}

std::mutex noted_lock;
std::set<std::string> noted_folders;  // guarded by noted_lock: folder and place already logged this run

// `path` made absolute from the working folder, its "." parts and doubled slashes dropped and
// each ".." taken back by name: where the path leads when no folder on the way is a link.
std::string lexical_absolute(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here)) return {};
        whole = std::string(here) + "/" + whole;
    }
    std::vector<std::string> parts;
    for (size_t at = 0; at <= whole.size();) {
        size_t slash = whole.find('/', at);
        if (slash == std::string::npos) slash = whole.size();
        const std::string part = whole.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// Logs where `folder` leads when that is not where its name says, once per folder and place.
void note_place(const std::string& folder, const std::string& real) {
    const std::string named = lexical_absolute(folder);
    if (named.empty() || real.empty() || named == real) return;
    {
        std::lock_guard<std::mutex> hold(noted_lock);
        if (!noted_folders.insert(folder + '\n' + real).second) return;
    }
    log_printf("files: the folder %s leads to %s (a link): files saved there go to it",
               log_printable(folder).c_str(), log_printable(real).c_str());
}

// Where the open folder `dir` is: the place the save goes, whatever its name leads to later.
// Without /proc, where `folder` leads now.
std::string place_of(int dir, const std::string& folder) {
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(file_fd_path(dir).c_str(), link.data(), link.size());
    if (n > 0 && static_cast<size_t>(n) < link.size() && link[0] == '/')
        return std::string(link.data(), static_cast<size_t>(n));
    char real[PATH_MAX];
    return ::realpath(folder.c_str(), real) ? std::string(real) : std::string();
}

// Opens the folder of `file.target` once: the descriptor every later step acts on. With `note`,
// says where it leads (without, the caller does once it writes there).
bool open_checked_folder(AtomicFile& file, bool note = true) {
    const std::string folder = folder_of(file.target);
    file.dir = open_folder_at(AT_FDCWD, folder);
    if (file.dir < 0) return fail(file, errno);
    if (note) note_place(folder, place_of(file.dir, folder));
    return true;
}

// The plain file at the target's name in the checked folder or nothing there: else refused with
// what stands there.
bool target_plain(AtomicFile& file, struct stat& info, bool& exists) {
    const std::string leaf = leaf_of(file.target);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        file.standing = "a folder";
        return fail(file, EISDIR);
    }
    exists = atomic_file_calls.fstatat(file.dir, leaf.c_str(), &info) == 0;
    int error = 0;
    file.standing = exists ? standing_text(info.st_mode, &error) : nullptr;
    if (file.standing) return fail(file, error);
    return true;
}

// The temporary file over the target of the checked folder `file.dir`.
bool open_over(AtomicFile& file, int mode) {
    struct stat info {};
    bool exists = false;
    if (!target_plain(file, info, exists)) {
        close_folder(file);
        return false;
    }
    if (!open_temp(file, mode)) return false;
    if (exists) {
        // The owner first: a change of owner clears the set-id bits that the mode then puts back.
        // Only a privileged process may give a file away; the group alone may still be ours to set.
        bool owner_kept = info.st_uid == ::geteuid();
        if ((!owner_kept || info.st_gid != ::getegid()) && ::fchown(file.fd, info.st_uid, info.st_gid) != 0)
            (void)::fchown(file.fd, static_cast<uid_t>(-1), info.st_gid);
        else
            owner_kept = true;
        // Set-id bits belong to the owner they were given for: a file now ours goes without them.
        (void)atomic_file_calls.fchmod(file.fd, info.st_mode & (owner_kept ? 07777 : 01777));
        if (info.st_nlink > 1)
            log_printf("save: %s has %ju other names (hard links): they keep the earlier contents",
                       log_printable(file.target).c_str(), static_cast<uintmax_t>(info.st_nlink - 1));
    }
    return true;
}

void start(AtomicFile& file, const std::string& path) {
    atomic_abort(file);
    file.error = 0;
    file.standing = nullptr;
    file.target = path;
}

// `file.target`'s folder and the descriptor of the folder it names are the same.
bool in_checked_folder(const AtomicFile& file, const std::string& path) {
    return file.dir >= 0 && folder_of(path) == folder_of(file.target);
}
}  // namespace

bool atomic_open_new(AtomicFile& file, const std::string& path, int mode) {
    start(file, path);
    return open_checked_folder(file) && open_temp(file, mode);
}

const char* atomic_standing(const std::string& path, int* error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return nullptr;
    return standing_text(info.st_mode, error);
}

void atomic_note_folder(const std::string& file_path) {
    const std::string folder = folder_of(file_path);
    const int dir = open_folder_at(AT_FDCWD, folder);
    if (dir < 0) return;  // not there yet: the save itself says why
    note_place(folder, place_of(dir, folder));
    (void)atomic_file_calls.close(dir);
}

void atomic_noted_reset_for_test() {
    std::lock_guard<std::mutex> hold(noted_lock);
    noted_folders.clear();
}

bool atomic_open(AtomicFile& file, const std::string& path, int mode) {
    start(file, path);
    return open_checked_folder(file) && open_over(file, mode);
}

bool atomic_open_followed(AtomicFile& file, const std::string& path, int mode) {
    start(file, path);
    // Each link is read in the folder it stands in, by that folder's descriptor, and the next
    // folder opened from there: the last one opened is the one the save checks and writes in.
    std::string at = path;
    int dir = open_folder_at(AT_FDCWD, folder_of(at));
    if (dir < 0) return fail(file, errno);
    for (int hops = 0;; ++hops) {
        const std::string leaf = leaf_of(at);
        struct stat info {};
        if (leaf.empty() || atomic_file_calls.fstatat(dir, leaf.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        if (hops == 40) {
            (void)atomic_file_calls.close(dir);
            return fail(file, ELOOP);
        }
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlinkat(dir, leaf.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;  // changed meanwhile: the name as it is
        const std::string to(link.data(), static_cast<size_t>(n));
        at = to[0] == '/' || at.find('/') == std::string::npos ? to : at.substr(0, at.rfind('/') + 1) + to;
        if (to.find('/') == std::string::npos) continue;  // the same folder
        const int next = open_folder_at(dir, folder_of(to));
        const int error = errno;
        (void)atomic_file_calls.close(dir);
        if (next < 0) {
            file.target = at;
            return fail(file, error);
        }
        dir = next;
    }
    file.target = at;
    file.dir = dir;
    note_place(folder_of(at), place_of(dir, folder_of(at)));
    return open_over(file, mode);
}

bool atomic_open_beside(AtomicFile& file, const AtomicFile& first, const std::string& name, bool replace,
                        int mode) {
    const size_t slash = first.target.rfind('/');
    start(file, (slash == std::string::npos ? std::string() : first.target.substr(0, slash + 1)) + name);
    if (first.dir < 0) return fail(file, EBADF);
    if (name.empty() || name.find('/') != std::string::npos) return fail(file, EINVAL);
    // "." of the checked folder's descriptor: the folder itself, never its name again.
    file.dir = open_folder_at(first.dir, ".");
    if (file.dir < 0) return fail(file, errno);
    return replace ? open_over(file, mode) : open_temp(file, mode);
}

bool atomic_set_mode(AtomicFile& file, int mode) {
    if (file.fd < 0) return fail(file, EBADF);
    if (atomic_file_calls.fchmod(file.fd, static_cast<mode_t>(mode)) != 0) return fail(file, errno);
    return true;
}

int atomic_make_folder(const std::string& path, int mode) {
    return atomic_file_calls.mkdirat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : error_now();
}

namespace {
// Says where the folder `walked` (opened as `next` from `dir`, the folder `above`) leads, when
// it is a link there: its place is not its name's below the folder it stands in.
void note_link_at(int dir, const std::string& above, int next, const std::string& walked, const std::string& part) {
    const std::string from = place_of(dir, above), to = place_of(next, walked);
    if (from.empty() || to.empty() || to == (from == "/" ? "" : from) + "/" + part) return;
    note_place(walked, to);
}
}  // namespace

int atomic_make_folders(const std::string& path, int mode, std::string* failed, int* last) {
    if (last) *last = -1;
    // Each folder made in the descriptor of the one before it, which is then opened from there:
    // the path is walked once. A folder this walk made is opened without following a link, so
    // one swapped in for it leads nowhere; one that stood already is followed, as a save follows
    // it, and said where it leads elsewhere.
    int dir = open_folder_at(AT_FDCWD, !path.empty() && path[0] == '/' ? "/" : ".");
    if (dir < 0) return error_now();
    int result = 0;
    std::string walked = !path.empty() && path[0] == '/' ? "/" : "";
    for (size_t at = 0; at <= path.size() && result == 0;) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        const std::string above = walked.empty() ? "." : walked;
        walked += (walked.empty() || walked.back() == '/' ? "" : "/") + part;
        const bool made = atomic_file_calls.mkdirat(dir, part.c_str(), static_cast<mode_t>(mode)) == 0;
        if (!made && errno != EEXIST) {
            result = error_now();
        } else {
            const int next = open_folder_at(dir, part, made);
            if (next < 0) result = error_now();
            else if (!made && part != "..") note_link_at(dir, above, next, walked, part);
            (void)atomic_file_calls.close(dir);
            dir = next;
        }
        if (result != 0 && failed) *failed = walked;
    }
    if (result == 0 && last) {
        *last = dir;
        return 0;
    }
    if (dir >= 0) (void)atomic_file_calls.close(dir);
    return result;
}

bool atomic_open_in(AtomicFile& file, int dir, const std::string& path, bool replace, int mode) {
    start(file, path);
    if (dir < 0) return fail(file, EBADF);
    file.dir = dir;  // where it leads was said by the walk, at the link on the way
    return replace ? open_over(file, mode) : open_temp(file, mode);
}

namespace {
std::string kind_words(const std::string& path, bool folder_ok);
}  // namespace

std::string atomic_folder_failure(const std::string& failed, int error) {
    std::string standing = atomic_not_folder(failed);
    // A folder the walk made and found a link at when it opened it.
    if (standing.empty() && error == ENOTDIR) standing = kind_words(failed, false);
    return "can't make the folder " + log_printable(failed) + ": " +
           (standing.empty() ? std::string(std::strerror(error != 0 ? error : EIO))
                             : standing + " stands there");
}

int atomic_remove(const std::string& path) {
    return atomic_file_calls.unlinkat(AT_FDCWD, path.c_str()) == 0 ? 0 : error_now();
}

bool atomic_write(AtomicFile& file, const void* data, size_t size) {
    if (file.fd < 0) return fail(file, EBADF);
    if (file.error != 0) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(file.fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail(file, put == 0 ? ENOSPC : errno);
        bytes += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool atomic_write_at(AtomicFile& file, uint64_t offset, const void* data, size_t size) {
    if (file.fd < 0) return fail(file, EBADF);
    if (file.error != 0) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::pwrite(file.fd, bytes, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail(file, put == 0 ? ENOSPC : errno);
        bytes += put;
        size -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return true;
}

namespace {
void drop_temp(AtomicFile& file) {
    if (!file.temp.empty() && file.dir >= 0) (void)atomic_file_calls.unlinkat(file.dir, leaf_of(file.temp).c_str());
    file.temp.clear();
}

// With `sync`, the folder entry made last: a failure leaves the new file in place.
bool finish(AtomicFile& file, bool sync) {
    const int folder_error = sync ? sync_folder_fd(file.dir) : 0;
    close_folder(file);
    return folder_error == 0 || fail(file, folder_error);
}
}  // namespace

bool atomic_commit(AtomicFile& file, bool sync) {
    if (file.fd < 0) return fail(file, EBADF);
    // A file system may take the bytes and refuse them only at the sync or the close.
    if (file.error == 0 && sync && atomic_file_calls.fsync(file.fd) != 0) fail(file, errno);
    if (atomic_file_calls.close(file.fd) != 0) fail(file, errno);
    file.fd = -1;
    if (file.error == 0 && atomic_file_calls.renameat(file.dir, leaf_of(file.temp).c_str(), file.dir,
                                                      leaf_of(file.target).c_str()) != 0)
        fail(file, errno);
    if (file.error != 0) {
        drop_temp(file);
        close_folder(file);
        return false;
    }
    file.temp.clear();
    return finish(file, sync);
}

bool atomic_commit_new(AtomicFile& file, const std::string& path, bool sync) {
    if (file.fd < 0 && file.temp.empty()) return fail(file, EBADF);
    if (file.fd < 0 && file.error == EEXIST) file.error = 0;  // the next name after a taken one
    if (file.fd >= 0) {
        if (file.error == 0 && sync && atomic_file_calls.fsync(file.fd) != 0) fail(file, errno);
        if (atomic_file_calls.close(file.fd) != 0) fail(file, errno);
        file.fd = -1;
    }
    const std::string leaf = leaf_of(path);
    if (file.error == 0 && (!in_checked_folder(file, path) || leaf.empty())) fail(file, EXDEV);
    if (file.error == 0 &&
        atomic_file_calls.rename_new(file.dir, leaf_of(file.temp).c_str(), file.dir, leaf.c_str()) != 0) {
        if (errno == EEXIST) {
            file.error = EEXIST;
            return false;
        }
        fail(file, errno);
    }
    if (file.error != 0 && file.error != EEXIST) {
        drop_temp(file);
        close_folder(file);
        return false;
    }
    file.error = 0;
    file.temp.clear();
    file.target = path;
    return finish(file, sync);
}

bool atomic_taken(const AtomicFile& file, const std::string& path) {
    struct stat info {};
    if (!in_checked_folder(file, path)) return ::lstat(path.c_str(), &info) == 0;
    return atomic_file_calls.fstatat(file.dir, leaf_of(path).c_str(), &info) == 0;
}

int atomic_keep_backup(AtomicFile& file, const std::string& backup, const std::string* old, const char** step) {
    if (step) *step = "keep";
    if (!in_checked_folder(file, backup)) return EXDEV;
    const std::string leaf = leaf_of(file.target), backup_leaf = leaf_of(backup);
    struct stat info {};
    if (atomic_file_calls.fstatat(file.dir, leaf.c_str(), &info) != 0) return 0;  // a new file: nothing to keep
    if (atomic_file_calls.unlinkat(file.dir, backup_leaf.c_str()) != 0 && errno != ENOENT) {
        if (step) *step = "replace";
        return error_now();
    }
    if (atomic_file_calls.linkat(file.dir, leaf.c_str(), file.dir, backup_leaf.c_str()) == 0) return 0;
    const int link_error = error_now();
    if (!old) return link_error;
    // The copy is made in the same checked folder, from a descriptor of its own.
    AtomicFile copy;
    copy.target = backup;
    copy.dir = atomic_file_calls.openat(file.dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (copy.dir < 0) return link_error;
    if (open_temp(copy, static_cast<int>(info.st_mode & 0777)) && atomic_write(copy, old->data(), old->size()) &&
        atomic_commit_new(copy, backup))
        return 0;
    atomic_abort(copy);
    return copy.error != 0 ? copy.error : link_error;
}

void atomic_abort(AtomicFile& file) {
    if (file.fd >= 0) (void)atomic_file_calls.close(file.fd);
    file.fd = -1;
    drop_temp(file);
    close_folder(file);
}

namespace {
// What stands at `path`, in words, a link told by where it leads; "" for a free name. With
// `folder_ok`, "" also for a folder (one through a link too).
std::string kind_words(const std::string& path, bool folder_ok) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    if (!S_ISLNK(info.st_mode)) {
        if (folder_ok && S_ISDIR(info.st_mode)) return {};
        return S_ISREG(info.st_mode) ? "a file" : file_kind_text(info.st_mode);
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return errno == ELOOP ? "a loop of links" : "a link to nothing";
    if (folder_ok && S_ISDIR(target.st_mode)) return {};
    return S_ISREG(target.st_mode) ? "a link to a file" : std::string("a link to ") + file_kind_text(target.st_mode);
}
}  // namespace

std::string atomic_refusal(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return "it is " + kind_words(path, false) + ", not a plain file";
}

std::string atomic_not_folder(const std::string& folder) { return kind_words(folder, true); }

std::string atomic_folder_standing(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folder.back() == '/') continue;
        const std::string what = atomic_not_folder(folder);
        if (!what.empty()) return "the folder " + log_printable(folder) + " is " + what;
    }
    return {};
}

std::string atomic_error_reason(const std::string& path, int error) {
    if (error == 0) return {};
    // Looked at after the failure, for its words only: the save itself acted on what it opened.
    if (std::string folder = atomic_folder_standing(path); !folder.empty()) return folder;
    if (error == ELOOP || error == EINVAL || error == EISDIR || error == EEXIST) {
        if (std::string refusal = atomic_refusal(path); !refusal.empty()) return refusal;
    }
    return std::strerror(error);
}

std::string atomic_reason(const AtomicFile& file) {
    if (file.error == 0) return {};
    if (file.standing) {
        // Said as it stands now; as the open saw it when a plain file has taken the name since.
        const std::string refusal = atomic_refusal(file.target);
        return refusal.empty() ? std::string("it is ") + file.standing + ", not a plain file" : refusal;
    }
    return atomic_error_reason(file.target, file.error);
}

namespace {
// Whether the plain file `leaf` of the open folder `dir` holds exactly these bytes.
bool same_content(int dir, const std::string& leaf, const void* data, size_t size) {
    // Never through a link, never waiting on a FIFO: only a plain file of this name can be the same.
    const int fd = atomic_file_calls.openat(dir, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) == size;
    std::vector<char> have(same ? size : 0);
    size_t got = 0;
    while (same && got < size) {
        const ssize_t n = ::read(fd, have.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) same = false;
        else got += static_cast<size_t>(n);
    }
    (void)atomic_file_calls.close(fd);
    return same && (size == 0 || std::memcmp(have.data(), data, size) == 0);
}
}  // namespace

bool atomic_write_file(const std::string& path, const void* data, size_t size, int mode, bool sync, bool only_changed,
                       int* error) {
    AtomicFile file;
    start(file, path);
    bool ok = open_checked_folder(file, false);
    if (ok && only_changed && same_content(file.dir, leaf_of(path), data, size)) {
        close_folder(file);
        return true;
    }
    if (ok) note_place(folder_of(path), place_of(file.dir, folder_of(path)));
    ok = ok && open_over(file, mode) && atomic_write(file, data, size) && atomic_commit(file, sync);
    if (!ok) atomic_abort(file);
    if (error) *error = file.error;
    return ok;
}

namespace {
// The process id of a name temp_name made, or 0 for any other name.
long stale_pid(const std::string& name) {
    constexpr std::string_view tail = ".tmp";
    if (name.size() < 9 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return 0;
    // ".NAME." then digits (the pid), '.', digits (the counter), ".tmp".
    size_t end = name.size() - tail.size();
    size_t at = end;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
    if (at == end || at < 2 || name[at - 1] != '.') return 0;
    end = at - 1;
    at = end;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
    if (at == end || end - at > 9 || at < 3 || name[at - 1] != '.') return 0;
    return std::stol(name.substr(at, end - at));
}

// The part of `leaf` before its extension: all of it without one.
std::string_view stem_of(std::string_view leaf) {
    const size_t dot = leaf.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

// What a tied file's name says: ".NAME.PID.INODE.EXT.new.tie" (".over.tie" where it replaces
// the file at NAME), waiting for the file of NAME's stem with the extension EXT to be the
// file INODE.
struct Tie {
    std::string name;   // the name the file takes
    std::string first;  // the name the file it waits for takes
    long pid = 0;
    uint64_t inode = 0;
    bool replace = false;
};

std::string tie_name(const std::string& name, const std::string& first, long pid, uint64_t inode,
                     bool replace) {
    return "." + name + "." + std::to_string(pid) + "." + std::to_string(inode) + "." +
           first.substr(first.rfind('.') + 1) + (replace ? ".over.tie" : ".new.tie");
}

// The field after the last '.' of `rest`, which loses it and the '.'; "" when there is none.
std::string_view last_field(std::string_view& rest) {
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view field = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
    return field;
}

bool all_digits(std::string_view text, size_t most) {
    if (text.empty() || text.size() > most) return false;
    for (const char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

std::optional<Tie> tie_of(const std::string& leaf) {
    constexpr std::string_view tail = ".tie";
    if (leaf.size() < 2 || leaf[0] != '.' || !leaf.ends_with(tail)) return std::nullopt;
    std::string_view rest = std::string_view(leaf).substr(1, leaf.size() - 1 - tail.size());
    const std::string_view mode = last_field(rest), ext = last_field(rest), inode = last_field(rest),
                           pid = last_field(rest);
    if ((mode != "new" && mode != "over") || ext.empty() || !all_digits(inode, 20) || !all_digits(pid, 9) ||
        rest.empty())
        return std::nullopt;
    Tie tie;
    tie.name = std::string(rest);
    tie.first = std::string(stem_of(rest)) + "." + std::string(ext);
    tie.pid = std::stol(std::string(pid));
    tie.inode = std::stoull(std::string(inode));
    tie.replace = mode == "over";
    return tie;
}

// When this program began, by the clock the file system stamps files with. A process number is
// given again: a container's first process has the same one at every start, and an exec keeps it.
const timespec program_start = [] {
    timespec now{};
    (void)::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

// Whether the file `info` of a save of process `pid` is a killed run's: its process is gone, or
// it is this one's number and the file was last changed before this program began.
bool process_gone(long pid, const struct stat& info) {
    if (pid <= 0) return false;
    if (pid == static_cast<long>(getpid()))
        return info.st_ctim.tv_sec < program_start.tv_sec ||
               (info.st_ctim.tv_sec == program_start.tv_sec && info.st_ctim.tv_nsec < program_start.tv_nsec);
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

struct SweepCounts {
    int removed = 0;
    int finished = 0;
};

// A tied file of a killed run in the folder `dir`: it takes its name when the file it waited
// for stands at that one's name (that save took its name, so this half is due), else it goes.
void settle_tie(int dir, const std::string& leaf, const Tie& tie, SweepCounts& counts) {
    struct stat first {};
    struct stat standing {};
    const bool first_stands = atomic_file_calls.fstatat(dir, tie.first.c_str(), &first) == 0 &&
                              S_ISREG(first.st_mode) && static_cast<uint64_t>(first.st_ino) == tie.inode;
    if (first_stands) {
        // Only a plain file of its own name is replaced, and only by a save that replaced it.
        const bool taken = atomic_file_calls.fstatat(dir, tie.name.c_str(), &standing) == 0;
        const bool moved =
            tie.replace
                ? (!taken || S_ISREG(standing.st_mode)) &&
                      atomic_file_calls.renameat(dir, leaf.c_str(), dir, tie.name.c_str()) == 0
                : !taken && atomic_file_calls.rename_new(dir, leaf.c_str(), dir, tie.name.c_str()) == 0;
        if (moved) {
            ++counts.finished;
            return;
        }
    }
    if (atomic_file_calls.unlinkat(dir, leaf.c_str()) == 0) ++counts.removed;
}

// The killed runs' files in the open folder `dir` (`path` names it), and with `below` in the
// folders below it, each opened from the one above without following a link.
void sweep_folder(int dir, const std::string& path, bool below, SweepCounts& counts) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // Listed through the descriptor's own name, so the names are those of the folder opened.
    fs::directory_iterator it(file_fd_path(dir), error);
    if (error) it = fs::directory_iterator(path, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    for (const std::string& name : names) {
        struct stat info {};
        if (atomic_file_calls.fstatat(dir, name.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (!below) continue;
            const int inner = open_folder_at(dir, name, true);
            if (inner < 0) continue;
            sweep_folder(inner, path + "/" + name, true, counts);
            (void)atomic_file_calls.close(inner);
            continue;
        }
        if (!S_ISREG(info.st_mode)) continue;
        if (const std::optional<Tie> tie = tie_of(name)) {
            if (process_gone(tie->pid, info)) settle_tie(dir, name, *tie, counts);
            continue;
        }
        // A process of that number still running may be writing it: left alone.
        if (process_gone(stale_pid(name), info) && atomic_file_calls.unlinkat(dir, name.c_str()) == 0)
            ++counts.removed;
    }
}
}  // namespace

bool atomic_tie(AtomicFile& file, const AtomicFile& first, const std::string& first_path,
                const std::string& path, bool replace) {
    if (file.fd < 0 || file.temp.empty() || first.temp.empty()) return fail(file, EBADF);
    if (file.error != 0) return false;
    if (!in_checked_folder(first, first_path) || !in_checked_folder(file, path) ||
        folder_of(path) != folder_of(first_path))
        return fail(file, EXDEV);
    const std::string leaf = leaf_of(path), first_leaf = leaf_of(first_path);
    if (leaf.empty() || stem_of(leaf) != stem_of(first_leaf) || stem_of(first_leaf) == first_leaf)
        return fail(file, EINVAL);
    // A try of atomic_commit_new that found its name taken closed the file: its temporary
    // file, made by this save, is looked at then.
    struct stat info {};
    if ((first.fd >= 0 ? ::fstat(first.fd, &info)
                       : atomic_file_calls.fstatat(first.dir, leaf_of(first.temp).c_str(), &info)) != 0)
        return fail(file, errno);
    const std::string tie = tie_name(leaf, first_leaf, static_cast<long>(getpid()), info.st_ino, replace);
    if (tie.size() > NAME_MAX)
        return true;  // no name to tie by: the two take their names one after the other
    // Whole on the disk before the first file's commit makes this one due.
    if (atomic_file_calls.fsync(file.fd) != 0) return fail(file, errno);
    if (atomic_file_calls.renameat(file.dir, leaf_of(file.temp).c_str(), file.dir, tie.c_str()) != 0)
        return fail(file, errno);
    file.temp = file.temp.substr(0, file.temp.size() - leaf_of(file.temp).size()) + tie;
    return true;
}

int atomic_sweep_stale(const std::string& folder, bool below, int* finished) {
    SweepCounts counts;
    const int dir = open_folder_at(AT_FDCWD, folder);
    if (dir >= 0) {
        sweep_folder(dir, folder, below, counts);
        (void)atomic_file_calls.close(dir);
    }
    if (finished) *finished = counts.finished;
    return counts.removed;
}

namespace {
std::atomic<uint32_t> failed_saves{0};
}

void note_save_failure() { failed_saves.fetch_add(1); }
uint32_t save_failures() { return failed_saves.load(); }
void save_failures_reset_for_test() { failed_saves = 0; }
