// The built program meets what lies under its configuration file's name: a pipe, a folder or
// a link to a file of another kind is refused with a line and the setup screen's first-run
// lines, without hanging the start; a link to a plain configuration is read, its OSC address
// and an outsized resolution as the reader and the entry settle them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace fs = std::filesystem;

namespace {
// A folder that holds what the run folder holds (as links) and nothing under the names the
// cases make, so that no configuration of the run folder itself is touched.
struct MirrorFolder {
    fs::path path;
    MirrorFolder() {
        char pattern[] = "/tmp/velmora-config-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        path = pattern;
        for (const fs::directory_entry& e : fs::directory_iterator(velmora_run_folder())) {
            const std::string name = e.path().filename().string();
            if (name == "velmora.ini" || name == "velmora.log" || name.ends_with(".ini")) continue;
            fs::create_symlink(e.path(), path / name);
        }
        fs::create_directories(path / "lock");
    }
    ~MirrorFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> make;  // makes what lies under the name in the folder
    std::vector<std::string> logged;            // each once in velmora.log
    std::vector<std::string> not_logged;
};

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
}  // namespace

TEST(ConfigFileBinaryTest, WhatLiesUnderTheNameIsReadOnlyWhenItIsAPlainConfiguration) {
    const int port = free_udp_port();
    ASSERT_GT(port, 0) << "no free UDP port for the test (free_udp_port said why on stderr)";
    const std::string refused = "ERROR: can't open config file: ";
    const std::string setup = "> gui setup < init";
    const Case cases[] = {
        {"velmora.ini a pipe",
         {},
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "velmora.ini").c_str(), 0600), 0); },
         {"ini: velmora.ini is a pipe, not a plain file: not read", refused + "velmora.ini", setup},
         {}},
        {"a named file a pipe",
         {"set.ini"},
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "set.ini").c_str(), 0600), 0); },
         {"ini: set.ini is a pipe, not a plain file: not read", refused + "set.ini", setup},
         {}},
        {"setup of a pipe",
         {"setup", "set.ini"},
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "set.ini").c_str(), 0600), 0); },
         {"ini: set.ini is a pipe, not a plain file: not read", refused + "set.ini", setup},
         {}},
        {"velmora.ini a link to a pipe",
         {"win"},
         [](const fs::path& d) {
             ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
             fs::create_symlink(d / "pipe", d / "velmora.ini");
         },
         {"ini: velmora.ini is a pipe, not a plain file: not read", refused + "velmora.ini", setup},
         {}},
        {"velmora.ini a folder",
         {"win"},
         [](const fs::path& d) { fs::create_directory(d / "velmora.ini"); },
         {"ini: velmora.ini is a folder, not a plain file: not read", refused + "velmora.ini", setup},
         {}},
        {"velmora.ini a link to the password table",
         {"win"},
         [](const fs::path& d) { fs::create_symlink("/etc/passwd", d / "velmora.ini"); },
         {"ini: velmora.ini holds no configuration line (", refused + "velmora.ini", setup},
         {"INI:", "root:", "/bin/"}},
        {"a named link to a plain configuration",
         {"set.ini"},
         [port](const fs::path& d) {
             write_text(d / "sets.txt", "log\ndisplay_primary=output\nsource_noise\nosc_ip=127.0.0.1\nosc_port=" +
                                            std::to_string(port) +
                                            "\nosc_address=/show\nres_x=100000\nres_y=100000\n");
             fs::create_symlink(d / "sets.txt", d / "set.ini");
         },
         {"INI: osc_address /show", " for /show",
          "WARNING >> res_x=100000, res_y=100000 is outside the sizes the engine makes (320x200 to 4096x2160): "
          "640x480 taken",
          "> engine < init 640x480"},
         {"ini: ", "ALLOC_MEM", refused, setup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MirrorFolder folder;
        ASSERT_FALSE(folder.path.empty());
        c.make(folder.path);
        BinaryRun run;
        run.args = c.args;
        run.folder = folder.path.string();
        run.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=3", "VELMORA_STEP_MS=40",
                   "XDG_RUNTIME_DIR=" + (folder.path / "lock").string()};
        run.errors = (folder.path / "stderr").string();
        // A start that hangs on the name is killed here and fails, not the suite's time out.
        run.limit = std::chrono::seconds(60);
        EXPECT_EQ(run_velmora_binary(run), 0) << read_file_bytes(run.errors);
        const std::string log = read_file_bytes(folder.path / "velmora.log");
        for (const std::string& part : c.logged) EXPECT_EQ(count_of(log, part), 1u) << part << "\n" << log;
        for (const std::string& part : c.not_logged) EXPECT_EQ(count_of(log, part), 0u) << part << "\n" << log;
    }
}
