// What the evaluator's files share: the links, holds and guards of a step, and the evaluator
// itself, whose parts live by area in interpreter.cpp (statements and runs), expressions.cpp,
// int_form.cpp (the int form of expressions and of a for loop's rounds) and calls.cpp (calls
// and scopes).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "script/script_local.h"

namespace script_eval {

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
    std::string_view name() const { return member_ ? member_->name.view() : std::string_view(); }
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

    // A comparison of two strings, as op and combine do it, but with the result put into a
    // string temporary that nothing else holds instead of into a new value: the value limit is
    // looked at as that value's making would, and the counts end as they would.
    bool text_compare_step(Link& a, Link& b, int code) {
        if (!a || !b || in->plain_compares) return false;
        ScriptValue* x = a.value();
        ScriptValue* y = b.value();
        if (x->type_flags != SCRIPT_TYPE_STRING || y->type_flags != SCRIPT_TYPE_STRING) return false;
        const std::string& s = x->text;
        const std::string& t = y->text;
        bool r;
        switch (code) {
        case SCRIPT_TOKEN_EQUAL: r = s == t; break;
        case SCRIPT_TOKEN_NEQUAL: r = s != t; break;
        case '<': r = s < t; break;
        case '>': r = s > t; break;
        case SCRIPT_TOKEN_LEQUAL: r = s <= t; break;
        case SCRIPT_TOKEN_GEQUAL: r = s >= t; break;
        default: return false;
        }
        ScriptHeap* h = x->heap ? x->heap : y->heap;
        // Only a text kept in place is taken over: an int must not keep a long text's buffer.
        const size_t in_place = std::string().capacity();
        if (a.lone_string() && x->heap == h && s.capacity() <= in_place) {
            script_value_reuse_int(x, r);
        } else if (b.lone_string() && y->heap == h && t.capacity() <= in_place) {
            script_value_reuse_int(y, r);
            combine(a, y);
        } else {
            combine(a, script_value_new_int(h, r));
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
    // How an int form run by fast_run went: refused (nothing done), done, or done with the
    // current lexer already placed after the expression (a call that ran its body the token way).
    enum class FastRun { refused, done, placed };
    // Whether an int form runs out of reach of every limit the token by token way checks (without
    // `texts`, of all but the text limit, for a form that makes no text).
    bool fast_in_reach(const ScriptFastExpr& expr, bool texts = true);
    // The int form `expr` of the expression at `mark` of `tape`, as fast_base runs it, without
    // placing a lexer after it; with a null `l`, an expression with calls is refused.
    FastRun fast_run(ScriptLexer* l, const ScriptTape* tape, const ScriptTokenMark* mark, const ScriptFastExpr& expr,
                     Link* out, bool* truth, bool pure);
    // A for loop's condition, body or step that runs in the int form straight from its tape on
    // the rounds after the first, without its tokens replayed: its lexer, tape and the mark where
    // its int form starts. Empty for a part the int form cannot take whole, or that has calls.
    struct LoopPart {
        ScriptLexer* lexer = nullptr;
        const ScriptTape* tape = nullptr;
        const ScriptTokenMark* mark = nullptr;
    };
    COLD LoopPart loop_part(ScriptLexer& part, bool body);
    // The part's int form, the part made current as replaying it would; null where it has none.
    const ScriptFastExpr* enter_loop_part(const LoopPart& part);
    // The int form of a loop body "{ <int form>; }" that ends `tape`, its '{' at `open`, as
    // fast_body takes it; null for any other body.
    const ScriptFastExpr* body_form(const ScriptTape* tape, const ScriptTokenMark* open);
    // Such a body's int form `expr` at `mark`, with the steps and levels of its two statements.
    FastRun run_body_form(ScriptLexer* l, const ScriptTape* tape, const ScriptTokenMark* mark,
                          const ScriptFastExpr& expr);
    // A round's condition (with `truth`) or step (without) as replaying the part and taking its
    // int form would run it; false, and nothing done, where the int form does not run it.
    bool run_loop_part(const LoopPart& part, bool* truth);
    // A round's body "{ <int form>; }", as replaying it and fast_body would run it; false, and
    // nothing done, where the int form does not run it.
    bool run_loop_body(const LoopPart& part);
    // A name's ++ or -- alone, the int form's first step: false, and nothing done, where the
    // token by token way would take it otherwise.
    bool fast_step_name(const ScriptTape* tape, const ScriptFastStep& step, Link* out, bool* truth);
    // The int form's result on `stack` given where the expression puts it: a new int, the
    // variable or the element assigned to. False, and nothing done, for a name or array the
    // token by token way would find otherwise.
    bool fast_store(const ScriptTape* tape, const ScriptFastExpr& expr, const FastSlot* stack, Link* out, bool* truth);
    // A char_compare step: the comparison of `text`'s charAt(`pos`) with the step's literal in
    // `result`, as the direct call and the comparison of strings would give it. False, and
    // nothing done, where the token by token way would find another method, meet a limit or
    // make the result another way.
    bool char_compare_step(const ScriptTape* tape, const ScriptFastExpr& expr, const ScriptFastStep& step,
                           const ScriptValue* text, int32_t pos, int32_t* result);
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
        return v->ref_count == 1 && v->type_flags == SCRIPT_TYPE_INT && v->heap == h && !v->first_member && !v->rare;
    }

    Link base(bool& exec);
    Link base_tokens(bool& exec);
    // An expression whose value nobody reads.
    void base_discard(bool& exec) {
        const ScriptTokenMark* mark = in->lexer->cur;
        if (mark && mark->fast >= 0 && (exec ? fast_base(mark, nullptr) : fast_skip(mark))) return;
        base_tokens(exec);
    }
    // An expression in the int form that does not run, without calls: passed over with the
    // steps the token by token way counts reading it, where it would meet no limit doing so.
    // False, and nothing done, otherwise.
    bool fast_skip(const ScriptTokenMark* mark);
    // A loop's body "{ <int form>; }", rewound to its start, run as statement runs it, with the
    // steps and levels of its two statements: false, with nothing done and the body rewound,
    // where the int form does not run.
    bool fast_body();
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
    [[noreturn]] COLD void not_a_function(std::string_view name);
    void bind_arguments(ScriptValue* function, ScriptValue* scope, bool& exec);
    COLD void bind_evaluated(ScriptMember* first, ScriptValue* scope, bool& exec);
    ScriptValue* lone_name_argument();
    bool bind_int_argument(ScriptValue* scope, std::string_view param);
    void direct_argument(Hold& out, bool& exec);
    Link finish_call(bool& exec, ScriptValue* function, ScriptValue* scope, std::string_view name);
    Link call_direct(bool& exec, ScriptValue* function, ScriptValue* parent, std::string_view name,
                     ScriptDirectFn direct);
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
void note_loop_position(ScriptInterpreter* in, ScriptLexer* outer, CScriptException& e);

inline bool is_condition_token(int t) {
    return t == SCRIPT_TOKEN_EQUAL || t == SCRIPT_TOKEN_NEQUAL || t == SCRIPT_TOKEN_TYPEEQUAL ||
           t == SCRIPT_TOKEN_NTYPEEQUAL || t == '<' || t == '>' || t == SCRIPT_TOKEN_LEQUAL || t == SCRIPT_TOKEN_GEQUAL;
}

}  // namespace script_eval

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
        script_eval::ref(v);
        ScriptValue* old = std::exchange(value_, v);
        if (old) script_value_unref(old);
        else --in_->heap.value_count;  // the undefined value that was only counted
    }
    ScriptValue* take() {
        if (!value_) {
            value_ = script_value_new_counted(&in_->heap);
            script_eval::ref(value_);
        }
        ScriptValue* v = value_;
        script_eval::ref(v);  // the caller's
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
