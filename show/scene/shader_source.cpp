// Shader sources on disk and their scrambled ".sbn" copies. The copy is a cache beside the
// plain file, not a protection: anyone with the program can unscramble it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "core/atomic_file.h"
#include "core/log.h"
#include "platform/file_open.h"
#include "show/scene/scene.h"

namespace {
constexpr uint32_t SCRAMBLE_SEED = 0x5eb1a7u;

// A private generator of the runtime's sequence: reseeding it leaves the thread's own rand
// sequence alone.
struct ScrambleRandom {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

// A file that can be read: one that cannot be written (a read-only run folder) still counts.
// Asked through the door, which also finds a file copied in under other letter case; a folder
// at the name counts as absent without a word.
bool present(const std::string& name) {
    FileOpenError why;
    const int fd = file_read_open(name.c_str(), &why);
    if (fd < 0) {
        if (why.refused && why.reason != "a folder") file_report_read_refusal(name.c_str(), why);
        return false;
    }
    ::close(fd);
    return true;
}

// The folder a file lies in, as an operator would look for it.
std::string folder_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    if (folder[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) folder = std::string(here) + "/" + folder;
    }
    return folder;
}

// Every source in an unwritable folder fails alike: the folder is said once. What stands at a
// copy's own name is about that copy alone: it is said once per name.
void report_unwritable(const std::string& copy_name, int error) {
    static std::mutex lock;
    static std::set<std::string> said;  // guarded by lock: folders and names said
    const std::string refusal = atomic_refusal(copy_name);
    const std::string said_of = refusal.empty() ? folder_of(copy_name) : copy_name;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!said.insert(said_of).second) return;
    }
    if (!refusal.empty())
        log_line(("> show < shader copy " + log_printable(copy_name) + " not written: " + refusal +
                  " (the source is read without it)")
                     .c_str());
    else
        log_line(("> show < shader copies cannot be written in " + log_printable(said_of) + ": " +
                  atomic_error_reason(copy_name, error) + " (the sources are read without them)")
                     .c_str());
}

// A copy that already holds these bytes is left alone; one that cannot be written leaves the
// old one as it was.
void write_copy(const std::string& copy_name, const std::vector<uint8_t>& bytes) {
    int error = 0;
    if (!atomic_write_file(copy_name, bytes.data(), bytes.size(), 0666, true, true, &error))
        report_unwritable(copy_name, error);
}

// The whole file, or nothing when it cannot be opened or read whole.
std::optional<std::vector<uint8_t>> read_whole(const std::string& name, bool report) {
    FILE* file = file_read_stream(name.c_str());
    if (!file) {
        if (report) {
            std::fputs("Cannot open shader source file.\n", stdout);
            std::fflush(stdout);
        }
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    bool ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    if (!ok) {
        // A short read would compile bytes that were never read: no text instead.
        std::printf("%s\n", std::ferror(file) ? std::strerror(errno) : "unexpected end of shader source file");
        std::fflush(stdout);
    }
    std::fclose(file);
    if (!ok) return std::nullopt;
    return bytes;
}
}  // namespace

std::string shader_copy_name(const std::string& source) {
    std::string copy = source;
    const size_t at = copy.find(".cpp");
    if (at == std::string::npos) return copy + ".sbn";
    copy.replace(at, 4, ".sbn");
    return copy;
}

void shader_scramble(std::vector<uint8_t>& bytes) {
    ScrambleRandom random{SCRAMBLE_SEED};
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(byte ^ (random.next() % 255));
}

std::optional<std::string> shader_source_read(std::string name) {
    const std::string copy_name = shader_copy_name(name);
    const bool plain = present(name);
    const bool copy = present(copy_name);
    if (plain) {
        std::optional<std::vector<uint8_t>> bytes = read_whole(name, true);
        if (!bytes) return std::nullopt;
        std::string text(bytes->begin(), bytes->end());
        bytes->push_back(0);
        shader_scramble(*bytes);
        write_copy(copy_name, *bytes);
        return text;
    }
    if (!copy) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = read_whole(copy_name, false);
    if (!bytes) return std::nullopt;
    shader_scramble(*bytes);
    // A copy of ours ends with the source's zero; the text stops at the first zero either way.
    const auto end = std::find(bytes->begin(), bytes->end(), uint8_t{0});
    return std::string(bytes->begin(), end);
}

std::optional<std::string> particle_source_read(ParticleSystem&, std::string name) {
    return shader_source_read(std::move(name));
}
