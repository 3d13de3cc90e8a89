// "poemviz": the poem list, list lines, text files and word splitting.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/log.h"
#include "core/text.h"
#include "core/textreader.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/fonts/truetype.h"
#include "gfx/picture.h"
#include "platform/crt_rand.h"
#include "sources/datavis/poemviz.h"

// Fills a fixed table of poems from a list file and keeps a picture for each word.
// poemviz_load_list passes the list's lines to poemviz_add_poem, which reads the fields, loads the
// text, has it split into words, renders them and gives each a starting position. An entry is
// filled first and poem_count raised last, so a reader that tests the count doesn't meet a
// half-filled poem. Lines must therefore be added by one thread at a time.
PoemItem poem_table[POEM_TABLE_SIZE];
std::atomic<int32_t> poem_count{0};
Picture poem_scratch[POEM_SLOTS];

namespace {
// A name from a list or "load" line must stay inside its data folder.
bool plain_file_name(std::string_view name) {
    return name.find_first_of("/\\:") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// The option's value: between its first '=' and the next '=' (or the end), trimmed.
std::string option_value(const std::string& field) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos) return {};
    std::string v = field.substr(eq + 1);
    v = v.substr(0, v.find('='));
    trim_lower(v);
    return v;
}

// A key is looked for anywhere in the field and the first match in this order wins, so one field
// sets at most one option. The value of "a=b=c" is "b"; "unicode" needs none.
void option(PoemItem& p, const std::string& field) {
    const std::string v = option_value(field);
    if (field.find("name=") != std::string::npos) {
        p.name = v;
    } else if (field.find("font=") != std::string::npos) {
        if (plain_file_name(v)) p.font = "fonts\\" + v;
        else log_printf("Poemviz: font name refused: %.80s", v.c_str());
    } else if (field.find("size=") != std::string::npos) {
        p.size = decimal_value(v);
    } else if (field.find("spacing=") != std::string::npos) {
        p.spacing = std::strtof(v.c_str(), nullptr);
    } else if (field.find("shift=") != std::string::npos) {
        p.shift = std::strtof(v.c_str(), nullptr);
    } else if (field.find("unicode") != std::string::npos) {
        p.unicode = 1;
    }
}

int32_t clamp_walk(int32_t v) { return std::clamp(v, -512, 512); }

bool separator(uint16_t u) { return u == 32 || u == 44 || u == 46 || u == 33 || u == 63 || u == 13 || u == 10; }
}  // namespace

std::vector<PoemWord> poemviz_split_words(const uint16_t* units, size_t count) {
    std::vector<PoemWord> words;
    std::vector<uint16_t> current;
    bool cut_logged = false;
    // Runs of separators make no empty words, as an empty buffer is ignored. The mark that ends
    // the word decides the flag: "Hi, you..." gives "Hi" with 0 and "you" with 1, and the two
    // further dots add nothing.
    auto end_word = [&](uint8_t sentence_end) {
        if (current.empty()) return;
        PoemWord w;
        w.byte_length = static_cast<int32_t>(current.size() * 2);
        w.text = current;
        w.text.push_back(0);
        w.sentence_end = sentence_end;
        words.push_back(std::move(w));
        current.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const uint16_t u = units[i];
        if (separator(u)) {
            end_word(u == '.' || u == '!' || u == '?');
        } else if (current.size() < POEM_WORD_UNITS) {
            current.push_back(u);
        } else if (!cut_logged) {
            log_printf("Poemviz: a word longer than %d characters is cut", POEM_WORD_UNITS);
            cut_logged = true;
        }
    }
    // A text that doesn't end in a separator still has its last word in the buffer.
    end_word(0);
    return words;
}

void poemviz_add_poem(std::string_view line) {
    const int32_t index = poem_count.load();
    if (index >= POEM_TABLE_SIZE) return;
    PoemItem& p = poem_table[index];
    // poemviz_load_list only sets the count back to 0, so this entry can still hold words of an
    // earlier list; their pictures are released before it is overwritten.
    for (PoemWord& w : p.words) free_picture(w.picture);
    p = PoemItem{};
    // Fields at single blanks; the first empty one (two blanks in a row) ends the line.
    for (int n = 0;; ++n) {
        const std::string field = csv_field(line, n, ' ', true);
        if (field.empty()) break;
        if (n == 0) {
            p.hotkey = field[0] >= 'a' && field[0] <= 'z' ? static_cast<char>(field[0] - 32) : field[0];
        } else if (n == 1) {
            if (plain_file_name(field)) {
                p.path = "poemviz\\" + field;
                // The default name counts the 8 characters of the folder prefix in its 31, which
                // leaves 23 for the file name. A later "name=" replaces it.
                p.name = p.path.substr(0, 31);
            } else {
                log_printf("Poemviz: poem name refused: %.80s", field.c_str());
            }
        } else {
            option(p, field);
        }
    }
    uint8_t* bytes = nullptr;
    const int32_t size = p.path.empty() ? -1 : load_file(p.path.c_str(), &bytes, false);
    if (size < 0) {
        if (!p.path.empty()) log_printf("Poemviz: error load %.100s", p.path.c_str());
        // A poem that can't be loaded still takes its entry, with no words and text_size -1.
        poem_count.store(index + 1, std::memory_order_release);
        return;
    }
    p.text.assign(bytes, bytes + size);
    free_file(bytes, size);
    p.text_size = p.unicode ? size - 2 : size;
    // The test keeps the subtraction below from going under zero before it becomes a size_t.
    // Without "unicode", a 10-byte file gives 4 units, from bytes 2 to 9.
    if (p.text_size > 2) {
        // Units from byte 2 on; an odd last byte is no unit.
        const size_t count = static_cast<size_t>(p.text_size - 2) / 2;
        std::vector<uint16_t> units(count);
        for (size_t i = 0; i < count; ++i)
            units[i] = static_cast<uint16_t>(p.text[2 + 2 * i] | p.text[3 + 2 * i] << 8);
        p.words = poemviz_split_words(units.data(), count);
    }
    // The words start on a random walk from the origin: each lies -64..63 per axis from the one
    // before, so neighbours in the text are near each other in the cloud.
    int32_t x = 0, y = 0, z = 0;
    const uint8_t size8 = static_cast<uint8_t>(p.size);
    for (PoemWord& w : p.words) {
        freetype_render_text(reinterpret_cast<const uint8_t*>(w.text.data()), 1, w.byte_length, p.font.c_str(), size8,
                             p.spacing, p.shift, w.picture, 8, 8, 0);
        x = clamp_walk(x + crt_rand() % 128 - 64);
        y = clamp_walk(y + crt_rand() % 128 - 64);
        z = clamp_walk(z + crt_rand() % 128 - 64);
        w.model_x = static_cast<float>(x), w.model_y = static_cast<float>(y), w.model_z = static_cast<float>(z);
    }
    p.loaded = 1;
    poem_count.store(index + 1, std::memory_order_release);
}

void poemviz_alloc_scratch() {
    // poemviz_render scales one word at a time into its slot's picture and holds the word to this
    // size.
    for (Picture& p : poem_scratch) pic_alloc8(p, 2 * screen_width, screen_height / 2);
}

bool poemviz_load_list() {
    poem_count.store(0);
    char* text = nullptr;
    const int32_t size = load_file("poemviz\\list.txt", &text, false);
    if (size < 0) {
        log_line("Poemviz: error load dat\\poemviz\\list.txt");
        return false;
    }
    poemviz_alloc_scratch();
    const std::string_view all(text, static_cast<size_t>(size));
    int32_t position = 0;
    std::string line;
    // Lines of at most 1022 characters; the rest of a longer one is read as the next line.
    while (poem_count.load() < POEM_TABLE_SIZE && read_text_line(all, position, line, 1023, true)) {
        if (!line.empty() && (line[0] == ';' || line[0] == '#')) continue;
        poemviz_add_poem(line);
    }
    // The view `all` points into this buffer, so it is freed only after the last line is read.
    free_file(text, size);
    return true;
}

void poemviz_reset() {
    for (PoemItem& p : poem_table) {
        for (PoemWord& w : p.words) free_picture(w.picture);
        p = PoemItem{};
    }
    poem_count.store(0);
    for (Picture& p : poem_scratch) {
        free_picture(p);
        p = Picture{};
    }
}
