// The setup's save of a file it was read from: the lines the option tables own come up to date
// in their places, every other line stays byte for byte, rows without a line are appended.
#include <gtest/gtest.h>

#include <string>

#include "gui/setup/options.h"
#include "gui/setup/pages.h"

namespace {

SetupOption& row(const char* key) {
    SetupOption* o = setup_option_find_in(setup_options_main.data(), key);
    if (!o) o = setup_option_find_in(setup_options_sources.data(), key);
    EXPECT_NE(o, nullptr) << key;
    return *o;
}

// The rows as the loader leaves them for a file that sets none of them: all off.
void rows_off() {
    setup_options_reset();
    for (SetupOption* table : {setup_options_main.data(), setup_options_sources.data(),
                               setup_options_midi_mixer.data(), setup_options_midi_misc.data()})
        for (SetupOption* o = table; o->key || o->kind == SETUP_KIND_RESERVED; ++o)
            if (o->key && o->kind != SETUP_KIND_RAW) o->on = 0;
}

TEST(SetupConfigText, ALoadedFileKeepsItsOwnLinesAndRewritesOnlyTheRowsThatChanged) {
    struct Case {
        const char* name;
        const char* ending;  // the file's line ending
        void (*edit)();      // what the pages changed
        const char* before;  // the file's lines, "|" for its line ending
        const char* after;   // the expected lines before the appended block
    };
    const Case cases[] = {
        {"nothing edited: byte for byte, spacing, capitals and rows the reader skipped too", "\r\n", [] {},
         "# mine|FPS_MAX = 60|my_key=Some Value||osc_address=/velmora|resolution=1366x768|source_plasma|",
         "# mine|FPS_MAX = 60|my_key=Some Value||osc_address=/velmora|resolution=1366x768|source_plasma|"},
        {"a value changed in place, LF kept", "\n", [] { row("fps_max").value = 30; },
         "log|fps_max=60|source_plasma|", "log|fps_max=30|source_plasma|"},
        {"switched off: the line and a later copy commented out", "\r\n", [] { row("source_noise").on = 0; },
         "source_noise|x=1|source_noise|", ";source_noise|x=1|;source_noise|"},
        {"switched on from a commented line", "\r\n", [] { row("fastquit").on = 1; },
         "a|;fastquit|b|", "a|fastquit|b|"},
        {"a hot key moved: its line in place", "\r\n", [] { row("source_noise").value = 4; },
         "source_noise|f3=noise|other|", "source_noise|f4=noise|other|"},
        {"a hot key dropped: its line goes", "\r\n", [] { row("source_noise").value = 0; },
         "source_noise|f3=noise|other|", "source_noise|other|"},
        {"a new hot key: beside its source's line", "\r\n", [] { row("source_picblur").value = 11; },
         "source_picblur|other|", "source_picblur|cf1=picblur|other|"},
        {"a last line without an ending gets one", "\r\n", [] {}, "log|my_key=1", "log|my_key=1|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ending = c.ending;
        const auto lines = [&](std::string text) {
            for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, ending);
            return text;
        };
        // The rows as the pages start them from the file.
        rows_off();
        const std::string before = lines(c.before);
        for (const char* key : {"source_noise", "source_picblur", "fps_max", "log"}) {
            if (before.find(std::string(key)) == std::string::npos || before.find(";" + std::string(key)) == 0)
                continue;
            row(key).on = 1;
        }
        if (before.find("f3=noise") != std::string::npos) row("source_noise").value = 3;
        if (before.find("fps_max=60") != std::string::npos) row("fps_max").value = 60;
        setup_options_mark_loaded();
        c.edit();
        const std::string saved = setup_config_text(&before);
        // The file's lines first, then the rows that had none, each behind ";" as it is off.
        const std::string kept = lines(c.after);
        EXPECT_EQ(saved.substr(0, kept.size()), kept) << saved;
        for (size_t from = kept.size(); from < saved.size();) {
            const size_t to = saved.find(ending, from);
            ASSERT_NE(to, std::string::npos);
            const std::string line = saved.substr(from, to - from);
            EXPECT_TRUE(line[0] == ';' || line[0] == '#') << line;
            from = to + ending.size();
        }
        EXPECT_NE(saved.find(ending + ";midi_relative_master=0" + ending), std::string::npos);
        EXPECT_EQ(saved.find("###########################"), std::string::npos);
        if (ending == "\n") {
            EXPECT_EQ(saved.find('\r'), std::string::npos);
        }
    }
    setup_options_reset();
}

// Without a file of its own the save is the writer's whole form.
TEST(SetupConfigText, WithoutAFileEveryRowIsWrittenInTheWritersForm) {
    setup_options_reset();
    const std::string whole = setup_config_text(nullptr);
    EXPECT_EQ(whole.rfind("###########################\r\n# Velmora config file #\r\n", 0), 0u);
    EXPECT_NE(whole.find("\r\n# Startup & Engine\r\n"), std::string::npos);
    const std::string last = "\r\n;midi_relative_master=0\r\n";
    EXPECT_EQ(whole.substr(whole.size() - last.size()), last);
}

}  // namespace
