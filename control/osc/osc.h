// The OSC receiver: UDP datagrams to the engine's OSC address, each carrying command lines of
// the records language, become record events.
//
// Threads: the receiver reads on a thread of its own (osc_receive_loop) and only queues each
// datagram with its arrival time. The core thread's record pass (osc_pass) parses them and
// hands their lines to osc_handle_message, since the record stream has no lock.
#pragma once
#include <cstdint>
#include <string>

#include "core/timing.h"

constexpr int OSC_ADDRESS_SIZE = 128;         // an address and its zero
constexpr int OSC_BUFFER_SIZE = 8192;         // the largest datagram taken
constexpr int OSC_QUEUE_MAX = 1024;           // datagrams waiting for the core thread

extern int32_t osc_enabled;                          // 1 while the receiver is open
extern char osc_engine_address[OSC_ADDRESS_SIZE];   // the only address taken, "/velmora" at start
extern int32_t osc_seq_time;                        // show time of the open sequence, -1 none

struct OscSettings {
    std::string ip = "127.0.0.1";    // the local address to bind
    int port = 0;                     // 0: any free port (tests)
    std::string address = "/velmora";
    std::string allow;                // senders besides loopback, dotted IPv4, ',' or ' ' between
};

// Start-up: opens the receiver when "osc_port" is 1..9999, with "osc_ip", "osc_address" and
// "osc_allow"; does nothing otherwise. Logs what it opened or why it could not.
void osc_open();
// Opens the receiver and starts its thread. 0 on success, -1 (logged) when it cannot bind.
int osc_open_with(const OscSettings& settings);
int osc_local_port();  // the bound port, 0 when closed

// Lower-cases both texts in place; a message to the engine's address becomes a record event
// (or opens or closes a sequence) as if it had arrived at `arrival`. A message to another
// address, or a line whose word or named source, state, slot or value this run does not
// know, is dropped: logged once per sender and reason, counted at shutdown.
void osc_handle_message(char* address, char* argument, int32_t arrival, uint32_t sender = 0);
inline void osc_handle_message(char* address, char* argument) {
    osc_handle_message(address, argument, time_now.load());
}

// One receive: 1 to go on, 0 when the receiver is stopped or the receive failed. A datagram
// from an allowed sender is handed to `handler` (when given) with its bytes and sender (IPv4,
// host order); one over OSC_BUFFER_SIZE is dropped.
using OscDatagramHandler = void (*)(const char* data, int size, uint32_t sender);
int osc_receive_packet(OscDatagramHandler handler);
int osc_receive_loop();  // receives until osc_receive_packet gives 0; queues each datagram

// Core thread, the record pass: the queued datagrams, in arrival order, through the parser:
// a tagged message's first string is its command line, an untagged one's text after the
// address; a bundle's messages in order.
void osc_pass();
// One datagram as the record pass takes it, with its arrival time. What its sender sent
// malformed is dropped, logged once per sender and reason and counted.
void osc_take_datagram(const char* data, int size, int32_t arrival, uint32_t sender = 0);

// Stops the receiver: wakes and joins its thread and closes the socket, then logs the counts
// of the datagrams dropped since it opened (when any were). No wait; safe when never opened
// and twice.
void osc_close();

// Reads a whole text file into `text` (up to a zero byte of a 4096-byte chunk). 0, or -1 when
// it cannot be opened or is empty (the latter logged).
int get_file_content(const char* path, std::string& text);
