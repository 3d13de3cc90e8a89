// Whole-or-nothing file writes: the target changes only at a commit that succeeded.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/log.h"
#include "tests/core/folder_swap.h"
#include "tests/unprivileged.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileTest : public ::testing::Test {
protected:
    fs::path root;
    std::string target;

    void SetUp() override {
        root = fs::path(VELMORA_BINARY_DIR) / ("atomic_file_test_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        target = (root / "save.txt").string();
        std::ofstream(target, std::ios::binary) << "old contents";
    }
    void TearDown() override { fs::remove_all(root); }

    // Only the target: no temporary file is left behind.
    void expect_only_target() const {
        int files = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            ++files;
            EXPECT_EQ(entry.path().filename(), "save.txt");
        }
        EXPECT_EQ(files, 1);
    }
};

TEST_F(AtomicFileTest, CommitReplacesTheTargetOnlyAtTheEnd) {
    AtomicFile file;
    ASSERT_TRUE(atomic_open(file, target));
    ASSERT_TRUE(atomic_write(file, "new ", 4));
    ASSERT_TRUE(atomic_write(file, "contents", 8));
    EXPECT_EQ(read_text(target), "old contents");  // still the old one while it is written
    ASSERT_TRUE(atomic_write_at(file, 0, "NEW", 3));
    ASSERT_TRUE(atomic_commit(file));
    EXPECT_EQ(read_text(target), "NEW contents");
    EXPECT_EQ(file.fd, -1);
    expect_only_target();
}

// A file that only takes a free name: a link at that name is a taken name, never followed, and
// the temporary file is made in the folder given, not beside what the link leads to.
TEST_F(AtomicFileTest, ANewFileStaysInItsFolderAndALinkAtItsNameIsATakenName) {
    fs::create_directories(root / "outside");
    fs::create_directories(root / "shots");
    std::ofstream(root / "outside" / "theirs.txt", std::ios::binary) << "theirs";
    fs::create_symlink(root / "outside" / "theirs.txt", root / "shots" / "a.txt");
    fs::create_symlink(root / "outside" / "gone.txt", root / "shots" / "b.txt");
    for (const char* name : {"a.txt", "b.txt"}) {
        SCOPED_TRACE(name);
        AtomicFile file;
        const std::string path = (root / "shots" / name).string();
        ASSERT_TRUE(atomic_open_new(file, path));
        EXPECT_EQ(fs::path(file.temp).parent_path(), root / "shots");
        ASSERT_TRUE(atomic_write(file, "mine", 4));
        EXPECT_FALSE(atomic_commit_new(file, path));
        EXPECT_EQ(file.error, EEXIST);
        const std::string next = (root / "shots" / (std::string("next-") + name)).string();
        ASSERT_TRUE(atomic_commit_new(file, next));
        EXPECT_EQ(read_text(next), "mine");
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(read_text(root / "outside" / "theirs.txt"), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "outside"), fs::directory_iterator{}), 1);
}

TEST_F(AtomicFileTest, AbortLeavesTheTargetAsItWas) {
    AtomicFile file;
    ASSERT_TRUE(atomic_open(file, target));
    ASSERT_TRUE(atomic_write(file, "half", 4));
    atomic_abort(file);
    EXPECT_EQ(read_text(target), "old contents");
    expect_only_target();
    atomic_abort(file);  // twice is harmless
}

TEST_F(AtomicFileTest, AFailingWriteKeepsTheOldFileAndSaysWhy) {
    // A file size limit makes the kernel refuse the bytes past it, as a full disk does.
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    AtomicFile file;
    const bool opened = atomic_open(file, target);
    const std::string block(4096, 'x');
    const bool written = opened && atomic_write(file, block.data(), block.size());
    const bool later = opened && atomic_write(file, "y", 1);
    const bool committed = opened && atomic_commit(file);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(written);
    EXPECT_FALSE(later);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.error, EFBIG);
    EXPECT_EQ(atomic_reason(file), "File too large");
    EXPECT_EQ(read_text(target), "old contents");
    expect_only_target();
}

TEST_F(AtomicFileTest, AFolderThatIsNotThereIsRefusedAtOpen) {
    AtomicFile file;
    EXPECT_FALSE(atomic_open(file, (root / "missing" / "save.txt").string()));
    EXPECT_EQ(file.error, ENOENT);
    EXPECT_FALSE(atomic_write(file, "x", 1));
    EXPECT_FALSE(atomic_commit(file));
    int error = 0;
    EXPECT_FALSE(atomic_write_file((root / "missing" / "other.txt").string(), "x", 1, 0644, true, false, &error));
    EXPECT_EQ(error, ENOENT);
    expect_only_target();
}

TEST_F(AtomicFileTest, WholeFileWriteAndTheUnchangedCase) {
    ASSERT_TRUE(atomic_write_file(target, "same", 4));
    EXPECT_EQ(read_text(target), "same");
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    // Unchanged content is not rewritten: the file keeps its identity.
    ASSERT_TRUE(atomic_write_file(target, "same", 4, 0644, true, true));
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // Changed content is.
    ASSERT_TRUE(atomic_write_file(target, "diff", 4, 0644, true, true));
    EXPECT_EQ(read_text(target), "diff");
    // A new file gets the mode asked for (less the umask).
    const std::string fresh = (root / "fresh.txt").string();
    const mode_t mask = umask(022);
    ASSERT_TRUE(atomic_write_file(fresh, "", 0, 0640));
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(info.st_size, 0);
}

}  // namespace

namespace {
// A process number that is certainly gone: a child that has ended and been waited for.
long ended_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}
}  // namespace

TEST_F(AtomicFileTest, AKilledRunsTemporaryFilesAreSweptAndNothingElse) {
    const std::string dead = std::to_string(ended_pid()), mine = std::to_string(::getpid());
    fs::create_directories(root / "below" / "deeper");
    fs::create_directories(root / (".dir." + dead + ".1.tmp"));
    const struct {
        std::string name;
        bool swept;
    } cases[] = {
        {".save.txt." + dead + ".3.tmp", true},
        {"below/.shot.tga." + dead + ".0.tmp", true},
        {"below/deeper/.velmora." + dead + ".12.tmp", true},  // a long name's short form
        {".save.txt." + mine + ".1.tmp", false},              // this run's own, maybe being written
        {".save.txt.1.1.tmp", false},                         // a process still running
        {"save.txt." + dead + ".3.tmp", false},               // not hidden: not the writer's
        {".save.txt." + dead + ".tmp", false},                // one number only
        {".save.txt.x" + dead + ".3.tmp", false},
        {".save.txt." + dead + ".3.tmp.bak", false},
        {".notes.tmp", false},
        {"." + dead + ".3.tmp", false},  // no name before the numbers
    };
    for (const auto& c : cases) std::ofstream(root / c.name) << "half";
    fs::create_symlink(root / "save.txt", root / (".link." + dead + ".2.tmp"));

    EXPECT_EQ(atomic_sweep_stale(root.string(), false), 1);
    EXPECT_EQ(atomic_sweep_stale(root.string(), true), 2);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(root / c.name), !c.swept) << c.name;
    EXPECT_TRUE(fs::is_directory(root / (".dir." + dead + ".1.tmp")));
    EXPECT_TRUE(fs::is_symlink(root / (".link." + dead + ".2.tmp")));
    EXPECT_EQ(read_text(target), "old contents");
    EXPECT_EQ(atomic_sweep_stale((root / "missing").string(), true), 0);
}

namespace {
// A run that ended (as a killed one does, nothing cleaned up) with "a.tga" tied to the commit
// of "a.crs", after that commit or before it.
void end_run_with_a_tie(const fs::path& root, bool replace, bool first_committed) {
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFile first, picture;
        const std::string state = (root / "a.crs").string(), path = (root / "a.tga").string();
        const bool ok =
            (replace ? atomic_open(first, state) : atomic_open_new(first, state)) &&
            atomic_write(first, "new state", 9) && atomic_open_beside(picture, first, "a.tga", replace) &&
            atomic_write(picture, "new picture", 11) && atomic_tie(picture, first, state, path, replace) &&
            (!first_committed || (replace ? atomic_commit(first) : atomic_commit_new(first, state)));
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not come to its end";
}

std::vector<std::string> hidden_files(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
    return names;
}
}  // namespace

// A file tied to another's commit (a state's picture) that a run ended before its own commit
// left: the next sweep gives it its name when the file it waited for stands, as the save would
// have given it, and drops it otherwise; what stands at its name stays unless the save would
// have replaced it.
TEST_F(AtomicFileTest, ATiedFileOfAKilledRunTakesItsNameOnlyWhenTheFileItWaitedForStands) {
    const struct {
        const char* what;
        bool replace;         // an update of a pair that stood
        bool committed;       // "a.crs" took its name before the end
        const char* meddle;   // done after the end: "plant" a file at a.tga, "link" there, "edit" a.crs
        const char* state;    // "a.crs" afterwards, "" for none
        const char* picture;  // "a.tga" afterwards, "" for none, "link" for the link
        int finished;
    } cases[] = {
        {"a new pair, the state committed", false, true, "", "new state", "new picture", 1},
        {"a new pair, the state not committed", false, false, "", "", "", 0},
        {"an update, the state committed", true, true, "", "new state", "new picture", 1},
        {"an update, the state not committed", true, false, "", "old state", "old picture", 0},
        {"a new pair, a file put at the picture's name since", false, true, "plant", "new state", "theirs",
         0},
        {"an update, a link put at the picture's name since", true, true, "link", "new state", "link", 0},
        {"a new pair, the state replaced by an edited one since", false, true, "edit", "edited", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"a.crs", "a.tga"}) fs::remove(root / name);
        if (c.replace) {
            std::ofstream(root / "a.crs", std::ios::binary) << "old state";
            std::ofstream(root / "a.tga", std::ios::binary) << "old picture";
        }
        end_run_with_a_tie(root, c.replace, c.committed);
        const std::string meddle = c.meddle;
        if (meddle == "plant") std::ofstream(root / "a.tga", std::ios::binary) << "theirs";
        if (meddle == "link") {
            fs::remove(root / "a.tga");
            fs::create_symlink(root / "save.txt", root / "a.tga");
        }
        if (meddle == "edit") {  // as an editor saves: a new file renamed over the old one
            std::ofstream(root / "edited", std::ios::binary) << "edited";
            fs::rename(root / "edited", root / "a.crs");
        }
        int finished = -1;
        atomic_sweep_stale(root.string(), false, &finished);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(hidden_files(root), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(root / "a.crs") ? read_text(root / "a.crs") : "", c.state);
        const std::string picture = fs::is_symlink(root / "a.tga") ? "link"
                                    : fs::exists(root / "a.tga")   ? read_text(root / "a.tga")
                                                                   : "";
        EXPECT_EQ(picture, c.picture);
        fs::remove(root / "a.tga");
    }
    EXPECT_EQ(read_text(target), "old contents");

    // A tie of a run still going (this one) is left for it.
    AtomicFile first, picture;
    const std::string state = (root / "b.crs").string();
    ASSERT_TRUE(atomic_open_new(first, state) && atomic_write(first, "s", 1) &&
                atomic_open_beside(picture, first, "b.tga", false) && atomic_write(picture, "p", 1) &&
                atomic_tie(picture, first, state, (root / "b.tga").string(), false) &&
                atomic_commit_new(first, state));
    EXPECT_EQ(hidden_files(root).size(), 1u);
    atomic_sweep_stale(root.string(), false);
    EXPECT_EQ(hidden_files(root).size(), 1u);
    ASSERT_TRUE(atomic_commit_new(picture, (root / "b.tga").string()));
    EXPECT_EQ(read_text(root / "b.tga"), "p");
    EXPECT_EQ(hidden_files(root), std::vector<std::string>{});
}

namespace {
// A killed run's temporary file, longer than the save, standing at the very name the save's
// temporary file is about to take (a run of the same process number, as after a restart): put
// there just before the writer's create of it.
const std::string leftover = "a killed run's temporary file, longer than the save";
std::string planted;  // its name, once put there
int planting_openat(int dir, const char* name, int flags, mode_t mode) {
    const std::string leaf = name;
    if (planted.empty() && (flags & O_CREAT) && leaf.size() > 4 &&
        leaf.compare(leaf.size() - 4, 4, ".tmp") == 0) {
        const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::write(fd, leftover.data(), leftover.size()) == static_cast<ssize_t>(leftover.size()))
                planted = leaf;
            ::close(fd);
        }
    }
    return atomic_file_real_calls.openat(dir, name, flags, mode);
}
}  // namespace

// Every kind of save gets a temporary file of its own: a killed run's file at the name it would
// take is passed over, never written into, so none of its bytes trail the saved ones.
TEST_F(AtomicFileTest, AKilledRunsLongerTemporaryFileAtTheTemporaryNameNeverEndsTheSavedFile) {
    const std::string bytes = "new bytes";
    const struct {
        const char* way;
        const char* file;
        bool (*save)(const fs::path& at, const std::string& bytes);
    } ways[] = {
        {"a name the program picks", "save.txt",
         [](const fs::path& at, const std::string& bytes) {
             AtomicFile file;
             const bool ok = atomic_open(file, (at / "save.txt").string()) &&
                             atomic_write(file, bytes.data(), bytes.size()) && atomic_commit(file);
             atomic_abort(file);
             return ok;
         }},
        {"a new name", "new.txt",
         [](const fs::path& at, const std::string& bytes) {
             AtomicFile file;
             const std::string path = (at / "new.txt").string();
             const bool ok = atomic_open_new(file, path) && atomic_write(file, bytes.data(), bytes.size()) &&
                             atomic_commit_new(file, path);
             atomic_abort(file);
             return ok;
         }},
        {"a name the user gives", "save.txt",
         [](const fs::path& at, const std::string& bytes) {
             AtomicFile file;
             const bool ok = atomic_open_followed(file, (at / "save.txt").string()) &&
                             atomic_write(file, bytes.data(), bytes.size()) && atomic_commit(file);
             atomic_abort(file);
             return ok;
         }},
        {"a whole file", "save.txt",
         [](const fs::path& at, const std::string& bytes) {
             return atomic_write_file((at / "save.txt").string(), bytes.data(), bytes.size());
         }},
        {"a companion of another save", "beside.txt",
         [](const fs::path& at, const std::string& bytes) {
             AtomicFile first, file;
             const std::string path = (at / "first.txt").string();
             bool ok = atomic_open_new(first, path);
             planted.clear();  // the companion's own temporary name
             ok = ok && atomic_open_beside(file, first, "beside.txt", false) &&
                  atomic_write(file, bytes.data(), bytes.size()) &&
                  atomic_commit_new(file, (at / "beside.txt").string());
             atomic_abort(file);
             atomic_abort(first);
             return ok;
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        std::ofstream(target, std::ios::binary) << "old contents";
        planted.clear();
        atomic_file_calls.openat = planting_openat;
        const bool saved = w.save(root, bytes);
        atomic_file_calls = atomic_file_real_calls;
        ASSERT_FALSE(planted.empty()) << "no temporary file was created";
        EXPECT_TRUE(saved);
        EXPECT_EQ(read_text(root / w.file), bytes);
        EXPECT_EQ(read_text(root / planted), leftover)
            << "the killed run's file is not this save's to change";
        fs::remove(root / planted);
    }
}

namespace {
// A user's own link at a name the user gave: followed to the file it names.
bool write_followed(const std::string& path, const std::string& bytes, int* error = nullptr) {
    AtomicFile file;
    const bool ok = atomic_open_followed(file, path) && atomic_write(file, bytes.data(), bytes.size()) &&
                    atomic_commit(file);
    if (!ok) atomic_abort(file);
    if (error) *error = file.error;
    return ok;
}

// What a save of a name the user gave does to the names around its target: a link is followed
// and stays a link, an existing file keeps its mode, a hard-linked file is replaced under the
// saved name only.
TEST_F(AtomicFileTest, ASaveThroughALinkReplacesTheLinksTargetAndKeepsTheMode) {
    fs::create_directories(root / "elsewhere");
    const fs::path real = root / "elsewhere" / "real.txt";
    std::ofstream(real, std::ios::binary) << "old target";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        const char* name;
        fs::path link_to;  // what the link holds: relative to its own folder, or absolute
    } cases[] = {
        {"relative link", fs::path("elsewhere") / "real.txt"},
        {"absolute link", real},
        {"link to a link", "hop.txt"},
    };
    fs::create_symlink(fs::path("elsewhere") / "real.txt", root / "hop.txt");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = root / ("link" + std::to_string(n++) + ".txt");
        fs::create_symlink(c.link_to, link);
        const std::string bytes = std::string("through ") + c.name;
        ASSERT_TRUE(write_followed(link.string(), bytes));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(read_text(real), bytes);
        struct stat info {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    // The temporary file was beside the target, and nothing of it is left anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A file of mode 0640 keeps it, whatever the save asks for new files.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(atomic_write_file(target, "kept mode", 9, 0666));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // A hard-linked file: the saved name has the new bytes, the other name the earlier ones.
    const fs::path other = root / "other-name.txt";
    fs::create_hard_link(target, other);
    ASSERT_TRUE(atomic_write_file(target, "new bytes", 9));
    EXPECT_EQ(read_text(target), "new bytes");
    EXPECT_EQ(read_text(other), "kept mode");

    // A loop of links is refused before anything is written.
    fs::create_symlink("loop-b", root / "loop-a");
    fs::create_symlink("loop-a", root / "loop-b");
    int error = 0;
    EXPECT_FALSE(write_followed((root / "loop-a").string(), "x", &error));
    EXPECT_EQ(error, ELOOP);

    // A link the user made to a FIFO leads to no plain file: refused, never waited on.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", root / "to-pipe");
    EXPECT_FALSE(write_followed((root / "to-pipe").string(), "x", &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(fs::symlink_status(root / "pipe").type(), fs::file_type::fifo);
}

// A failed save says what stands at its name or at a folder on the way, whichever door it took
// and whether the writer kept the AtomicFile or only the error number: never the system's
// "Invalid argument" for a FIFO, "Too many levels of symbolic links" for a link or "Not a
// directory" for a folder that is a file. Where nothing stands in the way, the system's words.
TEST_F(AtomicFileTest, AFailedSaveNamesWhatStandsAtItsNameOrFolder) {
    std::ofstream(root / "theirs.txt", std::ios::binary) << "their bytes";
    fs::create_directories(root / "their folder");
    enum Plant { FIFO, LINK_TO_FILE, LINK_TO_NOTHING, LINK_TO_FOLDER, FOLDER, PLAIN_FILE, NOTHING };
    const auto plant = [&](const fs::path& at, Plant kind) {
        switch (kind) {
            case FIFO: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
            case LINK_TO_FILE: fs::create_symlink(root / "theirs.txt", at); break;
            case LINK_TO_NOTHING: fs::create_symlink(root / "gone.txt", at); break;
            case LINK_TO_FOLDER: fs::create_symlink(root / "their folder", at); break;
            case FOLDER: fs::create_directory(at); break;
            case PLAIN_FILE: std::ofstream(at, std::ios::binary) << "a file"; break;
            case NOTHING: break;
        }
    };
    const std::string folder = (root / "shots").string();
    const struct {
        const char* what;
        bool at_folder;  // planted where the folder "shots" should be, else at the file's name
        Plant kind;
        std::string reason;
        bool new_file_refused;  // a save that only takes a free name fails too
    } cases[] = {
        {"a FIFO at the name", false, FIFO, "it is a pipe, not a plain file", true},
        {"a link to a file at the name", false, LINK_TO_FILE, "it is a link to a file, not a plain file", true},
        {"a link to nothing at the name", false, LINK_TO_NOTHING, "it is a link to nothing, not a plain file", true},
        {"a link to a folder at the name", false, LINK_TO_FOLDER, "it is a link to a folder, not a plain file", true},
        {"a folder at the name", false, FOLDER, "it is a folder, not a plain file", true},
        {"the folder a link to a file", true, LINK_TO_FILE, "the folder " + folder + " is a link to a file", true},
        {"the folder a FIFO", true, FIFO, "the folder " + folder + " is a pipe", true},
        {"the folder a link to nothing", true, LINK_TO_NOTHING, "the folder " + folder + " is a link to nothing", true},
        {"the folder a file", true, PLAIN_FILE, "the folder " + folder + " is a file", true},
        {"the folder missing", true, NOTHING, "No such file or directory", true},
        {"the folder a link to a folder, the name free", true, LINK_TO_FOLDER, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        if (c.at_folder) {
            plant(folder, c.kind);
        } else {
            fs::create_directory(folder);
            plant(fs::path(folder) / "shot.tga", c.kind);
        }
        const std::string path = folder + "/shot.tga";
        int error = 0;
        const bool saved = atomic_write_file(path, "ours", 4, 0644, true, false, &error);
        EXPECT_EQ(saved, c.reason.empty());
        EXPECT_EQ(atomic_error_reason(path, error), c.reason);
        AtomicFile file;
        if (atomic_open(file, path) && atomic_write(file, "ours", 4) && atomic_commit(file)) {
            EXPECT_TRUE(c.reason.empty());
        } else {
            atomic_abort(file);
            EXPECT_EQ(atomic_reason(file), c.reason);
        }
        AtomicFile fresh;
        const std::string fresh_path = c.reason.empty() ? folder + "/fresh.tga" : path;
        if (atomic_open_new(fresh, fresh_path) && atomic_write(fresh, "ours", 4) && atomic_commit_new(fresh, fresh_path)) {
            EXPECT_FALSE(c.new_file_refused);
        } else {
            atomic_abort(fresh);
            EXPECT_TRUE(c.new_file_refused);
            EXPECT_EQ(atomic_reason(fresh), c.reason);
        }
        EXPECT_EQ(read_text(root / "theirs.txt"), "their bytes");
        EXPECT_TRUE(fs::is_empty(root / "their folder") || c.reason.empty());
    }
    fs::remove_all(folder);
    fs::remove_all(root / "their folder");
}

// A name the program picks is never followed and replaces only its own plain file: whatever
// else stands there (a link to a file outside, one to nothing, a FIFO, a folder, a socket) is
// refused with what it is, and the folder it would lead to keeps every file as it was.
TEST_F(AtomicFileTest, ANameTheProgramPicksReplacesOnlyItsOwnPlainFile) {
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "theirs.txt", std::ios::binary) << "their bytes";
    const auto outside_files = [&] {
        std::vector<std::string> seen;
        for (const auto& entry : fs::directory_iterator(outside))
            seen.push_back(entry.path().filename().string() + " " + read_text(entry.path()));
        return seen;
    };
    const std::vector<std::string> before = outside_files();
    enum Kind { LINK_TO_FILE, LINK_TO_NOTHING, FIFO, FOLDER, SOCKET };
    const struct {
        const char* name;
        Kind kind;
        int error;
        const char* reason;
    } cases[] = {
        {"a link to a file outside", LINK_TO_FILE, ELOOP, "it is a link to a file, not a plain file"},
        {"a link to nothing", LINK_TO_NOTHING, ELOOP, "it is a link to nothing, not a plain file"},
        {"a FIFO", FIFO, EINVAL, "it is a pipe, not a plain file"},
        {"a folder", FOLDER, EISDIR, "it is a folder, not a plain file"},
        {"a socket", SOCKET, EINVAL, "it is a socket, not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path name = root / ("picked" + std::to_string(int(c.kind)) + ".txt");
        switch (c.kind) {
            case LINK_TO_FILE: fs::create_symlink(outside / "theirs.txt", name); break;
            case LINK_TO_NOTHING: fs::create_symlink(outside / "made.txt", name); break;
            case FIFO: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
            case FOLDER: fs::create_directory(name); break;
            case SOCKET: ASSERT_EQ(::mknod(name.c_str(), S_IFSOCK | 0600, 0), 0); break;
        }
        const fs::file_type type = fs::symlink_status(name).type();
        for (const bool only_changed : {false, true}) {
            int error = 0;
            EXPECT_FALSE(atomic_write_file(name.string(), "ours", 4, 0644, true, only_changed, &error));
            EXPECT_EQ(error, c.error);
        }
        AtomicFile file;
        EXPECT_FALSE(atomic_open(file, name.string()));
        EXPECT_EQ(atomic_reason(file), c.reason);
        EXPECT_NE(atomic_standing(name.string()), nullptr);
        EXPECT_EQ(atomic_refusal(name.string()), c.reason);
        EXPECT_EQ(fs::symlink_status(name).type(), type);
        EXPECT_EQ(outside_files(), before);
    }
    // Its own plain file, and a free name, take the save.
    EXPECT_EQ(atomic_standing(target), nullptr);
    EXPECT_TRUE(atomic_write_file(target, "ours", 4));
    EXPECT_EQ(read_text(target), "ours");
    EXPECT_TRUE(atomic_write_file((root / "free.txt").string(), "ours", 4));
    EXPECT_EQ(fs::symlink_status(root / "free.txt").type(), fs::file_type::regular);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// The calls a commit makes, recorded through the writer's replaceable system calls.
std::vector<std::string> call_trail;
int folder_fd = -1, file_fd = -1;
int spy_open(int dir, const char* path, int flags, mode_t mode) {
    const int fd = atomic_file_real_calls.openat(dir, path, flags, mode);
    if (flags & O_DIRECTORY) {
        folder_fd = fd;
        call_trail.push_back(std::string("open folder ") + path);
    } else {
        file_fd = fd;
        call_trail.push_back("open file");
    }
    return fd;
}
std::string which(int fd) { return fd == folder_fd ? "folder" : fd == file_fd ? "file" : "other"; }
int spy_fsync(int fd) {
    call_trail.push_back("sync " + which(fd));
    return atomic_file_real_calls.fsync(fd);
}
int spy_close(int fd) {
    call_trail.push_back("close " + which(fd));
    (fd == folder_fd ? folder_fd : fd == file_fd ? file_fd : fd) = -1;  // its number may come again
    return atomic_file_real_calls.close(fd);
}
int spy_rename(int from_dir, const char* from, int to_dir, const char* to) {
    call_trail.push_back("rename in " + which(from_dir) + " to " + which(to_dir));
    return atomic_file_real_calls.renameat(from_dir, from, to_dir, to);
}
int spy_rename_new(int from_dir, const char* from, int to_dir, const char* to) {
    call_trail.push_back("rename new in " + which(from_dir) + " to " + which(to_dir));
    return atomic_file_real_calls.rename_new(from_dir, from, to_dir, to);
}

// The bytes reach the disk before the rename, and the rename before the commit reports success;
// the folder is opened first, and the rename and the sync act on it: the target's, after its links.
TEST_F(AtomicFileTest, ACommitSyncsTheFileBeforeTheRenameAndTheFolderAfterIt) {
    fs::create_directories(root / "sets");
    fs::create_symlink(fs::path("sets") / "real.txt", root / "link.txt");
    atomic_file_calls.openat = spy_open;
    atomic_file_calls.fsync = spy_fsync;
    atomic_file_calls.close = spy_close;
    atomic_file_calls.renameat = spy_rename;
    atomic_file_calls.rename_new = spy_rename_new;
    const std::string folder = root.string(), sets = (root / "sets").string();
    const std::string open_folder = "open folder " + folder, renamed = "rename in folder to folder";
    const struct {
        const char* name;
        std::string path;
        bool sync;
        std::vector<std::string> trail;
        bool fresh = false;  // a new file's open and commit, not a replacing one's
    } cases[] = {
        {"synced", target, true,
         {open_folder, "open file", "sync file", "close file", renamed, "sync folder", "close folder"}},
        // The link's folder is left for the one it leads to, opened from it.
        {"through a link", (root / "link.txt").string(), true,
         {open_folder, "open folder sets", "close other", "open file", "sync file", "close file", renamed,
          "sync folder", "close folder"}},
        {"unsynced", target, false, {open_folder, "open file", "close file", renamed, "close folder"}},
        {"a new file", (root / "sets" / "new.txt").string(), true,
         {"open folder " + sets, "open file", "sync file", "close file", "rename new in folder to folder",
          "sync folder", "close folder"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        call_trail.clear();
        if (c.fresh) {
            AtomicFile file;
            ASSERT_TRUE(atomic_open_new(file, c.path) && atomic_write(file, "synced bytes", 12) &&
                        atomic_commit_new(file, c.path, c.sync));
        } else {
            AtomicFile file;
            ASSERT_TRUE(atomic_open_followed(file, c.path) && atomic_write(file, "synced bytes", 12) &&
                        atomic_commit(file, c.sync));
        }
        EXPECT_EQ(call_trail, c.trail);
    }
    atomic_file_calls = atomic_file_real_calls;
    EXPECT_EQ(read_text(target), "synced bytes");
    EXPECT_EQ(read_text(root / "sets" / "real.txt"), "synced bytes");
    EXPECT_EQ(read_text(root / "sets" / "new.txt"), "synced bytes");
}
}  // namespace

namespace {
// Where a folder leads is said for the folder as each save finds it: a folder that was plain at
// the first save and is a link at the next one, or a link that leads elsewhere later, gets its
// line then; the same place again gets none.
TEST_F(AtomicFileTest, AFolderThatBecomesALinkOrLeadsElsewhereIsSaidAtTheSaveThatFollowsIt) {
    fs::create_directories(root / "one");
    fs::create_directories(root / "two");
    const fs::path shots = root / "shots";
    const std::string line = "files: the folder " + shots.string() + " leads to ";
    const struct {
        const char* name;
        const char* leads_to;  // null: a plain folder
        bool said;
    } steps[] = {
        {"a plain folder", nullptr, false},
        {"now a link", "one", true},
        {"the same place again", "one", false},
        {"a link elsewhere", "two", true},
    };
    for (const bool making : {false, true}) {
        atomic_noted_reset_for_test();
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (making ? ", a save that makes folders below it" : ""));
            fs::remove_all(shots);
            if (step.leads_to)
                fs::create_directory_symlink(root / step.leads_to, shots);
            else
                fs::create_directories(shots);
            const size_t from = log_count();
            if (!making) {
                ASSERT_TRUE(atomic_write_file((shots / "shot.tga").string(), "bytes", 5));
            } else {
                int dir = -1;
                AtomicFile file;
                const std::string path = (shots / "made" / "deep" / "shot.tga").string();
                ASSERT_EQ(atomic_make_folders((shots / "made" / "deep").string(), 0777, nullptr, &dir), 0);
                ASSERT_TRUE(atomic_open_in(file, dir, path, false) && atomic_write(file, "bytes", 5) &&
                            atomic_commit_new(file, path));
                EXPECT_EQ(read_text(path), "bytes");
                if (step.leads_to) {
                    EXPECT_EQ(read_text(root / step.leads_to / "made" / "deep" / "shot.tga"), "bytes");
                }
                fs::remove_all(shots / "made");
            }
            bool said = false;
            for (const std::string& logged : log_recent_text(log_count() - from))
                said = said || logged.find(line) != std::string::npos;  // the place itself may pass the line's length
            EXPECT_EQ(said, step.said);
        }
    }
}
}  // namespace

namespace {
// Each way into the writer, with the save's folder swapped for a link to an outside folder
// before any one of its calls: after the open has checked the folder, every step stays in that
// folder (moved aside by then), so nothing outside changes and no temporary file is left
// anywhere; an open after the swap took the link, as a linked folder is taken.
TEST_F(AtomicFileTest, AFolderSwappedForALinkAfterTheOpenReachesNothingOutsideIt) {
    const fs::path shots = root / "shots", aside = root / "shots.aside", outside = root / "outside";
    const auto write_file = [](const fs::path& path, const std::string& bytes, mode_t mode) {
        std::ofstream(path, std::ios::binary) << bytes;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const struct {
        const char* name;
        const char* file;  // the file saved, in the folder
        bool (*save)(const fs::path& root, AtomicFile& file);
        bool backup = false;
    } ways[] = {
        {"a fixed name the program picks", "own.txt",
         [](const fs::path& at, AtomicFile& file) {
             int error = 0;
             const bool ok = atomic_write_file((at / "shots" / "own.txt").string(), "new bytes", 9, 0644, true, false,
                                               &error);
             file.error = error;
             return ok;
         }},
        {"a new name", "new.txt",
         [](const fs::path& at, AtomicFile& file) {
             const std::string path = (at / "shots" / "new.txt").string();
             const bool ok = atomic_open_new(file, path) && atomic_write(file, "new bytes", 9) &&
                             atomic_commit_new(file, path);
             if (!ok) atomic_abort(file);
             return ok;
         }},
        {"a name the user gives, through a link", "own.txt",
         [](const fs::path& at, AtomicFile& file) {
             const bool ok = atomic_open_followed(file, (at / "link.txt").string()) &&
                             atomic_write(file, "new bytes", 9) && atomic_commit(file);
             if (!ok) atomic_abort(file);
             return ok;
         }},
        {"the same with a backup", "own.txt",
         [](const fs::path& at, AtomicFile& file) {
             bool ok = atomic_open_followed(file, (at / "link.txt").string()) && atomic_write(file, "new bytes", 9);
             const std::string old = "the old file's bytes";  // a copy's, where no second name is given
             const int kept = ok ? atomic_keep_backup(file, file.target + ".bak", &old, nullptr) : 0;
             if (kept != 0) file.error = kept;
             ok = ok && kept == 0 && atomic_commit(file);
             if (!ok) atomic_abort(file);
             return ok;
         },
         true},
    };
    fs::create_symlink(fs::path("shots") / "own.txt", root / "link.txt");
    for (const auto& way : ways) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(way.name) + ", the swap before call " + std::to_string(at));
            fs::remove_all(shots);
            fs::remove_all(aside);
            fs::remove_all(outside);
            fs::create_directories(shots);
            fs::create_directories(outside);
            write_file(shots / "own.txt", "ours", 0644);
            for (const char* name : {"own.txt", "own.txt.bak", "new.txt"}) write_file(outside / name, "theirs", 0640);
            const std::vector<FolderEntry> outside_before = folder_entries(outside.string());
            folder_swap.folder = shots.string();
            folder_swap.aside = aside.string();
            folder_swap.outside = outside.string();
            AtomicFile file;
            bool ok = false;
            run_with_folder_swap(at, [&] { ok = way.save(root, file); });
            EXPECT_TRUE(folder_swap.failed.empty());
            for (const auto& entry : fs::recursive_directory_iterator(root))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
            if (!folder_swap.opened_after) {
                EXPECT_EQ(folder_entries(outside.string()), outside_before);
            }
            const fs::path landed = !folder_swap.swapped ? shots : folder_swap.opened_after ? outside : aside;
            if (!ok) {
                EXPECT_NE(file.error, 0) << "a failed save says why";
            } else {
                EXPECT_EQ(read_text(landed / way.file), "new bytes");
                if (std::string(way.file) == "own.txt") {
                    EXPECT_EQ(fs::status(landed / way.file).permissions(),
                              landed == outside ? fs::perms(0640) : fs::perms(0644))
                        << "the replaced file's mode";
                }
                if (way.backup) {
                    EXPECT_EQ(read_text(landed / "own.txt.bak"), landed == outside ? "theirs" : "ours");
                }
            }
            if (!folder_swap.swapped) break;
        }
    }
}

// A folder of mode 0333 (write and search, no reading) gives a process that is not root nothing
// to sync it with. Every kind of save there takes its name, and once it has, the save is done:
// reported saved, the pair of a state and its picture whole, the backup kept.
TEST_F(AtomicFileTest, ASaveInAFolderThatCannotBeReadIsDoneOnceItsFileTookItsName) {
    const fs::path place = fs::temp_directory_path() / ("velmora_write_only_" + std::to_string(::getpid()));
    const std::string folder = (place / "wo").string();
    fs::remove_all(place);
    fs::create_directories(folder);
    for (const char* name : {"own.txt", "conf.ini"}) {
        std::ofstream(folder + "/" + name, std::ios::binary) << "old";
        ASSERT_EQ(::chmod((folder + "/" + name).c_str(), 0666), 0);
    }
    ASSERT_EQ(::chmod(place.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0333), 0);
    const struct {
        const char* what;
        bool (*save)(const std::string& folder, std::string& why);
    } saves[] = {
        {"a fixed name replaced",
         [](const std::string& at, std::string& why) {
             int error = 0;
             const bool ok = atomic_write_file(at + "/own.txt", "new own", 7, 0644, true, false, &error);
             if (!ok) why = std::strerror(error);
             return ok;
         }},
        {"a new name",
         [](const std::string& at, std::string& why) {
             AtomicFile file;
             const bool ok = atomic_open_new(file, at + "/new.txt") && atomic_write(file, "new file", 8) &&
                             atomic_commit_new(file, at + "/new.txt");
             if (!ok) why = atomic_reason(file);
             atomic_abort(file);
             return ok;
         }},
        {"a name the user gives, with its backup",
         [](const std::string& at, std::string& why) {
             AtomicFile file;
             const std::string old = "old";
             bool ok = atomic_open_followed(file, at + "/conf.ini") && atomic_write(file, "new conf", 8);
             const int kept = ok ? atomic_keep_backup(file, at + "/conf.ini.bak", &old, nullptr) : 0;
             ok = ok && kept == 0 && atomic_commit(file);
             if (!ok) why = kept != 0 ? std::strerror(kept) : atomic_reason(file);
             atomic_abort(file);
             return ok;
         }},
        {"a state and its picture",
         [](const std::string& at, std::string& why) {
             AtomicFile state, picture;
             bool ok = atomic_open_new(state, at + "/pair.crs") && atomic_write(state, "a state", 7) &&
                       atomic_open_beside(picture, state, "pair.tga", false) && atomic_write(picture, "a picture", 9);
             ok = ok && atomic_commit_new(state, at + "/pair.crs");
             why = atomic_reason(state);
             ok = ok && atomic_commit_new(picture, at + "/pair.tga");
             if (why.empty()) why = atomic_reason(picture);
             atomic_abort(state);
             atomic_abort(picture);
             return ok;
         }},
        {"a file in folders the save makes",
         [](const std::string& at, std::string& why) {
             AtomicFile file;
             int dir = -1;
             const int made = atomic_make_folders(at + "/made/deep", 0777, nullptr, &dir);
             const bool ok = made == 0 && atomic_open_in(file, dir, at + "/made/deep/made.txt", false) &&
                             atomic_write(file, "made", 4) && atomic_commit_new(file, at + "/made/deep/made.txt");
             why = made != 0 ? std::strerror(made) : atomic_reason(file);
             atomic_abort(file);
             return ok;
         }},
    };
    const std::string report = run_unprivileged([&] {
        if (::access(folder.c_str(), R_OK) == 0) return std::string("skip: the folder stays readable for this user");
        std::string out;
        for (const auto& save : saves) {
            std::string why;
            if (!save.save(folder, why)) out += std::string(save.what) + " reported failed: " + why + "; ";
        }
        return out;
    });
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    if (report.rfind("skip: ", 0) == 0) {
        fs::remove_all(place);
        GTEST_SKIP() << report.substr(6);
    }
    EXPECT_EQ(report, "");
    const std::pair<const char*, const char*> files[] = {
        {"own.txt", "new own"}, {"new.txt", "new file"},  {"conf.ini", "new conf"}, {"conf.ini.bak", "old"},
        {"pair.crs", "a state"}, {"pair.tga", "a picture"}, {"made/deep/made.txt", "made"},
    };
    for (const auto& [name, bytes] : files) EXPECT_EQ(read_text(folder + "/" + name), bytes) << name;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    fs::remove_all(place);
}
}  // namespace
