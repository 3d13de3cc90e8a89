// Run hooks from the environment.
#include "app/run_hooks.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"

RunHooks run_hooks;

namespace {
// A decimal number in 1..max, or -1 when the text is anything else.
int32_t positive_number(const char* text, int32_t max) {
    if (!text || !*text) return -1;
    int64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10 + (*p - '0');
        if (value > max) return -1;
    }
    return value >= 1 ? static_cast<int32_t>(value) : -1;
}

bool ends_with_avi(const std::string& path) {
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    return tail[0] == '.' && (tail[1] | 0x20) == 'a' && (tail[2] | 0x20) == 'v' && (tail[3] | 0x20) == 'i';
}

int32_t read_count(const char* name, const char* text, int32_t fallback) {
    if (!text || !*text) return fallback;
    const int32_t value = positive_number(text, 1000000000);
    if (value < 0) {
        log_printf("run hooks: %s=\"%.40s\" is not a positive number, ignored", name, text);
        return fallback;
    }
    return value;
}
}  // namespace

RunHooks run_hooks_parse(const char* headless, const char* frames, const char* sink, const char* sink_every,
                         const char* step_ms, const char* input, const char* ini_lines) {
    RunHooks hooks;
    if (headless && *headless) {
        if (!std::strcmp(headless, "1")) {
            hooks.headless = true;
        } else if (std::strcmp(headless, "0") != 0) {
            log_printf("run hooks: VELMORA_HEADLESS=\"%.40s\" is neither 0 nor 1, ignored", headless);
        }
    }
    hooks.frames = read_count("VELMORA_FRAMES", frames, 0);
    if (sink && *sink) {
        hooks.sink = sink;
        hooks.sink_kind = ends_with_avi(hooks.sink) ? SinkKind::avi : SinkKind::tga_folder;
    }
    hooks.sink_every = read_count("VELMORA_SINK_EVERY", sink_every, 1);
    hooks.step_ms = read_count("VELMORA_STEP_MS", step_ms, 0);
    if (input) hooks.input = input;
    if (ini_lines) hooks.ini_lines = ini_lines;
    return hooks;
}

void run_hooks_read_environment() {
    run_hooks = run_hooks_parse(std::getenv("VELMORA_HEADLESS"), std::getenv("VELMORA_FRAMES"),
                                std::getenv("VELMORA_SINK"), std::getenv("VELMORA_SINK_EVERY"),
                                std::getenv("VELMORA_STEP_MS"), std::getenv("VELMORA_INPUT"),
                                std::getenv("VELMORA_INI_LINES"));
}
