// OSC datagrams that the record pass drops: logged once per sender and reason, counted, and
// the counts logged when the receiver closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/osc/osc.h"
#include "core/log.h"
#include "tests/control/commands_fixture.h"

namespace {
// How many of the lines logged since `before` hold `text`.
size_t logged(size_t before, const std::string& text) {
    const std::vector<std::string> lines = log_recent_text(log_count() - before);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

std::string pad(const std::string& s) {
    std::string out = s + '\0';
    while (out.size() % 4 != 0) out += '\0';
    return out;
}
void take(const std::string& datagram, uint32_t sender) {
    const std::vector<char> exact(datagram.begin(), datagram.end());
    osc_take_datagram(exact.data(), static_cast<int>(exact.size()), 1000, sender);
}
constexpr uint32_t LOCAL = 0x7F000001, OTHER = 0x7F000002;

// The command layer up, so a datagram that got through would reach the record.
class OscDrops : public Commands {};
}  // namespace

TEST_F(OscDrops, DroppedOscDatagramsAreLoggedOncePerSenderAndReasonAndCounted) {
    osc_close();  // counts of earlier tests logged and gone
    struct Case {
        std::string datagram;
        const char* reason;
        size_t lines;  // new log lines: one for each sender, none for a reason already logged
    } cases[] = {
        {pad("/velmora") + "blu", "size is not a multiple of 4", 2},
        {pad("#bundle") + std::string(8, '\0') + std::string("\0\0\0\x40", 4) + pad("/velmora"), "bundle", 2},
        {std::string("/velmora", 8), "address", 2},
        {pad("/velmora") + pad(",i"), "arguments past the end", 2},
        {pad("/velmora") + pad(",s") + pad("log,\x01x"), "control or non-ASCII", 2},
        {pad("/velmora") + pad(",s") + pad("log,\xc3\xa9t\xc3\xa9"), "control or non-ASCII", 0},
        {pad("/velmora") + pad(",q"), "unknown type tag", 2},
    };
    for (const Case& c : cases) {
        const size_t before = log_count();
        for (int k = 0; k < 5; ++k) take(c.datagram, LOCAL);
        take(c.datagram, OTHER);
        EXPECT_EQ(logged(before, c.reason), c.lines) << c.reason;
        EXPECT_EQ(logged(before, "WARNING (osc)"), c.lines) << c.reason;
    }
    const size_t before = log_count();
    // A second burst of the same: nothing new is logged.
    for (const Case& c : cases) take(c.datagram, LOCAL);
    EXPECT_EQ(logged(before, "WARNING (osc)"), 0u);
    EXPECT_TRUE(record_snapshot().empty());
    osc_close();
    EXPECT_EQ(logged(before, "datagrams dropped in this run"), 1u);
    EXPECT_TRUE(log_contains("size not a multiple of 4 7, bad bundle 7, bad address 7, arguments past the end 7, "
                             "bad string 14, unknown type tag 7"));
    // Counted from the start again.
    osc_close();
    EXPECT_EQ(logged(before, "datagrams dropped in this run"), 1u);
}
