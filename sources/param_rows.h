// Parameter lines by table: one row per key of a source's state (its field, how the value is
// read, how it is written back), so that save and parse walk the same rows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/registry.h"
#include "core/text.h"

enum class ParamRead : uint8_t {
    clamped,  // atoi_clamped(value, low, high)
    number,   // the plain decimal value, unclamped
};

template <typename State>
struct ParamRow {
    const char* key;
    int32_t State::*word;  // a 32-bit field, or null
    uint8_t State::*byte;  // a byte field (takes the low 8 bits), or null
    ParamRead read;
    int32_t low, high;        // bounds of ParamRead::clamped
    const char* unit = "";    // written behind the number ("s"); the decimal reading stops at it
};

template <typename State>
int32_t param_row_value(const State& state, const ParamRow<State>& row) {
    return row.word ? state.*row.word : state.*row.byte;
}

// "key,<value><unit>".
template <typename State>
std::string param_row_line(const State& state, const ParamRow<State>& row) {
    return std::string(row.key) + "," + std::to_string(param_row_value(state, row)) + row.unit;
}

// Applies `value` when `key` is the row's; true when it was.
template <typename State>
bool param_row_parse(State& state, const ParamRow<State>& row, std::string_view key, std::string_view value) {
    if (key != row.key) return false;
    const int32_t v = row.read == ParamRead::clamped ? atoi_clamped(value, row.low, row.high) : decimal_value(value);
    if (row.word)
        state.*row.word = v;
    else
        state.*row.byte = static_cast<uint8_t>(v);
    return true;
}

// One save line through the call's callback.
inline void param_save_line(const ModuleCall& call, const std::string& line) {
    if (call.save_line) call.save_line(call.save_context, line.c_str());
}

// The end of a handler whose slot state is one block of its own: MSG_SAVE and MSG_PARSE
// through the source's writer and reader of the slot's copy (nothing without a copy), MSG_GUI
// through its page builder, and on every call the default block and its size handed back.
template <typename State>
struct SourceStateTail {
    State* block;
    void (*save)(const State& state, const ModuleCall& call);
    void (*parse)(State& state, const char* line);
    void (*gui)(ModuleCall& call);
};

// Returns the handler's 0.
template <typename State>
int source_state_tail(int message, ModuleCall& call, const SourceStateTail<State>& tail) {
    if (auto* state = static_cast<State*>(call.state)) {
        if (static_cast<uint8_t>(message) == MSG_SAVE) tail.save(*state, call);
        if (static_cast<uint8_t>(message) == MSG_PARSE) tail.parse(*state, call.param_line);
    }
    if (static_cast<uint8_t>(message) == MSG_GUI) tail.gui(call);
    call.state_block = tail.block;
    call.state_size = static_cast<int32_t>(sizeof(State));
    return 0;
}
