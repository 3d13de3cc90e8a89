// Field extraction and value parsers shared by every text format.
#include "core/text.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

// Cuts lines of text into fields and turns the fields into numbers, switches, option indexes,
// angles and times of day. The field readers find a start position, copy up to the next separator
// and usually finish in trim_lower, so the later comparisons are made against lower-case words.
// Nearly all number parsing ends in decimal_value, which saturates and never fails, so bad text
// becomes 0 and the callers clamp or test the result. Nothing is kept between calls.
void trim_lower(std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    text = text.substr(begin, end - begin);
    for (char& c : text) c = ascii_lower(c);
}

std::string trimmed_lower(std::string_view text) {
    std::string out(text);
    trim_lower(out);
    return out;
}

// Works on ASCII only and ignores the locale, so bytes of multi-byte characters pass through
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position where field `field` starts, or npos when it is missing.
static size_t field_start(std::string_view line, int field, char sep) {
    size_t pos = 0;
    for (int n = 0; n < field; ++n) {
        const size_t next = line.find(sep, pos);
        if (next == std::string_view::npos) return std::string_view::npos;
        pos = next + 1;
        // A separator at the very end opens no new field: in "a," field 1 is missing, which
        // csv_field returns as the same empty string as a blank field.
        if (pos >= line.size()) return std::string_view::npos;
    }
    return pos;
}

std::string csv_field(std::string_view line, int field, char sep, bool trim) {
    const size_t start = field_start(line, field, sep);
    if (start == std::string_view::npos) return {};
    size_t end = line.find(sep, start);
    if (end == std::string_view::npos) end = line.size();
    std::string out(line.substr(start, end - start));
    if (trim) trim_lower(out);
    return out;
}

std::string csv_first_field(std::string_view line) { return csv_field(line, 0, ',', true); }
std::string csv_second_field(std::string_view line) { return csv_field(line, 1, ',', true); }
std::string csv_third_field(std::string_view line) { return csv_field(line, 2, ',', true); }
std::string csv_fourth_field(std::string_view line) { return csv_field(line, 3, ',', true); }
std::string csv_fifth_field(std::string_view line) { return csv_field(line, 4, ',', true); }

// Skips `field` fields one by one, then copies the next. For "a,b",c with the quotes in place,
// field 1 is c: the closing quote is at 4, the separator at 5, and the field starts at 6. A quote
// counts only as the first character of a field, so a space before it makes the field a plain one.
std::string csv_field_quoted(std::string_view line, int field, char sep, char close) {
    size_t pos = 0;
    for (int n = 0; n < field; ++n) {
        if (pos < line.size() && line[pos] == '"') {
            const size_t end = line.find(close, pos + 1);
            // An unclosed quote swallows the rest of the line, so no later field exists. When the
            // wanted field itself is unclosed, it runs to the end of the line instead.
            if (end == std::string_view::npos) return {};
            // The character behind the closing one is taken as the separator, whatever it is.
            pos = end + 1;
            if (pos >= line.size()) return {};
            pos += 1;
        } else {
            const size_t next = line.find(sep, pos);
            if (next == std::string_view::npos) return {};
            pos = next + 1;
            if (pos >= line.size()) return {};
        }
    }
    std::string out;
    if (pos < line.size() && line[pos] == '"') {
        size_t end = line.find(close, pos + 1);
        if (end == std::string_view::npos) end = line.size();
        out.assign(line.substr(pos + 1, end - pos - 1));
    } else {
        size_t end = line.find(sep, pos);
        if (end == std::string_view::npos) end = line.size();
        out.assign(line.substr(pos, end - pos));
    }
    trim_lower(out);
    return out;
}

// Stops at the first character that is no digit: "12ab" gives 12 and "abc" gives 0.
int32_t decimal_value(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // One above the int32 maximum, so that "-2147483648" is still exact after the sign is applied;
    // "2147483648" is brought down to 2147483647 by the range test below.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;  // saturate; keeps the product in range
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t csv_field_int(std::string_view line, int field, char sep) {
    // Untrimmed, since decimal_value skips leading white space itself; those blanks do count
    // towards the 31 characters.
    std::string text = csv_field(line, field, sep, false);
    if (text.size() > 31) text.resize(31);
    return decimal_value(text);
}

int is_int_text(std::string_view text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    return 1;
}

uint32_t parse_hex_text(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The text has been upper-cased by now even when its length makes the result 0.
    if (text.empty() || text.size() > 8) return 0;
    uint32_t value = 0;
    for (char c : text) {
        // A character that is no hex digit still takes its place as a 0 digit: "1G" gives 16,
        // while "1F" gives 31.
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        value = (value << 4) | digit;
    }
    return value;
}

int32_t clamp_int(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int32_t atoi_clamped(std::string_view text, int32_t low, int32_t high) {
    return clamp_int(decimal_value(text), low, high);
}

// The words match in lower case only; other text is read as a number, so "2" is on and "yes" is
// off.
int parse_on_off(std::string_view text) {
    if (text == "off") return 0;
    if (text == "on") return 1;
    return decimal_value(text) != 0 ? 1 : 0;
}

int parse_on_off_strict(std::string_view text) {
    if (text == "on" || text == "1") return 1;
    if (text == "off" || text == "0") return 0;
    return -1;
}

int parse_gen_selector(std::string_view text) {
    if (text == "off") return 0;
    const int32_t v = decimal_value(text);
    // The pairs must be let through before the clamp, which would turn 12 into 6. Other values
    // land in 1..6: "0" gives 1 and "13" gives 6.
    if (v == 12 || v == 34 || v == 56) return v;
    return clamp_int(v, 1, 6);
}

std::string option_entry(std::string_view list, int index) {
    std::string entry = csv_field(list, index, '|', true);
    if (entry.size() > 63) entry.resize(63);
    return entry;
}

// Text made of digits is taken as an index, never as an entry's name. Other text is compared with
// the entries as it stands, so it must already be trimmed and in lower case.
int parse_option_index(uint8_t& index, std::string_view text, std::string_view list) {
    bool digits = true;
    for (char c : text)
        if (c < '0' || c > '9') digits = false;
    if (digits) {
        const int32_t n = decimal_value(text);
        // A number without an entry leaves `index` as it was, yet the call still returns 1.
        if (n >= 0 && n <= 255 && !option_entry(list, n).empty()) index = static_cast<uint8_t>(n);
        return 1;
    }
    for (int i = 0; i < 256; ++i) {
        const std::string entry = option_entry(list, i);
        // An empty entry ends the search by name: in "a||b" the entry b is reached only by its
        // number, 2.
        if (entry.empty()) return 0;
        if (entry == text) {
            index = static_cast<uint8_t>(i);
            return 1;
        }
    }
    return 0;
}

std::string save_option_line(std::string_view key, uint8_t index, std::string_view list) {
    const std::string entry = option_entry(list, index);
    if (key.empty()) return entry;
    std::string out(key);
    out += ',';
    out += entry;
    return out;
}

// Finds the angle e within a quarter turn from the absolute differences, then mirrors it by the
// signs of dx and dy. With y growing downwards, angle512 from (0,0) gives 63 for (5,5), 193 for
// (-5,5), 319 for (-5,-5) and 448 for (5,-5).
static int32_t angle_units(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float scale, int32_t quarter,
                           int32_t half, int32_t full_minus_one, int32_t equal_points) {
    // Taken in 64 bits because the difference of two int32 values can overflow 32.
    const int64_t dx = int64_t{x2} - x1;
    const int64_t dy = int64_t{y2} - y1;
    if (dx == 0 && dy == 0) return equal_points;
    int32_t e;
    if (dy == 0) e = 0;
    else if (dx == 0) e = quarter;
    else {
        const float ratio = static_cast<float>(std::llabs(dy)) / static_cast<float>(std::llabs(dx));
        e = static_cast<int32_t>(std::atan(ratio) * scale);
    }
    if (dx > 0) return dy > 0 ? e : full_minus_one - e;
    if (dy > 0) return half - e;
    if (dy == 0) return half;
    return half + e;
}

int32_t angle512(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return angle_units(x1, y1, x2, y2, 80.85071f, 127, 256, 511, 256);
}

int32_t angle1024(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return angle_units(x1, y1, x2, y2, 161.70142f, 255, 512, 1023, 0);
}

// "01:02:03" gives 3723000; a missing field counts as 0, so "01:30" gives 5400000.
int32_t time_of_day_ms_from(std::string_view hh_mm_ss) {
    // Unsigned so that a text out of the clock's range wraps instead of overflowing.
    const uint32_t hours = static_cast<uint32_t>(decimal_value(csv_field(hh_mm_ss, 0, ':', true)));
    const uint32_t minutes = static_cast<uint32_t>(decimal_value(csv_field(hh_mm_ss, 1, ':', true)));
    const uint32_t seconds = static_cast<uint32_t>(decimal_value(csv_field(hh_mm_ss, 2, ':', true)));
    return static_cast<int32_t>(hours * 3600000u + minutes * 60000u + seconds * 1000u);
}

int32_t time_of_day_ms() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, so threads calling this at once share no buffer.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return time_of_day_ms_from(text);
}
