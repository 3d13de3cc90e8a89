// A JACK MIDI peer for the tests: a client with an output port "out" that, while connected,
// sends the controller changes given on the command line every few cycles, and an input
// port "in" whose messages it writes as hex lines ("b0 15 7f") to a file. A controller written
// "nN" sends note-on N with the value as its velocity instead.
//
// By default every sending cycle sends all the messages. With "-t REPEATS" they go in turn:
// the first in REPEATS sending cycles, then the next, and after the last the first again: each
// comes in a cycle of its own; the repeats cover a receiver that connects before it reads, and
// the rounds one that connects late (another test's program may hold the port first).
//
// "-e CYCLES" sends every CYCLES cycles instead of every 8. "-f SINK FRAMES" paces the sends by
// the frames a run shows instead of by the clock: the n-th sending cycle (from 0) waits until
// the frame sink's folder SINK holds frame n * FRAMES, so however slow or fast the run, it sees
// at most one send every FRAMES frames. Every message sent goes to RECEIVED_FILE.sent as a hex
// line. Options in this order.
//
// jack_peer [-t REPEATS] [-e CYCLES] [-f SINK FRAMES] CLIENT_NAME SECONDS RECEIVED_FILE [CONTROLLER VALUE]...
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
uint32_t send_every_cycles = 8;  // set before the client runs
constexpr uint32_t RECEIVED_MAX = 1024;

std::atomic<jack_port_t*> out_port{nullptr};  // registered after activation: the process
std::atomic<jack_port_t*> in_port{nullptr};   // callback skips a cycle before they exist
std::vector<std::array<uint8_t, 3>> changes;  // messages; read-only once the client runs
uint32_t turn_repeats = 0;  // sending cycles per message in turn, 0 all at once; set before the client runs
uint32_t cycle = 0;         // process thread only
uint32_t sends = 0;         // sending cycles so far; process thread only
uint32_t received[RECEIVED_MAX];
std::atomic<uint32_t> received_count{0};
// With "-f": sending cycles the frames shown so far allow (the main thread raises it), and the
// messages sent, for the ".sent" file.
bool frame_paced = false;  // set before the client runs
std::atomic<uint32_t> sends_allowed{0};
uint32_t sent[RECEIVED_MAX];
std::atomic<uint32_t> sent_count{0};
std::atomic<bool> stop{false};

int process(jack_nframes_t frames, void*) {
    jack_port_t* const output = out_port.load();
    jack_port_t* const input = in_port.load();
    if (!output || !input) return 0;
    void* out = jack_port_get_buffer(output, frames);
    jack_midi_clear_buffer(out);
    const auto send = [&](const std::array<uint8_t, 3>& message) {
        if (jack_midi_event_write(out, 0, message.data(), 3) != 0) return;
        const uint32_t count = sent_count.load(std::memory_order_relaxed);
        if (count < RECEIVED_MAX) {
            sent[count] = static_cast<uint32_t>(message[0] | message[1] << 8 | message[2] << 16);
            sent_count.store(count + 1, std::memory_order_release);
        }
    };
    const auto due = [] {
        return frame_paced ? sends < sends_allowed.load(std::memory_order_acquire)
                           : cycle++ % send_every_cycles == 0;
    };
    if (jack_port_connected(output) > 0 && due()) {
        if (turn_repeats == 0) {
            for (const std::array<uint8_t, 3>& message : changes) send(message);
            ++sends;
        } else if (!changes.empty()) {
            send(changes[sends++ / turn_repeats % changes.size()]);
        }
    }
    void* in = jack_port_get_buffer(input, frames);
    for (uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, in, i) != 0 || event.size == 0 || event.size > 3) continue;
        uint32_t m = 0;
        for (size_t b = 0; b < event.size; ++b) m |= static_cast<uint32_t>(event.buffer[b]) << (8 * b);
        const uint32_t count = received_count.load(std::memory_order_relaxed);
        if (count < RECEIVED_MAX) {
            received[count] = m | static_cast<uint32_t>(event.size) << 24;
            received_count.store(count + 1, std::memory_order_release);
        }
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "-t") {
        turn_repeats = static_cast<uint32_t>(std::max(1, std::atoi(argv[2])));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc > 2 && std::string_view(argv[1]) == "-e") {
        send_every_cycles = static_cast<uint32_t>(std::max(1, std::atoi(argv[2])));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    std::filesystem::path sink;
    uint32_t frames_per_send = 1;
    if (argc > 3 && std::string_view(argv[1]) == "-f") {
        frame_paced = true;
        sink = argv[2];
        frames_per_send = static_cast<uint32_t>(std::max(1, std::atoi(argv[3])));
        argv[3] = argv[0];
        argv += 3;
        argc -= 3;
    }
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(
            stderr,
            "usage: jack_peer [-t REPEATS] [-e CYCLES] [-f SINK FRAMES] CLIENT_NAME SECONDS RECEIVED_FILE "
            "[CONTROLLER VALUE]...\n");
        return 2;
    }
    for (int i = 4; i + 1 < argc; i += 2) {
        const bool note = argv[i][0] == 'n';
        changes.push_back({static_cast<uint8_t>(note ? 0x90 : 0xB0),
                           static_cast<uint8_t>(std::atoi(argv[i] + (note ? 1 : 0)) & 0x7F),
                           static_cast<uint8_t>(std::atoi(argv[i + 1]) & 0x7F)});
    }
    std::signal(SIGTERM, [](int) { stop = true; });
    jack_status_t status;
    jack_client_t* client = jack_client_open(argv[1], JackNoStartServer, &status);
    if (!client) {
        std::fprintf(stderr, "jack_peer: no server (0x%x)\n", static_cast<unsigned>(status));
        return 1;
    }
    // Active before its ports show: whoever sees them can connect them at once.
    jack_set_process_callback(client, process, nullptr);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "jack_peer: the client could not start\n");
        jack_client_close(client);
        return 1;
    }
    in_port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!out_port || !in_port) {
        std::fprintf(stderr, "jack_peer: the client could not start\n");
        jack_client_close(client);
        return 1;
    }
    FILE* file = std::fopen(argv[3], "w");
    FILE* sent_file = frame_paced ? std::fopen((std::string(argv[3]) + ".sent").c_str(), "w") : nullptr;
    uint32_t written = 0, sent_written = 0;
    // What came in and went out so far, once more after the end: a message of the last cycles
    // still reaches the files.
    const auto write_out = [&] {
        const uint32_t count = received_count.load(std::memory_order_acquire);
        for (; file && written < count; ++written) {
            const uint32_t m = received[written];
            for (uint32_t b = 0; b < (m >> 24); ++b)
                std::fprintf(file, b ? " %02x" : "%02x", (m >> (8 * b)) & 0xFF);
            std::fprintf(file, "\n");
            std::fflush(file);
        }
        const uint32_t out_count = sent_count.load(std::memory_order_acquire);
        for (; sent_file && sent_written < out_count; ++sent_written) {
            const uint32_t m = sent[sent_written];
            std::fprintf(sent_file, "%02x %02x %02x\n", m & 0xFF, (m >> 8) & 0xFF, (m >> 16) & 0xFF);
            std::fflush(sent_file);
        }
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (!stop.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (frame_paced) {
            char name[32];
            const uint32_t allowed = sends_allowed.load(std::memory_order_relaxed);
            std::snprintf(name, sizeof name, "frame%06u.tga", allowed * frames_per_send);
            std::error_code ignored;
            if (std::filesystem::exists(sink / name, ignored))
                sends_allowed.store(allowed + 1, std::memory_order_release);
        }
        write_out();
    }
    jack_deactivate(client);
    write_out();
    if (file) std::fclose(file);
    if (sent_file) std::fclose(sent_file);
    jack_client_close(client);
    return 0;
}
