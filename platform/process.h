// Starting the program again: the relaunch of the setup screen replaces this process.
#pragma once
#include <string>
#include <vector>

// Replaces the running process by `path` with `words` as its arguments (argv[0] is `path`),
// handing on the environment without the variable named `drop` (none when empty). Returns
// only when the program could not be started; errno tells why.
void process_exec(const std::string& path, const std::vector<std::string>& words, const std::string& drop);
