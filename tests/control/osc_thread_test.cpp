// The OSC receiver on its own thread: datagrams from a real socket reach the record through
// the record pass, a blocked receiver is woken and joined by osc_close, and senders other
// than loopback pass only when listed.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/osc/osc.h"
#include "core/ini.h"
#include "core/log.h"
#include "tests/control/records_fixture.h"
#include "tests/free_port.h"

namespace {
std::string pad(const std::string& s) {
    std::string out = s + '\0';
    while (out.size() % 4 != 0) out += '\0';
    return out;
}

// Sends one datagram from `from` (dotted IPv4) to `to`:port.
void send_from(const char* from, const char* to, int port, const std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, to, &peer.sin_addr);
    EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Runs record passes until the record holds `count` events or two seconds have gone.
std::vector<Ev> wait_for(size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        osc_pass();
        if (record_snapshot().size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return record_snapshot();
}

std::optional<std::string> outside_address() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        found = text;
    }
    ::freeifaddrs(list);
    return found;
}

size_t count_lines(const std::string& part) {
    const std::vector<std::string> lines = log_recent_text(200);
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(part) != std::string::npos;
    }));
}

class OscThread : public Records {
protected:
    void TearDown() override {
        osc_close();
        Records::TearDown();
    }
};
}  // namespace

TEST_F(OscThread, DatagramsArriveAndCloseJoinsABlockedReceiver) {
    time_now = 4000;
    OscSettings settings;
    settings.address = "/Show";
    ASSERT_EQ(osc_open_with(settings), 0);
    const int port = osc_local_port();
    ASSERT_GT(port, 0);
    send_from("127.0.0.1", "127.0.0.1", port, pad("/SHOW") + pad(",s") + pad("blur,3"));
    send_from("127.0.0.1", "127.0.0.1", port, pad("/other") + pad(",s") + pad("blur,4"));
    send_from("127.0.0.1", "127.0.0.1", port, pad("/show") + pad("fader,1"));
    const std::vector<Ev> want = {{4000, "blur", "3", 0}, {4000, "fader", "1", 0}};
    EXPECT_EQ(wait_for(2), want);

    osc_close();  // the receiver sits in its receive: close must wake it
    EXPECT_EQ(osc_enabled, 0);
    EXPECT_EQ(osc_local_port(), 0);
    osc_close();
    // Opened again, it works again.
    ASSERT_EQ(osc_open_with(settings), 0);
    send_from("127.0.0.1", "127.0.0.1", osc_local_port(), pad("/show") + pad(",s") + pad("blur,5"));
    EXPECT_EQ(wait_for(3).size(), 3u);
}

TEST_F(OscThread, OutsideSendersNeedTheAllowList) {
    const std::optional<std::string> outside = outside_address();
    if (!outside) GTEST_SKIP() << "no IPv4 address besides loopback";
    OscSettings settings;
    settings.ip = "0.0.0.0";
    ASSERT_EQ(osc_open_with(settings), 0);
    const int port = osc_local_port();
    const size_t refusals = count_lines("is not in osc_allow");
    for (int k = 0; k < 2; ++k) send_from(outside->c_str(), "127.0.0.1", port, pad("/velmora") + pad("blur,1"));
    send_from("127.0.0.1", "127.0.0.1", port, pad("/velmora") + pad("blur,2"));  // loopback passes
    EXPECT_EQ(wait_for(1), (std::vector<Ev>{{time_now.load(), "blur", "2", 0}}));
    osc_close();  // joined: every datagram before it was read
    EXPECT_EQ(count_lines("is not in osc_allow"), refusals + 1) << "a refused sender is logged once";

    settings.allow = "10.255.255.254, " + *outside;
    ASSERT_EQ(osc_open_with(settings), 0);
    send_from(outside->c_str(), "127.0.0.1", osc_local_port(), pad("/velmora") + pad("blur,3"));
    EXPECT_EQ(wait_for(2).size(), 2u);
}

namespace {
// The configuration of a file holding `lines`, as the program installs it, then osc_open.
void open_from_file(const std::string& lines) {
    const std::string path = ::testing::TempDir() + "osc_config_" + std::to_string(getpid()) + ".ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    ini_clear_for_test();
    ASSERT_EQ(ini_load(path.c_str(), false, false, nullptr, IniMissing::refuse), 0);
    std::remove(path.c_str());
    osc_open();
}
}  // namespace

// The receiver as a configuration file sets it: "osc_address" is an address, not a path (a
// message to "/show" arrives); an "osc_port" that is not a number is refused by the reader,
// one out of range by the receiver, each with a line, and neither opens a socket.
TEST_F(OscThread, AConfigurationFileSetsThePortAndTheAddress) {
    time_now = 2000;
    log_reset_for_test();
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    open_from_file("osc_ip=127.0.0.1\nosc_port=" + std::to_string(port) + "\nosc_address=/show\n");
    ASSERT_GT(osc_local_port(), 0);
    EXPECT_EQ(count_lines("for /show"), 1u);
    send_from("127.0.0.1", "127.0.0.1", osc_local_port(), pad("/velmora") + pad(",s") + pad("blur,1"));
    send_from("127.0.0.1", "127.0.0.1", osc_local_port(), pad("/show") + pad(",s") + pad("blur,2"));
    EXPECT_EQ(wait_for(1), (std::vector<Ev>{{2000, "blur", "2", 0}}));
    osc_close();

    struct Case {
        const char* port;
        const char* log_part;
    } cases[] = {
        {"abc", "is not a number (osc_port=abc): skipped"},
        {"7777x", "is not a number (osc_port=7777x): skipped"},
        {"0", "osc_port 0 is outside 1..9999: not opened"},
        {"10000", "osc_port 10000 is outside 1..9999: not opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        log_reset_for_test();
        open_from_file(std::string("osc_port=") + c.port + "\nosc_address=/show\n");
        EXPECT_EQ(osc_local_port(), 0);
        EXPECT_EQ(osc_enabled, 0);
        EXPECT_EQ(count_lines(c.log_part), 1u) << c.log_part;
    }
    ini_clear_for_test();
}
