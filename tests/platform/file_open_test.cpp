// The file door: what a read and the program's own write make of each kind of thing at a name,
// each answered at once (a pipe never holds the caller), and what stands outside left as it was.
#include "platform/file_open.h"

#include <fcntl.h>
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

namespace {
namespace fs = std::filesystem;

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/velmora-door-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A listening socket bound at `path` (closed by the caller).
int make_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The kinds of thing a test plants at a name; `outside` is a folder beside the run's own.
enum class Planted { plain, nothing, link_to_plain, link_to_nothing, link_to_pipe, pipe, folder, socket, hard_link };

struct Scene {
    TempFolder root;
    std::string here, outside, name;
    int socket_fd = -1;
    explicit Scene(Planted kind) {
        here = root.path + "/run";
        outside = root.path + "/outside";
        name = here + "/velmora.log";
        fs::create_directory(here);
        fs::create_directory(outside);
        write_text(outside + "/kept.txt", "outside bytes\n");
        ::mkfifo((outside + "/pipe").c_str(), 0644);
        switch (kind) {
            case Planted::plain: write_text(name, "own bytes\n"); break;
            case Planted::nothing: break;
            case Planted::link_to_plain: fs::create_symlink(outside + "/kept.txt", name); break;
            case Planted::link_to_nothing: fs::create_symlink(outside + "/none.txt", name); break;
            case Planted::link_to_pipe: fs::create_symlink(outside + "/pipe", name); break;
            case Planted::pipe: ::mkfifo(name.c_str(), 0644); break;
            case Planted::folder: fs::create_directory(name); break;
            case Planted::socket: socket_fd = make_socket(name); break;
            case Planted::hard_link: fs::create_hard_link(outside + "/kept.txt", name); break;
        }
    }
    ~Scene() {
        if (socket_fd >= 0) ::close(socket_fd);
    }
    // What stands outside: names, kinds and bytes.
    std::vector<std::string> outside_state() const {
        std::vector<std::string> state;
        for (const auto& entry : fs::directory_iterator(outside)) {
            const auto status = fs::symlink_status(entry.path());
            std::string line = entry.path().filename().string() + " " + std::to_string(int(status.type()));
            if (status.type() == fs::file_type::regular) line += " " + read_text(entry.path().string());
            state.push_back(line);
        }
        std::sort(state.begin(), state.end());
        return state;
    }
};

// Runs `open` on another thread and gives its result, or fails the test when it does not
// answer within a few seconds (then a writer is opened on the pipe to let it go): an open that
// blocks fails the test by itself instead of holding it.
int bounded_call(const std::string& name, const std::function<int()>& open) {
    auto answer = std::async(std::launch::async, open);
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the open of " << name << " did not answer";
        const int release = ::open(name.c_str(), O_RDWR | O_NONBLOCK);
        const int fd = answer.get();
        if (release >= 0) ::close(release);
        return fd;
    }
    return answer.get();
}
int bounded(const std::string& name, int (*open)(const char*, FileOpenError*), FileOpenError& error) {
    return bounded_call(name, [&] { return open(name.c_str(), &error); });
}
// A stream's open bounded alike: 0 for a stream (closed), -1 for none.
int bounded_stream(const std::string& name) {
    return bounded_call(name, [&] {
        std::FILE* stream = file_read_stream(name.c_str());
        if (stream) std::fclose(stream);
        return stream ? 0 : -1;
    });
}

int read_open(const char* path, FileOpenError* error) { return file_read_open(path, error); }
int own_open(const char* path, FileOpenError* error) { return file_own_write_open(path, error); }

TEST(FileOpenTest, AReadTakesOnlyAPlainFileAndAnswersAtOnce) {
    struct Case {
        const char* what;
        Planted planted;
        bool opens;
        bool missing;
        const char* reason;  // when refused
    };
    const Case cases[] = {
        {"a plain file", Planted::plain, true, false, ""},
        {"a link to a plain file (the user's own link is followed)", Planted::link_to_plain, true, false, ""},
        {"nothing", Planted::nothing, false, true, ""},
        {"a link to nothing", Planted::link_to_nothing, false, false, "a link to nothing"},
        {"a pipe", Planted::pipe, false, false, "a pipe"},
        {"a link to a pipe", Planted::link_to_pipe, false, false, "a pipe"},
        {"a folder", Planted::folder, false, false, "a folder"},
        {"a socket", Planted::socket, false, false, "a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.planted);
        const auto before = scene.outside_state();
        FileOpenError error;
        const int fd = bounded(scene.name, read_open, error);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            char byte = 0;
            EXPECT_EQ(::read(fd, &byte, 1), 1);  // blocking again, and the file's own bytes
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(error.missing, c.missing) << error.reason;
            EXPECT_EQ(error.refused, !c.missing) << error.reason;
            if (!c.missing) {
                EXPECT_EQ(error.reason, c.reason);
            }
        }
        EXPECT_EQ(scene.outside_state(), before);
    }
}

TEST(FileOpenTest, TheProgramsOwnWriteIsNeverFollowedAndEmptiesOnlyItsOwnPlainFile) {
    struct Case {
        const char* what;
        Planted planted;
        bool opens;
        const char* reason;  // when refused
    };
    const Case cases[] = {
        {"its own plain file", Planted::plain, true, ""},
        {"nothing: it is made", Planted::nothing, true, ""},
        {"a link to a file outside", Planted::link_to_plain, false, "a link"},
        {"a link to nothing", Planted::link_to_nothing, false, "a link to nothing"},
        {"a link to a pipe outside", Planted::link_to_pipe, false, "a link"},
        {"a pipe", Planted::pipe, false, "a pipe"},
        {"a folder", Planted::folder, false, "a folder"},
        {"a socket", Planted::socket, false, "a socket"},
        // The write would reach the file's other name outside.
        {"a second name of a file outside (a hard link)", Planted::hard_link, false,
         "a file with other names (hard links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.planted);
        const auto before = scene.outside_state();
        const auto kind_before = fs::symlink_status(scene.name).type();
        FileOpenError error;
        const int fd = bounded(scene.name, own_open, error);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "new\n", 4), 4);
            ::close(fd);
            EXPECT_EQ(read_text(scene.name), "new\n");  // emptied first: no old bytes trail
        } else {
            EXPECT_TRUE(error.refused) << error.reason;
            EXPECT_EQ(error.reason, c.reason);
            EXPECT_EQ(fs::symlink_status(scene.name).type(), kind_before);  // left as it was
        }
        EXPECT_EQ(scene.outside_state(), before);  // nothing outside changed or made
    }
}

// A pipe with a reader at the program's own name: refused before a byte goes in.
TEST(FileOpenTest, AnOwnWriteRefusesAPipeThatHasAReader) {
    Scene scene(Planted::pipe);
    const int reader = ::open(scene.name.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileOpenError error;
    EXPECT_EQ(bounded(scene.name, own_open, error), -1);
    EXPECT_EQ(error.reason, "a pipe");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

std::vector<std::string> reported;
void keep_report(const char* line) { reported.emplace_back(line); }

// Without an error record the door says what it refused, once, naming the file; a missing
// file is a probe's usual answer and says nothing.
TEST(FileOpenTest, ARefusedReadIsReportedOnceWithTheNameAndWhatItIs) {
    file_set_report(keep_report);
    reported.clear();
    const auto read_open_reported = [](const std::string& name) {
        return bounded_call(name, [&] { return file_read_open(name.c_str()); });
    };
    Scene pipe(Planted::pipe);
    EXPECT_EQ(bounded_stream(pipe.name), -1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], pipe.name + " is a pipe, not a plain file: not read");
    Scene dangling(Planted::link_to_nothing);
    EXPECT_EQ(read_open_reported(dangling.name), -1);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], dangling.name + " is a link to nothing: not read");
    Scene nothing(Planted::nothing);
    EXPECT_EQ(read_open_reported(nothing.name), -1);
    FileOpenError quiet;
    EXPECT_EQ(bounded(pipe.name, read_open, quiet), -1);
    EXPECT_EQ(reported.size(), 2u);
    // An own write refused for the file's other names says so in its own words.
    Scene linked(Planted::hard_link);
    EXPECT_EQ(bounded_call(linked.name, [&] { return file_own_write_open(linked.name.c_str()); }), -1);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[2], linked.name + " is a file with other names (hard links): not written");
    file_set_report(nullptr);
}

TEST(FileOpenTest, AWholeReadKeepsToItsLimitAndStreamsReadTheFile) {
    Scene scene(Planted::plain);
    std::string text;
    EXPECT_TRUE(file_read_whole(scene.name.c_str(), text));
    EXPECT_EQ(text, "own bytes\n");
    FileOpenError error;
    EXPECT_FALSE(file_read_whole(scene.name.c_str(), text, 4, &error));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(error.reason, "too large");
    std::FILE* stream = file_read_stream(scene.name.c_str());
    ASSERT_NE(stream, nullptr);
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "own bytes\n");
    std::fclose(stream);
    // A library reaches the same file by the descriptor's name.
    const int fd = file_read_open(scene.name.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_text(file_fd_path(fd)), "own bytes\n");
    ::close(fd);
}
// A name typed in lower case reads the file a user copied in under capitals: each missing folder
// or file along the path is taken from its folder's one entry that differs from it only in
// letter case. What stands as written wins; two entries of one case-blind name leave it unread,
// and a pipe found that way is refused as one, at once.
TEST(FileOpenTest, ANameNotThereAsWrittenReadsTheFileOfOtherLetterCase) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string root = folder.path + "/";
    fs::create_directories(root + "dat/AviPlay/Sub");
    write_text(root + "dat/AviPlay/CLIP2.AVI", "clip two");
    write_text(root + "dat/AviPlay/Clip5.avi", "clip five");
    write_text(root + "dat/AviPlay/Sub/clip4.AVI", "clip four");
    write_text(root + "dat/AviPlay/same.wav", "lower");
    write_text(root + "dat/AviPlay/SAME.wav", "upper");
    write_text(root + "dat/AviPlay/Twin.wav", "one");
    write_text(root + "dat/AviPlay/TWIN.wav", "other");
    ASSERT_EQ(::mkfifo((root + "dat/AviPlay/Pipe.WAV").c_str(), 0600), 0);
    const struct {
        const char* path;
        const char* text;     // what is read; nullptr when nothing is
        const char* words;    // file_open_error_words of the failure
        bool missing;
    } cases[] = {
        {"dat/aviplay/clip2.avi", "clip two", "", false},
        {"dat/aviplay/CLIP2.AVI", "clip two", "", false},
        {"dat/aviplay/clip5.avi", "clip five", "", false},
        {"dat/aviplay/sub/clip4.avi", "clip four", "", false},
        {"DAT/AVIPLAY/SUB/CLIP4.AVI", "clip four", "", false},
        {"dat/aviplay/same.wav", "lower", "", false},
        {"dat/aviplay/Same.wav", nullptr, "2 names match it but for letter case", true},
        {"dat/aviplay/twin.wav", nullptr, "2 names match it but for letter case", true},
        {"dat/aviplay/pipe.wav", nullptr, "a pipe, not a plain file", false},
        {"dat/aviplay/none.avi", nullptr, "not found", true},
        {"dat/none/clip2.avi", nullptr, "not found", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = root + c.path;
        FileOpenError error;
        std::string text;
        EXPECT_EQ(file_read_whole(path.c_str(), text, SIZE_MAX, &error), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(text, c.text);
            std::FILE* stream = file_read_stream(path.c_str());
            ASSERT_NE(stream, nullptr);
            char line[32] = {};
            EXPECT_NE(std::fgets(line, sizeof line, stream), nullptr);
            EXPECT_STREQ(line, c.text);
            std::fclose(stream);
        } else {
            EXPECT_EQ(file_open_error_words(error), c.words);
            EXPECT_EQ(error.missing, c.missing);
        }
    }
    // The absolute path of the folder itself is found from the root down.
    EXPECT_EQ(file_find_name(root + "dat/aviplay/sub/CLIP4.avi"), root + "dat/AviPlay/Sub/clip4.AVI");
}
}  // namespace
