// A UDP datagram socket for one reader thread that another thread can wake: the network
// receivers' stand-in over POSIX sockets. IPv4 only.
#pragma once
#include <cstdint>
#include <string>

struct UdpSocket {
    int fd = -1;    // the socket, -1 when closed
    int wake = -1;  // an eventfd that udp_wake signals, -1 when closed
};

// Binds a datagram socket to `ip` (dotted IPv4) and `port` (0: any free port). 0 on success;
// else -1 with the reason in `error`, and nothing left open.
int udp_open(UdpSocket& socket, const char* ip, int port, std::string& error);
// The port the socket is bound to, 0 when closed.
int udp_local_port(const UdpSocket& socket);

enum class UdpReceive { datagram, woken, failed };
// Blocks until a datagram arrives or udp_wake is called. A datagram is copied into `buffer`
// (at most `capacity` bytes); `received` is its full length (more than `capacity` when it was
// cut) and `sender` the sender's IPv4 address in host order.
UdpReceive udp_receive(UdpSocket& socket, char* buffer, int capacity, int& received, uint32_t& sender);
// Any thread: makes a blocked (or the next) udp_receive return woken.
void udp_wake(UdpSocket& socket);
// Closes what is open; safe on a closed socket and twice.
void udp_close(UdpSocket& socket);

// Dotted IPv4 text to a host-order address; false when the text is none.
bool udp_parse_ipv4(const char* text, uint32_t& address);
std::string udp_format_ipv4(uint32_t address);
