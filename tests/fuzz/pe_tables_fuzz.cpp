// Fuzzes what the posteffects read from their list files: the font and offset list records
// and a font file's brightness map over arbitrary glyph bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/confman.h"
#include "posteffects/load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t map[256];
    for (int32_t glyph_bytes : {8, 16, 32}) pe_font_brightness_map(data, static_cast<int32_t>(size), glyph_bytes, map);

    ConfmanDesc desc{"POSTEFFECTS-FONT", "", "list.txt", nullptr, PE_FONTS_MAX};
    desc.buffer.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    desc.size = static_cast<int32_t>(size);
    confman_open_buffer(desc);
    std::string file, size_word;
    ConfmanField fields[] = {{CONFMAN_TEXT, "file", &file, 0, 0, 260},
                             {CONFMAN_TEXT, "size", &size_word, 0, 0, 256},
                             {CONFMAN_END, nullptr, {}, 0, 0, 0}};
    int records = 0;
    while (confman_read_line(desc, fields))
        if (++records > PE_FONTS_MAX) __builtin_trap();
    confman_close(desc);
    return 0;
}
