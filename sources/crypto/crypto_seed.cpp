// Seed word lookup, the word sets that hide the seed words among decoys, and the figures'
// settings file.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/files.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_figures.h"

// Reads the figures' settings and builds the word sets that hide each seed word among decoys. One
// builder searches seeds until the set sizes add up to a fixed total, the other takes given or
// drawn sizes from one seed. Both end in the same slot layout, which goes on drawing from the
// generator where they left it, so the seed decides the decoys too. The settings have to be loaded
// before either builder runs.
FigureSettings figure_settings;

// A null or unknown word gives the table's length, one past the last word, so the result has to be
// compared with that length before it is used as an index.
int32_t seed_word_index(const char* word) {
    int32_t i = 0;
    for (; seed_word_table[i]; ++i)
        if (word && std::strcmp(word, seed_word_table[i]) == 0) return i;
    return i;
}

namespace {
constexpr int32_t SEARCH_SLOTS = 150;

int32_t dict_size() {
    int32_t n = 0;
    while (seed_word_table[n]) ++n;
    return n;
}

// The slots of every set: the hidden word at its position, decoys elsewhere; sets from
// `first_copied` on copy an earlier slot instead of drawing a word.
void lay_out(CryptoFigures& f, int32_t first_copied) {
    int32_t m = 0;
    for (int32_t i = 0; i < SEED_HIDDEN; ++i) {
        const SeedSet& set = f.seed_sets[i];
        for (int32_t k = 0; k < set.size && m < SEED_SLOTS; ++k, ++m) {
            if (k == set.slot_pos) {
                f.seed_slots[m] = set.word;
                f.seed_slot_real[m] = 1;
                continue;
            }
            f.seed_slot_real[m] = 0;
            // From slot 2 on, the copy picks among slots 0 to m - 2, never the one just before;
            // the m < 2 test keeps the divisor above zero. The copied slot may hold a hidden word,
            // which then appears again marked as not real.
            if (i < first_copied || m < 2)
                f.seed_slots[m] = crt_rand() % f.seed_dict_size;
            else
                f.seed_slots[m] = f.seed_slots[crt_rand() % (m - 1)];
        }
    }
}
}  // namespace

void seed_sets_build(CryptoFigures& f, int32_t tries_max) {
    f.seed_dict_size = dict_size();
    // The words do not depend on the seed: looked up once, not on every try.
    int32_t numbers[SEED_HIDDEN];
    for (int32_t i = 0; i < SEED_HIDDEN; ++i) numbers[i] = seed_word_index(figure_settings.seed_words[i]);
    uint32_t seed = figure_settings.seed_search_start;
    int32_t tries = 0;
    for (;; ++seed) {
        // A limit of 0 or less gives up before the first try. On giving up, seed_sets still holds
        // the last try, so the zero slot count is what tells that there are no sets.
        if (tries++ >= tries_max) {
            log_printf("crypto: no seed from %u gives %d word slots in %d tries, no word sets",
                       figure_settings.seed_search_start, SEARCH_SLOTS, tries_max);
            f.seed_slot_count = 0;
            return;
        }
        crt_srand(seed);
        int32_t total = 0;
        for (int32_t i = 0; i < SEED_HIDDEN; ++i) {
            SeedSet& set = f.seed_sets[i];
            set.word = numbers[i];
            set.size = crt_rand() % 7 + 3;
            // Size is 3 to 9. For set 0, a draw of 9 gives size 5, and a next draw of 12 gives
            // position (0 + 12 + 2) % 5 = 4.
            set.slot_pos = (i + crt_rand() + 2) % set.size;
            total += set.size;
        }
        if (total == SEARCH_SLOTS) break;
    }
    f.seed_slot_count = SEARCH_SLOTS;
    // Only the last set copies earlier slots here; the sized builder passes one less, so its last
    // two sets do.
    lay_out(f, SEED_HIDDEN - 1);
}

void seed_sets_build_sized(CryptoFigures& f) {
    f.seed_dict_size = dict_size();
    log_printf("dist size: %d", f.seed_dict_size);
    crt_srand(figure_settings.seed_fixed);
    int32_t total = 0;
    for (int32_t i = 0; i < SEED_HIDDEN; ++i) {
        SeedSet& set = f.seed_sets[i];
        set.word = seed_word_index(figure_settings.seed_words[i]);
        const int32_t given = std::clamp(figure_settings.seed_sizes[i], 0, 9);
        // A given size of 1 to 9 uses no draw, so setting one shifts the draws of everything after
        // it. Zero asks for a drawn size of 3 to 7.
        set.size = given ? given : crt_rand() % 5 + 3;
        set.slot_pos = crt_rand() % set.size;
        total += set.size;
    }
    log_printf("seed size: %d", total);
    f.seed_slot_count = total;
    lay_out(f, SEED_HIDDEN - 2);
}

namespace {
// The whole field has to be digits: "12x", "-1" and a value too big for 32 bits are refused. A
// number above `high` is refused as well, but has already been written to `out`.
bool number(std::string_view f, uint32_t high, uint32_t& out) {
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
    return !f.empty() && ec == std::errc() && end == f.data() + f.size() && out <= high;
}

bool letters(std::string_view f, char low, char high, size_t min, size_t max) {
    if (f.size() < min || f.size() > max) return false;
    for (char c : f)
        if (c < low || c > high) return false;
    return true;
}

bool figure_line(std::string_view line, FigureSettings& s) {
    const std::vector<std::string_view> f = crypto_fields(line);
    uint32_t a = 0, b = 0;
    // The comma stores the value first and then returns true, the sign that the line was accepted.
    if (f[0] == "seed_search_start" && f.size() == 2 && number(f[1], UINT32_MAX, a))
        return s.seed_search_start = a, true;
    if (f[0] == "seed_fixed" && f.size() == 2 && number(f[1], UINT32_MAX, a)) return s.seed_fixed = a, true;
    if (f.size() != 3 || !number(f[1], UINT32_MAX, a)) return false;
    if (f[0] == "seed_size" && a < SEED_HIDDEN && number(f[2], 9, b)) return s.seed_sizes[a] = int32_t(b), true;
    // The length limit leaves room for the terminator written below.
    if (f[0] == "seed_word" && a < SEED_HIDDEN && letters(f[2], 'a', 'z', 1, sizeof s.seed_words[0] - 1)) {
        std::memcpy(s.seed_words[a], f[2].data(), f[2].size());
        s.seed_words[a][f[2].size()] = '\0';
        return true;
    }
    // A row of 27 characters '@'..'Z', one per tooth: code c is the character 64 + c.
    if (f[0] == "letter_row" && a < LETTER_ROWS && letters(f[2], '@', 'Z', LETTER_CODES, LETTER_CODES)) {
        // '@' becomes 0, 'C' becomes 3 and 'Z' becomes 26.
        for (int32_t k = 0; k < LETTER_CODES; ++k) s.letter_rows[a][k] = int8_t(f[2][k] - 64);
        return true;
    }
    return false;
}
}  // namespace

void figure_settings_parse(std::string_view text, FigureSettings& out) {
    // Starts from the defaults, so a key absent from the text does not keep its value from an
    // earlier load.
    out = FigureSettings{};
    crypto_settings_lines(text, "crypto\\figures.txt",
                          [&out](std::string_view line) { return figure_line(line, out); });
}

void figure_settings_load() {
    crypto_pack_text("crypto\\figures.txt", "crypto: no crypto\\figures.txt, every figure setting 0",
                     [](std::string_view text) { figure_settings_parse(text, figure_settings); });
}
