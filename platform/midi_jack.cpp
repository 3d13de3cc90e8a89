// MIDI over JACK: one client "velmora" of a running server (never started by us). The
// devices are the other clients' MIDI ports; opening one registers a port of ours and
// connects it. The process thread delivers the received events and writes the queued ones.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/midi_internal.h"

namespace {
constexpr size_t SEND_QUEUE_MAX = 256;  // short messages waiting per output

struct OutputQueue {
    std::mutex lock;  // the process thread only tries it, so it never waits for a sender
    std::vector<uint32_t> messages;
};

struct JackState {
    jack_client_t* client = nullptr;
    std::array<std::string, MIDI_DEVICES_MAX> input_ports, output_ports;  // the devices' full port names
    std::array<std::atomic<jack_port_t*>, MIDI_DEVICES_MAX> inputs{}, outputs{};  // our ports
    std::array<std::atomic<MidiReceiveFn>, MIDI_DEVICES_MAX> receivers{};
    std::array<OutputQueue, MIDI_DEVICES_MAX> queues;
    // Set when an open device's connection went away, so that it is logged once; cleared on open.
    std::array<std::atomic<bool>, MIDI_DEVICES_MAX> input_gone{}, output_gone{};
    std::atomic<uint64_t> cycles{0};  // process cycles ended
    // The server went away: the client is only closed then, nothing else is asked of it.
    std::atomic<bool> server_gone{false};
};
JackState jack;

void receive_port(int32_t device, jack_port_t* port, MidiReceiveFn receive, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const uint32_t message = midi_message_pack(event.buffer, event.size);
        if (message != 0 && static_cast<size_t>(midi_short_length(event.buffer[0])) == event.size)
            receive(device, message);
    }
}

void send_port(int32_t device, jack_port_t* port, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    OutputQueue& queue = jack.queues[device];
    std::unique_lock<std::mutex> hold(queue.lock, std::try_to_lock);
    if (!hold.owns_lock()) return;  // a sender holds it: next cycle
    size_t sent = 0;
    for (; sent < queue.messages.size(); ++sent) {
        uint8_t bytes[3];
        const int n = midi_message_bytes(queue.messages[sent], bytes);
        if (jack_midi_event_write(buffer, 0, bytes, static_cast<size_t>(n)) != 0) break;  // full: the rest waits
    }
    queue.messages.erase(queue.messages.begin(), queue.messages.begin() + static_cast<std::ptrdiff_t>(sent));
}

int process(jack_nframes_t frames, void*) {
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        jack_port_t* in = jack.inputs[i].load();
        const MidiReceiveFn receive = jack.receivers[i].load();
        if (in && receive) receive_port(i, in, receive, frames);
        if (jack_port_t* out = jack.outputs[i].load()) send_port(i, out, frames);
    }
    jack.cycles.fetch_add(1);
    return 0;
}

// Waits until every process cycle that may have read a cleared port has ended. A stopped
// server runs no cycle: then the wait ends after a short while.
void wait_for_cycles() {
    const uint64_t start = jack.cycles.load();
    for (int i = 0; i < 200 && jack.cycles.load() < start + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Waits until the process thread has taken every message queued for the device, so a last
// one sent just before the close (the launch pad's switch-off) still goes out. Bounded like
// wait_for_cycles when no cycle runs.
void wait_for_queue(int32_t device) {
    OutputQueue& queue = jack.queues[device];
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> hold(queue.lock);
            if (queue.messages.empty()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void list_ports(unsigned long flags, std::vector<std::string>& names, std::array<std::string, MIDI_DEVICES_MAX>& full) {
    names.clear();
    const char** ports = jack_get_ports(jack.client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!ports) return;
    const std::string own = std::string(jack_get_client_name(jack.client)) + ":";
    for (size_t i = 0; ports[i] && names.size() < MIDI_DEVICES_MAX; ++i) {
        const std::string name = ports[i];
        if (name.compare(0, own.size(), own) == 0) continue;
        full[names.size()] = name;
        names.push_back(name);
    }
    jack_free(ports);
}

// JACK's notification thread: a connection of ours ended. One we did not close ourselves (a
// close takes the port out of the tables first) means the device's port or client went away.
void note_gone(const char* kind, int32_t device, jack_port_t* port, std::atomic<bool>& gone,
               const std::string& name) {
    if (!port || gone.load() || jack_port_connected(port) > 0) return;
    if (!gone.exchange(true)) midi_log("> midi < %s %d gone: %s", kind, device, name.c_str());
}

void connection_changed(jack_port_id_t, jack_port_id_t, int connected, void*) {
    if (connected) return;
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        note_gone("input", i, jack.inputs[i].load(), jack.input_gone[i], jack.input_ports[i]);
        note_gone("output", i, jack.outputs[i].load(), jack.output_gone[i], jack.output_ports[i]);
    }
}

void server_shutdown(void*) {
    jack.server_gone = true;
    midi_log("> midi < jack: the server went away; MIDI stops");
}

// The library prints its own errors on stderr; the layer logs one line of its own instead.
void quiet(const char*) {}

bool jack_start(std::vector<std::string>& inputs, std::vector<std::string>& outputs) {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    jack.client = jack_client_open("velmora", JackNoStartServer, &status);
    if (!jack.client) {
        midi_log("> midi < jack: no server answers (status 0x%x)", static_cast<unsigned>(status));
        return false;
    }
    jack.server_gone = false;
    jack_set_process_callback(jack.client, process, nullptr);
    jack_on_shutdown(jack.client, server_shutdown, nullptr);
    jack_set_port_connect_callback(jack.client, connection_changed, nullptr);
    if (jack_activate(jack.client) != 0) {
        midi_log("> midi < jack: the client could not be activated");
        jack_client_close(jack.client);
        jack.client = nullptr;
        return false;
    }
    // Their outputs are our inputs and the other way round.
    list_ports(JackPortIsOutput, inputs, jack.input_ports);
    list_ports(JackPortIsInput, outputs, jack.output_ports);
    return true;
}

// Only while no input is open (and no output, with `outputs`): the port names are read at open.
void jack_relist(std::vector<std::string>& inputs, std::vector<std::string>* outputs) {
    inputs.clear();
    if (outputs) outputs->clear();
    if (!jack.client || jack.server_gone) return;
    list_ports(JackPortIsOutput, inputs, jack.input_ports);
    if (outputs) list_ports(JackPortIsInput, *outputs, jack.output_ports);
}

void jack_stop() {
    if (!jack.client) return;
    if (!jack.server_gone) jack_deactivate(jack.client);
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        jack.receivers[i] = nullptr;
        jack.inputs[i] = nullptr;
        jack.outputs[i] = nullptr;
    }
    jack_client_close(jack.client);  // gives back the ports too
    jack.client = nullptr;
}

bool jack_input_open(int32_t device, MidiReceiveFn receive) {
    if (jack.server_gone) return false;
    const std::string name = "in_" + std::to_string(device);
    jack_port_t* port = jack_port_register(jack.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port) {
        midi_log("> midi < jack: no port for input %d", device);
        return false;
    }
    if (jack_connect(jack.client, jack.input_ports[device].c_str(), jack_port_name(port)) != 0) {
        midi_log("> midi < jack: cannot connect input %d", device);
        jack_port_unregister(jack.client, port);
        return false;
    }
    jack.receivers[device] = receive;
    jack.input_gone[device] = false;
    jack.inputs[device] = port;
    return true;
}

void jack_input_close(int32_t device) {
    jack_port_t* port = jack.inputs[device].exchange(nullptr);
    jack.receivers[device] = nullptr;
    if (jack.server_gone) return;
    wait_for_cycles();
    if (port) jack_port_unregister(jack.client, port);
}

bool jack_output_open(int32_t device) {
    if (jack.server_gone) return false;
    const std::string name = "out_" + std::to_string(device);
    jack_port_t* port = jack_port_register(jack.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port) {
        midi_log("> midi < jack: no port for output %d", device);
        return false;
    }
    if (jack_connect(jack.client, jack_port_name(port), jack.output_ports[device].c_str()) != 0) {
        midi_log("> midi < jack: cannot connect output %d", device);
        jack_port_unregister(jack.client, port);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(jack.queues[device].lock);
        jack.queues[device].messages.clear();
    }
    jack.output_gone[device] = false;
    jack.outputs[device] = port;
    return true;
}

bool jack_output_send(int32_t device, uint32_t message) {
    OutputQueue& queue = jack.queues[device];
    std::lock_guard<std::mutex> hold(queue.lock);
    if (queue.messages.size() >= SEND_QUEUE_MAX) return false;
    queue.messages.push_back(message);
    return true;
}

void jack_output_close(int32_t device) {
    if (!jack.server_gone && jack.outputs[device].load()) {
        wait_for_queue(device);
        wait_for_cycles();  // those cycles end with the messages delivered and the buffer cleared
    }
    jack_port_t* port = jack.outputs[device].exchange(nullptr);
    if (jack.server_gone) return;
    wait_for_cycles();
    if (port) jack_port_unregister(jack.client, port);
}
}  // namespace

const MidiBackend midi_backend_jack = {"jack",           jack_start,        jack_stop,        jack_relist,
                                       jack_input_open,  jack_input_close,  jack_output_open, jack_output_send,
                                       jack_output_close};
