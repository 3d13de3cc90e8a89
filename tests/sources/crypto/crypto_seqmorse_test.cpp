// The Morse reading of the puzzle and the word-chain search, on hand-made lists and on the
// shipped word list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sources/crypto/crypto_seq.h"
#include "tests/small_mount.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/crypto/crypto_seq_fixture.h"

namespace {
using Lines = std::vector<std::string>;

class CryptoMorseTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        char pattern[] = "/tmp/velmora-morse-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        morse_search_step_limit = saved_limit;
        CryptoTest::TearDown();
    }
    // The word list as the source holds it (the fixture frees it).
    static void words(const std::vector<std::string>& list) {
        for (int32_t i = 0; i < dict_word_count; ++i) delete[] dict_words[i], dict_words[i] = nullptr;
        dict_word_count = 0;
        for (const std::string& w : list) {
            char* copy = new char[w.size() + 1];
            std::memcpy(copy, w.c_str(), w.size() + 1);
            dict_words[dict_word_count++] = copy;
        }
    }
    static Lines split(const char* target) {
        return logged([&] {
            morse_search_prepare();
            morse_split(target, 0, 0);
        });
    }
    std::filesystem::path folder, previous;
    int64_t saved_limit = morse_search_step_limit;
};

TEST(CryptoMorseCodes, TableAndTextConversion) {
    EXPECT_STREQ(morse_codes[0], ".-");
    EXPECT_STREQ(morse_codes[25], "--..");
    EXPECT_STREQ(morse_codes[26], ".----");
    EXPECT_STREQ(morse_codes[35], "-----");
    char text[] = "SoS 1!z";
    char out[256];
    text_to_morse(text, out);
    EXPECT_STREQ(out, "...---...--..");
    EXPECT_STREQ(text, "sos 1!z") << "the caller's text is folded in place";
    std::string many(100, 'o');  // 300 marks: cut at 255 with a log line
    const Lines lines = logged([&] { text_to_morse(many.data(), out); });
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(CryptoMorseTest, ChainsThatSpellTheTarget) {
    words({"sos"});
    EXPECT_EQ(split("...---..."), Lines{"sos "});
    words({"e", "t", "a"});
    EXPECT_EQ(split(".-"), (Lines{"e t ", "a "}));
    words({"SoS", "Eta"});
    EXPECT_EQ(split("...---..."), Lines{"sos "});
    EXPECT_STREQ(dict_words[0], "SoS") << "the search folds a copy, not the shared list";
    words({"ttt", "e"});  // a code longer than the rest never fits
    EXPECT_EQ(split("--"), Lines{});
}

TEST_F(CryptoMorseTest, LetterlessWordsReachTheDepthLimitOnce) {
    words({"1234"});
    EXPECT_EQ(split("..."), Lines{"too much"});
}

TEST_F(CryptoMorseTest, BoundsOfWordsPhrasesAndSteps) {
    // A word over 127 characters is skipped, with one line for the list.
    words({std::string(128, 'e'), "e"});
    Lines lines = split("..");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("skipped"), std::string::npos);
    EXPECT_EQ(lines[1], "e e ");
    // A phrase over 255 characters is not logged (its chain is still searched).
    words({std::string(70, '1') + "e"});
    EXPECT_EQ(split("...."), Lines{}) << "four words of 71 characters pass 255";
    words({std::string(70, '1') + "e", "i"});
    lines = split("....");
    EXPECT_EQ(lines.size(), 4u) << "three chains with i and the chain i i fit";
    // The step bound ends the search with one line.
    words({"e", "i", "s", "h"});
    morse_search_step_limit = 50;
    lines = split(std::string(40, '.').c_str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "morse search stopped after 50 word tests");
    int32_t stops = 0;
    for (const std::string& l : lines) stops += l.find("stopped") != std::string::npos;
    EXPECT_EQ(stops, 1);
}

std::string morse_of(std::string phrase) {
    char out[256];
    text_to_morse(phrase.data(), out);
    return out;
}

TEST_F(CryptoMorseTest, PuzzleSearchOnTheShippedWordList) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/dict3.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    crypto_words_load(text.str());
    ASSERT_GT(dict_word_count, 10);
    const std::string first_word = dict_words[0];
    const Lines lines = logged([] { morse_phrase_search(); });
    ASSERT_EQ(puzzle_sequence.count, 152);
    std::string target;
    for (int32_t i = 1; i < 152; i += 2) target += puzzle_sequence.items[i].text[2] == 's' ? '.' : '-';
    ASSERT_EQ(target.size(), 76u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "morse: " + target);
    for (size_t k = 1; k < lines.size(); ++k) {
        if (lines[k] == "too much" || lines[k].find("morse search") == 0) continue;
        EXPECT_EQ(morse_of(lines[k]), target) << lines[k];
    }
    EXPECT_EQ(dict_words[0], first_word);
    EXPECT_TRUE(std::filesystem::exists(folder / "puzzle.keys"));
    EXPECT_EQ(std::filesystem::file_size(folder / "puzzle.keys"), 0u);
}

TEST_F(CryptoMorseTest, EmptyListLogsOnlyTheTargetAndKeepsAnExistingFile) {
    words({});
    Lines lines = logged([] { morse_phrase_search(); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("morse: ", 0), 0u);
    EXPECT_EQ(lines[0].size(), 7u + 76u);
    {
        std::ofstream keep(folder / "puzzle.keys");
        keep << "kept";
    }
    lines = logged([] { morse_phrase_search(); });
    EXPECT_EQ(lines.size(), 1u);
    std::ifstream kept(folder / "puzzle.keys");
    std::string contents;
    kept >> contents;
    EXPECT_EQ(contents, "kept") << "the file is opened without replace: its bytes stay";
}
TEST_F(CryptoMorseTest, AWorkingFolderThatTakesNoFileLogsWhy) {
    words({});
    // The file is empty by design: a full disk still takes it, a read-only folder does not.
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallMount here((folder / "here").string());
        if (!here.ok) GTEST_SKIP() << here.why;
        ASSERT_TRUE(full ? here.fill() : here.read_only());
        std::filesystem::current_path(here.path);
        const Lines lines = logged([] { morse_phrase_search(); });
        std::filesystem::current_path(folder);
        ASSERT_EQ(lines.size(), full ? 1u : 2u);
        if (!full) {
            EXPECT_EQ(lines[0], "morse: can't create puzzle.keys: Read-only file system");
        }
        EXPECT_EQ(lines.back().rfind("morse: ", 0), 0u);
        EXPECT_EQ(std::filesystem::exists(here.path + "/puzzle.keys"), full);
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(here.path)) ++files;
        EXPECT_EQ(files, full ? 2 : 0) << "the filler and the file; no temporary one";
    }
}
}  // namespace
