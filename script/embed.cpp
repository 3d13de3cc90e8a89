// The embedding interface: interpreters, native registration, runs and evaluations, and
// the operations natives use on their call scope. No script error leaves this file as an
// exception.
#include <exception>
#include <new>
#include <string>

#include "core/log.h"
#include "script/script_local.h"

namespace {

// Hands a failed run's text to the caller, or to the engine log.
bool report(const std::string& text, std::string* error) {
    // The text goes to one place only: a caller that passes a string gets it there, replacing the
    // old content, and the log stays quiet. After a success nothing is written, so an earlier text
    // remains in the string.
    if (error) *error = text;
    else log_line(("ERROR: " + text).c_str());
    // Always false, so that each handler in guarded can report and fail in one return.
    return false;
}

// Runs `step`, turning every failure into its text.
template <typename Step>
bool guarded(Step&& step, std::string* error) {
    try {
        step();
        return true;
    } catch (const CScriptException& e) {
        return report(e.text, error);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, which is a base of
        // std::bad_alloc and would otherwise take this case too.
        return report("Error out of memory", error);
    } catch (const std::exception& e) {
        return report(std::string("Error ") + e.what(), error);
    }
}

}  // namespace

// The interpreter keeps a reference of its own to the root and to the three classes, besides the
// members that root gets below. find_in_classes reads these fields, not the names in root, so a
// script that replaces root's "String" neither frees the class nor changes that lookup. End the
// interpreter with script_destroy.
ScriptInterpreter* script_create() {
    auto* in = new ScriptInterpreter;
    ScriptHeap* heap = &in->heap;
    // Has to come before the first value, since all four are made on this heap.
    script_heap_start(heap);
    in->root = script_value_new_from_text(heap, "", SCRIPT_TYPE_OBJECT);
    script_value_ref(in->root);
    in->string_class = script_value_new_from_text(heap, "", SCRIPT_TYPE_OBJECT);
    script_value_ref(in->string_class);
    in->array_class = script_value_new_from_text(heap, "", SCRIPT_TYPE_OBJECT);
    script_value_ref(in->array_class);
    in->object_class = script_value_new_from_text(heap, "", SCRIPT_TYPE_OBJECT);
    script_value_ref(in->object_class);
    script_value_add_member(in->root, "String", in->string_class);
    script_value_add_member(in->root, "Array", in->array_class);
    script_value_add_member(in->root, "Object", in->object_class);
    return in;
}

void script_destroy(ScriptInterpreter* in) {
    if (!in) return;
    // Emptied while the values still exist, because the entries refer to values that the steps
    // below free.
    in->scopes.clear();
    // Values that hold only values of this heap go with it at once, their references unread;
    // values of elsewhere are let go of through them, as counting references lets go.
    if (script_heap_refers_outside(&in->heap)) {
        // These four calls give back the references taken in script_create.
        script_value_unref(in->string_class);
        script_value_unref(in->array_class);
        script_value_unref(in->object_class);
        script_value_unref(in->root);
    }
    // What reference counting left (values that refer to each other in cycles), or all.
    script_heap_free_all(&in->heap);
    // Comes last, because the heap freed above is a member of the interpreter.
    delete in;
}

// Reads a signature such as "function Math.sin(x)": "Math" is looked up in root or created there,
// then "sin" becomes the name and x a parameter. A path that starts with "String" finds the string
// class, which makes the native a method of strings. If a later part of the signature fails,
// objects already created for the path stay.
void script_add_native_or_throw(ScriptInterpreter* in, std::string_view signature, ScriptNativeFn fn, void* user_data) {
    ScriptLexerPtr lexer = script_lex_create(signature);
    ScriptLexer& lex = *lexer;
    script_lex_match(lex, SCRIPT_TOKEN_FUNCTION);
    // The text is read before the match, which moves the lexer on to the next token.
    std::string name(script_lex_token_text(lex));
    ScriptValue* object = in->root;
    script_lex_match(lex, SCRIPT_TOKEN_ID);
    while (lex.token == '.') {
        script_lex_match(lex, '.');
        ScriptMember* m = script_value_find_member(object, name);
        object = m ? m->value : script_value_add_member(object, name, script_value_new_from_text(&in->heap, "", SCRIPT_TYPE_OBJECT))->value;
        name = script_lex_token_text(lex);
        script_lex_match(lex, SCRIPT_TOKEN_ID);
    }
    ScriptValue* function = script_value_new_from_text(&in->heap, "", SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE);
    ScriptValueRare& rare = script_value_rare(function);
    rare.native_fn = fn;
    rare.native_user_data = user_data;
    // No object holds the function until the last line attaches it, so a bad parameter list must
    // destroy it here before the error goes on.
    try {
        script_lex_match(lex, '(');
        while (lex.token != ')') {
            const std::string param(script_lex_token_text(lex));
            script_lex_match(lex, SCRIPT_TOKEN_ID);
            // Parameters are the function's members, in signature order; bind_arguments walks the
            // same list to name the arguments of a call.
            script_value_set_member(function, param, nullptr);
            if (lex.token != ')') script_lex_match(lex, ',');
        }
        script_lex_match(lex, ')');
    } catch (...) {
        script_value_destroy(function);
        throw;
    }
    script_value_add_member(object, name, function);
}

// Passing a string keeps report from logging, so the failure gives one line, and that line names
// the signature.
bool script_add_native(ScriptInterpreter* in, std::string_view signature, ScriptNativeFn fn, void* user_data) {
    std::string error;
    if (guarded([&] { script_add_native_or_throw(in, signature, fn, user_data); }, &error)) return true;
    log_line(("script: native signature '" + std::string(signature) + "' refused: " + error).c_str());
    return false;
}

bool script_execute(ScriptInterpreter* in, std::string_view text, std::string* error) {
    return guarded([&] { script_run_execute(in, text); }, error);
}

// A failure leaves the result null, since the assignment is never reached. Otherwise the caller
// owns the member and ends it with script_member_destroy, as script_evaluate does.
ScriptMember* script_evaluate_value(ScriptInterpreter* in, std::string_view text, std::string* error) {
    ScriptMember* result = nullptr;
    guarded([&] { result = script_run_evaluate(in, text); }, error);
    return result;
}

bool script_evaluate(ScriptInterpreter* in, std::string_view text, std::string* result, std::string* error) {
    ScriptMember* m = script_evaluate_value(in, text, error);
    if (!m) return false;
    // Turned into text before the member that holds the value is destroyed. On failure the
    // caller's result is left untouched.
    if (result) *result = script_value_to_string(m->value);
    script_member_destroy(m);
    return true;
}

// For "Math.sin" the first round finds "Math" and cuts five characters, and the second finds "sin"
// and returns it. Only members are searched, not prototypes or classes. No reference is added for
// the caller.
ScriptValue* script_find_path(ScriptInterpreter* in, std::string_view path) {
    ScriptValue* v = in->root;
    if (path.empty()) return v;
    for (;;) {
        const size_t dot = path.find('.');
        // Without a dot the count is npos and substr takes the whole rest, so the last name needs
        // no case of its own.
        ScriptMember* m = script_value_find_member(v, path.substr(0, dot));
        if (!m) return nullptr;
        v = m->value;
        if (dot == std::string_view::npos) return v;
        path.remove_prefix(dot + 1);
    }
}

// A name that the scope lacks is added to it, so a misspelled parameter gives a new value instead
// of an error.
ScriptValue* script_arg(ScriptValue* scope, std::string_view name) {
    return script_value_find_or_add(scope, name, 0)->value;
}

// In a call through a scope, finish_call has already added "return", so what a native writes into
// this value becomes the call's result.
ScriptValue* script_return_value(ScriptValue* scope) { return script_value_find_or_add(scope, "return", 0)->value; }

// Puts another value into the member instead of changing the present one, so a pointer got earlier
// from script_return_value no longer leads to the result.
void script_set_return_value(ScriptValue* scope, ScriptValue* value) {
    script_member_replace(script_value_find_or_add(scope, "return", 0), value);
}

void script_set_output(ScriptInterpreter* in, ScriptOutputFn fn, void* user) {
    in->heap.output = fn;
    in->heap.output_user = user;
}

void script_set_step_budget(ScriptInterpreter* in, uint64_t steps) {
    // Both this setter and script_set_stop_check put step_event back to 0, so a value left from
    // the former setting does not outlive it.
    in->step_budget = steps;
    in->step_event = 0;
}

void script_set_stop_check(ScriptInterpreter* in, ScriptStopFn fn, void* user) {
    in->stop_check = fn;
    in->step_event = 0;
    in->stop_user = user;
}
