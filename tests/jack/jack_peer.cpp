// A JACK MIDI peer for the tests: a client with an output port "out" that, while connected,
// sends the controller changes given on the command line every few cycles, and an input
// port "in" whose messages it writes as hex lines ("b0 15 7f") to a file. A controller written
// "nN" sends note-on N with the value as its velocity instead.
//
// By default every sending cycle sends all the messages. With "-t REPEATS" they go in turn:
// the first in REPEATS sending cycles, then the next, and after the last the first again. A
// receiver that keeps only the newest message of its pass sees each of them; the repeats
// cover one that connects before it reads, and the rounds one that connects late (another
// test's program may hold the port first).
//
// "-e CYCLES" sends every CYCLES cycles instead of every 8 (options in this order).
//
// jack_peer [-t REPEATS] [-e CYCLES] CLIENT_NAME SECONDS RECEIVED_FILE [CONTROLLER VALUE]...
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
std::atomic<bool> stop{false};

int process(jack_nframes_t frames, void*) {
    jack_port_t* const output = out_port.load();
    jack_port_t* const input = in_port.load();
    if (!output || !input) return 0;
    void* out = jack_port_get_buffer(output, frames);
    jack_midi_clear_buffer(out);
    if (jack_port_connected(output) > 0 && cycle++ % send_every_cycles == 0) {
        if (turn_repeats == 0) {
            for (const std::array<uint8_t, 3>& message : changes)
                jack_midi_event_write(out, 0, message.data(), 3);
        } else if (!changes.empty()) {
            jack_midi_event_write(out, 0, changes[sends++ / turn_repeats % changes.size()].data(), 3);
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
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(
            stderr,
            "usage: jack_peer [-t REPEATS] [-e CYCLES] CLIENT_NAME SECONDS RECEIVED_FILE [CONTROLLER VALUE]...\n");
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
    uint32_t written = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (!stop.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const uint32_t count = received_count.load(std::memory_order_acquire);
        for (; file && written < count; ++written) {
            const uint32_t m = received[written];
            for (uint32_t b = 0; b < (m >> 24); ++b)
                std::fprintf(file, b ? " %02x" : "%02x", (m >> (8 * b)) & 0xFF);
            std::fprintf(file, "\n");
            std::fflush(file);
        }
    }
    if (file) std::fclose(file);
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
