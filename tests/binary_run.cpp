#include "tests/binary_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

std::string velmora_run_folder() { return std::string(VELMORA_BINARY_DIR) + "/run"; }

namespace {
bool redirect(const std::string& path, int target) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return fd >= 0 && dup2(fd, target) >= 0;
}
}  // namespace

int run_velmora_binary(const BinaryRun& run) {
    // Built before the fork: the child only calls what is safe after it.
    const std::string folder = velmora_run_folder();
    std::vector<char*> argv = {const_cast<char*>("./velmora")};
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!redirect(run.errors, 2)) _exit(127);
        if (!run.output.empty() && !redirect(run.output, 1)) _exit(127);
        for (const std::string& e : run.env) putenv(const_cast<char*>(e.c_str()));
        execv("./velmora", argv.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(run.poll);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
