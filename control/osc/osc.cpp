// The OSC receiver, its hand-over to the core thread and the message handler.
#include "control/osc/osc.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "control/commands.h"
#include "control/osc/osc_parser.h"
#include "core/ini.h"
#include "core/log.h"
#include "platform/udp.h"

int32_t osc_enabled = 0;
char osc_engine_address[OSC_ADDRESS_SIZE] = "/velmora";
int32_t osc_seq_time = -1;

namespace {
constexpr uint32_t LOOPBACK_NET = 0x7F000000;  // 127.0.0.0/8
constexpr size_t REFUSED_LOGGED_MAX = 256;     // senders whose refusal was logged

struct Datagram {
    std::vector<char> bytes;
    int32_t arrival;
};

struct OscReceiver {
    UdpSocket socket;
    std::atomic<bool> running{false};
    std::thread thread;
    std::vector<char> buffer = std::vector<char>(OSC_BUFFER_SIZE + 1);
    bool bound_loopback = true;
    std::set<uint32_t> allowed;
    std::set<uint32_t> refused_logged;  // receiver thread only
    std::mutex queue_lock;
    std::deque<Datagram> queue;
    bool queue_full_logged = false;

    ~OscReceiver() { osc_close(); }
};
OscReceiver osc_receiver;

bool sender_allowed(uint32_t sender) {
    if (osc_receiver.bound_loopback || (sender & 0xFF000000u) == LOOPBACK_NET) return true;
    return osc_receiver.allowed.count(sender) != 0;
}

void queue_datagram(const char* data, int size) {
    const int32_t arrival = time_now.load();
    std::lock_guard lock(osc_receiver.queue_lock);
    if (osc_receiver.queue.size() >= OSC_QUEUE_MAX) {
        if (!osc_receiver.queue_full_logged) log_line("WARNING (osc) >> datagrams arrive faster than frames take them: dropped");
        osc_receiver.queue_full_logged = true;
        return;
    }
    osc_receiver.queue_full_logged = false;
    osc_receiver.queue.push_back({std::vector<char>(data, data + size), arrival});
}

void lower_case(char* text) {
    for (; *text != 0; ++text) {
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    }
}

bool parse_allow_list(const std::string& text, std::set<uint32_t>& out) {
    std::string item;
    bool ok = true;
    auto flush = [&] {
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
    flush();
    return ok;
}

struct PassMessage {
    int32_t arrival;
};

void message_seen(const OscMessage& message, size_t first, std::string_view area, void* user) {
    const int32_t arrival = static_cast<PassMessage*>(user)->arrival;
    std::string line;
    const bool tagged = area.size() >= 2 && area[0] == ',' && area[1] != ',';
    if (tagged) {
        const OscArg* text = nullptr;
        for (size_t i = first; i < message.arguments.size() && text == nullptr; ++i) {
            if (message.arguments[i]->type == OSC_ARG_STRING) text = message.arguments[i].get();
        }
        if (text == nullptr) return;
        line = text->text;
    } else {
        const size_t skip = (area.size() >= 2 && area[0] == ',') ? 1 : 0;  // ",,": older senders
        const std::string_view rest = area.substr(skip);
        line.assign(rest.substr(0, rest.find('\0')));
    }
    std::string address = message.address;
    osc_handle_message(address.data(), line.data(), arrival);
}
}  // namespace

void osc_handle_message(char* address, char* argument, int32_t arrival) {
    lower_case(address);
    lower_case(argument);
    if (std::strcmp(address, osc_engine_address) != 0) return;
    if (std::strcmp(argument, "osc_seq_start") == 0) {
        osc_seq_time = arrival;
        return;
    }
    if (std::strcmp(argument, "osc_seq_end") == 0) {
        osc_seq_time = -1;
        return;
    }
    std::string line(argument);
    int32_t arrival_time = arrival;
    int32_t& time = osc_seq_time == -1 ? arrival_time : osc_seq_time;
    // A datagram is no script: the scripts' end word is an ordinary command here.
    if (records_parse_line(&time, line, false) == 0) records_schedule_line(time, line);
}

void osc_take_datagram(const char* data, int size, int32_t arrival) {
    PassMessage pass{arrival};
    const OSC_Parser parser(nullptr, message_seen, &pass);
    OscMessage message;
    parser.ParsePacket(data, size, message);
}

void osc_pass() {
    std::deque<Datagram> taken;
    {
        std::lock_guard lock(osc_receiver.queue_lock);
        taken.swap(osc_receiver.queue);
    }
    for (const Datagram& d : taken) {
        osc_take_datagram(d.bytes.data(), static_cast<int>(d.bytes.size()), d.arrival);
    }
}

int osc_receive_packet(OscDatagramHandler handler) {
    OscReceiver& r = osc_receiver;
    if (!r.running.load()) return 0;
    int received = 0;
    uint32_t sender = 0;
    const UdpReceive result = udp_receive(r.socket, r.buffer.data(), OSC_BUFFER_SIZE, received, sender);
    if (result != UdpReceive::datagram || !r.running.load()) {
        r.running = false;
        return 0;
    }
    if (received == 0) return 1;
    if (received > OSC_BUFFER_SIZE) {
        log_printf("WARNING (osc) >> datagram of %d bytes from %s is over %d: dropped", received,
                   udp_format_ipv4(sender).c_str(), OSC_BUFFER_SIZE);
        return 1;
    }
    if (!sender_allowed(sender)) {
        if (r.refused_logged.size() < REFUSED_LOGGED_MAX && r.refused_logged.insert(sender).second) {
            log_printf("WARNING (osc) >> sender %s is not in osc_allow: its datagrams are dropped",
                       udp_format_ipv4(sender).c_str());
        }
        return 1;
    }
    r.buffer[static_cast<size_t>(received)] = 0;
    if (handler != nullptr) handler(r.buffer.data(), received);
    return 1;
}

int osc_receive_loop() {
    if (osc_enabled == 0) return 0;
    while (osc_receive_packet(queue_datagram) != 0) {
    }
    return 0;
}

int osc_open_with(const OscSettings& settings) {
    osc_close();
    OscReceiver& r = osc_receiver;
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
    std::snprintf(osc_engine_address, sizeof osc_engine_address, "%s", settings.address.c_str());
    lower_case(osc_engine_address);
    osc_enabled = 1;
    r.running = true;
    r.thread = std::thread(osc_receive_loop);
    log_printf("> osc < listening on %s:%d for %.80s", settings.ip.c_str(), udp_local_port(r.socket),
               osc_engine_address);
    return 0;
}

void osc_open() {
    if (!ini_has_value("osc_port")) return;
    const int32_t port = ini_get_int("osc_port");
    if (port < 1 || port > 9999) {
        if (port != 0) log_printf("WARNING (osc) >> osc_port %d is outside 1..9999: not opened", port);
        return;
    }
    OscSettings settings;
    settings.port = port;
    if (ini_has_value("osc_ip")) settings.ip = ini_get_str("osc_ip");
    if (ini_has_value("osc_address")) settings.address = ini_get_str("osc_address");
    if (ini_has_value("osc_allow")) settings.allow = ini_get_str("osc_allow");
    osc_open_with(settings);
}

int osc_local_port() { return udp_local_port(osc_receiver.socket); }

void osc_close() {
    OscReceiver& r = osc_receiver;
    r.running = false;
    udp_wake(r.socket);
    if (r.thread.joinable()) r.thread.join();
    udp_close(r.socket);
    osc_enabled = 0;
    std::lock_guard lock(r.queue_lock);
    r.queue.clear();
}

int get_file_content(const char* path, std::string& text) {
    text.clear();
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char chunk[4097];
    for (;;) {
        const size_t n = std::fread(chunk, 1, 4096, file);
        if (n == 0) break;
        chunk[n] = 0;
        text.append(chunk, std::strlen(chunk));
    }
    std::fclose(file);
    if (!text.empty()) return 0;
    log_line("wendrel->get_file_content: No buffer");
    return -1;
}
