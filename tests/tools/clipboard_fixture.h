// What the clipboard tests over real source modules share: the engine started with one real
// source, the tool ready, parameter lines and a paste of slots 0 and 1.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "core/engine.h"
#include "core/ini.h"
#include "core/registry.h"
#include "core/slots.h"
#include "tests/core/module_fixture.h"
#include "tools/clipboard.h"

// The engine with `proc` serving `row` as its only configured source ("source_..." line),
// the posteffects module mocked, and the clipboard tool loaded with its defaults.
inline void clipboard_test_start(int row, ModuleProc proc, const char* source_line) {
    module_registry_set_proc(row, proc);
    mock_install_posteffects();
    ini_add_line(source_line);
    ASSERT_TRUE(engine_init());
    ASSERT_TRUE(sources_load());
    ASSERT_TRUE(posteffects_init());
}

inline void clipboard_test_tool_defaults() {
    ModuleCall call;
    clipboard_tool(MSG_LOAD, &call);
    clipboard_tool(MSG_DEFAULTS, &call);
}

inline void clipboard_test_parse(int slot, const char* line) {
    ModuleCall call;
    call.param_line = line;
    slot_send(slot, MSG_PARSE, &call);
}

// Slots 0 and 1 copied, then pasted from stored slots `choice0` and `choice1`.
inline void clipboard_test_paste(uint8_t choice0, uint8_t choice1) {
    ClipboardState& st = clipboard_state;
    st.src_choice[0] = choice0, st.src_choice[1] = choice1;
    st.paste_src[0] = st.paste_src[1] = 1;
    clipboard_button(0);
    clipboard_button(1);
    clipboard_tool_tick();
    clipboard_paste_pending = 0;
}
