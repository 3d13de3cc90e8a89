// The source pages' model: lists of loaded modules, putting a module into the page's slot,
// the queued slot operations and the title lines, with a registry of three fake modules.
#include "gui/panels/source_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/panels/slot_frames.h"
#include "guikit/core/window.h"

namespace {

// Every call of fake_module is logged here in order, whichever row it was made for. A test clears
// the vector right before the step it checks, so comparing the whole vector also proves that no
// further message was sent.
std::vector<int> messages;
GuiWindow page_left, page_right;

// All fake rows share this one proc, so a logged message does not tell which module received it.
// The call block is touched for MSG_GUI alone; the other messages are only logged and answered
// with 0.
int fake_module(int message, ModuleCall* call) {
    messages.push_back(message);
    if (message == MSG_GUI) {
        call->gui_page = &page_left;
        call->gui_page2 = &page_right;
    }
    return 0;
}

// Follows the event list from its first entry and stops at a null link, at the end marker or at an
// entry without a command. Command and arguments are joined by one space, so "source" with
// "down,tiny" reads "source down,tiny"; null arguments leave just the trailing space.
std::vector<std::string> recorded() {
    std::vector<std::string> lines;
    for (RecordEvent* e = &record_events_first; e && e != record_events_end && e->command; e = e->next)
        lines.push_back(std::string(e->command) + " " + (e->args ? e->args : ""));
    return lines;
}

// Replaces four rows of the global registry with fakes for the length of one test. Tests name
// modules through kRows, because the list functions take list positions while slots hold registry
// rows.
class SourcePages : public ::testing::Test {
protected:
    // Rows: 0 a source with a 12-character short name, 1 a tool, 2 a source with a 3-character
    // name, 3 a source that is not loaded.
    static constexpr std::array<int32_t, 4> kRows = {MODULE_ROW_BLACK, MODULE_ROW_QUIMBO, MODULE_ROW_ROTOZOOM,
                                                     MODULE_ROW_ALFAPIC};
    // The whole registry is copied before the first change, so TearDown can put back even the rows
    // that a single test overwrites. The lists are built only after the rows are set, since they
    // are made from each row's kind and load state.
    void SetUp() override {
        for (size_t i = 0; i < saved.size(); ++i) saved[i] = module_registry[i];
        // Every row is switched off first, so that only the rows set below can enter the lists and
        // the expected counts stay exact.
        for (ModuleEntry& e : module_registry) e.load_state = LOAD_OFF;
        set_row(0, "longsource", "abcdefghijkl", MODULE_SOURCE, LOAD_LOADED);
        set_row(1, "sometool", "tool", MODULE_TOOL, LOAD_LOADED);
        set_row(2, "tiny", "abc", MODULE_SOURCE, LOAD_LOADED);
        set_row(3, "unloaded", "off", MODULE_SOURCE, LOAD_OFF);
        source_slots_reset_for_test();
        records_reset_for_test();
        source_pages_reset_for_test();
        source_lists_build();
        messages.clear();
        // Page 0 starts on source slot 0 and page 1 on tool slot 5. Tests that need another
        // pairing change source_page_panel or source_page_slot themselves.
        source_page_panel = 0;
        source_page_slot[0] = 0;
        source_page_slot[1] = 5;
    }
    // The slots are emptied before the saved rows return, so no slot still names a fake's row once
    // the real procs are back. The page and slot globals go back to 0 for the next test.
    void TearDown() override {
        for (int32_t s = 0; s < SLOT_COUNT; ++s) source_slots[s].module = -1;
        for (size_t i = 0; i < saved.size(); ++i) module_registry[i] = saved[i];
        source_slots_reset_for_test();
        records_reset_for_test();
        source_pages_reset_for_test();
        source_page_panel = 0;
        source_page_slot[0] = source_page_slot[1] = 0;
    }
    // Null pages matter here: a page found later in a row must have come from an answer to
    // MSG_GUI. The null block with size 0 gives the fakes no state of their own.
    void set_row(size_t i, const char* name, const char* short_name, uint8_t kind, uint8_t load) {
        ModuleEntry& e = module_registry[size_t(kRows[i])];
        e.proc = fake_module;
        e.name = name;
        e.short_name = short_name;
        e.kind = kind;
        e.load_state = load;
        e.gui_page = e.gui_page2 = nullptr;
        e.default_block = nullptr;
        e.block_size = 0;
    }
    std::array<ModuleEntry, MODULE_COUNT + 1> saved{};
};

// Two sources are expected although three rows have that kind, because row 3 is not loaded.
// Entries are registry rows in registry order, and -1 follows the last one.
TEST_F(SourcePages, ListsHoldTheLoadedModulesByKind) {
    ASSERT_EQ(source_list_count, 2);
    EXPECT_EQ(source_list_modules[0], kRows[0]);
    EXPECT_EQ(source_list_modules[1], kRows[2]);
    EXPECT_EQ(source_list_modules[2], -1);
    ASSERT_EQ(tool_list_count, 1);
    EXPECT_EQ(tool_list_modules[0], kRows[1]);
    EXPECT_EQ(tool_list_modules[1], -1);
}

// A set loading more than a list holds: the lists keep the first 20 of each kind in registry
// order and one line each names the rest.
TEST_F(SourcePages, ListsKeepTwentyOfEachKindAndOneLineNamesTheRest) {
    static const char* const names[] = {"s0",  "s1",  "s2",  "s3",  "s4",  "s5",  "s6",  "s7",  "s8",
                                        "s9",  "s10", "s11", "s12", "s13", "s14", "s15", "s16", "s17",
                                        "s18", "s19", "s20", "s21", "t0",  "t1",  "t2",  "t3",  "t4",
                                        "t5",  "t6",  "t7",  "t8",  "t9",  "t10", "t11", "t12", "t13",
                                        "t14", "t15", "t16", "t17", "t18", "t19", "t20"};
    // The two counts exceed the limit of 20 by two and by one, so s20, s21 and t20 are left over.
    // The assertion ties them to the name table and keeps the loop below inside the registry.
    constexpr int32_t SOURCES = 22, TOOLS = 21;
    static_assert(SOURCES + TOOLS == sizeof names / sizeof names[0] && SOURCES + TOOLS <= MODULE_COUNT);
    for (int32_t row = 0; row < SOURCES + TOOLS; ++row) {
        ModuleEntry& e = module_registry[size_t(row)];
        e.proc = fake_module;
        e.name = e.short_name = names[row];
        e.kind = row < SOURCES ? MODULE_SOURCE : MODULE_TOOL;
        e.load_state = LOAD_LOADED;
    }
    const size_t before = log_count();
    source_lists_build();
    ASSERT_EQ(source_list_count, SOURCE_LIST_MAX);
    ASSERT_EQ(tool_list_count, SOURCE_LIST_MAX);
    // Sources fill rows 0 to 21 and tools rows 22 to 42, so tool position i holds row 22 + i. The
    // last listed tool is row 41, and row 42, t20, is dropped.
    for (int32_t i = 0; i < SOURCE_LIST_MAX; ++i) {
        EXPECT_EQ(source_list_modules[i], i);
        EXPECT_EQ(tool_list_modules[i], SOURCES + i);
    }
    // A full list still ends in -1, so each array needs one element more than SOURCE_LIST_MAX.
    EXPECT_EQ(source_list_modules[SOURCE_LIST_MAX], -1);
    EXPECT_EQ(tool_list_modules[SOURCE_LIST_MAX], -1);
    // Only the lines added since the count was taken are compared, so earlier log output cannot
    // disturb the result.
    EXPECT_EQ(log_recent_text(log_count() - before),
              (std::vector<std::string>{"gui: the SOURCE lists hold 20 sources; not listed: s20 s21",
                                        "gui: the TOOL lists hold 20 tools; not listed: t20"}));
    // A set the lists hold is not mentioned.
    for (int32_t row = 0; row < SOURCES + TOOLS; ++row)
        if (row >= 19 && row != SOURCES) module_registry[size_t(row)].load_state = LOAD_OFF;
    // Rows 0 to 18 and row 22 remain loaded, which makes 19 sources and one tool. Both lists have
    // room, so the rebuild must leave the log count unchanged.
    const size_t fits = log_count();
    source_lists_build();
    EXPECT_EQ(source_list_count, 19);
    EXPECT_EQ(tool_list_count, 1);
    EXPECT_EQ(log_count(), fits);
}

// The argument is a position in the source list: 1 is the second loaded source, kRows[2]. An empty
// slot reads back as -1. The record carries the module's name "tiny", not its short name "abc".
TEST_F(SourcePages, ChoosingTheSameModuleReopensItAndRecordsAgain) {
    EXPECT_EQ(source_list_get(), -1);
    source_list_set(1);
    EXPECT_EQ(source_slots[0].module.load(), kRows[2]);
    EXPECT_EQ(source_list_get(), 1);
    messages.clear();
    source_list_set(1);
    EXPECT_EQ(messages, (std::vector<int>{MSG_CLOSE, MSG_DEFAULTS}));
    EXPECT_EQ(source_slots[0].module.load(), kRows[2]);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"source down,tiny", "source down,tiny"}));
}

TEST_F(SourcePages, ToolListServesThePagesToolSlotWithoutRecording) {
    source_page_panel = 1;  // page 1's tool slot is 5
    tool_list_set(0);
    EXPECT_EQ(source_slots[5].module.load(), kRows[1]);
    EXPECT_EQ(tool_list_get(), 0);
    EXPECT_TRUE(recorded().empty());
}

// Argument 1 closes the module and gives it its defaults again while it stays in the slot;
// argument 0 leaves the slot at -1.
TEST_F(SourcePages, NoneEmptiesAndInitRestarts) {
    source_list_set(0);
    messages.clear();
    source_none_init(1);
    EXPECT_EQ(messages, (std::vector<int>{MSG_CLOSE, MSG_DEFAULTS}));
    EXPECT_EQ(source_slots[0].module.load(), kRows[0]);
    source_none_init(0);
    EXPECT_EQ(source_slots[0].module.load(), -1);
}

TEST_F(SourcePages, SlotOperationsQueueForTheEngineTick) {
    struct Case {
        int32_t page, button;
        uint8_t from, to, with_master, with_pe;
        uint8_t op;  // SLOT_OP_NONE: nothing queued
    } cases[] = {
        {0, 0, 2, 2, 0, 1, SLOT_OP_NONE},  // copy onto itself
        {1, 1, 3, 3, 0, 0, SLOT_OP_NONE},  // swap with itself
        {0, 0, 0, 2, 0, 1, SLOT_OP_COPY},
        {1, 1, 1, 3, 0, 0, SLOT_OP_SWAP},
        {1, 2, 1, 1, 1, 0, SLOT_OP_ROTATE},  // roll ignores the slots
    };
    // Each case starts from cleared requests. Without the reset, the copy queued on page 0 would
    // still be there when the swap case expects page 0 to have none.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " button " << c.button);
        source_pages_reset_for_test();
        // 7 is neither page number, so finding it unchanged shows that a refused operation did not
        // touch the index.
        slot_op_index = 7;
        source_page_panel = c.page;
        slot_op_from[c.page] = c.from;
        slot_op_to[c.page] = c.to;
        slot_op_with_master[c.page] = c.with_master;
        slot_op_with_pe[c.page] = c.with_pe;
        source_slot_ops(c.button);
        const SlotOpRequest& r = slot_op_request[c.page];
        EXPECT_EQ(r.op, c.op);
        EXPECT_EQ(slot_op_request[1 - c.page].op, SLOT_OP_NONE);
        if (c.op == SLOT_OP_NONE) {
            EXPECT_EQ(slot_op_index, 7);
            continue;
        }
        EXPECT_EQ(slot_op_index, c.page);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        // The "with master" choice travels in rotate_count: the roll case sets it to 1 and expects
        // a count of 1.
        EXPECT_EQ(r.rotate_count, c.with_master);
        EXPECT_EQ(r.with_pe, c.with_pe);
    }
}

TEST_F(SourcePages, TitleAndSelectedModuleLines) {
    // One character of code 165. The expected texts use both forms: codes spelled out between
    // tildes, as in "~165~", and single characters like this one, and the two do not compare
    // equal.
    const std::string bar(1, char(165));
    EXPECT_EQ(std::string(source_page_title()), "~152~source 1  ");
    EXPECT_EQ(std::string(source_page_text()), "~151~#05#~174~none~175~    ");

    source_list_set(0);  // short name of 12 characters: cut to 10
    EXPECT_EQ(std::string(source_page_title()), "~152~source 1~165~~165~");
    EXPECT_EQ(std::string(source_page_text()), std::string(1, char(151)) + "#01#ABCDEFGHIJ#00#");

    source_list_set(1);  // 3 characters: 7 bar characters follow
    // The name is padded to ten places: "ABC" takes three, so 10 - 3 = 7 bars follow, while the
    // ten letters of the cut name above needed none.
    std::string fill;
    for (int i = 0; i < 7; ++i) fill += bar;
    EXPECT_EQ(std::string(source_page_text()), std::string(1, char(151)) + "#01#ABC#00#" + fill);

    source_page_slot[0] = -1;
    EXPECT_EQ(std::string(source_page_title()), "???");
    EXPECT_EQ(std::string(source_page_text()), "~151~#05#~174~none~175~    ");
}

// The pre and post hooks are tied to the panel, not to the module: the first page gets panel 0's
// restore and backup, the second page panel 1's.
TEST_F(SourcePages, SubpageFollowsTheModulesPageForThePage) {
    modules_build_gui_pages();
    EXPECT_EQ(page_left.pre, panel0_restore_slot);
    EXPECT_EQ(page_left.post, panel0_backup_slot);
    EXPECT_EQ(page_right.pre, panel1_restore_slot);
    EXPECT_EQ(page_right.post, panel1_backup_slot);
    EXPECT_EQ(module_registry[size_t(kRows[3])].gui_page, nullptr) << "an unloaded module is not asked";

    source_list_set(0);
    // The returned text is dropped; the call is made so that source_subpage is brought up to date
    // before it is checked.
    source_page_text();
    EXPECT_EQ(source_subpage[0], &page_left);
    source_page_panel = 1;
    // Page 1 leaves its tool slot for source slot 1, so the same module can be opened from the
    // source list there and must show its second page.
    source_page_slot[1] = 1;
    source_list_set(0);
    source_page_text();
    EXPECT_EQ(source_subpage[1], &page_right);
}

// The range is 1 to 255, so 0 is raised to 1 and 300 is cut to 255, while 100 and 255 pass
// unchanged.
TEST_F(SourcePages, SpeedIsClampedToAByte) {
    for (auto [in, out] : {std::pair{0, 1}, {100, 100}, {255, 255}, {300, 255}}) {
        source_speed_set(in);
        EXPECT_EQ(source_speed_get(), out) << in;
    }
}

}  // namespace
