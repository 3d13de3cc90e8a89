// The real program meets bad times, bad datagrams, a fanned picture list and an unknown
// resolution: OSC lines from liblo's oscsend whose times would pass the show clock's end or
// name no time, a burst of bad datagrams from a socket (one line a reason, the count at
// shutdown), a replayed record whose "goto" would send the clock far below zero (the progress
// line must stay sound, also in the sanitizer build), picture lists whose banks name one
// folder over and over, and "resolution" values the program does not know.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

struct Folder {
    fs::path path;
    Folder() {
        char pattern[] = "/tmp/velmora-clocks-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// A headless run of `frames` frames in fixed steps with these configuration lines; its stderr.
struct ProgramRun {
    int code = -1;
    std::string errors;
};
ProgramRun run_program(const Folder& folder, int frames, const std::string& ini_lines, const fs::path& program = {}) {
    BinaryRun run;
    run.folder = program.string();
    run.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames),
               "VELMORA_STEP_MS=20", "XDG_RUNTIME_DIR=" + folder.path.string(),
               "VELMORA_SINK=" + (folder.path / "sink").string(), "VELMORA_SINK_EVERY=1000",
               "VELMORA_INI_LINES=" + ini_lines};
    fs::create_directories(folder.path / "sink");
    run.errors = (folder.path / "stderr").string();
    run.limit = std::chrono::seconds(300);
    ProgramRun out;
    out.code = run_velmora_binary(run);
    out.errors = read_file_bytes(run.errors);
    return out;
}

// A folder with the program and a pack of the show's files and these (name below the pack's
// root, text): files the program reads from its pack only.
fs::path packed_program(const Folder& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string binary_dir = VELMORA_BINARY_DIR, source_dir = VELMORA_SOURCE_DIR;
    const fs::path tree = folder.path / "tree", program = folder.path / "program";
    for (const auto& [name, text] : files) {
        fs::create_directories((tree / name).parent_path());
        std::ofstream(tree / name, std::ios::binary) << text;
    }
    fs::create_directories(program);
    const std::string pack = binary_dir + "/tools-host/velmora_packwriter --out-dat " + (program / "velmora.dat").string() +
                             " --raw-list " + source_dir + "/content/pack-raw.txt " + tree.string() + " " + binary_dir +
                             "/generated/pack > /dev/null";
    if (std::system(pack.c_str()) != 0) return {};
    // The program without a pack of its own reads the velmora.dat beside it.
    fs::create_symlink(binary_dir + "/app/velmora-unpacked", program / "velmora");
    fs::create_directory_symlink(fs::path(velmora_run_folder()) / "shaders", program / "shaders");
    return program;
}

void send_udp(int port, const std::string& bytes, int times) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int k = 0; k < times; ++k)
        (void)sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

std::string pad(const std::string& s) {
    std::string out = s + '\0';
    while (out.size() % 4 != 0) out += '\0';
    return out;
}

// The program with an OSC port; once it listens, `send` runs. Its stderr and the saved record.
struct OscRun {
    int code = -1;
    std::string errors, record;
};
template <typename Send>
OscRun run_with_osc(const Folder& folder, int port, Send send) {
    const std::string record = "clocks_osc" + std::to_string(getpid()) + ".rec";
    const fs::path errors = folder.path / "stderr";
    OscRun out;
    std::thread sender([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (read_file_bytes(errors).find("> osc < listening") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        send();
    });
    const ProgramRun run = run_program(folder, 300, "osc_port=" + std::to_string(port) + ";record=" + record);
    sender.join();
    out.code = run.code;
    out.errors = run.errors;
    const fs::path saved = fs::path(velmora_run_folder()) / "dat" / record;
    out.record = read_file_bytes(saved);
    fs::remove(saved);
    return out;
}
}  // namespace

TEST(ClocksBinaryTest, OscTimesFromOscsendStayInTheShowClocksRange) {
    ASSERT_EQ(std::system("command -v oscsend >/dev/null"), 0) << "liblo-tools is missing: run scripts/setup.sh";
    const Folder folder;
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    const std::string to = "oscsend 127.0.0.1 " + std::to_string(port) + " /velmora s ";
    const OscRun run = run_with_osc(folder, port, [&] {
        for (const char* line : {"+2147483647,log,osc_far", "99:99:99.999,log,osc_bad_minutes",
                                 "00:00:60.000,log,osc_bad_seconds", "+100,log,osc_near"})
            EXPECT_EQ(std::system((to + "\"" + line + "\"").c_str()), 0) << line;
    });
    ASSERT_EQ(run.code, 0) << run.errors;
    // The near line ran; the far one waits at the clock's end, not at once and not below zero.
    EXPECT_EQ(count_of(run.errors, "osc_near"), 1u) << run.errors;
    EXPECT_EQ(count_of(run.errors, "osc_far"), 0u) << run.errors;
    EXPECT_NE(run.record.find("99:59:59.999,log,osc_far\r\n"), std::string::npos) << run.record;
    for (const char* negative : {":-", ".-", "\n-"}) {
        EXPECT_EQ(run.record.find(negative), std::string::npos) << run.record;
    }
    for (const char* bad : {"osc_bad_minutes", "osc_bad_seconds"}) {
        EXPECT_EQ(run.record.find(bad), std::string::npos) << run.record;
        EXPECT_EQ(count_of(run.errors, bad), 1u) << bad << "\n" << run.errors;  // the refusal only
    }
    EXPECT_EQ(count_of(run.errors, "bad time (minutes over 59) skipped"), 1u) << run.errors;
    EXPECT_EQ(count_of(run.errors, "bad time (seconds over 59) skipped"), 1u) << run.errors;
}

TEST(ClocksBinaryTest, ABurstOfBadDatagramsGivesOneLineAReasonAndTheCountAtShutdown) {
    const Folder folder;
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    const std::string unaligned = pad("/velmora") + "blur,5";        // 18 bytes
    const std::string control = pad("/velmora") + pad(",s") + pad("blur,\x01" "5");
    const std::string big = pad("/velmora") + pad(",s") + pad(std::string(9000, 'x'));
    const OscRun run = run_with_osc(folder, port, [&] {
        send_udp(port, unaligned, 40);
        send_udp(port, control, 30);
        send_udp(port, big, 20);
        // Faster than the frames take them: the queue fills.
        send_udp(port, pad("/elsewhere") + pad(",s") + pad("nop"), 20000);
    });
    ASSERT_EQ(run.code, 0) << run.errors;
    struct Reason {
        const char* line;   // the once-logged line
        const char* count;  // its count at shutdown
        int sent;
    } reasons[] = {
        {"size is not a multiple of 4 bytes: dropped", "size not a multiple of 4 ", 40},
        {"control or non-ASCII bytes: dropped", "bad string ", 30},
        {"a datagram over 8192 bytes: dropped", "over 8192 bytes ", 20},
    };
    const std::vector<std::string> shutdown = lines_with(run.errors, "datagrams dropped in this run:");
    ASSERT_EQ(shutdown.size(), 1u) << run.errors;
    for (const Reason& r : reasons) {
        EXPECT_EQ(count_of(run.errors, r.line), 1u) << r.line << "\n" << run.errors;
        // The kernel may drop some of a burst itself; what arrived is counted.
        const size_t at = shutdown[0].find(r.count);
        ASSERT_NE(at, std::string::npos) << shutdown[0];
        const int counted = std::atoi(shutdown[0].c_str() + at + std::string(r.count).size());
        EXPECT_GE(counted, 1) << shutdown[0];
        EXPECT_LE(counted, r.sent) << shutdown[0];
    }
    // The queue's overflow: one line however long it lasted.
    EXPECT_LE(count_of(run.errors, "datagrams arrive faster than frames take them"), 1u) << run.errors;
    if (shutdown[0].find("behind the frames") != std::string::npos) {
        EXPECT_EQ(count_of(run.errors, "datagrams arrive faster than frames take them"), 1u) << run.errors;
    }
}

// A replayed record whose "goto" would take the clock 2^31 ms back: it stops at 0, so the
// record plays its opening again and again, and the progress line (every 5 s of wall time)
// stays within the show. The sanitizer build ends with code 1 on an overflow.
TEST(ClocksBinaryTest, AReplayedGotoFarBackStopsAtZeroAndTheProgressLineStaysSound) {
    const Folder folder;
    const fs::path program = packed_program(folder, {{"clocks.rec", "00:00:00.100,log,replay_mark\r\n"
                                                                    "00:00:00.300,goto,-2147483000\r\n"
                                                                    "99:99:99.999,log,replay_bad\r\n"
                                                                    "EOF"}});
    ASSERT_FALSE(program.empty());
    // Long enough in wall time for progress lines (every 5 s), however fast the build renders.
    ProgramRun run;
    for (int frames = 2000; frames <= 64000; frames *= 2) {
        run = run_program(folder, frames, "replay=clocks.rec", program);
        if (run.code != 0 || run.errors.find("progress: show time ") != std::string::npos) break;
    }
    ASSERT_EQ(run.code, 0) << run.errors.substr(run.errors.size() > 4000 ? run.errors.size() - 4000 : 0);
    EXPECT_GE(count_of(run.errors, "replay_mark"), 3u) << run.errors;
    EXPECT_EQ(count_of(run.errors, "replay_bad"), 1u) << run.errors;  // its refusal only
    EXPECT_EQ(count_of(run.errors, "Record line with a bad time (minutes over 59) skipped"), 1u) << run.errors;
    const std::vector<std::string> progress = lines_with(run.errors, "progress: show time ");
    ASSERT_FALSE(progress.empty()) << "no progress line: the run was too short\n" << run.errors;
    for (const std::string& line : progress) {
        const double shown = std::atof(line.c_str() + line.find("show time ") + 10);
        EXPECT_GE(shown, 0.0) << line;
        EXPECT_LE(shown, 1.0) << line;
    }
}

// Bank lines that name one folder over and over, in the program's pack: every list is read
// once per bank, the run starts at once and the refusal is one line.
TEST(ClocksBinaryTest, APictureListWithFannedBanksReadsOnceAndLogsOnce) {
    const Folder folder;
    std::string list;
    for (int k = 1; k <= 6; ++k) list += "bank," + std::to_string(k) + ",b\n";
    const fs::path program = packed_program(folder, {{"pictures/fan/list.txt", list}, {"pictures/fan/b/list.txt", list}});
    ASSERT_FALSE(program.empty());
    const ProgramRun run = run_program(folder, 3, "picblur_dir=fan", program);
    ASSERT_EQ(run.code, 0) << run.errors.substr(0, 4000);
    EXPECT_EQ(count_of(run.errors, "pictures\\fan\\b\\list.txt names itself through its banks: not read again"), 1u)
        << run.errors.substr(0, 4000);
    EXPECT_EQ(count_of(run.errors, "banks nested too deep"), 0u);
    EXPECT_LT(run.errors.size(), 100000u);
}

TEST(ClocksBinaryTest, AnUnknownResolutionIsLoggedOnceWithTheSizeTaken) {
    struct Case {
        const char* value;
        const char* line;  // nullptr: no line
    } cases[] = {
        {"100000x100000", "resolution \"100000x100000\" is not one of the known sizes: 640x480 taken"},
        {"-5x-5", "resolution \"-5x-5\" is not one of the known sizes: 640x480 taken"},
        {"0x0", "resolution \"0x0\" is not one of the known sizes: 640x480 taken"},
        {"800x600", nullptr},
    };
    for (const Case& c : cases) {
        const Folder folder;
        const ProgramRun run = run_program(folder, 1, std::string("resolution=") + c.value);
        ASSERT_EQ(run.code, 0) << c.value << "\n" << run.errors;
        EXPECT_EQ(count_of(run.errors, "is not one of the known sizes"), c.line ? 1u : 0u) << c.value;
        if (c.line) {
            EXPECT_EQ(count_of(run.errors, c.line), 1u) << run.errors;
        }
        const SinkFrame frame = read_sink_frame(sink_frame_path(folder.path / "sink", 0));
        EXPECT_EQ(frame.width, c.line ? 640 : 800) << c.value;
    }
}
