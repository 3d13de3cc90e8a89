// The OSC packet parser: one packet (a message, or a bundle of them, nested) into an address
// and typed argument records. Every read is checked against the end of the bytes given, so a
// packet needs no zero byte after it. The parser keeps no state between packets.
#pragma once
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

struct OscMessage {
    std::string address;         // the last message's address
    int32_t argument_count = 0;  // never reset by the parser
    std::vector<std::unique_ptr<OscArg>> arguments;
};

class OSC_Parser {
public:
    // Where the diagnostics go; empty discards them.
    using Diagnostic = void (*)(const char* text, void* user);
    // Called after each message is read, a bundle's in order: the record, the index of the
    // message's first argument record and its argument area (empty when it has none).
    using MessageSeen = void (*)(const OscMessage& message, size_t first_argument,
                                 std::string_view area, void* user);

    explicit OSC_Parser(Diagnostic diagnostic = nullptr, MessageSeen seen = nullptr, void* user = nullptr)
        : diagnostic_(diagnostic), seen_(seen), user_(user) {}

    void ParsePacket(const char* packet, int32_t size, OscMessage& message) const;
    void TypeTaggedArgs(const char* area, int32_t size, OscMessage& message) const;
    void HeuristicallyTypeGuessedArgs(const char* area, int32_t size, int skip_comma, OscMessage& message) const;
    const char* DataAfterAlignedString(const char* string, const char* boundary) const;
    bool IsNiceString(const char* string, const char* boundary) const;

private:
    void say(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    Diagnostic diagnostic_;
    MessageSeen seen_;
    void* user_;
};
