// Runs a check in a child process as a user the folders' modes bind: root passes every mode
// check, so a root child first becomes "nobody", and a refusal it meets is the kernel's own.
// The check returns what went wrong ("" when all held); the child's answer comes back through
// a pipe. A check that could not run as such a user comes back as "skip: why".
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

template <typename Check>
std::string run_unprivileged(Check check) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(ends[0]);
        std::string report;
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            report = "skip: root cannot become an unprivileged user here";
        else
            report = check();
        if (!report.empty() && ::write(ends[1], report.data(), report.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    ::close(ends[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return report + " (the child process ended abnormally)";
    return report;
}
