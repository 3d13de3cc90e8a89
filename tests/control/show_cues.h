// The show's cues as the timeline reads them from a data pack: each entry of the timeline
// script with the lines of its state (comments left out). Test helper for the plan and the
// recorded runs; leaves the configuration, the pack and the timeline empty again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "control/timeline.h"
#include "core/ini.h"
#include "core/textreader.h"
#include "data/datapack.h"
#include "data/files.h"

struct ShowCue {
    TimelineEntry entry{};
    std::vector<std::string> lines;  // the state's lines, comments and empty lines left out
    bool loaded = false;             // the state was in the pack
};

inline std::vector<ShowCue> show_cues(const std::string& pack) {
    std::vector<ShowCue> cues;
    ini_clear_for_test();
    ini_load("velmora.ini", true, false);
    if (datapack_open_paths(nullptr, pack.c_str()) != 0) {
        ini_clear_for_test();
        return cues;
    }
    timeline_reset_for_test();
    timeline_load_script();
    const std::string folder = ini_get_str("state_dir");
    for (int32_t i = 0; i < timeline_count; ++i) {
        ShowCue cue;
        cue.entry = timeline_entries[i];
        char* text = nullptr;
        const int32_t size = load_file((folder + cue.entry.file).c_str(), &text, false);
        if (size >= 0 && text) {
            cue.loaded = true;
            int32_t at = 0;
            std::string line;
            while (read_text_line(std::string_view(text, static_cast<size_t>(size)), at, line, 128, true))
                if (!line.empty() && line[0] != '#' && line[0] != ';') cue.lines.push_back(line);
            free_file(text, size);
        }
        cues.push_back(cue);
    }
    datapack_close();
    timeline_reset_for_test();
    ini_clear_for_test();
    return cues;
}

// The time of the cue that names `state`, -1 when none does.
inline int32_t cue_ms(const std::vector<ShowCue>& cues, const std::string& state) {
    for (const ShowCue& c : cues)
        if (c.entry.file == state) return c.entry.time;
    return -1;
}
