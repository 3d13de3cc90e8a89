// The OSC packet parser: one packet (a message, or a bundle of them, nested) into an address
// and typed argument records. Every read is checked against the end of the bytes given, so a
// packet needs no zero byte after it. The parser keeps no state between packets.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum OscArgType : int32_t {
    OSC_ARG_NIL = 1,
    OSC_ARG_BOOL = 2,
    OSC_ARG_INT32 = 3,
    OSC_ARG_FLOAT32 = 4,
    OSC_ARG_FLOAT64 = 5,  // value not decoded
    OSC_ARG_INT64 = 6,    // 64-bit integer or time tag, value not decoded
    OSC_ARG_INFINITUM = 7,
    OSC_ARG_STRING = 8,   // the text is in `text`
};

struct OscArg {
    uint8_t value[8] = {};  // int32 / float32 bits in the low 4 bytes (host order); bool in byte 0
    int32_t type = 0;
    std::string text;       // strings only
    int32_t as_int() const;
    float as_float() const;
};

// What made the parser drop a packet or a part of it. The diagnostics tell the same in words;
// a caller that sorts drops reads this, never their text, which quotes the packet's strings.
enum class OscFault : int32_t {
    none,
    packet_size,   // a packet whose size is not a multiple of 4
    bundle,        // a bundle too small for its time tag, or an element size that does not fit
    address,       // an address that is no padded string: the message is dropped
    past_end,      // type tags that promise more data than the message holds (a string's zero included)
    not_a_string,  // an 's' or 'S' tag over bytes that are no padded printable string
    type_tag,      // a type tag the parser does not know, an array that holds tags, unbalanced brackets
};

struct OscMessage {
    std::string address;         // the last message's address
    int32_t argument_count = 0;  // never reset by the parser
    std::vector<std::unique_ptr<OscArg>> arguments;
    OscFault fault = OscFault::none;  // the first fault met, over a bundle's messages too; never reset
};

class OSC_Parser {
public:
    // Where the diagnostics go; empty discards them.
    using Diagnostic = void (*)(const char* text, void* user);
    // Called after each message is read and not dropped, a bundle's in order: the record, the index of the
    // message's first argument record and its argument area (empty when it has none).
    using MessageSeen = void (*)(const OscMessage& message, size_t first_argument,
                                 std::string_view area, void* user);

    explicit OSC_Parser(Diagnostic diagnostic = nullptr, MessageSeen seen = nullptr, void* user = nullptr)
        : diagnostic_(diagnostic), seen_(seen), user_(user) {}

    // Returns message.fault: what dropped the first part of the packet that was dropped.
    OscFault ParsePacket(const char* packet, int32_t size, OscMessage& message) const;
    // false when the data does not match the tags (too short for one, an unknown tag, a bad
    // string): the message is dropped whole, its records taken back, and no MessageSeen comes.
    // An empty array ("[]", empty ones nested in it too) holds no data and gives no record; an
    // array that holds tags, or brackets that do not pair, drop the message.
    bool TypeTaggedArgs(const char* area, int32_t size, OscMessage& message) const;
    void HeuristicallyTypeGuessedArgs(const char* area, int32_t size, int skip_comma, OscMessage& message) const;
    const char* DataAfterAlignedString(const char* string, const char* boundary) const;
    bool IsNiceString(const char* string, const char* boundary) const;

private:
    void say(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // say() for a diagnostic that drops something: the message keeps its first fault.
    void fail(OscMessage& message, OscFault fault, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void say_list(const char* format, va_list args) const;
    Diagnostic diagnostic_;
    MessageSeen seen_;
    void* user_;
};
