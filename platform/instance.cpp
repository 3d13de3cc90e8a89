// Single instance over flock(2).
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The open descriptor is what keeps the lock alive, so it stays open until instance_release; -1
// means no lock is held.
int lock_fd = -1;
}

std::string instance_lock_path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value is passed over, so the path never depends on the working
    // directory.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/velmora.lock";
    return "/tmp/velmora-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
}

InstanceResult instance_acquire(const std::string& path) {
    // flock ties a lock to one open of the file, so a second open here would collide with our own
    // lock and report already_running.
    instance_release();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "instance: can't open %s: %s\n", path.c_str(), std::strerror(errno));
        return InstanceResult::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return InstanceResult::already_running;
        std::fprintf(stderr, "instance: can't lock %s: %s\n", path.c_str(), std::strerror(error));
        return InstanceResult::failed;
    }
    lock_fd = fd;
    return InstanceResult::acquired;
}

void instance_release() {
    if (lock_fd < 0) return;
    ::flock(lock_fd, LOCK_UN);
    ::close(lock_fd);
    lock_fd = -1;
}
