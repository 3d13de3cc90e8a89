// The door every file read goes through, and the open of a file the program names itself.
//
// A read opens without blocking (a pipe, a device or a socket under a name never holds the
// caller) and takes only a plain file. A link is followed: names the user gives may lead
// through the user's own link, but what it leads to must be a plain file. Any thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Why an open failed. `missing`: nothing at all stands at the name (not even a link), the
// usual "not there" of a probe. Otherwise `reason` says it in words: "a pipe", "a folder",
// "a device", "a socket", "a link to nothing", "a link" (for the own writes), or the system's
// reason ("Permission denied"). A name that is not there as written is looked for in other
// letter case (file_find_name): `missing` with `ambiguous` when two names or more of one folder
// differ from it only in letter case.
struct FileOpenError {
    bool missing = false;
    bool ambiguous = false;  // missing, and 2 or more names match it but for letter case
    bool refused = false;  // something stands there that is not a plain file, or one with other names
    bool other_names = false;  // a plain file that has other names (hard links): refused for an own write
    std::string reason;
};

// A read descriptor of the plain file `path` (close-on-exec, blocking reads), or -1. A path
// of which nothing stands as written opens the file file_find_name finds for it. With
// `error` the caller reports the failure itself; without it a name that holds something other
// than a plain file (or a link to nothing) is reported through the report sink, one line
// naming the file and what it is; a missing file and other failures are not reported.
int file_read_open(const char* path, FileOpenError* error = nullptr);
// The same as a stdio stream ("rb"), or null.
std::FILE* file_read_stream(const char* path, FileOpenError* error = nullptr);
// The whole plain file into `text`; false (text empty) when it can't be opened or read, or
// holds more than `max_bytes`.
bool file_read_whole(const char* path, std::string& text, size_t max_bytes = SIZE_MAX,
                     FileOpenError* error = nullptr);
// The door's own line for a read of `path` that failed as `error` says (only a refusal has one),
// for a caller that took the error to name the reason in its own line as well.
void file_report_read_refusal(const char* path, const FileOpenError& error);
// A failed open in words for a log line: "not found", "a pipe, not a plain file", "a link to
// nothing", or the system's reason.
std::string file_open_error_words(const FileOpenError& error);
// The name under which a library that opens files itself (FFmpeg, libsndfile) reaches the
// file behind an open descriptor: the same plain file, opened again without a second look-up.
std::string file_fd_path(int fd);

// A write descriptor of `path`, a name the program picks (its log), emptied: never through a
// link (one to nothing included), never blocking on a pipe, and only when what stands there is
// a plain file of its own (one with no other names: a hard link would carry the write to the
// file's other names) or nothing (then it is made, mode 0666 less the umask). Nothing at the
// name is changed before the checks pass. -1 with `error` (when given) set otherwise. With
// `append` the file must stand already and is written at its end, not emptied; with `readable`
// the descriptor reads too.
int file_own_write_open(const char* path, FileOpenError* error = nullptr, bool append = false,
                        bool readable = false);

// Where the disk path `path` ('/' between folders) stands when letter case is not taken into
// account, as a file system of the old platform found it: `path` itself when anything stands
// there (a link to nothing too); else each folder or file along it that is missing is taken from
// its folder's one entry that differs from it only in letter case (A-Z). nullopt when nothing
// matches (*reason "not found") or when two entries or more of one folder do ("2 names match it
// but for letter case").
std::optional<std::string> file_find_name(const std::string& path, std::string* reason = nullptr);

// What a name that is no plain file is, in words ("a pipe", "a device", "a folder", "a socket").
const char* file_kind_text(mode_t mode);

// Where the door's refusal lines go (the engine log sets its own at start, before threads
// other than the starting one read files); null, the start value: stderr.
void file_set_report(void (*report)(const char* line));
