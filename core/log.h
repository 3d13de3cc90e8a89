// Engine log: a ring of progress dots for the splash and window title, and the real text
// of every line on stderr and in "velmora.log". Any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Appends one entry: the next dot text goes to the dot list (and the title, until the
// windows are ready); the text itself goes to stderr and the log file.
void log_line(const char* text);
// Formats into 128 characters (longer output is cut at 127) and calls log_line.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// While one lives, the last line its thread logs is kept in `last`, so that a loader can name a
// decoder's reason in its own failure line. The innermost one of a thread takes the lines.
class LogLastLine {
public:
    LogLastLine();
    ~LogLastLine();
    LogLastLine(const LogLastLine&) = delete;
    LogLastLine& operator=(const LogLastLine&) = delete;
    std::string last;

private:
    LogLastLine* outer;
};
// `text` with every byte outside printable ASCII written as \xNN, for names from outside input
// that go into a log line.
std::string log_printable(std::string_view text);
// A line that could come every frame (a volume, a missing name): the first of a run of equal
// texts is logged, the repeats are only counted, and when a different text comes (or
// log_repeat_flush is called) "(last line repeated %u times)" is logged before it. One
// record per kind of line; any thread (the record has its own lock).
struct LogRepeat {
    std::mutex lock;
    std::string last;        // the text logged last through this record
    uint32_t repeats = 0;    // equal texts since, not logged
    bool any = false;        // a text was logged
};
void log_line_repeated(LogRepeat& record, const char* text);
void log_repeat_flush(LogRepeat& record);

// Lines whose writing has finished since start: a count that moves while logging does not
// hang (no lock).
uint64_t log_lines_written();
// One last line of a run that ends at once, written without the log's lock and without waiting:
// to the log file, and to stderr when it takes the line at once.
void log_line_at_end(const char* text);

// The start banner, seven lines.
void log_banner();

// Opens (replacing) the log file; until then lines go to stderr only.
void log_open_file(const char* path);
void log_close_file();
// Where the dot text is shown as the main window's title (null: nowhere). The application
// sets it while its windows are being set up and clears it once they are ready.
void log_set_title_sink(void (*sink)(const char* title));

// The newest `count` dot-list entries, oldest first (the splash shows 18).
std::vector<std::string> log_recent(size_t count);
size_t log_count();  // entries appended since start (the list keeps the newest 4096)
// Empties the dot list and restarts the dot ring (tests only).
void log_reset_for_test();
// The last `count` real texts, oldest first (tests and the error report read them).
std::vector<std::string> log_recent_text(size_t count);
