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
        {pad("/velmora") + pad(",i"), "arguments that do not match their type tags", 2},
        // The one string of two its tags promise is no command: nothing of it runs.
        {pad("/velmora") + pad(",ss") + pad("screen_snap"), "arguments that do not match their type tags", 0},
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
    EXPECT_TRUE(log_contains("size not a multiple of 4 7, bad bundle 7, bad address 7, "
                             "arguments not matching their tags 14, "
                             "bad string 14, unknown type tag 7"));
    // Counted from the start again.
    osc_close();
    EXPECT_EQ(logged(before, "datagrams dropped in this run"), 1u);
}

// A command line whose words read like one of the parser's complaints is a command line: the
// parser tells a drop by its code, never by what its diagnostics quote.
TEST_F(OscDrops, ALineThatReadsLikeAParserComplaintIsNoDrop) {
    osc_close();
    const char* lines[] = {"log,a bundle", "log,past the end", "log,Unrecognized type tag",
                           "log,this arg is a string but it's not", "log,Bad message name string",
                           "log,not a multiple of 4 bytes"};
    size_t sent = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const size_t before = log_count();
        take(pad("/velmora") + pad(",s") + pad(line), LOCAL);  // type tagged
        take(pad("/velmora") + pad(line), LOCAL);              // no tags: read by guess
        sent += 2;
        EXPECT_EQ(logged(before, "WARNING (osc)"), 0u);
        EXPECT_EQ(record_snapshot().size(), sent);
    }
    const size_t before = log_count();
    osc_close();
    EXPECT_EQ(logged(before, "datagrams dropped in this run"), 0u);
}

namespace {
std::string word(uint32_t w) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((w >> shift) & 0xFF);
    return out;
}
std::string tagged(const std::string& address, const std::string& line) {
    return pad(address) + pad(",s") + pad(line);
}
}  // namespace

// A sender's mistakes in well-formed messages: another address, no string to read, a word or
// a name this set does not know. Each is logged once per sender and reason, with what was
// wrong, nothing of it reaches the record, and the counts come at shutdown.
TEST_F(OscDrops, ASendersMistakesAreLoggedOncePerSenderAndReasonAndCounted) {
    start_engine();
    pack({{"state\\here.crs", "log,here\r\n"}});
    struct Case {
        std::string datagram;
        const char* line;   // the logged reason and what was wrong
        const char* count;  // its name in the count at shutdown
    } cases[] = {
        {tagged("/elsewhere", "blur,1"), "another address than the engine's (/elsewhere)", "wrong address 4"},
        {pad("/velmora/x") + pad("blur,1"), "another address than the engine's (/velmora/x)", "wrong address 4"},
        {pad("/elsewhere") + pad(",i") + word(3), "another address than the engine's (/elsewhere)", "wrong address 4"},
        {pad("/velmora") + pad(",i") + word(3), "without a string argument for its command line (types ,i to /velmora)",
         "wrong types 4"},
        {pad("/velmora") + pad(",fi") + word(0x3F800000) + word(3), "(types ,fi to /velmora)", "wrong types 4"},
        {tagged("/velmora", "blurr,1"), "an unknown command word (blurr)", "unknown word 4"},
        {tagged("/velmora", "+500,nosuch,1"), "an unknown command word (nosuch)", "unknown word 4"},
        {tagged("/velmora", "source,down,nosuch"), "naming what this set does not have (source nosuch)", "unknown name 4"},
        {tagged("/velmora", "00:00:01.000,source,bogus,shifter"), "(slot row bogus)", "unknown name 4"},
        {tagged("/velmora", "insert,state\\nosuch.crs"), "(state state\\nosuch.crs)", "unknown name 4"},
        {tagged("/velmora", "state,sideways,zoom,4"), "(slot sideways)", "unknown name 4"},
        {tagged("/velmora", "posteffect,all,x"), "(slot all)", "unknown name 4"},
        {tagged("/velmora", "value,nosuch,3"), "(mixer value nosuch)", "unknown name 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        osc_close();
        const size_t before = log_count();
        for (int k = 0; k < 3; ++k) take(c.datagram, LOCAL);
        take(c.datagram, OTHER);
        EXPECT_EQ(logged(before, c.line), 2u);
        EXPECT_EQ(logged(before, "WARNING (osc)"), 2u);
        EXPECT_TRUE(record_snapshot().empty());
        osc_close();
        EXPECT_EQ(logged(before, std::string("datagrams dropped in this run: ") + c.count), 1u);
    }
    // What the set has passes, braces taken as they come.
    const size_t before = log_count();
    for (const char* line : {"source,down,shifter", "source,up,<none>", "insert,state\\HERE.crs", "value,cross_fade,200",
                             "state,all,zoom,4", "insert,{str,cue}", "nop"})
        take(tagged("/velmora", line), LOCAL);
    EXPECT_EQ(logged(before, "WARNING (osc)"), 0u);
    EXPECT_EQ(record_snapshot().size(), 7u);
}

namespace {
std::string bundle(const std::vector<std::string>& elements) {
    std::string out = pad("#bundle") + word(0) + word(1);
    for (const std::string& e : elements) out += word(static_cast<uint32_t>(e.size())) + e;
    return out;
}
}  // namespace

// Each message of a bundle stands on its own (each element carries its size): a malformed one is
// dropped alone, logged, and the others play. An empty array in the tags is no argument;
// brackets that do not pair, or an array that holds tags, drop their message.
TEST_F(OscDrops, ABundlesGoodMessagesPlayBesideAMalformedOneAndEmptyArraysAreNoArguments) {
    start_engine();
    const std::string short_int = pad("/velmora") + pad(",si") + pad("nop,2");  // its int missing
    struct Case {
        const char* what;
        std::string datagram;
        std::vector<std::string> played;
        const char* reason;  // the drop logged, or nullptr for none
    } cases[] = {
        {"three bundles deep, a good line beside a short one",
         bundle({bundle({bundle({tagged("/velmora", "nop,1"), short_int})})}), {"nop,1"},
         "arguments that do not match their type tags"},
        {"the short one first", bundle({short_int, bundle({tagged("/velmora", "nop,3")})}), {"nop,3"},
         "arguments that do not match their type tags"},
        {"a string and an empty array", pad("/velmora") + pad(",s[]") + pad("nop,4"), {"nop,4"}, nullptr},
        {"an empty array first, nested empties after",
         pad("/velmora") + pad(",[]s[[]][]") + pad("nop,5"), {"nop,5"}, nullptr},
        {"in a bundle", bundle({pad("/velmora") + pad(",s[]") + pad("nop,6")}), {"nop,6"}, nullptr},
        {"an array not closed", pad("/velmora") + pad(",s[") + pad("nop,7"), {}, "unknown type tag"},
        {"a nested array not closed", pad("/velmora") + pad(",s[[]") + pad("nop,7"), {}, "unknown type tag"},
        {"a close without its open", pad("/velmora") + pad(",s][") + pad("nop,7"), {}, "unknown type tag"},
        {"an array that holds an int", pad("/velmora") + pad(",s[i]") + pad("nop,7") + word(1), {},
         "unknown type tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        osc_close();
        records_reset_for_test();
        const size_t before = log_count();
        take(c.datagram, LOCAL);
        std::vector<std::string> played;
        for (const Ev& e : record_snapshot()) played.push_back(e.command + (e.args ? "," + *e.args : ""));
        EXPECT_EQ(played, c.played);
        EXPECT_EQ(logged(before, "WARNING (osc)"), c.reason ? 1u : 0u);
        EXPECT_EQ(logged(before, c.reason ? c.reason : "WARNING (osc)"), c.reason ? 1u : 0u);
    }
    osc_close();
}
