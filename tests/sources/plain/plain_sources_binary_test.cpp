// The real program, headless, with the plain sources loaded and a record inserting one state
// of each into the lower slot: the copper, slider and banner states change the picture, the
// solid colour state shows its colour. The record's times sit where no show cue changes that
// slot, so what the frames show is the record's state and not the show's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/commands.h"
#include "control/records/records.h"
#include "core/text.h"
#include "tests/binary_run.h"
#include "tests/control/show_cues.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const fs::path pack_content = fs::path(VELMORA_SOURCE_DIR) / "content/pack";
constexpr int32_t STEP_MS = 200, SINK_EVERY = 5, FRAMES = 80;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY, RUN_MS = STEP_MS * FRAMES;
// How long after its insert each state is checked: the picture sources once they have
// moved for 2 s, the solid colour at once (the typer's insert follows it 2 s later).
constexpr int32_t MOVING_CHECK_MS = 2000, COLOUR_CHECK_MS = 1000;

// The sink's 24-bit TGA as 0xRRGGBB words (row order does not matter here).
std::vector<uint32_t> frame(const fs::path& folder, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.tga", index);
    std::ifstream in(folder / name, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint32_t> out;
    if (d.size() < 18) return out;
    const size_t bytes = d[16] / 8, start = 18 + d[0];
    for (size_t i = start; i + bytes <= d.size(); i += bytes) out.push_back(uint32_t(d[i + 2]) << 16 | uint32_t(d[i + 1]) << 8 | d[i]);
    return out;
}

std::vector<std::string> text_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#' && line[0] != ';') lines.push_back(line);
    }
    return lines;
}

// One insert of the record: its time, the state's name below the pack and the slot code its
// "source" line puts the module in.
struct Insert {
    int32_t ms = 0;
    std::string state;
    int32_t slot = -1;
};

std::vector<Insert> record_inserts() {
    std::vector<Insert> inserts;
    for (const std::string& line : text_lines(pack_content / "records/plain_sources.rec")) {
        const std::string at = csv_first_field(line);
        if (!records_is_timestamp(at.c_str()) || csv_second_field(line) != "insert") continue;
        Insert in{records_parse_timestamp(at.c_str()), csv_third_field(line)};
        std::string path = in.state;
        std::replace(path.begin(), path.end(), '\\', '/');
        for (const std::string& state_line : text_lines(pack_content / path))
            if (csv_first_field(state_line) == "source") in.slot = slot_word_code(csv_second_field(state_line));
        inserts.push_back(in);
    }
    return inserts;
}

// A cue touches a slot when one of its lines sets that slot's source, parameters,
// posteffects or keys, directly or through a word naming several slots.
bool cue_touches(const ShowCue& cue, int32_t slot) {
    for (const std::string& line : cue.lines) {
        const std::string command = csv_first_field(line);
        if (command != "source" && command != "state" && command != "posteffect" && command != "key_down" &&
            command != "key_up")
            continue;
        const int32_t code = slot_word_code(csv_second_field(line));
        if (code == slot || code == SLOT_WORD_ALL || (code == 4 && (slot == 0 || slot == 1))) return true;
    }
    return false;
}

// The show time a cue's state may act over: its time, and for a crossfade the whole fade
// (a motion fade starts half its duration early).
void cue_span(const ShowCue& cue, int32_t& from, int32_t& to) {
    from = to = cue.entry.time;
    if (!cue.entry.xfade) return;
    if (cue.entry.xfade_type == TIMELINE_XFADE_MOTION) from -= cue.entry.xfade_time >> 1;
    to = std::max(to, from + cue.entry.xfade_time);
}

TEST(PlainSourcesBinaryTest, RecordedStatesOfThePlainSourcesShowInTheOutput) {
    const std::vector<Insert> inserts = record_inserts();
    ASSERT_EQ(inserts.size(), 5u) << "one insert per plain source";
    const int32_t slot = inserts[0].slot;
    ASSERT_EQ(slot, 0) << "the states go into the lower slot";
    auto insert_of = [&](const char* name) -> const Insert& {
        const auto at = std::find_if(inserts.begin(), inserts.end(),
                                     [&](const Insert& in) { return in.state.find(name) != std::string::npos; });
        EXPECT_NE(at, inserts.end()) << name;
        return at == inserts.end() ? inserts.back() : *at;
    };
    // Each state is checked before the next one comes in; the last stays to the run's end.
    struct Check {
        const char* state;
        int32_t after_ms;
    } const checks[] = {{"plain_copper", MOVING_CHECK_MS},
                        {"plain_slider", MOVING_CHECK_MS},
                        {"plain_banner", MOVING_CHECK_MS},
                        {"plain_black", COLOUR_CHECK_MS},
                        {"plain_typer", 0}};
    std::vector<std::pair<int32_t, int32_t>> windows;
    for (const Check& c : checks) {
        const Insert& in = insert_of(c.state);
        EXPECT_EQ(in.slot, slot) << in.state;
        windows.push_back({in.ms, c.after_ms ? in.ms + c.after_ms : RUN_MS});
    }
    for (size_t k = 0; k + 1 < windows.size(); ++k)
        EXPECT_LT(windows[k].second, windows[k + 1].first) << checks[k].state << " is checked after the next insert";
    ASSERT_GT(RUN_MS, windows.back().first) << "the last insert comes after the run's end";

    // No show cue changes the slot from an insert to its check.
    const std::vector<ShowCue> cues = show_cues(run_folder + "/velmora.dat");
    ASSERT_FALSE(cues.empty()) << "the run folder's pack has no show cues";
    int touching = 0;
    for (const ShowCue& cue : cues) {
        if (!cue_touches(cue, slot)) continue;
        ++touching;
        int32_t from = 0, to = 0;
        cue_span(cue, from, to);
        for (size_t k = 0; k < windows.size(); ++k)
            EXPECT_FALSE(from <= windows[k].second && to >= windows[k].first)
                << cue.entry.file << " at " << cue.entry.time << " ms changes the slot while " << checks[k].state
                << " is checked (" << windows[k].first << ".." << windows[k].second << " ms)";
    }
    EXPECT_GT(touching, 0) << "no cue seen to change the slot: the touch test reads nothing";

    char lock_pattern[] = "/tmp/velmora-lock-XXXXXX";
    ASSERT_NE(mkdtemp(lock_pattern), nullptr);
    const std::string lock = lock_pattern;
    const fs::path sink = fs::path(lock) / "frames";
    fs::create_directories(sink);
    const std::string errors = lock + ".stderr";
    // One frame a second is written: kept frame k shows about k s.
    const int code = run_velmora_binary({.env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES),
                                                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + sink.string(),
                                                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "XDG_RUNTIME_DIR=" + lock,
                                                 "VELMORA_INI_LINES=source_copper;source_slider;source_banner;source_typer;"
                                                 "source_black;replay=records\\plain_sources.rec"},
                                         .errors = errors, .limit = std::chrono::seconds(240)});
    EXPECT_EQ(code, 0);
    std::ifstream in(errors);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    for (const char* cue : {"cue plain_copper", "cue plain_slider", "cue plain_banner", "cue plain_black"})
        EXPECT_NE(log.find(cue), std::string::npos) << cue << "\n" << log;

    // Each moving state at its check against the last frame kept before its insert.
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(checks[k].state);
        const int before = windows[k].first / FRAME_MS - 1, after = (windows[k].second + FRAME_MS - 1) / FRAME_MS;
        const std::vector<uint32_t> a = frame(sink, std::max(before, 0)), b = frame(sink, after);
        ASSERT_FALSE(b.empty()) << "frame " << after;
        EXPECT_NE(a, b);
        EXPECT_GT(std::set<uint32_t>(b.begin(), b.end()).size(), 1u);
    }
    // The solid colour (255, 128, 0) covers most of the frame between the show's stripes.
    const std::vector<uint32_t> colour = frame(sink, (windows[3].second + FRAME_MS - 1) / FRAME_MS);
    ASSERT_FALSE(colour.empty());
    size_t near = 0;
    for (uint32_t p : colour) {
        const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        near += r > 200 && g > 90 && g < 170 && b < 70;
    }
    EXPECT_GT(near * 3, colour.size()) << near << " of " << colour.size();

    fs::remove(errors);
    fs::remove_all(lock);
}
}  // namespace
