// The show's music until the timeline and the music commands land: the timeline music in
// sample slot 7, started at the show's start time, and a music stream on request.
#include <cstdio>

#include "app/app.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/sample_player.h"
#include "platform/audio.h"
#include "platform/paths.h"

namespace {
bool timeline_music_loaded = false;
AudioHandle music_stream = 0;

void timeline_music_init() {
    timeline_music_loaded = false;
    if (!ini_has_value("timeline_music")) return;
    const char* file = ini_get_str("timeline_music");
    if (sample_open(SAMPLE_SLOT_TIMELINE, file) != 0) {
        log_printf("> timeline < error init sound file: %s", file);
        return;
    }
    timeline_music_loaded = true;
}

void timeline_music_start() {
    const int32_t start = ini_has("timeline_time") ? ini_get_int("timeline_time") : 0;
    time_seek(start);
    if (!timeline_music_loaded) return;
    sample_set_position(SAMPLE_SLOT_TIMELINE, start / 1000.0);
    sample_play(SAMPLE_SLOT_TIMELINE, 0);
}

void play_music_stream(const char* file) {
    if (music_stream) audio_stream_free(music_stream);
    music_stream = 0;
    if (!data_name_allowed(file)) {
        log_printf("> MUSIC < error replay %s", log_printable(file ? file : "").c_str());
        return;
    }
    music_stream = audio_stream_create_file(path_to_disk(file).c_str());
    if (!music_stream) {
        log_printf("> MUSIC < error replay %s", file);
        return;
    }
    audio_channel_set_seconds(music_stream, time_now.load() / 1000.0);
    audio_channel_set_loop(music_stream, ini_has("music_loop") != 0);
    audio_channel_play(music_stream, false);
    music_kind = 0;
    log_printf("> MUSIC < playing stream %s", file);
}
}  // namespace

void app_install_music_hooks() {
    engine_hooks.control.timeline_init = timeline_music_init;
    engine_hooks.control.timeline_start = timeline_music_start;
    engine_hooks.control.music_play_stream = play_music_stream;
}
