// Fuzzes the clip player's list reading with arbitrary bytes: the input is a list file in a
// scratch data folder that holds one small clip, read into the clip table as the load reads it
// (comments, wildcards, placement lines, options), then each line once more through the
// parser on its own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "sources/aviplay/aviplay.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools-host/aviclipwriter.h"

namespace {
bool started = false;

// The player reads dat/ of the working folder: the scratch folder while an input runs, and
// the fuzzer's own folder again afterwards (it reads its corpus by relative paths).
struct InScratch {
    std::filesystem::path previous = std::filesystem::current_path();
    InScratch() { std::filesystem::current_path(fuzz_scratch_dir()); }
    ~InScratch() { std::filesystem::current_path(previous); }
};

void start() {
    std::filesystem::create_directories("dat/aviplay/sub");
    aviclip_write_numbered("dat/aviplay/clip.avi", 8, 6, 2, false);
    aviclip_write_numbered("dat/aviplay/sub/a.avi", 8, 6, 2, false);
    started = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InScratch scratch;
    if (!started) start();
    aviplay_clear_clips();
    aviplay_bank_free_start = 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    aviplay_read_list(text);
    while (!text.empty() && aviplay_clip_count < AVIPLAY_MAX_CLIPS) {
        const size_t end = text.find('\n');
        aviplay_parse_list_line(text.substr(0, end), "a.avi", aviplay_bank_keys);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    for (int32_t i = 0; i < aviplay_clip_count; ++i)
        if (aviplay_clips[i].bank >= AVIPLAY_BANKS || aviplay_clips[i].name.size() >= AVIPLAY_NAME_WIDTH ||
            aviplay_clips[i].file.size() >= AVIPLAY_PATH_WIDTH)
            __builtin_trap();
    return 0;
}
