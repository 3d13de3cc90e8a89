// Files written whole or not at all. The bytes go to a temporary file in the target's folder,
// which replaces the target by a rename once every byte is written, so a full disk, a refused
// write or a killed run leaves the earlier file as it was, never a cut or empty one.
//
// Paths are disk paths ('/' between folders), relative to the working folder or absolute. One
// AtomicFile belongs to one thread at a time.
//
// The open opens the target's folder once (following links on the way: a folder that is a link
// is followed, logged once per folder and place it leads to) and every later step (the
// temporary file, its mode, the rename, the checks and the cleanup) acts on that descriptor, so
// a folder swapped for a link after the open reaches nothing outside the folder checked.
//
// A name the program picks (a numbered or timed save, a frame, a thumbnail, a fixed name in the
// data folder) is never followed through a symbolic link and replaces only its own plain file:
// atomic_open. A name the user gives (the configuration file, the frame sink's AVI) may lead
// through the user's own link to a plain file: atomic_open_followed. A folder on the way that is
// a link is followed for both, logged once per folder where it leads elsewhere. A target that
// exists keeps its permission mode and, where the system lets this process give it, its owner
// and group. A target with several hard links is replaced under the name saved only: the
// whole-or-nothing rename cannot write through the other names, which keep the earlier bytes
// (logged once per save).
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct AtomicFile {
    int fd = -1;         // the temporary file, -1 when none is open
    int dir = -1;        // the target's folder, opened once at the open, until the commit or the abort
    std::string target;  // the name the file gets at the commit (by atomic_open_followed: links followed)
    std::string temp;    // the temporary name beside it
    int error = 0;       // system error number of the first failure, 0 while all is well
    const char* standing = nullptr;  // what stood at the name when it was refused ("a pipe"), else null
};

// The system calls the writer makes, replaceable so that a test can see them and their order or
// change what stands on disk between them. Each has the system call's contract; a name is
// always taken from the descriptor `dir` (AT_FDCWD: the working folder), never followed past
// the folder the writer checked. rename_new renames only when `to` is free (EEXIST otherwise),
// in one step. fstatat never follows a link at the name.
struct AtomicFileCalls {
    int (*openat)(int dir, const char* name, int flags, mode_t mode);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*renameat)(int from_dir, const char* from, int to_dir, const char* to);
    int (*rename_new)(int from_dir, const char* from, int to_dir, const char* to);
    int (*linkat)(int from_dir, const char* from, int to_dir, const char* to);  // a second name, no file written
    int (*unlinkat)(int dir, const char* name);
    int (*mkdirat)(int dir, const char* name, mode_t mode);
    int (*fstatat)(int dir, const char* name, struct stat* info);
    int (*fchmod)(int fd, mode_t mode);
};
// The real calls; tests put recorders in and restore atomic_file_real_calls afterwards.
extern AtomicFileCalls atomic_file_calls;
extern const AtomicFileCalls atomic_file_real_calls;

// `path` with its symbolic links followed (a link's relative target read from the link's
// folder) up to the name that is no link, which need not exist yet. "" with *error ELOOP
// for a chain of more than 40 links.
std::string atomic_resolve(const std::string& path, int* error = nullptr);

// Makes the folder entry of a rename or a new file last a power cut: syncs `file_path`'s
// folder. 0, or the error number (a file system that cannot sync a folder counts as done).
int atomic_sync_folder(const std::string& file_path);

// Creates the temporary file for `path` with `mode` less the umask, or with the mode and owner
// of the plain file it replaces. `path` itself is never followed: a symbolic link there (one to
// nothing too), a FIFO, a folder, a socket or a device is refused (error ELOOP for a link,
// EISDIR for a folder, EINVAL for the others; `standing` and atomic_reason say what it is), so
// nothing of the save reaches past the name. The temporary name is always a new one (created
// exclusively, a link there never followed) in the target's folder, so the rename stays on one
// file system. false when it cannot be created (error set; nothing on disk changed).
bool atomic_open(AtomicFile& file, const std::string& path, int mode = 0644);

// The same for a name the user gave: `path`'s links are followed (a link's relative target read
// from the link's folder) and the commit replaces the plain file they lead to, or creates it;
// anything but a plain file at the end is refused as above. The link stays a link.
bool atomic_open_followed(AtomicFile& file, const std::string& path, int mode = 0644);

// The same for a save that only ever takes a free name (atomic_commit_new): no link is
// followed, a link at `path` being a taken name like any other, and the temporary file is made
// in `path`'s folder as given, so nothing of the save is created outside that folder.
bool atomic_open_new(AtomicFile& file, const std::string& path, int mode = 0644);

// A companion file of the save `first` is making (a state's picture, a combo's icon), made in
// the very folder `first`'s open checked, whatever that folder's name leads to meanwhile: `name`
// is a file name of it (no '/'), opened as atomic_open_new does or, with `replace`, as atomic_open
// does, on a descriptor of the folder of its own, so that it commits before or after `first`.
// Call while `first` is open (before its commit); EBADF otherwise, EINVAL for a name with a '/'.
bool atomic_open_beside(AtomicFile& file, const AtomicFile& first, const std::string& name, bool replace,
                        int mode = 0644);

// Ties `file`, a companion open beside `first` (atomic_open_beside) and written whole, to the
// commit of `first`, so that the two are whole or absent after a run killed at any point: called
// before each try of `first`'s commit, with `first_path` the name that try gives `first` and
// `path` the one `file`'s commit gives it (a name of the same folder with the same stem: the
// state "a.crs" and its picture "a.tga"); `replace` as that commit replaces a file or only takes
// a free name. The bytes are synced and the temporary file renamed to a name of its own that
// says what it waits for: `first`'s file, by its identity, standing at `first_path`. The commit
// (atomic_commit or atomic_commit_new) then gives `file` its name as before, after `first`'s. A
// run killed between the two leaves that name; the next start's atomic_sweep_stale gives the
// file its name when `first`'s file stands, and drops it when `first`'s commit never came (an
// update keeps its earlier pair). A name too long to carry all this (past the file system's 255
// bytes) stays untied: the two then take their names one after the other. false (error set in
// `file`) when the sync or the rename failed.
bool atomic_tie(AtomicFile& file, const AtomicFile& first, const std::string& first_path,
                const std::string& path, bool replace);

// Gives the temporary file `mode` (less nothing: the umask is not applied), so that the file
// has it from the moment it takes its name and no call by name follows. false (error set) when
// there is no temporary file or the mode cannot be set.
bool atomic_set_mode(AtomicFile& file, int mode);

// Appends all `size` bytes. false (error set) once any write failed; later writes do nothing.
bool atomic_write(AtomicFile& file, const void* data, size_t size);

// Writes `size` bytes at `offset` of what was written so far (a header patched at the end).
bool atomic_write_at(AtomicFile& file, uint64_t offset, const void* data, size_t size);

// Closes the temporary file (synced to the disk first with `sync`) and renames it over the
// target, then (with `sync`) syncs the folder so the rename itself is on the disk. false when
// any step or an earlier write failed: before the rename the temporary file is removed and the
// target is untouched; a failed folder sync leaves the new file in place. `error` says why. A
// folder whose mode refuses reading (write and search only) cannot be synced by this process:
// the save counts as done once its rename took place.
bool atomic_commit(AtomicFile& file, bool sync = true);

// For a new file that must never replace one: the finished temporary file (synced first with
// `sync`) takes `path` in one step, only when no file has that name, and then (with `sync`) the
// folder is synced. `path` names a file of the folder the open checked (the same folder part;
// EXDEV otherwise). false with error EEXIST when the name is taken: the temporary file stays for
// another call with another name (atomic_abort drops it). Any other failure drops it.
bool atomic_commit_new(AtomicFile& file, const std::string& path, bool sync = true);

// Whether anything (a link to nothing too) stands at `path`, a name of the open file's folder
// (the same folder part as its target), looked at in the folder the open checked.
bool atomic_taken(const AtomicFile& file, const std::string& path);

// Before the commit replaces the target: keeps the file now there under `backup` (a name of the
// same folder, replaced itself whatever stands there, a link never followed) as its second name
// (a hard link), or where the file system gives none as a new file of `old` (when known) with
// its mode. 0 when kept or when no file stands at the target, else the error number; *step says
// which step failed ("replace" the old backup, "keep" the new one).
int atomic_keep_backup(AtomicFile& file, const std::string& backup, const std::string* old, const char** step);

// Drops the temporary file; the target stays as it was. Nothing happens when there is none.
void atomic_abort(AtomicFile& file);

// The reason of the failure in words, as atomic_error_reason gives it for the file's target, or
// "" when there was none.
std::string atomic_reason(const AtomicFile& file);

// Why a save of `path` that failed with the system error `error` failed, in words that name
// what stands there rather than the system's "Not a directory" or "Invalid argument": a folder
// on the way that is none ("the folder snap is a link to a file"), what stands at the name
// when the save refused it or found it taken ("it is a link to a file, not a plain file", "it
// is a pipe, not a plain file"), else the system's words ("No space left on device"). For a
// writer that has only the error number; "" for 0. Nothing is opened or followed further than
// a look.
std::string atomic_error_reason(const std::string& path, int error);

// "it is ..., not a plain file" when anything but a plain file stands at `path` itself, a link
// told by where it leads ("a link to a file", "a link to nothing", "a link to a folder", "a loop
// of links"), a pipe, a folder, a socket or a device by its kind; "" for a plain file or a free
// name.
std::string atomic_refusal(const std::string& path);

// What stands, in words, where a folder on the way to `path` should be ('/' between folders):
// "the folder snap is a link to a file", "... is a file", "... is a link to nothing", "... is a
// pipe"; "" when every folder on the way is one (through a link too) or is missing.
std::string atomic_folder_standing(const std::string& path);
// What stands at `folder` when it is no folder, not through a link either ("a file", "a link to
// a file", "a pipe", "a link to nothing"); "" for a folder or a free name.
std::string atomic_not_folder(const std::string& folder);

// Writes `size` bytes as the whole new content of `path` (a name the program picks, opened as
// atomic_open does) through a temporary file. With
// `only_changed` a target that already holds exactly these bytes is left alone. false (error
// set in *error when given) when the target could not be replaced.
bool atomic_write_file(const std::string& path, const void* data, size_t size, int mode = 0644, bool sync = true,
                       bool only_changed = false, int* error = nullptr);

// What stands at `path` when it is anything but a plain file or nothing ("a symbolic link", "a
// FIFO", "a folder", "a socket", "a device"), never following it; null for a plain file or a
// free name. Sets *error to the number atomic_open refuses it with.
const char* atomic_standing(const std::string& path, int* error = nullptr);

// Logs once per folder and place (any thread) when the folder of `file_path` is reached through
// a link and so leads elsewhere: a write there is followed, and the log says where it goes.
void atomic_note_folder(const std::string& file_path);
// Forgets the folders logged, so that a test sees each line again.
void atomic_noted_reset_for_test();

// Removes from `folder` (with `below`, from its subfolders too; links are not followed) the
// temporary files a killed run of this writer left: only regular files of its own name pattern
// (".NAME.PID.N.tmp") whose process is gone (or whose number is this process's and that were
// last changed before this program began: an earlier run had it), never anything else. A tied
// file of such a run (atomic_tie) takes its name when the file it waited for stands at that
// one's name, as the save would have given it (replacing only a plain file, and only for a save
// that replaced one), and goes otherwise. Returns how many went; *finished (when given) how
// many took their names. Every step is taken in the folder's descriptor.
int atomic_sweep_stale(const std::string& folder, bool below, int* finished = nullptr);

// Makes the folder `path` (mode less the umask): 0, or the error number (EEXIST when anything
// already stands at the name: a folder, a file, a link, never followed to make one elsewhere).
int atomic_make_folder(const std::string& path, int mode = 0777);

// Makes every folder of `path` that is missing, outermost first, each in the one before it by
// its descriptor: 0, or the error number, *failed (when given) naming the folder that could not
// be made or opened. A folder that stood already and is a link is followed, as a save follows
// it (logged once where it leads elsewhere); one the walk made is never followed, so a link
// swapped in for it fails the walk (ELOOP) and nothing is made where it leads. With `last`,
// *last is the descriptor of `path`'s folder as the walk ended with it (the caller's: hand it
// to atomic_open_in, or close it), -1 on a failure.
int atomic_make_folders(const std::string& path, int mode = 0777, std::string* failed = nullptr,
                        int* last = nullptr);

// atomic_open (`replace`) or atomic_open_new for `path` in the folder `dir`, a descriptor
// atomic_make_folders handed back for `path`'s folder, taken over (closed by the commit or the
// abort, by a failed open too): the file is made in that folder, never in what its name
// leads to meanwhile. EBADF for a `dir` below 0.
bool atomic_open_in(AtomicFile& file, int dir, const std::string& path, bool replace, int mode = 0644);

// Why atomic_make_folders failed with `error` at the folder `failed`, as a log line's end: "can't
// make the folder snap/a: a file stands there" when anything but a folder stands there, else the
// system's words for the failing call ("... snap/a: Read-only file system").
std::string atomic_folder_failure(const std::string& failed, int error);

// Removes the name `path` itself (a link there goes, never what it leads to; a folder stays):
// 0, or the error number (ENOENT when nothing stood there).
int atomic_remove(const std::string& path);

// Saves of this run that failed, counted by the savers when they log the failure: a headless
// run with any ends with exit code 1, so a script never takes a lost save for a success.
void note_save_failure();
uint32_t save_failures();
void save_failures_reset_for_test();
