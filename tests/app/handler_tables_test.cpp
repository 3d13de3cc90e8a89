// The sources' and tools' handler tables: every row a library claims has a handler, lies in
// the registry, is of the library's kind and is claimed once; installing them hands the
// registry exactly those handlers.
#include <gtest/gtest.h>

#include <set>
#include <span>

#include "core/registry.h"
#include "sources/sources.h"
#include "tools/tools.h"

namespace {
struct Library {
    const char* name;
    std::span<const ModuleHandler> handlers;
    bool tools;  // claims tool rows (and the painter's source row), else source rows
};

TEST(HandlerTables, EveryClaimedRowHasAHandlerOfTheLibrarysKindAndOneOwner) {
    const Library libraries[] = {
        {"sources", sources_handlers(), false},
        {"tools", tools_handlers(), true},
    };
    std::set<int> claimed;
    for (const Library& library : libraries) {
        for (const ModuleHandler& h : library.handlers) {
            SCOPED_TRACE(std::string(library.name) + " row " + std::to_string(h.row));
            ASSERT_LT(h.row, MODULE_COUNT);
            EXPECT_NE(h.proc, nullptr);
            const bool tool_row = (module_registry[h.row].kind & MODULE_TOOL) || h.row == MODULE_ROW_PAINTER_SOURCE;
            EXPECT_EQ(tool_row, library.tools);
            EXPECT_TRUE(claimed.insert(h.row).second) << "claimed twice";
        }
    }

    module_registry_reset_for_test();
    sources_install_hooks();
    tools_install_hooks();
    for (const Library& library : libraries)
        for (const ModuleHandler& h : library.handlers) EXPECT_EQ(module_registry[h.row].proc, h.proc);
    for (int row = 0; row < MODULE_COUNT; ++row) {
        if (claimed.count(row)) continue;
        EXPECT_EQ(module_registry[row].proc, &placeholder_module) << row;
    }
    module_registry_reset_for_test();
}
}  // namespace
