// Shader sources and their scrambled copies: which file wins, the copy's bytes, a read-only
// folder, texts that are always zero-terminated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/log.h"
#include "platform/crt_rand.h"
#include "show/scene/scene.h"

namespace fs = std::filesystem;

namespace {
class ShaderSource : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/shader_sourceXXXXXX";
        dir = mkdtemp(pattern);
        plain = dir + "/x.cpp";
        copy = dir + "/x.sbn";
    }
    void TearDown() override { fs::remove_all(dir); }
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string dir, plain, copy;
};
}  // namespace

TEST_F(ShaderSource, CopyNameReplacesTheFirstCpp) {
    EXPECT_EQ(shader_copy_name("shaders/v_particles.cpp"), "shaders/v_particles.sbn");
    EXPECT_EQ(shader_copy_name("a.cpp.cpp"), "a.sbn.cpp");
    EXPECT_EQ(shader_copy_name("noext"), "noext.sbn");
}

TEST_F(ShaderSource, PlainFileWinsAndRewritesItsCopy) {
    const std::string text = "void main(){}\r\n";
    write(plain, text);
    write(copy, "stale and longer than the source text");
    testing::internal::CaptureStdout();
    const auto got = shader_source_read(plain);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, text);
    const std::string scrambled = read(copy);
    ASSERT_EQ(scrambled.size(), text.size() + 1);
    std::vector<uint8_t> bytes(scrambled.begin(), scrambled.end());
    shader_scramble(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1), text);
    EXPECT_EQ(bytes.back(), 0);
    fs::remove(plain);
    const auto back = shader_source_read(plain);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
}

// A shader copied into the folder under capitals is read by its lower-case name, and its copy
// is written beside it.
TEST_F(ShaderSource, AShaderCopiedInUnderCapitalsIsReadByItsLowerCaseName) {
    write(dir + "/Glow.CPP", "void glow(){}");
    const auto got = shader_source_read(dir + "/glow.cpp");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "void glow(){}");
    EXPECT_EQ(read(dir + "/glow.sbn").size(), std::string("void glow(){}").size() + 1);
}

TEST_F(ShaderSource, EmptyFileGivesAnEmptyTextAndAOneByteCopy) {
    write(plain, "");
    const auto got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "");
    EXPECT_EQ(read(copy).size(), 1u);
}

TEST_F(ShaderSource, FoldersAndMissingFilesCountAsAbsent) {
    // A folder named like the plain file is no source: the copy beside it is read.
    fs::create_directory(plain);
    {
        std::vector<uint8_t> bytes = {'c', 'o', 'p', 'y', 0};
        shader_scramble(bytes);
        write(copy, std::string(bytes.begin(), bytes.end()));
    }
    auto got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "copy");
    // A folder named like the copy and no plain file: nothing, and nothing printed.
    fs::remove(plain);
    fs::remove(copy);
    fs::create_directory(copy);
    testing::internal::CaptureStdout();
    const bool from_folder = shader_source_read(plain).has_value();
    const bool from_nothing = shader_source_read(dir + "/none.cpp").has_value();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(from_folder);
    EXPECT_FALSE(from_nothing);
}

// A run folder that cannot be written: a child process reads the sources as a user the
// folder's mode refuses (root writes anywhere, so a root child first becomes "nobody"; the
// refusal is the kernel's own). Both plain sources and a lone copy are read, no copy is made,
// and the folder is said once with the reason.
TEST_F(ShaderSource, ReadOnlyFolderGivesItsSourcesAndIsSaidOnce) {
    write(plain, "plain x");
    write(dir + "/y.cpp", "plain y");
    std::vector<uint8_t> lone = {'l', 'o', 'n', 'e', 0};
    shader_scramble(lone);
    write(dir + "/z.sbn", std::string(lone.begin(), lone.end()));
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"/x.cpp", "/y.cpp", "/z.sbn"})
        fs::permissions(dir + name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_ends[0]);
        std::string report;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            report = "skip: root cannot become an unprivileged user here";
        } else if (access(dir.c_str(), W_OK) == 0) {
            report = "skip: the folder stays writable for this user";
        } else {
            const size_t logged = log_count();
            const std::array<std::pair<std::string, std::string>, 4> reads = {{
                {"/x.cpp", "plain x"}, {"/y.cpp", "plain y"}, {"/z.cpp", "lone"}, {"/x.cpp", "plain x"}}};
            for (const auto& [name, text] : reads) {
                const auto got = shader_source_read(dir + name);
                if (!got || *got != text) report += "no text \"" + text + "\" from " + name + "; ";
            }
            if (fs::exists(copy)) report += "a copy was made; ";
            const std::vector<std::string> lines = log_recent_text(log_count() - logged);
            const std::string said = "> show < shader copies cannot be written in " + dir + ": " +
                                     std::strerror(EACCES) + " (the sources are read without them)";
            if (lines != std::vector<std::string>{said}) {
                report += "log:";
                for (const std::string& line : lines) report += " [" + line + "]";
            }
        }
        if (!report.empty() && ::write(pipe_ends[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

TEST_F(ShaderSource, ForeignCopiesStillGiveZeroTerminatedText) {
    // A copy whose last byte does not unscramble to zero, and an empty copy.
    std::vector<uint8_t> bytes = {'a', 'b', 'c'};
    shader_scramble(bytes);
    write(copy, std::string(bytes.begin(), bytes.end()));
    auto got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->c_str()), "abc");
    write(copy, "");
    got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "");
}

TEST_F(ShaderSource, ScramblingLeavesTheThreadsRandSequenceAlone) {
    crt_srand(99);
    const int first = crt_rand();
    crt_srand(99);
    write(plain, "text");
    shader_source_read(plain);
    EXPECT_EQ(crt_rand(), first);
}
