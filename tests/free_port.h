// A UDP port for a test's OSC receiver that no other program on the machine holds: the
// machine's other programs, and other test processes here (of this suite or of another tree's),
// which pick from the same range at the same time.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

// The range the tests take their ports from: within the receiver's 1..9999, above the
// privileged ports.
constexpr int FREE_PORT_FIRST = 2000, FREE_PORT_LAST = 9999;
// The lock file of the ports handed out on this machine.
constexpr const char* FREE_PORT_LOCK = "/tmp/velmora-test-ports.lock";

// True when a UDP socket can be bound to `port` on every IPv4 address now (nothing holds it on
// any of them; the receiver is IPv4 only).
inline bool udp_port_bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return bound;
}

// A port of FREE_PORT_FIRST..FREE_PORT_LAST that is bindable now and not handed to any other
// caller on the machine while this process lives: each port handed out holds a lock on its
// byte of `lock_path` until the process ends (not inherited by the programs it starts). Ports
// are tried at random; -1 when none of the tries was free, and -1 with a line on stderr when
// the lock file cannot be opened (another user's run made it, say): a port without its lock
// could be handed to another test at the same time.
inline int free_udp_port(const char* lock_path = FREE_PORT_LOCK) {
    std::random_device seed;
    for (int attempt = 0; attempt < 4000; ++attempt) {
        const int port = FREE_PORT_FIRST + static_cast<int>(seed() % (FREE_PORT_LAST - FREE_PORT_FIRST + 1));
        // A new open file per port: its lock conflicts with this process's other ports too.
        const int lock = ::open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0) {
            std::fprintf(stderr, "free_udp_port: can't open the ports' lock file %s: %s; no port handed out\n",
                         lock_path, std::strerror(errno));
            return -1;
        }
        struct flock byte {};
        byte.l_type = F_WRLCK;
        byte.l_whence = SEEK_SET;
        byte.l_start = port;
        byte.l_len = 1;
        if (::fcntl(lock, F_OFD_SETLK, &byte) != 0) {
            ::close(lock);
            continue;  // another test holds it
        }
        if (udp_port_bindable(port)) return port;  // the lock stays held
        ::close(lock);
    }
    return -1;
}

// A configuration's text with the value of its "osc_port=" line a free_udp_port(), so that a
// shipped set's own port, which another program may hold, is not the one tried; empty when
// the text has no such line or no port could be had (free_udp_port said why).
inline std::string with_free_osc_port(std::string text, const char* lock_path = FREE_PORT_LOCK) {
    const std::string key = "osc_port=";
    size_t at = text.rfind(key, 0) == 0 ? 0 : text.find("\n" + key);
    if (at == std::string::npos) return {};
    if (text[at] == '\n') ++at;
    const int port = free_udp_port(lock_path);
    if (port < 0) return {};
    const size_t value = at + key.size();
    text.replace(value, text.find_first_of("\r\n", value) - value, std::to_string(port));
    return text;
}
