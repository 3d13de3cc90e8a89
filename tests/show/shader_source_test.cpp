// Shader sources and their scrambled copies: which file wins, the copy's bytes, read-only
// files, texts that are always zero-terminated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

TEST_F(ShaderSource, EmptyFileGivesAnEmptyTextAndAOneByteCopy) {
    write(plain, "");
    const auto got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "");
    EXPECT_EQ(read(copy).size(), 1u);
}

TEST_F(ShaderSource, UnwritableOrMissingFiles) {
    // A plain file that cannot be opened for writing counts as absent (a folder stands in for
    // a read-only file, which root could write): the copy beside it is read.
    fs::create_directory(plain);
    {
        std::vector<uint8_t> bytes = {'c', 'o', 'p', 'y', 0};
        shader_scramble(bytes);
        write(copy, std::string(bytes.begin(), bytes.end()));
    }
    auto got = shader_source_read(plain);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "copy");
    // An unwritable copy and no plain file: nothing, and nothing printed.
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
