// The script interpreter: a small JavaScript-like language that is parsed and run in one
// pass (no syntax tree), with reference-counted values, built-in and Math natives, and the
// embedding interface below through which the engine registers natives of its own.
//
// Threads: an interpreter and every value it made belong to the thread that is running it
// at the time; several interpreters may run at once on different threads. Nothing here
// locks. A run uses at most about SCRIPT_MAX_STACK_BYTES of its thread's stack (the engine's
// threads have 8 MB). The random natives draw from the calling thread's generator (platform/crt_rand.h),
// the same sequence every other draw on that thread uses.
//
// Errors: a script error never leaves this interface as an exception. The run stops, the
// error text (with its line and column) is handed back or logged as "ERROR: <text>", and
// the call answers false; the interpreter stays usable and keeps the globals the script
// made before the error.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

struct ScriptValue;
struct ScriptMember;
struct ScriptMemberIndex;
struct ScriptHeap;
struct ScriptInterpreter;
struct ScriptTape;

// A native callback: `scope` is the call scope, holding "this" (when the native was called
// on a value), one member per parameter of its signature and "return" (undefined on entry).
// Read arguments with script_arg, give the result through script_return_value or
// script_set_return_value. A native reports an error with script_native_error.
using ScriptNativeFn = void (*)(ScriptValue* scope, void* user_data);

// Where the interpreter's printed text goes (trace, Object.dump, the loop-limit dump and
// its warnings). Default: standard output.
using ScriptOutputFn = void (*)(void* user, std::string_view text);

// Asked by a running script now and then whether it must stop: the reason (which becomes the
// run's error text), or null to go on. May read flags other threads write; must not run scripts
// or read the running script's values (a join in progress holds a variable's text apart).
using ScriptStopFn = const char* (*)(void* user);

// ---- Limits -------------------------------------------------------------------------------

constexpr int SCRIPT_LOOP_LIMIT = 8192;             // condition re-checks of one while/for
constexpr int SCRIPT_JSON_MAX_ELEMENTS = 10000;     // array elements JSON.stringify writes
constexpr int SCRIPT_MAX_CALL_DEPTH = 200;          // script and native calls in progress
constexpr int SCRIPT_MAX_NESTING = 1200;            // statements and expressions nested, calls included
constexpr size_t SCRIPT_MAX_STACK_BYTES = 2u << 20;  // host stack a run may use below its start (any build)
constexpr int SCRIPT_MAX_VALUE_DEPTH = 200;         // member levels a copy, JSON text or trace descends
constexpr int SCRIPT_MAX_PROTOTYPE_CHAIN = 64;      // "prototype" links followed in one lookup
constexpr size_t SCRIPT_MAX_TEXT = 16u << 20;       // bytes of one string value or script text
constexpr size_t SCRIPT_MAX_HEAP_TEXT = 64u << 20;  // bytes of all texts and names of one interpreter
constexpr size_t SCRIPT_MAX_VALUES = 1000000;        // values one interpreter holds at once
constexpr uint64_t SCRIPT_STOP_CHECK_STEPS = 1024;   // steps between two calls of a run's stop check

// ---- Values -------------------------------------------------------------------------------

// Type bits of ScriptValue::type_flags; a value with none of the seven type bits is undefined.
enum : uint32_t {
    SCRIPT_TYPE_FUNCTION = 1,
    SCRIPT_TYPE_OBJECT = 2,
    SCRIPT_TYPE_ARRAY = 4,
    SCRIPT_TYPE_DOUBLE = 8,
    SCRIPT_TYPE_INT = 16,
    SCRIPT_TYPE_STRING = 32,
    SCRIPT_TYPE_NULL = 64,
    SCRIPT_FLAG_NATIVE = 128,  // kept by every setter; set only by native registration
    SCRIPT_TYPE_MASK = 0x7F,
    SCRIPT_NUMERIC_MASK = 0x58,  // null, double, int: null counts as 0 in arithmetic
};

// The reference count of a script function's read body (the rest of it is the interpreter's
// own). Counted without atomic operations: a body, like its value, belongs to one thread at a time.
struct ScriptTapeShare {
    int32_t refs = 0;
};
void script_tape_free(ScriptTapeShare* tape);  // when the last reference goes
class ScriptTapeRef {
public:
    ScriptTapeRef() = default;
    explicit ScriptTapeRef(ScriptTapeShare* p) : p_(p) {
        if (p_) ++p_->refs;
    }
    ScriptTapeRef(const ScriptTapeRef& o) : ScriptTapeRef(o.p_) {}
    ScriptTapeRef& operator=(const ScriptTapeRef& o) {
        if (o.p_) ++o.p_->refs;
        drop();
        p_ = o.p_;
        return *this;
    }
    ~ScriptTapeRef() { drop(); }
    void reset() {
        drop();
        p_ = nullptr;
    }
    ScriptTapeShare* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void drop() {
        if (p_ && --p_->refs == 0) script_tape_free(p_);
    }
    ScriptTapeShare* p_ = nullptr;
};

// What few values need, kept aside so that every other value is smaller: made the first time
// one of its fields is set, freed with the value.
struct ScriptValueRare {
    ScriptNativeFn native_fn = nullptr;  // set only by native registration
    void* native_user_data = nullptr;
    // Names to members beside the list, made once the list grows long; the list alone keeps
    // the order. Only the member operations below touch it.
    ScriptMemberIndex* index = nullptr;
    // A script function's body as read the first time it ran; dropped whenever `text` changes.
    ScriptTapeRef body;
};

// One datum. Values are freed when their last reference goes; an interpreter also frees, at
// script_destroy, the values it made that still refer to each other in a cycle.
struct ScriptValue {
    ScriptMember* first_member = nullptr;  // members in order of addition; its prev is the last
    // The interpreter heap that owns the value (none for a value made standalone).
    ScriptHeap* heap = nullptr;
    int32_t ref_count = 0;                 // references held; 0 for a value just made
    uint32_t type_flags = 0;
    // The number of an int or a double, by its type bit; any other value holds 0 here.
    union {
        double double_value = 0.0;
        int32_t int_value;
    };
    std::string text;                      // string content, function body, or a number's last text form
    std::unique_ptr<ScriptValueRare> rare;  // null while none of its fields is set
    // Changes whenever a member is added, removed or renamed (values of an interpreter only):
    // a name found in the value stays found while it holds.
    uint64_t members_serial = 0;
};

// A member's name in one word: up to seven bytes (array indexes, most identifiers) in place,
// a longer name in a block of its own. A std::string would take four words of every member.
class ScriptName {
public:
    ScriptName() = default;
    ScriptName(const ScriptName&) = delete;
    ScriptName& operator=(const ScriptName&) = delete;
    ~ScriptName() { drop(); }
    ScriptName& operator=(std::string_view s) {
        if (s.size() <= max_in_place) {
            drop();
            word_ = s.size() << 1 | 1;
            if (!s.empty()) memcpy(bytes() + 1, s.data(), s.size());  // an empty view may hold no address
        } else {
            // Made before the old one goes: a failed allocation leaves the name as it was.
            auto* block = static_cast<uint32_t*>(::operator new(sizeof(uint32_t) + s.size()));
            *block = static_cast<uint32_t>(s.size());
            memcpy(block + 1, s.data(), s.size());
            drop();
            word_ = reinterpret_cast<uintptr_t>(block);
        }
        return *this;
    }
    const char* data() const {
        return in_place() ? bytes() + 1 : reinterpret_cast<const char*>(reinterpret_cast<const uint32_t*>(word_) + 1);
    }
    size_t size() const { return in_place() ? (word_ & 0xFF) >> 1 : *reinterpret_cast<const uint32_t*>(word_); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {data(), size()}; }
    operator std::string_view() const { return view(); }
    friend bool operator==(const ScriptName& a, std::string_view b) { return a.view() == b; }
    void swap(ScriptName& o) noexcept { std::swap(word_, o.word_); }

private:
    // In place: the low byte holds the size times two plus one (a block's address is even),
    // the bytes above it the name.
    static_assert(std::endian::native == std::endian::little && sizeof(uintptr_t) == 8);
    static constexpr size_t max_in_place = 7;
    bool in_place() const { return word_ & 1; }
    char* bytes() { return reinterpret_cast<char*>(&word_); }
    const char* bytes() const { return reinterpret_cast<const char*>(&word_); }
    void drop() {
        if (!in_place()) ::operator delete(reinterpret_cast<void*>(word_));
    }
    uintptr_t word_ = 1;  // the empty name, in place
};

// A named link to a value: a property, an array element ("0", "1", ...), a parameter or a
// member of a call scope. A member not in any list (owner null) is a standalone handle that
// its holder destroys with script_member_destroy.
struct ScriptMember {
    ScriptName name;
    ScriptMember* next = nullptr;
    ScriptMember* prev = nullptr;  // in a list: the member before, or for the first the last
    ScriptValue* value = nullptr;  // never null; one reference held
    // While in a list: the value whose list it is and, when that value keeps an index, the
    // member's place in the order of addition.
    ScriptValue* owner = nullptr;
    uint32_t order = 0;
    // Handles of the running evaluator that point at this member (as many as its nesting
    // allows at most); a member removed from its list while held is freed when the last
    // handle lets go.
    uint32_t pins : 30 = 0;
    uint32_t orphaned : 1 = 0;
    // Made with a value of an interpreter heap, whose storage holds it (its block's page tells
    // which heap); else made with a standalone value.
    uint32_t in_heap : 1 = 0;
};

// Making and releasing values. `heap` is the owning interpreter's heap (value->heap of any
// value of that interpreter, e.g. of a native's scope), or null for a standalone value.
ScriptValue* script_value_new(ScriptHeap* heap);
ScriptValue* script_value_new_string(ScriptHeap* heap, std::string_view text);
ScriptValue* script_value_new_from_text(ScriptHeap* heap, std::string_view text, uint32_t type_flags);
ScriptValue* script_value_new_int(ScriptHeap* heap, int32_t n);
ScriptValue* script_value_new_double(ScriptHeap* heap, double x);
void script_value_ref(ScriptValue* v);
void script_value_unref(ScriptValue* v);    // frees the value when the count falls from 1 to 0
void script_value_destroy(ScriptValue* v);  // frees now, members first

// Members.
ScriptMember* script_member_new(std::string_view name, ScriptValue* value);
void script_member_destroy(ScriptMember* m);  // callers unlink first
void script_member_replace(ScriptMember* m, ScriptValue* v);  // null: a new undefined value
int32_t script_member_index(const ScriptMember* m);
void script_member_set_index(ScriptMember* m, int32_t n);
ScriptMember* script_value_find_member(const ScriptValue* v, std::string_view name);
ScriptMember* script_value_find_or_add(ScriptValue* v, std::string_view name, uint32_t type_flags);
ScriptMember* script_value_find_or_add_path(ScriptValue* v, std::string_view path);
ScriptMember* script_value_add_member(ScriptValue* v, std::string_view name, ScriptValue* value);
ScriptMember* script_value_set_member(ScriptValue* v, std::string_view name, ScriptValue* value);
void script_value_remove_member(ScriptValue* v, ScriptMember* m);
void script_value_remove_member_value(ScriptValue* v, const ScriptValue* value);
void script_value_clear_members(ScriptValue* v);
int32_t script_value_member_count(const ScriptValue* v);

// Arrays: elements are the members named by the decimal text of their index.
int32_t script_value_array_length(const ScriptValue* v);
ScriptValue* script_value_get_index(ScriptValue* v, int32_t i);  // missing: a fresh null, the caller's
void script_value_set_index(ScriptValue* v, int32_t i, ScriptValue* value);
void script_value_set_array(ScriptValue* v);

// Setters keep the native flag; conversions never fail.
void script_value_set_int(ScriptValue* v, int32_t n);
void script_value_set_double(ScriptValue* v, double x);
void script_value_set_string(ScriptValue* v, std::string_view s);
void script_value_set_undefined(ScriptValue* v);
inline bool script_value_is_undefined(const ScriptValue* v) { return (v->type_flags & SCRIPT_TYPE_MASK) == 0; }
int32_t script_value_get_int(const ScriptValue* v);  // doubles truncate; NaN and out of range give INT32_MIN
double script_value_get_double(const ScriptValue* v);
bool script_value_get_bool(const ScriptValue* v);     // get_int != 0: strings and objects are false
const std::string& script_value_to_string(ScriptValue* v);
bool script_value_equals(ScriptValue* a, ScriptValue* b);

// Copies: "prototype" members are shared, every other member copied deeply.
void script_value_copy_from(ScriptValue* dst, const ScriptValue* src);
ScriptValue* script_value_deep_copy(const ScriptValue* v);

// Every binary operation of the language on two values; `op` is a token code (a character
// for single-character operators, SCRIPT_TOKEN_* otherwise). Returns a new value with
// ref_count 0. Throws the interpreter's error type, so only the interpreter and natives call it.
ScriptValue* script_value_math_op(ScriptValue* a, ScriptValue* b, int op);

// Text forms.
std::string script_text_quote(std::string_view text);
std::string script_value_parsable_text(ScriptValue* v);
void script_value_write_json(ScriptValue* v, std::string& out, const std::string& prefix);
std::string script_value_flags_text(const ScriptValue* v);
// Prints "%s'%s' = '%s' %s\n" for the value and, one space further in, for its members.
void script_value_trace(ScriptValue* v, const std::string& indent, const std::string& name);

// Text tests.
bool script_text_is_digits(std::string_view text);
bool script_text_is_identifier(std::string_view text);
bool script_text_is_identifier_or_empty(std::string_view text);
std::string script_text_replace_char(std::string_view text, char ch, std::string_view replacement);

// ---- Embedding interface --------------------------------------------------------------------

// A new interpreter: an empty root holding the class objects "String", "Array", "Object".
// Embedders then call script_register_builtins, optionally script_add_native for their own
// natives, and script_register_math.
ScriptInterpreter* script_create();
// Frees the interpreter and everything it made, values in reference cycles included.
// Destroy the members script_evaluate_value handed out first. Null does nothing.
void script_destroy(ScriptInterpreter* interp);

void script_register_builtins(ScriptInterpreter* interp);  // the 23 built-in natives
void script_register_math(ScriptInterpreter* interp);      // the 33 Math natives

// Registers a native from its signature text, e.g. "function Math.randInt(min, max)": the
// dotted path's objects are found or made from the root, the parameters become the names
// the callback reads with script_arg. A second registration of a name adds a member that
// lookups never reach. False (and a log line) for a malformed signature.
bool script_add_native(ScriptInterpreter* interp, std::string_view signature, ScriptNativeFn fn,
                       void* user_data);

// Runs the statements of `text` at the global scope. Globals persist between runs. On a
// script error: false, the error text in *error, or logged as "ERROR: <text>" when error is
// null.
bool script_execute(ScriptInterpreter* interp, std::string_view text, std::string* error = nullptr);
// Evaluates `text`, expressions separated by ';' (no statements), and gives the text form of
// the last one's value in *result ("undefined" for an empty text). Errors as script_execute.
bool script_evaluate(ScriptInterpreter* interp, std::string_view text, std::string* result,
                     std::string* error = nullptr);
// As script_evaluate, giving a standalone member (its name, one reference to the value) that
// the caller destroys with script_member_destroy; null on an error.
ScriptMember* script_evaluate_value(ScriptInterpreter* interp, std::string_view text,
                                    std::string* error = nullptr);
// The value at a dotted path from the root ("" gives the root), or null.
ScriptValue* script_find_path(ScriptInterpreter* interp, std::string_view path);

// Inside a native.
ScriptValue* script_arg(ScriptValue* scope, std::string_view name);  // missing: added undefined
ScriptValue* script_return_value(ScriptValue* scope);              // the "return" value, changed in place
void script_set_return_value(ScriptValue* scope, ScriptValue* value);  // shares `value`, no copy
// Stops the running script with an error text (the run reports it with its position).
[[noreturn]] void script_native_error(std::string_view text);

// Settings of an interpreter.
void script_set_output(ScriptInterpreter* interp, ScriptOutputFn fn, void* user);
// Stops a run with an error once it has run `steps` statements and calls (0: no budget).
// Untrusted text (the fuzzer) runs with a budget; nested loops may otherwise run 8192^depth rounds.
void script_set_step_budget(ScriptInterpreter* interp, uint64_t steps);
// Asks `fn` every SCRIPT_STOP_CHECK_STEPS steps of a run whether to stop it (null: never asked),
// so that a host can end a long run from outside, e.g. when the program is told to quit.
void script_set_stop_check(ScriptInterpreter* interp, ScriptStopFn fn, void* user);
