// The command layer's test bench.
#include "tests/control/commands_fixture.h"

#include <filesystem>

#include "control/commands.h"
#include "control/control.h"
#include "control/hotkeys.h"
#include "control/timeline.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/memory.h"
#include "core/slots.h"
#include "data/datapack.h"
#include "tests/core/module_fixture.h"

void Commands::SetUp() {
    engine_test_reset();
    records_reset_for_test();
    commands_reset_for_test();
    triggers_reset_for_test();
    timeline_reset_for_test();
    hotkeys_reset_for_test();
    engine_options.norecord = 0;
    std::filesystem::create_directories(folder.path() / "dat");
    control_install_hooks();
    // Comes last, so the scope opens on records that have already been reset.
    schedule.emplace(RECORD_SCHEDULED);
}

void Commands::TearDown() {
    // The scope ends before the records are reset, and the link check runs while the test's
    // records are still in place.
    schedule.reset();
    EXPECT_EQ(record_links_fault(), "");
    datapack_close();
    records_reset_for_test();
    commands_reset_for_test();
    triggers_reset_for_test();
    timeline_reset_for_test();
    hotkeys_reset_for_test();
    engine_test_reset();
}

void Commands::pack(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<DatapackInput> entries;
    for (const auto& [name, text] : files) entries.push_back({name, bytes_of(text), false});
    // A test may call this more than once, so the pack in use is closed before its file is
    // rewritten. The relative name below works because the fixture's working folder is the
    // temporary one.
    datapack_close();
    write_bytes(folder.file("velmora.dat"), build_pack(entries));
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
}

void Commands::start_engine(const std::vector<const char*>& lines) {
    // Each mock's default is its own row number, 14 for MOCK_A for example, which tells their
    // values apart.
    for (int row : {MOCK_A, MOCK_B, MOCK_C, MOCK_D}) mock_install(row, {.default_value = row});
    mock_install_posteffects();
    for (const char* line : {"source_shifter", "source_picliner", "source_picwave", "source_picmaze"})
        ini_add_line(line);
    // The configuration must be complete before engine_init. The test's lines follow the fixture's
    // own.
    for (const char* line : lines) ini_add_line(line);
    ASSERT_TRUE(engine_init());
    ASSERT_TRUE(sources_load());
    ASSERT_TRUE(posteffects_init());
    // Start-up is over here, so the test begins with fresh records and no mock events from
    // loading.
    records_reset_for_test();
    control_install_hooks();
    mock_clear_events();
}

void Commands::run(int32_t time, const char* word, const char* args) {
    RecordEvent event{};
    event.time = time;
    // The event takes writable text, hence the copies, which live only until this call returns. A
    // null `args` stays null and is not turned into an empty string.
    std::string w = word;
    std::string a = args ? args : "";
    event.command = w.data();
    event.args = args ? a.data() : nullptr;
    // A true result from the pre-handler means the dispatcher is not called.
    if (!records_pre_handler(event)) records_execute(event);
}

void Commands::play(int32_t time) { records_play(time, record_pre_handler, record_executor); }
