// The int form of an expression: read once from a tape's marks into steps, then run on ints
// with every limit of the token by token way checked in advance.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "script/evaluator.h"

namespace script_eval {

namespace {

// The comparisons of a char_compare step, by the code in its low three bits.
constexpr int compare_codes[] = {SCRIPT_TOKEN_EQUAL, SCRIPT_TOKEN_NEQUAL,  '<', '>', SCRIPT_TOKEN_LEQUAL,
                                 SCRIPT_TOKEN_GEQUAL};

// As script_value_reuse_int, for an int only its variable holds (Evaluator::int_in_place) while
// the int form's checks keep the value limit out of reach: without a text form to let go of, the
// number alone changes.
[[gnu::always_inline]] inline void reuse_int(ScriptValue* v, int32_t n) {
    if (!v->text.empty()) return script_value_reuse_int(v, n);
    v->double_value = 0.0;
    v->int_value = n;
}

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
            last != ScriptFastStep::push_int && last != ScriptFastStep::call && last != ScriptFastStep::char_compare)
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
        // A method call adds its scope, argument, result and the literal.
        out_.values = static_cast<int32_t>(2 * out_.steps.size() + 4 + 4 * static_cast<size_t>(out_.methods));
        fold_names(out_.steps);
        return true;
    }

    // A name pushed and taken at once by an operator is one step: the operator always takes
    // the int on top, so the pair means the same wherever it stands.
    static void fold_names(std::vector<ScriptFastStep>& steps) {
        size_t kept = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            ScriptFastStep st = steps[i];
            if (st.kind == ScriptFastStep::push_name && i + 1 < steps.size()) {
                const ScriptFastStep& next = steps[i + 1];
                if (next.kind == ScriptFastStep::binary_int) {
                    st = {ScriptFastStep::name_int, st.arg, next.with, next.arg};
                    ++i;
                } else if (next.kind == ScriptFastStep::binary) {
                    st = {ScriptFastStep::name_binary, st.arg, 0, next.arg};
                    ++i;
                }
            }
            steps[kept++] = st;
        }
        steps.resize(kept);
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
        if (!char_compare() && !shift()) return false;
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

    // "name.charAt(index) <comparison> string literal" as the whole left side of a comparison,
    // the index a name alone or an int form that changes nothing and calls nothing: its steps
    // counted as the call of the method's direct form takes them. False with the reader as it
    // was for anything else.
    COLD bool char_compare() {
        static const size_t method_hash = script_name_hash("charAt");
        if (tok() != SCRIPT_TOKEN_ID || next(1) != '.' || next(2) != SCRIPT_TOKEN_ID || next(3) != '(' ||
            marks_[at_ + 2].text_size != 6 || marks_[at_ + 2].hash != method_hash)
            return false;
        const size_t start = at_, arg = at_ + 4;
        const size_t steps = out_.steps.size();
        const int stack = stack_, stack_max = stack_max_, depth_max = depth_max_, nests = nests_;
        emit(ScriptFastStep::push_value, static_cast<int32_t>(start), 1);
        bool ok = true;
        size_t close = arg;
        if (marks_[arg].token == SCRIPT_TOKEN_ID && next(5) == ')') {
            // A name alone: its own step as the argument, one level below the call's.
            emit(ScriptFastStep::push_name, static_cast<int32_t>(arg), 1);
            nests_ += 2;
            depth_max_ = std::max(depth_max_, depth_ + 2);
            close = arg + 1;
        } else {
            ScriptFastExpr index;
            ok = marks_[arg].token != SCRIPT_TOKEN_EOF && marks_[arg].token != ')' &&
                 FastReader(marks_, arg, index).read() && index.assign < 0 && index.assign_element < 0 &&
                 index.steps[0].kind != ScriptFastStep::step_name && index.calls.empty() && index.methods == 0 &&
                 marks_[static_cast<size_t>(index.end)].token == ')';
            if (ok) {
                out_.steps.insert(out_.steps.end(), index.steps.begin(), index.steps.end());
                stack_max_ = std::max(stack_max_, stack_ + index.stack);
                ++stack_;
                nests_ += 1 + index.nests;
                depth_max_ = std::max(depth_max_, depth_ + 1 + index.depth);
                close = static_cast<size_t>(index.end);
            }
        }
        // The call's result meets the literal; the literal's level ends there.
        int op = 0;
        if (ok) {
            at_ = close + 1;
            op = tok();
            ok = is_condition_token(op) && op != SCRIPT_TOKEN_TYPEEQUAL && op != SCRIPT_TOKEN_NTYPEEQUAL &&
                 next(1) == SCRIPT_TOKEN_STRING;
        }
        if (ok) {
            const int after = next(2);
            ok = (!continues_expression(after) || is_condition_token(after) || after == '&' || after == '|' ||
                  after == '^' || after == SCRIPT_TOKEN_ANDAND || after == SCRIPT_TOKEN_OROR) &&
                 after != '(' && after != '.' && after != '[';
        }
        int code = 0;
        for (const int c : compare_codes) {
            if (c == op) break;
            ++code;
        }
        if (!ok || stack_max_ > max_stack || depth_max_ > max_depth) {
            at_ = start;
            out_.steps.resize(steps);
            stack_ = stack;
            stack_max_ = stack_max;
            depth_max_ = depth_max;
            nests_ = nests;
            return false;
        }
        const size_t literal = at_ + 1;
        out_.steps.push_back({ScriptFastStep::char_compare, static_cast<int32_t>(literal << 3 | static_cast<size_t>(code)),
                              static_cast<int32_t>(start + 2)});
        --stack_;
        ++out_.methods;
        at_ = literal + 1;
        return true;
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
                    !arg.calls.empty() || arg.methods > 0)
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

}  // namespace

bool Evaluator::fast_step_name(const ScriptTape* tape, const ScriptFastStep& step, Link* out, bool* truth) {
    ScriptHeap* h = heap();
    ScriptValue* owner = nullptr;
    ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(step.arg >> 1)], &owner);
    if (!m) return false;
    ScriptValue* now = m->value;
    if ((now->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || now->heap != h) return false;
    const auto n = static_cast<uint32_t>(now->int_value);
    const auto stepped = static_cast<int32_t>((step.arg & 1) ? n - 1 : n + 1);
    if (!out && !truth && int_in_place(m, h)) {
        // The old value, the result, would go at once: the new one takes its place.
        reuse_int(now, stepped);
    } else {
        Link old = Link::temp("", now);  // the old value is the result
        script_member_replace(m, script_value_new_int(h, stepped));
        if (truth) *truth = n != 0;
        if (out) *out = std::move(old);
    }
    return true;
}

bool Evaluator::fast_store(const ScriptTape* tape, const ScriptFastExpr& expr, const FastSlot* stack, Link* out,
                           bool* truth) {
    ScriptHeap* h = heap();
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
            m = script_value_add_element(v, stack[0].i, script_value_new_int(h, r));
        } else if (int_in_place(m, h)) {
            reuse_int(m->value, r);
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
            reuse_int(m->value, stack[0].i);
        } else {
            Hold v(script_value_new_int(h, stack[0].i));
            script_member_replace(m, v.get());
        }
        if (truth) *truth = stack[0].i != 0;
        if (out) *out = Link::borrow(m, owner);
    }
    return true;
}

namespace {

// The int form of the expression at `mark` of `tape`, read when first asked for; null for none.
COLD const ScriptFastExpr* read_fast_first(const ScriptTape* tape, const ScriptTokenMark* mark) {
    ScriptFastExpr expr;
    if (!FastReader(tape->marks, static_cast<size_t>(mark - tape->marks.data()), expr).read()) {
        mark->fast = -1;
        return nullptr;
    }
    tape->fast.push_back(std::move(expr));
    mark->fast = static_cast<int32_t>(tape->fast.size());
    return &tape->fast.back();
}
[[gnu::always_inline]] inline const ScriptFastExpr* read_fast(const ScriptTape* tape, const ScriptTokenMark* mark) {
    if (mark->fast == 0) return read_fast_first(tape, mark);
    return &tape->fast[static_cast<size_t>(mark->fast - 1)];
}

}  // namespace

[[gnu::always_inline]] inline bool Evaluator::fast_in_reach(const ScriptFastExpr& expr, bool texts) {
    // Out of reach of the step budget and stop check, the nesting and stack bounds and the
    // value limit: the token by token way would meet none of them on its way through.
    const ScriptHeap* h = heap();
    if (in->steps + static_cast<uint64_t>(expr.nests) > in->step_event) return false;
    if (in->nesting + expr.depth > SCRIPT_MAX_NESTING) return false;
    constexpr uintptr_t stack_room = 256u << 10;
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < in->stack_floor + stack_room) return false;
    if (h->in_run && h->value_count + static_cast<size_t>(expr.values) >= SCRIPT_MAX_VALUES) return false;
    // The text forms of indexes are counted for a while.
    return !texts || !h->in_run || h->text_bytes + 16 * static_cast<size_t>(expr.values) < SCRIPT_MAX_HEAP_TEXT;
}

const ScriptFastExpr* Evaluator::body_form(const ScriptTape* tape, const ScriptTokenMark* open) {
    if (!tape || !open || open->token != '{' || in->plain_bodies) return nullptr;
    const ScriptTokenMark* mark = open + 1;
    // What the statement's switch hands to an expression, an int form ending the block.
    const int t = mark->token;
    if (mark->fast < 0 || (t != SCRIPT_TOKEN_ID && t != SCRIPT_TOKEN_INT && t != '-')) return nullptr;
    const ScriptFastExpr* expr = read_fast(tape, mark);
    if (!expr) return nullptr;
    const ScriptTokenMark* after = &tape->marks[static_cast<size_t>(expr->end)];
    if (after[0].token != ';' || after[1].token != '}' || after[2].token != SCRIPT_TOKEN_EOF) return nullptr;
    return expr;
}

[[gnu::always_inline]] inline Evaluator::FastRun Evaluator::run_body_form(ScriptLexer* l, const ScriptTape* tape,
                                                                          const ScriptTokenMark* mark,
                                                                          const ScriptFastExpr& expr) {
    // The levels of the body's statement and the expression's statement, whose steps come first.
    if (in->steps + 2 > in->step_event || in->nesting + 2 > SCRIPT_MAX_NESTING) return FastRun::refused;
    in->steps += 2;
    NestLevels levels(in, 2);
    const FastRun ran = fast_run(l, tape, mark, expr, nullptr, nullptr, false);
    if (ran == FastRun::refused) in->steps -= 2;
    return ran;
}

bool Evaluator::fast_body() {
    ScriptLexer& l = lex();
    const ScriptTokenMark* open = l.cur;
    const ScriptTape* tape = script_lex_tape(l);
    const ScriptFastExpr* expr = body_form(tape, open);
    if (!expr) return false;
    l.prev_token_end = open->end;
    script_lex_load_mark(l, 1);
    if (run_body_form(&l, tape, open + 1, *expr) == FastRun::refused) {
        l.prev_token_end = l.text_start;
        script_lex_load_mark(l, 0);
        return false;
    }
    const auto end = static_cast<size_t>(expr->end);
    l.prev_token_end = tape->marks[end + 1].end;
    script_lex_load_mark(l, end + 2);
    return true;
}

Evaluator::LoopPart Evaluator::loop_part(ScriptLexer& part, bool body) {
    const ScriptTape* tape = script_lex_tape(part);
    if (!tape || in->plain_loops) return {};
    const ScriptTokenMark* mark = tape->marks.data();
    const ScriptFastExpr* expr = nullptr;
    if (body) {
        expr = body_form(tape, mark);
        ++mark;
    } else if (mark->token != SCRIPT_TOKEN_EOF && mark->fast >= 0) {
        expr = read_fast(tape, mark);
    }
    if (!expr || !expr->calls.empty()) return {};
    return {&part, tape, mark};
}

const ScriptFastExpr* Evaluator::enter_loop_part(const LoopPart& part) {
    if (!part.tape || part.mark->fast < 0) return nullptr;
    // A name searched for anew reads its text from the current lexer, which replaying would make the part's.
    in->lexer = part.lexer;
    part.lexer->tape_texts = part.tape->texts.data();
    return &part.tape->fast[static_cast<size_t>(part.mark->fast - 1)];
}

bool Evaluator::run_loop_part(const LoopPart& part, bool* truth) {
    const ScriptFastExpr* read = enter_loop_part(part);
    if (!read) return false;
    const ScriptFastExpr& expr = *read;
    if (expr.steps.size() == 1 && expr.assign < 0 && expr.assign_element < 0) {
        // A step "name++" and a condition "name <comparison> int", the most of loops, as fast_run
        // runs them, without its stack.
        const ScriptFastStep& st = expr.steps[0];
        if ((st.kind == ScriptFastStep::step_name || st.kind == ScriptFastStep::name_int) && !fast_in_reach(expr))
            return false;
        if (st.kind == ScriptFastStep::step_name) {
            if (!fast_step_name(part.tape, st, nullptr, truth)) return false;
            in->steps += static_cast<uint64_t>(expr.nests);
            return true;
        }
        if (st.kind == ScriptFastStep::name_int) {
            ScriptValue* owner = nullptr;
            const ScriptMember* m = find_name_in_scopes(&part.tape->marks[static_cast<size_t>(st.arg)], &owner);
            if (!m) return false;
            const ScriptValue* v = m->value;
            int32_t r = 0;
            if ((v->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || v->heap != heap() ||
                !script_int_op(v->int_value, st.with, st.op, &r))
                return false;
            if (truth) *truth = r != 0;
            in->steps += static_cast<uint64_t>(expr.nests);
            return true;
        }
    }
    return fast_run(nullptr, part.tape, part.mark, expr, nullptr, truth, false) == FastRun::done;
}

bool Evaluator::run_loop_body(const LoopPart& part) {
    const ScriptFastExpr* expr = enter_loop_part(part);
    return expr && run_body_form(nullptr, part.tape, part.mark, *expr) == FastRun::done;
}

bool Evaluator::fast_skip(const ScriptTokenMark* mark) {
    ScriptLexer& l = lex();
    const ScriptTape* tape = script_lex_tape(l);
    const ScriptFastExpr* read = read_fast(tape, mark);
    if (!read || in->plain_skips) return false;
    const ScriptFastExpr& expr = *read;
    // Unread, a call takes no level of its own and reads its arguments as expressions.
    if (!expr.calls.empty() || expr.methods > 0) return false;
    // Unread names and literals are still made as undefined values and ints, and let go: no text.
    if (!fast_in_reach(expr, false)) return false;
    in->steps += static_cast<uint64_t>(expr.nests);
    const size_t end = static_cast<size_t>(expr.end);
    l.prev_token_end = tape->marks[end - 1].end;
    script_lex_load_mark(l, end);
    return true;
}

bool Evaluator::fast_base(const ScriptTokenMark* mark, Link* out, bool* truth, bool pure) {
    ScriptLexer& l = lex();
    const ScriptTape* tape = script_lex_tape(l);
    const ScriptFastExpr* read = read_fast(tape, mark);
    if (!read) return false;
    switch (fast_run(&l, tape, mark, *read, out, truth, pure)) {
    case FastRun::refused: return false;
    case FastRun::placed: return true;
    case FastRun::done: break;
    }
    // The tape stands after the expression, as stepping through its tokens leaves it.
    const size_t end = static_cast<size_t>(read->end);
    l.prev_token_end = tape->marks[end - 1].end;
    script_lex_load_mark(l, end);
    return true;
}

Evaluator::FastRun Evaluator::fast_run(ScriptLexer* l, const ScriptTape* tape, const ScriptTokenMark* mark,
                                       const ScriptFastExpr& expr, Link* out, bool* truth, bool pure) {
    constexpr FastRun refused = FastRun::refused;
    if (pure && (expr.assign >= 0 || expr.assign_element >= 0 || expr.steps[0].kind == ScriptFastStep::step_name))
        return refused;
    if (!fast_in_reach(expr)) return refused;
    ScriptHeap* h = heap();

    bool called = false;  // fast_cost_ holds what the calls take
    uint64_t serials = 0;  // the direct calls' serials, given once the expression is done
    const ScriptFastStep& first = expr.steps[0];
    if (first.kind == ScriptFastStep::step_name) {
        if (!fast_step_name(tape, first, out, truth)) return refused;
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
                if (!m) return refused;
                FastSlot& slot = stack[top++];
                slot.v = nullptr;
                if (st.kind == ScriptFastStep::push_value) {
                    slot.v = m->value;
                    break;
                }
                if (!int_of(m->value, &slot.i)) return refused;
                if (st.kind == ScriptFastStep::push_text) script_value_to_string(m->value);
                break;
            }
            case ScriptFastStep::member: {
                FastSlot& slot = stack[top - 1];
                if (!slot.v) return refused;  // a length read before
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
                    return refused;  // reading it would add it
                }
                break;
            }
            case ScriptFastStep::element: {
                --top;
                ScriptValue* v = stack[top - 1].v;
                if (!v) return refused;
                ScriptMember* m = script_value_find_element(v, stack[top].i);
                if (!m) return refused;  // reading it would add it
                stack[top - 1].v = m->value;
                break;
            }
            case ScriptFastStep::to_int: {
                FastSlot& slot = stack[top - 1];
                if (slot.v) {
                    if (!int_of(slot.v, &slot.i)) return refused;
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
                if (!script_int_op(stack[top - 1].i, stack[top].i, st.arg, &r)) return refused;
                stack[top - 1].i = r;
                break;
            }
            case ScriptFastStep::binary_int: {
                int32_t r;
                if (!script_int_op(stack[top - 1].i, st.with, st.arg, &r)) return refused;
                stack[top - 1].i = r;
                break;
            }
            case ScriptFastStep::name_int:
            case ScriptFastStep::name_binary: {
                ScriptValue* owner = nullptr;
                ScriptMember* m = find_name_in_scopes(&tape->marks[static_cast<size_t>(st.arg)], &owner);
                int32_t named = 0, r = 0;
                if (!m || !int_of(m->value, &named)) return refused;
                if (st.kind == ScriptFastStep::name_int) {
                    if (!script_int_op(named, st.with, st.op, &r)) return refused;
                    stack[top++] = {r, nullptr};
                } else {
                    if (!script_int_op(stack[top - 1].i, named, st.op, &r)) return refused;
                    stack[top - 1].i = r;
                }
                break;
            }
            case ScriptFastStep::call: {
                if (!l) return refused;  // a call may run its body the token way, from the lexer
                if (!called) fast_cost_ = {};
                called = true;
                const ScriptFastCall& c = expr.calls[static_cast<size_t>(st.arg)];
                if (c.general) {
                    top -= c.args;
                } else {
                    const CallTry t = fast_call_step(tape, c, stack, &top);
                    if (t == CallTry::done) break;
                    if (t == CallTry::refused) return refused;
                }
                if (&st == &expr.steps.back() && expr.calls.size() == 1 && !c.names && expr.assign_element < 0) {
                    c.general = true;
                    if (pure) return refused;  // an argument read in place: it goes the way that runs script
                    const CallTry g = general_call(mark, c, stack + top, out, truth);
                    if (g == CallTry::done) return FastRun::placed;
                    if (g == CallTry::refused) return refused;
                }
                // Left to the token by token way for good: the way it takes anyway.
                mark->fast = -1;
                return refused;
            }
            case ScriptFastStep::char_compare: {
                --top;
                if (!char_compare_step(tape, expr, st, stack[top - 1].v, stack[top].i, &stack[top - 1].i)) return refused;
                stack[top - 1].v = nullptr;
                ++serials;
                break;
            }
            case ScriptFastStep::step_name: return refused;
            }
        }
        if (called && !fast_calls_in_reach(expr)) return refused;
        if (!fast_store(tape, expr, stack, out, truth)) return refused;
    }
    in->steps += static_cast<uint64_t>(expr.nests);
    if (called) in->steps += fast_cost_.nests;
    in->call_serial += serials;
    return FastRun::done;
}

bool Evaluator::char_compare_step(const ScriptTape* tape, const ScriptFastExpr& expr, const ScriptFastStep& step,
                                  const ScriptValue* text, int32_t pos, int32_t* result) {
    const ScriptHeap* h = heap();
    // A string of this heap with no members (no prototype, no method of its own), whose method
    // is the class's charAt with its one parameter, called as a direct form would be.
    if (!text || text->type_flags != SCRIPT_TYPE_STRING || text->heap != h || text->first_member || !in->string_class ||
        in->plain_calls || in->scope_natives || in->plain_compares || in->call_depth + 1 > SCRIPT_MAX_CALL_DEPTH)
        return false;
    const ScriptTokenMark& name_mark = tape->marks[static_cast<size_t>(step.with)];
    const std::string_view name(tape->texts.data() + name_mark.text_at, name_mark.text_size);
    const ScriptMember* m = script_value_find_member(in->string_class, name);
    if (!m) return false;
    const ScriptValue* f = m->value;
    const ScriptNativeFn native = script_value_native(f);
    if ((f->type_flags & (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE)) != (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE) ||
        !native || !f->first_member || f->first_member->next || script_native_direct(native) != script_char_at)
        return false;
    const ScriptTokenMark& literal_mark = tape->marks[static_cast<size_t>(step.arg >> 3)];
    const std::string_view literal(tape->texts.data() + literal_mark.text_at, literal_mark.text_size);
    // The names "this", the parameter and "return", the result's character and the literal.
    const size_t text_more = 4 + f->first_member->name.size() + 6 + 1 + literal.size();
    if (h->in_run && h->text_bytes + 16 * static_cast<size_t>(expr.values) + text_more >= SCRIPT_MAX_HEAP_TEXT)
        return false;
    const std::string& s = text->text;
    const std::string_view c = pos >= 0 && static_cast<size_t>(pos) < s.size() ? std::string_view(s).substr(static_cast<size_t>(pos), 1)
                                                                               : std::string_view();
    const int order = c.compare(literal);
    switch (compare_codes[step.arg & 7]) {
    case SCRIPT_TOKEN_EQUAL: *result = order == 0; break;
    case SCRIPT_TOKEN_NEQUAL: *result = order != 0; break;
    case '<': *result = order < 0; break;
    case '>': *result = order > 0; break;
    case SCRIPT_TOKEN_LEQUAL: *result = order <= 0; break;
    default: *result = order >= 0; break;
    }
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


Evaluator::CallTry Evaluator::fast_call(const ScriptValue* function, const ScriptFastCall& call, const int32_t* args,
                                        int32_t* result, FastCallCost* cost) {
    ScriptHeap* h = heap();
    // A native, or a body of another shape, never runs here: the caller stops asking.
    const uint32_t kind = function->type_flags & (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE);
    if (kind == (SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE)) return CallTry::never;
    if (kind != SCRIPT_TYPE_FUNCTION || !script_value_body(function) || function->heap != h ||
        in->call_depth + 1 > SCRIPT_MAX_CALL_DEPTH || in->plain_calls)
        return CallTry::refused;
    // "{ return <int form>; }", its int form read by an earlier call's return.
    const auto* body = static_cast<const ScriptTape*>(script_value_body(function));
    const std::vector<ScriptTokenMark>& marks = body->marks;
    if (marks.size() < 6 || marks[0].token != '{' || marks[1].token != SCRIPT_TOKEN_RETURN || marks[2].fast < 0)
        return CallTry::never;
    if (marks[2].fast == 0) return CallTry::refused;  // not read yet
    const ScriptFastExpr& expr = body->fast[static_cast<size_t>(marks[2].fast - 1)];
    const auto end = static_cast<size_t>(expr.end);
    if (end + 2 >= marks.size() || marks[end].token != ';' || marks[end + 1].token != '}' ||
        marks[end + 2].token != SCRIPT_TOKEN_EOF || expr.assign >= 0 || expr.assign_element >= 0 || !expr.calls.empty() ||
        expr.methods > 0)
        return CallTry::never;
    // One argument per parameter; the parameters' names are counted while the call runs.
    size_t names = 0;
    const int32_t params = count_parameters(function, &names);
    if (params != call.args) return CallTry::never;
    // A parameter, else as the call scope's lookup goes on outwards.
    auto int_of_name = [&](int32_t at, int32_t* out) {
        const ScriptTokenMark& mark = marks[static_cast<size_t>(at)];
        const std::string_view name(body->texts.data() + mark.text_at, mark.text_size);
        int32_t k = 0;
        const ScriptMember* p = function->first_member;
        for (; p && !script_same_name(p->name, name); p = p->next) ++k;
        if (p) {
            *out = args[k];
            return true;
        }
        ScriptValue* owner = nullptr;
        const ScriptMember* m = find_in_scopes(name, mark.hash, &owner);
        if (!m || (m->value->type_flags & SCRIPT_TYPE_MASK) != SCRIPT_TYPE_INT || m->value->heap != h) return false;
        *out = m->value->int_value;
        return true;
    };
    int32_t stack[40];
    int top = 0;
    for (const ScriptFastStep& st : expr.steps) {
        switch (st.kind) {
        case ScriptFastStep::push_int: stack[top++] = st.arg; break;
        case ScriptFastStep::push_name:
            if (!int_of_name(st.arg, &stack[top])) return CallTry::refused;
            ++top;
            break;
        case ScriptFastStep::name_int: {
            int32_t named = 0;
            if (!int_of_name(st.arg, &named) || !script_int_op(named, st.with, st.op, &stack[top])) return CallTry::refused;
            ++top;
            break;
        }
        case ScriptFastStep::name_binary: {
            int32_t named = 0, r = 0;
            if (!int_of_name(st.arg, &named) || !script_int_op(stack[top - 1], named, st.op, &r)) return CallTry::refused;
            stack[top - 1] = r;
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
    if (kind != SCRIPT_TYPE_FUNCTION || !script_value_body(function) || function->heap != h || in->plain_calls)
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

}  // namespace script_eval
