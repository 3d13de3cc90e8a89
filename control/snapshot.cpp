// State snapshots: the engine state written as a state script, with a 40 x 40 thumbnail.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "control/commands_local.h"
#include "control/launcher/launcher.h"
#include "control/launcher/launchpad.h"
#include "core/hooks.h"
#include "core/dirlist.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "data/files.h"
#include "data/tga.h"
#include "gfx/shaders/glshaders.h"
#include "gfx/resample.h"
#include "platform/paths.h"

namespace {
constexpr int32_t THUMB_SIZE = 40;

// The snapshot's text: lines of "prefix,rest" with CR LF.
struct SnapText {
    std::string text;
    std::string prefix;
    void line(const std::string& rest) { text += prefix + "," + rest + "\r\n"; }
};

void save_line(void* context, const char* line) { static_cast<SnapText*>(context)->line(line ? line : ""); }

void module_lines(SnapText& out) {
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        const SourceSlot& s = source_slots[slot];
        const int32_t module = s.module;
        out.prefix = std::string("source,") + s.row_name;
        const bool empty = module < 0 || module >= MODULE_COUNT;
        out.line(empty ? "<none>" : module_registry[static_cast<size_t>(module)].name);
        if (empty) continue;
        out.prefix = std::string("state,") + s.row_name;
        ModuleCall call;
        call.save_line = save_line;
        call.save_context = &out;
        slot_send(slot, MSG_SAVE, &call);
    }
}

void fader_lines(SnapText& out, const char* word, const char* name, const char* param,
                 const char (*names)[MIXER_NAME_SIZE], const char (*params)[MIXER_NAME_SIZE]) {
    const std::string w = word;
    out.prefix = w;
    out.line(name);
    out.prefix = w + "_param";
    out.line(param);
    if (!names) return;
    out.prefix = w + "_seq";
    for (int i = 0; i < MIXER_SEQ_COUNT; ++i) out.line(std::to_string(i) + "," + names[i]);
    out.prefix = w + "_param_seq";
    for (int i = 0; i < MIXER_SEQ_COUNT; ++i) out.line(std::to_string(i) + "," + params[i]);
}

std::string snapshot_text() {
    SnapText out;
    module_lines(out);
    const MixerState& m = mixer_state;
    fader_lines(out, "fader", m.fader, m.fader_param, m.fader_seq, m.fader_param_seq);
    fader_lines(out, "fader2", m.fader2, m.fader2_param, m.fader2_seq, m.fader2_param_seq);
    fader_lines(out, "fader3", m.fader3, m.fader3_param, nullptr, nullptr);
    out.prefix = "blur";
    out.line(m.blur_name);
    out.prefix = "blur_seq";
    for (int i = 0; i < MIXER_SEQ_COUNT; ++i) out.line(std::to_string(i) + "," + m.blur_seq[i]);
    const InputEvent& e = input_event;
    out.prefix = "mouse_position";
    out.line(std::to_string(e.pointer_x) + "," + std::to_string(e.pointer_y));
    out.prefix = "mouse_buttons";
    out.line(std::to_string(e.button0) + "," + std::to_string(e.button1));
    out.prefix = "mouse_wheel";
    out.line(std::to_string(e.wheel));
    out.prefix = "mouse_wheel_button";
    out.line(e.button2 ? "1" : "0");
    out.prefix = "value";
    for (const EngineValue* v = engine_values; v->name; ++v) {
        std::string value;
        if (v->print)
            v->print(*v->value, value);
        else
            value = std::to_string(*v->value);
        out.line(std::string(v->name) + "," + value);
    }
    if (glshader_state.glshader_on) {
        out.prefix = "shader";
        ModuleCall call;
        call.save_line = save_line;
        call.save_context = &out;
        glshaders_write_settings(call);
    }
    out.prefix = "engine";
    out.line("master_last," + std::to_string(engine_options.master_last_on));
    out.line("master_with_fx," + std::to_string(engine_options.master_with_fx_on));
    for (int channel = 0; channel < SOURCE_SLOT_COUNT; ++channel) {
        out.prefix = std::string("posteffect,") + source_slots[channel].row_name;
        ModuleCall call;
        call.save_line = save_line;
        call.save_context = &out;
        pe_send(channel, MSG_SAVE, &call);
    }
    return out.text;
}

// The centre square of the frame scaled to 40 x 40, as a TGA's bytes; false without a frame.
bool thumbnail_bytes(const uint32_t* frame, std::vector<uint8_t>& bytes) {
    if (!frame || screen_width < 1 || screen_height < 1) return false;
    std::vector<uint32_t> thumb(static_cast<size_t>(THUMB_SIZE) * THUMB_SIZE);
    const int32_t left = screen_width > screen_height ? (screen_width - screen_height) / 2 : 0;
    const int32_t width = screen_width - 2 * left;
    resample_bilinear(thumb.data(), THUMB_SIZE, THUMB_SIZE, frame + left, width, screen_height, screen_width);
    return tga_encode(bytes, thumb.data(), THUMB_SIZE, THUMB_SIZE, 2);
}

std::string disk_leaf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The state's picture, made beside the state in the folder the state's open checked, so that a
// folder swapped for a link meanwhile never parts the two. An update replaces the state's
// picture; a new state's picture only takes its free name (the state took its number with it),
// so that a file planted there meanwhile is never written through. The failure is said with
// `name` (the data name) once the state's own line is out.
struct Thumbnail {
    AtomicFile file;
    bool made = false;  // the bytes are in the temporary file
};

void thumbnail_open(Thumbnail& thumb, const uint32_t* frame, const AtomicFile& state, bool update) {
    std::vector<uint8_t> bytes;
    thumb.made = thumbnail_bytes(frame, bytes) &&
                 atomic_open_beside(thumb.file, state, disk_leaf(replace_extension(state.target, ".tga")),
                                    update, 0666) &&
                 atomic_write(thumb.file, bytes.data(), bytes.size());
    if (!thumb.made) atomic_abort(thumb.file);
}

// Gives the picture the name of the committed state `state`: false (logged) when it cannot.
bool thumbnail_commit(Thumbnail& thumb, const AtomicFile& state, const std::string& name, bool update) {
    const std::string path = replace_extension(state.target, ".tga");
    if (thumb.made && (update ? atomic_commit(thumb.file) : atomic_commit_new(thumb.file, path))) return true;
    atomic_abort(thumb.file);
    const int error = thumb.file.error;
    std::string line = "ERROR (state_snap) >> can't write " + log_printable(name);
    if (error != 0)
        line += ": " +
                (error == EEXIST ? std::string("the name was taken meanwhile") : atomic_reason(thumb.file));
    log_line(line.c_str());
    return false;
}
}  // namespace

int state_snap(const uint32_t* frame, const char* name) {
    const bool update = name != nullptr;
    std::string file;
    if (update) {
        file = name;
    } else {
        std::string folder = engine_folders.state_dir.empty() ? "state" : engine_folders.state_dir;
        // A folder written with its separator ("state.tesbrak\\") gets no second one.
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        file = folder + "velm-" + timestamp_text() + ".crs";
    }
    // The state reaches its name only whole: a failed save leaves the earlier file as it was.
    // A new state never replaces one: a second save within the second of its time stamp, or a
    // name whose picture's name is taken, takes the next numbered name, its picture that one too.
    // A state folder that the configuration names but nobody made yet is made by the new
    // state's open, so the first save of a fresh run folder lands; one that cannot be made is
    // said by the failing call. The folder is opened once, by the state's open: the picture is
    // made in that one.
    AtomicFile out;
    if (!(update ? data_save_open(out, file.c_str(), true) : data_save_open_making(out, file.c_str(), true, false))) {
        log_printf("ERROR (state_snap) >> can't create %s file: %s", file.c_str(), atomic_reason(out).c_str());
        note_save_failure();
        return 0;
    }
    const std::string text = snapshot_text();
    Thumbnail thumb;
    thumbnail_open(thumb, frame, out, update);
    std::string chosen = file;
    bool saved = atomic_write(out, text.data(), text.size());
    // The picture is tied to the state before the state's rename, so that a run killed between
    // the two renames leaves a pair the next start makes whole, or the earlier pair.
    if (saved && update) {
        if (thumb.made) (void)atomic_tie(thumb.file, out, out.target, thumb.file.target, true);
        saved = atomic_commit(out);
    } else if (saved) {
        saved = data_save_new_commit(out, file.c_str(), true, &chosen, ".tga", true,
                                     thumb.made ? &thumb.file : nullptr);
    }
    if (!saved) {
        atomic_abort(out);
        atomic_abort(thumb.file);
        log_printf("ERROR (state_snap) >> can't write %s: %s", file.c_str(), atomic_reason(out).c_str());
        note_save_failure();
        return 0;
    }
    file = chosen;
    log_printf("> STATE %s < %s", update ? "UPDATE" : "SAVE", file.c_str());
    if (!thumbnail_commit(thumb, out, replace_extension(file, ".tga"), update)) note_save_failure();
    // The written state becomes a preset: an update replaces its entry in place. Its records
    // cell comes first, so that cell and launcher entry take their places together.
    const std::string disk = "dat\\" + file;
    if (update) {
        launcher_records_reload(disk.c_str());
    } else {
        launcher_records_add(disk.c_str());
    }
    launcher_add_preset(file.c_str(), update ? 1 : 0);
    if (engine_options.gui_present) engine_hooks.gui.presets_gui_touch();
    return 1;
}

void state_snap_run(const char* name) { state_snap(frame_output, name); }

std::string screen_snap(const uint32_t* frame, int32_t width, int32_t height) {
    if (!frame || width <= 0 || height <= 0) return {};
    const std::string folder = engine_folders.snap_dir.empty() ? "snap" : engine_folders.snap_dir;
    std::string base = folder;
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    base += "velm-" + timestamp_text();
    const auto disk = [](std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    };
    std::string name = base + ".tga";
    std::vector<uint8_t> bytes;
    // A snapshot not saved is a failed save: a headless run ends with exit code 1.
    if (!tga_encode(bytes, frame, width, height, 2)) {
        log_printf("error saving %s", name.c_str());
        note_save_failure();
        return {};
    }
    // The folder is made on the first snapshot, every missing folder on its way too, so that a
    // fresh run folder takes one; a folder that cannot be made is said by the call that failed.
    // The file is made in the folder the making ended with, never by the folder's name again.
    const std::string disk_folder = path_to_disk(folder);
    int made_folder = -1;
    if (const int made = disk_folder.empty() ? 0 : atomic_make_folders(disk_folder, 0777, nullptr, &made_folder);
        made != 0) {
        log_line(("error saving " + log_printable(name) + ": " + atomic_error_reason(disk(name), made)).c_str());
        note_save_failure();
        return {};
    }
    // A second snapshot within the same second takes the next numbered name; the name is taken
    // in one step that never replaces a file.
    AtomicFile out;
    bool saved = (made_folder >= 0 ? atomic_open_in(out, made_folder, disk(name), false, 0666)
                                   : atomic_open_new(out, disk(name), 0666)) &&
                 atomic_write(out, bytes.data(), bytes.size());
    for (int n = 1; saved; ++n) {
        if (atomic_commit_new(out, disk(name))) break;
        if (out.error != EEXIST || n == 1000) {
            saved = false;
            break;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%03d", n);
        name = base + number + ".tga";
    }
    if (!saved) {
        atomic_abort(out);
        log_line(("error saving " + log_printable(name) + ": " + atomic_reason(out)).c_str());
        note_save_failure();
        return {};
    }
    log_printf("> SNAPSHOT < %s", name.c_str());
    return name;
}

void screen_snap_run() { screen_snap(frame_output, screen_width, screen_height); }
