// The widget dispatcher: every GUI message to a widget goes to the handler of its type.
//
// Threads: the GUI thread only.
#pragma once
#include <cstdint>

#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

// Runs the behaviour of the widget's type for one message (its low byte). Types outside
// 0..41 and type 32 do nothing; so does every message a type does not handle.
void gui_widget_dispatch(uint8_t message, GuiWidget* widget);
// Bytes of the widget's descriptor that a bound window copies: the whole record, the head
// of head-only records, head and n items for types 8 and 25; 0 for type 32 and codes
// outside 0..41.
int32_t gui_widget_data_size(const GuiWidget* widget);
// The handler table, one row per type code.
extern const GuiWidgetHandler gui_widget_handlers[GUI_WIDGET_TYPE_COUNT];
// Serves one type with another handler (null: the table's again); returns the one it
// replaced (tests only: probes that record what the routing sends).
GuiWidgetHandler gui_widget_handler_swap_for_test(int32_t type, GuiWidgetHandler handler);
