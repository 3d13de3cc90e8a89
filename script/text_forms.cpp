// Text forms of whole values: quoting, parsable text, JSON, flag words and the trace dump.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "script/script_local.h"

namespace {

// Compares addresses, not contents: equal but separate values do not stop a walk, and only the
// values now being entered are on the path.
bool on_path(const std::vector<const ScriptValue*>& path, const ScriptValue* v) {
    for (const ScriptValue* p : path)
        if (p == v) return true;
    return false;
}

// A value met again below itself, or too deep, is written as its parsable text and not
// entered, so a value that reaches itself ends.
void write_json(ScriptValue* v, std::string& out, const std::string& prefix, std::vector<const ScriptValue*>& path) {
    // Tested at each value, against all of `out`, so text the caller had put there before the walk
    // counts too.
    if (out.size() > SCRIPT_MAX_TEXT) script_throw("JSON text longer than " + std::to_string(SCRIPT_MAX_TEXT) + " bytes");
    // The path holds ancestors only, so a value shared by two siblings is written in full both
    // times. An object or array that is not entered falls to the last branch.
    const bool enter = !on_path(path, v) && static_cast<int>(path.size()) < SCRIPT_MAX_VALUE_DEPTH;
    if ((v->type_flags & SCRIPT_TYPE_OBJECT) && enter) {
        const std::string inner = prefix + "  ";
        out += "{ \n";
        path.push_back(v);
        for (ScriptMember* m = v->first_member; m; m = m->next) {
            out += inner;
            out += script_text_quote(m->name);
            out += " : ";
            write_json(m->value, out, inner, path);
            if (m->next) out += ",\n";
        }
        // Taken off again so that a later sibling may enter the same value.
        path.pop_back();
        out += "\n";
        out += prefix;
        out += "}";
    } else if ((v->type_flags & SCRIPT_TYPE_ARRAY) && enter) {
        const std::string inner = prefix + "  ";
        out += "[\n";
        // The length is the largest digit name plus one, not the member count: a lone element "5"
        // gives 6 passes, five of them for missing elements. Elements past the cap are left out
        // without a mark, and so are members with other names.
        const int32_t count = std::min(script_value_array_length(v), SCRIPT_JSON_MAX_ELEMENTS);
        path.push_back(v);
        for (int32_t i = 0; i < count; ++i) {
            ScriptValue* element = script_value_get_index(v, i);
            // A value held by a member has at least one reference, so a count of 0 marks one that
            // script_value_get_index just made, which nobody else will free.
            const bool fresh = element->ref_count == 0;  // a missing element: a null of our own
            write_json(element, out, inner, path);
            if (fresh) script_value_destroy(element);
            if (i < count - 1) out += ",\n";
        }
        path.pop_back();
        out += "\n";
        out += prefix;
        out += "]";
    } else {
        out += script_value_parsable_text(v);
    }
}

void trace(ScriptValue* v, const std::string& indent, std::string_view name, std::vector<const ScriptValue*>& path) {
    std::string line = indent;
    line += '\'';
    line += name;
    line += "' = '";
    // For an int or double this also stores the number's text in the value, so tracing needs a
    // mutable value.
    line += script_value_to_string(v);
    line += "' ";
    line += script_value_flags_text(v);
    line += '\n';
    script_heap_print(v->heap, line);
    // Tested after the line is printed: a value met again still shows its name, text and flags,
    // but not its members.
    if (on_path(path, v) || static_cast<int>(path.size()) >= SCRIPT_MAX_VALUE_DEPTH) return;
    const std::string inner = indent + " ";
    path.push_back(v);
    for (ScriptMember* m = v->first_member; m; m = m->next) trace(m->value, inner, m->name, path);
    path.pop_back();
}

}  // namespace

std::string script_text_quote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative: it would pass for a control
        // character and print as FFFFFFC3.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\a': out += "\\a"; break;
        case '"': out += "\\\""; break;
        default:
            // Works byte by byte: a tab becomes \x09, and a two-byte UTF-8 letter becomes two
            // escapes, such as \xC3\xA9. Byte 127 goes out as it is.
            if (c < 32 || c > 127) {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string script_value_parsable_text(ScriptValue* v) {
    if (v->type_flags & SCRIPT_NUMERIC_MASK) return script_value_to_string(v);
    if (v->type_flags & SCRIPT_TYPE_FUNCTION) {
        std::string out = "function (";
        // A function's members serve as its parameter list and its text as the body: members a and
        // b with text "{ return a; }" give "function (a,b) { return a; }".
        for (ScriptMember* m = v->first_member; m; m = m->next) {
            out += m->name;
            if (m->next) out += ",";
        }
        out += ") ";
        out += v->text;
        return out;
    }
    if (v->type_flags & SCRIPT_TYPE_STRING) return script_text_quote(v->text);
    return "undefined";
}

// Appends to `out`. The prefix goes before the closing bracket and, two spaces deeper, before
// members, but not before the opening bracket, which continues the caller's line.
void script_value_write_json(ScriptValue* v, std::string& out, const std::string& prefix) {
    std::vector<const ScriptValue*> path;
    write_json(v, out, prefix, path);
}

// Words come in table order, each with its trailing space, so a native function gives "FUNCTION
// NATIVE ". A value with none of these bits gives an empty string.
std::string script_value_flags_text(const ScriptValue* v) {
    struct FlagWord {
        uint32_t bit;
        const char* word;
    };
    static constexpr FlagWord words[] = {
        {SCRIPT_TYPE_FUNCTION, "FUNCTION "}, {SCRIPT_TYPE_OBJECT, "OBJECT "}, {SCRIPT_TYPE_ARRAY, "ARRAY "},
        {SCRIPT_FLAG_NATIVE, "NATIVE "},     {SCRIPT_TYPE_DOUBLE, "DOUBLE "}, {SCRIPT_TYPE_INT, "INTEGER "},
        {SCRIPT_TYPE_STRING, "STRING "},
    };
    static_assert(sizeof words / sizeof words[0] == 7);
    std::string out;
    for (const FlagWord& w : words)
        if (v->type_flags & w.bit) out += w.word;
    return out;
}

void script_value_trace(ScriptValue* v, const std::string& indent, const std::string& name) {
    std::vector<const ScriptValue*> path;
    trace(v, indent, name, path);
}
