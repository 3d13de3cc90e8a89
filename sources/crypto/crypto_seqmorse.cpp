// The Morse reading of the puzzle sequence and the search for word chains that spell it. The
// search works on lower-cased copies of the word list, converted to Morse once, and stops
// after a bound of word tests so that a large list cannot hold its caller for hours.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "data/files.h"
#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_seq.h"

const char* const morse_codes[36] = {
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",    ".---",  "-.-",   ".-..",
    "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",   "...",   "-",     "..-",   "...-",  ".--",   "-..-",
    "-.--",  "--..",  ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.", "-----"};

int64_t morse_search_step_limit = int64_t{1} << 24;

namespace {
struct PreparedWord {
    std::string word;  // lower case
    std::string code;
};
std::vector<PreparedWord> search_words;
char phrase_slots[MORSE_DEPTH][MORSE_WORD_MAX + 1];
int64_t search_steps = 0;
bool search_stopped = false;
int32_t phrases_skipped = 0;

// Appends the codes of the letters of a lower-case text; false when they pass `limit` marks.
bool code_of(const char* text, std::string& code, size_t limit) {
    code.clear();
    for (const char* c = text; *c; ++c) {
        if (*c < 'a' || *c > 'z') continue;
        const char* m = morse_codes[*c - 'a'];
        if (code.size() + std::strlen(m) > limit) return false;
        code += m;
    }
    return true;
}

void log_phrase(int32_t depth) {
    char phrase[MORSE_PHRASE_MAX + 1];
    size_t n = 0;
    for (int32_t d = 0; d <= depth; ++d) {
        const size_t w = std::strlen(phrase_slots[d]);
        if (n + w + 1 > MORSE_PHRASE_MAX) {
            ++phrases_skipped;
            return;
        }
        std::memcpy(phrase + n, phrase_slots[d], w);
        n += w;
        phrase[n++] = ' ';
    }
    phrase[n] = 0;
    log_line(phrase);
}
}  // namespace

void text_to_morse(char* text, char* out) {
    for (char* c = text; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
    std::string code;
    if (!code_of(text, code, MORSE_TEXT_MAX)) log_line("morse text cut at 255 marks");
    std::memcpy(out, code.data(), code.size());
    out[code.size()] = 0;
}

void morse_search_prepare() {
    search_words.clear();
    search_steps = 0;
    search_stopped = false;
    phrases_skipped = 0;
    int32_t skipped = 0;
    for (int32_t i = 0; i < dict_word_count; ++i) {
        const char* w = dict_words[i];
        if (!w) continue;
        PreparedWord p;
        p.word = w;
        for (char& c : p.word)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (p.word.size() > size_t(MORSE_WORD_MAX) || !code_of(p.word.c_str(), p.code, MORSE_TEXT_MAX)) {
            ++skipped;
            continue;
        }
        search_words.push_back(std::move(p));
    }
    if (skipped) log_printf("morse search: %d words over 127 characters or 255 marks skipped", skipped);
}

void morse_split(const char* target, int32_t position, int32_t depth) {
    if (search_words.empty() || depth < 0 || depth >= MORSE_DEPTH || position < 0) return;
    const size_t length = std::strlen(target);
    if (size_t(position) > length) return;
    for (const PreparedWord& w : search_words) {
        if (search_stopped) return;
        if (++search_steps > morse_search_step_limit) {
            search_stopped = true;
            log_printf("morse search stopped after %lld word tests", (long long)morse_search_step_limit);
            return;
        }
        const size_t n = w.code.size();
        if (n > length - size_t(position) || w.code.compare(0, n, target + position, n) != 0) continue;
        std::memcpy(phrase_slots[depth], w.word.c_str(), w.word.size() + 1);
        if (size_t(position) + n == length)
            log_phrase(depth);
        else if (depth >= MORSE_DEPTH - 1)
            log_line("too much");
        else
            morse_split(target, position + int32_t(n), depth + 1);
    }
}

void morse_phrase_search() {
    int error = 0;
    if (!disk_file_exists("puzzle.keys", false) && !data_save_new("puzzle.keys", false, "", 0, nullptr, &error)) {
        log_line(("morse: can't create puzzle.keys: " + data_save_reason("puzzle.keys", false, error != 0 ? error : EIO)).c_str());
        note_save_failure();
    }
    puzzle_sequence_join();
    char target[128];
    int32_t n = 0;
    for (int32_t i = 1; i < puzzle_sequence.count && n < 127; i += 2)
        target[n++] = puzzle_sequence.items[i].text[2] == 's' ? '.' : '-';
    target[n] = 0;
    log_printf("morse: %s", target);
    if (dict_word_count <= 0) return;
    morse_search_prepare();
    morse_split(target, 0, 0);
    if (phrases_skipped) log_printf("morse search: %d phrases over 255 characters not logged", phrases_skipped);
}
