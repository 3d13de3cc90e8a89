// The crypto source's load: its fourteen pictures, the filtered word list and the settings
// file. Its texts are cut by hand, not by the lower-casing field readers: keys and addresses
// in the settings are case-sensitive.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/text_lines.h"
#include "core/textreader.h"
#include "data/files.h"
#include "data/picture.h"
#include "sources/crypto/crypto.h"

// Fills the crypto source's globals from data files: pictures, a filtered word list and a settings
// record. crypto_load_resources runs the steps and may be called again, since each step frees or
// resets what the last load left. The settings text goes from crypto_pack_text through the line
// walkers to settings_line, which cuts a line with crypto_fields, checks its numbers with
// crypto_number and writes only when the whole line reads. A missing file is parsed as empty text,
// so old words and settings do not outlive it.
Picture dot_picture, minus_picture, signs_picture, ltcpriv_picture, pinkcoin_picture, black_picture,
    pinklogo_picture, pinklogo_shine_picture, metallogo_picture, terminal_font_picture, logo_picture,
    glyph_x_picture, glyph_i_picture, glyph_o_picture;
char* dict_words[CRYPTO_DICT_MAX];
int32_t dict_word_count = 0;
const char* const short_words[8] = {"i", "a", "an", "we", "it", "he", "to", "be"};
// Replaceable. A replacement must return null on failure, which crypto_words_load takes as the end
// of the list, and must allocate with new char[], because the words are released with delete[].
char* (*crypto_word_alloc)(size_t bytes) = [](size_t bytes) -> char* {
    return new (std::nothrow) char[bytes];
};

namespace {
// The two tables drive both loading and freeing, so a picture entered in one of them is covered at
// both ends.
struct PictureFile {
    Picture* picture;
    const char* name;
};
const PictureFile first_pictures[] = {
    {&dot_picture, "crypto\\dot.png"},
    {&minus_picture, "crypto\\minus.png"},
    {&signs_picture, "crypto\\signs.png"},
    {&ltcpriv_picture, "crypto\\ltcpriv.tga"},
    {&pinkcoin_picture, "crypto\\pinkcoin.png"},
    {&black_picture, "crypto\\black.png"},
    {&pinklogo_picture, "crypto\\pinklogo.png"},
    {&pinklogo_shine_picture, "crypto\\pinklogo_shine.png"},
    {&metallogo_picture, "crypto\\metallogo.png"},
    {&terminal_font_picture, "crypto\\fontterminal12.tga"},
};
const PictureFile last_pictures[] = {
    {&logo_picture, "crypto\\zumbel.png"},
    {&glyph_x_picture, "crypto\\xx_x_.tga"},
    {&glyph_i_picture, "crypto\\xx_i_.tga"},
    {&glyph_o_picture, "crypto\\xx_o_.tga"},
};

void load_pictures(const PictureFile* files, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        free_picture(*files[k].picture);
        load_picture(files[k].name, *files[k].picture, -1, -1);
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr int64_t I32_MIN = INT32_MIN, I32_MAX = INT32_MAX;

// One line into `s`; false when it does not read (nothing is then written).
bool settings_line(std::string_view line, CryptoSettings& s) {
    const std::vector<std::string_view> f = crypto_fields(line);
    const std::string_view key = f[0];
    int64_t a = 0, b = 0, c = 0, d = 0;
    auto want = [&](size_t n) { return f.size() == n; };
    if (key == "key_seed" && want(2) && crypto_number(f[1], I32_MIN, I32_MAX, a))
        return s.key_seed = int32_t(a), true;
    if (key == "draw_stride" && want(2) && crypto_number(f[1], 0, CRYPTO_STRIDE_MAX, a))
        return s.draw_stride = int32_t(a), true;
    if (key == "walk_seed" && want(2) && crypto_number(f[1], 0, UINT32_MAX, a))
        return s.walk_seed = uint32_t(a), true;
    // The line "adjust,0,0,xor,0x1f" sets s.adjust[0] to {0, CRYPTO_ADJUST_XOR, 31}. An operation
    // other than xor or add makes the line unreadable.
    if (key == "adjust" && want(5) && crypto_number(f[1], 0, CRYPTO_ADJUSTMENTS - 1, a) &&
        crypto_number(f[2], 0, CRYPTO_KEY_BYTES - 1, b) && (f[3] == "xor" || f[3] == "add") &&
        crypto_number(f[4], 0, 255, c)) {
        s.adjust[a] = {int32_t(b), f[3] == "xor" ? CRYPTO_ADJUST_XOR : CRYPTO_ADJUST_ADD, uint8_t(c)};
        return true;
    }
    // Worked out once for the keys below that take a byte index. In those branches a holds the
    // index, so their own numbers go to b and c.
    const bool indexed = f.size() >= 2 && crypto_number(f[1], 0, CRYPTO_KEY_BYTES - 1, a);
    if (key == "split_mode" && indexed && want(3) && crypto_number(f[2], 0, 2, b))
        return s.split_mode[a] = int32_t(b), true;
    if (key == "offset" && indexed && want(3) && crypto_number(f[2], I32_MIN, I32_MAX, b))
        return s.offset[a] = int32_t(b), true;
    if (key == "turn" && indexed && want(3) && crypto_number(f[2], I32_MIN, I32_MAX, b))
        return s.turn_length[a] = int32_t(b), true;
    if (key == "start" && indexed && want(4) && crypto_number(f[2], -65536, 65536, b) &&
        crypto_number(f[3], -65536, 65536, c)) {
        s.start[a][0] = int32_t(b), s.start[a][1] = int32_t(c);
        return true;
    }
    if (key == "direction" && indexed && want(4) && crypto_number(f[2], 0, 3, b) &&
        crypto_number(f[3], 0, 3, c)) {
        s.direction[a][0] = int32_t(b), s.direction[a][1] = int32_t(c);
        return true;
    }
    if (key == "puzzle_key" && want(2) && f[1].size() == 2 * CRYPTO_KEY_BYTES) {
        // Built in a local first, so a bad digit halfway leaves puzzle_key untouched. The pair
        // "1f" gives 1 << 4 | 15 = 31.
        uint8_t bytes[CRYPTO_KEY_BYTES];
        for (int i = 0; i < CRYPTO_KEY_BYTES; ++i) {
            const int hi = hex_digit(f[1][2 * i]), lo = hex_digit(f[1][2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[i] = uint8_t(hi << 4 | lo);
        }
        std::memcpy(s.puzzle_key, bytes, sizeof bytes);
        return true;
    }
    if (key == "svg_comment" && f.size() >= 2) {
        // The comment may hold commas; "--" would end it early.
        const std::string_view text = line.substr(line.find(',') + 1);
        if (text.size() >= sizeof s.svg_comment || text.find("--") != std::string_view::npos) return false;
        std::memcpy(s.svg_comment, text.data(), text.size());
        s.svg_comment[text.size()] = 0;
        return true;
    }
    if ((key == "path_turn_seed" || key == "path_length_seed_start") && want(2) &&
        crypto_number(f[1], 0, UINT32_MAX, a))
        return (key == "path_turn_seed" ? s.path_turn_seed : s.path_length_seed_start) = uint32_t(a), true;
    if (key == "path_code_table" && want(5)) {
        int32_t codes[4], seen = 0;
        for (int v = 0; v < 4; ++v) {
            // Bit a of seen marks a code as used. For 2,0,2,1 seen is 5 after two codes and 5 >> 2
            // & 1 is 1, so the third is refused; 2,0,3,1 passes.
            if (!crypto_number(f[v + 1], 0, 3, a) || (seen >> a & 1)) return false;  // must stay one-to-one
            codes[v] = int32_t(a), seen |= 1 << a;
        }
        std::memcpy(s.path_code_table, codes, sizeof codes);
        return true;
    }
    if ((key == "token_info_text" || key == "plate_address_text") && f.size() >= 2) {
        const std::string_view text = line.substr(line.find(',') + 1);
        char* out = key == "token_info_text" ? s.token_info_text : s.plate_address_text;
        const size_t room = key == "token_info_text" ? sizeof s.token_info_text : sizeof s.plate_address_text;
        std::string value;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only a backslash followed by n becomes a line break; any other backslash stays. The
            // length is tested after the loop, since each replacement shortens the text by one
            // byte.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') value += '\n', ++i;
            else value += text[i];
        }
        if (value.size() >= room) return false;
        std::memcpy(out, value.c_str(), value.size() + 1);
        return true;
    }
    if (key == "dodeka_mark_seed" && want(2) && crypto_number(f[1], 0, UINT32_MAX, a))
        return s.dodeka_mark_seed = uint32_t(a), true;
    if (key == "dodeka_digit_start" && want(3) && crypto_number(f[1], 0, I32_MAX, a) &&
        crypto_number(f[2], 0, I32_MAX, b))
        return s.dodeka_digit_start[0] = int32_t(a), s.dodeka_digit_start[1] = int32_t(b), true;
    if ((key == "wif_key_text" || key == "bar_word" || key == "wave_address_text") && want(2)) {
        // out and room are picked by the same tests and must stay paired, or the length check
        // would guard the wrong buffer.
        char* out = key == "wif_key_text" ? s.wif_key_text : key == "bar_word" ? s.bar_word : s.wave_address_text;
        const size_t room = key == "wif_key_text" ? sizeof s.wif_key_text
                            : key == "bar_word"   ? sizeof s.bar_word
                                                  : sizeof s.wave_address_text;
        if (f[1].size() >= room) return false;
        std::memcpy(out, f[1].data(), f[1].size());
        out[f[1].size()] = 0;
        return true;
    }
    if (key.substr(0, 5) == "scan_") return true;  // the key scan page reads these itself
    (void)d;
    return false;
}
}  // namespace

void crypto_text_lines(std::string_view text,
                       const std::function<void(std::string_view line, int32_t number)>& each) {
    text_lines_each(text, [&each](std::string_view line, int32_t number) {
        each(line, number);
        return true;
    });
}

// Empty fields are kept: "a, b ,,c" gives "a", "b", "" and "c", and an empty line gives one empty
// field. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> crypto_fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        std::string_view f =
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
        while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
        out.push_back(f);
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// from_chars takes neither a plus sign nor a 0x prefix, so both are removed by hand: "-0x10" gives
// -16. A second sign is refused, because the value is read as unsigned.
bool crypto_number(std::string_view f, int64_t low, int64_t high, int64_t& out) {
    bool negative = false;
    if (!f.empty() && (f.front() == '-' || f.front() == '+')) negative = f.front() == '-', f.remove_prefix(1);
    int base = 10;
    if (f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) base = 16, f.remove_prefix(2);
    if (f.empty()) return false;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v, base);
    // The whole field must be used up, so "12x" fails, and so does a lone "0x". The cap of 2^33
    // lets the negation fit in int64_t and still lies above the largest uint32_t.
    if (ec != std::errc() || end != f.data() + f.size() || v > (uint64_t{1} << 33)) return false;
    out = negative ? -int64_t(v) : int64_t(v);
    // out is already written when the range test fails, so callers must go by the result and not
    // by out.
    return out >= low && out <= high;
}

void crypto_settings_lines(std::string_view text, const char* file,
                           const std::function<bool(std::string_view line)>& line) {
    crypto_text_lines(text, [&](std::string_view l, int32_t number) {
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.empty() || l.front() == '#') return;
        // The walk goes on after a line that does not read, so one bad line costs only its own
        // setting.
        if (!line(l)) log_printf("%s line %d does not read, setting left 0", file, number);
    });
}

// parse runs once in either case; with a missing file it gets an empty text and can still reset
// old values. The view ends with free_file, so parse must copy what it wants to keep.
void crypto_pack_text(const char* file, const char* missing,
                      const std::function<void(std::string_view text)>& parse) {
    char* text = nullptr;
    const int32_t size = load_file(file, &text, false);
    if (size < 0) log_line(missing);
    parse(size < 0 ? std::string_view{} : std::string_view(text, size_t(size)));
    free_file(text, size);
}

void crypto_settings_parse(std::string_view text, CryptoSettings& out) {
    // Starting from the defaults keeps values of an earlier parse from showing through where the
    // new text has no line for them.
    out = CryptoSettings{};
    crypto_settings_lines(text, "crypto\\settings.txt",
                          [&out](std::string_view line) { return settings_line(line, out); });
}

void crypto_words_load(std::string_view text) {
    for (int32_t i = 0; i < dict_word_count; ++i) delete[] dict_words[i], dict_words[i] = nullptr;
    dict_word_count = 0;
    int32_t position = 0;
    std::string line;
    while (read_text_line(text, position, line, CRYPTO_LINE_SIZE, true)) {
        if (dict_word_count >= CRYPTO_DICT_MAX) break;
        // The list holds C strings: a NUL inside a line ends its word there.
        line.resize(std::strlen(line.c_str()));
        const size_t n = line.size();
        // Words of one or two letters pass only when short_words lists them: "we" stays, "ok" is
        // dropped. Empty lines match nothing there and go too.
        if (n <= 2) {
            bool kept = false;
            for (const char* w : short_words) kept = kept || line == w;
            if (!kept) continue;
        }
        char* word = crypto_word_alloc(n + 1);
        // The words stored so far stay usable, because the count grows only after a word has been
        // copied in.
        if (!word) {
            log_printf("crypto: no memory for word %d, list ends there", dict_word_count);
            break;
        }
        std::memcpy(word, line.c_str(), n + 1);
        dict_words[dict_word_count++] = word;
    }
}

void crypto_load_resources() {
    load_pictures(first_pictures, std::size(first_pictures));
    char* text = nullptr;
    const int32_t size = load_file("crypto\\dict3.txt", &text, false);
    if (size < 0) log_line("error loading dict");
    crypto_words_load(size < 0 ? std::string_view{} : std::string_view(text, size_t(size)));
    free_file(text, size);
    load_pictures(last_pictures, std::size(last_pictures));

    crypto_pack_text("crypto\\settings.txt", "crypto: no crypto\\settings.txt, every setting 0",
                     [](std::string_view text) { crypto_settings_parse(text, crypto_settings); });
}

// Null pointers and a count of zero leave the word list empty, so a second call deletes no word
// twice. crypto_settings keeps its values.
void crypto_free_resources() {
    for (int32_t i = 0; i < dict_word_count; ++i) delete[] dict_words[i], dict_words[i] = nullptr;
    dict_word_count = 0;
    for (const PictureFile& f : first_pictures) free_picture(*f.picture);
    for (const PictureFile& f : last_pictures) free_picture(*f.picture);
}
