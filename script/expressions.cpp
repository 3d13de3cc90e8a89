// The evaluator's expressions, from assignments down to literals, token by token.
#include <string>
#include <utility>

#include "script/evaluator.h"

namespace script_eval {

// Each level keeps its recursive path lean and hands its operators to a helper of its own
// (not inlined), so that a level of nesting costs little stack in any build.

Link Evaluator::base(bool& exec) {
    // Only code that really runs tries the int form. A mark's fast is 0 while unread, negative
    // once the token way is settled for good, and otherwise one more than the index of its form. A
    // refused try leaves the lexer where it stood, so base_tokens reads the same expression from
    // its start.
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

// Takes at most one '?' and one assignment. Both operators call base again for their right sides,
// so they group from the right: "a = b = 3" assigns b first, then a.
void Evaluator::base_rest(Link& a, bool& exec) {
    if (tok() == '?') {
        match('?');
        // The branch not taken must still be read to move the lexer past it. It gets this local
        // flag instead of exec, so it runs nothing and the caller's own flag stays as it is.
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
            // While skipping, both branches are read only for their tokens, and an undefined value
            // stands in for the result.
            base(exec);
            match(':');
            base(exec);
            a = Link::temp("", script_value_new(heap()));
        }
    }
    const int t = tok();
    if (t == '=' || t == SCRIPT_TOKEN_PLUSEQUAL || t == SCRIPT_TOKEN_MINUSEQUAL) {
        // An operand cut off by the end of the text comes back as an empty link, and the code
        // below needs a link with a value.
        if (!a) a = Link::temp("", script_value_new(heap()));
        // A named temp comes from lookup_name when no scope has the name. The global is made
        // before the right side is read, so in "x = x + 1" with a new x, the right side already
        // finds x, still undefined.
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
        // Checked after the '=' is matched, as join_form looks at the right side from its first
        // token. join_assign reads that side and does the replacing itself, so nothing may follow
        // it here.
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
    // Resets join_ on every way out, exceptions included, so that no later expression takes text
    // from a variable whose assignment is over.
    struct Clear {
        Join& join;
        ~Clear() { join = {}; }
    } clear{join_};
    join_.target = a.value();
    Link r = base(exec);
    ScriptValue* v = r ? r.value() : nullptr;
    // The taken text may stay in the joined value only if that value is the whole result, the
    // variable still holds the old value and nobody else refers to it. Otherwise another holder
    // would see a string without its text, so it is given back before the variable is replaced.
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
    // The minus is only noted here and applied after the term, so "-2*3+4" reads 2*3 = 6, turns it
    // into 0-6 = -6 and then adds 4, giving -2.
    bool negate = false;
    if constexpr (top >= 1) {
        if (tok() == '-') {
            match('-');
            negate = true;
        }
    }
    // A name goes straight to its chain, where unary and factor would send it anyway, which saves
    // two calls per name.
    Link a = tok() == SCRIPT_TOKEN_ID ? name_chain(exec) : unary(exec);
    // Each helper below consumes tokens, so t must be read again after it before the next level
    // tests it.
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

// All five operators share one level and apply from left to right: "1 | 2 & 2" is (1 | 2) & 2 = 2.
void Evaluator::logic_rest(Link& a, bool& exec) {
    for (;;) {
        const int t = tok();
        if (t != '&' && t != '|' && t != '^' && t != SCRIPT_TOKEN_ANDAND && t != SCRIPT_TOKEN_OROR) break;
        match(t);
        // With a shortcut the right side is read without running and a keeps its own value: "5 ||
        // x" gives 5, not 1. Without one, both sides become 0 or 1 first, so "0 || 5" gives 0 | 1
        // = 1.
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

// Comparisons chain from the left on their results: "3 > 2 > 1" becomes 1 > 1, which is 0.
void Evaluator::condition_rest(Link& a, bool& exec) {
    while (is_condition_token(tok())) {
        const int t = tok();
        match(t);
        Link b = shift(exec);
        // The int and text shortcuts are tried first. Each returns true once it has put the result
        // into a, and only when both decline does the general op run.
        if (exec && !int_step(a, b, t) && !text_compare_step(a, b, t)) combine(a, op(a, b, t));
    }
}

Link Evaluator::shift(bool& exec) { return operand<2>(exec); }

// The right side is a whole expression from base, so it takes in everything that follows: "1 << 2
// == 4" shifts by the result of 2 == 4, which is 0, and gives 1. "1 << 2 << 3" is 1 << 16 = 65536,
// and no loop is needed here.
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
        // Masking keeps the shift within what C++ defines for 32 bits: 33 shifts by 1, and -1 by
        // 31.
        const int s = count & 31;  // the count modulo 32
        int32_t r;
        // The left and unsigned shifts go through uint32_t so that the sign bit is an ordinary
        // bit: 1 << 31 gives -2147483648, and an unsigned shift of -1 by 28 gives 15.
        if (t == SCRIPT_TOKEN_LSHIFT) r = static_cast<int32_t>(static_cast<uint32_t>(v) << s);
        else if (t == SCRIPT_TOKEN_RSHIFT) r = v >> s;
        else r = static_cast<int32_t>(static_cast<uint32_t>(v) >> s);
        combine(a, script_value_new_int(heap(), r));
    }
}


void Evaluator::expression_rest(Link& a, bool& exec, bool negate) {
    // Negation is 0 minus the operand, done once before the loop so that it covers the first term
    // only.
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
                    // The joined value would become the result of the step, so the variable gets
                    // its text back before the value is read.
                    if (join_.into && a.value() == join_.into) give_back();
                    ScriptValue* updated;
                    ScriptValue* now = a.value();
                    if ((now->type_flags & SCRIPT_TYPE_MASK) == SCRIPT_TYPE_INT && now->heap == heap()) {
                        // As below, without the 1 as a value: the limit counts it all the same.
                        ScriptHeap* h = heap();
                        if (h->in_run && h->value_count + 1 >= SCRIPT_MAX_VALUES) script_heap_check_values(h, 1);  // throws
                        // Counting in uint32_t makes the ends wrap instead of overflowing:
                        // 2147483647 goes to -2147483648.
                        const auto n = static_cast<uint32_t>(now->int_value);
                        updated = script_value_new_int(heap(), static_cast<int32_t>(t == SCRIPT_TOKEN_PLUSPLUS ? n + 1 : n - 1));
                    } else {
                        Hold one(script_value_new_int(heap(), 1));
                        updated = op_value(a, one.get(), t == SCRIPT_TOKEN_PLUSPLUS ? '+' : '-');
                    }
                    // The old value is held before the variable lets go of it, because it is the
                    // result: with i at 5, "i++" gives 5 and leaves 6 in i.
                    Link old = Link::temp("", a.value());
                    a.replace(updated);
                    a = std::move(old);
                }
            } else {
                Link b = term(exec);
                if (exec && !int_step(a, b, t) && !append_step(a, b, t)) {
                    // Text is taken once per assignment, by the first '+', and only while a is
                    // still the variable itself. In "s = s + s" the right operand is the same
                    // value and would be read after losing its text, so that case goes to op.
                    if (join_.target && !join_.into && t == '+' && b && a.value() == join_.target && !a.is_temp() &&
                        b.value() != join_.target) {
                        // The length must be read before the join empties the target; join_assign
                        // later takes these bytes off the heap's count.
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
    // Only a ';' shows that the assignment comes next. Before any other token, more of the
    // expression may still read the variable.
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

// '!' binds tighter than '*', so "!a * b" negates a alone. It is worked out as a comparison with
// 0: !5 is 5 == 0, giving 0.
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

// Parentheses hand back the inner link as it is, so "(x) = 1" still assigns to x.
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
        // Literals are read before match, which moves the lexer on to the next token.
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
        // This empty link is the reason callers test a link before using its value.
        if (tok() == SCRIPT_TOKEN_EOF) return Link();  // an expression cut off by the end of the text
        match(SCRIPT_TOKEN_EOF);
        return Link();
    }
}

Link Evaluator::name_chain(bool& exec) {
    // The lookup reads the current token, so it must come before the match. While skipping, no
    // scope is searched.
    Link a = exec ? lookup_name() : Link::temp("", script_value_new(heap()));
    match(SCRIPT_TOKEN_ID);
    const int t = tok();
    if (t == '(' || t == '.' || t == '[') chain(a, exec);
    return a;
}

Link Evaluator::lookup_name() {
    ScriptValue* owner = nullptr;
    const ScriptLexer& l = lex();
    // With a tape the name is found by its mark; a lexer without one searches by text and hash.
    if (ScriptMember* m = l.cur ? find_name_in_scopes(l.cur, &owner)
                                : find_in_scopes(script_lex_token_text(l), script_lex_token_hash(l), &owner))
        return Link::borrow(m, owner);
    // The temp keeps the name, which lets base_rest turn it into a global if an assignment
    // follows.
    return Link::temp(script_lex_token_text(lex()), script_value_new(heap()));
}

void Evaluator::chain(Link& a, bool& exec) {
    // Holds the object of the latest '.' or '[' step, which a following call receives: in
    // "a.b.c()" that is a.b. A plain "f()" passes null.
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
    // A copy, as the match moves the lexer off the token that the text belongs to.
    const std::string name(script_lex_token_text(lex()));
    match(SCRIPT_TOKEN_ID);
    if (!exec) return;
    ScriptValue* v = a.value();
    ScriptValue* owner = v;
    ScriptMember* m = script_value_find_member(v, name);
    if (!m) m = find_in_classes(v, name, &owner);
    // Taken before a is replaced, since a may hold the last reference to v, as with the result of
    // a call.
    parent.reset(v);
    if (m) {
        a = Link::borrow(m, owner);
    } else if ((v->type_flags & SCRIPT_TYPE_ARRAY) && name == "length") {
        // Reached only when no member is named "length", so such a member wins. The result is an
        // unnamed temp, so assigning to it prints the message in base_rest and leaves the array
        // alone.
        a = Link::temp("", script_value_new_int(heap(), script_value_array_length(v)));
    } else if ((v->type_flags & SCRIPT_TYPE_STRING) && name == "length") {
        // Counts bytes, not characters.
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
    // Read only after the index has run, because the index may itself assign to the variable.
    ScriptValue* v = a.value();
    // The index's text stays put while its link holds it: finding or adding the member copies
    // the name before anything can change a value's text.
    const std::string_view key = index ? std::string_view(script_value_to_string(index.value())) : "undefined";
    parent.reset(v);
    // The key is text, so a[1] and a["1"] are the same member. Unlike '.', this looks in no class
    // and gives "length" no special meaning, and a missing key is added even by a read.
    a = Link::borrow(script_value_find_or_add(v, key, 0), v);
}

// Elements are members named "0", "1" and so on. While skipping, the elements are read but the
// array stays empty.
Link Evaluator::array_literal(bool& exec) {
    match('[');
    Link arr = Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_ARRAY));
    int32_t index = 0;
    while (tok() != ']') {
        Link e = base(exec);
        if (exec) script_value_add_member(arr.value(), std::to_string(index), e ? e.value() : nullptr);
        e.release();
        // A comma may stand before the ']': "[1, 2, ]" ends the loop with two elements.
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
        // Copied before the match, as the key is needed again after the value has been read.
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
    // The link keeps the class alive while its constructor runs.
    Link cls = Link::borrow(found, owner);
    match(SCRIPT_TOKEN_ID);
    Link obj = Link::temp("", script_value_new_from_text(heap(), "", SCRIPT_TYPE_OBJECT));
    if (cls.value()->type_flags & SCRIPT_TYPE_FUNCTION) {
        // The new object is passed as the call's parent and the call's result is dropped, so obj
        // is returned whatever the constructor returns. The call reads the argument list itself.
        call_function(exec, cls, obj.value());
    } else {
        // A class that is a plain object runs no code: the new object just refers to it as its
        // prototype, and the empty parentheses are optional.
        script_value_add_member(obj.value(), "prototype", cls.value());
        if (tok() == '(') {
            match('(');
            match(')');
        }
    }
    return obj;
}

}  // namespace script_eval
