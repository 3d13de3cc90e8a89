// The process itself: how its heap keeps memory, how it meets a peer gone, and starting the
// program again (the relaunch of the setup screen replaces this process).
#pragma once
#include <string>
#include <vector>

// Replaces the running process by `path` with `words` as its arguments (argv[0] is `path`),
// handing on the environment without the variable named `drop` (none when empty). Returns
// only when the program could not be started; errno tells why.
void process_exec(const std::string& path, const std::vector<std::string>& words, const std::string& drop);

// Keeps the memory the heap has once grown to instead of handing it back: the GL driver's
// per-frame allocations on the particle threads then reuse mapped pages rather than fault in
// fresh ones every frame. Call once, before any thread starts.
void process_keep_heap_memory();

// A write to a peer that has gone (the display's socket, a pipe read no more) fails with
// EPIPE instead of ending the process by signal, so the loss reaches the code that handles
// it. A program this one starts gets the default back. Call once, before any thread starts.
void process_survive_closed_pipes();

// An interrupt (SIGTERM, SIGINT) becomes a call of `request` with the signal's number on a
// thread of its own, never inside the signal handler, once per signal that arrives; `request`
// may wait there as long as it likes. Call once, before any other thread starts.
void process_on_termination(void (*request)(int signal));
