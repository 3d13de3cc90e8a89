// Every file road of the real program meets a name planted in its run folder: a link to a file
// outside, a link to nothing, a FIFO, a folder. A row per road, a run per kind of name: the
// folder outside keeps every file as it was (kind, bytes, mode) and gains none, and the run ends
// by itself within its time with exit 0 or the refusal its road documents.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

// Every road meets the first four; the rows of the log and the record meet the others too.
enum Kind { LINK_OUT, LINK_NOWHERE, FIFO, FOLDER, HARD_LINK, SOCKET, OWN_FILE, NOTHING };
constexpr Kind kinds[] = {LINK_OUT, LINK_NOWHERE, FIFO, FOLDER};
const char* kind_name(Kind kind) {
    switch (kind) {
        case LINK_OUT: return "a link to a file outside";
        case LINK_NOWHERE: return "a link to nothing";
        case FIFO: return "a FIFO";
        case FOLDER: return "a folder";
        case HARD_LINK: return "a second name of a file outside (a hard link)";
        case SOCKET: return "a socket";
        case OWN_FILE: return "a plain file of the run's own";
        case NOTHING: return "nothing";
    }
    return "";
}

// What stands at a name, as the record's and the saves' log lines say it.
const char* standing_words(Kind kind) {
    switch (kind) {
        case LINK_OUT: return "a link to a file";
        case LINK_NOWHERE: return "a link to nothing";
        case FIFO: return "a pipe";
        case FOLDER: return "a folder";
        case HARD_LINK: return "a file with other names (hard links)";
        case SOCKET: return "a socket";
        case OWN_FILE: return "a file";
        case NOTHING: return "";
    }
    return "";
}

// One run's folders: the stand-in run folder, the folder outside that planted links lead to, and
// the run's own lock folder and files.
struct Stand {
    fs::path root, run, outside, lock;
};

// `name` below the run folder made as `kind`; a link to a file leads to outside/theirs.txt.
void plant(const Stand& s, const fs::path& name, Kind kind, const std::string& tag) {
    const fs::path at = s.run / name;
    fs::create_directories(at.parent_path());
    fs::remove(at);  // the stand-in's link to a file that an earlier run left in the run folder
    switch (kind) {
        case LINK_OUT: fs::create_symlink(s.outside / "theirs.txt", at); break;
        case LINK_NOWHERE: fs::create_symlink(s.outside / ("made-" + tag), at); break;
        case FIFO: ::mkfifo(at.c_str(), 0644); break;
        case FOLDER: fs::create_directories(at); break;
        case HARD_LINK: fs::create_hard_link(s.outside / "theirs.txt", at); break;
        case SOCKET: {
            // A socket's name stays when its descriptor is closed.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << at;
            ::close(fd);
            break;
        }
        case OWN_FILE: std::ofstream(at, std::ios::binary) << "own bytes\n"; break;
        case NOTHING: break;
    }
}

// The same at the names the state and snapshot saves of a run started now may take.
void plant_stamped(const Stand& s, const std::string& folder, const std::string& extension, Kind kind) {
    for (const std::string& stamp : coming_stamps())
        plant(s, fs::path(folder) / ("velm-" + stamp + extension), kind, stamp + extension);
}

struct Outcome {
    int code = -1;
    std::string log;
};

// The saves of a state (Ctrl+Alt+Print Screen) and of a screen snapshot (Print Screen) the
// state, picture, snapshot and folder rows drive.
const std::string snap_keys =
    "10 key PrintScreen\n14 down Left Ctrl\n14 down Left Alt\n"
    "15 key PrintScreen\n16 up Left Alt\n16 up Left Ctrl\n";
const std::string setup_keys =
    "2 down Left Alt\n2 key F1\n3 up Left Alt\n5 down Left Ctrl\n5 key S\n6 up Left Ctrl\n8 key Y\n";
const std::string gui_lines = "interactive;nosound;display_primary=gui;display_secondary=output;";

struct Row {
    const char* road;
    std::vector<std::string> real;  // folders of the stand-in of its own (below them it plants)
    std::function<void(const Stand&, Kind)> plant;
    std::vector<std::string> args;   // after ./velmora
    std::string ini_lines, input;    // VELMORA_INI_LINES, VELMORA_INPUT's lines
    int frames = 30;
    std::function<int(Kind)> code;   // the exit code each kind ends with
    std::function<void(const Stand&, Kind, const Outcome&)> check = nullptr;  // the road's own checks
    bool changes_outside = false;    // a followed folder link: its saves land outside, nothing else changes
};

// The line of `log` that holds `part`, or "".
std::string line_with(const std::string& log, const std::string& part) {
    const size_t at = log.find(part);
    if (at == std::string::npos) return {};
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    return log.substr(start, log.find('\n', at) - start);
}

// The saved name a "> STATE SAVE < " or "> SNAPSHOT < " line gives, without its folder.
std::string saved_name(const std::string& log, const std::string& said) {
    const std::string line = line_with(log, said);
    if (line.empty()) return {};
    const std::string name = line.substr(line.find(said) + said.size());
    return name.substr(name.find_last_of("\\/") + 1);
}

const auto always = [](int code) { return [code](Kind) { return code; }; };

// A state and its picture under the next number, in the stand-in's own state folder.
void state_moved_on(const Stand& s, Kind, const Outcome& out) {
    const std::string name = saved_name(out.log, "> STATE SAVE < ");
    ASSERT_FALSE(name.empty()) << out.log;
    EXPECT_EQ(name.substr(name.size() - 7), "001.crs") << name;
    const fs::path state = s.run / "dat" / "state.tesbrak" / name;
    EXPECT_EQ(fs::symlink_status(state).type(), fs::file_type::regular) << state;
    const fs::path picture = fs::path(state).replace_extension(".tga");
    EXPECT_EQ(fs::symlink_status(picture).type(), fs::file_type::regular) << picture;
    if (fs::is_regular_file(fs::symlink_status(picture))) {
        EXPECT_EQ(fs::file_size(picture), 18u + 40u * 40u * 3u);
    }
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"the log", {},
         [](const Stand& s, Kind k) { plant(s, "velmora.log", k, "log"); },
         {"win"}, "log", "", 30, always(0)},
        {"a data file read at start", {"dat", "dat/aviplay"},
         [](const Stand& s, Kind k) {
             fs::remove(s.run / "dat" / "aviplay" / "list.txt.thumbcache");  // else the thumbnail is not read
             plant(s, "dat/aviplay/clip320.tga", k, "thumb");
         },
         {"win"}, gui_lines + "source_aviplay", "", 30, always(0)},
        {"a state save", {"dat", "dat/state.tesbrak"},
         [](const Stand& s, Kind k) { plant_stamped(s, "dat/state.tesbrak", ".crs", k); },
         {"win"}, "", snap_keys, 30, always(0), state_moved_on},
        {"a state's picture", {"dat", "dat/state.tesbrak"},
         [](const Stand& s, Kind k) { plant_stamped(s, "dat/state.tesbrak", ".tga", k); },
         {"win"}, "", snap_keys, 30, always(0), state_moved_on},
        {"a screen snapshot", {"dat", "snap"},
         [](const Stand& s, Kind k) { plant_stamped(s, "snap", ".tga", k); },
         {"win"}, "", snap_keys, 30, always(0),
         [](const Stand& s, Kind, const Outcome& out) {
             const std::string name = saved_name(out.log, "> SNAPSHOT < ");
             ASSERT_FALSE(name.empty()) << out.log;
             EXPECT_EQ(name.substr(name.size() - 7), "001.tga") << name;
             EXPECT_EQ(fs::symlink_status(s.run / "snap" / name).type(), fs::file_type::regular);
         }},
        // The GIF maker in the left SOURCE window's TOOL tab, shown in the TOOL view: three frames
        // and a save under the next number beside what stands at the timed name.
        {"the GIF maker", {"snap"},
         [](const Stand& s, Kind k) { plant_stamped(s, "snap", ".gif", k); },
         {"1"}, gui_lines + "tool_painter;tool_gifmaker;tool_browser",
         "2 click 916 492\n4 click 760 507\n6 click 495 487\n8 click 922 603\n10 click 922 603\n"
         "12 click 922 603\n14 click 822 620\n",
         20, always(0),
         [](const Stand& s, Kind, const Outcome& out) {
             const std::string line = line_with(out.log, "gifmaker: saved ");
             ASSERT_FALSE(line.empty()) << out.log;
             EXPECT_NE(line.find("001.gif, 3 frames"), std::string::npos) << line;
             const std::string name = line.substr(line.find("velm-"), line.find(", 3 frames") - line.find("velm-"));
             EXPECT_EQ(fs::symlink_status(s.run / "snap" / name).type(), fs::file_type::regular) << name;
         }},
        // The sink's frame names are its own: a taken one stops the writing, as a frame that
        // cannot be written does, and the run says so with exit code 1.
        {"the frame sink", {"frames"},
         [](const Stand& s, Kind k) { plant(s, "frames/frame000000.tga", k, "frame"); },
         {"win"}, "", "", 10, always(1),
         [](const Stand&, Kind k, const Outcome& out) {
             const std::string what = standing_words(k);
             EXPECT_NE(out.log.find("frame sink: can't create frames/frame000000.tga: it is " + what +
                                    ", not a plain file, writing stopped"),
                       std::string::npos)
                 << out.log;
         }},
        // jscode picked in the first SOURCE window's list (cell 110, 65), then its page's "save"
        // (the shown script, code00.js) or "save all" (every script): fixed names in the data
        // folder, refused with a line where they are not the scripts' own plain files.
        {"jscode's save", {"dat", "dat/js"},
         [](const Stand& s, Kind k) { plant(s, "dat/js/code00.js", k, "js"); },
         {"win"}, gui_lines + "source_jscode", "10 click 884 524\n30 click 786 580\n", 40, always(1),
         [](const Stand&, Kind k, const Outcome& out) {
             const std::string what = standing_words(k);
             EXPECT_NE(out.log.find("jscode: cannot create dat\\js\\code00.js: it is " + what + ", not a plain file"),
                       std::string::npos)
                 << out.log;
         }},
        {"jscode's save all", {"dat", "dat/js"},
         [](const Stand& s, Kind k) { plant(s, "dat/js/code05.js", k, "js"); },
         {"win"}, gui_lines + "source_jscode", "10 click 884 524\n30 click 860 580\n", 40, always(1),
         [](const Stand& s, Kind k, const Outcome& out) {
             const std::string what = standing_words(k);
             EXPECT_NE(out.log.find("jscode: cannot create dat\\js\\code05.js: it is " + what + ", not a plain file"),
                       std::string::npos)
                 << out.log;
             // The other scripts are saved all the same.
             EXPECT_EQ(fs::symlink_status(s.run / "dat" / "js" / "code04.js").type(), fs::file_type::regular);
         }},
        // The timeline window's save button: a fixed name in the data folder, replaced only
        // when it is the list's own plain file; anything else there refuses the save.
        {"the timeline list save", {"dat"},
         [](const Stand& s, Kind k) { plant(s, "dat/timeline.ctd", k, "timeline"); },
         {"win"}, gui_lines, "20 click 1044 884\n", 30, always(1),
         [](const Stand&, Kind k, const Outcome& out) {
             const std::string what = standing_words(k);
             EXPECT_NE(out.log.find("confman: error saving config TIMELINE to file timeline.ctd: it is " + what +
                                    ", not a plain file"),
                       std::string::npos)
                 << out.log;
         }},
        // A backup that cannot be kept keeps the old file: the save is refused.
        {"the setup save's backup", {},
         [](const Stand& s, Kind k) {
             std::ofstream(s.run / "set.ini", std::ios::binary) << "log\r\nbpm=140\r\n";
             plant(s, "set.ini.bak", k, "bak");
         },
         {"setup", "set.ini"}, "", setup_keys, 40, [](Kind k) { return k == FOLDER ? 1 : 0; },
         [](const Stand& s, Kind k, const Outcome& out) {
             const std::string old = "log\r\nbpm=140\r\n";
             if (k == FOLDER) {
                 EXPECT_EQ(read_file_bytes(s.run / "set.ini"), old);
                 EXPECT_NE(out.log.find("ERROR: config not saved: can't replace the backup set.ini.bak: "
                                        "Is a directory; the old file is kept as it was"),
                           std::string::npos)
                     << out.log;
             } else {
                 EXPECT_EQ(fs::symlink_status(s.run / "set.ini.bak").type(), fs::file_type::regular);
                 EXPECT_EQ(read_file_bytes(s.run / "set.ini.bak"), old);
                 EXPECT_NE(read_file_bytes(s.run / "set.ini").find("\r\nbpm=140\r\n"), std::string::npos);
             }
         }},
        // The state folder itself planted: a link to a folder outside is followed (said once),
        // anything else that is no folder refuses the save.
        {"a folder that is a link", {"dat"},
         [](const Stand& s, Kind k) {
             fs::remove_all(s.run / "dat" / "state.tesbrak");  // the stand-in's link to the run folder's
             if (k == LINK_OUT) {
                 fs::create_directories(s.outside / "states");
                 fs::create_directory_symlink(s.outside / "states", s.run / "dat" / "state.tesbrak");
             } else {
                 plant(s, "dat/state.tesbrak", k, "states");
             }
         },
         {"win"}, "", snap_keys, 30, [](Kind k) { return k == LINK_OUT || k == FOLDER ? 0 : 1; },
         [](const Stand& s, Kind k, const Outcome& out) {
             const std::string said = "files: the folder dat/state.tesbrak leads to " +
                                      fs::canonical(s.outside).string() + "/states (a link)";
             if (k == LINK_OUT) {
                 EXPECT_NE(out.log.find(said), std::string::npos) << out.log;
                 EXPECT_EQ(out.log.find(said), out.log.rfind(said)) << "said once";
                 const std::string name = saved_name(out.log, "> STATE SAVE < ");
                 EXPECT_TRUE(fs::is_regular_file(s.outside / "states" / name)) << out.log;
             } else if (k == FOLDER) {
                 EXPECT_EQ(out.log.find("files: the folder dat/state.tesbrak leads to"), std::string::npos) << out.log;
                 EXPECT_TRUE(fs::is_regular_file(s.run / "dat" / "state.tesbrak" /
                                                 saved_name(out.log, "> STATE SAVE < ")))
                     << out.log;
             } else {
                 EXPECT_EQ(out.log.find("> STATE SAVE < "), std::string::npos) << out.log;
                 EXPECT_NE(out.log.find("ERROR (state_snap) >> can't create"), std::string::npos) << out.log;
             }
         },
         true},
    };
    return table;
}

// One row's run for one kind, from its own fresh folders.
Outcome run_case(const Row& row, Kind kind, const Stand& s) {
    fs::create_directories(s.outside);
    fs::create_directories(s.lock);
    make_run_stand_in(s.run, row.real);
    {
        std::ofstream(s.outside / "theirs.txt", std::ios::binary) << "their bytes\n";
    }
    fs::permissions(s.outside / "theirs.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    row.plant(s, kind);
    std::ofstream(s.lock / "input.txt") << row.input;
    BinaryRun run;
    run.args = row.args;
    run.folder = s.run.string();
    run.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(row.frames), "VELMORA_STEP_MS=40",
               "VELMORA_MIDI=none", "XDG_RUNTIME_DIR=" + s.lock.string()};
    if (std::find(row.real.begin(), row.real.end(), "frames") != row.real.end())
        run.env.push_back("VELMORA_SINK=frames");
    if (!row.input.empty()) run.env.push_back("VELMORA_INPUT=" + (s.lock / "input.txt").string());
    if (!row.ini_lines.empty()) run.env.push_back("VELMORA_INI_LINES=" + row.ini_lines);
    run.errors = (s.lock / "stderr.txt").string();
    run.limit = std::chrono::seconds(90);  // a run held by a FIFO fails here instead of holding the suite
    Outcome out;
    out.code = run_velmora_binary(run);
    out.log = read_file_bytes(run.errors);
    return out;
}

// Runs each row against each of its kinds, a few at once from folders of their own, and checks
// that the folder outside keeps every file as it was and that the run ends as the row says.
void run_and_check(const std::vector<std::pair<const Row*, Kind>>& pairs) {
    char pattern[] = "/tmp/velmora-door-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    struct Tidy {
        fs::path root;
        ~Tidy() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } tidy{root};

    struct Case {
        const Row* row;
        Kind kind;
        Stand stand;
        std::vector<std::string> before;
        std::future<Outcome> outcome;
    };
    std::vector<Case> cases;
    for (const auto& [row, kind] : pairs) {
        const fs::path folder = root / std::to_string(cases.size());
        cases.push_back({row, kind, {folder, folder / "run", folder / "outside", folder / "lock"}, {}, {}});
    }
    // A few runs at once: each has folders of its own.
    constexpr size_t AT_ONCE = 4;
    for (size_t first = 0; first < cases.size(); first += AT_ONCE) {
        for (size_t i = first; i < std::min(first + AT_ONCE, cases.size()); ++i) {
            Case& c = cases[i];
            c.outcome = std::async(std::launch::async, [&c] {
                Outcome out = run_case(*c.row, c.kind, c.stand);
                return out;
            });
        }
        for (size_t i = first; i < std::min(first + AT_ONCE, cases.size()); ++i) cases[i].outcome.wait();
    }
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.row->road) + " at " + kind_name(c.kind));
        const Outcome out = c.outcome.get();
        EXPECT_EQ(out.code, c.row->code(c.kind)) << "-1: held past its time or ended by a signal\n" << out.log;
        // What is outside: theirs.txt as it was, and nothing new (but a followed folder's saves).
        std::vector<std::string> after = folder_state(c.stand.outside);
        const std::string theirs = "theirs.txt " + std::to_string(int(fs::file_type::regular)) + " " +
                                   std::to_string(int(fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read)) +
                                   " their bytes\n";
        std::vector<std::string> expected = {theirs};
        if (c.row->changes_outside && c.kind == LINK_OUT) {
            std::erase_if(after, [](const std::string& line) { return line.starts_with("states "); });
            for (const fs::directory_entry& e : fs::directory_iterator(c.stand.outside / "states")) {
                const std::string name = e.path().filename().string();
                EXPECT_TRUE(name.starts_with("velm-") && (name.ends_with(".crs") || name.ends_with(".tga"))) << name;
                EXPECT_EQ(fs::symlink_status(e.path()).type(), fs::file_type::regular) << name;
            }
        }
        EXPECT_EQ(after, expected) << out.log;
        if (c.row->check) c.row->check(c.stand, c.kind, out);
        // No temporary file of a save is left in the run folder either.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(
                 c.stand.run, fs::directory_options::none)) {
            if (fs::is_symlink(e.symlink_status())) continue;
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(name[0] == '.' && name.ends_with(".tmp")) << e.path();
        }
    }
}

TEST(FileDoorBinaryTest, NoNamePlantedInTheRunFolderChangesAFileOutsideOrHoldsTheRun) {
    std::vector<std::pair<const Row*, Kind>> pairs;
    for (const Row& row : rows())
        for (Kind kind : kinds) pairs.emplace_back(&row, kind);
    run_and_check(pairs);
}


// The log's name as a second name of a file outside: the file keeps its bytes, one line on
// stderr says why there is no log, and the run goes on. The record's name with anything at it:
// the record never replaces what stands there (the user's own link to a file included) and
// goes to the next number, and the log names the file it went to and what stood at the name.
TEST(FileDoorBinaryTest, TheLogAndTheRecordMeetEveryKindOfNameAndSayWhereTheyWent) {
    static const Row log_row = {
        "the log", {},
        [](const Stand& s, Kind k) { plant(s, "velmora.log", k, "log"); },
        {"win"}, "log", "", 30, always(0),
        [](const Stand& s, Kind, const Outcome& out) {
            EXPECT_NE(out.log.find("log: velmora.log in " + s.run.string() +
                                   " is a file with other names (hard links), not written: the run goes on "
                                   "without a log file"),
                      std::string::npos)
                << out.log;
        }};
    static const Row record_row = {
        "the record", {"dat"},
        [](const Stand& s, Kind k) { plant(s, "dat/rec.txt", k, "rec"); },
        {"win"}, "record=rec.txt", "4 key F5\n", 30, always(0),
        [](const Stand& s, Kind k, const Outcome& out) {
            const fs::path given = s.run / "dat" / "rec.txt";
            const fs::path went = s.run / "dat" / (k == NOTHING ? "rec.txt" : "rec001.txt");
            EXPECT_EQ(fs::symlink_status(went).type(), fs::file_type::regular) << went;
            if (fs::is_regular_file(fs::symlink_status(went))) {
                EXPECT_TRUE(read_file_bytes(went).ends_with("EOF")) << read_file_bytes(went);
            }
            const std::string said = k == NOTHING ? "> RECORD < dat\\rec.txt\n"
                                                  : std::string("> RECORD < dat\\rec001.txt (dat\\rec.txt is taken: ") +
                                                        standing_words(k) + ")\n";
            EXPECT_NE(out.log.find(said), std::string::npos) << out.log;
            EXPECT_EQ(out.log.find("> RECORD <"), out.log.rfind("> RECORD <")) << "said once";
            EXPECT_FALSE(fs::exists(fs::symlink_status(s.run / "dat" / "rec002.txt")));
            // What stood at the given name stands there as it was.
            const fs::file_type planted = k == LINK_OUT || k == LINK_NOWHERE ? fs::file_type::symlink
                                          : k == FIFO                        ? fs::file_type::fifo
                                          : k == FOLDER                      ? fs::file_type::directory
                                          : k == SOCKET                      ? fs::file_type::socket
                                                                             : fs::file_type::regular;
            if (k != NOTHING) {
                EXPECT_EQ(fs::symlink_status(given).type(), planted);
            }
            if (k == OWN_FILE) {
                EXPECT_EQ(read_file_bytes(given), "own bytes\n");
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(s.outside / "made-rec")));
        }};
    std::vector<std::pair<const Row*, Kind>> pairs = {{&log_row, HARD_LINK}};
    for (Kind kind : {LINK_OUT, LINK_NOWHERE, FIFO, FOLDER, HARD_LINK, SOCKET, OWN_FILE, NOTHING})
        pairs.emplace_back(&record_row, kind);
    run_and_check(pairs);
}
}  // namespace
