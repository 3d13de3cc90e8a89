// Fuzzes the scripted-input reader of the test runs (VELMORA_INPUT): the input is read as a
// script; a script it accepts must hold only lines in range, in frame order.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/run_input.h"

// Parses the bytes once, then checks the parser's promises on either outcome: a refusal must name
// a line, and an accepted script must keep each kind's limits. A broken promise traps, so the
// fuzzer reports it like a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<RunInputLine> lines;
    int32_t bad_line = 0;
    if (!run_input_parse(text, lines, bad_line)) {
        // Lines count from 1, so the initial 0 would show a refusal that named none.
        if (bad_line < 1) __builtin_trap();
        return 0;
    }
    int32_t frame = 0;
    for (const RunInputLine& line : lines) {
        // Equal frames are allowed: 5, 5, 7 passes, while 5, 4 traps.
        if (line.frame < frame || line.frame > RUN_INPUT_FRAME_MAX) __builtin_trap();
        frame = line.frame;
        switch (line.kind) {
            case RunInputKind::move:
            case RunInputKind::click:
            case RunInputKind::press:
            case RunInputKind::release:
                if (line.x < -RUN_INPUT_COORD_MAX || line.x > RUN_INPUT_COORD_MAX || line.y < -RUN_INPUT_COORD_MAX ||
                    line.y > RUN_INPUT_COORD_MAX)
                    __builtin_trap();
                break;
            case RunInputKind::wheel:
                // The wheel amount is held in x, and zero is refused.
                if (line.x == 0 || line.x < -RUN_INPUT_WHEEL_MAX || line.x > RUN_INPUT_WHEEL_MAX) __builtin_trap();
                break;
            case RunInputKind::text:
                if (line.text.empty()) __builtin_trap();
                // Printable ASCII only; bytes from 128 up fail whether char is signed or not.
                for (const char c : line.text)
                    if (c < 32 || c > 126) __builtin_trap();
                break;
            default:
                if (line.scancode <= 0) __builtin_trap();
                break;
        }
    }
    return 0;
}
