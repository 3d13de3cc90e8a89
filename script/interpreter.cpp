// The one-pass evaluator: statements, expressions, function calls and scopes, and the runs
// of the interpreter object. Every parse step takes the execute flag: with it false the same
// tokens are consumed and nothing happens.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "script/script_local.h"

void script_interp_print(ScriptInterpreter* interp, std::string_view text) { script_heap_print(&interp->heap, text); }

namespace {

// The evaluator takes and lets go of references several times per step; most lettings-go
// leave the value alive, and need no call.
inline void ref(ScriptValue* v) { ++v->ref_count; }
inline void unref(ScriptValue* v) {
    if (v->ref_count > 1) --v->ref_count;
    else script_value_unref(v);
}

// A result of an expression step. A link to a variable or property borrows the member,
// pinning it and holding a reference on the value it belongs to, so neither can go away while
// the expression still uses it. A temporary holds its value: a named one (a name found nowhere,
// which an assignment turns into a global) in a standalone member, a nameless one, by far the
// most, directly, as a member without a name would.
class Link {
public:
    Link() = default;
    static Link temp(ScriptMember* m) {
        Link l;
        l.member_ = m;
        l.kind_ = Kind::owned_member;
        return l;
    }
    static Link temp(std::string_view name, ScriptValue* v) {
        if (!name.empty()) return temp(script_member_new(name, v));
        Link l;
        ref(v);
        l.value_ = v;
        l.kind_ = Kind::owned_value;
        return l;
    }
    static Link borrow(ScriptMember* m, ScriptValue* owner) {
        Link l;
        l.member_ = m;
        ++m->pins;
        l.value_ = owner;
        if (owner) ref(owner);
        l.kind_ = Kind::borrowed;
        return l;
    }
    Link(Link&& other) noexcept { take(other); }
    Link& operator=(Link&& other) noexcept {
        // Mostly into an empty link, which has nothing to let go of (itself included).
        if (kind_ == Kind::none) {
            take(other);
            return *this;
        }
        if (this != &other) {
            Link old(std::move(*this));
            take(other);
        }
        return *this;
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() { release(); }

    // Most links let go of nothing or of a value they hold: those cases are inline.
    void release() {
        if (kind_ == Kind::none) return;
        if (kind_ == Kind::owned_value) {
            kind_ = Kind::none;
            unref(std::exchange(value_, nullptr));
            return;
        }
        release_member();
    }
    explicit operator bool() const { return kind_ != Kind::none; }
    // A nameless temporary that alone holds a plain int without members.
    bool lone_int() const {
        return kind_ == Kind::owned_value && value_->ref_count == 1 && value_->type_flags == SCRIPT_TYPE_INT &&
               !value_->first_member;
    }
    // A nameless temporary that alone holds a string without members.
    bool lone_string() const {
        return kind_ == Kind::owned_value && value_->ref_count == 1 && value_->type_flags == SCRIPT_TYPE_STRING &&
               !value_->first_member;
    }
    // A nameless temporary that alone holds an int, double or string without members.
    bool lone_plain() const {
        if (kind_ != Kind::owned_value || value_->ref_count != 1 || value_->first_member) return false;
        const uint32_t t = value_->type_flags;
        return t == SCRIPT_TYPE_INT || t == SCRIPT_TYPE_DOUBLE || t == SCRIPT_TYPE_STRING;
    }
    bool is_temp() const { return kind_ == Kind::owned_member || kind_ == Kind::owned_value; }
    ScriptValue* value() const {
        if (kind_ == Kind::owned_value) return value_;
        return member_ ? member_->value : nullptr;
    }
    const std::string& name() const { return member_ ? member_->name : no_name; }
    // The link's value becomes `v` (null: a new undefined value), as script_member_replace does.
    void replace(ScriptValue* v) {
        if (kind_ != Kind::owned_value) return script_member_replace(member_, v);
        if (!v) v = script_value_new(value_->heap);
        ref(v);
        unref(std::exchange(value_, v));
    }

private:
    enum class Kind : uint8_t { none, borrowed, owned_member, owned_value };
    [[gnu::noinline]] void release_member() {
        ScriptMember* m = std::exchange(member_, nullptr);
        ScriptValue* v = std::exchange(value_, nullptr);
        if (std::exchange(kind_, Kind::none) == Kind::owned_member) {
            script_member_destroy(m);
            return;
        }
        if (--m->pins == 0 && m->orphaned) script_member_destroy(m);  // borrowed
        if (v) unref(v);  // the owner
    }
    static inline const std::string no_name;
    void take(Link& other) {
        member_ = std::exchange(other.member_, nullptr);
        value_ = std::exchange(other.value_, nullptr);
        kind_ = std::exchange(other.kind_, Kind::none);
    }
    ScriptMember* member_ = nullptr;  // borrowed or owned
    ScriptValue* value_ = nullptr;    // a borrowed member's owner, or the owned value
    Kind kind_ = Kind::none;
};

// A value reference held for the duration of a step.
class Hold {
public:
    Hold() = default;
    explicit Hold(ScriptValue* v) : v_(v) {
        if (v_) ref(v_);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { reset(nullptr); }
    void reset(ScriptValue* v) {
        if (v) ref(v);
        if (v_) unref(v_);
        v_ = v;
    }
    ScriptValue* get() const { return v_; }

private:
    ScriptValue* v_ = nullptr;
};

// Bounds the evaluator's recursion so that a deep script ends in an error, not a crash.
class Nest {
public:
    explicit Nest(ScriptInterpreter* interp) : interp_(interp) {
        // The count bounds ordinary scripts; the stack measure holds whatever the frames
        // cost in this build (sanitizers make them several times larger).
        const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (interp_->nesting + 1 > SCRIPT_MAX_NESTING || here < interp_->stack_floor) too_deep();
        // The budget and the stop check have their turn at one step count, known in advance.
        if (interp_->steps >= interp_->step_event) step_event();
        ++interp_->steps;
        ++interp_->nesting;
    }
    ~Nest() { --interp_->nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

private:
    [[noreturn, gnu::noinline]] void too_deep() {
        script_throw("Script nested too deeply (" + std::to_string(interp_->nesting) + " levels)");
    }
    [[gnu::noinline]] void step_event() {
        ScriptInterpreter* in = interp_;
        if (in->step_budget && in->steps + 1 > in->step_budget)
            script_throw("Step budget of " + std::to_string(in->step_budget) + " exceeded");
        if (in->stop_check && in->steps % SCRIPT_STOP_CHECK_STEPS == 0) {
            if (const char* why = in->stop_check(in->stop_user)) script_throw(why);
        }
        // The next count at which the budget runs out or the stop check is asked.
        uint64_t next = UINT64_MAX;
        if (in->step_budget) next = in->step_budget;
        if (in->stop_check) {
            const uint64_t ask = (in->steps + 1 + SCRIPT_STOP_CHECK_STEPS - 1) / SCRIPT_STOP_CHECK_STEPS * SCRIPT_STOP_CHECK_STEPS;
            next = std::min(next, ask);
        }
        in->step_event = next;
    }
    ScriptInterpreter* interp_;
};

// Keeps a helper out of its caller's frame.
#define COLD [[gnu::noinline]]

// A slot of the int form's stack: an int, or a value whose member or element comes next (`v` set).
struct FastSlot {
    int32_t i;
    ScriptValue* v;
};

struct Evaluator {
    ScriptInterpreter* in;

    ScriptLexer& lex() { return *in->lexer; }
    int tok() { return in->lexer->token; }
    void match(int token) { script_lex_match(*in->lexer, token); }
    ScriptHeap* heap() { return &in->heap; }
    ScriptValue* scope() { return in->scopes.back(); }
    void print(std::string_view text) { script_interp_print(in, text); }

    ScriptValue* value_or_new(const Link& l) { return l ? l.value() : script_value_new(heap()); }
    bool truth(const Link& l) { return l && script_value_get_bool(l.value()); }

    // Applies an operator to two links; a missing link counts as undefined.
    ScriptValue* op(const Link& a, const Link& b, int code) {
        Hold left(value_or_new(a)), right(value_or_new(b));
        return script_value_math_op(left.get(), right.get(), code);
    }
    ScriptValue* op_value(const Link& a, ScriptValue* b, int code) {
        Hold left(value_or_new(a)), right(b);
        return script_value_math_op(left.get(), right.get(), code);
    }

    // The combine rule: a binary result never changes a variable, it reuses a temporary.
    void combine(Link& a, ScriptValue* result) {
        if (a.is_temp()) a.replace(result);
        else a = Link::temp("", result);
    }

    // A binary operator on two ints, as op and combine do it, but without the operator's
    // general path, and with the result written into an operand temporary that nothing else
    // holds instead of a new value that would replace it. False, and nothing done, for
    // other operands.
    bool int_step(Link& a, Link& b, int code) {
        if (!a || !b) return false;
        ScriptValue* x = a.value();
        ScriptValue* y = b.value();
        if ((x->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || (y->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT)
            return false;
        int32_t r;
        if (!script_int_op(x->int_value, y->int_value, code, &r)) return false;
        if (a.lone_int() && x->heap == (x->heap ? x->heap : y->heap)) {
            script_value_reuse_int(x, r);
        } else if (b.lone_int() && y->heap == (x->heap ? x->heap : y->heap)) {
            script_value_reuse_int(y, r);
            combine(a, y);
        } else {
            combine(a, script_value_new_int(x->heap ? x->heap : y->heap, r));
        }
        return true;
    }

    // A '+' on a string temporary that nothing else holds, as op and combine do it, but with the
    // right operand's text put after the string in place instead of into a new joined value
    // that would replace it. False, and nothing done, for other operands; a joined text over
    // the length limit is left to the general path, which raises the error.
    bool append_step(Link& a, Link& b, int code) {
        if (code != '+' || !b || !a.lone_string()) return false;
        ScriptValue* x = a.value();
        if (x->heap != heap()) return false;
        const std::string& t = script_value_to_string(b.value());
        if (x->text.size() + t.size() > SCRIPT_MAX_TEXT) return false;
        script_value_append_text(x, t);
        return true;
    }

    // "name = name + ...": the variable's string, which only its member holds, and once the
    // first '+' has taken its text into the joined value (`into`), the text's size. The
    // variable goes without text until the assignment replaces it, or gets the text back.
    struct Join {
        ScriptValue* target = nullptr;
        ScriptValue* into = nullptr;
        size_t size = 0;
    };
    Join join_;
    // A string that only the variable `a` links to holds, without members.
    bool lone_variable_string(const Link& a) {
        if (!a || a.is_temp() || in->copy_joins) return false;
        const ScriptValue* v = a.value();
        return v && v->ref_count == 1 && v->type_flags == SCRIPT_TYPE_STRING && !v->first_member && v->heap == heap();
    }
    // Whether the tokens from the current one read "name + ...;" where nothing after the '+'
    // can read or change the variable or call anything: literals, other names alone and
    // operators, only '+', '*', '/' and '%' outside parentheses.
    bool join_form(std::string_view name) {
        const ScriptTokenMark* m = lex().cur;
        auto text = [this](const ScriptTokenMark* k) {
            return std::string_view(lex().tape_texts + k->text_at, k->text_size);
        };
        if (!m || m->token != SCRIPT_TOKEN_ID || text(m) != name || m[1].token != '+') return false;
        int depth = 0;
        bool operand = false;  // the token before ends an operand
        for (m += 2;; ++m) {
            switch (m->token) {
            case ';': return depth == 0 && operand;
            case SCRIPT_TOKEN_ID:
                if (text(m) == name || m[1].token == '(' || m[1].token == '.' || m[1].token == '[') return false;
                [[fallthrough]];
            case SCRIPT_TOKEN_STRING:
            case SCRIPT_TOKEN_INT:
            case SCRIPT_TOKEN_FLOAT:
            case SCRIPT_TOKEN_TRUE:
            case SCRIPT_TOKEN_FALSE:
            case SCRIPT_TOKEN_NULL:
            case SCRIPT_TOKEN_UNDEFINED:
                if (operand) return false;
                operand = true;
                break;
            case '(':
                if (operand) return false;
                ++depth;
                break;
            case ')':
                if (!operand || depth == 0) return false;
                --depth;
                break;
            case '+':
            case '*':
            case '/':
            case '%':
                if (!operand) return false;
                operand = false;
                break;
            case '-':
            case '<':
            case '>':
            case '&':
            case '|':
            case '^':
            case SCRIPT_TOKEN_LEQUAL:
            case SCRIPT_TOKEN_GEQUAL:
            case SCRIPT_TOKEN_EQUAL:
            case SCRIPT_TOKEN_NEQUAL:
                if (!operand || depth == 0) return false;
                operand = false;
                break;
            default: return false;
            }
        }
    }
    // The variable's text back, copied from the joined value that took it.
    void give_back() {
        if (!join_.into) return;
        join_.target->text.assign(join_.into->text, 0, join_.size);
        join_.into = nullptr;
        join_.target = nullptr;
    }
    // "name += ...": the right side's text put after the variable's string in place, standing
    // for the joined value that would replace it, counted as that value's making counts it.
    // False, and nothing done, for other operands; a joined text over the length limit is left
    // to the general path, which raises the error.
    bool append_to_variable(Link& a, const Link& r) {
        if (!r || !lone_variable_string(a) || r.value() == a.value()) return false;
        ScriptValue* v = a.value();
        const std::string& t = script_value_to_string(r.value());
        if (v->text.size() + t.size() > SCRIPT_MAX_TEXT) return false;
        script_value_append_text(v, t);
        return true;
    }

    // Whether a copy of `v` (without members) would be made without meeting a limit.
    bool copy_in_reach(const ScriptValue* v) {
        const ScriptHeap* h = heap();
        if (v->heap != h) return false;
        return !h->in_run || (h->value_count < SCRIPT_MAX_VALUES && h->text_bytes + v->text.size() <= SCRIPT_MAX_HEAP_TEXT);
    }

    // ---- Statements ----

    void statement(bool& exec);
    void block(bool& exec);
    COLD void if_statement(bool& exec);
    COLD void function_statement(bool& exec);
    COLD void return_statement(bool& exec);
    COLD void while_loop(bool& exec);
    COLD void for_loop(bool& exec);
    COLD void var_statement(bool& exec);
    [[noreturn]] COLD void loop_limit(const char* kind);
    // A loop condition: holds only when running and true.
    bool holds(bool& exec) {
        if (exec) {
            const ScriptTokenMark* mark = in->lexer->cur;
            bool t;
            if (mark && mark->fast >= 0 && fast_base(mark, nullptr, &t)) return t;
        }
        Link c = base_tokens(exec);
        return exec && truth(c);
    }
    // Makes a loop's sub-lexer current, rewound to the start of its part.
    void replay(ScriptLexerPtr& part) {
        ScriptLexer& l = *part;
        if (l.tape) {  // as script_lex_reset does for a kept part
            l.prev_token_end = l.text_start;
            script_lex_load_mark(l, 0);
        } else {
            script_lex_replay(l);
        }
        in->lexer = &l;
    }

    // ---- Expressions, lowest precedence first ----

    // The int form of the expression at the current token of a tape, when it has one and runs
    // as the token by token way would, with every limit and check of that way out of reach:
    // the result in `out` and the tape after the expression. False, and nothing done, otherwise.
    // Without `out`, the value is not made: with `truth`, only whether it holds is asked for,
    // without either, nobody reads it.
    // With `pure`, only an expression that changes nothing (no assignment, ++ or --) runs.
    bool fast_base(const ScriptTokenMark* mark, Link* out, bool* truth = nullptr, bool pure = false);
    // What the calls of an int form take beyond its own steps and levels, for its limits.
    struct FastCallCost {
        uint64_t nests = 0;
        int32_t depth = 0;
        size_t values = 0;
        size_t text = 0;
    };
    FastCallCost fast_cost_{};
    // How a call step of the int form went: run, refused this time (the token by token way
    // runs it), or never to run so while the function stays what it is.
    enum class CallTry { done, refused, never };
    // The call that makes the whole int form at `mark`, on the ints `args` of its arguments, for
    // a script function whose body the int form does not run: the call scope made and the body
    // run as the token by token way does, with the levels and steps of the expression up to the
    // body counted at once, the lexer after the call's ')' while it runs, and the tape after the
    // expression when done. Refused with nothing done where a limit or check comes in reach
    // before the body or for a name assigned to that is found nowhere; never for a function or
    // arguments the token by token way takes otherwise (a native, or a count unlike the
    // parameters').
    COLD CallTry general_call(const ScriptTokenMark* mark, const ScriptFastCall& call, const FastSlot* args, Link* out,
                              bool* truth);
    static constexpr int32_t max_call_args = 32;
    // A call step of the int form on `stack`: its arguments on top give way to its result, and
    // what it takes is added to fast_cost_.
    COLD CallTry fast_call_step(const ScriptTape* tape, const ScriptFastCall& call, FastSlot* stack, int* top);
    // A call in the int form: the result of `function` on the ints `args` in `result`, as the
    // call would give it, and what it takes added to `cost`; else nothing done.
    COLD CallTry fast_call(const ScriptValue* function, const ScriptFastCall& call, const int32_t* args, int32_t* result,
                           FastCallCost* cost);
    // Whether the limits stay out of reach of an int form with calls, what they take included.
    COLD bool fast_calls_in_reach(const ScriptFastExpr& expr);
    // A lone int that only the variable `m` holds, without members or text that a new int
    // would not have: the new int that would replace it can take its place.
    [[gnu::always_inline]] static bool int_in_place(const ScriptMember* m, const ScriptHeap* h) {
        const ScriptValue* v = m->value;
        return v->ref_count == 1 && v->type_flags == SCRIPT_TYPE_INT && v->heap == h && !v->first_member &&
               !v->native_fn && !v->native_user_data;
    }

    Link base(bool& exec);
    Link base_tokens(bool& exec);
    // An expression whose value nobody reads.
    void base_discard(bool& exec) {
        if (exec) {
            const ScriptTokenMark* mark = in->lexer->cur;
            if (mark && mark->fast >= 0 && fast_base(mark, nullptr)) return;
        }
        base_tokens(exec);
    }
    template <int top>
    Link operand(bool& exec);
    Link logic(bool& exec);
    Link condition(bool& exec);
    Link shift(bool& exec);
    Link term(bool& exec);
    Link unary(bool& exec);
    Link factor(bool& exec);
    COLD Link name_chain(bool& exec);
    Link lookup_name();
    void chain(Link& a, bool& exec);
    COLD void base_rest(Link& a, bool& exec);
    COLD void join_assign(Link& a, bool& exec);
    COLD void logic_rest(Link& a, bool& exec);
    COLD void condition_rest(Link& a, bool& exec);
    COLD void shift_rest(Link& a, bool& exec);
    COLD void expression_rest(Link& a, bool& exec, bool negate);
    COLD void term_rest(Link& a, bool& exec);
    COLD Link factor_rest(bool& exec);
    COLD void chain_member(Link& a, Hold& parent, bool& exec);
    COLD void chain_index(Link& a, Hold& parent, bool& exec);
    COLD Link array_literal(bool& exec);
    COLD Link object_literal(bool& exec);
    COLD Link new_object(bool& exec);

    // ---- Functions ----

    COLD Link parse_function();
    Link call_function(bool& exec, const Link& fn, ScriptValue* parent);
    [[noreturn]] COLD void not_a_function(const std::string& name);
    void bind_arguments(ScriptValue* function, ScriptValue* scope, bool& exec);
    COLD void bind_evaluated(ScriptMember* first, ScriptValue* scope, bool& exec);
    ScriptValue* lone_name_argument();
    bool bind_int_argument(ScriptValue* scope, const std::string& param);
    COLD void run_body(ScriptValue* function, ScriptValue* scope, bool& exec);
    // The body of `function` on its call `scope` as a call in progress named `name`: the call
    // depth counted, the scope innermost, the call's entry placed at the end of the caller's ')'
    // (where the lexer stands now) as an error leaves it.
    void run_call(ScriptValue* function, ScriptValue* scope, std::string_view name, bool& exec);
    void skip_call(bool& exec);
    ScriptMember* find_in_scopes(std::string_view name, size_t hash, ScriptValue** owner);
    // A name read from a tape: found in the innermost scope as last time while that scope's
    // members are as they were then.
    ScriptMember* find_name_in_scopes(const ScriptTokenMark* mark, ScriptValue** owner) {
        ScriptValue* inner = in->scopes.back();
        if (mark->found_scope == inner && mark->found_serial == inner->members_serial) {
            *owner = inner;
            return mark->found_member;
        }
        return search_name_in_scopes(mark, owner);
    }
    COLD ScriptMember* search_name_in_scopes(const ScriptTokenMark* mark, ScriptValue** owner);
    ScriptMember* find_in_classes(ScriptValue* v, std::string_view name, ScriptValue** owner);
    // The "return" of the innermost script function call, replaced as its member would be.
    void set_call_result(ScriptValue* v);
    // Whether a lookup through the scopes meets a script function's scope.
    bool call_scope_in_reach() {
        return in->call_scope && std::find(in->scopes.begin(), in->scopes.end(), in->call_scope) != in->scopes.end();
    }
};

// Keeps the interpreter's current lexer and puts it back when the step ends, however it ends.
class LexerSwap {
public:
    LexerSwap(ScriptInterpreter* in) : in_(in), kept_(in->lexer) {}
    ~LexerSwap() { in_->lexer = kept_; }
    LexerSwap(const LexerSwap&) = delete;
    LexerSwap& operator=(const LexerSwap&) = delete;
    ScriptLexer* kept() const { return kept_; }

private:
    ScriptInterpreter* in_;
    ScriptLexer* kept_;
};

// Records, for an error raised while a loop replays a part of the script, the position in
// that part: the run reports it, as it reports the position of the lexer current at the error.
void note_loop_position(ScriptInterpreter* in, ScriptLexer* outer, CScriptException& e) {
    if (!e.has_loop_position && in->lexer != outer) {
        e.loop_position = script_lex_position(*in->lexer);
        e.has_loop_position = true;
    }
}

void Evaluator::statement(bool& exec) {
    Nest nest(in);
    switch (tok()) {
    case SCRIPT_TOKEN_ID:
    case SCRIPT_TOKEN_INT:
    case SCRIPT_TOKEN_FLOAT:
    case SCRIPT_TOKEN_STRING:
    case '-': {
        base_discard(exec);
        match(';');
        break;
    }
    case '{': block(exec); break;
    case ';': match(';'); break;
    case SCRIPT_TOKEN_IF: if_statement(exec); break;
    case SCRIPT_TOKEN_WHILE: while_loop(exec); break;
    case SCRIPT_TOKEN_FOR: for_loop(exec); break;
    case SCRIPT_TOKEN_FUNCTION: function_statement(exec); break;
    case SCRIPT_TOKEN_RETURN: return_statement(exec); break;
    case SCRIPT_TOKEN_VAR: var_statement(exec); break;
    default: match(SCRIPT_TOKEN_EOF); break;
    }
}

void Evaluator::if_statement(bool& exec) {
    match(SCRIPT_TOKEN_IF);
    match('(');
    const bool cond = holds(exec);
    match(')');
    bool noexec = false;
    statement(cond ? exec : noexec);
    if (tok() == SCRIPT_TOKEN_ELSE) {
        match(SCRIPT_TOKEN_ELSE);
        statement(cond ? noexec : exec);
    }
}

void Evaluator::function_statement(bool& exec) {
    Link f = parse_function();
    if (exec) {
        if (!f.name().empty()) script_value_set_member(scope(), f.name(), f.value());
        else print("Functions defined at statement-level are meant to have a name\n");
    }
}

void Evaluator::return_statement(bool& exec) {
    match(SCRIPT_TOKEN_RETURN);
    Link r;
    if (tok() != ';') r = base(exec);
    if (exec) {
        if (scope() == in->call_scope) set_call_result(r ? r.value() : nullptr);
        else if (ScriptMember* m = script_value_find_member(scope(), "return")) script_member_replace(m, r ? r.value() : nullptr);
        else print("RETURN statement, but not in a function.\n");
        exec = false;
    }
    r.release();
    match(';');
}

void Evaluator::block(bool& exec) {
    match('{');
    if (exec) {
        while (tok() != '}' && tok() != SCRIPT_TOKEN_EOF) statement(exec);
        match('}');
        return;
    }
    // Skipped blocks are not parsed: braces are counted.
    int depth = 1;
    while (depth > 0 && tok() != SCRIPT_TOKEN_EOF) {
        if (tok() == '{') ++depth;
        if (tok() == '}') --depth;
        script_lex_next(lex());
    }
}

void Evaluator::var_statement(bool& exec) {
    match(SCRIPT_TOKEN_VAR);
    while (tok() != ';') {
        Link a;
        std::string name(script_lex_token_text(lex()));
        match(SCRIPT_TOKEN_ID);
        if (exec) a = Link::borrow(script_value_find_or_add(scope(), name, 0), scope());
        while (tok() == '.') {
            match('.');
            name = script_lex_token_text(lex());
            match(SCRIPT_TOKEN_ID);
            if (exec) {
                ScriptValue* owner = a.value();
                a = Link::borrow(script_value_find_or_add(owner, name, 0), owner);
            }
        }
        if (tok() == '=') {
            match('=');
            Link v = base(exec);
            if (exec) a.replace(v ? v.value() : nullptr);
        }
        if (tok() != ';') match(',');
    }
    match(';');
}

void Evaluator::loop_limit(const char* kind) {
    script_value_trace(in->root, "", "");
    print(std::string(kind) + " Loop exceeded " + std::to_string(SCRIPT_LOOP_LIMIT) + " iterations at " +
          script_lex_position(lex()) + "\n");
    script_throw("LOOP_ERROR");
}

void Evaluator::while_loop(bool& exec) {
    match(SCRIPT_TOKEN_WHILE);
    match('(');
    const int32_t cond_start = script_lex_token_start(lex());
    bool loop = holds(exec);
    ScriptLexerPtr cond_lex = script_lex_sub_lexer(lex(), cond_start);
    match(')');
    const int32_t body_start = script_lex_token_start(lex());
    bool noexec = false;
    statement(loop ? exec : noexec);
    ScriptLexerPtr body_lex = script_lex_sub_lexer(lex(), body_start);

    int count = SCRIPT_LOOP_LIMIT;
    {
        LexerSwap swap(in);
        try {
            while (loop) {
                replay(cond_lex);
                --count;
                loop = holds(exec);
                if (loop) {
                    replay(body_lex);
                    statement(exec);
                }
                if (count <= 0) break;
            }
        } catch (CScriptException& e) {
            note_loop_position(in, swap.kept(), e);
            throw;
        }
    }
    if (count <= 0) loop_limit("WHILE");
}

void Evaluator::for_loop(bool& exec) {
    match(SCRIPT_TOKEN_FOR);
    match('(');
    statement(exec);
    const int32_t cond_start = script_lex_token_start(lex());
    bool loop = holds(exec);
    ScriptLexerPtr cond_lex = script_lex_sub_lexer(lex(), cond_start);
    match(';');
    const int32_t iter_start = script_lex_token_start(lex());
    {
        bool noexec = false;
        base(noexec);
    }
    ScriptLexerPtr iter_lex = script_lex_sub_lexer(lex(), iter_start);
    match(')');
    const int32_t body_start = script_lex_token_start(lex());
    {
        bool noexec = false;
        statement(loop ? exec : noexec);
    }
    ScriptLexerPtr body_lex = script_lex_sub_lexer(lex(), body_start);

    int count = SCRIPT_LOOP_LIMIT;
    {
        LexerSwap swap(in);
        try {
            if (loop) {
                replay(iter_lex);
                base_discard(exec);
            }
            if (exec && loop) {
                for (;;) {
                    replay(cond_lex);
                    --count;
                    loop = holds(exec);
                    if (!loop) break;
                    replay(body_lex);
                    statement(exec);
                    if (!exec) break;
                    replay(iter_lex);
                    base_discard(exec);
                    if (!exec) break;
                    if (count <= 0) {
                        --count;
                        break;
                    }
                }
            }
        } catch (CScriptException& e) {
            note_loop_position(in, swap.kept(), e);
            throw;
        }
    }
    if (count <= 0) loop_limit("FOR");
}

// ---- Expressions ----

bool is_condition_token(int t) {
    return t == SCRIPT_TOKEN_EQUAL || t == SCRIPT_TOKEN_NEQUAL || t == SCRIPT_TOKEN_TYPEEQUAL ||
           t == SCRIPT_TOKEN_NTYPEEQUAL || t == '<' || t == '>' || t == SCRIPT_TOKEN_LEQUAL || t == SCRIPT_TOKEN_GEQUAL;
}

// Each level keeps its recursive path lean and hands its operators to a helper of its own
// (not inlined), so that a level of nesting costs little stack in any build.

// Reads the int form of an expression from a tape's marks, the levels as the evaluator takes
// them: false for anything beyond it.
class FastReader {
public:
    FastReader(const std::vector<ScriptTokenMark>& marks, size_t at, ScriptFastExpr& out)
        : marks_(marks), at_(at), out_(out) {}

    bool read() {
        const int t0 = tok();
        if (t0 == SCRIPT_TOKEN_ID && (next(1) == SCRIPT_TOKEN_PLUSPLUS || next(1) == SCRIPT_TOKEN_MINUSMINUS)) {
            // A name's ++ or -- alone: what follows must end every level.
            const int after = next(2);
            if (continues_expression(after) || after == '?' || after == '=' || after == SCRIPT_TOKEN_PLUSEQUAL ||
                after == SCRIPT_TOKEN_MINUSEQUAL)
                return false;
            // The name's mark, and in the low bit whether it counts down.
            emit(ScriptFastStep::step_name, static_cast<int32_t>(at_ << 1 | (next(1) == SCRIPT_TOKEN_MINUSMINUS)), 0);
            at_ += 2;
            out_.nests = out_.depth = 1;
            out_.values = 4;
            out_.end = static_cast<int32_t>(at_);
            return true;
        }
        nests_ = 1;
        if (t0 == SCRIPT_TOKEN_ID && next(1) == '[' && element_assignment()) return true;
        if (t0 == SCRIPT_TOKEN_ID && next(1) == '=') {
            // "name = ...": the right side is an expression of its own, one level in.
            out_.assign = static_cast<int32_t>(at_);
            at_ += 2;
            nests_ = 2;
            depth_ = depth_max_ = 2;
        }
        if (!logic()) return false;
        const int t = tok();
        if (t == '?' || t == '=' || t == SCRIPT_TOKEN_PLUSEQUAL || t == SCRIPT_TOKEN_MINUSEQUAL) return false;
        // A name, member or element alone (in parentheses too) stands for itself, not for a value.
        const ScriptFastStep::Kind last = out_.steps.back().kind;
        if (last != ScriptFastStep::binary && last != ScriptFastStep::binary_int && last != ScriptFastStep::negate &&
            last != ScriptFastStep::push_int && last != ScriptFastStep::call)
            return false;
        return finish();
    }

private:
    // The expression read whole up to here: its end and what its run may take.
    bool finish() {
        out_.end = static_cast<int32_t>(at_);
        out_.nests = nests_;
        out_.depth = depth_max_;
        out_.stack = stack_max_;
        out_.values = static_cast<int32_t>(2 * out_.steps.size() + 4);
        return true;
    }

    // "name[index] = right side", the right side only names, int literals and operators: true
    // with the expression read, else false with the reader as it was.
    bool element_assignment() {
        const size_t start = at_;
        at_ += 2;
        nests_ = 2;  // the expression's level and the index's
        depth_ = depth_max_ = 2;
        bool ok = logic() && tok() == ']';
        if (ok) {
            // The key is the index's text form: a name alone has its own taken, a member or an
            // element alone would too.
            const ScriptFastStep::Kind k = out_.steps.back().kind;
            if (out_.steps.size() == 1 && k == ScriptFastStep::push_name) out_.steps[0].kind = ScriptFastStep::push_text;
            ok = k != ScriptFastStep::member && k != ScriptFastStep::element && k != ScriptFastStep::push_value &&
                 k != ScriptFastStep::to_int;
        }
        const size_t right = out_.steps.size();
        if (ok) {
            ++at_;
            ok = tok() == '=';
        }
        if (ok) {
            ++at_;
            ++nests_;  // the right side's level
            depth_ = 2;
            ok = logic();
        }
        if (ok) {
            const int t = tok();
            ok = t != '?' && t != '=' && t != SCRIPT_TOKEN_PLUSEQUAL && t != SCRIPT_TOKEN_MINUSEQUAL && out_.steps.size() > right;
        }
        for (size_t i = right; ok && i < out_.steps.size(); ++i) {
            const ScriptFastStep::Kind k = out_.steps[i].kind;
            ok = k == ScriptFastStep::push_int || k == ScriptFastStep::push_name || k == ScriptFastStep::binary ||
                 k == ScriptFastStep::binary_int || k == ScriptFastStep::negate;
        }
        if (ok) {
            // A name alone stands for itself, not for a new value.
            const ScriptFastStep::Kind last = out_.steps.back().kind;
            ok = last != ScriptFastStep::push_name;
        }
        if (!ok) {
            at_ = start;
            out_ = ScriptFastExpr{};
            nests_ = 1;
            depth_ = depth_max_ = 1;
            stack_ = stack_max_ = 0;
            return false;
        }
        out_.assign_element = static_cast<int32_t>(start);
        return finish();
    }

    static constexpr int max_stack = 32;
    static constexpr int max_depth = 16;
    int tok() const { return marks_[at_].token; }
    int next(size_t n) const {
        for (size_t i = 0; i < n; ++i)
            if (marks_[at_ + i].token == SCRIPT_TOKEN_EOF) return SCRIPT_TOKEN_EOF;
        return marks_[at_ + n].token;
    }
    static bool continues_expression(int t) {
        return t == '*' || t == '/' || t == '%' || t == '+' || t == '-' || t == SCRIPT_TOKEN_PLUSPLUS ||
               t == SCRIPT_TOKEN_MINUSMINUS || t == SCRIPT_TOKEN_LSHIFT || t == SCRIPT_TOKEN_RSHIFT ||
               t == SCRIPT_TOKEN_RSHIFTUNSIGNED || is_condition_token(t) || t == '&' || t == '|' || t == '^' ||
               t == SCRIPT_TOKEN_ANDAND || t == SCRIPT_TOKEN_OROR;
    }
    void emit(ScriptFastStep::Kind kind, int32_t arg, int pushes) {
        // An operator whose right operand is an int literal takes it along: the literal's step
        // is the whole of that operand.
        if (kind == ScriptFastStep::binary && out_.steps.back().kind == ScriptFastStep::push_int) {
            ScriptFastStep& literal = out_.steps.back();
            literal = {ScriptFastStep::binary_int, arg, literal.arg};
            stack_ += pushes;
            return;
        }
        out_.steps.push_back({kind, arg});
        stack_ += pushes;
        stack_max_ = std::max(stack_max_, stack_);
    }
    bool logic() {
        if (!condition()) return false;
        for (;;) {
            const int t = tok();
            if (t == SCRIPT_TOKEN_ANDAND || t == SCRIPT_TOKEN_OROR) return false;
            if (t != '&' && t != '|' && t != '^') return true;
            ++at_;
            if (!condition()) return false;
            emit(ScriptFastStep::binary, t, -1);
        }
    }
    bool condition() {
        if (!shift()) return false;
        while (is_condition_token(tok())) {
            const int t = tok();
            if (t == SCRIPT_TOKEN_TYPEEQUAL || t == SCRIPT_TOKEN_NTYPEEQUAL) return false;
            ++at_;
            if (!shift()) return false;
            emit(ScriptFastStep::binary, t, -1);
        }
        return true;
    }
    bool shift() {
        if (!expression()) return false;
        const int t = tok();
        return t != SCRIPT_TOKEN_LSHIFT && t != SCRIPT_TOKEN_RSHIFT && t != SCRIPT_TOKEN_RSHIFTUNSIGNED;
    }
    bool expression() {
        bool negate = false;
        if (tok() == '-') {
            ++at_;
            negate = true;
        }
        if (!term()) return false;
        if (negate) emit(ScriptFastStep::negate, 0, 0);
        for (;;) {
            const int t = tok();
            if (t == SCRIPT_TOKEN_PLUSPLUS || t == SCRIPT_TOKEN_MINUSMINUS) return false;
            if (t != '+' && t != '-') return true;
            ++at_;
            if (!term()) return false;
            emit(ScriptFastStep::binary, t, -1);
        }
    }
    bool term() {
        if (!factor()) return false;
        while (tok() == '*' || tok() == '/' || tok() == '%') {
            const int t = tok();
            ++at_;
            if (!factor()) return false;
            emit(ScriptFastStep::binary, t, -1);
        }
        return true;
    }
    bool factor() {
        const int t = tok();
        if (t == SCRIPT_TOKEN_INT) {
            emit(ScriptFastStep::push_int, marks_[at_].number, 1);
            ++at_;
        } else if (t == SCRIPT_TOKEN_ID) {
            const int after = next(1);
            if (after == '(') return call();
            if (after != '.' && after != '[') {
                emit(ScriptFastStep::push_name, static_cast<int32_t>(at_), 1);
                ++at_;
                return stack_max_ <= max_stack;
            }
            emit(ScriptFastStep::push_value, static_cast<int32_t>(at_), 1);
            ++at_;
            for (;;) {
                const int c = tok();
                if (c == '.') {
                    if (next(1) != SCRIPT_TOKEN_ID) return false;
                    emit(ScriptFastStep::member, static_cast<int32_t>(at_ + 1), 0);
                    at_ += 2;
                } else if (c == '[') {
                    ++at_;
                    ++nests_;
                    if (++depth_ > max_depth) return false;
                    depth_max_ = std::max(depth_max_, depth_);
                    const size_t first = out_.steps.size();
                    if (!logic() || tok() != ']') return false;
                    --depth_;
                    ++at_;
                    // A name alone as the index has its text form taken, as the key is.
                    if (out_.steps.size() == first + 1 && out_.steps[first].kind == ScriptFastStep::push_name)
                        out_.steps[first].kind = ScriptFastStep::push_text;
                    // A member or element alone as the index would have its text form taken too.
                    const ScriptFastStep::Kind k = out_.steps.back().kind;
                    if (k == ScriptFastStep::member || k == ScriptFastStep::element || k == ScriptFastStep::push_value ||
                        k == ScriptFastStep::to_int)
                        return false;
                    emit(ScriptFastStep::element, 0, -1);
                } else if (c == '(') {
                    return false;
                } else {
                    break;
                }
            }
            emit(ScriptFastStep::to_int, 0, 0);
        } else if (t == '(') {
            ++at_;
            ++nests_;
            if (++depth_ > max_depth) return false;
            depth_max_ = std::max(depth_max_, depth_);
            if (!logic() || tok() != ')') return false;
            --depth_;
            ++at_;
        } else {
            return false;
        }
        return stack_max_ <= max_stack;
    }

    // "name(arguments)", each argument as its own int form (as the call binds it) or a name
    // alone, then the call's step. The levels and steps of the callee's body are known only
    // when it runs (fast_base adds them).
    COLD bool call() {
        const size_t name = at_;
        at_ += 2;
        ++nests_;  // the call's own
        int32_t args = 0;
        bool names = false;
        while (tok() != ')') {
            const int t = tok();
            if (t == SCRIPT_TOKEN_ID && (next(1) == ',' || next(1) == ')')) {
                names = true;
                emit(ScriptFastStep::push_name, static_cast<int32_t>(at_), 1);
                ++at_;
                ++nests_;
                depth_max_ = std::max(depth_max_, depth_ + 2);
            } else {
                ScriptFastExpr arg;
                if (t == SCRIPT_TOKEN_EOF || !FastReader(marks_, at_, arg).read()) return false;
                if (arg.assign >= 0 || arg.assign_element >= 0 || arg.steps[0].kind == ScriptFastStep::step_name ||
                    !arg.calls.empty())
                    return false;
                out_.steps.insert(out_.steps.end(), arg.steps.begin(), arg.steps.end());
                stack_max_ = std::max(stack_max_, stack_ + arg.stack);
                ++stack_;
                nests_ += arg.nests;
                depth_max_ = std::max(depth_max_, depth_ + 1 + arg.depth);
                at_ = static_cast<size_t>(arg.end);
            }
            ++args;
            if (tok() == ',') ++at_;
            else if (tok() != ')') return false;
        }
        const auto close = static_cast<int32_t>(at_);
        ++at_;
        const int t = tok();
        if (t == '(' || t == '.' || t == '[') return false;
        out_.calls.push_back({static_cast<int32_t>(name), args, depth_ + 2, close, names});
        emit(ScriptFastStep::call, static_cast<int32_t>(out_.calls.size() - 1), 1 - args);
        return stack_max_ <= max_stack && depth_max_ <= max_depth;
    }

    const std::vector<ScriptTokenMark>& marks_;
    size_t at_;
    ScriptFastExpr& out_;
    int nests_ = 0;
    int depth_ = 1;
    int depth_max_ = 1;
    int stack_ = 0;
    int stack_max_ = 0;
};

bool Evaluator::fast_base(const ScriptTokenMark* mark, Link* out, bool* truth, bool pure) {
    ScriptLexer& l = lex();
    const ScriptTape* tape = script_lex_tape(l);
    const size_t at = static_cast<size_t>(mark - tape->marks.data());
    if (mark->fast == 0) {
        ScriptFastExpr expr;
        if (FastReader(tape->marks, at, expr).read()) {
            tape->fast.push_back(std::move(expr));
            mark->fast = static_cast<int32_t>(tape->fast.size());
        } else {
            mark->fast = -1;
            return false;
        }
    }
    const ScriptFastExpr& expr = tape->fast[static_cast<size_t>(mark->fast - 1)];
    if (pure && (expr.assign >= 0 || expr.assign_element >= 0 || expr.steps[0].kind == ScriptFastStep::step_name))
        return false;
    // Out of reach of the step budget and stop check, the nesting and stack bounds and the
    // value limit: the token by token way would meet none of them on its way through.
    ScriptHeap* h = heap();
    if (in->steps + static_cast<uint64_t>(expr.nests) > in->step_event) return false;
    if (in->nesting + expr.depth > SCRIPT_MAX_NESTING) return false;
    constexpr uintptr_t stack_room = 256u << 10;
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < in->stack_floor + stack_room) return false;
    if (h->in_run && h->value_count + static_cast<size_t>(expr.values) >= SCRIPT_MAX_VALUES) return false;
    // The text forms of indexes are counted for a while.
    if (h->in_run && h->text_bytes + 16 * static_cast<size_t>(expr.values) >= SCRIPT_MAX_HEAP_TEXT) return false;

    bool called = false;  // fast_cost_ holds what the calls take
    const ScriptFastStep& first = expr.steps[0];
    if (first.kind == ScriptFastStep::step_name) {
        ScriptValue* owner = nullptr;
        ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(first.arg >> 1)], &owner);
        if (!m) return false;
        ScriptValue* now = m->value;
        if ((now->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || now->heap != h) return false;
        const auto n = static_cast<uint32_t>(now->int_value);
        const auto stepped = static_cast<int32_t>((first.arg & 1) ? n - 1 : n + 1);
        if (!out && !truth && int_in_place(m, h)) {
            // The old value, the result, would go at once: the new one takes its place.
            script_value_reuse_int(now, stepped);
        } else {
            Link old = Link::temp("", now);  // the old value is the result
            script_member_replace(m, script_value_new_int(h, stepped));
            if (truth) *truth = n != 0;
            if (out) *out = std::move(old);
        }
    } else {
        FastSlot stack[40];
        int top = 0;
        auto int_of = [h](const ScriptValue* v, int32_t* i) {
            if ((v->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || v->heap != h) return false;
            *i = v->int_value;
            return true;
        };
        for (const ScriptFastStep& st : expr.steps) {
            switch (st.kind) {
            case ScriptFastStep::push_int: stack[top++] = {st.arg, nullptr}; break;
            case ScriptFastStep::push_name:
            case ScriptFastStep::push_text:
            case ScriptFastStep::push_value: {
                ScriptValue* owner = nullptr;
                ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(st.arg)], &owner);
                if (!m) return false;
                FastSlot& slot = stack[top++];
                slot.v = nullptr;
                if (st.kind == ScriptFastStep::push_value) {
                    slot.v = m->value;
                    break;
                }
                if (!int_of(m->value, &slot.i)) return false;
                if (st.kind == ScriptFastStep::push_text) script_value_to_string(m->value);
                break;
            }
            case ScriptFastStep::member: {
                FastSlot& slot = stack[top - 1];
                if (!slot.v) return false;  // a length read before
                const ScriptTokenMark& name_mark = tape->marks[static_cast<size_t>(st.arg)];
                const std::string_view name(tape->texts.data() + name_mark.text_at, name_mark.text_size);
                ScriptValue* v = slot.v;
                ScriptMember* m = script_value_find_member_hashed(v, name, name_mark.hash);
                ScriptValue* owner = nullptr;
                if (!m) m = find_in_classes(v, name, &owner);
                if (m) {
                    slot.v = m->value;
                } else if ((v->type_flags & SCRIPT_TYPE_ARRAY) && name == "length") {
                    slot = {script_value_array_length(v), nullptr};
                } else if ((v->type_flags & SCRIPT_TYPE_STRING) && name == "length") {
                    slot = {static_cast<int32_t>(v->text.size()), nullptr};
                } else {
                    return false;  // reading it would add it
                }
                break;
            }
            case ScriptFastStep::element: {
                --top;
                ScriptValue* v = stack[top - 1].v;
                if (!v) return false;
                ScriptMember* m = script_value_find_element(v, stack[top].i);
                if (!m) return false;  // reading it would add it
                stack[top - 1].v = m->value;
                break;
            }
            case ScriptFastStep::to_int: {
                FastSlot& slot = stack[top - 1];
                if (slot.v) {
                    if (!int_of(slot.v, &slot.i)) return false;
                    slot.v = nullptr;
                }
                break;
            }
            case ScriptFastStep::negate:
                stack[top - 1].i = static_cast<int32_t>(0u - static_cast<uint32_t>(stack[top - 1].i));
                break;
            case ScriptFastStep::binary: {
                --top;
                int32_t r;
                if (!script_int_op(stack[top - 1].i, stack[top].i, st.arg, &r)) return false;
                stack[top - 1].i = r;
                break;
            }
            case ScriptFastStep::binary_int: {
                int32_t r;
                if (!script_int_op(stack[top - 1].i, st.with, st.arg, &r)) return false;
                stack[top - 1].i = r;
                break;
            }
            case ScriptFastStep::call: {
                if (!called) fast_cost_ = {};
                called = true;
                const ScriptFastCall& c = expr.calls[static_cast<size_t>(st.arg)];
                if (c.general) {
                    top -= c.args;
                } else {
                    const CallTry t = fast_call_step(tape, c, stack, &top);
                    if (t == CallTry::done) break;
                    if (t == CallTry::refused) return false;
                }
                if (&st == &expr.steps.back() && expr.calls.size() == 1 && !c.names && expr.assign_element < 0) {
                    c.general = true;
                    if (pure) return false;  // an argument read in place: it goes the way that runs script
                    const CallTry g = general_call(mark, c, stack + top, out, truth);
                    if (g == CallTry::done) return true;
                    if (g == CallTry::refused) return false;
                }
                // Left to the token by token way for good: the way it takes anyway.
                mark->fast = -1;
                return false;
            }
            case ScriptFastStep::step_name: return false;
            }
        }
        if (called && !fast_calls_in_reach(expr)) return false;
        if (expr.assign_element >= 0) {
            // As the element is found or added, then takes the right side's value.
            ScriptValue* owner = nullptr;
            ScriptMember* list = find_name_in_scopes(&tape->marks[static_cast<size_t>(expr.assign_element)], &owner);
            if (!list) return false;
            ScriptValue* v = list->value;
            if (!(v->type_flags & SCRIPT_TYPE_ARRAY) || v->heap != h) return false;
            const int32_t r = stack[1].i;
            ScriptMember* m = script_value_find_element(v, stack[0].i);
            if (!m) {
                char key[16];
                const auto key_end = std::to_chars(key, key + sizeof key, stack[0].i).ptr;
                m = script_value_add_member(v, std::string_view(key, static_cast<size_t>(key_end - key)),
                                            script_value_new_int(h, r));
            } else if (int_in_place(m, h)) {
                script_value_reuse_int(m->value, r);
            } else {
                Hold n(script_value_new_int(h, r));
                script_member_replace(m, n.get());
            }
            if (truth) *truth = r != 0;
            if (out) *out = Link::borrow(m, v);
        } else if (expr.assign < 0) {
            if (truth) *truth = stack[0].i != 0;
            if (out) *out = Link::temp("", script_value_new_int(h, stack[0].i));
        } else {
            // As the assignment replaces the variable's value by the right side's.
            ScriptValue* owner = nullptr;
            ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(expr.assign)], &owner);
            if (!m) return false;  // a name found nowhere becomes a global first
            if (int_in_place(m, h)) {
                script_value_reuse_int(m->value, stack[0].i);
            } else {
                Hold v(script_value_new_int(h, stack[0].i));
                script_member_replace(m, v.get());
            }
            if (truth) *truth = stack[0].i != 0;
            if (out) *out = Link::borrow(m, owner);
        }
    }
    in->steps += static_cast<uint64_t>(expr.nests);
    if (called) in->steps += fast_cost_.nests;
    // The tape stands after the expression, as stepping through its tokens leaves it.
    const size_t end = static_cast<size_t>(expr.end);
    l.prev_token_end = tape->marks[end - 1].end;
    script_lex_load_mark(l, end);
    return true;
}

Evaluator::CallTry Evaluator::fast_call_step(const ScriptTape* tape, const ScriptFastCall& call, FastSlot* stack,
                                             int* top) {
    ScriptValue* owner = nullptr;
    ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(call.name)], &owner);
    if (!m || call.args > max_call_args) return CallTry::refused;
    *top -= call.args;
    int32_t args[max_call_args];
    for (int32_t k = 0; k < call.args; ++k) args[k] = stack[*top + k].i;
    const CallTry t = fast_call(m->value, call, args, &stack[*top].i, &fast_cost_);
    if (t == CallTry::done) stack[(*top)++].v = nullptr;
    return t;
}

bool Evaluator::fast_calls_in_reach(const ScriptFastExpr& expr) {
    const ScriptHeap* h = heap();
    const FastCallCost& more = fast_cost_;
    if (in->steps + static_cast<uint64_t>(expr.nests) + more.nests > in->step_event) return false;
    if (in->nesting + std::max(expr.depth, more.depth) > SCRIPT_MAX_NESTING) return false;
    if (h->in_run && h->value_count + static_cast<size_t>(expr.values) + more.values >= SCRIPT_MAX_VALUES) return false;
    return !h->in_run || h->text_bytes + 16 * static_cast<size_t>(expr.values) + more.text < SCRIPT_MAX_HEAP_TEXT;
}

// A script function's parameters, and the bytes of their names.
int32_t count_parameters(const ScriptValue* function, size_t* names) {
    int32_t params = 0;
    *names = 0;
    for (const ScriptMember* p = function->first_member; p; p = p->next) {
        ++params;
        *names += p->name.size();
    }
    return params;
}

Evaluator::CallTry Evaluator::fast_call(const ScriptValue* function, const ScriptFastCall& call, const int32_t* args,
                                        int32_t* result, FastCallCost* cost) {
    ScriptHeap* h = heap();
    // A native, or a body of another shape, never runs here: the caller stops asking.
    const uint32_t kind = function->type_flags & (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE);
    if (kind == (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE)) return CallTry::never;
    if (kind != SCRIPT_TYPE_FUNCTION || !function->body || function->heap != h ||
        in->call_depth + 1 > SCRIPT_MAX_CALL_DEPTH || in->plain_calls)
        return CallTry::refused;
    // "{ return <int form>; }", its int form read by an earlier call's return.
    const auto* body = static_cast<const ScriptTape*>(function->body.get());
    const std::vector<ScriptTokenMark>& marks = body->marks;
    if (marks.size() < 6 || marks[0].token != '{' || marks[1].token != SCRIPT_TOKEN_RETURN || marks[2].fast < 0)
        return CallTry::never;
    if (marks[2].fast == 0) return CallTry::refused;  // not read yet
    const ScriptFastExpr& expr = body->fast[static_cast<size_t>(marks[2].fast - 1)];
    const auto end = static_cast<size_t>(expr.end);
    if (end + 2 >= marks.size() || marks[end].token != ';' || marks[end + 1].token != '}' ||
        marks[end + 2].token != SCRIPT_TOKEN_EOF || expr.assign >= 0 || expr.assign_element >= 0 || !expr.calls.empty())
        return CallTry::never;
    // One argument per parameter; the parameters' names are counted while the call runs.
    size_t names = 0;
    const int32_t params = count_parameters(function, &names);
    if (params != call.args) return CallTry::never;
    int32_t stack[40];
    int top = 0;
    for (const ScriptFastStep& st : expr.steps) {
        switch (st.kind) {
        case ScriptFastStep::push_int: stack[top++] = st.arg; break;
        case ScriptFastStep::push_name: {
            // A parameter, else as the call scope's lookup goes on outwards.
            const ScriptTokenMark& mark = marks[static_cast<size_t>(st.arg)];
            const std::string_view name(body->texts.data() + mark.text_at, mark.text_size);
            int32_t k = 0;
            const ScriptMember* p = function->first_member;
            for (; p && !script_same_name(p->name, name); p = p->next) ++k;
            if (p) {
                stack[top++] = args[k];
                break;
            }
            ScriptValue* owner = nullptr;
            const ScriptMember* m = find_in_scopes(name, mark.hash, &owner);
            if (!m || (m->value->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || m->value->heap != h)
                return CallTry::refused;
            stack[top++] = m->value->int_value;
            break;
        }
        case ScriptFastStep::negate: stack[top - 1] = static_cast<int32_t>(0u - static_cast<uint32_t>(stack[top - 1])); break;
        case ScriptFastStep::binary: {
            --top;
            int32_t r;
            if (!script_int_op(stack[top - 1], stack[top], st.arg, &r)) return CallTry::refused;
            stack[top - 1] = r;
            break;
        }
        case ScriptFastStep::binary_int: {
            int32_t r;
            if (!script_int_op(stack[top - 1], st.with, st.arg, &r)) return CallTry::refused;
            stack[top - 1] = r;
            break;
        }
        default: return CallTry::refused;
        }
    }
    *result = stack[0];
    // The body's statement and its expression's steps; its scope, "return" and parameters.
    cost->nests += 1 + static_cast<uint64_t>(expr.nests);
    cost->depth = std::max(cost->depth, call.depth + expr.depth);
    cost->values += 2 + static_cast<size_t>(params) + static_cast<size_t>(expr.values);
    cost->text += names + 6;
    return CallTry::done;
}

Link Evaluator::base(bool& exec) {
    if (exec) {
        const ScriptTokenMark* mark = in->lexer->cur;
        if (mark && mark->fast >= 0) {
            Link r;
            if (fast_base(mark, &r)) return r;
        }
    }
    return base_tokens(exec);
}

Link Evaluator::base_tokens(bool& exec) {
    Nest nest(in);
    Link a = logic(exec);
    const int t = tok();
    if (t == '?' || t == '=' || t == SCRIPT_TOKEN_PLUSEQUAL || t == SCRIPT_TOKEN_MINUSEQUAL) base_rest(a, exec);
    return a;
}

void Evaluator::base_rest(Link& a, bool& exec) {
    if (tok() == '?') {
        match('?');
        bool noexec = false;
        if (exec) {
            const bool cond = truth(a);
            a.release();
            if (cond) {
                a = base(exec);
                match(':');
                base(noexec);
            } else {
                base(noexec);
                match(':');
                a = base(exec);
            }
        } else {
            base(exec);
            match(':');
            base(exec);
            a = Link::temp("", script_value_new(heap()));
        }
    }
    const int t = tok();
    if (t == '=' || t == SCRIPT_TOKEN_PLUSEQUAL || t == SCRIPT_TOKEN_MINUSEQUAL) {
        if (!a) a = Link::temp("", script_value_new(heap()));
        if (exec && a.is_temp()) {
            if (!a.name().empty()) {
                // A name that was found nowhere becomes a global.
                ScriptMember* m = script_value_set_member(in->root, a.name(), a.value());
                a = Link::borrow(m, in->root);
            } else {
                print("Trying to assign to an un-named type\n");
            }
        }
        match(t);
        if (exec && t == '=' && lone_variable_string(a) && join_form(a.name())) return join_assign(a, exec);
        Link r = base(exec);
        if (exec) {
            if (t == '=') a.replace(r ? r.value() : nullptr);
            else if (t != SCRIPT_TOKEN_PLUSEQUAL || !append_to_variable(a, r))
                a.replace(op(a, r, t == SCRIPT_TOKEN_PLUSEQUAL ? '+' : '-'));
        }
    }
}

// "name = name + ...", the right side as base reads it, but with its first '+' taking the
// variable's text into the joined value instead of copying it (expression_rest): nothing else
// reads the variable before the assignment replaces it. The variable's bytes stay counted
// until then, as the old value's are.
void Evaluator::join_assign(Link& a, bool& exec) {
    struct Clear {
        Join& join;
        ~Clear() { join = {}; }
    } clear{join_};
    join_.target = a.value();
    Link r = base(exec);
    ScriptValue* v = r ? r.value() : nullptr;
    if (join_.into && v == join_.into && a.value() == join_.target && join_.target->ref_count == 1)
        script_heap_count_text(heap(), join_.size, 0);
    else
        give_back();
    a.replace(v);
}

// The operator levels from `top` (0 term, 1 expression, 2 shift, 3 condition, 4 logic) down
// to term, one after another: each level only hands its first operand down and then applies
// its own operators, so their checks run in the same order here without a call per level.
template <int top>
Link Evaluator::operand(bool& exec) {
    bool negate = false;
    if constexpr (top >= 1) {
        if (tok() == '-') {
            match('-');
            negate = true;
        }
    }
    Link a = tok() == SCRIPT_TOKEN_ID ? name_chain(exec) : unary(exec);
    int t = tok();
    if (t == '*' || t == '/' || t == '%') {
        term_rest(a, exec);
        t = tok();
    }
    if constexpr (top >= 1) {
        if (negate || t == '+' || t == '-' || t == SCRIPT_TOKEN_PLUSPLUS || t == SCRIPT_TOKEN_MINUSMINUS) {
            expression_rest(a, exec, negate);
            t = tok();
        }
    }
    if constexpr (top >= 2) {
        if (t == SCRIPT_TOKEN_LSHIFT || t == SCRIPT_TOKEN_RSHIFT || t == SCRIPT_TOKEN_RSHIFTUNSIGNED) {
            shift_rest(a, exec);
            t = tok();
        }
    }
    if constexpr (top >= 3) {
        if (is_condition_token(t)) {
            condition_rest(a, exec);
            t = tok();
        }
    }
    if constexpr (top >= 4) {
        if (t == '&' || t == '|' || t == '^' || t == SCRIPT_TOKEN_ANDAND || t == SCRIPT_TOKEN_OROR) logic_rest(a, exec);
    }
    return a;
}

Link Evaluator::logic(bool& exec) { return operand<4>(exec); }

void Evaluator::logic_rest(Link& a, bool& exec) {
    for (;;) {
        const int t = tok();
        if (t != '&' && t != '|' && t != '^' && t != SCRIPT_TOKEN_ANDAND && t != SCRIPT_TOKEN_OROR) break;
        match(t);
        bool shortcut = false;
        if (t == SCRIPT_TOKEN_ANDAND) shortcut = !truth(a);
        if (t == SCRIPT_TOKEN_OROR) shortcut = truth(a);
        bool noexec = false;
        Link b = condition(shortcut ? noexec : exec);
        if (exec && !shortcut) {
            int code = t;
            if (t == SCRIPT_TOKEN_ANDAND || t == SCRIPT_TOKEN_OROR) {
                code = t == SCRIPT_TOKEN_ANDAND ? '&' : '|';
                ScriptValue* ta = script_value_new_int(heap(), truth(a) ? 1 : 0);
                ScriptValue* tb = script_value_new_int(heap(), truth(b) ? 1 : 0);
                combine(a, ta);
                combine(b, tb);
            }
            combine(a, op(a, b, code));
        }
    }
}

Link Evaluator::condition(bool& exec) { return operand<3>(exec); }

void Evaluator::condition_rest(Link& a, bool& exec) {
    while (is_condition_token(tok())) {
        const int t = tok();
        match(t);
        Link b = shift(exec);
        if (exec && !int_step(a, b, t)) combine(a, op(a, b, t));
    }
}

Link Evaluator::shift(bool& exec) { return operand<2>(exec); }

void Evaluator::shift_rest(Link& a, bool& exec) {
    const int t = tok();
    match(t);
    int32_t count;
    {
        Link b = base(exec);
        count = b ? script_value_get_int(b.value()) : 0;
    }
    if (exec) {
        const int32_t v = a ? script_value_get_int(a.value()) : 0;
        const int s = count & 31;  // the count modulo 32
        int32_t r;
        if (t == SCRIPT_TOKEN_LSHIFT) r = static_cast<int32_t>(static_cast<uint32_t>(v) << s);
        else if (t == SCRIPT_TOKEN_RSHIFT) r = v >> s;
        else r = static_cast<int32_t>(static_cast<uint32_t>(v) >> s);
        combine(a, script_value_new_int(heap(), r));
    }
}


void Evaluator::expression_rest(Link& a, bool& exec, bool negate) {
    if (negate) {
        Hold zero(script_value_new_int(heap(), 0)), operand(value_or_new(a));
        combine(a, script_value_math_op(zero.get(), operand.get(), '-'));
    }
    // An error midway gives the variable of a join_assign its text back, as no assignment comes.
    try {
        for (;;) {
            const int t = tok();
            if (t != '+' && t != '-' && t != SCRIPT_TOKEN_PLUSPLUS && t != SCRIPT_TOKEN_MINUSMINUS) break;
            match(t);
            if (t == SCRIPT_TOKEN_PLUSPLUS || t == SCRIPT_TOKEN_MINUSMINUS) {
                if (exec) {
                    if (!a) a = Link::temp("", script_value_new(heap()));
                    if (join_.into && a.value() == join_.into) give_back();
                    ScriptValue* updated;
                    ScriptValue* now = a.value();
                    if ((now->type_flags & SCRIPT_TYPE_MASK) == SCRIPT_TYPE_INT && now->heap == heap()) {
                        // As below, without the 1 as a value: the limit counts it all the same.
                        ScriptHeap* h = heap();
                        if (h->in_run && h->value_count + 1 >= SCRIPT_MAX_VALUES) script_heap_check_values(h, 1);  // throws
                        const auto n = static_cast<uint32_t>(now->int_value);
                        updated = script_value_new_int(heap(), static_cast<int32_t>(t == SCRIPT_TOKEN_PLUSPLUS ? n + 1 : n - 1));
                    } else {
                        Hold one(script_value_new_int(heap(), 1));
                        updated = op_value(a, one.get(), t == SCRIPT_TOKEN_PLUSPLUS ? '+' : '-');
                    }
                    Link old = Link::temp("", a.value());
                    a.replace(updated);
                    a = std::move(old);
                }
            } else {
                Link b = term(exec);
                if (exec && !int_step(a, b, t) && !append_step(a, b, t)) {
                    if (join_.target && !join_.into && t == '+' && b && a.value() == join_.target && !a.is_temp() &&
                        b.value() != join_.target) {
                        const size_t size = join_.target->text.size();
                        combine(a, script_value_join_taking(join_.target, b.value()));
                        join_.into = a.value();
                        join_.size = size;
                    } else {
                        if (join_.into && a.value() == join_.into) give_back();
                        combine(a, op(a, b, t));
                    }
                }
            }
        }
    } catch (...) {
        if (join_.into && a.value() == join_.into) give_back();
        throw;
    }
    if (join_.into && a.value() == join_.into && tok() != ';') give_back();
}

Link Evaluator::term(bool& exec) { return operand<0>(exec); }

void Evaluator::term_rest(Link& a, bool& exec) {
    while (tok() == '*' || tok() == '/' || tok() == '%') {
        const int t = tok();
        match(t);
        Link b = unary(exec);
        if (exec && !int_step(a, b, t)) combine(a, op(a, b, t));
    }
}

Link Evaluator::unary(bool& exec) {
    if (tok() != '!') return factor(exec);
    match('!');
    Link a = factor(exec);
    if (exec) {
        Hold zero(script_value_new_int(heap(), 0));
        combine(a, op_value(a, zero.get(), SCRIPT_TOKEN_EQUAL));
    }
    return a;
}

Link Evaluator::factor(bool& exec) {
    if (tok() == '(') {
        match('(');
        Link a = base(exec);
        match(')');
        return a;
    }
    if (tok() == SCRIPT_TOKEN_ID) return name_chain(exec);
    return factor_rest(exec);
}

Link Evaluator::factor_rest(bool& exec) {
    switch (tok()) {
    case SCRIPT_TOKEN_INT: {
        Link a = Link::temp("", script_value_new_int(heap(), script_lex_token_number(lex())));
        match(SCRIPT_TOKEN_INT);
        return a;
    }
    case SCRIPT_TOKEN_FLOAT: {
        Link a = Link::temp("", script_value_new_from_text(heap(), script_lex_token_text(lex()), SCRIPT_TYPE_DOUBLE));
        match(SCRIPT_TOKEN_FLOAT);
        return a;
    }
    case SCRIPT_TOKEN_STRING: {
        Link a = Link::temp("", script_value_new_string(heap(), script_lex_token_text(lex())));
        match(SCRIPT_TOKEN_STRING);
        return a;
    }
    case SCRIPT_TOKEN_TRUE:
    case SCRIPT_TOKEN_FALSE: {
        const int t = tok();
        match(t);
        return Link::temp("", script_value_new_int(heap(), t == SCRIPT_TOKEN_TRUE ? 1 : 0));
    }
    case SCRIPT_TOKEN_NULL:
        match(SCRIPT_TOKEN_NULL);
        return Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_NULL));
    case SCRIPT_TOKEN_UNDEFINED:
        match(SCRIPT_TOKEN_UNDEFINED);
        return Link::temp("", script_value_new(heap()));
    case '[': return array_literal(exec);
    case '{': return object_literal(exec);
    case SCRIPT_TOKEN_FUNCTION: {
        Link f = parse_function();
        if (!f.name().empty()) print("Functions not defined at statement-level are not meant to have a name");
        return f;
    }
    case SCRIPT_TOKEN_NEW: return new_object(exec);
    default:
        if (tok() == SCRIPT_TOKEN_EOF) return Link();  // an expression cut off by the end of the text
        match(SCRIPT_TOKEN_EOF);
        return Link();
    }
}

Link Evaluator::name_chain(bool& exec) {
    Link a = exec ? lookup_name() : Link::temp("", script_value_new(heap()));
    match(SCRIPT_TOKEN_ID);
    const int t = tok();
    if (t == '(' || t == '.' || t == '[') chain(a, exec);
    return a;
}

Link Evaluator::lookup_name() {
    ScriptValue* owner = nullptr;
    const ScriptLexer& l = lex();
    if (ScriptMember* m = l.cur ? find_name_in_scopes(l.cur, &owner)
                                : find_in_scopes(script_lex_token_text(l), script_lex_token_hash(l), &owner))
        return Link::borrow(m, owner);
    return Link::temp(script_lex_token_text(lex()), script_value_new(heap()));
}

void Evaluator::chain(Link& a, bool& exec) {
    Hold parent;
    for (;;) {
        const int t = tok();
        if (t == '(') {
            if (exec) {
                Link r = call_function(exec, a, parent.get());
                a = std::move(r);
            } else {
                skip_call(exec);
            }
        } else if (t == '.') {
            chain_member(a, parent, exec);
        } else if (t == '[') {
            chain_index(a, parent, exec);
        } else {
            break;
        }
    }
}

void Evaluator::chain_member(Link& a, Hold& parent, bool& exec) {
    match('.');
    const std::string name(script_lex_token_text(lex()));
    match(SCRIPT_TOKEN_ID);
    if (!exec) return;
    ScriptValue* v = a.value();
    ScriptValue* owner = v;
    ScriptMember* m = script_value_find_member(v, name);
    if (!m) m = find_in_classes(v, name, &owner);
    parent.reset(v);
    if (m) {
        a = Link::borrow(m, owner);
    } else if ((v->type_flags & SCRIPT_TYPE_ARRAY) && name == "length") {
        a = Link::temp("", script_value_new_int(heap(), script_value_array_length(v)));
    } else if ((v->type_flags & SCRIPT_TYPE_STRING) && name == "length") {
        a = Link::temp("", script_value_new_int(heap(), static_cast<int32_t>(v->text.size())));
    } else {
        a = Link::borrow(script_value_add_member(v, name, nullptr), v);  // reading creates it
    }
}

void Evaluator::chain_index(Link& a, Hold& parent, bool& exec) {
    match('[');
    Link index = base(exec);
    match(']');
    if (!exec) return;
    ScriptValue* v = a.value();
    // The index's text stays put while its link holds it: finding or adding the member copies
    // the name before anything can change a value's text.
    const std::string_view key = index ? std::string_view(script_value_to_string(index.value())) : "undefined";
    parent.reset(v);
    a = Link::borrow(script_value_find_or_add(v, key, 0), v);
}

Link Evaluator::array_literal(bool& exec) {
    match('[');
    Link arr = Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_ARRAY));
    int32_t index = 0;
    while (tok() != ']') {
        Link e = base(exec);
        if (exec) script_value_add_member(arr.value(), std::to_string(index), e ? e.value() : nullptr);
        e.release();
        if (tok() != ']') match(',');
        ++index;
    }
    match(']');
    return arr;
}

Link Evaluator::object_literal(bool& exec) {
    match('{');
    Link obj = Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_OBJECT));
    while (tok() != '}') {
        const std::string key(script_lex_token_text(lex()));
        if (tok() == SCRIPT_TOKEN_STRING) match(SCRIPT_TOKEN_STRING);
        else match(SCRIPT_TOKEN_ID);
        match(':');
        Link v = base(exec);
        if (exec) script_value_add_member(obj.value(), key, v ? v.value() : nullptr);
        v.release();
        if (tok() != '}') match(',');
    }
    match('}');
    return obj;
}

Link Evaluator::new_object(bool& exec) {
    match(SCRIPT_TOKEN_NEW);
    const std::string name(script_lex_token_text(lex()));
    if (!exec) {
        match(SCRIPT_TOKEN_ID);
        if (tok() == '(') {
            match('(');
            match(')');
        }
        return Link::temp("", script_value_new(heap()));
    }
    ScriptValue* owner = nullptr;
    ScriptMember* found = find_in_scopes(name, script_name_hash(name), &owner);
    if (!found && name == "return" && call_scope_in_reach()) match(SCRIPT_TOKEN_ID);  // as if found
    if (!found) {
        print(name + " is not a valid class name");
        return Link::temp("", script_value_new(heap()));
    }
    Link cls = Link::borrow(found, owner);
    match(SCRIPT_TOKEN_ID);
    Link obj = Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_OBJECT));
    if (cls.value()->type_flags & SCRIPT_TYPE_FUNCTION) {
        call_function(exec, cls, obj.value());
    } else {
        script_value_add_member(obj.value(), "prototype", cls.value());
        if (tok() == '(') {
            match('(');
            match(')');
        }
    }
    return obj;
}

// ---- Functions ----

Link Evaluator::parse_function() {
    match(SCRIPT_TOKEN_FUNCTION);
    std::string name;
    if (tok() == SCRIPT_TOKEN_ID) {
        name = script_lex_token_text(lex());
        match(SCRIPT_TOKEN_ID);
    }
    Link f = Link::temp(name, script_value_new_from_text(heap(), "", SCRIPT_TYPE_FUNCTION));
    match('(');
    while (tok() != ')') {
        const std::string param(script_lex_token_text(lex()));
        match(SCRIPT_TOKEN_ID);
        script_value_set_member(f.value(), param, nullptr);
        if (tok() != ')') match(',');
    }
    match(')');
    const int32_t body_start = script_lex_token_start(lex());
    bool noexec = false;
    block(noexec);
    script_value_assign_text(f.value(), script_lex_substring(lex(), body_start));
    return f;
}

void Evaluator::skip_call(bool& exec) {
    match('(');
    while (tok() != ')') {
        base(exec);
        if (tok() != ')') match(',');
    }
    match(')');
    if (tok() == '{') block(exec);
}

// Leaves the call depth however the call ends.
class CallDepth {
public:
    explicit CallDepth(ScriptInterpreter* in) : in_(in) {
        if (++in_->call_depth > SCRIPT_MAX_CALL_DEPTH) {
            --in_->call_depth;
            script_throw("Calls nested deeper than " + std::to_string(SCRIPT_MAX_CALL_DEPTH));
        }
    }
    ~CallDepth() { --in_->call_depth; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

private:
    ScriptInterpreter* in_;
};

// The call scope on the scope stack; a failed call takes it off too, and frees it.
class ScopePush {
public:
    ScopePush(ScriptInterpreter* in, ScriptValue* scope) : in_(in), size_(in->scopes.size()) { in->scopes.push_back(scope); }
    ~ScopePush() { in_->scopes.resize(size_); }
    ScopePush(const ScopePush&) = delete;
    ScopePush& operator=(const ScopePush&) = delete;

private:
    ScriptInterpreter* in_;
    size_t size_;
};

}  // namespace

// A script function scope's "return" member while the call runs, and the innermost call's
// result meanwhile: made, counted, replaced and let go of as that member would be. Until a
// return statement replaces it, the member's undefined value is only counted.
struct ScriptCallResult {
    ScriptCallResult(ScriptInterpreter* in, ScriptValue* scope)
        : in_(in), outer_scope_(in->call_scope), outer_result_(in->call_result) {
        ScriptHeap* heap = &in->heap;
        if (heap->in_run && heap->value_count >= SCRIPT_MAX_VALUES) script_heap_check_values(heap, 0);  // throws
        ++heap->value_count;
        // The name's bytes: over the limit, the value stays counted, as under a failed member.
        if (heap->in_run && heap->text_bytes + name_size > SCRIPT_MAX_HEAP_TEXT) script_heap_count_text(heap, 0, name_size);
        heap->text_bytes += name_size;
        counted_ = true;
        in->call_scope = scope;
        in->call_result = this;
    }
    ~ScriptCallResult() {
        in_->call_scope = outer_scope_;
        in_->call_result = outer_result_;
        if (counted_) let_go();
    }
    ScriptCallResult(const ScriptCallResult&) = delete;
    ScriptCallResult& operator=(const ScriptCallResult&) = delete;
    // As a return statement replaces the member's value (null: with a new undefined value).
    void set(ScriptValue* v) {
        if (!v) v = script_value_new(heap());
        ref(v);
        ScriptValue* old = std::exchange(value_, v);
        if (old) script_value_unref(old);
        else --in_->heap.value_count;  // the undefined value that was only counted
    }
    ScriptValue* take() {
        if (!value_) {
            value_ = script_value_new_counted(&in_->heap);
            ref(value_);
        }
        ScriptValue* v = value_;
        ref(v);  // the caller's
        let_go();
        return v;
    }

private:
    static constexpr size_t name_size = 6;  // "return"
    ScriptHeap* heap() { return value_ ? value_->heap : &in_->heap; }
    void let_go() {
        counted_ = false;
        if (ScriptHeap* h = heap()) h->text_bytes -= std::min(h->text_bytes, name_size);
        if (value_) script_value_unref(std::exchange(value_, nullptr));
        else --in_->heap.value_count;
    }
    ScriptInterpreter* in_;
    ScriptValue* outer_scope_;
    ScriptCallResult* outer_result_;
    ScriptValue* value_ = nullptr;
    bool counted_ = false;
};

namespace {

void Evaluator::set_call_result(ScriptValue* v) { in->call_result->set(v); }

void Evaluator::not_a_function(const std::string& name) { script_throw("Expecting '" + name + "' to be a function"); }

// The entry at `slot`, when it is still the call `serial`, gets the place it was called from:
// an error text is the only reader, so the place is worked out only when an error passes.
void place_call(ScriptInterpreter* in, size_t slot, uint64_t serial, const ScriptLexer& caller, int32_t at) {
    if (slot < in->active_calls.size() && in->active_calls[slot].serial == serial && !in->active_calls[slot].placed) {
        in->active_calls[slot].from = script_lex_place(caller, at);
        in->active_calls[slot].placed = true;
    }
}

// An argument that is only the name of a variable, read from a tape: its value, with the step
// and the tokens that reading it as an expression takes, but without holding it (nothing runs
// before the caller uses it). Null, and nothing read, for any other argument.
ScriptValue* Evaluator::lone_name_argument() {
    ScriptLexer& l = lex();
    const ScriptTokenMark* mark = l.cur;
    if (!mark || mark->token != SCRIPT_TOKEN_ID || (mark[1].token != ',' && mark[1].token != ')')) return nullptr;
    ScriptValue* owner = nullptr;
    ScriptMember* m = find_name_in_scopes(mark, &owner);
    if (!m) return nullptr;  // a name found nowhere: read as an expression after all
    { Nest nest(in); }  // the expression's step, looked at before its name was read
    script_lex_next(l);
    return m->value;
}

// One argument per parameter, read by the caller's lexer into the call scope.
void Evaluator::bind_arguments(ScriptValue* function, ScriptValue* scope, bool& exec) {
    // Arguments that are only names run nothing, so the parameters are read in place while
    // they last.
    // So do int expressions that change nothing.
    ScriptMember* first = function->first_member;
    for (; first && exec; first = first->next) {
        if (ScriptValue* v = lone_name_argument()) {
            if (!v->first_member) v = script_value_deep_copy(v);
            script_value_add_member(scope, first->name, v);
        } else if (!bind_int_argument(scope, first->name)) {
            break;
        }
        if (tok() != ')') match(',');
    }
    if (first) bind_evaluated(first, scope, exec);
}

// An argument in the int form that changes nothing, bound as bind_evaluated binds the result of
// an expression. False, and nothing read, for any other argument.
bool Evaluator::bind_int_argument(ScriptValue* scope, const std::string& param) {
    const ScriptTokenMark* mark = lex().cur;
    Link arg;
    if (!mark || mark->fast < 0 || !fast_base(mark, &arg, nullptr, true)) return false;
    ScriptValue* v = arg.value();
    if (!(arg.lone_plain() && copy_in_reach(v))) {
        if (!v->first_member) v = script_value_deep_copy(v);
    }
    script_value_add_member(scope, param, v);
    return true;
}

// The arguments from the one of parameter `first` on, when one of them may run script.
void Evaluator::bind_evaluated(ScriptMember* first, ScriptValue* scope, bool& exec) {
    // The parameter names as they stand now, since an argument may change the function's
    // members; short ones are kept side by side in one buffer, without an allocation.
    constexpr size_t few = 8, room = 128;
    char buffer[room];
    uint16_t ends[few];
    std::vector<std::string> spilled;
    size_t count = 0, used = 0;
    for (ScriptMember* p = first; p; p = p->next, ++count) {
        if (spilled.empty() && count < few && used + p->name.size() <= room) {
            memcpy(buffer + used, p->name.data(), p->name.size());
            used += p->name.size();
            ends[count] = static_cast<uint16_t>(used);
            continue;
        }
        if (spilled.empty())
            for (size_t i = 0; i < count; ++i)
                spilled.emplace_back(buffer + (i ? ends[i - 1] : 0), ends[i] - (i ? ends[i - 1] : 0));
        spilled.push_back(p->name);
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string_view param = spilled.empty() ? std::string_view(buffer + (i ? ends[i - 1] : 0), ends[i] - (i ? ends[i - 1] : 0))
                                                       : std::string_view(spilled[i]);
        // Values without members arrive as copies; objects, arrays and functions with members are shared.
        if (ScriptValue* v = exec ? lone_name_argument() : nullptr) {
            if (!v->first_member) v = script_value_deep_copy(v);
            script_value_add_member(scope, param, v);
        } else {
            Link arg = base(exec);
            if (exec) {
                v = value_or_new(arg);
                // A number or string that only the argument holds goes in as it is: its copy
                // would be the same, and the argument lets go of it at once. The limits are
                // looked at as that copy's making would.
                if (!(arg.lone_plain() && copy_in_reach(v))) {
                    if (!v->first_member) v = script_value_deep_copy(v);
                }
                script_value_add_member(scope, param, v);
            }
        }
        if (tok() != ')') match(',');
    }
}

// The native callback, or the body from a lexer of its own, which is current meanwhile.
void Evaluator::run_body(ScriptValue* function, ScriptValue* scope, bool& exec) {
    if (function->type_flags & SCRIPT_FLAG_NATIVE) {
        if (function->native_fn) function->native_fn(scope, function->native_user_data);
        return;
    }
    ScriptLexer taped;
    ScriptLexerPtr read;
    ScriptLexer* body = &taped;
    if (!script_lex_body(taped, function)) {
        read = script_lex_create(function->text);
        body = read.get();
    }
    LexerSwap swap(in);
    in->lexer = body;
    try {
        block(exec);
    } catch (CScriptException& e) {
        e.has_loop_position = false;  // the caller's lexer decides the position now
        throw;
    }
    exec = true;
}

void Evaluator::run_call(ScriptValue* function, ScriptValue* scope, std::string_view name, bool& exec) {
    CallDepth depth(in);
    ScopePush push(in, scope);
    // Called from the end of the call's ')' in the caller's text.
    const ScriptLexer& caller = lex();
    const int32_t at = caller.prev_token_end;
    const size_t slot = in->active_calls.size();
    const uint64_t serial = ++in->call_serial;
    ScriptInterpreter::Call& call = in->active_calls.emplace_back();
    call.name = name;
    call.serial = serial;
    try {
        run_body(function, scope, exec);
    } catch (CScriptException&) {
        place_call(in, slot, serial, caller, at);
        throw;
    }
    if (!in->active_calls.empty()) in->active_calls.pop_back();
}

Link Evaluator::call_function(bool& exec, const Link& fn, ScriptValue* parent) {
    if (!(fn.value()->type_flags & SCRIPT_TYPE_FUNCTION)) not_a_function(fn.name());
    match('(');
    Nest nest(in);
    Hold function(fn.value());  // the call may drop every other reference to it
    std::string fn_name = fn.name();
    Hold scope(script_value_new(heap()));
    scope.get()->type_flags = SCRIPT_TYPE_FUNCTION;
    if (parent) script_value_set_member(scope.get(), "this", parent);

    bind_arguments(function.get(), scope.get(), exec);
    match(')');
    // A native reads and writes its scope's "return" member; a script function's stands apart.
    const bool native = function.get()->type_flags & SCRIPT_FLAG_NATIVE;
    std::optional<ScriptCallResult> script_result;
    if (native) script_value_add_member(scope.get(), "return", nullptr);
    else script_result.emplace(in, scope.get());

    run_call(function.get(), scope.get(), fn_name, exec);
    if (script_result) {
        ScriptValue* v = script_result->take();
        Link result = Link::temp("", v);
        unref(v);
        return result;
    }
    ScriptMember* ret = script_value_find_member(scope.get(), "return");
    Link result = Link::temp("", ret ? ret->value : script_value_new(heap()));
    if (ret) script_value_remove_member(scope.get(), ret);
    return result;
}

// Raises the nesting by the levels an expression has entered on its way to a call, for as
// long as the call runs.
class NestLevels {
public:
    NestLevels(ScriptInterpreter* in, int levels) : in_(in), levels_(levels) { in_->nesting += levels; }
    ~NestLevels() { in_->nesting -= levels_; }
    NestLevels(const NestLevels&) = delete;
    NestLevels& operator=(const NestLevels&) = delete;

private:
    ScriptInterpreter* in_;
    int levels_;
};

Evaluator::CallTry Evaluator::general_call(const ScriptTokenMark* mark, const ScriptFastCall& call, const FastSlot* args,
                                           Link* out, bool* truth) {
    ScriptLexer& l = lex();
    const ScriptTape* tape = script_lex_tape(l);
    // The expression's reading may grow while the body runs (a call of the function it is in).
    const ScriptFastExpr& expr = tape->fast[static_cast<size_t>(mark->fast - 1)];
    const int32_t assign = expr.assign;
    const auto end = static_cast<size_t>(expr.end);
    const auto nests = static_cast<uint64_t>(expr.nests);
    const auto close = static_cast<size_t>(call.close);
    ScriptHeap* h = heap();
    ScriptValue* owner = nullptr;
    ScriptMember* fm = find_name_in_scopes(&tape->marks[static_cast<size_t>(call.name)], &owner);
    if (!fm) return CallTry::refused;
    ScriptValue* function = fm->value;
    const uint32_t kind = function->type_flags & (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE);
    if (kind == (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE)) return CallTry::never;
    if (kind != SCRIPT_TYPE_FUNCTION || !function->body || function->heap != h || in->plain_calls)
        return CallTry::refused;
    size_t names = 0;
    const int32_t params = count_parameters(function, &names);
    if (params != call.args) return CallTry::never;
    // Before the body: the levels up to the call's own, the call depth, and the scope, its
    // arguments and "return" within the value and text limits.
    if (in->nesting + call.depth - 1 > SCRIPT_MAX_NESTING || in->call_depth + 1 > SCRIPT_MAX_CALL_DEPTH)
        return CallTry::refused;
    if (h->in_run && h->value_count + static_cast<size_t>(expr.values) + static_cast<size_t>(params) + 4 >= SCRIPT_MAX_VALUES)
        return CallTry::refused;
    if (h->in_run && h->text_bytes + 16 * static_cast<size_t>(expr.values) + names + 6 >= SCRIPT_MAX_HEAP_TEXT)
        return CallTry::refused;
    // "name = call": the name is looked up before the call, as the token by token way does.
    Link target;
    if (assign >= 0) {
        ScriptValue* at_owner = nullptr;
        ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(assign)], &at_owner);
        if (!m) return CallTry::refused;  // a name found nowhere becomes a global first
        target = Link::borrow(m, at_owner);
    }
    Link result;
    {
        in->steps += nests;
        NestLevels levels(in, call.depth - 1);
        Hold held(function);  // the call may drop every other reference to it
        Hold scope(script_value_new(h));
        scope.get()->type_flags = SCRIPT_TYPE_FUNCTION;
        int32_t k = 0;
        for (ScriptMember* p = function->first_member; p; p = p->next, ++k)
            script_value_add_member(scope.get(), p->name, script_value_new_int(h, args[k].i));
        // The lexer after the call's ')', as the body finds it.
        l.prev_token_end = tape->marks[close].end;
        script_lex_load_mark(l, close + 1);
        ScriptCallResult script_result(in, scope.get());
        bool exec = true;
        run_call(function, scope.get(), fm->name, exec);  // nothing has run since the name was found
        ScriptValue* v = script_result.take();
        result = Link::temp("", v);
        unref(v);
    }
    if (assign >= 0) {
        target.replace(result.value());
        result = std::move(target);
    }
    if (truth) *truth = script_value_get_bool(result.value());
    if (out) *out = std::move(result);
    l.prev_token_end = tape->marks[end - 1].end;
    script_lex_load_mark(l, end);
    return CallTry::done;
}

ScriptMember* Evaluator::find_in_scopes(std::string_view name, size_t hash, ScriptValue** owner) {
    for (size_t i = in->scopes.size(); i-- > 0;) {
        if (ScriptMember* m = script_value_find_member_hashed(in->scopes[i], name, hash)) {
            *owner = in->scopes[i];
            return m;
        }
    }
    return nullptr;
}

ScriptMember* Evaluator::search_name_in_scopes(const ScriptTokenMark* mark, ScriptValue** owner) {
    ScriptValue* inner = in->scopes.back();
    const std::string_view name(lex().tape_texts + mark->text_at, mark->text_size);
    ScriptMember* m = nullptr;
    // A short innermost scope without an index, a call's mostly, is scanned in place; from its
    // ninth member on the general lookup takes over, which indexes the scope.
    constexpr int32_t scan_here = 8;
    int32_t scanned = 0;
    ScriptMember* p = inner->index ? nullptr : inner->first_member;
    for (; p && scanned < scan_here && !script_same_name(p->name, name); p = p->next) ++scanned;
    if (p && scanned < scan_here) {
        m = p;
        *owner = inner;
    } else if (p || inner->index) {
        m = find_in_scopes(name, mark->hash, owner);
    } else {  // not in the innermost scope
        for (size_t i = in->scopes.size() - 1; i-- > 0 && !m;) {
            m = script_value_find_member_hashed(in->scopes[i], name, mark->hash);
            if (m) *owner = in->scopes[i];
        }
    }
    if (m && *owner == inner && inner->members_serial != 0) {
        mark->found_scope = inner;
        mark->found_member = m;
        mark->found_serial = inner->members_serial;
    }
    return m;
}

ScriptMember* Evaluator::find_in_classes(ScriptValue* v, std::string_view name, ScriptValue** owner) {
    ScriptMember* proto = script_value_find_member(v, "prototype");
    // A chain that loops back on itself is cut.
    for (int steps = 0; proto && steps < SCRIPT_MAX_PROTOTYPE_CHAIN; ++steps) {
        if (ScriptMember* m = script_value_find_member(proto->value, name)) {
            *owner = proto->value;
            return m;
        }
        proto = script_value_find_member(proto->value, "prototype");
    }
    ScriptValue* classes[2] = {nullptr, in->object_class};
    if (v->type_flags & SCRIPT_TYPE_STRING) classes[0] = in->string_class;
    if (v->type_flags & SCRIPT_TYPE_ARRAY) classes[0] = in->array_class;
    for (ScriptValue* c : classes) {
        if (!c) continue;
        if (ScriptMember* m = script_value_find_member(c, name)) {
            *owner = c;
            return m;
        }
    }
    return nullptr;
}

// ---- Runs ----

// What a run keeps of the interpreter and puts back however it ends.
class RunState {
public:
    explicit RunState(ScriptInterpreter* in) : in_(in), lexer_(in->lexer), scopes_(in->scopes) {
        ++in_->heap.in_run;
        if (in_->run_depth++ == 0) {
            in_->steps = 0;
            in_->step_event = 0;
            in_->stack_start = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            in_->stack_floor = in_->stack_start > SCRIPT_MAX_STACK_BYTES ? in_->stack_start - SCRIPT_MAX_STACK_BYTES : 0;
        }
        in_->active_calls.clear();
        in_->scopes.assign(1, in_->root);
    }
    ~RunState() {
        in_->lexer = lexer_;
        in_->scopes = std::move(scopes_);
        --in_->run_depth;
        --in_->heap.in_run;
    }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

private:
    ScriptInterpreter* in_;
    ScriptLexer* lexer_;
    std::vector<ScriptValue*> scopes_;
};

// "Error <text>", one line per call in progress from the newest, then " at " and the position.
[[noreturn]] void compose_error(ScriptInterpreter* in, const CScriptException& e) {
    std::string text = "Error " + e.text;
    for (size_t i = in->active_calls.size(); i-- > 0;) {
        const ScriptInterpreter::Call& call = in->active_calls[i];
        text += "\n" + std::to_string(i) + ": " + call.name + " from " + script_place_text(call.from);
    }
    text += " at ";
    text += e.has_loop_position ? e.loop_position : script_lex_position(*in->lexer);
    script_throw(std::move(text));
}

}  // namespace

void script_run_execute(ScriptInterpreter* in, std::string_view text) {
    RunState state(in);
    ScriptLexerPtr lexer = script_lex_create(text);
    in->lexer = lexer.get();
    try {
        Evaluator ev{in, {}};
        bool exec = true;
        while (ev.tok() != SCRIPT_TOKEN_EOF) ev.statement(exec);
    } catch (const CScriptException& e) {
        compose_error(in, e);
    }
}

ScriptMember* script_run_evaluate(ScriptInterpreter* in, std::string_view text) {
    RunState state(in);
    ScriptLexerPtr lexer = script_lex_create(text);
    in->lexer = lexer.get();
    try {
        Evaluator ev{in, {}};
        Link last;
        for (;;) {
            bool exec = true;
            Link r = ev.base(exec);
            if (ev.tok() != SCRIPT_TOKEN_EOF) ev.match(';');
            if (ev.tok() == SCRIPT_TOKEN_EOF) {
                last = std::move(r);
                break;
            }
        }
        if (!last) return script_member_new("", script_value_new(&in->heap));
        return script_member_new(last.name(), last.value());
    } catch (const CScriptException& e) {
        compose_error(in, e);
    }
}
