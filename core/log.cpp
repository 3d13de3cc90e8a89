// Log list, dot ring and the text log.
#include "core/log.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>

#include "core/ini.h"
#include "platform/file_open.h"

namespace {
constexpr const char* log_dots[] = {".", " .", "  .", "   .", "    .", "   .", "  .", " ."};
constexpr size_t LOG_DOT_COUNT = sizeof log_dots / sizeof log_dots[0];
constexpr size_t LOG_TEXT_KEEP = 256;   // real texts kept in memory for readers
// Dot entries kept: readers show the newest few; a list that grows for the whole run
// would eat memory in long runs that log every frame.
constexpr size_t LOG_LIST_KEEP = 4096;

std::mutex log_lock;
std::deque<std::string> log_list;   // the newest dot texts
size_t log_total = 0;               // entries appended since start
std::deque<std::string> log_texts;  // the newest real texts
size_t log_dot_index = 0;
bool log_failed = false;  // an allocation for the lists failed; guarded by log_lock
std::FILE* log_file = nullptr;
std::atomic<int> log_fd{-1};                  // log_file's descriptor, for log_line_at_end
std::atomic<uint64_t> log_lines_done{0};      // lines whose writing has finished
std::atomic<void (*)(const char*)> log_title_sink{nullptr};
std::atomic<int> log_enabled{-1};  // whether "log" is configured; read once, used by nothing else
}  // namespace

namespace {
thread_local LogLastLine* last_line_keeper = nullptr;
}  // namespace

LogLastLine::LogLastLine() : outer(last_line_keeper) { last_line_keeper = this; }
LogLastLine::~LogLastLine() { last_line_keeper = outer; }

void log_line(const char* text) {
    if (!text) text = "";
    if (LogLastLine* keeper = last_line_keeper) {
        try {
            keeper->last = text;
        } catch (...) {
            keeper->last.clear();
        }
    }
    if (log_enabled.load() == -1) log_enabled.store(ini_has("log"));
    std::lock_guard<std::mutex> hold(log_lock);
    // Once memory for the lists ran out they stay as they are; the text still reaches
    // stderr and the file, and no exception leaves a logging call.
    if (!log_failed) {
        try {
            const char* dots = log_dots[log_dot_index];
            log_list.emplace_back(dots);
            if (log_list.size() > LOG_LIST_KEEP) log_list.pop_front();
            ++log_total;
            log_texts.emplace_back(text);
            if (log_texts.size() > LOG_TEXT_KEEP) log_texts.pop_front();
            log_dot_index = (log_dot_index + 1) % LOG_DOT_COUNT;
            if (auto sink = log_title_sink.load()) sink(dots);
        } catch (const std::bad_alloc&) {
            log_failed = true;
        }
    }
#ifndef VELMORA_LOG_QUIET
    std::fprintf(stderr, "%s\n", text);
#endif
    if (log_file) {
        std::fprintf(log_file, "%s\n", text);
        std::fflush(log_file);
    }
    log_lines_done.fetch_add(1);
}

uint64_t log_lines_written() { return log_lines_done.load(); }

void log_line_at_end(const char* text) {
    // Neither the lock nor a wait: the thread that holds the lock may be the one that is stuck,
    // in a write to an error output nobody reads. Lines are flushed as they are written, so
    // the file's end is where this one goes.
    std::string line = std::string(text ? text : "") + "\n";
    const int fd = log_fd.load();
    if (fd >= 0) (void)!::write(fd, line.data(), line.size());
    // Only when the error output takes the line whole without waiting: a pipe that has room
    // for PIPE_BUF bytes takes up to that many in one piece.
    struct pollfd out = {STDERR_FILENO, POLLOUT, 0};
    if (line.size() <= PIPE_BUF && ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT))
        (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void log_printf(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log_line(buffer);
}

std::string log_printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

void log_banner() {
    char line[160];
    log_line("************************************************");
    log_line("**     VELMORA real-time show engine 2026     **");
    log_line("*    velmora show engine - engine and show     *");
    const char* version = "1.0 linux";
    std::snprintf(line, sizeof line, "*     build: %s%*s*", version, 34 - static_cast<int>(std::string(version).size()),
                  "");
    log_line(line);
    const std::string config = ini_get_str("%config");
    const int pad = config.size() < 33 ? 33 - static_cast<int>(config.size()) : 0;
    std::snprintf(line, sizeof line, "*    config: %s%*s *", config.c_str(), pad, "");
    log_line(line);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], time_text[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
    std::snprintf(line, sizeof line, "* execution: %s * %s               *", date, time_text);
    log_line(line);
    log_line("************************************************");
}

void log_open_file(const char* path) {
    // The door's refusal lines (a pipe at a data file's name) reach the log from now on.
    file_set_report(log_line);
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
    // A name the program picks: never through a link, never a pipe that would hold the start,
    // and only its own plain file is emptied. Closed on exec: a program started in this one's
    // place opens its own log.
    FileOpenError why;
    const int fd = file_own_write_open(path, &why);
    if (fd >= 0 && !(log_file = ::fdopen(fd, "w"))) {
        why.reason = std::strerror(errno);
        ::close(fd);
    }
    log_fd.store(log_file ? fd : -1);
    if (!log_file) {
        // An unwritable run folder shows here first: the folder and the reason.
        char here[PATH_MAX] = "";
        if (path[0] != '/' && !getcwd(here, sizeof here)) here[0] = '\0';
        const bool link = why.refused && why.reason.compare(0, 6, "a link") == 0;
        const char* tail = link ? "not followed" : why.other_names ? "not written" : "not a plain file";
        if (why.refused)
            std::fprintf(stderr, "log: %s%s%s is %s, %s: the run goes on without a log file\n", path,
                         here[0] ? " in " : "", here, why.reason.c_str(), tail);
        else
            std::fprintf(stderr, "log: cannot write %s%s%s: %s\n", path, here[0] ? " in " : "", here,
                         why.reason.c_str());
    }
}

void log_close_file() {
    std::lock_guard<std::mutex> hold(log_lock);
    log_fd.store(-1);
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
}

void log_set_title_sink(void (*sink)(const char*)) { log_title_sink.store(sink); }

std::vector<std::string> log_recent(size_t count) {
    std::lock_guard<std::mutex> hold(log_lock);
    const size_t n = count < log_list.size() ? count : log_list.size();
    return {log_list.end() - static_cast<std::ptrdiff_t>(n), log_list.end()};
}

size_t log_count() {
    std::lock_guard<std::mutex> hold(log_lock);
    return log_total;
}

std::vector<std::string> log_recent_text(size_t count) {
    std::lock_guard<std::mutex> hold(log_lock);
    const size_t n = count < log_texts.size() ? count : log_texts.size();
    return {log_texts.end() - static_cast<std::ptrdiff_t>(n), log_texts.end()};
}

void log_reset_for_test() {
    std::lock_guard<std::mutex> hold(log_lock);
    log_list.clear();
    log_texts.clear();
    log_total = 0;
    log_dot_index = 0;
    log_failed = false;
}

void log_repeat_flush(LogRepeat& record) {
    std::lock_guard g(record.lock);
    if (record.repeats == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "(last line repeated %u times)", record.repeats);
    record.repeats = 0;
    log_line(text);
}

void log_line_repeated(LogRepeat& record, const char* text) {
    if (!text) text = "";
    std::lock_guard g(record.lock);
    if (record.any && record.last == text) {
        if (record.repeats < UINT32_MAX) ++record.repeats;
        return;
    }
    if (record.repeats > 0) {
        char note[64];
        std::snprintf(note, sizeof note, "(last line repeated %u times)", record.repeats);
        log_line(note);
    }
    record.repeats = 0;
    record.last = text;
    record.any = true;
    log_line(text);
}
