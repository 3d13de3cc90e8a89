// Sound output and sound recording of the core thread.
#include "app/sound.h"

#include <unistd.h>

#include "core/ini.h"
#include "core/log.h"
#include "data/files.h"

std::atomic<uint8_t> sound_record_to_file{0};
int sound_record_file = -1;
AudioHandle sound_record_channel = 0;

bool sound_record_callback(AudioHandle, const void* block, uint32_t length, void*) {
    if (!sound_record_to_file.load()) return true;
    const char* name = ini_get_str("sound_record");
    if (sound_record_file == -1) {
        const int file = create_data_file(name, false, true);
        if (file == -1) {
            sound_record_to_file = 0;
            log_printf("sound record: can't create dat\\%s file", name);
            return false;
        }
        sound_record_file = file;
        log_printf("sound recording into %s file", name);
    }
    // A failed or short write loses that block only; recording goes on.
    [[maybe_unused]] const ssize_t wrote = write(sound_record_file, block, length);
    return true;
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
    if (sound_record_file != -1) {
        close(sound_record_file);
        sound_record_file = -1;
    }
}
