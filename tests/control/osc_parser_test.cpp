// The OSC packet parser: drops with their exact diagnostics, typed and guessed arguments,
// bundles. Every packet sits in a buffer of exactly its size, so a read past its end is an
// ASan fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control/osc/osc_parser.h"

namespace {
// Packet bytes, built by hand.
struct Bytes {
    // A std::string counts its zero bytes in size(), which packets need. The builders return
    // *this, so a packet reads left to right in wire order.
    std::string b;
    // The padding loop looks at the size of the whole buffer, not of s. "/ab" takes 4 bytes, while
    // "/one" takes 8 because its terminator opens a new word. A plain literal ends at its first
    // zero, so bytes with zeros inside need a std::string of explicit length.
    Bytes& str(const std::string& s) {  // zero-terminated and padded to 4
        b += s;
        b += '\0';
        while (b.size() % 4 != 0) b += '\0';
        return *this;
    }
    // Adds neither terminator nor padding, so a case can leave a string without its zero or plant
    // a control byte. The buffer may be off the 4-byte grid afterwards.
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
    Bytes& word(uint32_t w) {
        // Most significant byte first, as OSC has it on the wire, whatever the host's order:
        // word(7) adds 00 00 00 07. The shift must be signed, because the loop ends when it
        // reaches -8.
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((w >> shift) & 0xFF);
        return *this;
    }
    Bytes& bytes(std::initializer_list<uint8_t> list) {
        for (uint8_t v : list) b += static_cast<char>(v);
        return *this;
    }
    // The size covers the element's own bytes and not the size word: "/a" with ",x" counts as 8.
    // Another bundle may be passed as e, which nests it. Cases that need a false size write word()
    // and the bytes themselves.
    Bytes& element(const Bytes& e) {  // a bundle element: size, then bytes
        word(static_cast<uint32_t>(e.b.size()));
        b += e.b;
        return *this;
    }
};
// "#bundle" with its zero fills 8 bytes and the time tag two words, so an empty bundle is 16 bytes
// long. Cut to 12, it holds half a time tag.
Bytes bundle() {
    Bytes b;
    b.str("#bundle").word(0).word(1);
    return b;
}

struct Parsed {
    OscMessage message;
    std::vector<std::string> said;
};

// user must point at the vector that takes the text. push_back makes a string of its own from it,
// so the checks can run after the parser is gone.
void collect(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

// address_before is a marker: an address that is still "before" afterwards shows that the parser
// wrote none, while "" shows that it wrote an empty one. The packet's copy dies on return, so the
// callers' checks work on what the message itself keeps.
Parsed parse(const std::string& packet, const std::string& address_before = "before") {
    Parsed out;
    out.message.address = address_before;
    const std::vector<char> exact(packet.begin(), packet.end());  // no byte after it
    const OSC_Parser parser(collect, nullptr, &out.said);
    parser.ParsePacket(exact.data(), static_cast<int32_t>(exact.size()), out.message);
    return out;
}

// Types in argument order, so that one comparison covers the number, kind and order of the
// records.
std::vector<int32_t> types(const OscMessage& m) {
    std::vector<int32_t> out;
    for (const auto& a : m.arguments) out.push_back(a->type);
    return out;
}

// One row: a packet and what must be seen after it. An empty said demands silence from the parser;
// it does not mean that the text goes unchecked.
struct DropCase {
    const char* name;
    std::string packet;
    std::string address;  // after parsing
    std::vector<std::string> said;
    std::vector<int32_t> types;
};
}  // namespace

// The texts are compared whole, so new wording in the parser breaks this test even where the drop
// itself is unchanged. The next test checks the codes apart from the wording.
TEST(OscParser, DropsAndShortPacketsSayExactlyWhy) {
    const std::string bad = "OSC_Parser->ParsePacket: Bad size count ";
    // "/abcde" fills 8 bytes, so an element size of 12 is reported with 8 left. The size is read
    // as signed: 0xFFFFFFFC comes out as -4 and gets the same complaint. In the row whose second
    // element claims 6 bytes, "/one" and its int stay, because a bad size does not undo the
    // messages before it.
    const std::vector<DropCase> cases = {
        {"6 bytes", std::string("/ab\0\0\0", 6), "before",
         {"OSC_Parser->ParsePacket: packet size (6) not a multiple of 4 bytes: dropping"}, {}},
        {"bundle without time tag", bundle().b.substr(0, 12), "before",
         {"OSC_Parser->ParsePacket: Bundle message too small (12 bytes) for time tag"}, {}},
        {"empty bundle", bundle().b, "before", {}, {}},
        {"empty datagram", "", "",
         {"OSC_Parser->DataAfterAlignedString: Error, unreasonably long string",
          "OSC_Parser->ParsePacket: Bad message name string, dropping entire message"},
         {}},
        {"4-byte message", Bytes().str("/ab").b, "/ab", {}, {}},
        {"'#bun' is a message with no zero",
         "#bun",
         "#bun",
         {"OSC_Parser->DataAfterAlignedString: Error, unreasonably long string",
          "OSC_Parser->ParsePacket: Bad message name string, dropping entire message"},
         {}},
        {"badly padded address", std::string("/a\0x", 4), "/a",
         {"OSC_Parser->DataAfterAlignedString: Error, incorrectly padded string.",
          "OSC_Parser->ParsePacket: Bad message name string, dropping entire message"},
         {}},
        {"element past the end", bundle().word(12).str("/abcde").b, "before", {bad + "12 in bundle (only 8 bytes left in entire bundle)"}, {}},
        {"negative element", bundle().word(static_cast<uint32_t>(-4)).str("/abcde").b, "before",
         {bad + "-4 in bundle (only 8 bytes left in entire bundle)"}, {}},
        {"second element of 6 bytes", bundle().element(Bytes().str("/one").str(",i").word(3)).word(6).str("/a").b, "/one",
         {bad + "6 in bundle (not a multiple of 4)"}, {OSC_ARG_INT32}},
        {"unknown tag", Bytes().str("/a").str(",ix").word(9).b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Unrecognized type tag x]"}, {}},
        {"string tag over a control byte", Bytes().str("/a").str(",s").raw(std::string("\x07" "bc\0", 4)).b, "/a",
         {"OSC_Parser::TypeTaggedArgs: Type tag said this arg is a string but it's not!"}, {}},
        {"tags promise data the packet lacks", Bytes().str("/a").str(",iiff").word(1).b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Argument data past the end of the message]"}, {}},
        {"64-bit tag with 4 bytes left", Bytes().str("/a").str(",d").word(1).b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Argument data past the end of the message]"}, {}},
        {"string tag at the end", Bytes().str("/a").str(",s").b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Argument data past the end of the message]"}, {}},
        {"an array not closed", Bytes().str("/a").str(",s[").str("x").b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Unbalanced array brackets]"}, {}},
        {"an array that holds a tag", Bytes().str("/a").str(",[i]").word(1).b, "/a",
         {"OSC_Parser::TypeTaggedArgs: [Unrecognized type tag []"}, {}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.packet);
        EXPECT_EQ(p.message.address, c.address);
        EXPECT_EQ(p.said, c.said);
        EXPECT_EQ(types(p.message), c.types);
        // The count is a field of its own beside the vector, so it has to be checked against the
        // same number.
        EXPECT_EQ(p.message.argument_count, static_cast<int32_t>(c.types.size()));
    }
}

// The code the parser returns for each drop: the first one of a packet, whatever its
// strings say.
TEST(OscParser, EveryDropReturnsItsCodeAndTheFirstOneStays) {
    // Two rows carry strings that read like diagnostics, "bundle past the end" and "Unrecognized
    // type tag", and expect none; a code worked out from text would fail there. In the row with
    // two faults the first element has an unknown tag and a size of 6 follows it, so type_tag must
    // hold against the later bundle fault.
    const struct {
        const char* name;
        std::string packet;
        OscFault fault;
    } cases[] = {
        {"6 bytes", std::string("/ab\0\0\0", 6), OscFault::packet_size},
        {"bundle without time tag", bundle().b.substr(0, 12), OscFault::bundle},
        {"element past the end", bundle().word(12).str("/abcde").b, OscFault::bundle},
        {"second element of 6 bytes", bundle().element(Bytes().str("/one").str(",i").word(3)).word(6).str("/a").b,
         OscFault::bundle},
        {"empty datagram", "", OscFault::address},
        {"badly padded address", std::string("/a\0x", 4), OscFault::address},
        {"tags promise data the packet lacks", Bytes().str("/a").str(",iiff").word(1).b, OscFault::past_end},
        {"string tag at the end", Bytes().str("/a").str(",s").b, OscFault::past_end},
        {"unknown tag", Bytes().str("/a").str(",ix").word(9).b, OscFault::type_tag},
        {"a tag fault, then a size fault in the next element",
         bundle().element(Bytes().str("/a").str(",x")).word(6).str("/b").b, OscFault::type_tag},
        {"a string that quotes the complaints", Bytes().str("/a").str(",s").str("bundle past the end").b,
         OscFault::none},
        {"a guessed string that quotes them", Bytes().str("/a").str("Unrecognized type tag").b, OscFault::none},
        {"empty bundle", bundle().b, OscFault::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> exact(c.packet.begin(), c.packet.end());
        // A new message for each row, so that a fault or an argument of the row before cannot
        // satisfy the checks.
        OscMessage message;
        std::vector<std::string> said;
        EXPECT_EQ(OSC_Parser(collect, nullptr, &said).ParsePacket(exact.data(), static_cast<int32_t>(exact.size()), message),
                  c.fault);
        // The code is given twice, as the return value and in the message, and the two must agree
        // for callers that look at just one.
        EXPECT_EQ(message.fault, c.fault);
    }
}

namespace {
// Ignores the message and counts the call. user must point at an int, which the caller sets to 0
// before parsing.
void count_seen(const OscMessage&, size_t, std::string_view, void* user) { ++*static_cast<int*>(user); }
}  // namespace

// Tags of every kind over data that does not hold them, each behind a good string: the message
// is dropped whole with the reason of its first fault, and nothing of it is seen.
TEST(OscParser, AMessageWhoseDataDoesNotMatchItsTagsIsDroppedWhole) {
    const struct {
        const char* name;
        std::string packet;
        OscFault fault;  // none: a control that matches
    } cases[] = {
        {"two string tags, one string", Bytes().str("/a").str(",ss").str("screen_snap").b, OscFault::past_end},
        {"a string without its zero", Bytes().str("/a").str(",ss").str("log,x").raw("abcd").b, OscFault::past_end},
        {"int tag, no bytes", Bytes().str("/a").str(",si").str("log,x").b, OscFault::past_end},
        {"float tag, no bytes", Bytes().str("/a").str(",sf").str("log,x").b, OscFault::past_end},
        {"MIDI tag, no bytes", Bytes().str("/a").str(",sm").str("log,x").b, OscFault::past_end},
        {"char tag, no bytes", Bytes().str("/a").str(",sc").str("log,x").b, OscFault::past_end},
        {"colour tag, no bytes", Bytes().str("/a").str(",sr").str("log,x").b, OscFault::past_end},
        {"64-bit int tag, 4 bytes", Bytes().str("/a").str(",sh").str("log,x").word(1).b, OscFault::past_end},
        {"time tag, 4 bytes", Bytes().str("/a").str(",st").str("log,x").word(1).b, OscFault::past_end},
        {"double tag, 4 bytes", Bytes().str("/a").str(",sd").str("log,x").word(1).b, OscFault::past_end},
        {"blob tag (not taken)", Bytes().str("/a").str(",sb").str("log,x").word(4).word(0).b, OscFault::type_tag},
        {"array tags (not taken)", Bytes().str("/a").str(",s[i]").str("log,x").word(1).b, OscFault::type_tag},
        {"an empty array beside one that holds a tag", Bytes().str("/a").str(",s[][[]i]").str("log,x").word(1).b,
         OscFault::type_tag},
        {"an array not closed", Bytes().str("/a").str(",s[[]").str("log,x").b, OscFault::type_tag},
        {"a close before its open", Bytes().str("/a").str(",s][").str("log,x").b, OscFault::type_tag},
        {"a close too many", Bytes().str("/a").str(",s[]]").str("log,x").b, OscFault::type_tag},
        {"control: an empty array", Bytes().str("/a").str(",s[]").str("log,x").b, OscFault::none},
        {"a bad string after a good one",
         Bytes().str("/a").str(",ss").str("log,x").raw(std::string("\x07" "bc\0", 4)).b, OscFault::not_a_string},
        {"control: tags that match", Bytes().str("/a").str(",sihTFNI").str("log,x").word(1).word(0).word(2).b,
         OscFault::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> exact(c.packet.begin(), c.packet.end());
        OscMessage message;
        int seen = 0;
        // No text callback here: a drop must work with nobody listening, and user serves the
        // message callback alone.
        const OSC_Parser parser(nullptr, count_seen, &seen);
        EXPECT_EQ(parser.ParsePacket(exact.data(), static_cast<int32_t>(exact.size()), message), c.fault);
        // The callback must wait until the last tag has been checked; called any earlier, it would
        // count a message that is then dropped.
        EXPECT_EQ(seen, c.fault == OscFault::none ? 1 : 0);
        EXPECT_EQ(message.arguments.empty(), c.fault != OscFault::none);
        EXPECT_EQ(message.argument_count, static_cast<int32_t>(message.arguments.size()));
    }
    // In a bundle only the message that does not match is dropped.
    const std::string packet = bundle()
                                   .element(Bytes().str("/a").str(",ss").str("one"))
                                   .element(Bytes().str("/a").str(",s").str("two"))
                                   .b;
    const std::vector<char> exact(packet.begin(), packet.end());
    OscMessage message;
    int seen = 0;
    const OSC_Parser parser(nullptr, count_seen, &seen);
    // The packet returns the fault of its first element although the second was taken, so a code
    // other than none does not mean that the message is empty.
    EXPECT_EQ(parser.ParsePacket(exact.data(), static_cast<int32_t>(exact.size()), message), OscFault::past_end);
    EXPECT_EQ(seen, 1);
    // ASSERT and not EXPECT, since index 0 below would read past the end of an empty vector.
    ASSERT_EQ(message.arguments.size(), 1u);
    EXPECT_EQ(message.arguments[0]->text, "two");
}

TEST(OscParser, TypeTagsGiveTheirRecordsAndConsumeTheirData) {
    const Parsed p = parse(Bytes()
                               .str("/a")
                               .str(",iifTFNIhdsi")
                               .word(static_cast<uint32_t>(-7))
                               .word(1000001)
                               .word(0x3FC00000)  // 1.5
                               .word(0xFFFFFFFF).word(0xFFFFFFFF)
                               .word(0xFFFFFFFF).word(0xFFFFFFFF)
                               .str("fx_overlay,1")
                               .word(42)
                               .b);
    EXPECT_EQ(types(p.message), (std::vector<int32_t>{OSC_ARG_INT32, OSC_ARG_INT32, OSC_ARG_FLOAT32, OSC_ARG_BOOL,
                                                      OSC_ARG_BOOL, OSC_ARG_NIL, OSC_ARG_INFINITUM, OSC_ARG_INT64,
                                                      OSC_ARG_FLOAT64, OSC_ARG_STRING, OSC_ARG_INT32}));
    ASSERT_EQ(p.message.argument_count, 11);
    const auto& a = p.message.arguments;
    EXPECT_EQ(a[0]->as_int(), -7);
    EXPECT_EQ(a[1]->as_int(), 1000001);
    EXPECT_FLOAT_EQ(a[2]->as_float(), 1.5f);
    EXPECT_EQ(a[3]->value[0], 1);
    EXPECT_EQ(a[4]->value[0], 0);
    // Nil, infinitum and the two 64-bit records must hold zero bytes. The packet has all ones in
    // the 64-bit places, so a value that was copied instead of skipped would show here.
    for (int k : {5, 6, 7, 8}) {
        for (uint8_t byte : a[static_cast<size_t>(k)]->value) EXPECT_EQ(byte, 0) << k;
    }
    EXPECT_EQ(a[9]->text, "fx_overlay,1");
    EXPECT_EQ(a[10]->as_int(), 42);
    // The 64-bit and string tags are reported even when all goes well, so text from the parser is
    // no sign of a drop; the fault code is.
    EXPECT_EQ(p.said, (std::vector<std::string>{"OSC_Parser::TypeTaggedArgs: [A 64-bit int] ",
                                                "OSC_Parser::TypeTaggedArgs: [A 64-bit float] ",
                                                "OSC_Parser::TypeTaggedArgs: [A string] \"fx_overlay,1\" "}));
}

// An empty array holds no data: no record, and the tags after it read their data as if it
// were not there.
TEST(OscParser, EmptyArraysAreNoArguments) {
    const struct {
        const char* tags;
        std::vector<int32_t> types;
    } cases[] = {
        {",s[]", {OSC_ARG_STRING}},
        {",[]s", {OSC_ARG_STRING}},
        {",s[[]]", {OSC_ARG_STRING}},
        {",s[[][[]]]i", {OSC_ARG_STRING, OSC_ARG_INT32}},
        {",[]", {}},
        {",s[]T[]i", {OSC_ARG_STRING, OSC_ARG_BOOL, OSC_ARG_INT32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        Bytes packet = Bytes().str("/a").str(c.tags);
        // The data follows from the expected types: a string or an int adds bytes, a bool and the
        // brackets add none. For ",s[[][[]]]i" that is "log,x" and 7, so a bracket that took data
        // would shift the int.
        for (int32_t type : c.types) {
            if (type == OSC_ARG_STRING) packet.str("log,x");
            if (type == OSC_ARG_INT32) packet.word(7);
        }
        const Parsed p = parse(packet.b);
        EXPECT_EQ(p.message.fault, OscFault::none);
        EXPECT_EQ(types(p.message), c.types);
        EXPECT_EQ(p.message.argument_count, static_cast<int32_t>(c.types.size()));
        for (const auto& a : p.message.arguments) {
            if (a->type == OSC_ARG_STRING) {
                EXPECT_EQ(a->text, "log,x");
            } else if (a->type == OSC_ARG_INT32) {
                EXPECT_EQ(a->as_int(), 7);
            }
        }
    }
}

TEST(OscParser, UntaggedWordsAreGuessed) {
    struct Case {
        const char* name;
        std::string area;
        std::vector<int32_t> types;
        std::vector<std::string> said;
    };
    const std::string added_int = "OSC_Parser::HeuristicallyTypeGuessedArgs: Added intetger value";
    const std::string added_float = "OSC_Parser::HeuristicallyTypeGuessedArgs: Added float value";
    // Bytes 00 1E 84 80 are not taken as an int but printed, last byte first, as 0x80841e00.
    // "0x80692c" is the rejected tag word printed the same way, without its leading zero byte.
    // "xyzwABCD" fills 12 bytes with its zero, and reading must go on behind them, at the 7. A
    // guessed string is reported but adds no record.
    const std::vector<Case> cases = {
        {"integer", Bytes().bytes({0, 0, 0, 5}).b, {OSC_ARG_INT32}, {added_int}},
        {"floats", Bytes().bytes({0x3F, 0x80, 0, 0, 0xBF, 0x80, 0, 0}).b, {OSC_ARG_FLOAT32, OSC_ARG_FLOAT32},
         {added_float, added_float}},
        {"2000000 is kept as hex only", Bytes().bytes({0x00, 0x1E, 0x84, 0x80}).b, {},
         {"OSC_Parser->HeuristicallyTypeGuessedArgs: 0x80841e00 "}},
        {"a string's words are not read again", Bytes().str("xyzwABCD").word(7).b, {OSC_ARG_INT32},
         {"OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \"xyzwABCD\" ", added_int}},
        {"two commas skip one", Bytes().str(",,go").b, {},
         {"OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \",go\" "}},
        {"a tag string with a high byte is guessed whole", Bytes().raw(",i\x80").raw(std::string(1, '\0')).word(3).b,
         {OSC_ARG_INT32}, {"OSC_Parser->HeuristicallyTypeGuessedArgs: 0x80692c " , added_int}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "/a" fills exactly one word, so each area starts on the 4-byte grid.
        const Parsed p = parse(Bytes().str("/a").b + c.area);
        EXPECT_EQ(types(p.message), c.types);
        EXPECT_EQ(p.said, c.said);
    }
    // The rows above compare types; this packet checks the values as well. BF 80 00 00 is -1.0.
    const Parsed p = parse(Bytes().str("/a").bytes({0, 0, 0, 5, 0xBF, 0x80, 0, 0}).b);
    ASSERT_EQ(p.message.arguments.size(), 2u);
    EXPECT_EQ(p.message.arguments[0]->as_int(), 5);
    EXPECT_FLOAT_EQ(p.message.arguments[1]->as_float(), -1.0f);
}

TEST(OscParser, NestedBundlesParseTheirMessagesInOrderIntoOneRecord) {
    const Bytes inner = bundle().element(Bytes().str("/first").str(",i").word(1))
                            .element(Bytes().str("/second").str(",ff").word(0x3F800000).word(0x40000000));
    std::vector<std::string> seen;
    // first is the index at which a message's own arguments begin in the shared list: "/first"
    // adds one int at 0, so "/second" starts at 1. The lambda captures nothing, and its results go
    // out through user.
    auto on_message = [](const OscMessage& m, size_t first, std::string_view, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(m.address + "@" + std::to_string(first));
    };
    OscMessage message;
    const std::string packet = bundle().element(inner).b;
    const std::vector<char> exact(packet.begin(), packet.end());
    OSC_Parser(nullptr, on_message, &seen).ParsePacket(exact.data(), static_cast<int32_t>(exact.size()), message);
    // One message object serves the whole packet: the address is that of the last message, while
    // the arguments of both pile up in order.
    EXPECT_EQ(message.address, "/second");
    EXPECT_EQ(types(message), (std::vector<int32_t>{OSC_ARG_INT32, OSC_ARG_FLOAT32, OSC_ARG_FLOAT32}));
    EXPECT_EQ(seen, (std::vector<std::string>{"/first@0", "/second@1"}));
}

TEST(OscParser, AlignedStringRules) {
    const OSC_Parser parser;
    struct Case {
        std::string bytes;
        int after;  // offset of the result, -1 null
        bool nice;
    };
    // The two functions answer different questions. DataAfterAlignedString looks at the zero and
    // the padding, so "a\x01" and "ab\xC3" still give 4, while IsNiceString refuses them for their
    // bytes. "abcd" needs a second word for its zero, hence 8. Four zeros are an empty string,
    // which is nice.
    const std::vector<Case> cases = {
        {std::string("abc\0", 4), 4, true},
        {std::string("abcd\0\0\0\0", 8), 8, true},
        {std::string("\0\0\0\0", 4), 4, true},
        {std::string("abcd", 4), -1, false},
        {std::string("ab\0x", 4), -1, false},
        {std::string("a\x01\0\0", 4), 4, false},
        {std::string("ab\xC3\0", 4), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        const char* end = exact.data() + exact.size();
        const char* after = parser.DataAfterAlignedString(exact.data(), end);
        // Null becomes -1, which no real offset can be, so one comparison covers both outcomes.
        EXPECT_EQ(after ? after - exact.data() : -1, c.after);
        EXPECT_EQ(parser.IsNiceString(exact.data(), end), c.nice);
    }
    // Less than one word and no zero in it: neither function may look for a fourth byte, which
    // would lie outside the vector.
    const std::vector<char> three(3, 'a');
    EXPECT_EQ(parser.DataAfterAlignedString(three.data(), three.data() + 3), nullptr);
    EXPECT_FALSE(parser.IsNiceString(three.data(), three.data() + 3));
}
