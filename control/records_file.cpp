// Record files: the text form of the record, read from the data pack and written to "dat/".
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "control/records.h"
#include "control/records_local.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"

namespace {
// Reads every line of `text` into the (already emptied) record; false when memory ran out.
bool read_record_text(std::string_view text) {
    // The time of the last line kept, in ms. A line without a stamp or offset takes it as it
    // stands, and a skipped line leaves it unchanged.
    int32_t running = 0;
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, RECORD_LINE_SIZE, true)) {
        line.resize(std::strlen(line.c_str()));  // a zero byte ends the line's text
        if (line == "eof") break;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;

        int32_t time = running;
        std::string_view part = line;
        // The length test comes before the look at the thirteenth character: a stamp fills exactly
        // 12, and only a comma right behind it makes the line a timed one.
        if (records_is_timestamp(line.c_str()) && line.size() > 12 && line[12] == ',') {
            if (const char* fault = records_timestamp_fault(line.c_str())) {
                log_printf("Record line with a bad time (%s) skipped: %s", fault, log_printable(line).c_str());
                continue;
            }
            time = records_parse_timestamp(line.c_str());
            part.remove_prefix(13);
        } else if (line[0] == '+') {
            const size_t comma = line.find(',');
            if (comma == std::string::npos) {
                log_printf("Record line without a command skipped: %s", line.c_str());
                continue;
            }
            const std::string offset = line.substr(0, comma);
            // The sign stays in the looked-up text, as records_define_lookup takes it off itself.
            // After a line at 1000, "+$gap,log" with $gap defined as 300 lands at 1300. The define
            // has to stand above the line that uses it, else the name reads as 0. The sum is made
            // in 64 bits so that it cannot overflow before the clamp.
            time = show_time_clamp(int64_t{running} + records_define_lookup(offset.c_str()));
            part.remove_prefix(comma + 1);
        }
        running = time;

        // Only the first comma splits, so the arguments keep their own. No comma gives null
        // arguments, while "log," gives an empty text; records_save writes the two back
        // differently.
        const size_t comma = part.find(',');
        const std::string command(part.substr(0, comma));
        std::string args;
        if (comma != std::string_view::npos) args.assign(part.substr(comma + 1));
        uint8_t played = 0;
        if (comma != std::string_view::npos && command == "$define") {
            const std::string name = csv_field(args, 0, ',', true);
            records_define_add(name.c_str(), decimal_value(csv_field(args, 1, ',', true)));
            // A define has done its work here. Marked as played, it is passed over by records_play
            // but stays in the list, so a save writes it out again.
            played = 1;
        }
        // Inserted at the end, events keep the order of the file even where a stamp goes back in
        // time.
        if (!records_insert(time, command.c_str(), comma != std::string_view::npos ? args.c_str() : nullptr, played,
                            1, true)) {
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
    // Lines read before memory ran out are already in the list; clearing keeps half a record from
    // being played.
    if (!read) records_clear();
    return read ? 1 : 0;
}

int records_load_text(const char* text) {
    records_clear();
    if (read_record_text(text)) return 1;
    records_clear();
    return 0;
}

void records_save(const char* name) {
    std::string chosen;
    const int fd = create_data_file(name, false, true, &chosen);
    if (fd < 0) {
        log_printf("error saving records to %s", name);
        return;
    }
    std::string text;
    char stamp[RECORD_TIMESTAMP_SIZE];
    for (const RecordEvent* e = &record_events_first; e != record_events_end; e = e->next) {
        // Offsets come out as absolute stamps: an event at 83456 ms is written as 00:01:23.456.
        records_format_timestamp(stamp, e->time);
        const size_t before = text.size();
        text.append(stamp).append(",").append(e->command);
        if (e->args) text.append(",").append(e->args);
        text.append("\r\n");
        // Never cut: a line that only a loaded or expanded text made too long is kept whole.
        if (text.size() - before > static_cast<size_t>(RECORD_LINE_SIZE - 1))
            log_printf("Record line over %d characters saved whole: %.40s", RECORD_LINE_SIZE - 1, text.c_str() + before);
    }
    text.append("EOF");
    const bool written = write_all(fd, text.data(), text.size());
    close(fd);
    if (!written) log_printf("error saving records to %s", chosen.c_str());
    // The file actually written, which a numbered name makes another than `name`.
    set_data_file_mode(chosen.c_str(), 0644);
}
