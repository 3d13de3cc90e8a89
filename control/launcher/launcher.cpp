// The launcher's preset banks, the pending preset and dropped state scripts.
#include "control/launcher/launcher.h"

#include <climits>
#include <mutex>
#include <vector>

#include "control/commands.h"
#include "core/dirlist.h"
#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/tga.h"
#include "platform/file_open.h"
#include "platform/paths.h"

// Keeps saved state scripts in a fixed table and passes one at a time to the record layer.
// Launches by place or by name copy an entry's text into launcher_pending with a due time, and
// dropped files replace that text through a queue. launcher_pass, run from the record pass,
// empties the queue and schedules the pending text once its time has come. Only the drop queue is
// shared between threads, under drop_lock; the table and the pending preset have no lock and
// belong to the core thread.
LauncherBank launcher_banks[LAUNCHER_BANKS];
LauncherPending launcher_pending{};

namespace {
// The UI thread's dropped state scripts, waiting for the core thread.
std::mutex drop_lock;
// Holds paths only; the files are read later, in take_drops.
std::vector<std::string> drop_queue;  // under drop_lock

bool in_table(int32_t bank, int32_t index) {
    return bank >= 0 && bank < LAUNCHER_BANKS && index >= 0 && index < LAUNCHER_BANK_SIZE;
}

// Null outside the table, so the functions below need only one check for bank and index together.
LauncherEntry* entry_at(int32_t bank, int32_t index) {
    return in_table(bank, index) ? &launcher_banks[bank].entries[index] : nullptr;
}

// Walks the used entries of the preset banks in bank and index order until `visit` says stop.
template <typename Visit>
bool walk(Visit visit) {
    for (int32_t b = 0; b < LAUNCHER_BANKS; ++b) {
        // Banks of another kind are passed over in every search, count and store.
        if (launcher_banks[b].kind != 0) continue;
        // Empty entries are visited too: visitors test `used` themselves, and launcher_add_preset
        // depends on this to find a free place.
        for (int32_t i = 0; i < LAUNCHER_BANK_SIZE; ++i)
            if (visit(launcher_banks[b].entries[i], b, i)) return true;
    }
    return false;
}

void release_thumb(Picture& thumb) {
    // Clearing the picture after the free makes a second release harmless.
    if (thumb.pixels) free_picture(thumb);
    thumb = Picture{};
}

// The note of a state script: the third field of its first line that holds "midi_note"
// (the engine value line a snapshot writes), 255 without one.
uint8_t preset_note(const std::string& text) {
    std::string line;
    // The search takes the first line that contains the word.
    if (!text_find_line(text, "midi_note", line, nullptr, nullptr)) return LAUNCHER_NO_NOTE;
    // Fields count from 0, so 2 is the third.
    std::string field = csv_field(line, 2, ',', true);
    if (field.size() > 31) field.resize(31);
    // The limits are those of uint8_t, so the cast loses nothing.
    return static_cast<uint8_t>(atoi_clamped(field, 0, 255));
}

// A whole file from anywhere on disk (a dropped file); nullopt when it cannot be read.
std::optional<std::string> read_any_file(const std::string& path, std::string& reason) {
    std::string text;
    FileOpenError why;
    if (!file_read_whole(path.c_str(), text, INT32_MAX - 1, &why)) {
        file_report_read_refusal(path.c_str(), why);
        reason = file_open_error_words(why);
        return std::nullopt;
    }
    // The text ends at its first zero byte, as a loaded file's text does.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

void take_drops() {
    std::vector<std::string> drops;
    {
        std::lock_guard<std::mutex> lock(drop_lock);
        // Swapping empties the queue in one short step, so the UI thread does not wait on the lock
        // while files are read.
        drops.swap(drop_queue);
    }
    // Each drop overwrites the pending text, so of several files dropped between two passes only
    // the last one plays.
    for (const std::string& path : drops) {
        std::string reason;
        std::optional<std::string> text = read_any_file(path, reason);
        if (!text) log_printf("FILEREAD ERROR: %s: %s", log_printable(path).c_str(), reason.c_str());
        log_printf("PRESET DROP %s", log_printable(path).c_str());
        // The due time stays: a drop plays at the time the last launch asked for.
        launcher_pending.text = std::move(text);
    }
}
}  // namespace

void launcher_clear() {
    for (LauncherBank& bank : launcher_banks) {
        bank.kind = 0;
        for (LauncherEntry& e : bank.entries) {
            // The pixels are freed first, because assigning an empty entry would lose the only
            // pointer to them.
            release_thumb(e.thumb);
            e = LauncherEntry{};
        }
    }
    launcher_pending = LauncherPending{};
    // Only the queue needs the lock, as the UI thread may be adding to it.
    std::lock_guard<std::mutex> lock(drop_lock);
    drop_queue.clear();
}

int launcher_add_preset(const char* path, uint8_t replace) {
    const std::string name = path ? path : "";
    // State snapshots write their files as data files on disk: read them where they lie.
    const std::string disk = "dat\\" + name;
    char* bytes = nullptr;
    const int32_t size = load_file(disk.c_str(), &bytes, true);
    if (size < 0 || !bytes) {
        log_printf("launcher add preset: error loading %s", log_printable(name).c_str());
        return 1;
    }
    // The string ends at the first zero byte, so the loaded buffer has to be zero-terminated.
    std::string text(bytes);
    free_file(bytes, size);

    LauncherEntry* target = nullptr;
    walk([&](LauncherEntry& e, int32_t, int32_t) {
        // Adding the same name twice without `replace` takes two entries; replacing changes the
        // first one of that name.
        if (replace ? (e.used && e.name == name) : !e.used) target = &e;
        return target != nullptr;
    });
    // Checked before the thumbnail is decoded, so this way out has no picture to free.
    if (!target) return 1;

    Picture thumb{};
    // "dat\Foo.crs" looks for "dat\foo.tga": the whole path is lowercased.
    const std::string thumb_name = path_lower(replace_extension(disk, ".tga"));
    if (tga_load(thumb_name.c_str(), 0, thumb) == 0)
        mem_counter += picture_bytes(thumb);  // the decoder counts nothing; free_picture takes it off
    else
        thumb = Picture{};
    // The old thumbnail goes even when the new one failed to load, so a picture never stays with a
    // script it does not show.
    release_thumb(target->thumb);
    // A replaced entry keeps its name and its mark; only text, note and thumbnail change.
    if (!replace) {
        target->used = 1;
        target->name = name;
    }
    target->text = std::move(text);
    // Read from the entry, because `text` has just been moved from.
    target->note = preset_note(target->text);
    // The entry now owns the pixels; the local copy must not be freed.
    target->thumb = thumb;
    return 0;
}

int launcher_find_note(uint8_t note, int32_t* bank, int32_t* index) {
    return walk([&](const LauncherEntry& e, int32_t b, int32_t i) {
        // The `used` test matters for note 0, since an empty entry's note is 0 too.
        if (!e.used || e.note != note) return false;
        *bank = b;
        *index = i;
        return true;
    })
               ? 0
               : 1;
}

void launcher_find_name(const char* text) {
    const std::string_view part = text ? text : "";
    walk([&](const LauncherEntry& e, int32_t, int32_t) {
        // Every name contains the empty string, so null or empty text picks the first used entry.
        // Without a match the pending preset stays as it was.
        if (!e.used || e.name.find(part) == std::string::npos) return false;
        launcher_pending.text = e.text;
        launcher_pending.due = time_now;
        return true;
    });
}

void launcher_entry_launch(int32_t bank, int32_t index, int32_t delay) {
    const LauncherEntry* e = entry_at(bank, index);
    if (!e || !e->used) return;
    launcher_pending.text = e->text;
    // At time 10000 a delay of 500 gives 10500. The sum is made unsigned because signed overflow
    // is undefined.
    launcher_pending.due =
        static_cast<int32_t>(static_cast<uint32_t>(time_now.load()) + static_cast<uint32_t>(delay));
}

int32_t launcher_count_marked() {
    int32_t n = 0;
    walk([&](const LauncherEntry& e, int32_t, int32_t) {
        if (e.used && e.marked) ++n;
        // Returning false throughout keeps the walk going over the whole table.
        return false;
    });
    return n;
}

int launcher_nth_marked(int32_t n, int32_t* bank, int32_t* index) {
    int32_t passed = 0;
    return walk([&](const LauncherEntry& e, int32_t b, int32_t i) {
        if (!e.used || !e.marked) return false;
        // For n = 2 the first two marked entries are passed and the third is taken; an n below 0
        // acts like 0.
        if (passed++ < n) return false;
        *bank = b;
        *index = i;
        return true;
    })
               ? 0
               : 1;
}

const char* launcher_entry_name(int32_t bank, int32_t index) {
    const LauncherEntry* e = entry_at(bank, index);
    // The pointer leads into the entry's own string and is invalid once launcher_clear has reset
    // the entry.
    return e && e->used ? e->name.c_str() : nullptr;
}

uint8_t launcher_entry_used(int32_t bank, int32_t index) {
    const LauncherEntry* e = entry_at(bank, index);
    return e ? e->used : 0;
}

uint8_t launcher_entry_marked(int32_t bank, int32_t index) {
    const LauncherEntry* e = entry_at(bank, index);
    return e ? e->marked : 0;
}

void launcher_entry_set_marked(int32_t bank, int32_t index, uint8_t value) {
    // The mark can be set on an unused entry as well, which is why counting and picking also test
    // `used`.
    if (LauncherEntry* e = entry_at(bank, index)) e->marked = value;
}

const Picture* launcher_entry_thumb(int32_t bank, int32_t index) {
    const LauncherEntry* e = entry_at(bank, index);
    return e ? &e->thumb : nullptr;
}

void launcher_preset_drop(const char* path) {
    if (!path || !has_extension(path, "crs")) return;
    std::lock_guard<std::mutex> lock(drop_lock);
    // The path is copied, so the caller's buffer may go away at once.
    drop_queue.emplace_back(path);
}

bool launcher_pass() {
    // Drops are taken first, so one whose due time has already passed plays in this same pass.
    take_drops();
    if (!launcher_pending.text || time_now < launcher_pending.due) return false;
    const std::string text = std::move(*launcher_pending.text);
    // Moving the string out leaves the optional filled, so without this reset the next pass would
    // schedule the leftover text.
    launcher_pending.text.reset();
    records_schedule_text(text, nullptr, nullptr);
    return true;
}

void presets_launch_note(uint8_t note) {
    int32_t bank = 0, index = 0;
    if (launcher_find_note(note, &bank, &index) == 0) engine_hooks.gui.presets_launch(bank, index);
}

void launcher_install_hooks() {
    ControlHooks& control = engine_hooks.control;
    control.launcher_clear = launcher_clear;
    control.launcher_count_marked = launcher_count_marked;
    control.launcher_nth_marked = launcher_nth_marked;
    control.preset_drop = launcher_preset_drop;
}
