// Files written whole or not at all. The bytes go to a temporary file in the target's folder,
// which replaces the target by a rename once every byte is written, so a full disk, a refused
// write or a killed run leaves the earlier file as it was, never a cut or empty one.
//
// Paths are disk paths ('/' between folders), relative to the working folder or absolute. One
// AtomicFile belongs to one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AtomicFile {
    int fd = -1;         // the temporary file, -1 when none is open
    std::string target;  // the name the file gets at the commit
    std::string temp;    // the temporary name beside it
    int error = 0;       // system error number of the first failure, 0 while all is well
};

// Creates the temporary file for `path` with `mode` (less the umask). false when it cannot be
// created (error set; nothing on disk changed). A caller that names the temporary file itself
// (`temp`, in the target's folder) has a file of that name replaced.
bool atomic_open(AtomicFile& file, const std::string& path, int mode = 0644, const std::string& temp = "");

// Appends all `size` bytes. false (error set) once any write failed; later writes do nothing.
bool atomic_write(AtomicFile& file, const void* data, size_t size);

// Writes `size` bytes at `offset` of what was written so far (a header patched at the end).
bool atomic_write_at(AtomicFile& file, uint64_t offset, const void* data, size_t size);

// Closes the temporary file (synced to the disk first with `sync`) and renames it over the
// target. false when any step or an earlier write failed: the temporary file is removed, the
// target is untouched and `error` says why.
bool atomic_commit(AtomicFile& file, bool sync = true);

// Drops the temporary file; the target stays as it was. Nothing happens when none is open.
void atomic_abort(AtomicFile& file);

// The reason of the failure in words ("No space left on device"), or "" when there was none.
std::string atomic_reason(const AtomicFile& file);

// Writes `size` bytes as the whole new content of `path` through a temporary file. With
// `only_changed` a target that already holds exactly these bytes is left alone. false (error
// set in *error when given) when the target could not be replaced.
bool atomic_write_file(const std::string& path, const void* data, size_t size, int mode = 0644, bool sync = true,
                       bool only_changed = false, int* error = nullptr);

// Removes from `folder` (with `below`, from its subfolders too; links are not followed) the
// temporary files a killed run of this writer left: only regular files of its own name pattern
// (".NAME.PID.N.tmp") whose process is gone, never anything else. Returns how many went.
int atomic_sweep_stale(const std::string& folder, bool below);

// Saves of this run that failed, counted by the savers when they log the failure: a headless
// run with any ends with exit code 1, so a script never takes a lost save for a success.
void note_save_failure();
uint32_t save_failures();
void save_failures_reset_for_test();
