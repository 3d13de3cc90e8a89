// The one-pass evaluator's statements, and the runs of the interpreter object. Every parse
// step takes the execute flag: with it false the same tokens are consumed and nothing happens.
#include <string>
#include <utility>
#include <vector>

#include "script/evaluator.h"

void script_interp_print(ScriptInterpreter* interp, std::string_view text) { script_heap_print(&interp->heap, text); }

namespace script_eval {

// Called from a loop's catch handler, while in->lexer still points at the condition or body being
// replayed. Once LexerSwap unwinds, that place is lost, so it is stored in the exception for
// compose_error. The flag lets the innermost loop win: outer loops see has_loop_position set and
// leave it alone. If in->lexer is still the outer lexer, nothing is recorded.
void note_loop_position(ScriptInterpreter* in, ScriptLexer* outer, CScriptException& e) {
    if (!e.has_loop_position && in->lexer != outer) {
        e.loop_position = script_lex_position(*in->lexer);
        e.has_loop_position = true;
    }
}

// The token at hand picks the statement form, and each form consumes its own tokens up to and
// including any ';'. exec is a reference because a return statement clears it: the statements that
// share the flag then go on consuming tokens without effect. A token that opens no statement, such
// as '(' or a stray '}', is passed to match as if the end of the text were expected.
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

// Both branches are walked so that the lexer ends after the whole statement. The chosen branch
// gets the caller's exec, so a return inside it reaches the enclosing statements; the other gets a
// throwaway false flag.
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

// The name is bound in the current scope when control reaches the statement, not ahead of time.
// With exec false the function text is still consumed.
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
        // A scope that is the current call_scope takes its result through set_call_result; any
        // other scope needs a member named "return" to hold it. A bare "return;" leaves r empty
        // and stores nullptr.
        if (scope() == in->call_scope) set_call_result(r ? r.value() : nullptr);
        else if (ScriptMember* m = script_value_find_member(scope(), "return")) script_member_replace(m, r ? r.value() : nullptr);
        else print("RETURN statement, but not in a function.\n");
        // Cleared in all three cases, including the one that prints the message. At the top level
        // of script_run_execute the rest of the text is therefore consumed without being run.
        exec = false;
    }
    r.release();
    match(';');
}

void Evaluator::block(bool& exec) {
    match('{');
    if (exec) {
        while (tok() != '}' && tok() != SCRIPT_TOKEN_EOF) statement(exec);
        // Reached also after a return cleared exec inside the loop above: the remaining statements
        // are still parsed, so the closing brace is the current token here.
        match('}');
        return;
    }
    // Skipped blocks are not parsed: braces are counted.
    int depth = 1;
    // The opening brace is already matched, hence depth 1. For "{ a { b } c }" depth goes 1, 2, 1,
    // 0, and the last pass also steps over the closing brace. Braces inside string literals do not
    // count, since they are part of a STRING token.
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
        // The text is copied because match moves the lexer on, which replaces the current token's
        // text.
        std::string name(script_lex_token_text(lex()));
        match(SCRIPT_TOKEN_ID);
        if (exec) a = Link::borrow(script_value_find_or_add(scope(), name, 0), scope());
        while (tok() == '.') {
            match('.');
            name = script_lex_token_text(lex());
            match(SCRIPT_TOKEN_ID);
            if (exec) {
                // The owner is taken before a is overwritten. "var a.b.c = 1" walks a, then b in
                // a, then c in b, finding or adding a member at each step, and the assignment
                // below replaces the value of the last one.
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

// Does not return. Both loops call it after their LexerSwap block has closed, so lex() is the
// outer lexer again and the printed position is the one following the loop.
void Evaluator::loop_limit(const char* kind) {
    script_value_trace(in->root, "", "");
    print(std::string(kind) + " Loop exceeded " + std::to_string(SCRIPT_LOOP_LIMIT) + " iterations at " +
          script_lex_position(lex()) + "\n");
    script_throw("LOOP_ERROR");
}

// The first round runs straight from the text while its extent is being found; later rounds replay
// the two remembered ranges. The body is walked even when the condition is false, as that is how
// its end is found.
void Evaluator::while_loop(bool& exec) {
    match(SCRIPT_TOKEN_WHILE);
    match('(');
    const int32_t cond_start = script_lex_token_start(lex());
    bool loop = holds(exec);
    // Must come before match(')'): a sub-lexer ends at the token before the current one. In "while
    // (i < 3) x;" the condition starts at 7 and ')' is current, so the range is 7 to 12, exactly
    // "i < 3".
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

// The step is written before the body but runs after it, so the first pass consumes it with a
// false flag. "for (i = 0; i < 2; i = i + 1) f(i);" runs the start, the condition and f(0) from
// the text, then the step by replay; the loop below repeats condition, body and step, giving f(1)
// and stopping at i = 2.
void Evaluator::for_loop(bool& exec) {
    match(SCRIPT_TOKEN_FOR);
    match('(');
    // The start is a full statement that consumes its own ';', so both "var i = 0;" and a plain
    // ';' work and no match(';') follows.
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
            // A return in the first body has cleared exec, and then no further round may begin.
            if (exec && loop) {
                // From the second round on, the parts whose tapes the first round read run in the
                // int form without replaying their tokens.
                LoopPart cond, body, step;
                for (bool parts_read = false;; parts_read = true) {
                    --count;
                    // When a part cannot run in its prepared form the call gives false, and the
                    // round falls back to replaying that part's tokens.
                    if (!run_loop_part(cond, &loop)) {
                        replay(cond_lex);
                        loop = holds(exec);
                    }
                    if (!loop) break;
                    if (!run_loop_body(body)) {
                        replay(body_lex);
                        if (!(exec && fast_body())) statement(exec);
                        if (!exec) break;
                    }
                    if (!run_loop_part(step, nullptr)) {
                        replay(iter_lex);
                        base_discard(exec);
                        if (!exec) break;
                    }
                    if (count <= 0) {
                        --count;
                        break;
                    }
                    // Done once, at the end of the first round here, when all three lexers have
                    // been replayed and had the chance to record their tapes.
                    if (!parts_read) {
                        cond = loop_part(*cond_lex, false);
                        body = loop_part(*body_lex, true);
                        step = loop_part(*iter_lex, false);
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

}  // namespace script_eval

namespace {

using script_eval::Evaluator;
using script_eval::Link;

// What a run keeps of the interpreter and puts back however it ends.
class RunState {
public:
    explicit RunState(ScriptInterpreter* in) : in_(in), lexer_(in->lexer), scopes_(in->scopes) {
        ++in_->heap.in_run;
        // Only the outermost run resets the step count and measures the stack. A run started
        // within another keeps drawing on the same allowance. The floor is clamped to 0 so that
        // the unsigned subtraction cannot wrap.
        if (in_->run_depth++ == 0) {
            in_->steps = 0;
            in_->step_event = 0;
            in_->stack_start = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            in_->stack_floor = in_->stack_start > SCRIPT_MAX_STACK_BYTES ? in_->stack_start - SCRIPT_MAX_STACK_BYTES : 0;
        }
        in_->active_calls.clear();
        // A run sees the root scope alone, whatever call it was started from; the saved scopes
        // return in the destructor.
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
        // One flag for the whole text, so a top-level return stays in force to the end.
        bool exec = true;
        while (ev.tok() != SCRIPT_TOKEN_EOF) ev.statement(exec);
    } catch (const CScriptException& e) {
        // The lexer is declared outside the try block, so in->lexer is still valid when
        // compose_error reads the position from it.
        compose_error(in, e);
    }
}

// Evaluates expressions separated by ';' and returns the last as a new member under its own name.
// "1; 2" and "1; 2;" both give 2, because the end is tested again after the ';'. An empty result
// becomes a fresh value on the interpreter's heap.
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
