// The OSC receiver, its hand-over to the core thread and the message handler.
#include "control/osc/osc.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "control/commands.h"
#include "control/osc/osc_parser.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/file_open.h"
#include "platform/udp.h"

// Receives OSC datagrams over UDP on a thread of its own and runs the command lines they carry on
// the thread that calls osc_pass. osc_open reads the settings, and osc_open_with binds the socket
// and starts osc_receive_loop, which filters by sender and queues the raw bytes with their arrival
// time. osc_pass takes the whole queue and parses it, and message_seen passes each usable text on
// to osc_handle_message. The two threads meet at the queue, under its lock, and at the drop
// records. Closing joins the thread before shared settings are touched, which is why opening
// starts with a close.
int32_t osc_enabled = 0;
// Kept in lower case by osc_open_with, because osc_handle_message lowers the incoming address and
// then compares byte for byte.
char osc_engine_address[OSC_ADDRESS_SIZE] = "/velmora";
// -1 means that no sequence is open. Otherwise it starts as the arrival time of osc_seq_start and
// stands in for the arrival time of later lines until osc_seq_end.
int32_t osc_seq_time = -1;

namespace {
constexpr uint32_t LOOPBACK_NET = 0x7F000000;  // 127.0.0.0/8
// Also limits drop_logged, so a stream of ever new senders cannot make the sets or the log grow
// without end.
constexpr size_t REFUSED_LOGGED_MAX = 256;     // senders whose refusal was logged

// Owns a copy of the bytes, because the receive buffer is used again for the next datagram. The
// sender has its first octet in the top byte, which the loopback test relies on.
struct Datagram {
    std::vector<char> bytes;
    int32_t arrival;
    uint32_t sender;
};

// Why a datagram, or a part of it, was dropped. Each reason is logged once per sender and
// counted for a line at shutdown: a burst of bad datagrams must not flood the log.
enum DropReason : int {
    DROP_OVERSIZE,
    DROP_QUEUE_FULL,
    DROP_SIZE,
    DROP_BUNDLE,
    DROP_ADDRESS,
    DROP_TAGS_UNMATCHED,
    DROP_STRING,
    DROP_TAG,
    DROP_WRONG_ADDRESS,
    DROP_WRONG_TYPES,
    DROP_UNKNOWN_WORD,
    DROP_UNKNOWN_NAME,
    DROP_REASONS
};
struct DropText {
    const char* line;   // the log line's reason
    const char* count;  // its name in the count at shutdown
};
// Indexed by DropReason, so both lists must keep one order. A reason added without a text here
// would still build and leave null pointers in its row.
const DropText drop_texts[DROP_REASONS] = {
    {"a datagram over 8192 bytes", "over 8192 bytes"},
    {"datagrams arrive faster than frames take them", "behind the frames"},
    {"a datagram whose size is not a multiple of 4 bytes", "size not a multiple of 4"},
    {"a bundle whose element sizes do not fit it", "bad bundle"},
    {"an address that is not a padded string", "bad address"},
    {"arguments that do not match their type tags", "arguments not matching their tags"},
    {"a string argument with control or non-ASCII bytes", "bad string"},
    {"an unknown type tag (or an array that holds tags or is not closed)", "unknown type tag"},
    {"a message to another address than the engine's", "wrong address"},
    {"a message without a string argument for its command line", "wrong types"},
    {"an unknown command word", "unknown word"},
    {"a command line naming what this set does not have", "unknown name"},
};
// The drop each parser fault counts as, in OscFault's order.
constexpr DropReason parser_drops[] = {
    DROP_REASONS, DROP_SIZE, DROP_BUNDLE, DROP_ADDRESS, DROP_TAGS_UNMATCHED, DROP_STRING, DROP_TAG,
};
// Stops the build when the table and OscFault differ in length up to type_tag. The first entry
// belongs to OscFault::none and is not looked up, as osc_take_datagram tests for that value first.
static_assert(std::size(parser_drops) == static_cast<size_t>(OscFault::type_tag) + 1);

// allowed and bound_loopback are written only while no receiver thread runs, so that thread reads
// them without a lock. The queue is shared while running and needs queue_lock.
struct OscReceiver {
    UdpSocket socket;
    std::atomic<bool> running{false};
    std::thread thread;
    // The extra byte takes the zero that is written behind a datagram of full size.
    std::vector<char> buffer = std::vector<char>(OSC_BUFFER_SIZE + 1);
    bool bound_loopback = true;
    std::set<uint32_t> allowed;
    std::set<uint32_t> refused_logged;  // receiver thread only
    std::mutex queue_lock;
    std::deque<Datagram> queue;
    std::atomic<int64_t> dropped[DROP_REASONS] = {};
    std::mutex drop_lock;                            // guards drop_logged (both threads)
    std::set<std::pair<uint32_t, int>> drop_logged;  // sender and reason

    ~OscReceiver();
};
OscReceiver osc_receiver;

bool sender_allowed(uint32_t sender) {
    // On a loopback binding the list is not asked, nor for a loopback sender on another binding.
    // For the rest an empty list means refusal.
    if (osc_receiver.bound_loopback || (sender & 0xFF000000u) == LOOPBACK_NET) return true;
    return osc_receiver.allowed.count(sender) != 0;
}

// `detail` names what was wrong in the first one logged (the word, the name, the address).
void note_drop(uint32_t sender, DropReason reason, std::string_view detail = {}) {
    OscReceiver& r = osc_receiver;
    // Counted before the test for logging, so repeats and reasons that are no longer logged still
    // show in the total at shutdown.
    r.dropped[reason].fetch_add(1);
    std::lock_guard lock(r.drop_lock);
    // The size is tested first, so the set stops at its limit. insert reports false for a pair
    // that is there already, which keeps each pair to one line.
    if (r.drop_logged.size() >= REFUSED_LOGGED_MAX || !r.drop_logged.insert({sender, reason}).second) return;
    constexpr size_t DETAIL_SHOWN = 80;
    const std::string shown = detail.empty() ? "" : " (" + log_printable(detail.substr(0, DETAIL_SHOWN)) + ")";
    log_line(("WARNING (osc) >> from " + udp_format_ipv4(sender) + ": " + drop_texts[reason].line + shown +
              ": dropped (logged once, counted at shutdown)")
                 .c_str());
}

void queue_datagram(const char* data, int size, uint32_t sender) {
    // Read before waiting for the lock, so a busy queue does not make the datagram look later than
    // it was.
    const int32_t arrival = time_now.load();
    {
        std::lock_guard lock(osc_receiver.queue_lock);
        // At the limit the newest datagram is the one dropped; those already waiting keep their
        // place.
        if (osc_receiver.queue.size() < OSC_QUEUE_MAX) {
            osc_receiver.queue.push_back({std::vector<char>(data, data + size), arrival, sender});
            return;
        }
    }
    // Runs after the lock is released, so logging does not hold up osc_pass.
    note_drop(sender, DROP_QUEUE_FULL);
}

// The counts of what was dropped since the receiver opened, in one line; nothing when none was.
void log_drop_counts() {
    OscReceiver& r = osc_receiver;
    std::string counts;
    for (int reason = 0; reason < DROP_REASONS; ++reason) {
        // Reads and clears in one step, so the next run starts from 0.
        const int64_t n = r.dropped[reason].exchange(0);
        if (n == 0) continue;
        counts += (counts.empty() ? "" : ", ") + std::string(drop_texts[reason].count) + " " + std::to_string(n);
    }
    std::lock_guard lock(r.drop_lock);
    // Lets each sender and reason be logged once more after the receiver is opened again.
    r.drop_logged.clear();
    if (!counts.empty()) log_line(("WARNING (osc) >> datagrams dropped in this run: " + counts).c_str());
}

// Works in place on ASCII letters only, whatever the locale; the length never changes.
void lower_case(char* text) {
    for (; *text != 0; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    }
}

// A bad entry is logged and skipped while the others still go in. The result is false if there was
// one, and osc_open_with opens either way.
bool parse_allow_list(const std::string& text, std::set<uint32_t>& out) {
    std::string item;
    bool ok = true;
    auto flush = [&] {
        // Separators in a row, such as a comma and a space, leave an empty item, which is no
        // error.
        if (item.empty()) return;
        uint32_t address = 0;
        if (udp_parse_ipv4(item.c_str(), address)) {
            out.insert(address);
        } else {
            log_printf("WARNING (osc) >> osc_allow: not an IPv4 address: %.60s", item.c_str());
            ok = false;
        }
        item.clear();
    };
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            flush();
        } else {
            item += c;
        }
    }
    // The last item has no separator behind it to trigger this.
    flush();
    return ok;
}

// Takes the arrival time and sender through the parser's untyped user pointer. It lives on the
// stack of osc_take_datagram, for one parse.
struct PassMessage {
    int32_t arrival;
    uint32_t sender;
};

void message_seen(const OscMessage& message, size_t first, std::string_view area, void* user) {
    const PassMessage& pass = *static_cast<PassMessage*>(user);
    const int32_t arrival = pass.arrival;
    std::string line;
    // One leading comma marks a type tag string, as in ",s". Text with no comma or with two is
    // itself the command line.
    const bool tagged = area.size() >= 2 && area[0] == ',' && area[1] != ',';
    if (tagged) {
        const OscArg* text = nullptr;
        // Starts at first so that arguments ahead of this message's own are not taken for its
        // text. The first string wins; other arguments are ignored.
        for (size_t i = first; i < message.arguments.size() && text == nullptr; ++i) {
            if (message.arguments[i]->type == OSC_ARG_STRING) text = message.arguments[i].get();
        }
        if (text == nullptr) {
            // A message the parser dropped never comes here: these tags matched their data.
            std::string address = message.address;
            // Only this copy is lowered, for the comparison that picks the drop reason; the log
            // shows the address as it was sent.
            lower_case(address.data());
            const std::string_view tags = area.substr(0, area.find('\0'));
            if (address != osc_engine_address)
                note_drop(pass.sender, DROP_WRONG_ADDRESS, message.address);
            else
                note_drop(pass.sender, DROP_WRONG_TYPES, "types " + std::string(tags) + " to " + message.address);
            return;
        }
        line = text->text;
    } else {
        const size_t skip = (area.size() >= 2 && area[0] == ',') ? 1 : 0;  // ",,": older senders
        const std::string_view rest = area.substr(skip);
        // Ends at the first zero, or with the area when it holds none.
        line.assign(rest.substr(0, rest.find('\0')));
    }
    // osc_handle_message changes both texts in place, so it gets a copy of the address and the
    // local line.
    std::string address = message.address;
    osc_handle_message(address.data(), line.data(), arrival, pass.sender);
}
}  // namespace

void osc_handle_message(char* address, char* argument, int32_t arrival, uint32_t sender) {
    lower_case(address);
    lower_case(argument);
    if (std::strcmp(address, osc_engine_address) != 0) {
        note_drop(sender, DROP_WRONG_ADDRESS, address);
        return;
    }
    // The sequence words are compared before trimming and must be the whole argument. A second
    // start without an end just moves the base time.
    if (std::strcmp(argument, "osc_seq_start") == 0) {
        osc_seq_time = arrival;
        return;
    }
    if (std::strcmp(argument, "osc_seq_end") == 0) {
        osc_seq_time = -1;
        return;
    }
    std::string line(argument);
    trim_lower(line);
    std::string subject;
    // Checked before anything is scheduled, so a faulty line leaves only its drop count and log
    // line behind.
    switch (command_line_fault(line, subject)) {
    case CommandFault::unknown_word: note_drop(sender, DROP_UNKNOWN_WORD, subject); return;
    case CommandFault::unknown_name: note_drop(sender, DROP_UNKNOWN_NAME, subject); return;
    case CommandFault::none: break;
    }
    int32_t arrival_time = arrival;
    // A reference on purpose: inside a sequence, what records_parse_line writes through the
    // pointer lands in osc_seq_time and carries over to the next line. Outside one it goes to the
    // local copy and ends with this call.
    int32_t& time = osc_seq_time == -1 ? arrival_time : osc_seq_time;
    // Run when it came: a seek never plays it again.
    const RecordOriginScope live(RECORD_LIVE);
    // A datagram is no script: the scripts' end word is an ordinary command here.
    if (records_parse_line(&time, line, false) == 0) records_schedule_line(time, line);
}

void osc_take_datagram(const char* data, int size, int32_t arrival, uint32_t sender) {
    PassMessage pass{arrival, sender};
    const OSC_Parser parser(nullptr, message_seen, &pass);
    OscMessage message;
    // message_seen runs inside this call, so pass and message have to live until it returns.
    const OscFault fault = parser.ParsePacket(data, size, message);
    // The parser's single fault becomes one drop. Messages refused in message_seen or
    // osc_handle_message have been counted there.
    if (fault != OscFault::none) note_drop(sender, parser_drops[static_cast<size_t>(fault)]);
}

void osc_pass() {
    std::deque<Datagram> taken;
    {
        // The swap empties the queue in one short hold of the lock. Parsing and commands run
        // without it, so the receiver can go on queueing; what arrives meanwhile waits for the
        // next pass.
        std::lock_guard lock(osc_receiver.queue_lock);
        taken.swap(osc_receiver.queue);
    }
    for (const Datagram& d : taken) {
        osc_take_datagram(d.bytes.data(), static_cast<int>(d.bytes.size()), d.arrival, d.sender);
    }
}

// Returns 1 to go on and 0 to stop. An empty, refused or oversized datagram still gives 1, so bad
// input does not end the loop.
int osc_receive_packet(OscDatagramHandler handler) {
    OscReceiver& r = osc_receiver;
    if (!r.running.load()) return 0;
    int received = 0;
    uint32_t sender = 0;
    const UdpReceive result = udp_receive(r.socket, r.buffer.data(), OSC_BUFFER_SIZE, received, sender);
    // running is read again because close_receiver clears it and then wakes the socket; whatever
    // ended the wait is then left alone. A receive that brings no datagram also stops the loop.
    if (result != UdpReceive::datagram || !r.running.load()) {
        r.running = false;
        return 0;
    }
    if (received == 0) return 1;
    // Comes before the size test, so a refused sender never reaches the drop counters and is
    // logged by its own set.
    if (!sender_allowed(sender)) {
        if (r.refused_logged.size() < REFUSED_LOGGED_MAX && r.refused_logged.insert(sender).second) {
            log_printf("WARNING (osc) >> sender %s is not in osc_allow: its datagrams are dropped",
                       udp_format_ipv4(sender).c_str());
        }
        return 1;
    }
    if (received > OSC_BUFFER_SIZE) {
        note_drop(sender, DROP_OVERSIZE);
        return 1;
    }
    r.buffer[static_cast<size_t>(received)] = 0;
    if (handler != nullptr) handler(r.buffer.data(), received, sender);
    return 1;
}

int osc_receive_loop() {
    if (osc_enabled == 0) return 0;
    // The body is empty because the condition does the work: each accepted datagram is queued
    // inside the call.
    while (osc_receive_packet(queue_datagram) != 0) {
    }
    return 0;
}

int osc_open_with(const OscSettings& settings) {
    // The old receiver goes first, even if the new settings turn out bad: after a -1 nothing is
    // listening.
    osc_close();
    OscReceiver& r = osc_receiver;
    // A cut address would match other messages than the one set, so a long one is refused. The
    // size includes the terminator.
    if (settings.address.size() >= OSC_ADDRESS_SIZE) {
        log_printf("WARNING (osc) >> osc_address over %d characters: not opened", OSC_ADDRESS_SIZE - 1);
        return -1;
    }
    uint32_t bind_address = 0;
    if (!udp_parse_ipv4(settings.ip.c_str(), bind_address)) {
        log_printf("WARNING (osc) >> osc_ip is not an IPv4 address: %.60s; not opened", settings.ip.c_str());
        return -1;
    }
    r.allowed.clear();
    r.refused_logged.clear();
    parse_allow_list(settings.allow, r.allowed);
    r.bound_loopback = (bind_address & 0xFF000000u) == LOOPBACK_NET;
    std::string error;
    if (udp_open(r.socket, settings.ip.c_str(), settings.port, error) != 0) {
        log_printf("WARNING (osc) >> cannot listen on %.40s:%d: %.60s", settings.ip.c_str(), settings.port,
                   error.c_str());
        return -1;
    }
    // Set only once the socket is open, so a failed opening keeps the earlier address. The length
    // was checked above, so nothing is cut.
    std::snprintf(osc_engine_address, sizeof osc_engine_address, "%s", settings.address.c_str());
    lower_case(osc_engine_address);
    // Both flags must be set before the thread starts: the loop returns at once when osc_enabled
    // is 0, and so does the first receive when running is false.
    osc_enabled = 1;
    r.running = true;
    r.thread = std::thread(osc_receive_loop);
    // The port is asked of the socket, because with port 0 in the settings the system picks one.
    log_printf("> osc < listening on %s:%d for %.80s", settings.ip.c_str(), udp_local_port(r.socket),
               osc_engine_address);
    return 0;
}

void osc_open() {
    // Without osc_port there is no receiver, and nothing is logged about it.
    if (!ini_has_value("osc_port")) return;
    const int32_t port = ini_get_int("osc_port");
    if (port < 1 || port > 9999) {
        log_printf("WARNING (osc) >> osc_port %d is outside 1..9999: not opened", port);
        return;
    }
    OscSettings settings;
    settings.port = port;
    // A key missing from the ini leaves the default that OscSettings came with.
    if (ini_has_value("osc_ip")) settings.ip = ini_get_str("osc_ip");
    if (ini_has_value("osc_address")) settings.address = ini_get_str("osc_address");
    if (ini_has_value("osc_allow")) settings.allow = ini_get_str("osc_allow");
    osc_open_with(settings);
}

int osc_local_port() { return udp_local_port(osc_receiver.socket); }

namespace {
void close_receiver() {
    OscReceiver& r = osc_receiver;
    // The order matters. Cleared first, so that the woken thread finds it false; joined before
    // udp_close, so that the thread does not use a closed socket, and before the queue is emptied,
    // so that nothing is added afterwards.
    r.running = false;
    udp_wake(r.socket);
    // Not joinable when no thread was started, so closing twice or without an opening does no
    // harm.
    if (r.thread.joinable()) r.thread.join();
    udp_close(r.socket);
    osc_enabled = 0;
    {
        std::lock_guard lock(r.queue_lock);
        // Datagrams still waiting are discarded, not run.
        r.queue.clear();
    }
}

// At exit the log may be gone already: the counts are for osc_close to say.
OscReceiver::~OscReceiver() { close_receiver(); }
}  // namespace

void osc_close() {
    close_receiver();
    // After the join the receiver thread can add nothing more, so the counts are final.
    log_drop_counts();
}

// Returns 0 with the text, or -1 when the file cannot be opened or yields no text; text is cleared
// in both cases of failure.
int get_file_content(const char* path, std::string& text) {
    text.clear();
    FILE* file = file_read_stream(path);
    if (file == nullptr) return -1;
    // One byte more than is read at a time, for the zero that ends a full chunk.
    char chunk[4097];
    for (;;) {
        const size_t n = std::fread(chunk, 1, 4096, file);
        if (n == 0) break;
        chunk[n] = 0;
        // Takes each chunk up to its first zero byte; the rest of that chunk is left out, and
        // reading goes on with the next one.
        text.append(chunk, std::strlen(chunk));
    }
    std::fclose(file);
    if (!text.empty()) return 0;
    log_line("wendrel->get_file_content: No buffer");
    return -1;
}
