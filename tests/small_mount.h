// A small tmpfs mounted on a fresh folder for a test: full (a filler file takes every free
// block) or read-only, so that saves meet a real full disk or a folder that refuses writes.
// Root only; `ok` is false (and `why` says why) where mounting is not permitted, and the test
// then skips. The folder is unmounted when the object goes, and removed when it was made here.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct SmallMount {
    std::string path;
    bool ok = false;
    std::string why;
    bool created = false;  // the folder was made here (an existing one is only covered)

    explicit SmallMount(const std::string& folder, size_t kib = 64) : path(folder) {
        created = std::filesystem::create_directories(path);
        const std::string size = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            why = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
            if (created) std::filesystem::remove(path);
            return;
        }
        ok = true;
    }
    ~SmallMount() {
        if (ok) ::umount2(path.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (created) std::filesystem::remove(path, ignored);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    // A file of `bytes` before the mount fills or turns read-only (an earlier save).
    bool put(const std::string& name, const std::string& bytes) const { return write_file(path + "/" + name, bytes); }
    static bool write_file(const std::string& file, const std::string& bytes) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && written;
    }
    // Takes every free block: any later write fails with "No space left on device".
    bool fill() const {
        const int fd = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // The last partial block too, byte by byte.
        while (::write(fd, block.data(), 1) > 0) {
        }
        return ::close(fd) == 0;
    }
    bool read_only() const {
        return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
};
