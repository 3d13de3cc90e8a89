// Log: the dot ring for the splash and title, and the real text on stderr and in the log file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/log.h"

namespace {

// Exercises the log through its calls and compares what they leave in the count, the dot list, the
// kept texts, stderr, the title sink and the file. The log's state is global, so the fixture
// resets it before a test and detaches the sink and file afterwards. Dots come back through
// log_recent and real texts through log_recent_text, both with the oldest entry first. Checks on
// counts and ring positions depend on that reset.
const std::vector<std::string> ring = {".", " .", "  .", "   .", "    .", "   .", "  .", " ."};

// record_title has no context argument, so it collects into this global, which SetUp empties.
std::vector<std::string> titles;
void record_title(const char* title) { titles.emplace_back(title); }

// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string, so
// the comparison fails instead of throwing.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_reset_for_test();
        log_set_title_sink(nullptr);
        titles.clear();
    }
    // Runs even when a failed ASSERT ends the test early, so the next test inherits neither sink
    // nor open file.
    void TearDown() override {
        log_set_title_sink(nullptr);
        log_close_file();
    }
};

TEST_F(LogTest, NineCallsWalkTheDotRingAndKeepNoCallerText) {
    for (int i = 0; i < 9; ++i) log_line("SECRET caller text");
    // Eight entries make one round, so the ninth call wraps to index 8 % 8 = 0 and gives "."
    // again.
    std::vector<std::string> expected = ring;
    expected.push_back(".");
    EXPECT_EQ(log_count(), 9u);
    EXPECT_EQ(log_recent(9), expected);
    EXPECT_EQ(log_recent(100), expected);  // asking for more gives what there is
    EXPECT_EQ(log_recent(2), (std::vector<std::string>{" .", "."}));
    for (const std::string& entry : log_recent(9)) EXPECT_EQ(entry.find("SECRET"), std::string::npos);
    // The real texts are kept apart, for stderr, the file and the error report.
    EXPECT_EQ(log_recent_text(1).at(0), "SECRET caller text");
}

TEST_F(LogTest, TitleShowsTheDotsUntilTheSinkIsCleared) {
    log_set_title_sink(record_title);
    log_line("a");
    log_line("b");
    log_line("c");
    EXPECT_EQ(titles, (std::vector<std::string>{".", " .", "  ."}));
    log_set_title_sink(nullptr);  // the windows are ready
    log_line("d");
    EXPECT_EQ(titles.size(), 3u);
    // The fourth line lands on ring[3], three spaces and a dot, although the title list stopped at
    // three.
    EXPECT_EQ(log_recent(1).at(0), "   .");  // the list still advances
}

TEST_F(LogTest, PrintfCutsAt127Characters) {
    const std::string long_text(300, 'x');
    log_printf("%s", long_text.c_str());
    EXPECT_EQ(log_recent_text(1).at(0), std::string(127, 'x'));
    log_printf("> engine < init %dx%d", 1280, 720);
    EXPECT_EQ(log_recent_text(1).at(0), "> engine < init 1280x720");
    log_line(nullptr);  // a missing text logs an empty line, not a crash
    EXPECT_EQ(log_recent_text(1).at(0), "");
    // The cut line, the formatted line and the null line count as one entry each.
    EXPECT_EQ(log_count(), 3u);
}

TEST_F(LogTest, TextGoesToStderrNotStdout) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    log_line("ALLOC_MEM ERROR [size:12]");
    log_printf("%s > %s < loading", "noise", "source");
    // Both captures end before the checks, since gtest would otherwise print a failure into the
    // captured stream.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "ALLOC_MEM ERROR [size:12]\nnoise > source < loading\n");
    EXPECT_EQ(out, "");
}

TEST_F(LogTest, LogFileIsReplacedWhenOpened) {
    const std::string path = std::string(VELMORA_BINARY_DIR) + "/log_test_velmora.log";
    {
        // The inner scope closes this stream, so the old text is on disk before log_open_file
        // replaces it.
        std::ofstream old(path);
        old << "left from an earlier run\n";
    }
    log_line("before the file");  // goes to stderr only
    log_open_file(path.c_str());
    log_line("first");
    log_printf("second %d", 2);
    // Read while the log still has the file open, so each line must already be flushed when its
    // call returns.
    EXPECT_EQ(read_file(path), "first\nsecond 2\n");
    log_close_file();
    log_line("after closing");
    EXPECT_EQ(read_file(path), "first\nsecond 2\n");
    log_open_file(path.c_str());
    log_line("new run");
    log_close_file();
    EXPECT_EQ(read_file(path), "new run\n");
    std::remove(path.c_str());
}

TEST_F(LogTest, BannerLinesAreFramedAt48Columns) {
    ini_clear_for_test();
    ini_add_line("%config=velmora.ini");
    log_banner();
    const auto lines = log_recent_text(7);
    // ASSERT, because the lines below index up to 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(48, '*'));
    EXPECT_EQ(lines[6], std::string(48, '*'));
    // rfind from position 0 can match only at the start, so this tests the label and leaves the
    // value free.
    EXPECT_EQ(lines[3].rfind("*     build: ", 0), 0u);
    // The label part takes 13 columns and the name 11; 23 spaces and the closing star bring it to
    // 48.
    EXPECT_EQ(lines[4], "*    config: velmora.ini" + std::string(23, ' ') + "*");
    EXPECT_EQ(lines[5].rfind("* execution: ", 0), 0u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 48u) << line;
        EXPECT_EQ(line.front(), '*') << line;
        EXPECT_EQ(line.back(), '*') << line;
    }
    ini_clear_for_test();
}

}  // namespace

TEST(Log, DotListKeepsTheNewestEntriesInLongRuns) {
    log_reset_for_test();
    // The count goes on to 5000 while the list holds only the newest 4096 entries.
    for (int i = 0; i < 5000; ++i) log_line("frame");
    EXPECT_EQ(log_count(), 5000u);
    const auto recent = log_recent(10000);
    EXPECT_EQ(recent.size(), 4096u);
    EXPECT_EQ(recent.back(), log_recent(1).front());
    log_reset_for_test();
}

TEST_F(LogTest, RepeatedLinesAreLoggedOnceThenCountedUntilTheTextChanges) {
    // Carries the current text and its repeat count from step to step, so all steps must share
    // this one object.
    LogRepeat volume;
    struct Step {
        const char* text;      // null: flush
        size_t new_entries;    // log entries the step adds
        const char* newest;    // the newest text afterwards
    };
    const Step steps[] = {
        {"volume: 0", 1, "volume: 0"},
        {"volume: 0", 0, "volume: 0"},
        {"volume: 0", 0, "volume: 0"},
        {"volume: 40", 2, "volume: 40"},  // the count of the two repeats, then the new text
        {"volume: 40", 0, "volume: 40"},
        {nullptr, 1, "(last line repeated 1 times)"},
        {nullptr, 0, "(last line repeated 1 times)"},
        {"volume: 40", 0, "(last line repeated 1 times)"},  // still the same run of text
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text ? s.text : "flush");
        const size_t before = log_count();
        if (s.text)
            log_line_repeated(volume, s.text);
        else
            log_repeat_flush(volume);
        EXPECT_EQ(log_count() - before, s.new_entries);
        EXPECT_EQ(log_recent_text(1).back(), s.newest);
    }
    // The steps log four entries in total, so the newest three begin with the count written just
    // before "volume: 40".
    const std::vector<std::string> texts = log_recent_text(3);
    EXPECT_EQ(texts[0], "(last line repeated 2 times)");
}
