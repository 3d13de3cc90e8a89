// The file door: reads that never block and take only plain files, and the program's own writes.
#include "platform/file_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths.h"

namespace {

std::atomic<void (*)(const char*)> report_sink{nullptr};

// The name with every byte outside printable ASCII as \xNN: names come from outside input.
std::string shown(const char* path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char* p = path; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7f) {
            out += *p;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

void report(const std::string& line) {
    if (auto sink = report_sink.load())
        sink(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// What stands at a name that failed to open with `error`, for the words of the failure.
FileOpenError failure(const char* path, int error, bool own_write) {
    FileOpenError why;
    struct stat at {};
    const bool present = ::lstat(path, &at) == 0;
    if (!present && error == ENOENT) {
        why.missing = true;
        why.reason = std::strerror(error);
        return why;
    }
    if (present && S_ISLNK(at.st_mode)) {
        struct stat target {};
        why.refused = error == ENOENT || own_write;
        if (why.refused)
            why.reason = ::stat(path, &target) == 0 ? "a link" : "a link to nothing";
        else
            why.reason = error == ELOOP ? "a loop of links" : std::strerror(error);
        return why;
    }
    if (present && !S_ISREG(at.st_mode) && (error == ENXIO || error == EISDIR || error == ENODEV)) {
        why.refused = true;
        why.reason = file_kind_text(at.st_mode);
        return why;
    }
    why.reason = std::strerror(error);
    return why;
}

bool is_link_reason(const FileOpenError& why) { return why.reason.compare(0, 6, "a link") == 0; }

void report_refusal(const char* path, const FileOpenError& why, const char* verb) {
    if (why.refused)
        report(shown(path) + " is " + why.reason + (is_link_reason(why) || why.other_names ? "" : ", not a plain file") +
               ": not " + verb);
}

int refuse(const char* path, FileOpenError why, FileOpenError* error, const char* verb) {
    if (error)
        *error = std::move(why);
    else
        report_refusal(path, why, verb);
    return -1;
}

// `fd` when it is a plain file (made blocking again), else closed and -1. With `one_name` a
// file with other names (hard links) is refused too.
int plain_only(int fd, const char* path, FileOpenError* error, const char* verb, bool one_name = false) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        FileOpenError why;
        why.reason = std::strerror(errno);
        ::close(fd);
        return refuse(path, why, error, verb);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        FileOpenError why;
        why.refused = true;
        why.reason = file_kind_text(st.st_mode);
        return refuse(path, why, error, verb);
    }
    if (one_name && st.st_nlink > 1) {
        ::close(fd);
        FileOpenError why;
        why.refused = why.other_names = true;
        why.reason = "a file with other names (hard links)";
        return refuse(path, why, error, verb);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The entries of `folder` whose name equals `name` but for letter case.
std::vector<std::string> names_but_for_case(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    const std::string wanted = path_lower(name);
    while (const dirent* entry = ::readdir(dir))
        if (path_lower(entry->d_name) == wanted) found.emplace_back(entry->d_name);
    ::closedir(dir);
    return found;
}

int open_for_read(const char* path) {
    int fd;
    do fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::optional<std::string> file_find_name(const std::string& path, std::string* reason) {
    struct stat info {};
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0) return path;
    // Component by component: what stands as named is kept, what does not is looked for.
    std::string found;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || ::lstat((found + part).c_str(), &info) == 0) {
            found += part;
        } else {
            const std::vector<std::string> names = names_but_for_case(found, part);
            if (names.size() != 1) {
                if (reason)
                    *reason = names.empty() ? "not found"
                                            : std::to_string(names.size()) + " names match it but for letter case";
                return std::nullopt;
            }
            found += names[0];
        }
        if (slash == std::string::npos) break;
        found += '/';
        start = slash + 1;
    }
    if (path.empty()) {
        if (reason) *reason = "not found";
        return std::nullopt;
    }
    return found;
}

const char* file_kind_text(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a link";
    return "of another kind";
}

void file_set_report(void (*sink)(const char* line)) { report_sink.store(sink); }

int file_read_open(const char* path, FileOpenError* error) {
    if (error) *error = FileOpenError{};
    if (!path || !*path) {
        FileOpenError why;
        why.missing = true;
        why.reason = "no file name";
        return refuse("", why, error, "read");
    }
    // Without blocking: a pipe without a writer or a device must not hold the reader before a
    // byte is read. O_NOCTTY: a terminal under the name never becomes ours.
    int fd = open_for_read(path);
    if (fd < 0) {
        FileOpenError why = failure(path, errno, false);
        if (!why.missing) return refuse(path, why, error, "read");
        // Names typed in lists and scripts are lower case; the file a user copied in may not be.
        std::string reason;
        const std::optional<std::string> found = file_find_name(path, &reason);
        if (!found) {
            if (reason != "not found") {
                why.ambiguous = true;
                why.reason = reason;
            }
            return refuse(path, why, error, "read");
        }
        fd = open_for_read(found->c_str());
        if (fd < 0) return refuse(found->c_str(), failure(found->c_str(), errno, false), error, "read");
        return plain_only(fd, found->c_str(), error, "read");
    }
    return plain_only(fd, path, error, "read");
}

std::FILE* file_read_stream(const char* path, FileOpenError* error) {
    const int fd = file_read_open(path, error);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        if (error) error->reason = std::strerror(errno);
        ::close(fd);
    }
    return stream;
}

bool file_read_whole(const char* path, std::string& text, size_t max_bytes, FileOpenError* error) {
    text.clear();
    const int fd = file_read_open(path, error);
    if (fd < 0) return false;
    char block[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || static_cast<size_t>(got) > max_bytes - text.size()) {
            if (error) error->reason = got < 0 ? std::strerror(errno) : "too large";
            ok = false;
            break;
        }
        if (got == 0) break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

void file_report_read_refusal(const char* path, const FileOpenError& error) {
    report_refusal(path ? path : "", error, "read");
}

std::string file_open_error_words(const FileOpenError& error) {
    if (error.ambiguous) return error.reason;
    if (error.missing) return "not found";
    if (error.refused && !is_link_reason(error)) return error.reason + ", not a plain file";
    return error.reason.empty() ? std::string("not read") : error.reason;
}

std::string file_fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int file_own_write_open(const char* path, FileOpenError* error, bool append, bool readable) {
    if (error) *error = FileOpenError{};
    if (!path || !*path) {
        FileOpenError why;
        why.reason = "no file name";
        return refuse("", why, error, "written");
    }
    // O_NOFOLLOW: a link at the name (one to nothing too) fails with ELOOP instead of leading
    // the write elsewhere. O_NONBLOCK: a pipe without a reader fails with ENXIO, one with a
    // reader opens and is refused below, before a byte goes in. No O_TRUNC: the name is
    // emptied only once it is known to be a plain file of one name.
    int fd;
    const int how = (append ? O_APPEND : O_CREAT) | (readable ? O_RDWR : O_WRONLY);
    do fd = ::open(path, how | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return refuse(path, failure(path, errno, true), error, "written");
    fd = plain_only(fd, path, error, "written", true);
    if (fd >= 0 && !append && ::ftruncate(fd, 0) != 0) {
        FileOpenError why;
        why.reason = std::strerror(errno);
        ::close(fd);
        return refuse(path, why, error, "written");
    }
    return fd;
}
