// Starting a program in place of this one: its words, and the environment handed on without
// the variable named to drop. A write to a peer gone.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {
// Runs process_exec in a child with stdout into a pipe, `before` called first there; returns
// what the started program wrote.
std::string output_of(const std::string& path, const std::vector<std::string>& words, const std::string& drop,
                      int* exit_code, void (*before)() = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        setenv("VELMORA_INPUT", "/tmp/script.txt", 1);
        setenv("VELMORA_FRAMES", "7", 1);
        if (before) before();
        process_exec(path, words, drop);
        _exit(99);  // not started
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
}  // namespace

TEST(Process, TheStartedProgramGetsItsWordsAndTheEnvironmentWithoutTheDroppedVariable) {
    int code = -1;
    const std::string env = output_of("/usr/bin/env", {}, "VELMORA_INPUT", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(env.find("VELMORA_INPUT="), std::string::npos) << env;
    EXPECT_NE(env.find("VELMORA_FRAMES=7\n"), std::string::npos) << env;

    const std::string kept = output_of("/usr/bin/env", {}, "", &code);
    EXPECT_NE(kept.find("VELMORA_INPUT=/tmp/script.txt\n"), std::string::npos);

    const std::string words = output_of("/bin/echo", {"win", "hdr", "fgpu"}, "VELMORA_INPUT", &code);
    EXPECT_EQ(words, "win hdr fgpu\n");
}

TEST(Process, AProgramThatIsNotThereReturnsToTheCaller) {
    int code = -1;
    output_of("/nonexistent/velmora", {"fs"}, "VELMORA_INPUT", &code);
    EXPECT_EQ(code, 99);
}

// A write into a pipe nobody reads fails instead of ending the process; a program started
// afterwards has SIGPIPE as ever, not ignored.
TEST(Process, AWriteToAPeerGoneFailsAndAStartedProgramKeepsTheDefault) {
    const pid_t pid = fork();
    if (pid == 0) {
        process_survive_closed_pipes();
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        if (write(fds[1], "x", 1) != -1 || errno != EPIPE) _exit(3);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    int code = -1;
    const std::string status_lines = output_of("/bin/sh", {"-c", "grep ^SigIgn /proc/self/status"}, "", &code, process_survive_closed_pipes);
    ASSERT_EQ(code, 0) << status_lines;
    const unsigned long ignored = std::strtoul(status_lines.substr(status_lines.find(':') + 1).c_str(), nullptr, 16);
    EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0ul) << status_lines;
}
