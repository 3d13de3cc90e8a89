// MIDI input over JACK, in process: a dummy-driver server (the CTest fixture) and our peer
// program; the backend's process thread writes the ring while this (core) thread drains it.
// Also the backend choice: ALSA without a sequencer fails with one line and JACK follows.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/midi.h"

// Controller changes travel from a spawned peer through the backend into midi_cc_take, and
// outgoing messages travel back into a file the peer writes, which the tests poll. The
// configuration, log sink, show clock and backend are process-wide, so the fixture resets them
// around the tests and a test's own changes to the environment are put back by hand. Where a peer
// serves as a device, the order is fixed: spawn it, wait until its port is listed, add the ini
// lines that name it, then open the devices. What happens in another process or thread is awaited
// in loops with a ten-second deadline, so a failure ends in an expectation and not in a hang.
extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Filled through sink while the fixture has it installed. Tests that count lines clear it just
// before the start they measure.
std::vector<std::string> sink_lines;
void sink(const char* line) { sink_lines.emplace_back(line); }

// One running peer process, tied to the object's lifetime: the constructor spawns it and the
// destructor ends it. The constructor does not wait for the peer's ports, so callers poll for
// them.
struct Peer {
    pid_t pid = -1;
    std::string received;

    Peer(const char* name, std::vector<std::string> changes) {
        received = testing::TempDir() + name + ".rx";
        // A file left by an earlier peer of the same name would pass for this one's output, and
        // would end a wait for the file's existence too early.
        std::remove(received.c_str());
        std::vector<std::string> args = {JACK_PEER_PATH, name, "30", received};
        args.insert(args.end(), changes.begin(), changes.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must be complete before this loop; a later
        // insert could move the strings.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number instead of setting errno. The pid is put back to -1
        // so that the destructor leaves it alone.
        if (posix_spawn(&pid, JACK_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    ~Peer() {
        // kill with -1 would signal every process this user may signal, so a failed spawn must
        // stop here.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        // Reaps the child; once the destructor returns, the process has ended.
        waitpid(pid, &status, 0);
    }
    // Reads the whole file anew on each call, so it can be polled while the peer still writes. A
    // file that is missing or empty gives an empty string.
    std::string lines() const {
        std::ifstream in(received);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Starts the JACK backend once the peer's ports are listed; false after 10 s.
bool start_with_peer(const std::string& port) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        // On success the backend is left running for the caller. Otherwise it is stopped and
        // started afresh in the next round, whether the start failed or the port was not listed
        // yet.
        if (midi_system_start() && has(midi_input_names(), port)) return true;
        midi_system_stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class MidiJack : public ::testing::Test {
protected:
    void SetUp() override {
        // Forces the JACK backend for the test; it must be set before midi_system_start. The test
        // of the backend choice overrides it.
        setenv("VELMORA_MIDI", "jack", 1);
        sink_lines.clear();
        midi_set_log_sink(sink);
        midi_in_reset_for_test();
        ini_clear_for_test();
        engine_options.interactive_mode = 1;
        time_now = 0;
    }
    void TearDown() override {
        midi_in_reset_for_test();
        ini_clear_for_test();
        midi_set_log_sink(nullptr);
        unsetenv("VELMORA_MIDI");
    }
};

TEST_F(MidiJack, ControllerChangesFromAPeerReachTheRingAndMessagesGoOut) {
    Peer peer("velmora-peer", {"21", "127", "22", "5"});
    ASSERT_GT(peer.pid, 0);
    ASSERT_TRUE(start_with_peer("velmora-peer:out"));
    EXPECT_STREQ(midi_backend_name(), "jack");
    // Written in capitals although the port is in lower case, so the open below succeeds only if
    // names are matched regardless of case.
    ini_add_line("midi_control_device=VELMORA-PEER:OUT");
    ini_add_line("midi_launch_device_out=velmora-peer:in");
    midi_devices_open();
    ASSERT_EQ(midi_in_open.load(), 1);
    ASSERT_GE(midi_out_handle, 0);

    // Other tests' peers may share the server, so the peer's input need not be the first.
    char peer_out[] = "velmora-peer:out";
    const int32_t peer_device = midi_in_find_device(peer_out);
    ASSERT_GE(peer_device, 0);

    // The process thread writes while this thread drains and moves the show clock.
    int cc21 = -1, cc22 = -1;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Ends as soon as both controllers hold their expected values. A later change of the same
    // controller overwrites the earlier one.
    while ((cc21 != 127 || cc22 != 5) && Clock::now() < end) {
        time_now = time_now.load() + 1;
        MidiCcChange c;
        while (midi_cc_take(&c)) {
            EXPECT_EQ(c.device, static_cast<uint8_t>(peer_device));
            if (c.controller == 21) cc21 = c.value;
            if (c.controller == 22) cc22 = c.value;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(cc21, 127);
    EXPECT_EQ(cc22, 5);

    // The status byte is the lowest: 0x7F3090 goes out as 90, 30, 7f, which the peer writes as "90
    // 30 7f".
    midi_out_short(midi_out_handle, 0x7F3090);
    midi_out_short(midi_out_handle, 0xF0);  // no short message: the layer keeps it
    std::string got;
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
        got = peer.lines();
        if (got.find("90 30 7f") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Compares the whole text, so a trace of the 0xF0 message or a second copy of the note would
    // fail here.
    EXPECT_EQ(got, "90 30 7f\n");

    midi_devices_close();
    EXPECT_STREQ(midi_backend_name(), "none");
}

// A launch pad that goes away and comes back: the reopen connects its output again, and the
// page's lights reach it (before, its presses came back but the lights went nowhere).
TEST_F(MidiJack, AReopenLightsALaunchPadThatCameBack) {
    // The process id keeps this pad apart from the peers of other test processes on the same
    // server.
    const std::string name = "velmora-pad-" + std::to_string(getpid());
    auto pad = std::make_unique<Peer>(name.c_str(), std::vector<std::string>{});
    ASSERT_GT(pad->pid, 0);
    ASSERT_TRUE(start_with_peer(name + ":out"));
    ini_add_line(("midi_launch_device=" + name + ":out").c_str());
    ini_add_line(("midi_launch_device_out=" + name + ":in").c_str());
    midi_devices_open();
    ASSERT_NE(launchpad_device.load(), -1);
    ASSERT_GE(midi_out_handle, 0);
    // The devices' lines go to the engine log once they are open.
    const auto logged = [](const std::string& text) {
        const std::vector<std::string> lines = log_recent_text(50);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // Destroying the peer ends its process, and its ports go with it. The log line is awaited
    // before a peer of the same name starts, so the reopen begins from an output known to be lost.
    pad.reset();  // unplugged
    for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && !logged(" gone: " + name + ":in");)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(logged(" gone: " + name + ":in"));
    pad = std::make_unique<Peer>(name.c_str(), std::vector<std::string>{});  // plugged in again
    ASSERT_GT(pad->pid, 0);
    // The peer opens its file once its ports are registered.
    const auto end = Clock::now() + std::chrono::seconds(10);
    // The constructor removed the first peer's file, so a file found here belongs to the new one.
    while (Clock::now() < end && access(pad->received.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The reopen comes first, since the lights need a connected output to go to.
    midi_in_reopen();
    launchpad_page_leds_pass();
    std::string got;
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
        got = pad->lines();
        // 0x68 is 104, the first top button; the value after it is left open, as any light proves
        // the connection.
        if (got.find("b0 68 ") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(got.find("b0 68 "), std::string::npos) << "no light reached the pad that came back";
    midi_devices_close();
    // The fixture does not reset the launch pad's state, so the test does it before the next one
    // runs.
    launchpad_reset();
}

TEST_F(MidiJack, WithoutASequencerAlsaFailsWithOneLineAndJackFollows) {
    // The expectations follow the machine: with a sequencer device ALSA is chosen, without one
    // JACK takes over.
    const bool sequencer = access("/dev/snd/seq", F_OK) == 0;
    unsetenv("VELMORA_MIDI");
    ASSERT_TRUE(midi_system_start());
    if (sequencer) {
        EXPECT_STREQ(midi_backend_name(), "alsa");
    } else {
        EXPECT_STREQ(midi_backend_name(), "jack");
        ASSERT_EQ(sink_lines.size(), 2u);
        // rfind with position 0 can match only at the start, so this tests for a prefix and leaves
        // the rest of the line free.
        EXPECT_EQ(sink_lines[0].rfind("> midi < alsa: no sequencer", 0), 0u) << sink_lines[0];
        EXPECT_EQ(sink_lines[1].rfind("> midi < jack: ", 0), 0u) << sink_lines[1];
    }
    midi_system_stop();

    // Forced ALSA without a sequencer: no MIDI, one line.
    setenv("VELMORA_MIDI", "alsa", 1);
    sink_lines.clear();
    EXPECT_EQ(midi_system_start(), sequencer);
    if (!sequencer) {
        EXPECT_EQ(sink_lines.size(), 1u);
        EXPECT_STREQ(midi_backend_name(), "none");
        EXPECT_TRUE(midi_input_names().empty());
    }
    midi_system_stop();
}

TEST_F(MidiJack, AServerThatGoesAwayStopsMidiAndTheCloseStillEnds) {
    const char* before = std::getenv("JACK_DEFAULT_SERVER");
    // Copied, because a later setenv may invalidate the pointer getenv gave; afterwards the
    // pointer only tells whether the variable was set.
    const std::string keep = before ? before : "";
    const std::string folder = testing::TempDir() + "velmora-jack-gone";
    const std::string name = "velmora-gone-" + std::to_string(getpid());
    const std::string script = std::string("bash ") + JACK_SERVER_SCRIPT;
    // The test starts a server of its own, because stopping the shared one would break the other
    // tests.
    ASSERT_EQ(std::system((script + " start " + folder + " " + name + " >/dev/null").c_str()), 0);
    // Set before the peer is spawned: the peer inherits the environment, so both sides reach the
    // same server.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    {
        Peer peer("velmora-peer2", {"1", "1"});
        ASSERT_TRUE(start_with_peer("velmora-peer2:out"));
        // Only the client name is given here, without ":out", and the input must still be found.
        ini_add_line("midi_control_device=velmora-peer2");
        ini_add_line("midi_launch_device_out=velmora-peer2");
        midi_devices_open();
        ASSERT_EQ(midi_in_open.load(), 1);
        ASSERT_EQ(std::system((script + " stop " + folder).c_str()), 0);
        // The shell's start-up leads the layer's lines into the engine log.
        const std::string gone = "> midi < jack: the server went away; MIDI stops";
        auto logged = [&] {
            const std::vector<std::string> lines = log_recent_text(20);
            return std::find(lines.begin(), lines.end(), gone) != lines.end();
        };
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && !logged();)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(logged());
        midi_out_short(midi_out_handle, 0x7F3090);  // nothing to send to, and no harm
        midi_devices_close();
        EXPECT_STREQ(midi_backend_name(), "none");
    }
    // An unset variable is unset again, not left as an empty string, so that later tests find the
    // fixture's environment as it was.
    if (before) setenv("JACK_DEFAULT_SERVER", keep.c_str(), 1);
    else unsetenv("JACK_DEFAULT_SERVER");
}

TEST_F(MidiJack, NoServerNoMidi) {
    const char* before = std::getenv("JACK_DEFAULT_SERVER");
    const std::string keep = before ? before : "";
    setenv("JACK_DEFAULT_SERVER", "velmora-no-such-server", 1);
    sink_lines.clear();
    EXPECT_FALSE(midi_system_start());
    EXPECT_STREQ(midi_backend_name(), "none");
    // Exactly one line: with JACK forced, no other backend is tried and reported.
    ASSERT_EQ(sink_lines.size(), 1u);
    EXPECT_EQ(sink_lines[0].rfind("> midi < jack: no server answers", 0), 0u) << sink_lines[0];
    if (before) setenv("JACK_DEFAULT_SERVER", keep.c_str(), 1);
    else unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
