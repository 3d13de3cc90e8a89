// Run hooks: parsing of the five environment values.
#include "app/run_hooks.h"

#include <gtest/gtest.h>

namespace {
// A nullptr field is an unset variable and must give the same defaults as an empty string.
struct HookCase {
    const char* headless;
    const char* frames;
    const char* sink;
    const char* every;
    const char* step;
    bool want_headless;
    // A number counts only as a whole: "12abc" gives 0, not 12.
    int32_t want_frames;
    // The end of the path decides, in upper or lower case: "run.AVI" gives avi, but the trailing
    // slash makes "/tmp/frames.avi/" a tga_folder.
    SinkKind want_kind;
    // Stays 1 for "0" and for 99999999999, which does not fit in 32 bits.
    int32_t want_every;
    int32_t want_step;
};

TEST(RunHooks, ParseTable) {
    const HookCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, false, 0, SinkKind::none, 1, 0},
        {"1", "300", "out", "5", "20", true, 300, SinkKind::tga_folder, 5, 20},
        {"0", "", "", "", "", false, 0, SinkKind::none, 1, 0},
        {"yes", "-4", "run.AVI", "0", "1.5", false, 0, SinkKind::avi, 1, 0},  // bad values keep defaults
        {"", "12abc", "x.avi", "99999999999", "40", false, 0, SinkKind::avi, 1, 40},
        {"1", "1", "/tmp/frames.avi/", "1", "1", true, 1, SinkKind::tga_folder, 1, 1},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.frames ? c.frames : "(null)") << " " << (c.sink ? c.sink : "(null)"));
        const RunHooks h = run_hooks_parse(c.headless, c.frames, c.sink, c.every, c.step);
        EXPECT_EQ(h.headless, c.want_headless);
        EXPECT_EQ(h.frames, c.want_frames);
        EXPECT_EQ(h.sink_kind, c.want_kind);
        // The path is kept as written, trailing slash included.
        EXPECT_EQ(h.sink, c.sink ? c.sink : "");
        EXPECT_EQ(h.sink_every, c.want_every);
        EXPECT_EQ(h.step_ms, c.want_step);
    }
}
}  // namespace
