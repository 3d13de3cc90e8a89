// The replay player and the brace macros it expands: {str,..}, {rnd,..}, {for,..}, {f0r,..}.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/crt_rand.h"

RecordPreHandler record_pre_handler = nullptr;
RecordExecutor record_executor = nullptr;

namespace {
RecordPlayState& play = record_play_state;

// A line that may come every frame: logged the first time, then only counted.
void log_counted(const std::string& text) {
    for (RecordCountedLine& line : play.counted) {
        if (line.text == text) {
            ++line.more;
            return;
        }
    }
    if (play.counted.size() >= RECORD_COUNTED_LINES_MAX) {
        ++play.unlisted;
        return;
    }
    play.counted.push_back({text, 0});
    log_line(text.c_str());
}

// Events that a pass stopped by its budget left with a link wait for the next pass; when the
// clock has gone back meanwhile and they are no longer due, they start afresh when they come.
void forget_undue_links(int32_t pass_time) {
    for (RecordEvent* e = play.cursor; e != record_events_end; e = e->next) {
        if (e->chain && e->time > pass_time) {
            e->chain = 0;
            --play.tagged;
        }
    }
}

void log_chain_cut(std::string_view subject, const std::string& reason) {
    constexpr size_t SUBJECT_SHOWN = 60;
    log_counted("Record chain cut: " + log_printable(subject.substr(0, SUBJECT_SHOWN)) + " " + reason +
                " at one show time");
}

// Prefix, number and suffix as one repetition's text; false when it passes RECORD_EXPANDED_MAX.
bool format_expanded(std::string& out, const char* prefix, const char* middle, const char* suffix) {
    out.assign(prefix).append(middle).append(suffix);
    return out.size() <= static_cast<size_t>(RECORD_EXPANDED_MAX);
}

int decimal_width(int32_t v) {
    char digits[16];
    return std::snprintf(digits, sizeof digits, "%d", v);
}

// A repeat block's copy at `time`, held back until the block has made them all.
void add_copy(std::vector<RecordCopy>& copies, int64_t time, const std::string& text) {
    copies.push_back({time > INT32_MAX ? INT32_MAX : static_cast<int32_t>(time), text});
}

void expand_str(RecordEvent& event, const char* prefix, const char* body, const char* suffix) {
    const std::string key = csv_second_field(body);
    if (key.size() > static_cast<size_t>(RECORD_MACRO_FIELD_MAX)) return;
    const char* value = records_replacement(key.c_str());
    std::string text;
    if (format_expanded(text, prefix, value ? value : "", suffix)) records_replace_args(event, text.c_str());
}

void expand_rnd(RecordEvent& event, const char* prefix, const char* body, const char* suffix) {
    const std::string low_field = csv_second_field(body);
    const std::string high_field = csv_third_field(body);
    if (low_field.size() > static_cast<size_t>(RECORD_MACRO_FIELD_MAX) ||
        high_field.size() > static_cast<size_t>(RECORD_MACRO_FIELD_MAX))
        return;
    const int32_t low = records_define_value_clamped(low_field.c_str(), -512, 512);
    const int32_t high = records_define_value_clamped(high_field.c_str(), -512, 512);
    if (low > high) return;
    const int32_t value = low + crt_rand() % (high - low + 1);
    std::string text;
    if (format_expanded(text, prefix, std::to_string(value).c_str(), suffix)) records_replace_args(event, text.c_str());
}
}  // namespace

bool records_replace_args(RecordEvent& event, const char* text) {
    char* copy = records_copy_text(text);
    if (!copy) return false;
    records_free_text(event.args);
    event.args = copy;
    return true;
}

void records_expand_repeat(RecordEvent& event, const char* name, const char* prefix, const char* body,
                           const char* suffix) {
    const std::string fields[4] = {csv_second_field(body), csv_third_field(body), csv_fourth_field(body),
                                   csv_fifth_field(body)};
    for (const std::string& field : fields)
        if (field.size() > static_cast<size_t>(RECORD_MACRO_FIELD_MAX)) return;
    const int32_t start =
        records_define_value_clamped(fields[0].c_str(), -RECORD_REPEAT_VALUE_MAX, RECORD_REPEAT_VALUE_MAX);
    const int32_t end =
        records_define_value_clamped(fields[1].c_str(), -RECORD_REPEAT_VALUE_MAX, RECORD_REPEAT_VALUE_MAX);
    const int32_t step = records_define_value_clamped(fields[2].c_str(), 0, RECORD_REPEAT_STEP_MAX);
    const int32_t duration = records_define_value_clamped(fields[3].c_str(), 0, RECORD_REPEAT_DURATION_MAX);
    const bool random = name[1] != 'o';

    // No number of the series is wider than the wider of its two ends, so one test covers
    // every repetition's text before anything changes.
    const size_t widest = static_cast<size_t>(std::max(decimal_width(start), decimal_width(end)));
    if (std::strlen(prefix) + std::strlen(suffix) + widest > static_cast<size_t>(RECORD_EXPANDED_MAX)) return;

    // A step of 0 never reaches the end value: the series stops after its first repetition.
    const int32_t distance = start < end ? end - start : start - end;
    const uint32_t copies = start == end || step == 0 ? 1u : static_cast<uint32_t>((distance + step - 1) / step);
    // Copies of copies multiply: blocks behind blocks share one budget.
    const uint64_t weight = uint64_t{event.repeat_weight ? event.repeat_weight : 1u} * copies;
    if (weight > RECORD_REPEAT_COPIES_MAX) {
        if (!play.repeat_limit_logged)
            log_printf("Record repeat over %u copies left unexpanded: %.60s", RECORD_REPEAT_COPIES_MAX,
                       event.command);
        play.repeat_limit_logged = play.playing;
        return;
    }
    const uint32_t copy_weight = static_cast<uint32_t>(weight);

    std::string text;
    std::vector<RecordCopy> series;
    if (start != end) {
        const bool rising = start < end;
        int32_t v = start;
        for (;;) {
            int32_t n = v;
            if (random) n = v == 0 ? 0 : crt_rand() % v;  // never negative: the dividend is not
            format_expanded(text, prefix, std::to_string(n).c_str(), suffix);
            if (v == start) {
                records_replace_args(event, text.c_str());
            } else {
                add_copy(series, int64_t{event.time} + (int64_t{v} - start) * duration / (int64_t{end} - start), text);
            }
            if (step == 0) break;
            v = rising ? v + step : v - step;
            if (rising ? v >= end : v <= end) break;
        }
    }
    format_expanded(text, prefix, std::to_string(end).c_str(), suffix);
    add_copy(series, int64_t{event.time} + duration, text);

    // The copies, by the rule of records_append, in one walk: one by one each would walk back
    // over the copies of every block expanded before it.
    if (!record_enabled || engine_options.norecord) return;
    // The event keeps its text expanded and never makes them again: they share its origin.
    if (!records_insert_series(event.command, series, copy_weight, {event.origin, event.maker_time}))
        records_stop_recording();
}

void records_expand_event(RecordEvent& event) {
    if (!event.args || std::strchr(event.args, ';')) return;
    const size_t length = std::strlen(event.args);
    // A text beyond the working copy is left as it is rather than cut.
    if (length == 0 || length > static_cast<size_t>(RECORD_EXPAND_COPY_SIZE - 1)) return;
    char copy[RECORD_EXPAND_COPY_SIZE];
    std::memcpy(copy, event.args, length + 1);
    char* open = std::strchr(copy, '{');
    if (!open) return;
    char* close = std::strchr(copy, '}');
    if (!close || close < open) return;
    *open = '\0';
    *close = '\0';
    const char* body = open + 1;
    const char* suffix = close + 1;

    const std::string name = csv_first_field(body);
    if (name.size() > static_cast<size_t>(RECORD_MACRO_NAME_MAX)) return;
    if (name == "for" || name == "f0r") records_expand_repeat(event, name.c_str(), copy, body, suffix);
    else if (name == "rnd") expand_rnd(event, copy, body, suffix);
    else if (name == "str") expand_str(event, copy, body, suffix);
}

RecordChainLink::RecordChainLink(std::string_view key, std::string_view subject) : state_(State::inert) {
    if (!play.playing) return;
    std::string reason;
    for (uint32_t at = play.chain; at != 0 && reason.empty(); at = play.links[at - 1].parent)
        if (play.links[at - 1].key == key) reason = "comes back to itself";
    const int32_t depth = play.chain ? play.links[play.chain - 1].depth + 1 : 1;
    if (reason.empty() && depth > RECORD_CHAIN_DEPTH_MAX)
        reason = "nests over " + std::to_string(RECORD_CHAIN_DEPTH_MAX) + " deep";
    if (reason.empty() && play.links.size() >= RECORD_CHAIN_LINKS_MAX)
        reason = "passes " + std::to_string(RECORD_CHAIN_LINKS_MAX) + " links";
    if (!reason.empty()) {
        log_chain_cut(subject, reason);
        state_ = State::cut;
        return;
    }
    play.links.push_back({std::string(key), play.chain, depth});
    play.chain = static_cast<uint32_t>(play.links.size());
    state_ = State::open;
}

RecordChainLink::~RecordChainLink() {
    if (state_ == State::open) play.chain = play.links[play.chain - 1].parent;
}

void records_chain_report() {
    for (RecordCountedLine& line : play.counted) {
        if (line.more)
            log_line((std::to_string(line.more) + (line.more == 1 ? " more time: " : " more times: ") + line.text).c_str());
        line.more = 0;
    }
    if (play.unlisted)
        log_printf("%llu more chain cuts and pass stops, not logged", static_cast<unsigned long long>(play.unlisted));
    play.unlisted = 0;
}

void records_play(int32_t pass_time, RecordPreHandler pre_handler, RecordExecutor executor) {
    if (record_events_end == &record_events_first || play.playing) return;
    play.playing = true;
    play.repeat_limit_logged = false;
    if (play.tagged) forget_undue_links(pass_time);
    if (play.tagged == 0) play.links.clear();
    RecordEvent*& cursor = play.cursor;
    while (cursor != record_events_end && cursor->played) cursor = cursor->next;

    uint32_t budget = RECORD_PASS_EVENTS_MAX;
    play.made = 0;
    const uint64_t steps_before = play.insert_steps;
    RecordEvent* e = cursor;
    while (e != record_events_end) {
        if (e->played || e->time > pass_time) {
            e = e->next;
            continue;
        }
        if (budget == 0) {
            log_counted("Record pass stopped after " + std::to_string(RECORD_PASS_EVENTS_MAX) +
                        " events: the rest plays in the next frame");
            break;
        }
        // What the events make costs as much as what they play, and so does each event their
        // places were looked for past: repeat blocks of a script that make more than a pass
        // may hold go on in the frames that follow, however many copies of the blocks before
        // them their own interleave with.
        if (play.made + (play.insert_steps - steps_before) > RECORD_PASS_MADE_MAX) {
            log_counted("Record pass stopped after its events made over " + std::to_string(RECORD_PASS_MADE_MAX) +
                        " more, counting the events passed to place them: the rest plays in the next frame");
            break;
        }
        --budget;
        e->played = 1;
        play.chain = e->chain;
        play.chain_time = e->time;
        play.origin = e->origin;
        if (e->chain) {
            e->chain = 0;
            --play.tagged;
        }
        play.current = e;
        play.resume = nullptr;
        play.weight = e->repeat_weight ? e->repeat_weight : 1;
        // A callback may delete the event (play.current turns null): then nothing more is
        // handed to it and the walk goes on where the deletion left off.
        const bool consumed = pre_handler && pre_handler(*e) != 0;
        if (!consumed && play.current) records_expand_event(*play.current);
        if (!consumed && play.current && executor) executor(*play.current);
        e = play.current ? play.current->next : play.resume;
        play.current = nullptr;
        play.resume = nullptr;
        play.weight = 1;
        play.chain = 0;
    }
    play.playing = false;
}
