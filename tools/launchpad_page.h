// The launchpad tool's page: one unbound window whose widgets edit the tool's static state
// block directly.
// Threads: the GUI thread (MSG_GUI).
#pragma once

struct GuiWindow;

// The "LAUNCHPAD" page, built and prepared at the first call. Later calls hand back the same
// window: building it again would drop the nodes of a window the GUI may still hold.
GuiWindow* launchpad_tool_page();
