// Driving a source from a fuzz target: a data pack from memory, parameter lines into
// MSG_PARSE, a render into a frame, the lines MSG_SAVE writes.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry.h"
#include "data/datapack.h"
#include "data/datapack_writer.h"

using FuzzSourceProc = int (*)(int, ModuleCall*);

// Packs `entries` into one memory file of the process (emptied first, so a later call replaces
// the pack) and opens it as the data pack. False when the pack cannot be built or opened.
inline bool fuzz_open_pack(const std::vector<DatapackInput>& entries) {
    static const int fd = memfd_create("velmora-fuzz-pack", 0);
    std::vector<uint8_t> pack;
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return false;
    if (ftruncate(fd, 0) != 0) return false;
    if (pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return false;
    datapack_close();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return datapack_open_paths(path.c_str(), nullptr) == 0;
}

// `each(line)` for every line of `text` split at '\n'; a text that ends in '\n' (or is empty)
// has an empty last line.
template <typename Each>
void fuzz_each_line(std::string_view text, Each&& each) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(text.substr(start, end - start));
        each(line);
        start = end + 1;
    }
}

// MSG_PARSE of one line on `state`, from `slot`.
inline void fuzz_parse(FuzzSourceProc proc, void* state, const std::string& line, uint8_t slot = 0) {
    ModuleCall call;
    call.slot = slot;
    call.param_line = line.c_str();
    call.state = state;
    proc(MSG_PARSE, &call);
}

// Every line of `text` into MSG_PARSE on `state`, from `slot`.
inline void fuzz_parse_lines(FuzzSourceProc proc, void* state, std::string_view text, uint8_t slot = 0) {
    fuzz_each_line(text, [&](const std::string& line) { fuzz_parse(proc, state, line, slot); });
}

// One MSG_RENDER of `state` into `frame`, from `slot`.
inline void fuzz_render(FuzzSourceProc proc, void* state, uint32_t* frame, uint8_t slot = 0) {
    ModuleCall call;
    call.slot = slot;
    call.state = state;
    uint32_t* target = frame;
    call.frame = &target;
    proc(MSG_RENDER, &call);
}

// The lines MSG_SAVE writes for `state`.
inline std::vector<std::string> fuzz_saved_lines(FuzzSourceProc proc, void* state) {
    std::vector<std::string> lines;
    ModuleCall call;
    call.state = state;
    call.save_context = &lines;
    call.save_line = [](void* context, const char* line) {
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    };
    proc(MSG_SAVE, &call);
    return lines;
}
