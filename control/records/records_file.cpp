// Record files: the text form of the record, read from the data pack and written to "dat/".
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/atomic_file.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "platform/file_open.h"

namespace {
// Reads every line of `text` into the (already emptied) record; false when memory ran out.
bool read_record_text(std::string_view text) {
    int32_t running = 0;
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, RECORD_LINE_SIZE, true)) {
        line.resize(std::strlen(line.c_str()));  // a zero byte ends the line's text
        if (line == "eof") break;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;

        int32_t time = running;
        std::string_view part = line;
        if (const char* fault = records_line_time_fault(line)) {
            static LogRepeat skipped;
            log_line_repeated(skipped, ("Record line with a bad time (" + std::string(fault) +
                                        ") skipped: " + log_printable(line)).c_str());
            continue;
        }
        if (records_is_timestamp(line.c_str()) && line.size() > 12 && line[12] == ',') {
            time = records_parse_timestamp(line.c_str());
            part.remove_prefix(13);
        } else if (line[0] == '+') {
            const size_t comma = line.find(',');
            if (comma == std::string::npos) {
                log_printf("Record line without a command skipped: %s", line.c_str());
                continue;
            }
            const std::string offset = line.substr(0, comma);
            time = show_time_clamp(int64_t{running} + records_define_lookup(offset.c_str() + 1));
            part.remove_prefix(comma + 1);
        }
        running = time;

        const size_t comma = part.find(',');
        const std::string command(part.substr(0, comma));
        std::string args;
        if (comma != std::string_view::npos) args.assign(part.substr(comma + 1));
        uint8_t played = 0;
        if (comma != std::string_view::npos && command == "$define") {
            const std::string name = csv_field(args, 0, ',', true);
            records_define_add(name.c_str(), decimal_value(csv_field(args, 1, ',', true)));
            played = 1;
        }
        if (!records_insert(time, command.c_str(), comma != std::string_view::npos ? args.c_str() : nullptr, played,
                            1, true, {RECORD_SCHEDULED, 0})) {
            log_line("Record ALLOC ERROR - record file not read");
            return false;
        }
    }
    return true;
}
}  // namespace

int records_load(const char* name) {
    records_clear();
    char* buffer = nullptr;
    const int32_t size = load_file(name, &buffer, false);
    if (size < 0) return 0;
    const bool read = read_record_text(std::string_view(buffer, static_cast<size_t>(size)));
    free_file(buffer, size);
    if (!read) records_clear();
    return read ? 1 : 0;
}

int records_load_text(const char* text) {
    records_clear();
    if (read_record_text(text)) return 1;
    records_clear();
    return 0;
}

namespace {
// The text records_save writes, less its closing "EOF". Only the save at the end reports the
// overlong lines: the flushes would repeat it every time.
std::string record_text(bool report) {
    std::string text;
    char stamp[RECORD_TIMESTAMP_SIZE];
    for (const RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        records_format_timestamp(stamp, e->time);
        const size_t before = text.size();
        text.append(stamp).append(",").append(e->command);
        if (e->args) text.append(",").append(e->args);
        text.append("\r\n");
        // Never cut: a line that only a loaded or expanded text made too long is kept whole.
        if (report && text.size() - before > static_cast<size_t>(RECORD_LINE_SIZE - 1))
            log_printf("Record line over %d characters saved whole: %.40s", RECORD_LINE_SIZE - 1, text.c_str() + before);
    }
    return text;
}

// The session record on disk while the run goes on: what was played reaches the file as it
// grows, so a killed run keeps it. Written and read by the core thread only.
struct SessionRecord {
    std::string requested;  // the configured name ("" when there is none)
    std::string chosen;     // the name the file got ("" until it has one)
    std::string on_disk;    // the bytes the file holds
    int fd = -1;            // open for appending while on_disk is what it holds
    uint32_t last_ms = 0;   // clock of the last flush
    bool checked = false;   // the configuration was read
    bool failed = false;    // a write failed: logged once, the final save tries again
};
SessionRecord session;

void session_close() {
    if (session.fd >= 0) ::close(session.fd);
    session.fd = -1;
}

void session_failed(const std::string& name, const std::string& why) {
    if (session.failed) return;
    session.failed = true;
    log_line(("error saving records to " + log_printable(name) + ": " + why).c_str());
    note_save_failure();
}

// The log's line for the file the record goes to, and what stood at the name it was given when
// that one was taken.
void log_record_file(const std::string& requested, const std::string& chosen, const std::string& standing) {
    std::string line = "> RECORD < dat\\" + log_printable(chosen);
    if (chosen != requested)
        line += " (dat\\" + log_printable(requested) +
                " is taken: " + (standing.empty() ? "a file" : standing) + ")";
    log_line(line.c_str());
}

// Makes the file hold `text`: appended when it continues what the file holds, else written
// whole under a temporary name and renamed. The earlier content stays when a write fails. The
// file gets its mode and is kept open for the appends before it takes its name, so no call by
// name reaches what may be swapped in at the name afterwards. The first write takes the file's
// name as records_save does (a taken name moves on to a numbered one) in the one folder its
// open checked, so nothing of it lands elsewhere and no empty file holds the name before it.
bool session_write(const std::string& text, bool sync) {
    const bool append = session.fd >= 0 && text.compare(0, session.on_disk.size(), session.on_disk) == 0;
    if (append) {
        const bool ok = write_all(session.fd, text.data() + session.on_disk.size(), text.size() - session.on_disk.size()) &&
                        (!sync || ::fsync(session.fd) == 0);
        if (ok) {
            session.on_disk = text;
            return true;
        }
        const int error = errno;
        // No cut line stays at the end: the file goes back to its last whole text.
        if (::ftruncate(session.fd, static_cast<off_t>(session.on_disk.size())) != 0) session_close();
        session_failed(session.chosen, data_save_reason(session.chosen.c_str(), true, error));
        return false;
    }
    session_close();
    const bool first = session.chosen.empty();
    const std::string name = first ? session.requested : session.chosen;
    const std::string standing = first ? data_file_standing(name.c_str()) : std::string();
    AtomicFile out;
    int kept = -1;
    bool ok =
        (first ? data_save_new_open(out, name.c_str(), true) : data_save_open(out, name.c_str(), true)) &&
        atomic_set_mode(out, 0644) && atomic_write(out, text.data(), text.size());
    // The temporary file's own descriptor, at its end, is the one the appends go on with.
    if (ok) kept = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 0);
    std::string chosen = name;
    ok = ok && (first ? data_save_new_commit(out, name.c_str(), true, &chosen, nullptr, sync)
                      : atomic_commit(out, sync));
    if (!ok) {
        if (kept >= 0) ::close(kept);
        atomic_abort(out);
        session_failed(name, atomic_reason(out));
        return false;
    }
    if (first) {
        session.chosen = chosen;
        log_record_file(session.requested, chosen, standing);
    }
    // Appends go to the end whatever a cut after a failed write left of the offset.
    if (kept >= 0 && ::fcntl(kept, F_SETFL, ::fcntl(kept, F_GETFL) | O_APPEND) != 0) {
        ::close(kept);
        kept = -1;
    }
    session.on_disk = text;
    session.fd = kept;
    return true;
}
}  // namespace

void records_session_flush(uint32_t now_ms) {
    if (!session.checked) {
        session.checked = true;
        if (ini_has("record") && !ini_has("norecord")) session.requested = ini_get_str("record");
        session.last_ms = now_ms;
    }
    if (session.requested.empty() || now_ms - session.last_ms < RECORD_FLUSH_MS) return;
    session.last_ms = now_ms;
    if (record_events_end == &record_events_first && session.chosen.empty()) return;  // nothing to keep yet
    const std::string text = record_text(false);
    if (!session.chosen.empty() && text == session.on_disk) return;
    session_write(text, false);
}

// The run's record is done with: its file closed and the state back to the start.
static void session_end() {
    session_close();
    session = SessionRecord{};
}

void records_session_reset_for_test() { session_end(); }

void records_save(const char* name) {
    const std::string text = record_text(true) + "EOF";
    if (!session.chosen.empty() && session.requested == name) {
        // The file the run kept up to date gets its last lines and the end mark.
        session.failed = false;
        session_write(text, true);
        session_end();
        return;
    }
    // A new file that never replaces one: anything at the name (a file, the user's own link to
    // one, a link to nothing, a pipe, a folder) makes it taken, and the record takes the next
    // number. Its mode is the temporary file's before it has a name.
    const std::string standing = data_file_standing(name);
    std::string chosen;
    AtomicFile out;
    if (!data_save_new_open(out, name, true) || !atomic_set_mode(out, 0644) ||
        !atomic_write(out, text.data(), text.size()) || !data_save_new_commit(out, name, true, &chosen)) {
        atomic_abort(out);
        if (out.error == EINVAL)
            log_printf("error saving records to %s", name);
        else
            log_line(("error saving records to " + log_printable(name) + ": " + atomic_reason(out)).c_str());
        note_save_failure();
        return;
    }
    log_record_file(name, chosen, standing);
}
