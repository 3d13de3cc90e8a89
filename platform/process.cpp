// Starting the program again through execve.
#include "platform/process.h"

#include <unistd.h>

#include <cstring>

extern char** environ;

void process_exec(const std::string& path, const std::vector<std::string>& words, const std::string& drop) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const std::string prefix = drop + "=";
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e)
        if (drop.empty() || std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    ::execve(path.c_str(), argv.data(), envp.data());
}
