// The setup screen's key handler, the relaunch, the save prompts with the configuration save,
// and the MIDI reconnect.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "control/midi/midi_input.h"
#include "core/gui_shared.h"
#include "core/ini.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"
#include "gui/setup/setup_local.h"
#include "platform/file_open.h"
#include "platform/instance.h"
#include "platform/process.h"

uint8_t setup_prompt = 0;
uint8_t setup_prompt_answer = 0;
int32_t setup_prompt_time = 0;
uint8_t setup_midi_reconnect = 0;
int32_t setup_page = 0;
SetupShell setup_shell;
uint8_t setup_relaunch_failed = 0;

namespace {
constexpr uint8_t VK_M = 77, VK_N = 78, VK_R = 82, VK_S = 83, VK_Y = 89;
constexpr uint8_t SCAN_ESCAPE = 1, SCAN_F1 = 59, SCAN_F5 = 63;
constexpr int32_t PROMPT_LAPSE_MS = 10000;
constexpr uint32_t ANIMATION_FRAME_MS = 200;

constexpr const char* prompt_texts[4] = {"", "    SAVE CONFIG & EXIT? ", "SAVE CONFIG & RUN VELM? ",
                                         " FORGET CHANGES & EXIT? "};
constexpr uint8_t status_colours[8] = {0x08, 0x0a, 0x0c, 0x0f, 0x01, 0x07, 0x04, 0x0f};
constexpr const char* answer_frames[14] = {"(  Y)", "( Y/)", "(Y/N)", "(/N )", "(N  )", "(   )", "(Y  )",
                                           "( / )", "(  N)", "(   )", "(Y/N)", "(   )", "(Y/N)", "(   )"};

char setup_status_buf[256];

// The reconnect's pauses: while time_now is before hold_until the status line does not advance
// the step that started the pause, so the window keeps drawing and answering meanwhile.
uint8_t reconnect_held_step = 0;
int32_t reconnect_hold_until = 0;


void start_prompt(uint8_t prompt) {
    setup_prompt_time = time_now.load();
    setup_prompt_answer = 0;
    setup_prompt = prompt;
}

void default_exec(const std::string& path, const std::vector<std::string>& words) {
    // The scripted input drove this screen; the started program gets none of it.
    process_exec(path, words, "VELMORA_INPUT");
}

// Replaces this process by the program with `words`; on failure logs it and marks the run failed.
void start_program(const std::vector<std::string>& words) {
    const std::string path = setup_shell.exe_path.empty() ? "/proc/self/exe" : setup_shell.exe_path;
    auto exec = setup_shell.exec ? setup_shell.exec : default_exec;
    // The started program opens the MIDI system itself: a client left open across the exec
    // stays on the JACK server as a stale connection of the new process.
    if (!setup_shell.exec) setup_midi_stop();
    exec(path, words);
    if (setup_shell.exec) return;  // a test's recorder: nothing was replaced
    log_printf("ERROR: can't start %s again: %s", log_printable(path).c_str(), std::strerror(errno));
    setup_relaunch_failed = 1;
}

// The configuration file as it stands: a plain file read whole (never a FIFO that would stop
// the screen). false when there is none.
bool read_configuration(const std::string& path, std::string& text) {
    FileOpenError quiet;  // the save says why it refuses
    return file_read_whole(path.c_str(), text, INI_FILE_MAX_BYTES, &quiet);
}

// Why the last save wrote nothing, shown on the status line until it lapses ("" after a save).
std::string refusal_text;
int32_t refusal_time = 0;

// A save that wrote nothing: `brief` goes on the status line, `why` (when the failure was not
// logged already) into the log with the way out.
bool refuse(const std::string& brief, const std::string& why) {
    if (!why.empty())
        log_printf("ERROR: config not saved: %s; save it under another name (velmora setup OTHER.ini)", why.c_str());
    std::string upper = "NOT SAVED: " + brief;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char line[32];
    std::snprintf(line, sizeof line, "%-29.29s", upper.c_str());
    refusal_text = std::string("#04#") + line;
    refusal_time = time_now.load();
    note_save_failure();
    return false;
}

// The old file's backup, made before the new one replaces it, in the folder the writer `out`
// checked: a second name of the old file (a hard link), or a copy of `old` where the file
// system gives none (when `old` is known). Whatever held the backup's name goes first: a link there is removed
// itself, never followed. The old file keeps its name throughout, so a failed commit leaves it
// in place. "" once the backup is kept (or there is no old file), else why not: the save is then
// refused, since the old file must never go unkept.
std::string keep_backup(AtomicFile& out, const std::string* old) {
    const std::string backup = out.target + ".bak";
    const char* step = "keep";
    const int error = atomic_keep_backup(out, backup, old, &step);
    if (error == 0) return {};
    return std::string("can't ") + step + " the backup " + log_printable(backup) + ": " + std::strerror(error);
}

// Writes the configuration into the atomic writer's own new file beside it (beside the file a
// link names, when it is one), keeps the old file as ".bak" and moves the new one into its
// place in one step, so a failed save leaves the old file as it was. Only a plain file the
// reader took (or no file) is replaced: a device, a pipe, a folder or a socket under the name,
// or a file the reader refused at the start, is left as it is with the reason on the status
// line. A file the tables were read from keeps every line they do not own.
bool save_configuration() {
    const std::string shown = setup_config_path();
    int loop = 0;
    const std::string path = atomic_resolve(shown, &loop);
    if (loop != 0) return refuse("a loop of links", log_printable(shown) + ": " + std::strerror(loop));
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return refuse(ini_file_kind(info.st_mode),
                      log_printable(shown) + " is " + ini_file_kind(info.st_mode) + ", not a plain file");
    const IniRefusal refused = ini_last_refusal();
    if (!refused.name.empty() && atomic_resolve(refused.name) == path) return refuse(refused.brief, refused.why);
    std::string old;
    const bool have_old = read_configuration(path, old);
    const std::string text = setup_config_text(have_old && ini_from_file() && !old.empty() ? &old : nullptr);
    AtomicFile out;
    if (!atomic_open_followed(out, path, 0600)) {
        log_printf("ERROR: can't create config file %s: %s", log_printable(shown).c_str(), atomic_reason(out).c_str());
        return refuse("can't write", "");
    }
    if (!atomic_write(out, text.data(), text.size())) {
        log_printf("ERROR: can't write config file %s, kept as it was: %s", log_printable(shown).c_str(),
                   atomic_reason(out).c_str());
        atomic_abort(out);
        return refuse("can't write", "");
    }
    const std::string no_backup = keep_backup(out, have_old ? &old : nullptr);
    if (!no_backup.empty()) {
        atomic_abort(out);
        return refuse("no backup", no_backup + "; the old file is kept as it was");
    }
    if (!atomic_commit(out)) {
        log_printf("ERROR: can't replace config file %s: %s", log_printable(shown).c_str(),
                   atomic_reason(out).c_str());
        return refuse("can't write", "");
    }
    refusal_text.clear();
    log_printf("> gui setup < config saved: %s", log_printable(shown).c_str());
    return true;
}

void carry_out_prompt() {
    if (setup_prompt_answer != 1) return;
    switch (setup_prompt) {
        // A save that wrote nothing keeps the screen, its reason on the status line.
        case 1:
            if (save_configuration()) app_state = 2;
            break;
        case 2:
            if (!save_configuration()) break;
            app_state = 2;
            instance_release();
            start_program(
                {setup_shell.config_file_name.empty() ? "velmora.ini" : setup_shell.config_file_name});
            break;
        case 3: app_state = 2; break;
        default: break;
    }
}

const char* reconnect_text() {
    const bool held = reconnect_held_step == setup_midi_reconnect && time_now.load() < reconnect_hold_until;
    if (!held) setup_midi_reconnect = static_cast<uint8_t>(setup_midi_reconnect + 1);
    if (setup_midi_reconnect < 10) return "#08#>RECONNECTING MIDI DEVICE(S)<";
    if (midi_in_open == 0) return "#04# !! NO MIDI DEVICE FOUND !!  ";
    const int32_t devices = setup_midi_device_count(0);
    std::snprintf(setup_status_buf, sizeof setup_status_buf, "     #01#%" PRId32 " MIDI DEVICE%s FOUND     ",
                  devices, devices == 1 ? "" : "S");
    return setup_status_buf;
}

const char* prompt_text(uint8_t shown) {
    if (shown == 0 || shown > 3) return "                             ";
    const uint32_t t = static_cast<uint32_t>(time_now.load());
    std::string out;
    char cell[16];
    const char* text = prompt_texts[shown];
    for (uint32_t i = 0; text[i]; ++i) {
        std::snprintf(cell, sizeof cell, "#%02x#%c", status_colours[(t + i) & 7], text[i]);
        out += cell;
    }
    const char* frame = answer_frames[(t / ANIMATION_FRAME_MS) % 14];
    for (uint32_t j = 0; frame[j]; ++j) {
        std::snprintf(cell, sizeof cell, "#%02x#~%d~", status_colours[(t + 24 + j) & 7],
                      static_cast<unsigned char>(frame[j]));
        out += cell;
    }
    std::snprintf(setup_status_buf, sizeof setup_status_buf, "%s", out.c_str());
    return setup_status_buf;
}
}  // namespace

std::string setup_config_path() {
    return setup_shell.config_file_name.empty() ? "velmora.ini" : setup_shell.config_file_name;
}

void setup_main_frame() {
    if (gui_event_kind != 1 || gui_capture != 0) return;
    const uint8_t key = gui_key_code;
    if (key == VK_RETURN || key == VK_SPACE) setup_relaunch();
    const bool ctrl = gui_key_ctrl != 0, alt = gui_key_alt != 0;
    if (alt && !ctrl) {
        if (gui_key_scan >= SCAN_F1 && gui_key_scan <= SCAN_F5) {
            const int32_t page = gui_key_scan - SCAN_F1;
            setup_show_page(page);
            setup_tabs_select(page);
        }
        return;
    }
    if (ctrl && !alt) {
        if (key == VK_R) start_prompt(2);
        if (key == VK_S) start_prompt(1);
        return;
    }
    if (ctrl || alt) return;
    if (setup_prompt != 0) {
        if (key == VK_Y) setup_prompt_answer = 1;
        if (key == VK_N || gui_key_scan == SCAN_ESCAPE) setup_prompt_answer = 2;
        return;
    }
    if (gui_key_scan == SCAN_ESCAPE) start_prompt(3);
    if (key == VK_M) setup_midi_reconnect = 1;
}

void setup_relaunch() {
    setup_prompt_answer = 0;
    setup_prompt = 3;
    app_state = 2;
    std::vector<std::string> words = {setup_opt_fullscreen ? "fs" : "win", setup_opt_hdr ? "hdr" : "fhd",
                                      setup_opt_fgpu ? "fgpu" : "sgpu"};
    // A screen opened for a named file starts the show with that file, not "velmora.ini".
    if (!setup_shell.config_file_name.empty()) words.insert(words.begin(), setup_shell.config_file_name);
    std::string said;
    for (const std::string& w : words) said += (said.empty() ? "" : " ") + log_printable(w);
    log_printf("> gui setup < relaunch: %s", said.c_str());
    // The new program must not find this one running.
    instance_release();
    if (setup_shell.hide_window) setup_shell.hide_window();
    start_program(words);
}

const char* setup_save_config(int32_t, uint8_t*) {
    setup_status_buf[0] = '\0';
    if (setup_midi_reconnect != 0) return reconnect_text();
    if (int64_t{time_now.load()} - setup_prompt_time > PROMPT_LAPSE_MS) setup_prompt = 0;
    uint8_t shown;
    if (app_state == 1) {
        start_prompt(3);
        shown = 3;
    } else if (setup_prompt_answer != 0) {
        carry_out_prompt();
        setup_prompt = 0;
        shown = 0;
    } else {
        shown = setup_prompt;
    }
    if (shown == 0 && !refusal_text.empty()) {
        if (int64_t{time_now.load()} - refusal_time <= PROMPT_LAPSE_MS) {
            std::snprintf(setup_status_buf, sizeof setup_status_buf, "%s", refusal_text.c_str());
            return setup_status_buf;
        }
        refusal_text.clear();
    }
    return prompt_text(shown);
}

void setup_midi_reconnect_tick(int32_t) {
    if (setup_midi_reconnect == reconnect_held_step) return;  // this step's work is done
    switch (setup_midi_reconnect) {
        case 5:
            // The inputs close; devices plugged in during the pause are found when they reopen.
            setup_midi_close();
            if (setup_page == 2 || setup_page == 3) setup_monitor_desc.pixel_countdown = gui_redraw_count;
            reconnect_held_step = 5;
            reconnect_hold_until = time_now.load() + 1000;
            break;
        case 6:
            setup_midi_reopen();
            setup_midi_names_reset();
            setup_device_choices_update();
            if (setup_page == 0 && setup_page_windows[0].visible) {
                gui_window_show(&setup_page_windows[0]);
                setup_page_redraw = 1;
                setup_frame_desc.pixel_countdown = 2 * gui_redraw_count;
            }
            if (setup_page == 2 || setup_page == 3) setup_monitor_desc.pixel_countdown = gui_redraw_count;
            reconnect_held_step = 6;
            break;
        case 15:
            reconnect_held_step = 15;
            reconnect_hold_until = time_now.load() + 2000;
            break;
        case 20:
            setup_midi_reconnect = 0;
            reconnect_held_step = 0;
            break;
        default: break;
    }
}

void setup_midi_names_reset() {
    for (int direction = 0; direction < 2; ++direction) {
        SetupMidiNames& names = direction == 0 ? setup_midi_in_extra : setup_midi_out_extra;
        names = SetupMidiNames{};
        if (setup_midi_device_count(direction) == 0) {
            names.extra[0] = "midi not found";
            names.count = 1;
        }
    }
}

void setup_frame_reset() {
    refusal_text.clear();
    refusal_time = 0;
    setup_prompt = setup_prompt_answer = setup_midi_reconnect = 0;
    setup_prompt_time = 0;
    setup_page = 0;
    setup_relaunch_failed = 0;
    setup_shell = SetupShell{};
    reconnect_held_step = 0;
    reconnect_hold_until = 0;
}
