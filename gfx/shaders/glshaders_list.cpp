// Output shader table: the list file, selection, parameters and the settings lines.
#include <atomic>
#include <cstdio>
#include <string>

#include "core/confman.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/text.h"
#include "data/confman_files.h"
#include "data/files.h"
#include "gfx/shaders/glshaders.h"

// Fills a table of shader rows from a list file and keeps one shared state record with the current
// row, its live parameters and the mix settings. A row's index is also its index in gl_programs,
// so glshaders_load_list passes it to glshaders_build with the shader text. Selecting a row copies
// its parameters into the state, where the renderer reads them, and glshaders_store_params copies
// them back. Settings lines set the same state through glshaders_parse_line and are produced from
// it by glshaders_write_lines.
GlShader glshader_table[GLSHADER_ROWS];
GlShaderState glshader_state;

namespace {
ConfmanDesc glshader_list{"SHADERS", GLSHADER_FOLDER, "list.txt", nullptr, GLSHADER_ROWS};

// One list record, as the field table fills it.
struct GlShaderRecord {
    char key = 0;
    std::string file;
    int32_t param[4] = {};
};

// Puts back the defaults before a list is read. Level 255 makes mix_result copy the shader's
// picture outright instead of blending it. The capture buffer pointer is only dropped here, not
// freed.
void reset_state() {
    GlShaderState& s = glshader_state;
    s.glshader_on = 0;
    s.count = 0;
    s.current = 0;
    s.mix_level = 255;
    s.mix_point = s.mix_fader = s.mix_gen = s.mix_dir = s.selected = 0;
    s.mouse_x = screen_width >> 1;
    s.mouse_y = screen_height >> 2;
    for (int32_t& p : s.param) p = 0;
    s.capture_buffer = nullptr;
    s.capture_request.store(0);
    s.capture_done.store(0);
}

bool row_valid(int row) {
    return row >= 0 && row < GLSHADER_ROWS;
}

// Reads a shader file whole; null when it can't be read.
char* read_shader(const std::string& path, int32_t& size) {
    char* text = nullptr;
    size = load_file(path.c_str(), &text, false);
    return size < 0 ? nullptr : text;
}

// Uses the same limits as the param columns of the list, so both sources of a parameter share one
// range.
int32_t clamp_param(std::string_view text) {
    return atoi_clamped(text, -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT);
}
}  // namespace

void glshaders_load_list() {
    reset_state();
    log_line("> glshaders < load");
    // Only the table is blanked here. The programs in gl_programs are deleted by
    // glshaders_pipeline_init, which glshaders_output_start runs first.
    for (GlShader& row : glshader_table) row = GlShader{};

    int32_t n = 0;
    if (confman_open(glshader_list)) {
        GlShaderRecord record;
        // The entries hold addresses inside record, so the loop assigns a fresh value to that one
        // object rather than declaring a new one on each pass.
        ConfmanField fields[] = {
            {CONFMAN_KEY, "key", &record.key, 0, 0, 0},
            {CONFMAN_TEXT, "file1", &record.file, 0, 0, GLSHADER_NAME_MAX + 1},
            {CONFMAN_INT, "param1", &record.param[0], -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT, 0},
            {CONFMAN_INT, "param2", &record.param[1], -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT, 0},
            {CONFMAN_INT, "param3", &record.param[2], -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT, 0},
            {CONFMAN_INT, "param4", &record.param[3], -GLSHADER_PARAM_LIMIT, GLSHADER_PARAM_LIMIT, 0},
            {CONFMAN_END, nullptr, {}, 0, 0, 0},
        };
        for (;;) {
            record = GlShaderRecord{};  // a record that stops early keeps these for its later columns
            if (!confman_read_line(glshader_list, fields)) break;
            if (n >= GLSHADER_ROWS) break;
            const std::string path = std::string(GLSHADER_FOLDER) + record.file;
            int32_t size = 0;
            char* text = read_shader(path, size);
            if (!text) {
                log_printf("error loading shader: %s", path.c_str());
                // n stays put, which keeps the rows dense: if the second of three files can't be
                // read, the third one lands in row 1.
                continue;
            }
            GlShader& row = glshader_table[n];
            // Set before the build because glshaders_build puts loaded back to 0 on failure. The
            // name must also be in place by then, since its error lines print it. A row that fails
            // to build still counts in n.
            row.loaded = 1;
            row.key = static_cast<uint8_t>(record.key);
            row.path = path;
            row.name = record.file;
            for (int i = 0; i < 4; ++i) row.params[i] = row.start_params[i] = record.param[i];
            glshaders_build(n, text);
            free_file(text, size);
            ++n;
        }
        confman_close(glshader_list);
    }
    glshader_state.count = n;
    glshaders_load_params();
}

// Builds the row again from its stored path and leaves its parameters alone. If the file can't be
// read, the earlier program stays in gl_programs, while loaded at 0 makes glshaders_select_by_key
// pass over the row.
void glshaders_reload(int row) {
    if (!row_valid(row)) return;
    GlShader& shader = glshader_table[row];
    int32_t size = 0;
    char* text = read_shader(shader.path, size);
    if (!text) {
        log_printf("error reloading shader: %s", shader.path.c_str());
        shader.loaded = 0;
        return;
    }
    shader.loaded = 1;
    glshaders_build(row, text);
    free_file(text, size);
}

// Overwrites the live parameters with the row's own, so edits to the previous row last only if
// glshaders_store_params ran before.
void glshaders_select(int row) {
    if (!row_valid(row)) return;
    glshader_state.current = row;
    glshader_state.selected = static_cast<uint8_t>(row);
    glshaders_load_params();
}

namespace {
// A single slot where -1 means no request; a newer request replaces one not yet taken.
std::atomic<int> select_requested{-1};
}

void glshaders_select_request(int row) {
    select_requested.store(row, std::memory_order_relaxed);
}

void glshaders_apply_request() {
    // Reading and clearing in one exchange means a request stored at the same moment is either
    // taken now or kept for the next call. Relaxed order is enough because the number itself is
    // all that is handed over.
    const int row = select_requested.exchange(-1, std::memory_order_relaxed);
    if (row >= 0) glshaders_select(row);
}

// With duplicate keys the first loaded row wins.
void glshaders_select_by_key(uint8_t key) {
    for (int row = 0; row < glshader_state.count; ++row)
        if (glshader_table[row].key == key && glshader_table[row].loaded) {
            glshaders_select(row);
            return;
        }
}

// The pointer refers to the row's own string, so it must not be kept across glshaders_load_list,
// which reassigns the rows.
const char* glshaders_name(int row) {
    return row_valid(row) ? glshader_table[row].name.c_str() : "";
}

void glshaders_load_params() {
    if (!row_valid(glshader_state.current)) return;
    for (int i = 0; i < 4; ++i) glshader_state.param[i] = glshader_table[glshader_state.current].params[i];
}

void glshaders_store_params() {
    if (!row_valid(glshader_state.current)) return;
    for (int i = 0; i < 4; ++i) glshader_table[glshader_state.current].params[i] = glshader_state.param[i];
}

void glshaders_reset_params() {
    if (!row_valid(glshader_state.current)) return;
    GlShader& row = glshader_table[glshader_state.current];
    // Both copies are written; with the row alone reset, the next glshaders_store_params would
    // bring the old values back.
    for (int i = 0; i < 4; ++i) row.params[i] = glshader_state.param[i] = row.start_params[i];
}

// The name line has to come before the param lines, because selecting a row replaces all four live
// parameters. Unknown keys are ignored.
void glshaders_parse_line(std::string_view line) {
    GlShaderState& s = glshader_state;
    const std::string key = csv_first_field(line);
    const std::string value = csv_second_field(line);
    if (key == "name") {
        for (int row = 0; row < s.count; ++row) {
            if (glshader_table[row].name != value) continue;
            // A shader whose program did not build stays off.
            if (gl_programs[row]) {
                glshaders_select(row);
                s.glshader_on = 1;
            }
            return;
        }
    } else if (key == "mix_point") {
        parse_option_index(s.mix_point, value, GLSHADER_MIX_POINTS);
    } else if (key == "mix_level") {
        s.mix_level = atoi_clamped(value, 0, 255);
    } else if (key == "mix_fader") {
        parse_option_index(s.mix_fader, value, GLSHADER_MIX_MODES);
    } else if (key == "mix_dir") {
        // Any other word leaves the direction as it was.
        if (value == "up") s.mix_dir = 0;
        if (value == "down") s.mix_dir = 1;
    } else if (key == "mix_gen") {
        s.mix_gen = static_cast<uint8_t>(parse_gen_selector(value));
    } else if (key == "mouse_x") {
        s.mouse_x = atoi_clamped(value, 0, screen_width - 1);
        input_event.view_x[MOUSE_VIEW_TOOL] = s.mouse_x;
    } else if (key == "mouse_y") {
        s.mouse_y = atoi_clamped(value, 0, screen_height - 1);
        input_event.view_y[MOUSE_VIEW_TOOL] = s.mouse_y;
    } else if (key.size() == 6 && key.compare(0, 5, "param") == 0 && key[5] >= '1' && key[5] <= '4') {
        // The digit picks the slot: "param3" gives '3' - '1' = 2.
        s.param[key[5] - '1'] = clamp_param(value);
    }
}

// Writes name first, in the order glshaders_parse_line needs. The text passed to save lives in a
// reused buffer or a temporary, so the callback must use or copy it before returning.
void glshaders_write_lines(void (*save)(const char* line, void* user), void* user) {
    const GlShaderState& s = glshader_state;
    char line[400];
    auto put = [&](const char* format, auto value) {
        std::snprintf(line, sizeof line, format, value);
        save(line, user);
    };
    put("name,%s", glshaders_name(s.current));
    save(save_option_line("mix_point", s.mix_point, GLSHADER_MIX_POINTS).c_str(), user);
    put("mix_level,%d", s.mix_level);
    save(save_option_line("mix_fader", s.mix_fader, GLSHADER_MIX_MODES).c_str(), user);
    put("mix_dir,%s", s.mix_dir ? "down" : "up");
    // "0" reads back as generator 1; only "off" reads back as 0.
    if (s.mix_gen)
        put("mix_gen,%d", static_cast<int>(s.mix_gen));
    else
        save("mix_gen,off", user);
    put("mouse_x,%d", s.mouse_x);
    put("mouse_y,%d", s.mouse_y);
    put("param1,%d", s.param[0]);
    put("param2,%d", s.param[1]);
    put("param3,%d", s.param[2]);
    put("param4,%d", s.param[3]);
}

void glshaders_parse_setting(const ModuleCall& call) {
    if (call.param_line) glshaders_parse_line(call.param_line);
}

void glshaders_write_settings(const ModuleCall& call) {
    if (!call.save_line) return;
    // Carries the caller's callback and context through the single user pointer, as a lambda with
    // captures would not convert to a plain function pointer. It can live on the stack because the
    // lines are saved before glshaders_write_lines returns.
    struct Target {
        void (*save_line)(void*, const char*);
        void* context;
    } target{call.save_line, call.save_context};
    glshaders_write_lines(
        [](const char* line, void* user) {
            auto* t = static_cast<Target*>(user);
            // The two callback types take their arguments in opposite order, so they are swapped
            // here.
            t->save_line(t->context, line);
        },
        &target);
}
