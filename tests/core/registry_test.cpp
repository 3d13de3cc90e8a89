// Module registry: loading, the message order a module sees, the dispatcher and unloading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "tests/core/module_fixture.h"

namespace {
// The rows are listed in table order, which the expected lists below rely on: loads, post-loads
// and unloads are compared in that order, so shifter must come before picliner and the painter
// tool before the painter source.
constexpr int ROW_QUIMBO = MODULE_ROW_QUIMBO;  // always loaded
constexpr int ROW_PAINTER_TOOL = MODULE_ROW_PAINTER_TOOL;
constexpr int ROW_PAINTER_SOURCE = MODULE_ROW_PAINTER_SOURCE;
constexpr int ROW_SHIFTER = MODULE_ROW_SHIFTER;
constexpr int ROW_PICLINER = MODULE_ROW_PICLINER;

// Registry rows, slots, configuration and log are process-wide, so the reset on both sides keeps
// one test's mock handlers out of the next. SetUp runs once per test, not once per case, so the
// tests that loop over cases call engine_test_reset() again in each round.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { engine_test_reset(); }
    void TearDown() override { engine_test_reset(); }
};

// The rows are looked up by id, so an entry inserted or moved without its id shows up as a wrong
// name. The two painter rows share both names and differ only in kind.
TEST_F(RegistryTest, TableHoldsTheRowsInTheirOrder) {
    struct Row {
        ModuleRowId row;
        const char* name;
        const char* short_name;
        uint8_t kind;
        uint8_t load_state;
    };
    const Row rows[] = {
        {MODULE_ROW_BLACK, "black", "black", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_QUIMBO, "quimbo", "quimbo", MODULE_SOURCE, LOAD_HIDDEN},
        {MODULE_ROW_ROTOZOOM, "rotozoom", "rotozum", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_PAINTER_TOOL, "painter", "painter", MODULE_TOOL, LOAD_OFF},
        {MODULE_ROW_PAINTER_SOURCE, "painter", "painter", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_CLIPBOARD, "clipboard", "clipbrd", MODULE_TOOL, LOAD_OFF},
        {MODULE_ROW_PICPLASMA, "picplasma", "picplsm", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_MSDOS, "ms-dos", "ms-dos", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_BTCRIVER, "btcriver", "btcriver", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_GRIDCONNECT, "gridconnect", "gridcon", MODULE_SOURCE, LOAD_OFF},
        {MODULE_ROW_ORVEK, "orvek", "orvek", MODULE_SOURCE, LOAD_OFF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        const ModuleEntry& e = module_registry[r.row];
        EXPECT_STREQ(e.name, r.name);
        EXPECT_STREQ(e.short_name, r.short_name);
        // The exact comparison also shows that a tool does not carry MODULE_TOOL_MARKED before it
        // is loaded; LoadReportsWhatTheModuleMade sees that bit added.
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.load_state, r.load_state);
        EXPECT_EQ(e.proc, &placeholder_module);
    }
    // The array needs an entry beyond the MODULE_COUNT rows, whose null proc marks the end.
    EXPECT_EQ(module_registry[MODULE_COUNT].proc, nullptr);
    // Eight characters, not counting the terminator, is the limit; "btcriver" uses all of them.
    for (int i = 0; i < MODULE_COUNT; ++i) EXPECT_LE(std::strlen(module_registry[i].short_name), 8u) << i;
}

// These two are compared by address and not called. Their different return values keep a linker
// that folds identical functions from giving both one address.
int handler_a(int, ModuleCall*) { return 1; }
int handler_b(int, ModuleCall*) { return 2; }

TEST_F(RegistryTest, HandlerTableInstallsEachRowsHandler) {
    const ModuleHandler table[] = {
        {MODULE_ROW_PICWAVE, handler_a},
        {MODULE_ROW_CLIPBOARD, handler_b},
        {MODULE_ROW_ORVEK, nullptr},  // a null handler leaves the row as it was
    };
    module_handlers_install(table);
    // All rows are checked, not just the three in the table, so a handler written into a
    // neighbouring row is noticed too.
    for (int row = 0; row < MODULE_COUNT; ++row) {
        const ModuleProc want = row == MODULE_ROW_PICWAVE     ? handler_a
                                : row == MODULE_ROW_CLIPBOARD ? handler_b
                                                              : placeholder_module;
        EXPECT_EQ(module_registry[row].proc, want) << module_registry[row].name;
    }
}

// No mock is installed, so the row still has placeholder_module. The configuration line makes the
// loader try it; the failure leaves the row off, yet sources_load() as a whole succeeds.
TEST_F(RegistryTest, UnbuiltModulesAreSkippedWithTheLogLine) {
    ini_add_line("source_picplasma");
    ASSERT_TRUE(sources_load());
    EXPECT_EQ(module_registry[MODULE_ROW_PICPLASMA].load_state, LOAD_OFF);
    EXPECT_TRUE(log_has("SOURCE > picplasma < loading"));
    EXPECT_TRUE(log_has("source > picplasma < skipping due to error"));
}

// The setup pages' movie row names a module with no registry row: its line loads nothing and
// says why; under "sources_off" it says nothing, as no line loads then.
TEST_F(RegistryTest, ALineForAModuleWithoutARowSaysWhyNothingLoads) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off ? "sources_off" : "on");
        engine_test_reset();
        log_reset_for_test();
        if (off) ini_add_line("sources_off");
        ini_add_line("source_swfplay");
        ASSERT_TRUE(sources_load());
        EXPECT_EQ(log_has("SOURCE > swfplay < not loaded: no Flash player is available"), !off);
    }
}

// A module's whole life: loaded once, post-loaded once after every row, reset on
// assignment, ticked, rendered and overlaid per frame, closed on its request, unloaded.
TEST_F(RegistryTest, ModuleSeesTheMessagesInProtocolOrder) {
    mock_install(ROW_SHIFTER);
    mock_install(ROW_PICLINER);
    mock_install_posteffects();
    ini_add_line("source_shifter");
    ini_add_line("source_picliner");
    ASSERT_TRUE(engine_init());
    ASSERT_TRUE(sources_load());
    ASSERT_TRUE(posteffects_init());

    // Both loads come before either post-load, and the post-loads run in table order.
    std::vector<std::pair<int, int>> load_phase;
    // The posteffects mock logs as row -1 and is left out, since only the order among registry
    // rows matters here.
    for (const MockEvent& e : mock_events())
        if (e.row >= 0) load_phase.emplace_back(e.row, e.message);
    const std::vector<std::pair<int, int>> expected_load = {
        {ROW_SHIFTER, MSG_LOAD}, {ROW_PICLINER, MSG_LOAD}, {ROW_SHIFTER, MSG_POSTLOAD}, {ROW_PICLINER, MSG_POSTLOAD}};
    EXPECT_EQ(load_phase, expected_load);
    for (const MockEvent& e : mock_events(ROW_SHIFTER)) EXPECT_EQ(e.module_name, "shifter");

    // Dropping the load messages makes the list compared at the end begin with the MSG_DEFAULTS
    // that slot_assign sends.
    mock_clear_events();
    slot_assign(0, ROW_SHIFTER);
    for (int frame = 0; frame < 2; ++frame) {
        ModuleCall tick;
        tick.tick_steps = 1;
        slot_send(0, MSG_TICK, &tick);
        slot_render(0, &channel_buffers[0]);
    }
    // The third render asks to leave. MSG_CLOSE then takes the place of the overlay, which is why
    // the expected list has three MSG_RENDER but only two MSG_OVERLAY.
    mock_config(ROW_SHIFTER).close_on = MSG_RENDER;
    slot_render(0, &channel_buffers[0]);
    EXPECT_EQ(source_slots[0].module.load(), -1);
    slot_render(0, &channel_buffers[0]);  // an emptied slot is not called again
    // MSG_UNLOAD goes to each loaded module and not to each slot: picliner was never assigned and
    // still gets it, and shifter gets it although its slot is already empty.
    engine_hooks.control.shutdown_modules();

    const std::vector<int> expected = {MSG_DEFAULTS, MSG_TICK,   MSG_RENDER, MSG_OVERLAY, MSG_TICK,
                                       MSG_RENDER,   MSG_OVERLAY, MSG_RENDER, MSG_CLOSE,   MSG_UNLOAD};
    EXPECT_EQ(mock_messages(ROW_SHIFTER), expected);
    EXPECT_EQ(mock_messages(ROW_PICLINER), std::vector<int>{MSG_UNLOAD});
    EXPECT_EQ(mock_messages(-1).back(), MSG_UNLOAD);  // the posteffects are unloaded last
    // Unloading undoes what loading set in the row: the state, the defaults block and its size go
    // back together, so pointer and size still agree.
    EXPECT_EQ(module_registry[ROW_SHIFTER].load_state, LOAD_OFF);
    EXPECT_EQ(module_registry[ROW_SHIFTER].default_block, nullptr);
    EXPECT_EQ(module_registry[ROW_SHIFTER].block_size, 0);
}

// Which rows a configuration loads, and the state copies sized after the largest block.
TEST_F(RegistryTest, ConfigurationSelectsTheRowsToLoad) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        std::vector<int> loaded;       // rows that get MSG_LOAD, in order
        std::vector<int> post_loaded;  // rows that get MSG_POSTLOAD
        // The largest block_size among the rows that were sent MSG_LOAD. Quimbo's 700 counts even
        // under "sources_off"; with both painters the largest of 700, 800 and 900 is 900; the
        // failing shifter still raises it to 5000.
        int32_t state_size;            // expected max_state_size
    };
    const Case cases[] = {
        {"sources_off", {"sources_off", "source_shifter", "tool_painter"}, {ROW_QUIMBO}, {}, 700},
        {"source_painter", {"source_painter"}, {ROW_QUIMBO, ROW_PAINTER_SOURCE}, {ROW_PAINTER_SOURCE}, 900},
        {"tool_painter", {"tool_painter"}, {ROW_QUIMBO, ROW_PAINTER_TOOL}, {ROW_PAINTER_TOOL}, 800},
        {"both painters",
         {"tool_painter", "source_painter"},
         {ROW_QUIMBO, ROW_PAINTER_TOOL, ROW_PAINTER_SOURCE},
         {ROW_PAINTER_TOOL, ROW_PAINTER_SOURCE},
         900},
        {"failed load still counts", {"source_shifter"}, {ROW_QUIMBO, ROW_SHIFTER}, {}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_test_reset();
        // Each mock reports a different size, so max_state_size alone tells which rows were
        // counted.
        mock_install(ROW_QUIMBO, {.block_size = 700});
        mock_install(ROW_PAINTER_TOOL, {.block_size = 800});
        mock_install(ROW_PAINTER_SOURCE, {.block_size = 900});
        mock_install(ROW_SHIFTER, {.block_size = 5000, .fail_load = true});
        for (const char* line : c.lines) ini_add_line(line);
        ASSERT_TRUE(sources_load());

        std::vector<int> loaded, post_loaded;
        for (const MockEvent& e : mock_events()) {
            if (e.message == MSG_LOAD) loaded.push_back(e.row);
            if (e.message == MSG_POSTLOAD) post_loaded.push_back(e.row);
        }
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(post_loaded, c.post_loaded);
        EXPECT_EQ(max_state_size, c.state_size);
        // No module has been assigned yet. The slots still need their buffers now, because
        // slot_assign copies a module's defaults into the buffer that is already there.
        for (const SourceSlot& s : source_slots) EXPECT_NE(s.state, nullptr);
        EXPECT_NE(swap_scratch, nullptr);
        // The row starts as LOAD_HIDDEN and ends as LOAD_OFF although it received MSG_LOAD, so
        // load_state alone does not tell whether this row was loaded.
        EXPECT_EQ(module_registry[ROW_QUIMBO].load_state, LOAD_OFF);  // loaded but never offered
        EXPECT_FALSE(log_has("SOURCE > quimbo < loading"));
    }
    // The engine still holds the last case here, the one where shifter fails, so these checks
    // speak of that case only.
    EXPECT_EQ(module_registry[ROW_SHIFTER].load_state, LOAD_OFF);
    EXPECT_TRUE(log_has("source > shifter < skipping due to error"));
    EXPECT_EQ(module_registry[ROW_SHIFTER].default_block, nullptr);
}

TEST_F(RegistryTest, LoadReportsWhatTheModuleMade) {
    struct Case {
        int64_t bytes;
        bool use_line;
    };
    // The middle value is one byte short of 33 MB: 33554432 + 1048575 = 34603007. It must log
    // nothing, so rounding up, or comparing plain bytes with 32 MB, would fail this case.
    const Case cases[] = {{32ll << 20, false}, {(32ll << 20) + 1048575, false}, {33ll << 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        engine_test_reset();
        mock_install(ROW_SHIFTER, {.load_mem_bytes = c.bytes});
        mock_install(ROW_PAINTER_TOOL, {.tool_flag = 1});
        ini_add_line("source_shifter");
        ini_add_line("tool_painter");
        // This line names the row that overcontrol_module must hold after loading; it stands
        // beside the plain "source_shifter" line and does not replace it.
        ini_add_line("source_shifter_overcontrol");
        ASSERT_TRUE(sources_load());
        EXPECT_TRUE(log_has("SOURCE > shifter < loading"));
        EXPECT_TRUE(log_has("TOOL > painter < loading"));
        EXPECT_EQ(log_has("SOURCE > shifter < use 33 MB"), c.use_line);
        EXPECT_EQ(module_registry[ROW_SHIFTER].load_state, LOAD_LOADED);
        EXPECT_EQ(module_registry[ROW_SHIFTER].block_size, static_cast<int32_t>(sizeof(MockState)));
        EXPECT_NE(module_registry[ROW_SHIFTER].default_block, nullptr);
        // The module's tool_flag is merged into the kind as an extra bit, so code that compares
        // kind with MODULE_TOOL directly would miss a marked tool.
        EXPECT_EQ(module_registry[ROW_PAINTER_TOOL].kind, MODULE_TOOL | MODULE_TOOL_MARKED);
        EXPECT_EQ(tool_count, 1);
        EXPECT_EQ(overcontrol_module, ROW_SHIFTER);
    }
}

TEST_F(RegistryTest, DispatcherGivesEachCallItsOwnInputViewAndActsOnRequests) {
    mock_install(ROW_SHIFTER);
    ini_add_line("source_shifter");
    ASSERT_TRUE(sources_load());
    // Each view gets its own number, so the pointer a handler sees gives away its view: slot 2
    // reads view 5 and sees 105, slot 3 reads view 6 and sees 106.
    for (int view = 0; view < MOUSE_VIEW_COUNT; ++view) input_event.view_x[view] = 100 + view;
    mock_clear_events();

    ModuleCall call;
    // The result is the row of the module that was called, or 0 when the slot is empty and nothing
    // was called.
    EXPECT_EQ(slot_dispatch(2, MSG_INPUT, &call), 0);  // empty slot
    EXPECT_TRUE(mock_events().empty());

    // Both slots hold the same module, so only the slot number can explain a difference in pointer
    // or state. The events are cleared afterwards to drop the two MSG_DEFAULTS.
    slot_assign(2, ROW_SHIFTER);
    slot_assign(3, ROW_SHIFTER);
    mock_clear_events();
    // If this request survived into the dispatch, slot 2 would be closed after its first message
    // and the later check of its module would fail.
    call.close_request = 1;  // stale requests of the caller are cleared
    EXPECT_EQ(slot_dispatch(2, MSG_INPUT, &call), ROW_SHIFTER);
    EXPECT_EQ(slot_dispatch(3, MSG_INPUT, &call), ROW_SHIFTER);
    const std::vector<MockEvent> seen = mock_events(ROW_SHIFTER);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].pointer_x, 105);  // view = slot + 3
    EXPECT_EQ(seen[1].pointer_x, 106);
    EXPECT_FALSE(seen[0].input_is_shared);
    EXPECT_EQ(seen[0].state, source_slots[2].state);
    EXPECT_EQ(seen[1].state, source_slots[3].state);
    // All slots read the same input_event, so the per-slot pointer has to be written into a copy;
    // written here, it would leak into the next slot's call.
    EXPECT_EQ(input_event.pointer_x, 0);  // the shared record is untouched
    EXPECT_EQ(source_slots[2].module.load(), ROW_SHIFTER);

    mock_config(ROW_SHIFTER).solo_on = MSG_INPUT;
    slot_dispatch(2, MSG_INPUT, &call);
    EXPECT_EQ(source_slots[2].solo.load(), 1);

    mock_clear_events();
    mock_config(ROW_SHIFTER).close_on = MSG_INPUT;
    // A name is put in beforehand so that the check below can tell a cleared field from one that
    // was empty all along.
    std::strcpy(source_slots[2].pending_name, "noise");
    slot_dispatch(2, MSG_INPUT, &call);
    EXPECT_EQ(mock_messages(ROW_SHIFTER), (std::vector<int>{MSG_INPUT, MSG_CLOSE}));
    EXPECT_EQ(source_slots[2].module.load(), -1);
    EXPECT_STREQ(source_slots[2].pending_name, "");
    // The request is used up by the dispatcher, so the caller can pass the same `call` on without
    // closing another module.
    EXPECT_EQ(call.close_request, 0);
}

TEST_F(RegistryTest, PictureNoticeAndUnloadReachOnlyLoadedRows) {
    mock_install(ROW_QUIMBO);  // always loaded, never offered to slots
    mock_install(ROW_SHIFTER);
    // A row whose load failed counts as not loaded: it gets neither the notice nor MSG_UNLOAD,
    // just like the painter row that was not configured.
    mock_install(ROW_PICLINER, {.fail_load = true});
    mock_install(ROW_PAINTER_SOURCE);  // not configured
    mock_install_posteffects();
    ini_add_line("source_shifter");
    ini_add_line("source_picliner");
    ASSERT_TRUE(sources_load());
    mock_clear_events();

    Picture picture;
    modules_notify_picture(0, &picture);
    modules_unload_all();

    // The always-loaded row hears no picture notice but is unloaded: its load made things.
    std::vector<std::pair<int, int>> seen;
    for (const MockEvent& e : mock_events()) seen.emplace_back(e.row, e.message);
    const std::vector<std::pair<int, int>> expected = {{ROW_SHIFTER, MSG_PICTURE_ADDED},
                                                       {ROW_QUIMBO, MSG_UNLOAD},
                                                       {ROW_SHIFTER, MSG_UNLOAD},
                                                       {-1, MSG_UNLOAD}};
    EXPECT_EQ(seen, expected);
    // The first event of this row is the picture notice, so this checks that the module name is
    // filled in for notices as well.
    EXPECT_EQ(mock_events(ROW_SHIFTER).front().module_name, "shifter");
}
}  // namespace
