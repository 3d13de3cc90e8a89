// Scripted input for test runs: the script's reader and its per-frame injection.
#include "app/run_input.h"

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "core/text_lines.h"
#include "platform/file_open.h"
#include "platform/keymap.h"
#include "platform/window.h"

namespace {
// How long a frame waits for the pump to take its events: the pump passes every 5 ms.
constexpr int SYNC_WAIT_MS = 2000;

std::vector<RunInputLine> script;  // in frame order
size_t next_line = 0;              // the first line not queued yet

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next blank-separated word of `s`, taken off its front.
std::string_view take_word(std::string_view& s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    size_t n = 0;
    while (n < s.size() && !is_blank(s[n])) ++n;
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// A decimal number, negative only when `negative_ok`, of magnitude at most `max`.
bool number(std::string_view word, bool negative_ok, int32_t max, int32_t& out) {
    bool negative = false;
    if (negative_ok && !word.empty() && word.front() == '-') {
        negative = true;
        word.remove_prefix(1);
    }
    if (word.empty()) return false;
    int64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > max) return false;
    }
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

bool key_name(std::string_view rest, int32_t& scancode) {
    const std::string name(trim(rest));
    int code = 0;
    KeyCode engine_code;
    // A key the engine has no code for would be passed over without a word: refuse it here.
    if (!keymap_scancode_from_name(name.c_str(), code) || !keymap_from_scancode(code, engine_code)) return false;
    scancode = code;
    return true;
}

bool typeable(std::string_view chars) {
    if (chars.empty()) return false;
    for (const char c : chars) {
        int scancode;
        bool shift;
        if (!keymap_scancode_of_char(c, scancode, shift)) return false;
    }
    return true;
}

void inject_key(uint32_t window, int32_t scancode, bool down) {
    PlatformEvent e;
    e.kind = PlatformEventKind::key;
    e.window = window;
    e.scancode = scancode;
    e.down = down ? 1 : 0;
    window_inject(e);
}

void inject_mouse(uint32_t window, PlatformEventKind kind, int32_t x, int32_t y) {
    PlatformEvent e;
    e.kind = kind;
    e.window = window;
    e.x = x;
    e.y = y;
    e.button = PLATFORM_BUTTON_LEFT;
    e.clicks = 1;
    window_inject(e);
}

void inject_line(const RunInputLine& line, uint32_t window) {
    switch (line.kind) {
        case RunInputKind::key:
            inject_key(window, line.scancode, true);
            inject_key(window, line.scancode, false);
            break;
        case RunInputKind::down: inject_key(window, line.scancode, true); break;
        case RunInputKind::up: inject_key(window, line.scancode, false); break;
        case RunInputKind::move: inject_mouse(window, PlatformEventKind::mouse_move, line.x, line.y); break;
        case RunInputKind::click:
            inject_mouse(window, PlatformEventKind::mouse_move, line.x, line.y);
            inject_mouse(window, PlatformEventKind::mouse_down, line.x, line.y);
            inject_mouse(window, PlatformEventKind::mouse_up, line.x, line.y);
            break;
        case RunInputKind::press:
            inject_mouse(window, PlatformEventKind::mouse_move, line.x, line.y);
            inject_mouse(window, PlatformEventKind::mouse_down, line.x, line.y);
            break;
        case RunInputKind::release:
            inject_mouse(window, PlatformEventKind::mouse_move, line.x, line.y);
            inject_mouse(window, PlatformEventKind::mouse_up, line.x, line.y);
            break;
        case RunInputKind::wheel: {
            PlatformEvent e;
            e.kind = PlatformEventKind::wheel;
            e.window = window;
            e.wheel = line.x * 120;
            window_inject(e);
            break;
        }
        case RunInputKind::text:
            for (const char c : line.text) {
                int scancode = 0;
                bool shift = false;
                if (!keymap_scancode_of_char(c, scancode, shift)) continue;  // the reader let none through
                if (shift) inject_key(window, KEYMAP_LEFT_SHIFT, true);
                inject_key(window, scancode, true);
                inject_key(window, scancode, false);
                if (shift) inject_key(window, KEYMAP_LEFT_SHIFT, false);
            }
            break;
    }
}
}  // namespace

bool run_input_parse_line(std::string_view line, RunInputLine& out) {
    RunInputLine parsed;
    std::string_view rest = line;
    if (!number(take_word(rest), false, RUN_INPUT_FRAME_MAX, parsed.frame)) return false;
    const std::string_view word = take_word(rest);
    if (word == "key" || word == "down" || word == "up") {
        parsed.kind = word == "key" ? RunInputKind::key : word == "down" ? RunInputKind::down : RunInputKind::up;
        if (!key_name(rest, parsed.scancode)) return false;
    } else if (word == "move" || word == "click" || word == "press" || word == "release") {
        parsed.kind = word == "move"    ? RunInputKind::move
                      : word == "click" ? RunInputKind::click
                      : word == "press" ? RunInputKind::press
                                        : RunInputKind::release;
        if (!number(take_word(rest), true, RUN_INPUT_COORD_MAX, parsed.x) ||
            !number(take_word(rest), true, RUN_INPUT_COORD_MAX, parsed.y) || !trim(rest).empty())
            return false;
    } else if (word == "wheel") {
        parsed.kind = RunInputKind::wheel;
        if (!number(take_word(rest), true, RUN_INPUT_WHEEL_MAX, parsed.x) || parsed.x == 0 || !trim(rest).empty())
            return false;
    } else if (word == "text") {
        parsed.kind = RunInputKind::text;
        // One blank ends the word; every character after it is typed, blanks included.
        if (rest.empty() || !is_blank(rest.front())) return false;
        rest.remove_prefix(1);
        if (!typeable(rest)) return false;
        parsed.text = std::string(rest);
    } else {
        return false;
    }
    out = std::move(parsed);
    return true;
}

bool run_input_parse(std::string_view text, std::vector<RunInputLine>& lines, int32_t& bad_line) {
    std::vector<RunInputLine> parsed;
    const bool read = text_lines_each(text, [&](std::string_view line, int32_t number_of_line) {
        if (trim(line).empty()) return true;
        RunInputLine one;
        if (!run_input_parse_line(line, one)) {
            bad_line = number_of_line;
            return false;
        }
        parsed.push_back(std::move(one));
        return true;
    });
    if (!read) return false;
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const RunInputLine& a, const RunInputLine& b) { return a.frame < b.frame; });
    lines = std::move(parsed);
    return true;
}

bool run_input_load(const std::string& path) {
    run_input_reset();
    // Read through stdio: a folder opens but fails its first read, which must not pass as an
    // empty script.
    std::string text;
    bool read = false;
    if (std::FILE* file = file_read_stream(path.c_str())) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
        read = !std::ferror(file);
        std::fclose(file);
    }
    if (!read) {
        log_line(("run hooks: VELMORA_INPUT file \"" + log_printable(path) + "\" can't be read").c_str());
        return false;
    }
    std::vector<RunInputLine> lines;
    int32_t bad_line = 0;
    if (!run_input_parse(text, lines, bad_line)) {
        std::string_view line = text;
        for (int32_t n = 1; n < bad_line; ++n) line.remove_prefix(line.find('\n') + 1);
        line = line.substr(0, std::min(line.find('\n'), size_t{80}));
        log_line(("run hooks: VELMORA_INPUT \"" + log_printable(path) + "\" line " + std::to_string(bad_line) +
                  " can't be read: \"" + log_printable(line) + "\"")
                     .c_str());
        return false;
    }
    script = std::move(lines);
    return true;
}

void run_input_frame(int32_t frame, uint32_t window) {
    if (next_line >= script.size() || script[next_line].frame > frame) return;
    while (next_line < script.size() && script[next_line].frame <= frame) inject_line(script[next_line++], window);
    if (!window_inject_sync(SYNC_WAIT_MS))
        log_printf("run hooks: the scripted input of frame %d was not taken within %d ms", frame, SYNC_WAIT_MS);
}

void run_input_reset() {
    script.clear();
    next_line = 0;
}
