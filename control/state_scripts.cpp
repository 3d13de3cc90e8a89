// State scripts and the scheduling commands: every line becomes a record event at the time
// its script's cursor reaches; the record player runs the due ones in the same pass.
#include <climits>
#include <optional>
#include <string>

#include "control/commands_local.h"
#include "control/timeline.h"
#include "core/dirlist.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "core/timing.h"
#include "data/files.h"
#include "gfx/shaders/glshaders.h"
#include "platform/crt_rand.h"
#include "platform/paths.h"

// Turns lines of text into record events with the help of a running time cursor. The readers split
// and lower-case their input and hand each command line to records_schedule_line, which moves the
// cursor when the line begins with a time and appends the command there. Lines of one run share
// that cursor, so a line without a time lands where the line before it did. insert_time_base is -1
// except while an "insert+" script is being scheduled; then it holds that event's time and shifts
// the script's time stamps. The command handlers either feed this path or move the show clock.
int32_t insert_time_base = -1;

namespace {
// The line readers trim and lower-case, so the end marker arrives as "eof".
bool is_end_marker(std::string_view line) { return line == "eof"; }
bool is_comment(std::string_view line) { return line.empty() || line[0] == '#' || line[0] == ';'; }

// Appends the command line `line` at `time`: its word is field `word_field` (from 0), its
// argument text what follows the comma behind that word.
void schedule_at(int32_t time, std::string_view line, int word_field) {
    // Example: "+500,insert,a.crs" with word_field 1 gives the word "insert" and the arguments
    // "a.crs"; "insert,a.crs" needs word_field 0.
    const std::string word = csv_field(line, word_field, ',', true);
    std::string_view args;
    if (text_after_comma(line, word_field + 1, args)) {
        const std::string text(args);
        records_append(time, word.c_str(), text.c_str(), 0);
    } else {
        records_append(time, word.c_str(), nullptr, 0);
    }
}

void insert_script(RecordEvent& event, bool plus) {
    const std::string name(event_args(event));
    // "insert" and "insert+" of one script are the same script, whatever its letters' case.
    const RecordChainLink link("insert," + path_lower(name), std::string(event.command) + "," + name);
    if (link.cut()) return;
    // Cleared before the load, so it is off even when the script can't be read; "insert+" leaves
    // it alone.
    if (!plus) glshader_state.glshader_on = 0;
    char* text = nullptr;
    const int32_t size = load_file(name.c_str(), &text, false);
    if (size < 0 || !text) {
        log_printf("script > can't insert %s", log_printable(name).c_str());
        return;
    }
    // With the event at 60000, a stamp of 2000 in the script lands at 62000. The base must be back
    // at -1 before anything else is scheduled, or foreign stamps would shift too.
    if (plus) insert_time_base = event.time;
    records_schedule_script(event.time, std::string_view(text, static_cast<size_t>(size)));
    if (plus) insert_time_base = -1;
    free_file(text, size);
}

// ';'-separated lines from `cursor`: an empty line or the end marker stops. Returns 0 when
// the end marker stopped it.
int schedule_list(int32_t& cursor, std::string_view text) {
    // An empty field ends the list, so in "a;;b" the b is not scheduled. The cursor belongs to the
    // caller and keeps the time the last line reached.
    for (int i = 0;; ++i) {
        std::string line = csv_field(text, i, ';', true);
        if (line.size() >= COMMAND_LINE_SIZE) line.resize(COMMAND_LINE_SIZE - 1);
        if (line.empty()) return 1;
        if (is_end_marker(line)) return 0;
        records_schedule_line(cursor, line);
    }
}
}  // namespace

void records_schedule_line(int32_t& cursor, std::string_view line) {
    const std::string text(line);
    // Tested before anything else: a refused line neither appends a record nor moves the cursor,
    // and the lines after it go on from the earlier time.
    if (const char* fault = records_line_time_fault(line)) {
        static LogRepeat skipped;
        log_line_repeated(skipped, ("Command line with a bad time (" + std::string(fault) + ") skipped: " +
                                    log_printable(text)).c_str());
        return;
    }
    // A stamp fills characters 0 to 11, so its comma is at index 12. The length test has to come
    // first to keep that index inside the line.
    if (line.size() > 12 && records_is_timestamp(text.c_str()) && line[12] == ',') {
        cursor = records_parse_timestamp(text.c_str());
        // Added in 64 bits and then clamped, because two large int32_t times could overflow.
        if (insert_time_base != -1) cursor = show_time_clamp(int64_t{cursor} + insert_time_base);
        schedule_at(cursor, line, 1);
        return;
    }
    if (!line.empty() && line[0] == '+') {
        const std::string offset = csv_first_field(line);
        // Relative to the cursor, which already includes any insert base, so the base is not added
        // again: from 62000, an offset of 500 gives 62500.
        cursor = show_time_clamp(int64_t{cursor} + records_define_lookup(offset.c_str() + 1));
        schedule_at(cursor, line, 1);
        return;
    }
    schedule_at(cursor, line, 0);
}

// The cursor is a copy here: the script's times advance inside the loop and the caller's time
// stays as it was.
void records_schedule_script(int32_t cursor, std::string_view text) {
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, COMMAND_LINE_SIZE, true)) {
        // Trimmed before the tests, since is_comment looks at the first character only and
        // is_end_marker compares the whole line.
        trim_lower(line);
        if (is_comment(line)) continue;
        if (is_end_marker(line)) break;
        records_schedule_line(cursor, line);
    }
}

void records_schedule_text(std::string_view text, void* user, TextLineTransform transform) {
    if (!transform) {
        records_schedule_script(time_now, text);
        return;
    }
    int32_t cursor = time_now;
    int32_t position = 0;
    std::string line, rewritten;
    while (read_text_line(text, position, line, COMMAND_LINE_SIZE, true)) {
        trim_lower(line);
        if (is_comment(line)) continue;
        if (is_end_marker(line)) break;
        rewritten.clear();
        transform(line, rewritten, user);
        // The rewritten text can bring new capitals, blanks and length, so it is trimmed and cut
        // again. An empty result drops the line. Comments and the end marker were judged on the
        // text before the rewrite.
        trim_lower(rewritten);
        if (rewritten.size() >= COMMAND_LINE_SIZE) rewritten.resize(COMMAND_LINE_SIZE - 1);
        if (!rewritten.empty()) records_schedule_line(cursor, rewritten);
    }
}

int text_find_line(std::string_view text, std::string_view word, std::string& out, void* user,
                   TextLineTransform transform) {
    int32_t position = 0;
    std::string line, rewritten;
    while (read_text_line(text, position, line, COMMAND_LINE_SIZE, true)) {
        trim_lower(line);
        // Comments and the end marker are searched like other lines. Without a transform the text
        // is lower case, so a word with capitals finds nothing. `out` is written only on a match.
        const std::string* searched = &line;
        if (transform) {
            rewritten.clear();
            transform(line, rewritten, user);
            searched = &rewritten;
        }
        if (searched->find(word) != std::string::npos) {
            out = *searched;
            return 1;
        }
    }
    return 0;
}

// Returns 0 only when the end marker was met. The comment test sees the whole text, so a leading
// '#' drops a complete ';' list as well.
int records_parse_line(int32_t* time, std::string& text, bool multi) {
    trim_lower(text);
    if (is_comment(text)) return 1;
    if (multi) return schedule_list(*time, text);
    if (is_end_marker(text)) return 0;
    if (text.size() >= COMMAND_LINE_SIZE) text.resize(COMMAND_LINE_SIZE - 1);
    records_schedule_line(*time, text);
    return 1;
}

void command_insert(RecordEvent& event) { insert_script(event, false); }
void command_insert_plus(RecordEvent& event) { insert_script(event, true); }

void command_insert_rand(RecordEvent& event) {
    const std::string folder(event_args(event));
    // Only folders inside the data folder: the name comes from scripts and records.
    if (!path_is_confined(folder)) {
        log_printf("WARNING (insert_rand) >> folder outside the data folder refused: %.80s", folder.c_str());
        return;
    }
    const std::string pattern = folder + "\\*.crs";
    const int count = count_dir_files(pattern, false);
    if (count <= 0) {
        log_printf("WARNING (insert_rand) >> no *.crs files here %s", folder.c_str());
        return;
    }
    // count is above 0 here, so the remainder is defined and lies in 0..count-1. The name lookup
    // must use the same pattern and flag as the count for n to mean the same set of files.
    const int n = crt_rand() % count;
    const std::optional<std::string> name = dir_file_name(pattern, n, false);
    if (!name) return;
    std::string path = folder + "\\" + *name;
    // The event only points at `path`, so that string must live until records_execute returns.
    RecordEvent insert{};
    insert.time = event.time;
    insert.command = const_cast<char*>("insert");
    insert.args = path.data();
    records_execute(insert);
}

void command_cmd(RecordEvent& event) {
    std::string text(event_args(event));
    trim_lower(text);
    if (is_comment(text)) return;
    // A command text can name itself again through a replacement pair.
    const RecordChainLink link("cmd," + text, "cmd," + text);
    if (link.cut()) return;
    int32_t cursor = time_now;
    schedule_list(cursor, text);
}

void command_goto(RecordEvent& event) {
    static LogRepeat refused;
    // An empty time would read as 0: one stray "goto" would take the show back to its start.
    if (trimmed_lower(event_args(event)).empty()) {
        log_line_repeated(refused, "goto without a time refused: it takes a time stamp, +n, -n or a number");
        return;
    }
    const std::optional<int32_t> to = command_time_argument("goto", event_args(event), event.time, true, refused);
    if (!to) return;
    const int32_t t = *to;
    // time_prev gets its earlier value back after the seek, whatever time_seek does to it.
    const int32_t previous = time_prev;
    time_seek(t);
    time_prev = previous;
    // From 10000, a goto 4000 unmarks the records from 4000 on so they can play again. A goto
    // 20000 marks those up to 19999 as played, which skips them but leaves a record at 20000 due.
    // The INT32_MIN test keeps t - 1 from overflowing.
    if (t < event.time)
        records_unmark_from(t);
    else if (t != INT32_MIN)
        records_mark_played_until(t - 1);
    timeline_music_follow(t);
}

void command_timeline_delete_up(RecordEvent& event) {
    static LogRepeat refused;
    // Without arguments the cut is at the event's own time; a refused time cuts nothing.
    const std::optional<int32_t> t =
        event.args ? command_time_argument("timeline_delete_up", event_args(event), event.time, false, refused)
                   : std::optional<int32_t>(event.time);
    if (t) records_cut_after(*t);
}

void command_define(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const std::string name = csv_first_field(args);
    // The table keeps names without their '$'.
    records_define_add(name.c_str() + (name.starts_with('$') ? 1 : 0), decimal_value(csv_second_field(args)));
}
