// Fuzzes the picture browser's paths and listing names. The input is a list of lines: the
// first names the state's folder (any bytes, any length: cut into the path field), the next up
// to 16 name files and folders made in a scratch folder, and the last byte drives the cursor
// moves, opens (folders, "..", the drive, files), marks and drops. Every listed name also
// goes through the list's shortening.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "tools/browser.h"

namespace {
std::string scratch_listing() { return fuzz_scratch_dir() + "/listing/"; }

// A name the file system takes inside the scratch folder: no separator, no NUL, not "." or "..".
bool usable_name(const std::string& name) {
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}
bool in_scratch(const char* path) { return std::string_view(path).rfind(fuzz_scratch_dir() + "/", 0) == 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = 32;
    screen_height = 16;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    lines.push_back(line);

    std::error_code ignored;
    std::filesystem::remove_all(scratch_listing(), ignored);
    std::filesystem::create_directories(scratch_listing(), ignored);
    for (size_t i = 1; i < lines.size() && i <= 16; ++i) {
        if (!usable_name(lines[i])) continue;
        const std::string path = scratch_listing() + lines[i];
        if (i % 2) {
            mkdir(path.c_str(), 0755);
        } else if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(lines[i].data(), 1, lines[i].size(), f);
            std::fclose(f);
        }
    }

    static BrowserState state;
    browser_load_defaults(state);
    // The first line names a folder inside the scratch folder (its separators dropped, so it
    // stays there), cut to the field: long ones test the path limits.
    std::string inner;
    for (char c : lines[0])
        if (c != '/' && c != '\0') inner += c;
    const std::string folder = scratch_listing() + (inner.empty() ? "" : inner + "/");
    std::snprintf(state.path, sizeof state.path, "%s", folder.c_str());
    browser_list_build(state.path);
    for (const BrowserEntry& e : browser_listing.entries) (void)browser_shown_name(e.name);

    const uint8_t steps = size ? data[size - 1] : 0;
    for (int round = 0; round < 8; ++round) {
        const uint8_t op = static_cast<uint8_t>(steps >> (round % 8)) ^ static_cast<uint8_t>(round * 37);
        switch (op % 6) {
            case 0: browser_move(static_cast<int8_t>(op)); break;
            case 1: browser_mark_toggle(); break;
            case 2:
                // Open, then read the folder it led to; nothing is opened outside the scratch folder.
                if (!in_scratch(state.path)) break;
                browser_open_selected(state);
                if (!browser_listing.built && in_scratch(state.path)) browser_list_build(state.path);
                break;
            case 3: {
                if (!in_scratch(state.path)) break;  // Enter opens too
                InputEvent key{};
                key.event_type = INPUT_KEY_DOWN;
                key.key = "QAOPR "[op % 6];
                key.enter_down = op & 1;
                browser_input(key, state);
                break;
            }
            case 4: browser_page_tick(0); break;
            default: browser_list_free(); break;
        }
        // A listing of "/" is large: read it once at most.
        if (!browser_listing.built) browser_list_build(scratch_listing().c_str());
    }
    browser_release(state);
    browser_list_free();
    return 0;
}
