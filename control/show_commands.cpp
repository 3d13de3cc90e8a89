// Music and show-control commands: the command music stream, log lines, snapshot requests,
// recording and quitting.
#include <string>

#include "control/commands_local.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/timing.h"
#include "data/files.h"
#include "platform/audio.h"
#include "platform/paths.h"

namespace {
AudioHandle music_stream = 0;

// The stream freed once: the handle is forgotten with it, so a later stop or a new stream
// never frees it a second time.
void release_stream() {
    if (!music_stream) return;
    audio_channel_stop(music_stream);
    if (music_kind == 0) audio_stream_free(music_stream);
    music_stream = 0;
}
}  // namespace

void music_play_stream(const char* file) {
    if (music_kind != -1) release_stream();
    // The name comes from scripts, records and the prompt: it must stay in the data folders.
    if (!data_name_allowed(file)) {
        log_printf("> MUSIC < error replay %s", log_printable(file ? file : "").c_str());
        return;
    }
    music_stream = audio_stream_create_file(path_to_disk(file).c_str());
    if (!music_stream) {
        log_printf("> MUSIC < error replay %s", log_printable(file).c_str());
        log_line(log_printable(audio_last_error()).c_str());
        return;
    }
    const float seconds = static_cast<float>(time_base.load()) / 1000.0f;
    const float bytes = seconds * static_cast<float>(AUDIO_BYTES_PER_SECOND);
    music_kind = 0;
    audio_channel_play(music_stream, true);
    // Whole sample frames: the single-precision product can land inside one.
    audio_channel_set_position(music_stream, bytes > 0.0f ? static_cast<uint64_t>(bytes) & ~uint64_t{3} : 0);
    if (ini_has("music_loop")) audio_channel_set_loop(music_stream, true);
    log_printf("> MUSIC < playing stream %s", file);
}

void music_stop_stream() {
    if (music_kind != -1) release_stream();
}

void command_music(RecordEvent& event) {
    const std::string file(event_args(event));
    music_play_stream(file.c_str());
}

void command_music_replay(RecordEvent& /*event*/) {
    if (music_stream) audio_channel_set_position(music_stream, 0);
}

void command_music_stop(RecordEvent& /*event*/) { music_stop_stream(); }

void command_log(RecordEvent& event) {
    // The text comes from a script: its control bytes must not reach the operator's terminal.
    log_line(log_printable(event_args(event)).c_str());
}

void command_time(RecordEvent& /*event*/) { log_line(timestamp_text().c_str()); }

void command_screen_snap(RecordEvent& /*event*/) {
    printscreen_request = 0;
    snap_ask(snap_screen_request);
    if (gui_shown) gui_snap_screen_flag = 1;
}

void command_state_snap(RecordEvent& /*event*/) { snap_ask(snap_state_request); }

void command_record(RecordEvent& /*event*/) {
    // Nothing writes AVI frames on this request, and fixed steps would pull the show clock
    // away from the music: the frame sink records instead.
    printscreen_request = 0;
    log_line("AVI recording is not available");
}

void command_end(RecordEvent& /*event*/) { app_state = 2; }
