// The built-in natives: nested runs, dumps, copies, random numbers, string and array
// methods, integer parsing and JSON text.
#include <string>
#include <vector>

#include "platform/crt_rand.h"
#include "script/script_local.h"

namespace {

// Valid only in natives whose builtin_rows entry has on_interpreter set; the others are registered
// with null user data.
ScriptInterpreter* interp_of(void* user_data) { return static_cast<ScriptInterpreter*>(user_data); }
ScriptValue* self(ScriptValue* scope) { return script_arg(scope, "this"); }
// Returns a copy, so the text holds even if the argument's value changes later, for instance
// during a nested run started with it.
std::string text_arg(ScriptValue* scope, const char* name) { return script_value_to_string(script_arg(scope, name)); }
int32_t int_arg(ScriptValue* scope, const char* name) { return script_value_get_int(script_arg(scope, name)); }
// Plain char may be signed or unsigned depending on the platform; the cast makes byte 0xE9 give
// -23 everywhere.
int32_t signed_byte(char c) { return static_cast<signed char>(c); }

// Writes no result, so a script sees undefined from exec; native_eval is the one that hands a
// value back.
void native_exec(ScriptValue* scope, void* user_data) {
    script_run_execute(interp_of(user_data), text_arg(scope, "jsCode"));
}

void native_eval(ScriptValue* scope, void* user_data) {
    ScriptMember* result = script_run_evaluate(interp_of(user_data), text_arg(scope, "jsCode"));
    // The result is shared with "return" before the handle is destroyed. The handle may hold the
    // last reference, and in the other order the value could be freed before it is returned.
    script_set_return_value(scope, result->value);
    script_member_destroy(result);
}

// Starts at the root, so it prints the globals; native_object_dump prints just the value it was
// called on.
void native_trace(ScriptValue*, void* user_data) { script_value_trace(interp_of(user_data)->root, "", ""); }

void native_object_dump(ScriptValue* scope, void*) { script_value_trace(self(scope), "> ", ""); }

// Fills the existing "return" value with a copy of "this"; nested members are copied too, except
// for shared prototypes.
void native_object_clone(ScriptValue* scope, void*) {
    ScriptValue* source = self(scope);
    script_value_copy_from(script_return_value(scope), source);
}

// The divisor is a double so that the fraction survives.
void native_randf(ScriptValue* scope, void*) { script_value_set_double(script_return_value(scope), crt_rand() / 32767.0); }

// A negative seed wraps to unsigned: -1 seeds with 4294967295.
void native_srand(ScriptValue* scope, void*) { crt_srand(static_cast<uint32_t>(int_arg(scope, "seed"))); }

void native_rand(ScriptValue* scope, void*) {
    const int32_t max = int_arg(scope, "max");
    // Drawn before max is looked at, so rand(0) also moves the generator on by one step.
    const int32_t draw = crt_rand();
    // A draw is never negative, so the remainder is not either; rand(0) gives 0.
    script_value_set_int(script_return_value(scope), max == 0 ? 0 : draw % max);
}

// Both ends are included. For randInt(1, 6) the span is 6, and a draw of 17 gives 1 + 17 % 6 = 6.
// The 64-bit arithmetic keeps the span exact: the full int range has 4294967296 values, which 32
// bits could not hold.
void native_rand_int(ScriptValue* scope, void*) {
    const int64_t min = int_arg(scope, "min");
    const int64_t max = int_arg(scope, "max");
    const int64_t draw = crt_rand();
    // An empty range (max = min - 1) gives min; other ranges as the 32-bit form gives them.
    const int64_t span = max - min + 1;
    const int64_t r = span == 0 ? min : min + draw % span;
    // Going through uint32_t keeps the low 32 bits, so a sum outside the int range wraps.
    script_value_set_int(script_return_value(scope), static_cast<int32_t>(static_cast<uint32_t>(r)));
}

// Only the first byte counts: "AB" gives 65, and an empty text gives 0.
void native_char_to_int(ScriptValue* scope, void*) {
    const std::string text = text_arg(scope, "ch");
    script_value_set_int(script_return_value(scope), text.empty() ? 0 : signed_byte(text[0]));
}

// The string natives read "this" in place: its text stays put while they run, since they
// change no value but their result, which the call made apart from it.
void native_index_of(ScriptValue* scope, void*) {
    ScriptValue* search = script_arg(scope, "search");
    const std::string& text = script_value_to_string(self(scope));
    const size_t at = text.find(script_value_to_string(search));
    // The position counts bytes, not characters. An empty search text is found at 0.
    script_value_set_int(script_return_value(scope), at == std::string::npos ? -1 : static_cast<int32_t>(at));
}

// lo is included and hi is not: "hello" with 1 and 3 gives "el". The bounds are widened to 64 bits
// so that hi - lo can't overflow.
void native_substring(ScriptValue* scope, void*) {
    const int64_t lo = int_arg(scope, "lo");
    const int64_t hi = int_arg(scope, "hi");
    ScriptValue* result = script_return_value(scope);
    const std::string_view text = script_value_to_string(self(scope));
    std::string_view out;
    // Bounds are neither swapped nor clamped: hi past the end, a negative lo or hi <= lo gives the
    // empty string.
    if (hi - lo > 0 && lo >= 0 && hi <= static_cast<int64_t>(text.size())) out = text.substr(lo, hi - lo);
    script_value_set_string(result, out);
}

}  // namespace

// Does the work of String.charAt for the scope-based native_char_at and, through direct_rows, for
// callers that hold the three values themselves. It stands outside the unnamed namespace so that
// other source files can link to it. A position outside the text gives the empty string.
void script_char_at(ScriptValue* self, ScriptValue* arg, ScriptValue* result) {
    const int32_t pos = script_value_get_int(arg);
    const std::string_view text = script_value_to_string(self);
    std::string_view out;
    if (pos >= 0 && static_cast<size_t>(pos) < text.size()) out = text.substr(pos, 1);
    script_value_set_string(result, out);
}

namespace {

void native_char_at(ScriptValue* scope, void*) {
    ScriptValue* pos = script_arg(scope, "pos");
    ScriptValue* result = script_return_value(scope);
    script_char_at(self(scope), pos, result);
}

// The counterpart of script_char_at for codes. A position outside the text gives 0, the same
// answer as a zero byte inside it.
void char_code_at(ScriptValue* self, ScriptValue* arg, ScriptValue* result) {
    const int32_t pos = script_value_get_int(arg);
    const std::string& text = script_value_to_string(self);
    const int32_t code = pos >= 0 && static_cast<size_t>(pos) < text.size() ? signed_byte(text[pos]) : 0;
    script_value_set_int(result, code);
}

void native_char_code_at(ScriptValue* scope, void*) {
    ScriptValue* pos = script_arg(scope, "pos");
    ScriptValue* self_value = self(scope);
    char_code_at(self_value, pos, script_return_value(scope));
}

void native_from_char_code(ScriptValue* scope, void*) {
    // Only the low byte is kept: 321 gives 65, "A". A zero byte, as from 0 or 256, gives the empty
    // string, not a one-byte text.
    const char c = static_cast<char>(int_arg(scope, "char") & 0xff);
    script_value_set_string(script_return_value(scope), c ? std::string(1, c) : std::string());
}

void native_split(ScriptValue* scope, void*) {
    ScriptValue* result = script_return_value(scope);
    // Made an array before anything is appended, so a text without elements still returns an empty
    // array.
    script_value_set_array(result);
    const std::string separator = text_arg(scope, "separator");
    const std::string& text = script_value_to_string(self(scope));
    int32_t count = 0;
    auto append = [&](std::string_view element) {
        // Elements are members named "0", "1" and so on, made in the heap of the result so that
        // the same interpreter owns them.
        script_value_add_member(result, std::to_string(count++), script_value_new_string(result->heap, element));
    };
    if (separator.empty()) {
        // Every byte on its own (the cutting rule would run past the end of the text).
        for (char c : text) append(std::string_view(&c, 1));
        return;
    }
    // After a match the text goes on one byte behind the match's start, whatever the
    // separator's length.
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        append(std::string_view(text).substr(start, at - start));
        // "a, b" cut at ", " matches at 1, so the rest starts at 2 and the second element is " b",
        // with its space.
        start = at + 1;
    }
    // Nothing is added for an empty remainder: "a,b," gives two elements and an empty text none,
    // while ",a" does begin with an empty element.
    if (start < text.size()) append(std::string_view(text).substr(start));
}

void native_parse_int(ScriptValue* scope, void*) {
    script_value_set_int(script_return_value(scope), script_parse_int(text_arg(scope, "str")));
}

// Gives the byte code of a one-byte text and 0 for any other length: "7" gives 55, "42" gives 0.
// Reading decimal text is the job of native_parse_int.
void native_value_of(ScriptValue* scope, void*) {
    const std::string text = text_arg(scope, "str");
    script_value_set_int(script_return_value(scope), text.size() == 1 ? signed_byte(text[0]) : 0);
}

void native_json_stringify(ScriptValue* scope, void*) {
    std::string out;
    // The writer appends to the string it is given, so the text is built up locally and stored
    // once complete.
    script_value_write_json(script_arg(scope, "obj"), out, "");
    script_value_set_string(script_return_value(scope), out);
}

// Walks the member list, not the indexes, and stops at the first match; the answer is the int 1 or
// 0.
void native_array_contains(ScriptValue* scope, void*) {
    ScriptValue* obj = script_arg(scope, "obj");
    int32_t found = 0;
    for (ScriptMember* m = self(scope)->first_member; m && !found; m = m->next)
        if (script_value_equals(m->value, obj)) found = 1;
    script_value_set_int(script_return_value(scope), found);
}

// Removes every element equal to obj, then closes the gaps. Matches are collected first because
// removing a member during the walk could free the one whose next link is needed. Their indexes
// are noted at the same time, since the names go with the members.
void native_array_remove(ScriptValue* scope, void*) {
    ScriptValue* array = self(scope);
    ScriptValue* obj = script_arg(scope, "obj");
    std::vector<int32_t> removed;
    std::vector<ScriptMember*> doomed;
    for (ScriptMember* m = array->first_member; m; m = m->next) {
        if (script_value_equals(m->value, obj)) {
            removed.push_back(script_member_index(m));
            doomed.push_back(m);
        }
    }
    for (ScriptMember* m : doomed) script_value_remove_member(array, m);
    for (ScriptMember* m = array->first_member; m; m = m->next) {
        const int32_t index = script_member_index(m);
        // Each survivor moves down by the number of removed indexes not above its own. Removing x
        // from [a, x, b, x, c] notes 1 and 3, so a stays at 0, b goes from 2 to 1 and c from 4 to
        // 2.
        int32_t below = 0;
        for (int32_t r : removed)
            if (r <= index) ++below;
        script_member_set_index(m, index - below);
    }
}

void native_array_join(ScriptValue* scope, void*) {
    ScriptValue* array = self(scope);
    const std::string separator = text_arg(scope, "separator");
    const int32_t length = script_value_array_length(array);
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        if (i > 0) out += separator;
        ScriptValue* element = script_value_get_index(array, i);
        out += script_value_to_string(element);
        // An element in the array is referenced by its member, so a count of 0 marks the
        // stand-alone null made for a gap, which has to be freed here. This comes before the
        // length check because script_throw would skip it.
        if (element->ref_count == 0) script_value_destroy(element);  // a missing element's null
        // Checked each round, so an oversized join stops early instead of first building the whole
        // text.
        if (out.size() > SCRIPT_MAX_TEXT) script_throw("String longer than " + std::to_string(SCRIPT_MAX_TEXT) + " bytes");
    }
    script_value_set_string(script_return_value(scope), out);
}

struct BuiltinRow {
    const char* signature;
    ScriptNativeFn fn;
    bool on_interpreter;  // the native acts on the interpreter (its user data)
};

// The names in parentheses are those the natives look up in their scope, so renaming one here
// means changing its script_arg call as well.
constexpr BuiltinRow builtin_rows[] = {
    {"function exec(jsCode)", native_exec, true},
    {"function eval(jsCode)", native_eval, true},
    {"function trace()", native_trace, true},
    {"function Object.dump()", native_object_dump, false},
    {"function Object.clone()", native_object_clone, false},
    {"function Math.rand()", native_randf, false},
    {"function randf()", native_randf, false},
    {"function srand(seed)", native_srand, false},
    {"function rand(max)", native_rand, false},
    {"function Math.randInt(min, max)", native_rand_int, false},
    {"function charToInt(ch)", native_char_to_int, false},
    {"function String.indexOf(search)", native_index_of, false},
    {"function String.substring(lo,hi)", native_substring, false},
    {"function String.charAt(pos)", native_char_at, false},
    {"function String.charCodeAt(pos)", native_char_code_at, false},
    {"function String.fromCharCode(char)", native_from_char_code, false},
    {"function String.split(separator)", native_split, false},
    {"function Integer.parseInt(str)", native_parse_int, false},
    {"function Integer.valueOf(str)", native_value_of, false},
    {"function JSON.stringify(obj, replacer)", native_json_stringify, false},
    {"function Array.contains(obj)", native_array_contains, false},
    {"function Array.remove(obj)", native_array_remove, false},
    {"function Array.join(separator)", native_array_join, false},
};
static_assert(sizeof builtin_rows / sizeof builtin_rows[0] == 23);

// Pairs a native with a function doing the same work on plain values (self, argument, result),
// with no call scope. Both must give the same results, as either may serve the same script call.
struct DirectRow {
    ScriptNativeFn native;
    ScriptDirectFn direct;
};

constexpr DirectRow direct_rows[] = {
    {native_char_at, script_char_at},
    {native_char_code_at, char_code_at},
};

}  // namespace

// Only rows marked on_interpreter receive the interpreter as user data, which interp_of casts
// back.
void script_register_builtins(ScriptInterpreter* in) {
    for (const BuiltinRow& row : builtin_rows) script_add_native(in, row.signature, row.fn, row.on_interpreter ? in : nullptr);
}

// Matches by function address, so the result doesn't depend on the name a script used. Null means
// the native has no direct form.
ScriptDirectFn script_native_direct(ScriptNativeFn fn) {
    for (const DirectRow& row : direct_rows)
        if (row.native == fn) return row.direct;
    return nullptr;
}
