// The tools' handler table and hooks. A new tool is its file, its handler's declaration and
// its row here.
#include "tools/tools.h"

#include <initializer_list>

#include "core/hooks.h"
#include "tools/launchpad.h"
#include "sources/model3d/mk3d_page.h"
#include "sources/page_builder.h"
#include "sources/datavis/poemviz.h"
#include "tools/browser.h"
#include "tools/clipboard.h"
#include "tools/colors.h"
#include "tools/generators.h"
#include "tools/gifmaker.h"
#include "tools/painter.h"
#include "tools/shaders.h"

namespace {
// One row per built tool, in any order: {its registry row, its handler}.
constexpr std::initializer_list<ModuleHandler> handlers = {
    {MODULE_ROW_LAUNCHPAD, launchpad_tool},
    {MODULE_ROW_CLIPBOARD, clipboard_tool},
    {MODULE_ROW_GENERATORS, generators_tool},
    {MODULE_ROW_COLORS, colors_tool},
    {MODULE_ROW_GIFMAKER, gifmaker_tool},
    {MODULE_ROW_PAINTER_TOOL, painter_tool},
    {MODULE_ROW_PAINTER_SOURCE, painter_tool},
    {MODULE_ROW_BROWSER, browser_tool},
    {MODULE_ROW_SHADERS, shaders_tool},
};
}  // namespace

std::span<const ModuleHandler> tools_handlers() { return {handlers.begin(), handlers.size()}; }

void tools_install_hooks() {
    module_handlers_install(tools_handlers());
    engine_hooks.tools.clipboard_tool_tick = clipboard_tool_tick;
    // The model viewer's "col" button reads the shared colours from here on.
    mk3d_shared_colour = colors_shared_colour;
    // So do the picture sources' "col" buttons.
    picture_shared_colour = colors_shared_colour;
    poemviz_shared_colour = colors_shared_colour;
}
