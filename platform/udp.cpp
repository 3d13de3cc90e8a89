// POSIX datagram sockets with an eventfd beside them, so that closing never races a reader.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int udp_open(UdpSocket& s, const char* ip, int port, std::string& error) {
    // Closes an earlier socket first, so opening again leaks no descriptor; this happens even when
    // the arguments are then refused.
    udp_close(s);
    uint32_t address = 0;
    if (!udp_parse_ipv4(ip, address)) {
        error = std::string("not an IPv4 address: ") + ip;
        return -1;
    }
    // Tested before the cast to 16 bits, which would turn 65536 into 0, any free port.
    if (port < 0 || port > 65535) {
        error = "port out of range";
        return -1;
    }
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(address);
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Read before udp_close, whose own calls may change errno.
        error = std::strerror(errno);
        udp_close(s);
        return -1;
    }
    // Non-blocking, so that udp_wake cannot stall on a full counter.
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wake < 0) {
        error = std::strerror(errno);
        udp_close(s);
        return -1;
    }
    return 0;
}

// After an open with port 0, this is how to learn which port the system picked.
int udp_local_port(const UdpSocket& s) {
    if (s.fd < 0) return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

UdpReceive udp_receive(UdpSocket& s, char* buffer, int capacity, int& received, uint32_t& sender) {
    received = 0;
    sender = 0;
    if (s.fd < 0 || s.wake < 0) return UdpReceive::failed;
    pollfd fds[2] = {{s.fd, POLLIN, 0}, {s.wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return UdpReceive::failed;
        }
        // The wake goes before a waiting datagram. Nothing reads the counter back, so once
        // signalled, later calls return woken as well, until the socket is opened again.
        if (fds[1].revents != 0) return UdpReceive::woken;
        if (fds[0].revents & (POLLERR | POLLNVAL)) return UdpReceive::failed;
        if (fds[0].revents & POLLIN) break;
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_TRUNC gives the datagram's full length, so a cut one can be told apart.
    const ssize_t n = ::recvfrom(s.fd, buffer, static_cast<size_t>(capacity), MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
        // poll can report a datagram that is gone by the time it is read. With MSG_DONTWAIT that
        // ends here instead of blocking where a wake would go unseen; `received` and `sender` are
        // both still 0.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return UdpReceive::datagram;  // nothing after all: an empty pass
        }
        return UdpReceive::failed;
    }
    // With a capacity of 1500, a 2000-byte datagram gives 2000 here though only 1500 bytes were
    // stored, so compare with `capacity` before using it as a length.
    received = static_cast<int>(n);
    sender = ntohl(from.sin_addr.s_addr);
    return UdpReceive::datagram;
}

void udp_wake(UdpSocket& s) {
    if (s.wake < 0) return;
    const uint64_t one = 1;
    // The result can be ignored: when the counter is too full to add to, it is already readable
    // and wakes the reader.
    [[maybe_unused]] const ssize_t n = ::write(s.wake, &one, sizeof one);
}

void udp_close(UdpSocket& s) {
    if (s.fd >= 0) ::close(s.fd);
    if (s.wake >= 0) ::close(s.wake);
    // The -1 values make a second close do nothing, and keep a descriptor number the system has
    // since reused from being closed.
    s.fd = -1;
    s.wake = -1;
}

bool udp_parse_ipv4(const char* text, uint32_t& address) {
    in_addr a{};
    // inet_pton takes only the full four-part form, so "127.1" or a host name is refused, and
    // `address` is then left as it was.
    if (text == nullptr || ::inet_pton(AF_INET, text, &a) != 1) return false;
    address = ntohl(a.s_addr);
    return true;
}

std::string udp_format_ipv4(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = htonl(address);
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}
