// Temporary file, rename over the target: see core/atomic_file.h.
#include "core/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "platform/file_open.h"

namespace {
int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int real_rename(const char* from, const char* to) { return std::rename(from, to); }
// One step where the file system can do it; else a hard link, which also fails on a taken name,
// and the temporary name dropped.
int real_rename_new(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (::link(from, to) != 0) return -1;
    (void)::unlink(from);
    return 0;
}
}  // namespace

const AtomicFileCalls atomic_file_real_calls = {real_open, ::fsync, ::close, real_rename, real_rename_new, ::link};
AtomicFileCalls atomic_file_calls = atomic_file_real_calls;

namespace {
std::atomic<uint32_t> temp_counter{0};

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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
    const int fd = atomic_file_calls.open(folder_of(file_path).c_str(),
                                          O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return errno != 0 ? errno : EIO;
    int result = atomic_file_calls.fsync(fd) == 0 ? 0 : errno;
    if (result == EINVAL || result == EROFS) result = 0;  // nothing a folder sync could add there
    (void)atomic_file_calls.close(fd);
    return result;
}

namespace {
// The temporary file beside `file.target`, under a name of its own that no other file has.
bool open_temp(AtomicFile& file, int mode) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        file.temp = temp_name(file.target);
        file.fd = atomic_file_calls.open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         static_cast<mode_t>(mode));
        if (file.fd >= 0 || errno != EEXIST) break;  // a stale name of an earlier run of this number: next one
    }
    if (file.fd >= 0) return true;
    fail(file, errno);
    file.temp.clear();
    return false;
}
}  // namespace

bool atomic_open_new(AtomicFile& file, const std::string& path, int mode) {
    atomic_abort(file);
    file.error = 0;
    file.standing = nullptr;
    file.target = path;
    atomic_note_folder(path);
    return open_temp(file, mode);
}

const char* atomic_standing(const std::string& path, int* error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
    const char* what = S_ISLNK(info.st_mode) ? "a symbolic link" : file_kind_text(info.st_mode);
    if (error) *error = S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return what;
}

namespace {
std::mutex noted_lock;
std::set<std::string> noted_folders;  // guarded by noted_lock: folders already checked this run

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

// The plain file at `file.target` or nothing there: else refused with what stands there.
bool target_plain(AtomicFile& file, struct stat& info, bool& exists) {
    int error = 0;
    file.standing = atomic_standing(file.target, &error);
    if (file.standing) return fail(file, error);
    exists = ::lstat(file.target.c_str(), &info) == 0;
    return true;
}

bool open_over(AtomicFile& file, int mode) {
    struct stat info {};
    bool exists = false;
    if (!target_plain(file, info, exists)) return false;
    atomic_note_folder(file.target);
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
        (void)::fchmod(file.fd, info.st_mode & (owner_kept ? 07777 : 01777));
        if (info.st_nlink > 1)
            log_printf("save: %s has %ju other names (hard links): they keep the earlier contents",
                       log_printable(file.target).c_str(), static_cast<uintmax_t>(info.st_nlink - 1));
    }
    return true;
}
}  // namespace

void atomic_note_folder(const std::string& file_path) {
    const std::string folder = folder_of(file_path);
    {
        std::lock_guard<std::mutex> hold(noted_lock);
        if (!noted_folders.insert(folder).second) return;
    }
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return;  // not there yet: the save itself says why
    const std::string named = lexical_absolute(folder);
    if (named.empty() || named == real) return;
    log_printf("files: the folder %s leads to %s (a link): files saved there go to it",
               log_printable(folder).c_str(), log_printable(real).c_str());
}

bool atomic_open(AtomicFile& file, const std::string& path, int mode) {
    atomic_abort(file);
    file.error = 0;
    file.standing = nullptr;
    file.target = path;
    return open_over(file, mode);
}

bool atomic_open_followed(AtomicFile& file, const std::string& path, int mode) {
    atomic_abort(file);
    file.error = 0;
    file.standing = nullptr;
    int loop = 0;
    file.target = atomic_resolve(path, &loop);
    if (loop != 0) return fail(file, loop);
    return open_over(file, mode);
}

bool atomic_set_mode(AtomicFile& file, int mode) {
    if (file.fd < 0) return fail(file, EBADF);
    if (::fchmod(file.fd, static_cast<mode_t>(mode)) != 0) return fail(file, errno);
    return true;
}

int atomic_make_folder(const std::string& path, int mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno != 0 ? errno : EIO;
}

int atomic_remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno != 0 ? errno : EIO; }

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

bool atomic_commit(AtomicFile& file, bool sync) {
    if (file.fd < 0) return fail(file, EBADF);
    // A file system may take the bytes and refuse them only at the sync or the close.
    if (file.error == 0 && sync && atomic_file_calls.fsync(file.fd) != 0) fail(file, errno);
    if (atomic_file_calls.close(file.fd) != 0) fail(file, errno);
    file.fd = -1;
    if (file.error == 0 && atomic_file_calls.rename(file.temp.c_str(), file.target.c_str()) != 0) fail(file, errno);
    if (file.error != 0) {
        (void)::unlink(file.temp.c_str());
        file.temp.clear();
        return false;
    }
    file.temp.clear();
    if (sync) {
        const int folder_error = atomic_sync_folder(file.target);
        if (folder_error != 0) return fail(file, folder_error);
    }
    return true;
}

bool atomic_commit_new(AtomicFile& file, const std::string& path, bool sync) {
    if (file.fd < 0 && file.temp.empty()) return fail(file, EBADF);
    if (file.fd < 0 && file.error == EEXIST) file.error = 0;  // the next name after a taken one
    if (file.fd >= 0) {
        if (file.error == 0 && sync && atomic_file_calls.fsync(file.fd) != 0) fail(file, errno);
        if (atomic_file_calls.close(file.fd) != 0) fail(file, errno);
        file.fd = -1;
    }
    if (file.error == 0 && atomic_file_calls.rename_new(file.temp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) {
            file.error = EEXIST;
            return false;
        }
        fail(file, errno);
    }
    if (file.error != 0 && file.error != EEXIST) {
        (void)::unlink(file.temp.c_str());
        file.temp.clear();
        return false;
    }
    file.error = 0;
    file.temp.clear();
    file.target = path;
    if (sync) {
        const int folder_error = atomic_sync_folder(path);
        if (folder_error != 0) return fail(file, folder_error);
    }
    return true;
}

void atomic_abort(AtomicFile& file) {
    if (file.fd >= 0) (void)atomic_file_calls.close(file.fd);
    file.fd = -1;
    if (!file.temp.empty()) (void)::unlink(file.temp.c_str());
    file.temp.clear();
}

std::string atomic_reason(const AtomicFile& file) {
    if (file.error != 0 && file.standing) return std::string("it is ") + file.standing + ", not a plain file";
    return file.error != 0 ? std::strerror(file.error) : "";
}

namespace {
bool same_content(const std::string& path, const void* data, size_t size) {
    // Never through a link, never waiting on a FIFO: only a plain file of this name can be the same.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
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
    (void)::close(fd);
    return same && (size == 0 || std::memcmp(have.data(), data, size) == 0);
}
}  // namespace

bool atomic_write_file(const std::string& path, const void* data, size_t size, int mode, bool sync, bool only_changed,
                       int* error) {
    if (only_changed && same_content(path, data, size)) return true;
    AtomicFile file;
    const bool ok = atomic_open(file, path, mode) && atomic_write(file, data, size) && atomic_commit(file, sync);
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
}  // namespace

int atomic_sweep_stale(const std::string& folder, bool below) {
    namespace fs = std::filesystem;
    std::error_code error;
    int removed = 0;
    const auto sweep = [&](const fs::directory_entry& entry) {
        const long pid = stale_pid(entry.path().filename().string());
        if (pid <= 0 || pid == static_cast<long>(getpid())) return;
        std::error_code type_error;
        if (!entry.is_regular_file(type_error) || entry.is_symlink(type_error)) return;
        // A process of that number still running may be writing it: left alone.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    };
    if (below) {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            sweep(*it);
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) sweep(*it);
    }
    return removed;
}

namespace {
std::atomic<uint32_t> failed_saves{0};
}

void note_save_failure() { failed_saves.fetch_add(1); }
uint32_t save_failures() { return failed_saves.load(); }
void save_failures_reset_for_test() { failed_saves = 0; }
