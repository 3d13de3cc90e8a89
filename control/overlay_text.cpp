// The record and log columns of the information overlay.
#include "control/overlay_text.h"

#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/fonts/fonts.h"

namespace {
constexpr int32_t COLUMN_BOTTOM_Y = 400, HEADER_Y = 416, LINE_STEP = 8;
constexpr int32_t LOG_X = 320;
constexpr uint8_t HEADER_FONT = 0, LINE_FONT = 1;
}  // namespace

void records_draw_overlay(uint32_t* target) {
    font_print(target, 0, HEADER_Y, HEADER_FONT, "^^^ record");
    // From the end node back past the events still to come; the first node has no previous.
    const int32_t now = time_now.load();
    const RecordEvent* e = record_events_end->prev;
    while (e && e->time > now) e = e->prev;
    for (int32_t i = 0; e && i < OVERLAY_TEXT_LINES; ++i, e = e->prev) {
        char stamp[RECORD_TIMESTAMP_SIZE];
        records_format_timestamp(stamp, e->time);
        const char* command = e->command ? e->command : "";
        const int32_t y = COLUMN_BOTTOM_Y - LINE_STEP * i;
        if (e->args)
            font_print(target, 0, y, LINE_FONT, "%s,%s,%s\r\n", stamp, command, e->args);
        else
            font_print(target, 0, y, LINE_FONT, "%s,%s\r\n", stamp, command);
    }
}

void log_draw_overlay(uint32_t* target) {
    font_print(target, LOG_X, HEADER_Y, HEADER_FONT, "^^^ log");
    // A copy taken under the log lock: other threads append while the frame draws.
    const std::vector<std::string> lines = log_recent_text(OVERLAY_TEXT_LINES);
    const int32_t n = static_cast<int32_t>(lines.size());
    for (int32_t i = 0; i < n; ++i)
        font_print(target, LOG_X, COLUMN_BOTTOM_Y - LINE_STEP * i, LINE_FONT, "%s", lines[n - 1 - i].c_str());
}
