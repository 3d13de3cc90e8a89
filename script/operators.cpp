// Binary operators on script values: arithmetic, bitwise, comparisons, concatenation, the
// typed equalities.
#include <cstdint>
#include <string>

#include "script/script_local.h"

namespace {

// Doesn't return, which lets the switches below end in it without a value and lets int_op use r
// after the check.
[[noreturn]] void unsupported(int op, const char* type_word) {
    script_throw("Operation " + script_token_text(op) + " not supported on the " + type_word + " datatype");
}

// Null passes through the numeric mask and undefined through the second test; both then count as
// 0.
bool numeric_or_undefined(const ScriptValue* v) {
    return (v->type_flags & SCRIPT_NUMERIC_MASK) || script_value_is_undefined(v);
}

// Comparisons yield the int 1 or 0; there is no boolean type bit.
ScriptValue* truth(ScriptHeap* heap, bool b) { return script_value_new_int(heap, b ? 1 : 0); }

ScriptValue* int_op(ScriptHeap* heap, int32_t x, int32_t y, int op) {
    int32_t r;
    // A false answer means the operator isn't defined for ints; r is read only after a true one.
    if (!script_int_op(x, y, op, &r)) unsupported(op, "Int");
    return script_value_new_int(heap, r);
}

ScriptValue* double_op(ScriptHeap* heap, double x, double y, int op) {
    switch (op) {
    case '+': return script_value_new_double(heap, x + y);
    case '-': return script_value_new_double(heap, x - y);
    case '*': return script_value_new_double(heap, x * y);
    // Dividing by zero follows floating-point rules and gives an infinity or NaN, not a script
    // error.
    case '/': return script_value_new_double(heap, x / y);
    case '<': return truth(heap, x < y);
    case '>': return truth(heap, x > y);
    case SCRIPT_TOKEN_LEQUAL: return truth(heap, x <= y);
    case SCRIPT_TOKEN_GEQUAL: return truth(heap, x >= y);
    case SCRIPT_TOKEN_EQUAL: return truth(heap, x == y);
    case SCRIPT_TOKEN_NEQUAL: return truth(heap, x != y);
    default: unsupported(op, "Double");
    }
}

ScriptValue* string_op(ScriptHeap* heap, const std::string& s, const std::string& t, int op) {
    switch (op) {
    case '+': {
        // Tested before joining, so no text over the limit is ever allocated here.
        if (s.size() + t.size() > SCRIPT_MAX_TEXT)
            script_throw("String longer than " + std::to_string(SCRIPT_MAX_TEXT) + " bytes");
        return script_value_new_joined(heap, s, t);
    }
    // std::string compares bytes as unsigned numbers; a prefix is the smaller.
    case SCRIPT_TOKEN_EQUAL: return truth(heap, s == t);
    case SCRIPT_TOKEN_NEQUAL: return truth(heap, s != t);
    case '<': return truth(heap, s < t);
    case '>': return truth(heap, s > t);
    case SCRIPT_TOKEN_LEQUAL: return truth(heap, s <= t);
    case SCRIPT_TOKEN_GEQUAL: return truth(heap, s >= t);
    default: unsupported(op, "string");
    }
}

// Arrays and objects are equal only when both operands are the same value; two arrays with equal
// elements differ.
ScriptValue* identity_op(ScriptHeap* heap, ScriptValue* a, ScriptValue* b, int op, const char* type_word) {
    if (op == SCRIPT_TOKEN_EQUAL) return truth(heap, a == b);
    if (op == SCRIPT_TOKEN_NEQUAL) return truth(heap, a != b);
    unsupported(op, type_word);
}

}  // namespace

// The order of the tests decides the meaning: typed equality, two undefined values, numbers,
// arrays and objects, and text for whatever is left.
ScriptValue* script_value_math_op(ScriptValue* a, ScriptValue* b, int op) {
    ScriptHeap* heap = a->heap ? a->heap : b->heap;
    if (op == SCRIPT_TOKEN_TYPEEQUAL || op == SCRIPT_TOKEN_NTYPEEQUAL) {
        // Int and double are different types here, so 1 === 1.0 is false although 1 == 1.0 is
        // true. The mask leaves out the native flag.
        bool equal = (a->type_flags & SCRIPT_TYPE_MASK) == (b->type_flags & SCRIPT_TYPE_MASK);
        if (equal) {
            ScriptValue* inner = script_value_math_op(a, b, SCRIPT_TOKEN_EQUAL);
            equal = script_value_get_bool(inner);
            // The inner result is a temporary nobody else refers to, so it must be freed here.
            if (inner->ref_count == 0) script_value_destroy(inner);
        }
        return truth(heap, op == SCRIPT_TOKEN_TYPEEQUAL ? equal : !equal);
    }
    // Must come before the numeric case, which would take both as 0 and make undefined + undefined
    // the int 0 instead of undefined.
    if (script_value_is_undefined(a) && script_value_is_undefined(b)) {
        if (op == SCRIPT_TOKEN_EQUAL) return truth(heap, true);
        if (op == SCRIPT_TOKEN_NEQUAL) return truth(heap, false);
        return script_value_new(heap);
    }
    if (numeric_or_undefined(a) && numeric_or_undefined(b)) {
        if ((a->type_flags | b->type_flags) & SCRIPT_TYPE_DOUBLE)
            return double_op(heap, script_value_get_double(a), script_value_get_double(b), op);
        // int_value shares storage with double_value, so it is read only under the int bit; null
        // and undefined give 0, and undefined + 5 is 5.
        const int32_t x = (a->type_flags & SCRIPT_TYPE_INT) ? a->int_value : 0;
        const int32_t y = (b->type_flags & SCRIPT_TYPE_INT) ? b->int_value : 0;
        return int_op(heap, x, y, op);
    }
    // Only the left operand is tested: an array on the left of + is an error, while a string on
    // the left joins with the array's text.
    if (a->type_flags & SCRIPT_TYPE_ARRAY) return identity_op(heap, a, b, op, "Array");
    if (a->type_flags & SCRIPT_TYPE_OBJECT) return identity_op(heap, a, b, op, "Object");
    // Both texts are read in place: the second text form changes the first value's text only
    // when it is the same value, and then to the same text.
    const std::string& s = script_value_to_string(a);
    const std::string& t = script_value_to_string(b);
    // Mixed operands end here as text: 1 + "2" gives "12", and 5 < "10" is false because the byte
    // "5" sorts after "1".
    return string_op(heap, s, t, op);
}
