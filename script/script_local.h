// Inside the script interpreter: the error type, tokens, the lexer, the interpreter object
// and the evaluator's entry points. Nothing outside script/ includes this.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script.h"

// The one error type of the interpreter. It never leaves the embedding interface.
struct CScriptException {
    std::string text;
    // Set by a loop that was replaying part of the script when the error passed: the position
    // of the replayed text, which the run reports (calls clear it as they hand the error on).
    std::string loop_position;
    bool has_loop_position = false;
};

[[noreturn]] void script_throw(std::string text);

// Values belong to the heap of the interpreter that made them; it frees what reference
// counting cannot (cycles) when the interpreter goes.
struct ScriptHeap {
    size_t value_count = 0;  // values alive
    size_t text_bytes = 0;   // bytes of their texts and member names
    int in_run = 0;          // runs in progress: the limits apply only then
    // The last members_serial given to one of its values; heaps start far apart, so that no
    // two values that ever shared an address share a serial.
    uint64_t members_serial = 0;
    ScriptOutputFn output = nullptr;
    void* output_user = nullptr;
    // Blocks of its values and members, carved from slabs it owns (values and members apart,
    // so that the values can be found again by walking their slabs) and given back with them
    // when it goes; freed blocks wait on the lists for its next ones.
    struct Slabs {
        char* carve = nullptr;
        char* carve_end = nullptr;
        char* ready = nullptr;   // pages up to here were made present in one call
        void* newest = nullptr;  // the one carved from; each links to the one before
        size_t next_size = 0;    // bytes of the next slab
    };
    void* free_values = nullptr;
    void* free_members = nullptr;
    Slabs value_slabs;
    Slabs member_slabs;
};
void script_heap_print(ScriptHeap* heap, std::string_view text);
void script_heap_start(ScriptHeap* heap);  // before its first value
void script_heap_free_all(ScriptHeap* heap);
// Whether a member of the heap's values holds a value of no heap or of another heap: one that
// the heap's going must let go of through its reference.
bool script_heap_refers_outside(ScriptHeap* heap);
// Sets a value's text, counting its bytes against the heap's limit.
void script_value_assign_text(ScriptValue* v, std::string_view text);

// A value's side record, made when missing (throws bad_alloc as any allocation of a value does).
inline ScriptValueRare& script_value_rare(ScriptValue* v) {
    if (!v->rare) v->rare = std::make_unique<ScriptValueRare>();
    return *v->rare;
}
inline ScriptMemberIndex* script_value_index(const ScriptValue* v) { return v->rare ? v->rare->index : nullptr; }
inline ScriptNativeFn script_value_native(const ScriptValue* v) { return v->rare ? v->rare->native_fn : nullptr; }
inline ScriptTapeShare* script_value_body(const ScriptValue* v) { return v->rare ? v->rare->body.get() : nullptr; }

// Token codes: 1..255 are single characters by their code.
enum ScriptToken : int {
    SCRIPT_TOKEN_EOF = 0,
    SCRIPT_TOKEN_ID = 256,
    SCRIPT_TOKEN_INT = 257,
    SCRIPT_TOKEN_FLOAT = 258,
    SCRIPT_TOKEN_STRING = 259,
    SCRIPT_TOKEN_EQUAL = 260,
    SCRIPT_TOKEN_TYPEEQUAL = 261,
    SCRIPT_TOKEN_NEQUAL = 262,
    SCRIPT_TOKEN_NTYPEEQUAL = 263,
    SCRIPT_TOKEN_LEQUAL = 264,
    SCRIPT_TOKEN_LSHIFT = 265,
    SCRIPT_TOKEN_LSHIFTEQUAL = 266,
    SCRIPT_TOKEN_GEQUAL = 267,
    SCRIPT_TOKEN_RSHIFT = 268,
    SCRIPT_TOKEN_RSHIFTUNSIGNED = 269,
    SCRIPT_TOKEN_RSHIFTEQUAL = 270,
    SCRIPT_TOKEN_PLUSEQUAL = 271,
    SCRIPT_TOKEN_MINUSEQUAL = 272,
    SCRIPT_TOKEN_PLUSPLUS = 273,
    SCRIPT_TOKEN_MINUSMINUS = 274,
    SCRIPT_TOKEN_ANDEQUAL = 275,
    SCRIPT_TOKEN_ANDAND = 276,
    SCRIPT_TOKEN_OREQUAL = 277,
    SCRIPT_TOKEN_OROR = 278,
    SCRIPT_TOKEN_XOREQUAL = 279,
    SCRIPT_TOKEN_IF = 280,
    SCRIPT_TOKEN_ELSE,
    SCRIPT_TOKEN_DO,
    SCRIPT_TOKEN_WHILE,
    SCRIPT_TOKEN_FOR,
    SCRIPT_TOKEN_BREAK,
    SCRIPT_TOKEN_CONTINUE,
    SCRIPT_TOKEN_FUNCTION,
    SCRIPT_TOKEN_RETURN,
    SCRIPT_TOKEN_VAR,
    SCRIPT_TOKEN_TRUE,
    SCRIPT_TOKEN_FALSE,
    SCRIPT_TOKEN_NULL,
    SCRIPT_TOKEN_UNDEFINED,
    SCRIPT_TOKEN_NEW,  // 294
};
static_assert(SCRIPT_TOKEN_NEW == 294);

std::string script_token_text(int token);

// The int case of script_value_math_op: false for an operator it does not support.
[[gnu::always_inline]] inline bool script_int_op(int32_t x, int32_t y, int op, int32_t* r) {
    // Sums and products wrap around in 32 bits.
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    switch (op) {
    case '+': *r = static_cast<int32_t>(ux + uy); return true;
    case '-': *r = static_cast<int32_t>(ux - uy); return true;
    case '*': *r = static_cast<int32_t>(ux * uy); return true;
    case '/':
        // A zero divisor gives 0; INT32_MIN / -1 wraps back to INT32_MIN instead of trapping.
        if (y == 0) *r = 0;
        else if (y == -1) *r = static_cast<int32_t>(0u - ux);
        else *r = x / y;
        return true;
    case '%': *r = (y == 0 || y == -1) ? 0 : x % y; return true;
    case '&': *r = x & y; return true;
    case '|': *r = x | y; return true;
    case '^': *r = x ^ y; return true;
    case '<': *r = x < y; return true;
    case '>': *r = x > y; return true;
    case SCRIPT_TOKEN_LEQUAL: *r = x <= y; return true;
    case SCRIPT_TOKEN_GEQUAL: *r = x >= y; return true;
    case SCRIPT_TOKEN_EQUAL: *r = x == y; return true;
    case SCRIPT_TOKEN_NEQUAL: *r = x != y; return true;
    default: return false;
    }
}

// `v`, an int or string value without members that only its caller holds, takes the int `n`, standing
// for a new value (script_value_new_int) that would replace it: the value limit is checked as
// that new value's allocation checks it, and the heap's counts end as they would.
void script_value_reuse_int(ScriptValue* v, int32_t n);
// A new string value of `s` followed by `t`, made and counted as script_value_new_from_text
// makes it of the joined text.
ScriptValue* script_value_new_joined(ScriptHeap* heap, std::string_view s, std::string_view t);
// `v`, a string without members that only its caller holds, takes `tail` after its text,
// standing for the joined value of script_value_math_op's '+' that would replace it: the limits
// are checked as that value's making checks them, and the heap's counts end as they would.
// The caller has checked the length limit of the joined text.
void script_value_append_text(ScriptValue* v, std::string_view tail);
// A new string value of `a`'s text followed by `b`'s text form, made and counted as
// script_value_math_op's '+' makes it of a string `a` (other than `b`), but taking `a`'s text
// instead of copying it: `a` is left without text while its bytes stay counted, for the caller
// to give back or to stop counting (script_heap_count_text) before `a` goes.
ScriptValue* script_value_join_taking(ScriptValue* a, ScriptValue* b);
// A new undefined value that the heap's value count already holds (counted when it was due).
ScriptValue* script_value_new_counted(ScriptHeap* heap);
// Throws as the allocation of a value would if `more` values were made first.
void script_heap_check_values(ScriptHeap* heap, size_t more);
// Counts a text or name that changes from `old_size` to `new_size` bytes against the heap's
// limit, as a member's name is counted when the member is made (`new_size` 0: when it goes).
void script_heap_count_text(ScriptHeap* heap, size_t old_size, size_t new_size);

// The line breaks of a text buffer, found as far as positions have been asked for, so that a
// position costs a search instead of a scan from the start of the text.
struct ScriptLines {
    std::vector<int32_t> breaks;  // offsets of the '\n' bytes before `scanned`
    int32_t scanned = 0;
};

// The hash member lookups use for a name. FNV-1a: names are short, and this is cheaper than a
// general hash on them.
inline size_t script_name_hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 32));
}
template <typename W>
inline W script_load_word(const char* p) {
    W w;
    memcpy(&w, p, sizeof w);
    return w;
}

// Names are mostly a few bytes long: compared in place instead of through a library call, a
// word at a time; the last word of a name may overlap the one before it.
inline bool script_same_name(std::string_view name, std::string_view b) {
    size_t n = b.size();
    if (name.size() != n) return false;
    const char* x = name.data();
    const char* y = b.data();
    if (n >= 8) {
        for (; n > 8; x += 8, y += 8, n -= 8)
            if (script_load_word<uint64_t>(x) != script_load_word<uint64_t>(y)) return false;
        return script_load_word<uint64_t>(x + n - 8) == script_load_word<uint64_t>(y + n - 8);
    }
    if (n >= 4)
        return script_load_word<uint32_t>(x) == script_load_word<uint32_t>(y) &&
               script_load_word<uint32_t>(x + n - 4) == script_load_word<uint32_t>(y + n - 4);
    if (n >= 2)
        return script_load_word<uint16_t>(x) == script_load_word<uint16_t>(y) &&
               script_load_word<uint16_t>(x + n - 2) == script_load_word<uint16_t>(y + n - 2);
    return n == 0 || *x == *y;
}

// As script_value_find_member of the decimal text of `n`.
ScriptMember* script_value_find_element(const ScriptValue* v, int32_t n);
// As script_value_add_member of the decimal text of `n`, for an element that `v` does not hold.
ScriptMember* script_value_add_element(ScriptValue* v, int32_t n, ScriptValue* value);
// As script_value_find_member, for a name whose script_name_hash is known.
ScriptMember* script_value_find_member_hashed(const ScriptValue* v, std::string_view name, size_t hash);

// A native's direct form: the same work on the value it was called on (`self`), its one argument
// and its result value, without a call scope around them. The string natives that read only
// those have one; a call of them on a value skips the scope's members and lookups.
using ScriptDirectFn = void (*)(ScriptValue* self, ScriptValue* arg, ScriptValue* result);
ScriptDirectFn script_native_direct(ScriptNativeFn fn);  // null when `fn` has none
// String.charAt's direct form: the int form runs it on ints itself, and knows it by this.
void script_char_at(ScriptValue* self, ScriptValue* arg, ScriptValue* result);

// One token as the lexer read it.
struct ScriptTokenMark {
    int32_t token;
    int32_t start;      // token_start
    int32_t end;        // token_end
    uint32_t text_at;   // token_text, in ScriptTape::texts
    uint32_t text_size;
    int32_t number;     // token_number
    size_t hash;        // token_hash
    // For a name: the innermost scope it was last found in and the member, while that scope's
    // members_serial is unchanged, so the next lookup of the same scope needs no search.
    mutable const ScriptValue* found_scope;
    mutable ScriptMember* found_member;
    mutable uint64_t found_serial;
    // The int form of the expression that starts here (ScriptTape::fast): 0 not looked at yet,
    // -1 none, else its index + 1.
    mutable int32_t fast = 0;
};

// An expression that a tape holds only names (with members and elements read through '.' and
// '[ ]'), int literals, parentheses and the operators * / % + - (a leading -), the comparisons
// and & | ^ of, or a name's ++ or --: read once into steps on a stack, run on ints alone while
// every name, member and element read holds an int and is there already. Anything else, at
// reading or at running, goes the token by token way.
struct ScriptFastStep {
    enum Kind : int32_t {
        push_int,     // the int `arg`
        push_name,    // the int of the name at mark `arg`
        push_text,    // the same, for a name alone between '[' and ']', whose text form is taken
        push_value,   // the value of the name at mark `arg`, for a member or an element of it
        member,       // the member of the name at mark `arg` of the value on top
        element,      // the element of the value below of the int on top
        to_int,       // the int of the value on top
        binary,       // the operator `arg` on the two ints on top
        binary_int,   // the operator `arg` on the int on top and the int `with`
        negate,       // 0 - the int on top
        step_name,    // a name's ++ or --: its mark, and in the low bit whether it counts down
        call,         // the call `arg` of ScriptFastExpr::calls on the ints of its arguments on top
        // "name.charAt(index) <comparison> string literal": the string below, the int on top; the
        // literal's mark in `arg` above its low three bits (the comparison), the method's in `with`
        char_compare,
        // A name's push folded into the operator `op` that takes it at once (read last):
        name_int,     // the int of the name at mark `arg`, operator `op`, the int `with`
        name_binary,  // the int on top, operator `op`, the int of the name at mark `arg`
    };
    Kind kind;
    int32_t arg;
    int32_t with = 0;
    int32_t op = 0;
};
// "name(arguments)" in the int form: every argument a name alone or an int expression without
// calls. It runs so only for a script function whose body is "{ return <int form>; }" without
// calls or assignments, its parameters taking the arguments' ints. A call that makes the whole
// expression (or the whole right side of "name = ..."), none of its arguments a name alone, runs
// any other script function's body the token by token way, its parameters taking those ints.
struct ScriptFastCall {
    int32_t name;   // the mark of the function's name
    int32_t args;   // how many
    int32_t depth;  // expression levels from the expression's start to the body's expression
    int32_t close;  // the mark of its ')'
    bool names;     // some argument is a name alone
    // Once its function was one whose body the int form does not run, it goes that way.
    mutable bool general = false;
};
struct ScriptFastExpr {
    std::vector<ScriptFastStep> steps;
    std::vector<ScriptFastCall> calls;
    int32_t end = 0;      // the mark of the token after the expression
    int32_t nests = 0;    // expression levels the token by token way enters (its steps)
    int32_t depth = 0;    // of them, the most at once
    int32_t values = 0;   // values it makes at most meanwhile
    int32_t stack = 0;    // ints on the stack at most
    int32_t assign = -1;  // the mark of the name the result is assigned to ("name = ..."), or -1
    // "name[index] = ...": the mark of the name, or -1. The index's steps come first and leave
    // its int; the right side's, only names, literals and operators, then leave the result.
    int32_t assign_element = -1;
    int32_t methods = 0;  // char_compare steps
};

// The tokens of a lexer's range, read once and then replayed: a loop reads its parts again on
// every round and a function its body on every call. A function's tape also owns the body text
// its positions count in.
struct ScriptTape : ScriptTapeShare {
    std::string source;                  // the text, when the tape owns it
    std::vector<ScriptTokenMark> marks;  // up to and including the first end of text
    std::string texts;
    mutable ScriptLines lines;           // of `source`
    mutable std::vector<ScriptFastExpr> fast;
};

// Ranges longer than this are read afresh on each replay instead of being kept as tokens.
constexpr int32_t SCRIPT_MAX_TAPE_TEXT = 1 << 20;

// Reads tokens from a range of a text buffer. A sub-lexer shares its parent's buffer, which
// must outlive it; offsets are always offsets into the whole buffer.
struct ScriptLexer {
    signed char cur_char = 0;
    signed char next_char = 0;
    int token = 0;
    int32_t token_start = 0;  // read through script_lex_token_start
    int32_t token_end = 0;
    int32_t prev_token_end = 0;
    std::string_view token_text;  // in `reading`; read through script_lex_token_text
    // Read once with the token, since a replayed token is evaluated many times: an identifier's
    // script_name_hash, an integer's value as script_parse_int reads it.
    size_t token_hash = 0;
    int32_t token_number = 0;
    const char* text = nullptr;
    int32_t text_start = 0;
    int32_t text_end = 0;
    std::string owned;  // the buffer, when this lexer owns it
    int32_t read_pos = 0;
    ScriptLines* lines = nullptr;            // of the buffer, shared with sub-lexers
    std::unique_ptr<ScriptLines> own_lines;  // when this lexer owns the buffer
    ScriptTapeRef tape;  // when set, tokens come from it (script_lex_tape)
    // The current token's mark on the tape while replaying (null while reading the text):
    // then only `token` and `token_end` above are kept, the script_lex_token_* accessors read
    // the rest from the mark.
    const ScriptTokenMark* cur = nullptr;
    const char* tape_texts = nullptr;
    std::string reading;                     // the text of the token being read live
};
using ScriptLexerPtr = std::unique_ptr<ScriptLexer>;

ScriptLexerPtr script_lex_create(std::string_view text);
ScriptLexerPtr script_lex_sub_lexer(const ScriptLexer& lex, int32_t from);
void script_lex_reset(ScriptLexer& lex);
// Back to the start of the range for another pass; the first call reads the range into a tape
// that later passes replay.
void script_lex_replay(ScriptLexer& lex);
// Makes `lex` (a new lexer) replay a script function's body (its text), read once per function
// value. False, and `lex` untouched, for a body too long to keep: it is read afresh.
bool script_lex_body(ScriptLexer& lex, ScriptValue* function);
void script_lex_read(ScriptLexer& lex);  // the next token from the text
[[noreturn]] void script_lex_mismatch(const ScriptLexer& lex, int expected);

inline const ScriptTape* script_lex_tape(const ScriptLexer& lex) { return static_cast<const ScriptTape*>(lex.tape.get()); }

inline void script_lex_load_mark(ScriptLexer& lex, size_t mark) {
    const ScriptTape* tape = script_lex_tape(lex);
    lex.cur = &tape->marks[mark];
    lex.tape_texts = tape->texts.data();
    lex.token = lex.cur->token;
    lex.token_end = lex.cur->end;
}

// Every token step of the evaluator comes here, so the replayed form is inline. A replayed
// step moves to the next mark and copies only what every step reads; the rest of the token
// is read from its mark when asked for (the accessors below).
inline void script_lex_next(ScriptLexer& lex) {
    if (!lex.cur) return script_lex_read(lex);
    lex.prev_token_end = lex.token_end;
    if (lex.token != SCRIPT_TOKEN_EOF) {  // the end of text repeats
        ++lex.cur;
        lex.token = lex.cur->token;
        lex.token_end = lex.cur->end;
    }
}

inline int32_t script_lex_token_start(const ScriptLexer& lex) { return lex.cur ? lex.cur->start : lex.token_start; }
inline std::string_view script_lex_token_text(const ScriptLexer& lex) {
    return lex.cur ? std::string_view(lex.tape_texts + lex.cur->text_at, lex.cur->text_size) : lex.token_text;
}
inline int32_t script_lex_token_number(const ScriptLexer& lex) { return lex.cur ? lex.cur->number : lex.token_number; }
inline size_t script_lex_token_hash(const ScriptLexer& lex) { return lex.cur ? lex.cur->hash : lex.token_hash; }

inline void script_lex_match(ScriptLexer& lex, int expected) {
    if (lex.token != expected) script_lex_mismatch(lex, expected);
    script_lex_next(lex);
}
// A line and column (from 1) in a lexer's text, at `offset` or, by default, at the end of the
// previous token; its text is "(line: L, col: C)".
struct ScriptPlace {
    int line;
    int col;
};
ScriptPlace script_lex_place(const ScriptLexer& lex, int32_t offset = -1);
std::string script_place_text(ScriptPlace place);
std::string script_lex_position(const ScriptLexer& lex, int32_t offset = -1);
std::string script_lex_substring(const ScriptLexer& lex, int32_t from);

struct ScriptCallResult;

struct ScriptInterpreter {
    ScriptHeap heap;
    ScriptValue* root = nullptr;       // global names; one reference held
    ScriptLexer* lexer = nullptr;      // the lexer the evaluator reads now
    std::vector<ScriptValue*> scopes;  // root first, innermost call scope last
    // The innermost script function call in progress: its scope, and the value its "return"
    // member would hold. No script text can name "return", so a script function's scope keeps
    // its result here instead of in a member, counted as that member would be.
    ScriptValue* call_scope = nullptr;
    ScriptCallResult* call_result = nullptr;
    // Per call in progress: the function's name and where it was called from, the lines of an
    // error text ("name from (line: L, col: C)"), written only when there is an error. The place
    // is filled in as an error leaves the call, since nothing else reads it.
    struct Call {
        std::string name;
        ScriptPlace from;
        uint64_t serial;  // tells this call's entry from a later one at the same index
        bool placed;
    };
    std::vector<Call> active_calls;
    uint64_t call_serial = 0;
    ScriptValue* string_class = nullptr;
    ScriptValue* object_class = nullptr;
    ScriptValue* array_class = nullptr;
    // Guards of the host's stack and time.
    int nesting = 0;     // statements, expressions and calls in progress
    int call_depth = 0;  // calls in progress
    int run_depth = 0;   // runs in progress (exec and eval nest)
    uintptr_t stack_start = 0;  // host stack address where the outermost run began
    uintptr_t stack_floor = 0;  // the lowest address a run may reach
    uint64_t steps = 0;
    uint64_t step_budget = 0;
    // The step count at which the budget or the stop check next needs a look (0: at once).
    uint64_t step_event = 0;
    ScriptStopFn stop_check = nullptr;
    void* stop_user = nullptr;
    // For tests: every '+' on a variable's string makes its joined value anew.
    bool copy_joins = false;
    // For tests: calls in the int form go the token by token way.
    bool plain_calls = false;
    // For tests: natives with a direct form are called through a scope all the same.
    bool scope_natives = false;
    // For tests: comparisons of strings make their result anew.
    bool plain_compares = false;
    // For tests: expressions that do not run are read token by token.
    bool plain_skips = false;
    // For tests: a loop's body of one int expression runs as a statement all the same.
    bool plain_bodies = false;
    // For tests: a loop's parts are replayed token by token on every round.
    bool plain_loops = false;
};

// Runs and evaluations that throw the composed error (the natives exec and eval use these).
void script_run_execute(ScriptInterpreter* interp, std::string_view text);
ScriptMember* script_run_evaluate(ScriptInterpreter* interp, std::string_view text);
void script_add_native_or_throw(ScriptInterpreter* interp, std::string_view signature, ScriptNativeFn fn,
                                void* user_data);
void script_interp_print(ScriptInterpreter* interp, std::string_view text);

// An integer text as the language reads it: leading white space, an optional sign, then
// "0x"/"0X" for hexadecimal, a leading "0" for octal, else decimal; reading stops at the first
// character that does not fit; no digits give 0; out of range saturates at the int32 limits.
int32_t script_parse_int(std::string_view text);
