// Buffers that end exactly where a page no access may touch begins (or, the other way, begin
// where one ends), so that a load or store one byte past the last row (before the first) stops
// the test at once with SIGSEGV: a read off a buffer with slack, or in a build whose sanitizer
// leaves the wide forms out, would pass unseen.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum class GuardSide { after, before };

class GuardedBuffer {
public:
    GuardedBuffer() = default;
    GuardedBuffer(size_t bytes, GuardSide side) { reset(bytes, side); }
    ~GuardedBuffer() { release(); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // `bytes` readable and writable bytes (zeroed), the guard page right after them (or right
    // before them).
    void reset(size_t bytes, GuardSide side) {
        release();
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t body = (bytes + page - 1) / page * page;
        map_bytes_ = body + page;
        void* map = mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) std::abort();
        map_ = static_cast<uint8_t*>(map);
        uint8_t* guard = side == GuardSide::after ? map_ + body : map_;
        if (mprotect(guard, page, PROT_NONE) != 0) std::abort();
        data_ = side == GuardSide::after ? guard - bytes : guard + page;
        bytes_ = bytes;
    }
    template <typename T>
    T* as() const {
        return reinterpret_cast<T*>(data_);
    }
    size_t size() const { return bytes_; }

private:
    void release() {
        if (map_) munmap(map_, map_bytes_);
        map_ = data_ = nullptr;
        map_bytes_ = bytes_ = 0;
    }
    uint8_t* map_ = nullptr;
    size_t map_bytes_ = 0;
    uint8_t* data_ = nullptr;
    size_t bytes_ = 0;
};

// While one lives, a SIGSEGV first writes "guard page crossed in: <what>" to stderr, so that the
// crashed test names the case it was in; the signal then ends the process as it would have.
// The handler before it (a sanitizer's, say) is put back when it goes.
class GuardCase {
public:
    explicit GuardCase(const std::string& what) {
        std::snprintf(text(), SIZE, "guard page crossed in: %s\n", what.c_str());
        struct sigaction a {};
        a.sa_handler = on_fault;
        a.sa_flags = SA_RESETHAND;
        sigaction(SIGSEGV, &a, &before_);
    }
    ~GuardCase() {
        sigaction(SIGSEGV, &before_, nullptr);
        text()[0] = 0;
    }
    GuardCase(const GuardCase&) = delete;
    GuardCase& operator=(const GuardCase&) = delete;

private:
    static constexpr size_t SIZE = 256;
    static char* text() {
        static char buffer[SIZE];
        return buffer;
    }
    static void on_fault(int) {
        const char* t = text();
        if (t[0] && write(2, t, std::strlen(t)) < 0) {
        }
        std::raise(SIGSEGV);
    }
    struct sigaction before_ {};
};
