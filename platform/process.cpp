// Starting the program again through execve, the heap's keeping of memory, and writes to
// peers gone.
#include "platform/process.h"

#include <malloc.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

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

void process_keep_heap_memory() {
    // Setting any of these fixes the mmap threshold that glibc would otherwise raise as blocks
    // are freed; 32 MiB is where it would stop. The pad keeps a thread's freed heap from being
    // unmapped whole, the trim threshold its top from being given back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

void process_survive_closed_pipes() {
    // A handler rather than SIG_IGN: an ignored signal stays ignored across execve.
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

namespace {
sem_t termination_signals;                  // posted by the handler, one per signal
std::atomic<int> termination_signal{0};     // the latest signal's number
}  // namespace

void process_on_termination(void (*request)(int signal)) {
    if (sem_init(&termination_signals, 0, 0) != 0) return;
    // The thread first: a signal that comes before it waits in the semaphore.
    std::thread([request] {
        for (;;) {
            while (sem_wait(&termination_signals) != 0 && errno == EINTR) {
            }
            request(termination_signal.load());
        }
    }).detach();
    struct sigaction action = {};
    // sem_post is safe in a handler; the rest happens on the thread above.
    action.sa_handler = [](int signal) {
        const int saved = errno;
        termination_signal.store(signal);
        sem_post(&termination_signals);
        errno = saved;
    };
    sigemptyset(&action.sa_mask);
    // Restarted: the waits the signal lands in go on; the request's side ends them.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
