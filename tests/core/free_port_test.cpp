// The tests' port helper: a port comes with its lock on the machine's lock file, or none is
// handed out and the reason is said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;

TEST(FreePort, APortComesWithItsLockOrNoneIsHandedOut) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-free-port-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string lock = (dir / "ports.lock").string();
    const int port = free_udp_port(lock.c_str());
    EXPECT_GE(port, FREE_PORT_FIRST);
    EXPECT_LE(port, FREE_PORT_LAST);
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_EQ(with_free_osc_port("log\r\nosc_port=7777\r\n", lock.c_str()).find("osc_port=7777"), std::string::npos);

    // A lock file that can't be opened (another user's, a folder missing): no port, said why.
    const std::string missing = (dir / "gone" / "ports.lock").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(free_udp_port(missing.c_str()), -1);
    EXPECT_EQ(with_free_osc_port("osc_port=7777\n", missing.c_str()), "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("free_udp_port: can't open the ports' lock file " + missing + ": No such file or directory"),
              std::string::npos)
        << said;
    fs::remove_all(dir);
}
}  // namespace
