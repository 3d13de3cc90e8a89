// Single instance: an exclusive lock on a lock file, held for as long as the program runs.
// A second program that finds the lock taken ends at once. Main thread.
#pragma once
#include <string>

// Where the lock lives: "$XDG_RUNTIME_DIR/velmora.lock" when that folder is set, else
// "/tmp/velmora-<uid>.lock" (per user, so two users never share it).
std::string instance_lock_path();

enum class InstanceResult { acquired, already_running, failed };

// Takes the lock on the file at `path` (created when missing, never through a symbolic
// link). `already_running` when another open of that file holds it; `failed` (logged) when
// the file cannot be opened or locked for another reason. The lock is released by
// instance_release or when the process ends.
InstanceResult instance_acquire(const std::string& path);
// Gives the lock up; harmless when none is held.
void instance_release();
