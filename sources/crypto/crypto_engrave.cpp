// The dodecahedron's engraved message and ceiling polylines; see crypto_dodeka.h.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_dodeka.h"

// Builds two flat OBJ polylines as text, one from a message and one from random offsets. Both
// append their vertices first and then join each to the next, so the order of the vertex calls is
// the shape itself.
const char latin_alphabet[] = "ABCDEFGHIKLMNOPQRSTVX";
const char engraved_message[] = "ADVSVMPOSTERVM";

namespace {
constexpr int32_t MISSING_LETTER = 21;

void vertex(std::string& text, float x, float y) {
    char line[128];
    snprintf(line, sizeof line, "v %f %f %f\n", double(x), double(y), 0.0);
    text += line;
}

void segments(std::string& text, int32_t count) {
    char line[128];
    // OBJ numbers vertices from 1, so count segments need count + 1 vertices.
    for (int32_t k = 1; k <= count; ++k) {
        snprintf(line, sizeof line, "l %d %d\n", k, k + 1);
        text += line;
    }
}

int32_t letter_index(char c) {
    for (int32_t i = 0; latin_alphabet[i]; ++i)
        if (latin_alphabet[i] == c) return i;
    log_line("FUCK UP LATIN");
    return MISSING_LETTER;
}
}  // namespace

// Fourteen letters give left -6.5 and right 7.5, with letters at x -6.5 to 6.5. Height follows the
// alphabet position: A is at -10, L at -5, X at 0. Three vertices on each side make n + 6, hence n
// + 5 segments.
std::string engraved_message_text(const char* message) {
    std::string text = "# dodeka-message.obj\n#\n\ng dodeka-message\n\n";
    const int32_t n = int32_t(std::strlen(message));
    const float left = float(n) * -0.5f + 0.5f;
    const float right = 1.0f - left;
    vertex(text, -left, 0), vertex(text, -left, -5), vertex(text, left, -5);
    std::string indices(size_t(n), '\0');
    for (int32_t i = 0; i < n; ++i) indices[size_t(i)] = char(letter_index(message[i]));
    for (int32_t i = 0; i < n; ++i) vertex(text, float(i) + left, (float(indices[size_t(i)]) - 10.0f) * 0.5f - 5.0f);
    vertex(text, -left, -5), vertex(text, right, -5), vertex(text, right, 0);
    text += "\n";
    segments(text, n + 5);
    return text;
}

std::string dodeka_ceiling_text() {
    std::string text = "# dodeka-ceiling.obj\n#\n\ng dodeka-ceiling\n\n";
    int32_t offsets[32];
    // The fixed seed makes every run produce the same ceiling, and it also resets the generator
    // for later draws.
    crt_srand(7829367);
    for (int32_t& r : offsets) r = crt_rand() % 3 - 1;
    for (int32_t i = 0; i < 32; ++i) vertex(text, float(i - 33) / 10.0f, float(offsets[i]) / 10.0f);
    text += "\n";
    segments(text, 31);
    return text;
}
