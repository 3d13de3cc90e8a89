// The evaluator's function literals and calls, and the lookups of names through scopes.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "script/evaluator.h"

namespace script_eval {

namespace {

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

// The entry at `slot`, when it is still the call `serial`, gets the place it was called from:
// an error text is the only reader, so the place is worked out only when an error passes.
void place_call(ScriptInterpreter* in, size_t slot, uint64_t serial, const ScriptLexer& caller, int32_t at) {
    if (slot < in->active_calls.size() && in->active_calls[slot].serial == serial && !in->active_calls[slot].placed) {
        in->active_calls[slot].from = script_lex_place(caller, at);
        in->active_calls[slot].placed = true;
    }
}

// What a call scope's making would have counted against the heap's limits while the call runs
// without one: its value, its "return" value and the names of its members, each counted where
// the scope call counts it and let go when the call ends, however it ends.
class ScopeStandIn {
public:
    explicit ScopeStandIn(ScriptHeap* heap) : heap_(heap) {
        script_heap_check_values(heap_, 0);
        if (heap_) ++heap_->value_count;
    }
    ~ScopeStandIn() { let_go(); }
    ScopeStandIn(const ScopeStandIn&) = delete;
    ScopeStandIn& operator=(const ScopeStandIn&) = delete;
    void count_name(ScriptHeap* heap, size_t bytes) {
        // Under the limit (nearly always) the count is an addition; the limit's own check throws.
        if (heap && !(heap->in_run && heap->text_bytes + bytes > SCRIPT_MAX_HEAP_TEXT)) heap->text_bytes += bytes;
        else script_heap_count_text(heap, 0, bytes);
        names_[count_++] = {heap, bytes};
    }
    void let_go() {
        while (count_ > 0) {
            const Name& n = names_[--count_];
            if (n.heap) n.heap->text_bytes -= std::min(n.heap->text_bytes, n.bytes);
        }
        if (heap_) --heap_->value_count;
        heap_ = nullptr;
    }

private:
    struct Name {
        ScriptHeap* heap;
        size_t bytes;
    };
    ScriptHeap* heap_;
    Name names_[3] = {};
    int count_ = 0;
};

}  // namespace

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

void Evaluator::set_call_result(ScriptValue* v) { in->call_result->set(v); }

void Evaluator::not_a_function(std::string_view name) { script_throw("Expecting '" + std::string(name) + "' to be a function"); }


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
bool Evaluator::bind_int_argument(ScriptValue* scope, std::string_view param) {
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

// The one argument of a direct call, read as bind_arguments reads it into a scope: the value
// the scope's member would hold, or none when nothing runs (exec false after it).
void Evaluator::direct_argument(Hold& out, bool& exec) {
    ScriptValue* v = lone_name_argument();
    if (v) {
        if (!v->first_member) v = script_value_deep_copy(v);
        out.reset(v);
    } else {
        const ScriptTokenMark* mark = lex().cur;
        Link arg;
        if (mark && mark->fast >= 0 && fast_base(mark, &arg, nullptr, true)) {
            v = arg.value();
        } else {
            arg = base(exec);
            v = exec ? value_or_new(arg) : nullptr;
        }
        if (v && !(arg.lone_plain() && copy_in_reach(v))) {
            if (!v->first_member) v = script_value_deep_copy(v);
        }
        out.reset(v);
    }
    if (tok() != ')') match(',');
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
        spilled.emplace_back(p->name.view());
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
        if (const ScriptValueRare* rare = function->rare.get(); rare && rare->native_fn)
            rare->native_fn(scope, rare->native_user_data);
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

// A native with a direct form, called on a value with its one parameter: the same steps,
// limits and call entry as a call through a scope, without the scope. Should the argument
// change what the function is, the call goes on through a scope after all.
Link Evaluator::call_direct(bool& exec, ScriptValue* function, ScriptValue* parent, std::string_view name,
                            ScriptDirectFn direct) {
    const ScriptNativeFn native = script_value_native(function);
    const std::string param(function->first_member->name.view());
    ScopeStandIn stand_in(heap());
    stand_in.count_name(parent->heap, 4);  // "this"
    Hold arg;
    direct_argument(arg, exec);
    if (!exec || !arg.get() || !(function->type_flags & SCRIPT_FLAG_NATIVE) || script_value_native(function) != native) {
        stand_in.let_go();
        Hold scope(script_value_new(heap()));
        scope.get()->type_flags = SCRIPT_TYPE_FUNCTION;
        script_value_set_member(scope.get(), "this", parent);
        if (arg.get()) script_value_add_member(scope.get(), param, arg.get());
        return finish_call(exec, function, scope.get(), name);
    }
    stand_in.count_name(arg.get()->heap, param.size());
    match(')');
    Hold result(script_value_new(heap()));
    stand_in.count_name(heap(), 6);  // "return"
    CallDepth depth(in);
    const uint64_t serial = ++in->call_serial;
    try {
        direct(parent, arg.get(), result.get());
    } catch (CScriptException&) {
        // A direct form calls nothing, so its entry goes where run_call would have put it.
        const ScriptLexer& caller = lex();
        const size_t slot = in->active_calls.size();
        ScriptInterpreter::Call& call = in->active_calls.emplace_back();
        call.name = name;
        call.serial = serial;
        place_call(in, slot, serial, caller, caller.prev_token_end);
        throw;
    }
    return Link::temp("", result.get());
}

Link Evaluator::call_function(bool& exec, const Link& fn, ScriptValue* parent) {
    if (!(fn.value()->type_flags & SCRIPT_TYPE_FUNCTION)) not_a_function(fn.name());
    match('(');
    Nest nest(in);
    Hold function(fn.value());  // the call may drop every other reference to it
    std::string fn_name(fn.name());
    ScriptValue* f = function.get();
    if (parent && (f->type_flags & SCRIPT_FLAG_NATIVE) && f->first_member && !f->first_member->next && !in->scope_natives) {
        if (ScriptDirectFn direct = script_native_direct(script_value_native(f))) return call_direct(exec, f, parent, fn_name, direct);
    }
    Hold scope(script_value_new(heap()));
    scope.get()->type_flags = SCRIPT_TYPE_FUNCTION;
    if (parent) script_value_set_member(scope.get(), "this", parent);

    bind_arguments(f, scope.get(), exec);
    return finish_call(exec, f, scope.get(), fn_name);
}

// The rest of a call once its scope holds the arguments: from the ')' on.
Link Evaluator::finish_call(bool& exec, ScriptValue* function, ScriptValue* scope, std::string_view name) {
    match(')');
    // A native reads and writes its scope's "return" member; a script function's stands apart.
    const bool native = function->type_flags & SCRIPT_FLAG_NATIVE;
    std::optional<ScriptCallResult> script_result;
    if (native) script_value_add_member(scope, "return", nullptr);
    else script_result.emplace(in, scope);

    run_call(function, scope, name, exec);
    if (script_result) {
        ScriptValue* v = script_result->take();
        Link result = Link::temp("", v);
        unref(v);
        return result;
    }
    ScriptMember* ret = script_value_find_member(scope, "return");
    Link result = Link::temp("", ret ? ret->value : script_value_new(heap()));
    if (ret) script_value_remove_member(scope, ret);
    return result;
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
    ScriptMember* p = script_value_index(inner) ? nullptr : inner->first_member;
    for (; p && scanned < scan_here && !script_same_name(p->name, name); p = p->next) ++scanned;
    if (p && scanned < scan_here) {
        m = p;
        *owner = inner;
    } else if (p || script_value_index(inner)) {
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

void Evaluator::skip_call(bool& exec) {
    match('(');
    while (tok() != ')') {
        base(exec);
        if (tok() != ')') match(',');
    }
    match(')');
    if (tok() == '{') block(exec);
}

}  // namespace script_eval
