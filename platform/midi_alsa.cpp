// MIDI over the ALSA sequencer: one client "velmora" with one input and one output port;
// opening a device subscribes our port to (or from) the device's port. A reader thread turns
// the sequencer's events back into short messages.
#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/midi_internal.h"

namespace {
struct Address {
    int client = -1;
    int port = -1;
};

struct AlsaState {
    snd_seq_t* seq = nullptr;
    int in_port = -1;
    int out_port = -1;
    snd_midi_event_t* decoder = nullptr;  // reader thread only
    snd_midi_event_t* encoder = nullptr;  // under send_lock
    // Filled by list_ports; an index here matches the same index in the name lists it returns.
    std::array<Address, MIDI_DEVICES_MAX> inputs, outputs;
    // The reader's own copy, so that it never touches the name list kept by the layer above.
    std::array<std::string, MIDI_DEVICES_MAX> input_names;  // for the line of one gone
    std::array<bool, MIDI_DEVICES_MAX> input_gone{};         // under receive_lock
    // Held by the reader while it delivers, so a close waits for a delivery under way.
    std::mutex receive_lock;
    std::array<MidiReceiveFn, MIDI_DEVICES_MAX> receivers{};
    std::mutex send_lock;  // the sequencer handle's output side
    // Cleared by alsa_stop to end the reader's loop.
    std::atomic<bool> running{false};
    std::thread reader;
};
AlsaState alsa;

// ALSA's library prints its own errors on stderr; the layer logs one line of its own instead.
void quiet_errors(const char*, int, const char*, int, const char*, ...) {}

std::string port_name(snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
    return std::string(snd_seq_client_info_get_name(client)) + ":" + snd_seq_port_info_get_name(port);
}

// `outputs` null: only the inputs (the output addresses stay as they are).
void list_ports(std::vector<std::string>& inputs, std::vector<std::string>* outputs) {
    inputs.clear();
    if (outputs) outputs->clear();
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    const int own = snd_seq_client_id(alsa.seq);
    // -1 starts before the first client, and each query then moves on to the next higher id.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(alsa.seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Our own ports would loop back to us, and the system client offers timer and announcement
        // ports, not instruments.
        if (id == own || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        // Starts the port walk afresh for each client.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(alsa.seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const Address at{id, snd_seq_port_info_get_port(port)};
            // The access right alone is not enough: opening a device makes a subscription, which
            // needs the SUBS right too. A port we can read from is an input for us.
            const bool readable = (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ);
            const bool writable = (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE);
            if (readable && inputs.size() < MIDI_DEVICES_MAX) {
                // The list's size before the push is the new device's index, so address and name
                // land in the same place. A port that is both readable and writable appears in
                // both lists, possibly under different indexes.
                alsa.inputs[inputs.size()] = at;
                inputs.push_back(port_name(client, port));
            }
            if (outputs && writable && outputs->size() < MIDI_DEVICES_MAX) {
                alsa.outputs[outputs->size()] = at;
                outputs->push_back(port_name(client, port));
            }
        }
    }
}

void deliver(const snd_seq_event_t* event) {
    uint8_t bytes[3];
    const long n = snd_midi_event_decode(alsa.decoder, bytes, sizeof bytes, event);
    if (n <= 0) return;  // system exclusive and events that carry no short message
    const uint32_t message = midi_message_pack(bytes, static_cast<size_t>(n));
    // Zero means an incomplete message or one with no short form.
    if (message == 0) return;
    std::lock_guard<std::mutex> hold(alsa.receive_lock);
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        // Each subscribed device arrives at our single input port, so the event's source address
        // is what tells them apart. Events that match no open input are dropped.
        if (alsa.receivers[i] && alsa.inputs[i].client == event->source.client &&
            alsa.inputs[i].port == event->source.port) {
            // Runs with receive_lock held, so a receiver must not open or close an input: both
            // take the same lock.
            alsa.receivers[i](i, message);
            return;
        }
    }
}

// The system's announcement of a port or client that ended: an open input there is logged once.
void note_gone(const snd_seq_event_t* event) {
    const bool client_gone = event->type == SND_SEQ_EVENT_CLIENT_EXIT;
    std::lock_guard<std::mutex> hold(alsa.receive_lock);
    for (int32_t i = 0; i < MIDI_DEVICES_MAX; ++i) {
        // A closed input is not reported, and input_gone keeps a port exit followed by its
        // client's exit from logging twice. The next open clears the flag.
        if (!alsa.receivers[i] || alsa.input_gone[i]) continue;
        const Address at = alsa.inputs[i];
        if (at.client != event->data.addr.client) continue;
        // A client's exit ends all its ports, so only the client is compared: if client 20 exits,
        // inputs at 20:0 and 20:1 are both marked. A port exit for 20:1 marks that one alone.
        if (!client_gone && at.port != event->data.addr.port) continue;
        alsa.input_gone[i] = true;
        midi_log("> midi < input %d gone: %s", i, alsa.input_names[i].c_str());
    }
}

void read_events() {
    const int count = snd_seq_poll_descriptors_count(alsa.seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 1));
    snd_seq_poll_descriptors(alsa.seq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    while (alsa.running.load()) {
        // The timeout bounds how long alsa_stop waits for the thread: `running` is looked at again
        // at least about every 50 ms when nothing arrives.
        if (poll(fds.data(), static_cast<nfds_t>(fds.size()), 50) <= 0) continue;
        snd_seq_event_t* event = nullptr;
        // The handle is non-blocking, so this returns an error once the queue is drained, and
        // control goes back to the poll and the `running` check.
        while (snd_seq_event_input(alsa.seq, &event) >= 0 && event) {
            if (event->type == SND_SEQ_EVENT_PORT_EXIT || event->type == SND_SEQ_EVENT_CLIENT_EXIT) {
                note_gone(event);
                continue;
            }
            // Drops what the decoder remembers of the previous event, so each one is decoded by
            // itself.
            snd_midi_event_reset_decode(alsa.decoder);
            deliver(event);
        }
    }
}

bool alsa_start(std::vector<std::string>& inputs, std::vector<std::string>& outputs) {
    snd_lib_error_set_handler(quiet_errors);
    // Duplex because one handle both reads and sends; non-blocking because the reader drains
    // events until none is left.
    const int err = snd_seq_open(&alsa.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        alsa.seq = nullptr;
        midi_log("> midi < alsa: no sequencer (%s)", snd_strerror(err));
        return false;
    }
    snd_seq_set_client_name(alsa.seq, "velmora");
    // Capabilities are seen from the other clients' side: they write to our input port and read
    // from our output port.
    alsa.in_port = snd_seq_create_simple_port(alsa.seq, "velmora in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    alsa.out_port = snd_seq_create_simple_port(alsa.seq, "velmora out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (alsa.in_port < 0 || alsa.out_port < 0 || snd_midi_event_new(16, &alsa.decoder) < 0 ||
        snd_midi_event_new(16, &alsa.encoder) < 0) {
        midi_log("> midi < alsa: the sequencer refused our ports");
        // The conditions above run left to right, so a decoder exists here only if creating the
        // encoder was the step that failed.
        if (alsa.decoder) snd_midi_event_free(alsa.decoder);
        alsa.decoder = nullptr;
        snd_seq_close(alsa.seq);
        alsa.seq = nullptr;
        return false;
    }
    snd_midi_event_no_status(alsa.decoder, 1);  // every message with its status byte
    snd_midi_event_no_status(alsa.encoder, 1);
    list_ports(inputs, &outputs);
    // Filled before the reader starts, since note_gone reads these names on that thread.
    for (size_t i = 0; i < inputs.size(); ++i) alsa.input_names[i] = inputs[i];
    // The system's announcements tell of a device that goes away (nothing when refused).
    snd_seq_connect_from(alsa.seq, alsa.in_port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    // Must come before the thread starts, or the reader could find it false and end at once.
    alsa.running = true;
    alsa.reader = std::thread(read_events);
    return true;
}

// Only while no input is open (and no output, with `outputs`).
void alsa_relist(std::vector<std::string>& inputs, std::vector<std::string>* outputs) {
    if (!alsa.seq) {
        inputs.clear();
        if (outputs) outputs->clear();
        return;
    }
    // This rewrites addresses without receive_lock. That works because each receiver is null by
    // now, and the reader tests the receiver before it looks at an address.
    list_ports(inputs, outputs);
    for (size_t i = 0; i < inputs.size(); ++i) alsa.input_names[i] = inputs[i];
}

void alsa_stop() {
    if (!alsa.seq) return;
    alsa.running = false;
    // The reader uses the handle and the decoder, so it must have ended before either is released.
    if (alsa.reader.joinable()) alsa.reader.join();
    snd_midi_event_free(alsa.decoder);
    snd_midi_event_free(alsa.encoder);
    alsa.decoder = alsa.encoder = nullptr;
    snd_seq_close(alsa.seq);
    alsa.seq = nullptr;
}

bool alsa_input_open(int32_t device, MidiReceiveFn receive) {
    const Address at = alsa.inputs[device];
    // Subscribing comes first, so a refusal leaves the receiver table unchanged. Events that
    // arrive before the receiver is set are dropped.
    if (snd_seq_connect_from(alsa.seq, alsa.in_port, at.client, at.port) < 0) {
        midi_log("> midi < alsa: cannot read from %d:%d", at.client, at.port);
        return false;
    }
    std::lock_guard<std::mutex> hold(alsa.receive_lock);
    alsa.input_gone[device] = false;
    alsa.receivers[device] = receive;
    return true;
}

void alsa_input_close(int32_t device) {
    {
        // Waits for a delivery under way; after this block the reader finds null and calls
        // nothing. The lock is released before the sequencer call, which does not need it.
        std::lock_guard<std::mutex> hold(alsa.receive_lock);
        alsa.receivers[device] = nullptr;
    }
    // Uses the address stored at open time, so the inputs must be closed before list_ports fills
    // the table again.
    snd_seq_disconnect_from(alsa.seq, alsa.in_port, alsa.inputs[device].client, alsa.inputs[device].port);
}

bool alsa_output_open(int32_t device) {
    const Address at = alsa.outputs[device];
    if (snd_seq_connect_to(alsa.seq, alsa.out_port, at.client, at.port) < 0) {
        midi_log("> midi < alsa: cannot write to %d:%d", at.client, at.port);
        return false;
    }
    return true;
}

bool alsa_output_send(int32_t device, uint32_t message) {
    uint8_t bytes[3];
    const int n = midi_message_bytes(message, bytes);
    // The encoder and the handle's output side are shared by all outputs, so one message is
    // encoded and sent at a time.
    std::lock_guard<std::mutex> hold(alsa.send_lock);
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_midi_event_reset_encode(alsa.encoder);
    // The encoder must take all n bytes and complete an event with them; a partial message is
    // refused instead of being sent.
    if (snd_midi_event_encode(alsa.encoder, bytes, n, &event) != n || event.type == SND_SEQ_EVENT_NONE) return false;
    snd_seq_ev_set_source(&event, alsa.out_port);
    // Addressed to the one device, not to all subscribers: with two outputs open, each gets only
    // its own messages.
    snd_seq_ev_set_dest(&event, alsa.outputs[device].client, alsa.outputs[device].port);
    // Bypasses the sequencer's queues, so the event is delivered at once without a timestamp.
    snd_seq_ev_set_direct(&event);
    // Skips the library's output buffer too, so no drain call is needed afterwards.
    return snd_seq_event_output_direct(alsa.seq, &event) >= 0;
}

void alsa_output_close(int32_t device) {
    // Keeps the unsubscribing from overlapping a send on the same handle.
    std::lock_guard<std::mutex> hold(alsa.send_lock);
    snd_seq_disconnect_to(alsa.seq, alsa.out_port, alsa.outputs[device].client, alsa.outputs[device].port);
}
}  // namespace

const MidiBackend midi_backend_alsa = {"alsa",           alsa_start,        alsa_stop,        alsa_relist,
                                       alsa_input_open,  alsa_input_close,  alsa_output_open, alsa_output_send,
                                       alsa_output_close};
