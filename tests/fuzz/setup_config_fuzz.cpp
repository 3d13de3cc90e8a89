// Fuzzes the setup's reading of configuration lines into its option rows: arbitrary lines are
// stored, loaded into the rows and the pages built; the written file, read back the same way,
// must give the same rows. The same bytes as a configuration file go through ini_load: a
// refused file installs nothing, a read one never more rows than the table holds, and the
// setup's file written from it reads back to the same rows.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ini.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "gui/setup/setup.h"

namespace {
struct Row {
    int on;
    int32_t value;
    std::string text;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const SetupOption* t : {setup_options_main.data(), setup_options_sources.data(),
                                 setup_options_midi_mixer.data(), setup_options_midi_misc.data()})
        for (const SetupOption* o = t; o->key; ++o)
            out.push_back({o->on, o->value, o->kind == SETUP_KIND_TEXT ? setup_option_text(*o) : ""});
    return out;
}

void load(const std::string& text, char separator) {
    setup_reset_for_test();
    setup_options_reset();
    ini_clear_for_test();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ini_add_line(line.c_str());
        start = end + 1;
    }
    setup_pages_build();
}

// The bytes as a file read by ini_load, then the pages built from the table.
bool load_file(const std::string& text) {
    setup_reset_for_test();
    setup_options_reset();
    ini_clear_for_test();
    char path[] = "/tmp/velmora-setup-fuzz-ini-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const int result = whole ? ini_load(path, false, false, nullptr, IniMissing::refuse) : 1;
    unlink(path);
    if (result != 0 && ini_row_count() != 0) __builtin_trap();
    if (ini_row_count() > INI_TABLE_ROWS) __builtin_trap();
    setup_pages_build();
    return result == 0;
}

std::string written() { return setup_config_text(nullptr); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    load(input, '\n');
    const std::vector<Row> first = rows();
    const std::string file = written();
    load(file, '\n');
    if (rows() != first) __builtin_trap();
    if (load_file(input)) {
        const std::vector<Row> from_file = rows();
        const std::string saved = written();
        if (!load_file(saved)) __builtin_trap();  // the setup's own file is always read
        if (rows() != from_file) __builtin_trap();
    }
    setup_reset_for_test();  // the pages' windows and pictures go with each input
    return 0;
}
