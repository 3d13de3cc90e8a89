// Sound output and sound recording of the core thread.
#include "app/sound.h"

#include <string>

#include "core/ini.h"
#include "core/log.h"
#include "data/files.h"

std::atomic<uint8_t> sound_record_to_file{0};
AtomicFile sound_record_file;
AudioHandle sound_record_channel = 0;

namespace {
std::string record_name;  // the configured name of the open recording

void record_failed(const char* name) {
    log_printf("sound record: can't write dat\\%s: %s, recording stopped", name, atomic_reason(sound_record_file).c_str());
    atomic_abort(sound_record_file);
    note_save_failure();
}
}  // namespace

bool sound_record_callback(AudioHandle, const void* block, uint32_t length, void*) {
    if (!sound_record_to_file.load()) return true;
    const char* name = ini_get_str("sound_record");
    if (sound_record_file.fd == -1) {
        if (!data_save_new_open(sound_record_file, name, true)) {
            sound_record_to_file = 0;
            log_printf("sound record: can't create dat\\%s file", name);
            return false;
        }
        record_name = name;
        log_printf("sound recording into %s file", name);
    }
    // A recording the disk cannot take whole is not kept cut short.
    if (!atomic_write(sound_record_file, block, length)) {
        sound_record_to_file = 0;
        record_failed(name);
        return false;
    }
    return true;
}

void sound_record_finish() {
    if (sound_record_file.fd == -1) return;
    if (!data_save_new_commit(sound_record_file, record_name.c_str(), true)) record_failed(record_name.c_str());
}

bool sound_init(bool require_device) {
    if (ini_has("nosound")) return true;
    log_line("> bass < init");
    const int device = ini_has("sound_device") ? ini_get_int("sound_device") : AUDIO_DEVICE_DEFAULT;
    if (!audio_init(device, AUDIO_FREQUENCY, !require_device)) {
        // The reason stays in audio_last_error() for the caller's fatal message.
        log_line("bass error - can't init sound system");
        audio_free();
        return false;
    }
    // The null device stands in: the run goes on, its music and samples silent.
    if (device != AUDIO_DEVICE_NULL && audio_is_null_device()) {
        const std::string name = device == AUDIO_DEVICE_DEFAULT ? "the default sound device"
                                                                : "sound device " + std::to_string(device);
        // Whole, past log_printf's 128 characters: the reason is the system's own text.
        log_line(("sound: " + name + " can't be opened (" + audio_last_error() + "): playing without sound").c_str());
    }
    if (ini_has("sound_record_on")) {
        const int record_device = ini_has("sound_record_device") ? ini_get_int("sound_record_device") : 0;
        audio_record_init(record_device);
        sound_record_channel = audio_record_start(AUDIO_FREQUENCY, 1, sound_record_callback, nullptr);
        if (!sound_record_channel) {
            log_printf("bass error - can't init sound recording on device %d", record_device);
        }
        if (!ini_has("sound_record")) sound_record_to_file = 0;
    }
    return true;
}

void sound_shutdown() {
    if (!ini_has("nosound")) {
        audio_record_stop(sound_record_channel);
        audio_record_free();
        sound_record_channel = 0;
    }
    // Under "nosound" too: a sample the timeline plays starts a device lazily, and
    // its callback must stop before the channels' buffers go with the program's end.
    audio_free();
    sound_record_finish();
}
