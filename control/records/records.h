// The event recorder: the record of command events (history and schedule at once), time
// stamps, numeric defines, replacement pairs, record files and the per-frame replay with its
// brace macros.
//
// Threads: everything here belongs to the core thread and takes no lock, except the three
// time-stamp functions, which keep no state and suit any thread.
#pragma once
#include <cstdint>
#include <string_view>

// ---- the record ----

// Where an event came from, which decides whether a seek back plays it again. A record file's
// lines and the timeline's cues are a schedule: a seek back replays them. What came in live
// during this run (OSC, the prompt, the controls and what they recorded) ran when it came:
// a seek never runs it again, so a live "goto" cannot loop the set. What a scheduled event's
// play appended is made anew when that event plays again, so a seek replays it only when it
// does not replay its maker too. A record file read later holds every line as a schedule.
enum RecordOrigin : uint8_t {
    RECORD_SCHEDULED = 0,
    RECORD_LIVE = 1,
    RECORD_REMADE = 2,
};

// One event. Only the list operations below link, unlink or clear the played flag of a node:
// the player keeps a position that they move along with their changes.
struct RecordEvent {
    int32_t time;            // show time, ms; every comparison is signed
    char* command;           // owned; every event has one (null only in an empty node)
    char* args;              // owned; null when the event has no argument text ("" is a text)
    uint8_t played;          // 0 to play; 1 played or recorded as history
    RecordEvent* prev;       // null in record_events_first
    RecordEvent* next;       // towards the end node; the end node links to itself
    uint32_t repeat_weight;  // copies the repeat blocks behind this event made together, 1..RECORD_REPEAT_COPIES_MAX
    uint32_t chain = 0;      // the chain link that appended it at its maker's time, 0 none (unplayed events only)
    uint8_t origin = RECORD_SCHEDULED;
    int32_t maker_time = 0;  // RECORD_REMADE: the time of the event whose play appended it
};

// The first node is static and never released; while the list is empty it is the end node.
// The end node is an empty node behind the last event.
extern RecordEvent record_events_first;
extern RecordEvent* record_events_end;
// 1 at start; 0 for the rest of the run once adding an event has failed for lack of memory.
// With it 0, or "norecord" configured (engine_options.norecord), records_append adds nothing.
extern uint8_t record_enabled;

// Inserts an event directly after the last event, counted from the end, whose time is at or
// before `time` (equal times keep their order of arrival). The texts are copied; `args` may
// be null. An event whose record-file line would pass RECORD_LINE_SIZE is refused with a log line.
// Inside a pass the event takes its origin from the playing event (RECORD_LIVE from a live one,
// else RECORD_REMADE); outside one it is RECORD_LIVE unless a RecordOriginScope says otherwise.
void records_append(int32_t time, const char* command, const char* args, uint8_t played);
// While one lives, what records_append adds outside a pass takes `origin`: the timeline's cues
// are RECORD_SCHEDULED, lines from the network RECORD_LIVE whatever scope is open around them.
class RecordOriginScope {
public:
    explicit RecordOriginScope(RecordOrigin origin);
    ~RecordOriginScope();
    RecordOriginScope(const RecordOriginScope&) = delete;
    RecordOriginScope& operator=(const RecordOriginScope&) = delete;

private:
    uint8_t saved_;
};
// Deletes the first event in list order whose time is later than `time`, and all after it.
void records_cut_after(int32_t time);
// Time of the first event whose command word equals `command`; -1 when none.
int32_t records_find_time(const char* command);
void records_mark_played_until(int32_t time);  // unplayed events at or before `time` become played
// Played events at or after `time` become unplayed, as their origin allows: never a live one,
// and a remade one only when its maker, before `time`, stays played. A remade event whose
// maker plays again (at or after `time`) is deleted, played or waiting: the maker makes it
// anew, so seeks back over a cue leave one copy of its lines and play each once. Only the
// waiting events made at the playing event's show time stay, for its pass to play.
void records_unmark_from(int32_t time);
void records_clear();                          // deletes every event
// When the first event is played, deletes the played events directly behind it.
void records_prune_played();

// ---- time stamps "hh:mm:ss.mmm" ----

constexpr int RECORD_TIMESTAMP_SIZE = 18;  // the longest stamp (most negative time) and its zero

int records_is_timestamp(const char* text);       // 1 when ':' ':' '.' stand at 2, 5, 8 of 12+ characters
int32_t records_parse_timestamp(const char* text);  // characters taken as digits, unchecked
// Why a text that passes records_is_timestamp names no show time ("minutes over 59", ...):
// minutes or seconds outside 0..59 or a time outside the show clock's range, its bytes read
// as records_parse_timestamp reads them, or a field that is not digits (so the hours too stay
// within 0..99); nullptr when it names one.
const char* records_timestamp_fault(const char* text);

// The other forms of a time, each read whole: a text with anything after its form is none.
// A number: blanks, one optional sign, decimal digits, blanks.
int records_is_number(std::string_view text);
// What follows the '+' or '-' of an offset: a number, or a '$' define name with one optional
// sign before it (a name not defined reads as 0, as records_define_lookup reads it).
int records_is_offset(std::string_view text);
// Why the time that opens a record or command line names none: a stamp line's stamp that is
// no show time, a '+' offset that is not +n, or a first field before a comma that opens as a
// stamp does (a digit, then a ':') yet is no "hh:mm:ss.mmm" ("hours over 99" for three digits
// or more); nullptr when the line opens with a good time or with no time.
const char* records_line_time_fault(std::string_view line);
void records_format_timestamp(char* buffer, int32_t time);  // buffer of RECORD_TIMESTAMP_SIZE or more

// ---- defines ----

constexpr int RECORD_DEFINES_MAX = 128;
constexpr int RECORD_DEFINE_NAME_MAX = 62;  // characters after the '$'

struct DefineEntry {
    char name[64];  // '$' and the name
    int32_t value;
};
extern DefineEntry record_defines[RECORD_DEFINES_MAX];
extern int32_t record_define_count;  // rows in use, 0..RECORD_DEFINES_MAX; never goes down

// Adds "$name"; a full table drops it silently, a name over RECORD_DEFINE_NAME_MAX with a log line.
void records_define_add(const char* name, int32_t value);
// After one optional sign, the first define whose name equals the rest; else the text's
// decimal value. A '-' before a define of INT32_MIN gives INT32_MIN.
int32_t records_define_lookup(const char* text);
// Forgets which undefined names were logged (each is logged once: tests start afresh).
void records_undefined_logged_reset();
int records_define_exists(const char* text);
int32_t records_define_value_clamped(const char* text, int32_t min, int32_t max);

// ---- replacement pairs ----

constexpr int RECORD_REPLACEMENTS_MAX = 512;

struct ReplacePair {
    char* name;   // owned
    char* value;  // owned
};
extern ReplacePair record_replacements[RECORD_REPLACEMENTS_MAX];
extern int32_t record_replacement_count;  // rows in use; never goes down

// Sets the pair's value (adding the pair when the name is new); a full table ignores the call.
void records_replace(const char* name, const char* value);
// The value of the pair named exactly `name`, or null.
const char* records_replacement(const char* name);

// ---- record files ----

constexpr int RECORD_LINE_SIZE = 128;  // a record line and its zero: 127 characters, CR LF included when written

// 1 when the event's written line (stamp, commas, texts, CR LF) fits RECORD_LINE_SIZE - 1.
int records_line_fits(int32_t time, const char* command, const char* args);
// Empties the record and reads the data-pack file `name` into it. 0 when the file could not
// be read or memory ran out (the record is then empty), else 1.
int records_load(const char* name);
// The same over a zero-terminated text in memory.
int records_load_text(const char* text);
// Writes the whole record into a new file "dat/<name>" (or the first free numbered name).
void records_save(const char* name);
// Keeps the session record ("record" configured, no "norecord") on disk as the run goes on: at
// most once every RECORD_FLUSH_MS of `now_ms` (a wall clock) the file takes what was added,
// appended, so a killed run keeps what it played. records_save at the end writes the same
// file, with the same bytes as a save of the whole record.
constexpr uint32_t RECORD_FLUSH_MS = 500;
void records_session_flush(uint32_t now_ms);
void records_session_reset_for_test();

// ---- the replay player and its brace macros ----

// The command layer's two callbacks. The pre-handler returns nonzero when it has consumed
// the event. Both get the stored event itself.
using RecordPreHandler = int (*)(RecordEvent& event);
using RecordExecutor = void (*)(RecordEvent& event);
// What the engine tick's pass hands on; null declines every event / runs nothing.
extern RecordPreHandler record_pre_handler;
extern RecordExecutor record_executor;

// Plays every unplayed event due by `pass_time`, in list order: marks it played, offers it to
// `pre_handler`, expands its first brace block and runs `executor` on it. Callbacks may change
// the record, deleting the playing event included. After RECORD_PASS_EVENTS_MAX events, or
// once the events played have inserted over RECORD_PASS_MADE_MAX more (repeat copies, script
// lines), each event their insertions walked past counting as one more, the pass stops (logged)
// and the rest play in the next pass.
void records_play(int32_t pass_time, RecordPreHandler pre_handler, RecordExecutor executor);

constexpr int RECORD_EXPAND_COPY_SIZE = 128;  // working copy of an argument text and its zero
constexpr int RECORD_MACRO_NAME_MAX = 39;     // characters of a macro name
constexpr int RECORD_MACRO_FIELD_MAX = 31;    // characters of a macro's number or name field
constexpr int RECORD_EXPANDED_MAX = 79;       // characters of an expanded argument text
constexpr int32_t RECORD_REPEAT_VALUE_MAX = 10240;
constexpr int32_t RECORD_REPEAT_STEP_MAX = 512;
constexpr int32_t RECORD_REPEAT_DURATION_MAX = 65536;
// Copies that one block may make, and that nested blocks may make together.
constexpr uint32_t RECORD_REPEAT_COPIES_MAX = 2 * RECORD_REPEAT_VALUE_MAX;

// Expands the first brace block ({str,..}, {rnd,..}, {for,..}, {f0r,..}) of the event's
// argument text in place, or leaves the text exactly as it was.
void records_expand_event(RecordEvent& event);
// A "for" or "f0r" block cut out by records_expand_event: the event takes the first number,
// copies with the following ones are inserted over the block's duration.
void records_expand_repeat(RecordEvent& event, const char* name, const char* prefix, const char* body,
                           const char* suffix);

// ---- chains at one show time ----
// What a playing event appends at its own time plays in the same pass, so a state script that
// inserts itself, or a trigger whose command fires it again, would hold the pass for good.
// An "insert", a "cmd" and a firing trigger each open a link around their appends; an event
// appended at the playing event's time carries the link, and its own links name it as their
// parent. A link whose key is already in its chain, or one nested too deep, is cut: its maker
// appends nothing.

constexpr int RECORD_CHAIN_DEPTH_MAX = 64;             // links nested at one show time
constexpr uint32_t RECORD_PASS_EVENTS_MAX = 1u << 16;  // events one pass plays; the rest wait a frame
// Events the plays of one pass may insert, and walk past to place them, before it stops (one
// full repeat nest plays whole): a script of many repeat blocks is expanded over frames, each
// frame a share of its copies.
constexpr uint32_t RECORD_PASS_MADE_MAX = RECORD_REPEAT_COPIES_MAX;

// Opens a link around the caller's appends; closes it when it goes. `key` names what may not
// come back (the script, the command text, the trigger), `subject` is what a cut line shows.
// Outside a pass nothing chains: the link is open and inert.
class RecordChainLink {
public:
    RecordChainLink(std::string_view key, std::string_view subject);
    ~RecordChainLink();
    RecordChainLink(const RecordChainLink&) = delete;
    RecordChainLink& operator=(const RecordChainLink&) = delete;
    bool cut() const { return state_ == State::cut; }

private:
    enum class State { inert, open, cut } state_;
};

// Cut lines and pass stops are logged once each and then counted; this writes one line for
// every counted repeat (at shutdown).
void records_chain_report();

// Record, defines, pairs, the recording switch and the callbacks back to program start (tests).
void records_reset_for_test();
