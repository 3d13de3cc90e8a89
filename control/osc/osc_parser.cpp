// OSC 1.0 wire format: big-endian words, strings zero-terminated and padded to 4 bytes.
#include "control/osc/osc_parser.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Going through uint8_t matters: a plain char may be signed, and a byte of 0x80 or more would then
// sign-extend into the higher bits. Bytes 00 00 01 02 give 258 on a host of either byte order. The
// four bytes must lie inside the buffer; the callers check that.
uint32_t read_word(const char* at) {
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

// Copies the word in host order into the first four bytes of `value`; the other four stay zero.
// Types that carry no decoded value use the default 0.
std::unique_ptr<OscArg> make_arg(int32_t type, uint32_t low_word = 0) {
    auto arg = std::make_unique<OscArg>();
    arg->type = type;
    std::memcpy(arg->value, &low_word, sizeof low_word);
    return arg;
}

// The list and argument_count grow together here; a dropped message has to shrink both by the same
// amount.
void append(OscMessage& message, std::unique_ptr<OscArg> arg) {
    message.arguments.push_back(std::move(arg));
    ++message.argument_count;
}

// A byte above 0x7F fails either way: negative where char is signed, over 0x7E where it is not.
// UTF-8 text and tabs therefore do not count as printable.
bool printable(char c) { return c >= 0x20 && c <= 0x7E; }

// Every '[' of the type tags closed by a ']' after it, and no ']' without one.
bool brackets_balanced(const char* tags) {
    int32_t depth = 0;
    for (; *tags != 0; ++tags) {
        if (*tags == '[') ++depth;
        // Testing inside the loop rejects "][", whose final depth would be 0 again. "[[]" passes
        // this test but ends at depth 1 and fails below.
        if (*tags == ']' && --depth < 0) return false;
    }
    return depth == 0;
}

// The ']' that closes the array opened at `open` when it holds only brackets; nullptr when it
// holds a tag. The tags' brackets are balanced.
const char* empty_array_end(const char* open) {
    int32_t depth = 0;
    for (const char* tag = open;; ++tag) {
        if (*tag == '[') {
            ++depth;
        } else if (*tag == ']') {
            if (--depth == 0) return tag;
        } else {
            return nullptr;
        }
    }
}
}  // namespace

int32_t OscArg::as_int() const {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

float OscArg::as_float() const {
    float v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// With no diagnostic callback nothing is formatted. Longer texts, such as those quoting a long
// string argument, are cut to 511 characters.
void OSC_Parser::say_list(const char* format, va_list args) const {
    if (diagnostic_ == nullptr) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    diagnostic_(text, user_);
}

void OSC_Parser::say(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    say_list(format, args);
    va_end(args);
}

// Only the first fault is stored, while the text of each one is still reported. A bundle with
// several bad messages thus returns the fault of the earliest.
void OSC_Parser::fail(OscMessage& message, OscFault fault, const char* format, ...) const {
    if (message.fault == OscFault::none) message.fault = fault;
    va_list args;
    va_start(args, format);
    say_list(format, args);
    va_end(args);
}

// Gives the first byte behind the string's zero and padding, or nullptr. "abc" takes 4 bytes,
// "abcd" takes 8 because its zero opens a new group. Alignment counts from `string`, not from the
// memory address, so the buffer may start anywhere. The result may equal `boundary`, when nothing
// follows.
const char* OSC_Parser::DataAfterAlignedString(const char* string, const char* boundary) const {
    if ((boundary - string) % 4 != 0) {
        say("OSC_Parser->DataAfterAlignedString: Error, bad boundary");
        return nullptr;
    }
    std::ptrdiff_t length = 0;
    for (;; ++length) {
        if (string + length >= boundary) {
            say("OSC_Parser->DataAfterAlignedString: Error, unreasonably long string");
            return nullptr;
        }
        if (string[length] == 0) break;
    }
    ++length;
    for (; length % 4 != 0; ++length) {
        if (string + length >= boundary) {
            say("OSC_Parser->DataAfterAlignedString: Error, unreasonably long string");
            return nullptr;
        }
        if (string[length] != 0) {
            say("OSC_Parser->DataAfterAlignedString: Error, incorrectly padded string.");
            return nullptr;
        }
    }
    return string + length;
}

// Stricter than DataAfterAlignedString: the characters must be printable too, and a mismatch is
// silent because callers use this as a test. Four zero bytes pass as the empty string; no bytes at
// all do not.
bool OSC_Parser::IsNiceString(const char* string, const char* boundary) const {
    if ((boundary - string) % 4 != 0) {
        say("OSC_Parser->IsNiceString: Internal error: IsNiceString: bad boundary");
        return false;
    }
    std::ptrdiff_t i = 0;
    for (;; ++i) {
        if (string + i >= boundary) return false;
        if (string[i] == 0) break;
        if (!printable(string[i])) return false;
    }
    // The zero and its padding up to the next multiple of 4 lie inside the boundary, since the
    // distance to it is a multiple of 4.
    for (++i; i % 4 != 0; ++i) {
        if (string[i] != 0) return false;
    }
    return true;
}

// Recurses for bundles, gathering the arguments of all their messages in one record. A packet of
// size 0 passes the size check and then drops as a bad address, since no zero byte is found.
OscFault OSC_Parser::ParsePacket(const char* packet, int32_t size, OscMessage& message) const {
    if (size % 4 != 0) {
        fail(message, OscFault::packet_size, "OSC_Parser->ParsePacket: packet size (%d) not a multiple of 4 bytes: dropping",
             size);
        return message.fault;
    }
    // Comparing eight bytes includes the zero of "#bundle", so a longer name with that beginning
    // is not taken for a bundle.
    if (size >= 8 && std::memcmp(packet, "#bundle", 8) == 0) {
        if (size < 16) {
            fail(message, OscFault::bundle, "OSC_Parser->ParsePacket: Bundle message too small (%d bytes) for time tag",
                 size);
            return message.fault;
        }
        // Elements start at 16, behind the 8-byte name and the 8-byte time tag, which is not read.
        // Offset and size are both multiples of 4, so a size word always fits while offset < size.
        // A bundle of exactly 16 bytes is empty and no fault.
        for (int32_t offset = 16; offset < size;) {
            const auto element = static_cast<int32_t>(read_word(packet + offset));
            const int32_t left = size - offset - 4;
            if (element % 4 != 0) {
                fail(message, OscFault::bundle, "OSC_Parser->ParsePacket: Bad size count %d in bundle (not a multiple of 4)",
                     element);
                return message.fault;
            }
            // Comparing with `left` avoids adding an unchecked size to the offset. With size 36
            // and offset 16, left is 16, so an element of 20 is refused. Messages before the bad
            // element have already been passed on and stay.
            if (element < 0 || element > left) {
                fail(message, OscFault::bundle,
                     "OSC_Parser->ParsePacket: Bad size count %d in bundle (only %d bytes left in entire bundle)",
                     element, left);
                return message.fault;
            }
            // The result is not tested: a bad message drops alone and its siblings are still read,
            // its fault being kept in `message`. Each nested bundle spends at least 20 bytes (16
            // of header, 4 of size), which bounds the recursion by the packet size.
            ParsePacket(packet + offset + 4, element, message);
            offset += element + 4;
        }
        return message.fault;
    }
    const char* end = packet + size;
    // The search is bounded by the size, since the packet may hold no zero. The address is stored
    // before its padding is checked, so it is there even for a message dropped below.
    const void* zero = size > 0 ? std::memchr(packet, 0, static_cast<size_t>(size)) : nullptr;
    message.address.assign(packet, zero ? static_cast<const char*>(zero) : end);
    const char* area = DataAfterAlignedString(packet, end);
    if (area == nullptr) {
        fail(message, OscFault::address, "OSC_Parser->ParsePacket: Bad message name string, dropping entire message");
        return message.fault;
    }
    // Arguments of earlier messages in the bundle stay in the list, so this index is what tells
    // the callback where the current message begins.
    const size_t first = message.arguments.size();
    const auto area_size = static_cast<int32_t>(end - area);
    if (area_size > 0) {
        if (area[0] == ',') {
            // A doubled comma is taken as text rather than as type tags.
            if (area_size > 1 && area[1] == ',') {
                HeuristicallyTypeGuessedArgs(area, area_size, 1, message);
            } else if (!TypeTaggedArgs(area, area_size, message)) {
                return message.fault;
            }
        } else {
            HeuristicallyTypeGuessedArgs(area, area_size, 0, message);
        }
    }
    // The view points into the caller's packet and lasts no longer than it does.
    if (seen_ != nullptr) seen_(message, first, std::string_view(area, static_cast<size_t>(area_size)), user_);
    return message.fault;
}

bool OSC_Parser::TypeTaggedArgs(const char* area, int32_t size, OscMessage& message) const {
    const char* end = area + size;
    if (size % 4 != 0) {
        say("OSC_Parser->IsNiceString: Internal error: IsNiceString: bad boundary");
        HeuristicallyTypeGuessedArgs(area, size, 0, message);
        return true;
    }
    // A tag string that is unprintable or badly padded is no fault: the whole area, comma
    // included, is guessed at instead, and true lets the message reach the callback.
    if (!IsNiceString(area, end)) {
        HeuristicallyTypeGuessedArgs(area, size, 0, message);
        return true;
    }
    const char* data = DataAfterAlignedString(area, end);
    if (data == nullptr) return true;
    const size_t first = message.arguments.size();
    // A message whose data does not match its tags leaves nothing: the arguments read before
    // the fault would run a command the sender never sent whole.
    auto drop = [&](OscFault fault, const char* text) {
        // The text goes through "%s" because it may quote a '%' tag, which must not act as a
        // format.
        fail(message, fault, "%s", text);
        // The count is corrected before the resize, while the list still shows how many arguments
        // this message added.
        message.argument_count -= static_cast<int32_t>(message.arguments.size() - first);
        message.arguments.resize(first);
        return false;
    };
    // The tags promise data that a short packet may not hold: each read is checked.
    constexpr const char* PAST_END = "OSC_Parser::TypeTaggedArgs: [Argument data past the end of the message]";
    auto have = [&](std::ptrdiff_t bytes) { return end - data >= bytes; };
    if (!brackets_balanced(area + 1))
        return drop(OscFault::type_tag, "OSC_Parser::TypeTaggedArgs: [Unbalanced array brackets]");
    for (const char* tag = area + 1; *tag != 0; ++tag) {
        switch (*tag) {
            case '[': {
                // An empty array (empty ones nested in it too) holds no data: no argument. One
                // that holds arguments is not taken.
                const char* close = empty_array_end(tag);
                if (close == nullptr)
                    return drop(OscFault::type_tag, "OSC_Parser::TypeTaggedArgs: [Unrecognized type tag []");
                // Leaves `tag` on the closing bracket; the loop's own step then moves past it.
                tag = close;
                break;
            }
            case 'i':
            case 'c':
            case 'm':
            case 'r':
                if (!have(4)) return drop(OscFault::past_end, PAST_END);
                // These four tags each hold one 4-byte word, so all become an int32 record; the
                // original tag is not kept.
                append(message, make_arg(OSC_ARG_INT32, read_word(data)));
                data += 4;
                break;
            case 'f':
                if (!have(4)) return drop(OscFault::past_end, PAST_END);
                append(message, make_arg(OSC_ARG_FLOAT32, read_word(data)));
                data += 4;
                break;
            case 'h':
            case 't':
                if (!have(8)) return drop(OscFault::past_end, PAST_END);
                say("OSC_Parser::TypeTaggedArgs: [A 64-bit int] ");
                // The record keeps its place in the argument order with a zero value, and skipping
                // all 8 bytes keeps the later arguments aligned.
                append(message, make_arg(OSC_ARG_INT64));
                data += 8;
                break;
            case 'd':
                if (!have(8)) return drop(OscFault::past_end, PAST_END);
                say("OSC_Parser::TypeTaggedArgs: [A 64-bit float] ");
                append(message, make_arg(OSC_ARG_FLOAT64));
                data += 8;
                break;
            case 'T':
                append(message, make_arg(OSC_ARG_BOOL, 0));
                // Set as a byte, not through the word, so the flag is in byte 0 whatever the
                // host's byte order.
                message.arguments.back()->value[0] = 1;
                break;
            case 'F':
                append(message, make_arg(OSC_ARG_BOOL, 0));
                break;
            case 'N':
                append(message, make_arg(OSC_ARG_NIL));
                break;
            case 'I':
                append(message, make_arg(OSC_ARG_INFINITUM));
                break;
            case 's':
            case 'S': {
                // A string whose zero the message does not hold is past its end, not a bad string.
                if (data == end || std::memchr(data, 0, static_cast<size_t>(end - data)) == nullptr)
                    return drop(OscFault::past_end, PAST_END);
                bool nice = false;
                if ((end - data) % 4 != 0) {
                    say("OSC_Parser->IsNiceString: Internal error: IsNiceString: bad boundary");
                } else {
                    nice = IsNiceString(data, end);
                }
                if (!nice)
                    return drop(OscFault::not_a_string,
                                "OSC_Parser::TypeTaggedArgs: Type tag said this arg is a string but it's not!");
                say("OSC_Parser::TypeTaggedArgs: [A string] \"%s\" ", data);
                auto arg = make_arg(OSC_ARG_STRING);
                // Copying up to the zero is bounded because IsNiceString has just found that zero
                // before `end`.
                arg->text = data;
                append(message, std::move(arg));
                data = DataAfterAlignedString(data, end);
                if (data == nullptr) return true;
                break;
            }
            default: {
                char text[64];
                std::snprintf(text, sizeof text, "OSC_Parser::TypeTaggedArgs: [Unrecognized type tag %c]", *tag);
                return drop(OscFault::type_tag, text);
            }
        }
    }
    return true;
}

// Tries each word as a small integer, then a float, then a string. 0x3F800000 is 1065353216 as an
// integer, too large, but 1.0 as a float. Strings are only reported and add no record; their bytes
// reach the callback through the area. `skip_comma` changes nothing but the reported text.
void OSC_Parser::HeuristicallyTypeGuessedArgs(const char* area, int32_t size, int skip_comma,
                                              OscMessage& message) const {
    // Rounds down to whole words: with size 10 the scan ends at 8 and the last two bytes are not
    // read.
    const char* end = area + (size / 4) * 4;
    const char* boundary = area + size;
    for (const char* word = area; word < end;) {
        const uint32_t bits = read_word(word);
        const auto i = static_cast<int32_t>(bits);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (i >= -1000 && i <= 1000000) {
            append(message, make_arg(OSC_ARG_INT32, bits));
            say("OSC_Parser::HeuristicallyTypeGuessedArgs: Added intetger value");
            word += 4;
            continue;
        }
        constexpr uint32_t SMALLEST_BITS = 0x358637BD;  // 0.000001 as float32
        float smallest;
        std::memcpy(&smallest, &SMALLEST_BITS, sizeof smallest);
        // The lower limit keeps some text from passing as a tiny number: "0.5" is 0x302E3500,
        // about 6.3e-10, and goes on to the string test. Negative zero passes through f <= 0, and
        // a NaN fails every comparison.
        if (f >= -1000.0f && f <= 1000000.0f && (f <= 0.0f || f >= smallest)) {
            append(message, make_arg(OSC_ARG_FLOAT32, bits));
            say("OSC_Parser::HeuristicallyTypeGuessedArgs: Added float value");
            word += 4;
            continue;
        }
        bool nice = false;
        if ((boundary - word) % 4 != 0) {
            say("OSC_Parser->IsNiceString: Internal error: IsNiceString: bad boundary");
        } else {
            nice = IsNiceString(word, boundary);
        }
        if (nice) {
            const char* shown = (word == area && skip_comma == 1 && word[0] != 0) ? word + 1 : word;
            say("OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \"%s\" ", shown);
            word = DataAfterAlignedString(word, boundary);
            if (word == nullptr) return;
            continue;
        }
        uint32_t host;
        std::memcpy(&host, word, sizeof host);
        say("OSC_Parser->HeuristicallyTypeGuessedArgs: 0x%x ", host);
        // A word that fits no guess is skipped without a record, and the scan resumes at the next
        // one.
        word += 4;
    }
}
