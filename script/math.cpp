// The Math natives: 33 signatures over 29 callbacks, no state.
#include <cfloat>
#include <cmath>

#include "script/script_local.h"

namespace {

constexpr double math_pi_value = 3.141592653589793;
constexpr double math_e_value = 2.718281828459045;
// 180/pi, the factor of Math.toDegrees; the constant below is its reciprocal, so both conversions
// are one multiplication.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double radians_per_degree = 0.017453292519943295;
constexpr double rounding_offset = 0.5;

// A name absent from the scope yields an added undefined value, not null, so the callbacks use the
// result without a check.
ScriptValue* arg(ScriptValue* scope, const char* name) { return script_arg(scope, name); }
// Converts whatever type the script passed, so the callbacks built on it need no type test and
// answer with a double even for an int argument.
double d_arg(ScriptValue* scope, const char* name) { return script_value_get_double(arg(scope, name)); }
// Undefined, null, string and object values match neither this test nor is_double. Callbacks that
// test both and have no final else then leave "return" undefined, as it was on entry.
bool is_int(const ScriptValue* v) { return v->type_flags & SCRIPT_TYPE_INT; }
bool is_double(const ScriptValue* v) { return v->type_flags & SCRIPT_TYPE_DOUBLE; }
void put_int(ScriptValue* scope, int32_t n) { script_value_set_int(script_return_value(scope), n); }
void put_double(ScriptValue* scope, double x) { script_value_set_double(script_return_value(scope), x); }

// Truncation toward zero into 32 bits; NaN and values outside the range give INT32_MIN.
int32_t truncate_int(double x) {
    // The fraction goes before the range test, so 2147483647.9 still fits and gives 2147483647.
    // The test must precede the cast, which is undefined for NaN and for values an int32_t can't
    // hold.
    const double t = std::trunc(x);
    if (std::isnan(t) || t < -2147483648.0 || t > 2147483647.0) return INT32_MIN;
    return static_cast<int32_t>(t);
}

// Narrowing as the hardware rounds it, without the undefined behaviour of a C++ cast of a
// value beyond the float range.
float to_float(double x) {
    // A value exactly halfway between FLT_MAX and the next step rounds to even, which is infinity
    // here; hence the >= below.
    constexpr double overflow = 3.4028235677973366e38;  // FLT_MAX + half its last step
    // Infinities and NaN skip this branch because the plain cast carries them over. Finite values
    // just past FLT_MAX come back to FLT_MAX, larger ones become infinity, and the sign is put
    // back at the end.
    if (std::isfinite(x) && std::fabs(x) > FLT_MAX) {
        const float edge = std::fabs(x) >= overflow ? HUGE_VALF : FLT_MAX;
        return x < 0 ? -edge : edge;
    }
    return static_cast<float>(x);
}

double round_half_away(double d) { return truncate_int(d > 0 ? d + rounding_offset : d - rounding_offset); }

// The result keeps the argument's type: int in, int out; double in, double out.
void math_abs(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    if (is_int(a)) {
        const int32_t n = script_value_get_int(a);
        // Negating INT32_MIN as a signed int would be undefined. As unsigned, 0 - 2147483648 is
        // 2147483648 again, which converts back to -2147483648.
        put_int(scope, n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n);  // wraps at INT32_MIN
    } else if (is_double(a)) {
        const double d = script_value_get_double(a);
        put_double(scope, d >= 0 ? d : -d);
    }
}

// Keeps the argument's type as well. An int comes back unchanged, the extremes included:
// 2147483647 turns into 2147483647.5, which truncates to 2147483647.
void math_round(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    if (is_int(a)) put_int(scope, static_cast<int32_t>(round_half_away(script_value_get_int(a))));
    else if (is_double(a)) put_double(scope, round_half_away(script_value_get_double(a)));
}

// Unlike math_round, this answers with an int for a double too: -3.7 gives -3.
void math_int(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    if (is_int(a)) put_int(scope, script_value_get_int(a));
    else if (is_double(a)) put_int(scope, truncate_int(script_value_get_double(a)));
}

void math_sign(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    if (is_int(a)) {
        const int32_t n = script_value_get_int(a);
        put_int(scope, n > 0 ? 1 : n < 0 ? -1 : 0);
    } else if (is_double(a)) {
        const double d = script_value_get_double(a);
        // NaN fails both comparisons and gives 0.0.
        put_double(scope, d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0);
    }
}

// Two ints are compared and returned as ints. Any other pairing is compared as doubles and returns
// a double, so min(2, 3.5) gives 2.0.
void math_min(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    ScriptValue* b = arg(scope, "b");
    if (is_int(a) && is_int(b)) {
        const int32_t x = script_value_get_int(a), y = script_value_get_int(b);
        put_int(scope, x > y ? y : x);
    } else {
        const double x = script_value_get_double(a), y = script_value_get_double(b);
        // With a NaN on either side the comparison is false and the first argument is returned;
        // math_max returns the second in that case.
        put_double(scope, x > y ? y : x);
    }
}

void math_max(ScriptValue* scope, void*) {
    ScriptValue* a = arg(scope, "a");
    ScriptValue* b = arg(scope, "b");
    if (is_int(a) && is_int(b)) {
        const int32_t x = script_value_get_int(a), y = script_value_get_int(b);
        put_int(scope, x > y ? x : y);
    } else {
        const double x = script_value_get_double(a), y = script_value_get_double(b);
        put_double(scope, x > y ? x : y);
    }
}

// The type of x alone picks the branch. For an int x the bounds are converted to int, so range(5,
// 0, 3.9) gives 3; for any other x all three are doubles.
void math_range(ScriptValue* scope, void*) {
    ScriptValue* x = arg(scope, "x");
    ScriptValue* a = arg(scope, "a");
    ScriptValue* b = arg(scope, "b");
    if (is_int(x)) {
        const int32_t v = script_value_get_int(x), lo = script_value_get_int(a), hi = script_value_get_int(b);
        // The lower bound is tested first and wins when the bounds are reversed: range(5, 10, 1)
        // gives 10.
        put_int(scope, v < lo ? lo : v > hi ? hi : v);
    } else {
        const double v = script_value_get_double(x), lo = script_value_get_double(a), hi = script_value_get_double(b);
        put_double(scope, v < lo ? lo : v > hi ? hi : v);
    }
}

void math_pi(ScriptValue* scope, void*) { put_double(scope, math_pi_value); }
void math_e(ScriptValue* scope, void*) { put_double(scope, math_e_value); }
void math_to_degrees(ScriptValue* scope, void*) { put_double(scope, d_arg(scope, "a") * degrees_per_radian); }
void math_to_radians(ScriptValue* scope, void*) { put_double(scope, d_arg(scope, "a") * radians_per_degree); }
void math_sin(ScriptValue* scope, void*) { put_double(scope, std::sin(d_arg(scope, "a"))); }
// An argument outside -1 to 1 gives NaN, not a script error; the same holds for math_acos.
void math_asin(ScriptValue* scope, void*) { put_double(scope, std::asin(d_arg(scope, "a"))); }
void math_cos(ScriptValue* scope, void*) { put_double(scope, std::cos(d_arg(scope, "a"))); }
void math_acos(ScriptValue* scope, void*) { put_double(scope, std::acos(d_arg(scope, "a"))); }
void math_tan(ScriptValue* scope, void*) { put_double(scope, std::tan(d_arg(scope, "a"))); }
void math_atan(ScriptValue* scope, void*) { put_double(scope, std::atan(d_arg(scope, "a"))); }
void math_sinh(ScriptValue* scope, void*) { put_double(scope, std::sinh(d_arg(scope, "a"))); }
void math_cosh(ScriptValue* scope, void*) { put_double(scope, std::cosh(d_arg(scope, "a"))); }
void math_tanh(ScriptValue* scope, void*) { put_double(scope, std::tanh(d_arg(scope, "a"))); }
// The circular arctangent under the hyperbolic name, as scripts expect it.
void math_atanh(ScriptValue* scope, void*) { put_double(scope, std::atan(d_arg(scope, "a"))); }
// Single precision on purpose: scripts' results carry float precision.
void math_asinh(ScriptValue* scope, void*) { put_double(scope, asinhf(to_float(d_arg(scope, "a")))); }
// Arguments below 1 give NaN.
void math_acosh(ScriptValue* scope, void*) { put_double(scope, acoshf(to_float(d_arg(scope, "a")))); }
// The argument is narrowed first, so 1e39 is already infinity before the root is taken. The float
// result is widened afterwards: the root of 2 differs from the double one from about the eighth
// digit.
void math_sqrt(ScriptValue* scope, void*) { put_double(scope, sqrtf(to_float(d_arg(scope, "a")))); }
// Zero gives minus infinity and a negative number NaN, again without stopping the script;
// math_log10 does the same.
void math_log(ScriptValue* scope, void*) { put_double(scope, std::log(d_arg(scope, "a"))); }
void math_log10(ScriptValue* scope, void*) { put_double(scope, std::log10(d_arg(scope, "a"))); }
void math_exp(ScriptValue* scope, void*) { put_double(scope, std::exp(d_arg(scope, "a"))); }
void math_pow(ScriptValue* scope, void*) { put_double(scope, std::pow(d_arg(scope, "a"), d_arg(scope, "b"))); }
// Multiplies as double even for an int argument, so 50000 gives 2500000000, which an int could not
// hold.
void math_sqr(ScriptValue* scope, void*) {
    const double a = d_arg(scope, "a");
    put_double(scope, a * a);
}

// Ties a script name to its callback. The parameter names in the signature must be the ones the
// callback passes to arg: with a different spelling it would read an added undefined value.
struct MathRow {
    const char* signature;
    ScriptNativeFn fn;
};

// Several names may share one callback, as Math.sin and sin do.
constexpr MathRow math_rows[] = {
    {"function Math.abs(a)", math_abs},
    {"function Math.round(a)", math_round},
    {"function Math.floor(a)", math_round},  // rounds to nearest, as scripts expect
    {"function Math.int(a)", math_int},
    {"function int(a)", math_int},
    {"function Math.min(a,b)", math_min},
    {"function Math.max(a,b)", math_max},
    {"function Math.range(x,a,b)", math_range},
    {"function Math.sign(a)", math_sign},
    {"function Math.PI()", math_pi},
    {"function Math.toDegrees(a)", math_to_degrees},
    {"function Math.toRadians(a)", math_to_radians},
    {"function Math.sin(a)", math_sin},
    {"function sin(a)", math_sin},
    {"function Math.asin(a)", math_asin},
    {"function Math.cos(a)", math_cos},
    {"function cos(a)", math_cos},
    {"function Math.acos(a)", math_acos},
    {"function Math.tan(a)", math_tan},
    {"function Math.atan(a)", math_atan},
    {"function Math.sinh(a)", math_sinh},
    {"function Math.asinh(a)", math_asinh},
    {"function Math.cosh(a)", math_cosh},
    {"function Math.acosh(a)", math_acosh},
    {"function Math.tanh(a)", math_tanh},
    {"function Math.atanh(a)", math_atanh},
    {"function Math.E()", math_e},
    {"function Math.log(a)", math_log},
    {"function Math.log10(a)", math_log10},
    {"function Math.exp(a)", math_exp},
    {"function Math.pow(a,b)", math_pow},
    {"function Math.sqr(a)", math_sqr},
    {"function Math.sqrt(a)", math_sqrt},
};
// Adding or removing a row stops the build until this count is changed too; the header's comment
// states the same number.
static_assert(sizeof math_rows / sizeof math_rows[0] == 33);

}  // namespace

// The callbacks ignore their user data, hence the null.
void script_register_math(ScriptInterpreter* in) {
    for (const MathRow& row : math_rows) script_add_native(in, row.signature, row.fn, nullptr);
}
