// Colour sequences: the built-in puzzle data, the joined puzzle sequence and the analysis
// routines that log what they find.
#include "sources/crypto/crypto_seq.h"

#include <cstring>

#include "core/log.h"

// Holds eight short sequences of coloured items, joins them into one long sequence and logs counts
// and patterns found in a sequence. Each item is a small text read by position: Y or R, then B or
// G, then l for long or s for short. The joining goes through the append routine, while the
// analysis routines only read and report to the log, one of them also to a caller's buffer. Loops
// over items use a clamped count, so a count outside the array does not lead them past its ends.
const ColourSequence builtin_sequences[8] = {
    {28,
     {
      {"RGl f"}, {"YBs t"}, {"YBs t"}, {"YGl f"}, {"RGs t"}, {"YGs t"}, {"YBs f"},
      {"YBl t"}, {"YGs t"}, {"YBs t"}, {"RBs t"}, {"YBl f"}, {"RBs t"}, {"RGs F"},
      {"YGs f"}, {"RGl t"}, {"RBl t"}, {"YGl f"}, {"RBl F"}, {"RBl f"}, {"YGs t"},
      {"RBs t"}, {"YGs t"}, {"YGs F"}, {"YGl t"}, {"RGs f"}, {"RBs t"}, {"RBs t"},
     }},
    {18,
     {
      {"RBl f"}, {"RBs F"}, {"YGs F"}, {"RGl F"}, {"RBl F"}, {"RGs t"}, {"RBs t"},
      {"YGs t"}, {"RBl t"}, {"YGl F"}, {"RGl t"}, {"YBs F"}, {"YBs t"}, {"RBs F"},
      {"YGs F"}, {"YGs t"}, {"RGl F"}, {"RGl t"},
     }},
    {13,
     {
      {"YGl t"}, {"YGl t"}, {"RBs t"}, {"RBs f"}, {"YGs t"}, {"RBl F"}, {"YBl t"},
      {"RGl t"}, {"YGs F"}, {"YGs t"}, {"YBs t"}, {"YGs f"}, {"RGs t"},
     }},
    {8,
     {
      {"RBl t"}, {"RGl f"}, {"YBl t"}, {"YGl F"}, {"RGl F"}, {"RBl t"}, {"RBl t"},
      {"RBl F"},
     }},
    {33,
     {
      {"RBs F"}, {"YGs f"}, {"RGs t"}, {"RBs t"}, {"RBl f"}, {"YGs F"}, {"YBs t"},
      {"YGs t"}, {"RGl F"}, {"YBs t"}, {"YGl f"}, {"YGs f"}, {"RGl t"}, {"RGl t"},
      {"RGl t"}, {"RBl t"}, {"YBl F"}, {"YGl t"}, {"RGs t"}, {"YBl t"}, {"RBl F"},
      {"RBl t"}, {"YBl f"}, {"YGl t"}, {"YBs t"}, {"YBl t"}, {"YGl t"}, {"RGs t"},
      {"YGs f"}, {"YGl f"}, {"RGs F"}, {"YGl t"}, {"RBs t"},
     }},
    {16,
     {
      {"RBs f"}, {"YBs t"}, {"RGs t"}, {"RBs F"}, {"RBs F"}, {"YBl t"}, {"RGl t"},
      {"YBs t"}, {"YBs t"}, {"YBs t"}, {"YGl t"}, {"YGl t"}, {"RBs t"}, {"RBl t"},
      {"RGs t"}, {"YBl t"},
     }},
    {24,
     {
      {"RGs F"}, {"RGs t"}, {"YGs F"}, {"YGs t"}, {"RBs t"}, {"RBs t"}, {"YBs t"},
      {"RGl t"}, {"YGl t"}, {"YBl t"}, {"RBs t"}, {"YBl f"}, {"RGs t"}, {"RBl t"},
      {"YBs F"}, {"YGs F"}, {"RBl t"}, {"RGl t"}, {"RGs t"}, {"RGl f"}, {"YBl t"},
      {"RGs t"}, {"RGl f"}, {"RGs t"},
     }},
    {12,
     {
      {"YBs t"}, {"RGl t"}, {"YBs t"}, {"YBs f"}, {"RBs F"}, {"YBs t"}, {"YGl f"},
      {"YGs t"}, {"RBs f"}, {"YGl t"}, {"RGs t"}, {"YGs t"},
     }},
};

ColourSequence puzzle_sequence{};

namespace {
// The items a sequence really holds, whatever its count says.
int32_t items_of(const ColourSequence& seq) {
    return seq.count < 0 ? 0 : seq.count > SEQUENCE_ITEMS ? SEQUENCE_ITEMS : seq.count;
}
}  // namespace

void sequence_append(ColourSequence& dst, const ColourSequence& src, int32_t reverse) {
    const int32_t n = items_of(src), d = dst.count;
    if (n <= 0) return;
    // The append is all or nothing: without room for every item, dst stays as it was. Subtracting
    // n from the capacity keeps the test free of overflow.
    if (d < 0 || d > SEQUENCE_ITEMS - n) {
        log_printf("sequence append of %d items to %d refused: room for %d", n, d, SEQUENCE_ITEMS);
        return;
    }
    // Only the lowest bit of `reverse` counts, and it turns the order of the items, not their
    // text. Since n and d were read beforehand, appending a sequence to itself doubles it.
    for (int32_t k = 0; k < n; ++k) dst.items[d + k] = src.items[(reverse & 1) ? n - 1 - k : k];
    dst.count = d + n;
}

// Takes two entries of `bits` per item, the first choosing Y or R and the second B or G. The
// position is written back, so the next call can go on with another sequence. For 8 items,
// reversed, skip 0 and position 0, it colours items 7 down to 0, leaves the position at 16 and
// returns -1, the index it would visit next.
int32_t sequence_set_colours(ColourSequence& seq, uint8_t reverse, const uint8_t* bits, int32_t* pos, int32_t skip) {
    const int64_t n = int64_t(seq.count) - skip;
    int64_t f = reverse ? int64_t(seq.count) - 1 - skip : skip;
    int32_t p = *pos;
    // The last pair that can be read is 254 and 255, so `bits` needs 256 entries.
    for (int64_t visited = 0; visited < n && p < 255; ++visited) {
        // An item or position outside its range is passed over, but still uses up its two entries.
        if (f >= 0 && f < items_of(seq) && p >= 0) {
            seq.items[f].text[0] = bits[p] ? 'Y' : 'R';
            seq.items[f].text[1] = bits[p + 1] ? 'B' : 'G';
        }
        p += 2;
        f += reverse ? -1 : 1;
    }
    *pos = p;
    return int32_t(f);
}

void sequence_count_pairs(const ColourSequence& seq) {
    int32_t counters[4] = {};
    for (int32_t i = 0; i < items_of(seq); ++i) {
        const char* t = seq.items[i].text;
        // The index adds 2 for G and 1 for Y: 0 is RB, 1 is YB, 2 is RG and 3 is YG. Any other
        // letter counts as R or B.
        ++counters[(t[1] == 'G' ? 2 : 0) + (t[0] == 'Y' ? 1 : 0)];
    }
    for (int32_t i = 0; i < 4; ++i) log_printf("(%d) pos: %d", i, counters[i]);
}

// Reads every second item, so start 0 takes the even items and start 1 the odd ones. `out` may be
// null; otherwise it needs room for up to 127 marks and the terminator, 128 bytes.
void sequence_read_morse(const ColourSequence& seq, int32_t start, char* out) {
    char text[128];
    int32_t n = 0;
    bool dropped = false;
    for (int32_t i = start < 0 ? 0 : start; i < items_of(seq); i += 2) {
        // Tested only when another item is waiting, so a reading of exactly 127 marks is not
        // reported as cut.
        if (n == 127) {
            dropped = true;
            break;
        }
        text[n++] = seq.items[i].text[2] == 's' ? '.' : '-';
    }
    text[n] = 0;
    if (dropped) log_line("morse reading stopped at 127 marks");
    if (out) std::memcpy(out, text, size_t(n) + 1);
    log_printf("morse: %s", text);
}

void sequence_find_template(const ColourSequence& seq) {
    static const char templ[] = "sllsls";
    int32_t found = 0;
    // Looks only at items 0, 6, 12 and so on, so a match starting between them is not found. A
    // tail shorter than six items cannot match.
    for (int32_t start = 0; start < items_of(seq); start += 6) {
        bool match = start + 6 <= items_of(seq);
        for (int32_t k = 0; match && k < 6; ++k) match = seq.items[start + k].text[2] == templ[k];
        if (!match) continue;
        ++found;
        log_printf("pos: %d", start);
    }
    log_printf("found: %d", found);
}

void sequence_stats(const ColourSequence& seq) {
    int32_t y = 0, r = 0, g = 0, b = 0;
    int32_t pair[4] = {}, longs[4] = {}, shorts[4] = {};  // YG, YB, RG, RB
    for (int32_t i = 0; i < items_of(seq); ++i) {
        const char* t = seq.items[i].text;
        y += t[0] == 'Y', r += t[0] == 'R', g += t[1] == 'G', b += t[1] == 'B';
        int32_t k = -1;
        if (t[0] == 'Y' && t[1] == 'G') k = 0;
        if (t[0] == 'Y' && t[1] == 'B') k = 1;
        if (t[0] == 'R' && t[1] == 'G') k = 2;
        if (t[0] == 'R' && t[1] == 'B') k = 3;
        // Such an item may still have counted in the single-letter totals, so these can add up to
        // more than the pairs.
        if (k < 0) continue;
        ++pair[k];
        longs[k] += t[2] == 'l';
        shorts[k] += t[2] == 's';
    }
    log_printf("Y:%d R:%d G:%d B:%d - YG:%d YB:%d RG:%d RB:%d", y, r, g, b, pair[0], pair[1], pair[2], pair[3]);
    log_printf("YGl:%d YGs:%d YBl:%d YBs:%d - RGl:%d RGs:%d RBl:%d RBs:%d", longs[0], shorts[0], longs[1],
               shorts[1], longs[2], shorts[2], longs[3], shorts[3]);
}

void puzzle_sequence_join() {
    // Numbers count from 1. The first four go in forwards with 28, 24, 33 and 13 items, the last
    // four backwards with 8, 16, 12 and 18, which makes 152 in all.
    static const struct {
        int32_t number, reverse;
    } order[8] = {{1, 0}, {7, 0}, {5, 0}, {3, 0}, {4, 1}, {6, 1}, {8, 1}, {2, 1}};
    // Emptying the target first makes a repeated call give the same result instead of appending
    // again.
    puzzle_sequence = ColourSequence{};
    for (const auto& o : order) sequence_append(puzzle_sequence, builtin_sequences[o.number - 1], o.reverse);
}
