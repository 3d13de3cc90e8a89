// Script values, operators and text forms through the value operations themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "script/script_local.h"

namespace {

// A standalone value released at the end of the test.
struct Val {
    ScriptValue* v;
    // A freshly made value has a reference count of 0, so Val adds the one reference that keeps it
    // through the test. The make_* helpers return a Val that C++17 builds in place, so constructor
    // and destructor pair up once per value.
    explicit Val(ScriptValue* value) : v(value) { script_value_ref(v); }
    ~Val() { script_value_unref(v); }
    ScriptValue* operator->() const { return v; }
    // Lets a Val stand where a raw pointer is expected. A temporary such as make_int(5) lives
    // until the end of the full expression; a list that stores the value keeps it past that
    // through a reference of its own.
    operator ScriptValue*() const { return v; }
};

Val make_int(int32_t n) { return Val(script_value_new_int(nullptr, n)); }
Val make_double(double x) { return Val(script_value_new_double(nullptr, x)); }
Val make_string(const char* s) { return Val(script_value_new_string(nullptr, s)); }
Val make_null() { return Val(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_NULL)); }
Val make_undefined() { return Val(script_value_new(nullptr)); }
Val make_object() { return Val(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_OBJECT)); }
Val make_array() { return Val(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_ARRAY)); }

// "<flags>:<text>" of an operation's result, or the error text.
std::string op(ScriptValue* a, ScriptValue* b, int code) {
    try {
        // Holding the result in a Val releases it once both texts are built. The flags text ends
        // with a space, so 7 / 2 comes out as "INTEGER :3", and an undefined result, having no
        // type name, as ":undefined".
        Val r(script_value_math_op(a, b, code));
        return script_value_flags_text(r) + ":" + script_value_to_string(r);
    } catch (const CScriptException& e) {
        return e.text;
    }
}

std::string json(ScriptValue* v) {
    std::string out;
    script_value_write_json(v, out, "");
    return out;
}

TEST(ScriptValues, ConversionsReadOnlyNumbers) {
    // A string is not parsed: "12" gives 0, the same as null and undefined.
    EXPECT_EQ(script_value_get_int(make_string("12")), 0);
    EXPECT_EQ(script_value_get_int(make_double(3.99)), 3);
    EXPECT_EQ(script_value_get_int(make_double(-3.99)), -3);
    EXPECT_EQ(script_value_get_int(make_null()), 0);
    EXPECT_EQ(script_value_get_int(make_undefined()), 0);
    // NaN and doubles outside the int32 range give INT32_MIN whatever their sign, 3e9 as well as
    // -3e9. 2147483647.9 still counts as in range, because cutting off the fraction leaves
    // INT32_MAX.
    EXPECT_EQ(script_value_get_int(make_double(std::nan(""))), INT32_MIN);
    EXPECT_EQ(script_value_get_int(make_double(3e9)), INT32_MIN);
    EXPECT_EQ(script_value_get_int(make_double(-3e9)), INT32_MIN);
    EXPECT_EQ(script_value_get_int(make_double(2147483647.9)), INT32_MAX);
    EXPECT_EQ(script_value_get_double(make_string("2.5")), 0.0);
    EXPECT_EQ(script_value_get_double(make_int(-4)), -4.0);
    // Truth follows the truncated integer: 0.5 becomes 0 and is false, -1.5 becomes -1 and is
    // true.
    EXPECT_FALSE(script_value_get_bool(make_double(0.5)));
    EXPECT_FALSE(script_value_get_bool(make_string("yes")));
    EXPECT_FALSE(script_value_get_bool(make_object()));
    EXPECT_TRUE(script_value_get_bool(make_double(-1.5)));

    Val n = make_int(-7);
    EXPECT_EQ(script_value_to_string(n), "-7");
    EXPECT_EQ(n->text, "-7");  // kept in the value
    EXPECT_EQ(script_value_to_string(make_double(2)), "2.000000");
    EXPECT_EQ(script_value_to_string(make_double(-0.25)), "-0.250000");
    EXPECT_EQ(script_value_to_string(make_object()), "");
    EXPECT_EQ(script_value_to_string(make_null()), "null");
    EXPECT_EQ(script_value_to_string(make_undefined()), "undefined");
    // Numbers far beyond 1e24 keep all their digits.
    EXPECT_EQ(script_value_to_string(make_double(1e30)), "1000000000000000019884624838656.000000");
    EXPECT_EQ(script_value_to_string(make_double(-1e308)).size(), 317u);  // "-", 309 digits, 7 decimals
    EXPECT_EQ(script_value_to_string(make_double(std::numeric_limits<double>::infinity())), "inf");
}

TEST(ScriptValues, NumbersFromText) {
    struct Case {
        const char* text;
        int32_t want;
    };
    // The prefix picks the base: "010" is octal and gives 8, "0x1F" gives 31. Reading stops at the
    // first character that does not fit, so "08" yields the 0 before the 8. Too large a number is
    // held at INT32_MAX.
    for (const Case& c : {Case{"010", 8}, {"0x1F", 31}, {"08", 0}, {"abc", 0}, {"", 0}, {"0x", 0},
                          {"99999999999", INT32_MAX}, {"2147483647", INT32_MAX}}) {
        Val v(script_value_new_from_text(nullptr, c.text, SCRIPT_TYPE_INT));
        EXPECT_EQ(v->int_value, c.want) << c.text;
        EXPECT_EQ(v->text, "");
    }
    struct DoubleCase {
        const char* text;
        double want;
    };
    // The longest valid prefix counts: in "1e" the exponent has no digits, so it is dropped and
    // 1.0 remains.
    for (const DoubleCase& c : {DoubleCase{"1.5e3", 1500.0}, {"1e", 1.0}, {"1.5e-3", 0.0015}, {"x", 0.0}, {"2.", 2.0}}) {
        Val v(script_value_new_from_text(nullptr, c.text, SCRIPT_TYPE_DOUBLE));
        EXPECT_EQ(v->double_value, c.want) << c.text;
    }
}

TEST(ScriptValues, SettersKeepTheNativeFlag) {
    Val v(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE));
    // Type and native bit share one field, here FUNCTION and NATIVE together. The setters swap the
    // type part and leave the native bit, so the checks compare the whole field.
    EXPECT_EQ(v->type_flags, 129u);
    script_value_set_int(v, 3);
    EXPECT_EQ(v->type_flags, SCRIPT_TYPE_INT | SCRIPT_FLAG_NATIVE);
    script_value_set_string(v, "s");
    EXPECT_EQ(v->type_flags, SCRIPT_TYPE_STRING | SCRIPT_FLAG_NATIVE);
    script_value_set_undefined(v);
    // Undefined has no type bit of its own, so the native bit is what remains.
    EXPECT_EQ(v->type_flags, SCRIPT_FLAG_NATIVE);
}

TEST(ScriptValues, ReleasingTooFarWarnsAndKeepsTheValue) {
    ScriptValue* v = script_value_new_int(nullptr, 1);
    testing::internal::CaptureStdout();
    // The count starts at 0 and drops to -1, which warns instead of freeing. The value can still
    // be read afterwards and has to be destroyed by hand.
    script_value_unref(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OMFG, we have unreffed too far!\n");
    EXPECT_EQ(v->ref_count, -1);
    script_value_destroy(v);
}

TEST(ScriptValues, MembersAndArrays) {
    Val a = make_array();
    for (const char* name : {"0", "7", "x"}) script_value_add_member(a, name, script_value_new_int(nullptr, 1));
    // Length is the largest digit name plus one, not the number of members: "0", "7" and "x" are
    // three members and give 8.
    EXPECT_EQ(script_value_array_length(a), 8);
    Val o = make_object();
    // A null value argument adds the member with an undefined value. A digit name gives an object
    // no length, unlike an array.
    script_value_add_member(o, "3", nullptr);
    EXPECT_EQ(script_value_array_length(o), 0);
    Val named = make_array();
    script_value_add_member(named, "007", nullptr);
    EXPECT_EQ(script_value_array_length(named), 8);
    Val huge = make_array();
    // One more than this index does not fit an int32, so the length stops at INT32_MAX rather than
    // wrapping negative.
    script_value_add_member(huge, "99999999999", nullptr);
    EXPECT_EQ(script_value_array_length(huge), INT32_MAX);

    // Setting an undefined element adds nothing and removes an existing one.
    Val b = make_array();
    script_value_set_index(b, 2, make_undefined());
    EXPECT_EQ(script_value_member_count(b), 0);
    script_value_set_index(b, 2, make_int(5));
    EXPECT_EQ(script_value_array_length(b), 3);
    script_value_set_index(b, 2, make_undefined());
    EXPECT_EQ(script_value_member_count(b), 0);
    // Reading an absent element returns a new null value with no references, and does not put it
    // in the array. It belongs to the caller, hence the explicit destroy below.
    ScriptValue* missing = script_value_get_index(b, 4);
    EXPECT_EQ(missing->type_flags, SCRIPT_TYPE_NULL);
    EXPECT_EQ(missing->ref_count, 0);
    EXPECT_EQ(script_value_member_count(b), 0);
    script_value_destroy(missing);

    // Adding to an undefined value makes it an object; to an int it stays an int.
    Val u = make_undefined();
    script_value_add_member(u, "m", nullptr);
    EXPECT_EQ(u->type_flags, SCRIPT_TYPE_OBJECT);
    Val n = make_int(4);
    script_value_add_member(n, "m", nullptr);
    EXPECT_EQ(n->type_flags, SCRIPT_TYPE_INT);

    Val path = make_object();
    // Missing steps are made on the way: "a" turns up as an object because it holds a member,
    // while the last step, "c", stays undefined for the caller to fill.
    ScriptMember* c = script_value_find_or_add_path(path, "a.b.c");
    EXPECT_TRUE(script_value_is_undefined(c->value));
    EXPECT_EQ(script_value_find_member(path, "a")->value->type_flags, SCRIPT_TYPE_OBJECT);
    Val holder = make_object();
    script_value_add_member(holder, "a", script_value_new_int(nullptr, 1));
    // An existing step keeps its type: "a" gets the member "b" and remains an int.
    script_value_find_or_add_path(holder, "a.b");
    EXPECT_EQ(script_value_find_member(holder, "a")->value->type_flags, SCRIPT_TYPE_INT);

    // Names repeat freely; lookups find the first.
    Val r = make_object();
    script_value_add_member(r, "k", script_value_new_int(nullptr, 1));
    script_value_add_member(r, "k", script_value_new_int(nullptr, 2));
    EXPECT_EQ(script_value_find_member(r, "k")->value->int_value, 1);
    // Replaces the value of the first "k", 1 becoming 3, and leaves the second in place, so the
    // count stays at 2.
    script_value_set_member(r, "k", script_value_new_int(nullptr, 3));
    EXPECT_EQ(script_value_find_member(r, "k")->value->int_value, 3);
    EXPECT_EQ(script_value_member_count(r), 2);
    ScriptValue* second = r->first_member->next->value;
    // Removal goes by the value's address here, which can single out the second "k" where a name
    // could not.
    script_value_remove_member_value(r, second);
    EXPECT_EQ(script_value_member_count(r), 1);

    EXPECT_EQ(script_text_replace_char("a.b", '.', ".."), "a..b");
    EXPECT_TRUE(script_text_is_digits(""));
    EXPECT_FALSE(script_text_is_identifier(""));
    EXPECT_TRUE(script_text_is_identifier_or_empty(""));
    EXPECT_TRUE(script_text_is_identifier("_a9"));
    EXPECT_FALSE(script_text_is_identifier("9a"));
}

TEST(ScriptValues, CopiesShareThePrototypeAndEndOnSelfReference) {
    Val cls = make_object();
    Val src = make_object();
    // The prototype is shared by pointer, so a copy of src still refers to the same class object.
    // The member "inner" is copied in depth instead, giving a new object with its own "x".
    script_value_add_member(src, "prototype", cls);
    ScriptValue* inner = script_value_new_from_text(nullptr, "", SCRIPT_TYPE_OBJECT);
    script_value_add_member(inner, "x", script_value_new_int(nullptr, 1));
    script_value_add_member(src, "inner", inner);
    Val dst = make_undefined();
    script_value_copy_from(dst, src);
    EXPECT_EQ(script_value_find_member(dst, "prototype")->value, cls.v);
    ScriptValue* copied = script_value_find_member(dst, "inner")->value;
    EXPECT_NE(copied, inner);
    EXPECT_EQ(script_value_find_member(copied, "x")->value->int_value, 1);

    // A native function copies as a plain function with its parameters.
    Val native(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE));
    script_value_add_member(native, "a", nullptr);
    // The copy loses the native bit. Parameters are members of the function, so "a" comes along
    // and shows up in the text.
    Val plain(script_value_deep_copy(native));
    EXPECT_EQ(plain->type_flags, SCRIPT_TYPE_FUNCTION);
    EXPECT_EQ(script_value_parsable_text(plain), "function (a) ");

    // A value that reaches itself: the copy refers back instead of copying forever.
    Val loop = make_object();
    script_value_add_member(loop, "self", loop);
    Val loop_copy(script_value_deep_copy(loop));
    // The reference points at the original, not at the copy, so loop_copy holds loop alive. Locals
    // go in reverse order, which releases loop_copy first.
    EXPECT_EQ(script_value_find_member(loop_copy, "self")->value, loop.v);
    script_value_clear_members(loop);  // break the cycle so the test frees it

    // Copying onto itself leaves no members.
    Val same = make_object();
    script_value_add_member(same, "m", nullptr);
    script_value_copy_from(same, same);
    EXPECT_EQ(script_value_member_count(same), 0);
}

// Long member lists are searched through an index kept beside the list. Checked against a plain
// walk of the list after every change: lookups give the first member of a name, lengths the
// largest digit name, whatever mix of additions, removals, renamings and repeated names.
TEST(ScriptValues, LookupsMatchTheListThroughEveryChange) {
    // A small pool makes repeated names frequent. It mixes plain indices, "007" beside "7" (one
    // number, two names), ordinary words and a number too large for an int32.
    const char* const names[] = {"0", "1", "2", "3", "7", "10", "007", "", "x", "length", "prototype", "99999999999"};
    auto first_in_list = [](ScriptValue* v, const std::string& name) -> ScriptMember* {
        for (ScriptMember* m = v->first_member; m; m = m->next)
            if (m->name == name) return m;
        return nullptr;
    };
    // Works in 64 bits so that adding one to an index of INT32_MAX cannot overflow; the sum is
    // then cut back to INT32_MAX. With no digit names best stays -1 and the length is 0.
    auto length_from_list = [](ScriptValue* v) {
        int64_t best = -1;
        for (ScriptMember* m = v->first_member; m; m = m->next)
            if (script_text_is_digits(m->name)) best = std::max<int64_t>(best, script_member_index(m));
        return static_cast<int32_t>(std::min<int64_t>(best + 1, INT32_MAX));
    };
    uint32_t seed = 12345;
    auto draw = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The low eight bits are
        // shifted away because they repeat with short periods. The fixed seed makes a failing step
        // number reproducible.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    Val a = make_array();
    for (int step = 0; step < 4000; ++step) {
        const int32_t count = script_value_member_count(a);
        ScriptMember* some = a->first_member;
        // Walks to a member drawn at random. An empty list skips the draw, since draw(0) would
        // divide by zero, and leaves some null, which the cases below test for.
        for (uint32_t k = count ? draw(count) : 0; some && k > 0; --k) some = some->next;
        // Plain additions have two of the seven outcomes and removals one, so the list can grow
        // long enough for an index. A full clear needs the last outcome and then one chance in 40,
        // about one step in 280 or some 14 times in 4000 steps.
        switch (draw(7)) {
        case 0:
        case 1: script_value_add_member(a, names[draw(std::size(names))], script_value_new_int(nullptr, step)); break;
        case 6: {
            // An element added by its number, where it is not there yet.
            const auto n = static_cast<int32_t>(draw(14));
            // script_value_add_element is called for a number known to be absent; the lookup in
            // front keeps that condition.
            if (!script_value_find_element(a, n)) script_value_add_element(a, n, script_value_new_int(nullptr, step));
            break;
        }
        case 2:
            if (some) script_value_remove_member(a, some);
            break;
        case 3:
            // Renaming can give two members one name, or take the name from the earlier of two,
            // after which a lookup has to move on to the later one.
            if (some) script_member_set_index(some, static_cast<int32_t>(draw(12)));
            break;
        case 4: script_value_set_index(a, static_cast<int32_t>(draw(12)), step % 3 ? make_int(step) : make_undefined()); break;
        default:
            if (draw(40) == 0) script_value_clear_members(a);
            break;
        }
        // Comparing after each step, not at the end, ties a wrong index to the change that caused
        // it.
        for (const char* name : names)
            ASSERT_EQ(script_value_find_member(a, name), first_in_list(a, name)) << "step " << step << " name " << name;
        ASSERT_EQ(script_value_array_length(a), length_from_list(a)) << "step " << step;
    }
    // An element added by its number changes the members' serial as any addition does.
    ScriptHeap heap;
    ScriptValue* list = script_value_new(&heap);
    script_value_ref(list);
    script_value_set_array(list);
    for (int32_t i = 0; i < 12; ++i) {
        const uint64_t before = list->members_serial;
        script_value_add_element(list, i, script_value_new_int(&heap, i));
        EXPECT_NE(list->members_serial, before) << i;
    }
    EXPECT_EQ(script_value_array_length(list), 12);
    // The list has to go before its heap: script_heap_free_all frees what the heap still holds,
    // and releasing the list after that would touch freed memory.
    script_value_unref(list);
    script_heap_free_all(&heap);
    // The order of the list is the order of addition, renamings or not.
    Val o = make_object();
    // Twenty members cycle through the names "0" to "6", and the value tells which addition made
    // them: "1" comes at 1, 8 and 15, "6" at 6 and 13.
    for (int i = 0; i < 20; ++i) script_value_add_member(o, std::to_string(i % 7), script_value_new_int(nullptr, i));
    script_member_set_index(o->first_member->next, 6);  // the second member takes a name the seventh has
    // The renamed member holds 1 and stands ahead of the one holding 6, so "6" now finds 1. The
    // name "1" lost its first holder and finds the next, 8.
    EXPECT_EQ(script_value_find_member(o, "6")->value->int_value, 1);
    EXPECT_EQ(script_value_find_member(o, "1")->value->int_value, 8);
    std::string order;
    for (ScriptMember* m = o->first_member; m; m = m->next) order += m->name;
    EXPECT_EQ(order, "06234560123456012345");
}

// Names are compared a word at a time: a name that differs from another in any one byte, at
// any length and place (first, last, inside a word or where two words overlap), is another name,
// whether the list is walked or an index serves, also when the name lies inside a longer text.
TEST(ScriptValues, NamesDifferingInOneByteAreOtherNames) {
    // Lengths 1 to 20 cover names shorter than an eight-byte word, exactly one word, and two words
    // with a remainder.
    for (size_t length = 1; length <= 20; ++length) {
        const std::string text = "abcdefghijklmnopqrstuvwxyz" + std::string(length, 'q');
        // The name has more letters right behind it, so a comparison reading past its length would
        // take them in. For length 4 the name is "defg".
        const std::string_view name = std::string_view(text).substr(3, length);  // not where a string starts
        for (size_t at = 0; at < length; ++at) {
            std::string other(name);
            // Flips the case of one letter: "defg" becomes "dEfg" at position 1.
            other[at] ^= 0x20;
            for (const int fill : {0, 12}) {  // a short list is walked, a long one is indexed
                Val o = make_object();
                for (int i = 0; i < fill; ++i) script_value_add_member(o, "f" + std::to_string(i), nullptr);
                ScriptMember* added = script_value_add_member(o, other, nullptr);
                script_value_find_member(o, "no such name");  // a long list gets its index here
                EXPECT_EQ(script_value_find_member(o, name), nullptr) << "length " << length << " at " << at << " fill " << fill;
                EXPECT_EQ(script_value_find_member(o, other), added) << "length " << length << " at " << at << " fill " << fill;
                // With a long list the index exists by now, so this addition has to extend it
                // rather than be picked up when it is built.
                ScriptMember* same = script_value_add_member(o, name, nullptr);
                EXPECT_EQ(script_value_find_member(o, name), same) << "length " << length << " at " << at << " fill " << fill;
            }
        }
    }
}

// Array index names reach their members however they came: in order, backwards, with a gap
// filled later, twice, with leading zeros, and after removals and renamings; each lookup
// agrees with a walk of the list.
TEST(ScriptValues, IndexNamesAreFoundInAnyOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> added;
    };
    auto upto = [](int from, int to, int by) {
        std::vector<std::string> names;
        for (int i = from; by > 0 ? i < to : i > to; i += by) names.push_back(std::to_string(i));
        return names;
    };
    auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the fourth case "12" stands first with the value 0, comes again when the run from 0
    // reaches it, and once more near the end; lookups must keep to the first. In the last case
    // "007" and "7" are different names, so neither may answer for the other.
    const Case cases[] = {
        {"in order", upto(0, 40, 1)},
        {"backwards", upto(39, -1, -1)},
        {"a gap filled later", joined(joined(upto(0, 10, 1), upto(20, 30, 1)), upto(10, 20, 1))},
        {"the next index met early", joined(joined({"12", "x"}, upto(0, 30, 1)), {"12", "30"})},
        {"twice each", joined(upto(0, 20, 1), upto(0, 20, 1))},
        {"leading zeros and signs", joined(upto(0, 12, 1), {"007", "00", "-1", "+3", "0012", "012", "1000000000", "999999999"})},
    };
    auto first_in_list = [](ScriptValue* v, const std::string& name) -> ScriptMember* {
        for (ScriptMember* m = v->first_member; m; m = m->next)
            if (m->name == name) return m;
        return nullptr;
    };
    // A failing ASSERT leaves this lambda, not the test, so later stages and cases still run.
    auto check = [&](ScriptValue* v, const char* what, const char* stage) {
        std::vector<std::string> probes = upto(0, 45, 1);
        for (const char* extra : {"007", "00", "-1", "+3", "0012", "012", "1000000000", "999999999", "x", ""})
            probes.push_back(extra);
        for (const std::string& name : probes)
            ASSERT_EQ(script_value_find_member(v, name), first_in_list(v, name)) << what << ", " << stage << ": " << name;
        // Lookup by number must agree with lookup by decimal text outside the usual range too: -1
        // finds the member named "-1" where there is one, and 999999999 and 1000000000 lie on
        // either side of a change in digit count.
        std::vector<int32_t> elements{-1, 999999999, 1000000000, INT32_MAX};
        for (int32_t i = 0; i < 45; ++i) elements.push_back(i);
        for (int32_t n : elements)
            ASSERT_EQ(script_value_find_element(v, n), first_in_list(v, std::to_string(n))) << what << ", " << stage << ": element " << n;
    };
    for (const Case& c : cases) {
        Val a = make_array();
        for (size_t i = 0; i < c.added.size(); ++i)
            script_value_add_member(a, c.added[i], script_value_new_int(nullptr, static_cast<int32_t>(i)));
        check(a, c.what, "added");
        // Every third member goes, then every fourth of the rest is renamed to the index after it.
        int k = 0;
        for (ScriptMember* m = a->first_member; m;) {
            // Read before the removal, after which m must not be used.
            ScriptMember* next = m->next;
            if (k++ % 3 == 0) script_value_remove_member(a, m);
            m = next;
        }
        check(a, c.what, "removed");
        k = 0;
        // Renaming does not move a member, so the walk can go on. In the first case the removal
        // left 1, 2, 4, 5, 7, 8 and so on; now 1 becomes 2 ahead of the old 2, and 7 becomes 8
        // ahead of the old 8.
        for (ScriptMember* m = a->first_member; m; m = m->next)
            if (k++ % 4 == 0) script_member_set_index(m, script_member_index(m) + 1);
        check(a, c.what, "renamed");
        for (int i = 0; i < 45; ++i) script_value_set_index(a, i, i % 5 ? make_int(i) : make_undefined());
        check(a, c.what, "set by index");
    }
}

// An element added by its number makes the list, index, length and order that adding the
// member of its decimal name makes, whichever way the index holds it.
TEST(ScriptValues, ElementsAddedByNumberMatchTheirNamedTwins) {
    struct Case {
        const char* what;
        std::vector<int32_t> added;  // -1: the member "x" instead, -2: the first member removed
    };
    auto upto = [](int from, int to) {
        std::vector<int32_t> n;
        for (int i = from; i < to; ++i) n.push_back(i);
        return n;
    };
    auto joined = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The last two cases upset a run of consecutive indices. In one, 12 arrives before 0 and is
    // skipped when the run reaches it; in the other, the elements 0, 1 and then 2 are taken from
    // the front while the numbers go on.
    const Case cases[] = {
        {"in order", upto(0, 40)},
        {"after other names", joined({-1, -1, -1}, upto(0, 30))},
        {"a gap filled later", joined(joined(upto(0, 10), upto(20, 30)), upto(10, 20))},
        {"the next index met early", joined({12}, upto(0, 30))},
        {"removals between", joined(joined(upto(0, 12), {-2, -2, 12, -2}), upto(13, 30))},
    };
    for (const Case& c : cases) {
        ScriptHeap heap;
        ScriptValue* by_number = script_value_new(&heap);
        ScriptValue* by_name = script_value_new(&heap);
        for (ScriptValue* v : {by_number, by_name}) {
            script_value_ref(v);
            script_value_set_array(v);
        }
        for (size_t k = 0; k < c.added.size(); ++k) {
            const int32_t n = c.added[k];
            for (ScriptValue* v : {by_number, by_name}) {
                if (n == -2) {
                    script_value_remove_member(v, v->first_member);
                } else if (n == -1) {
                    script_value_add_member(v, "x", nullptr);
                } else if (!script_value_find_element(v, n)) {
                    const uint64_t serial = v->members_serial;
                    // The position k as value tells which addition an element came from, so
                    // comparing values below compares more than presence.
                    ScriptValue* element = script_value_new_int(&heap, static_cast<int32_t>(k));
                    if (v == by_number) script_value_add_element(v, n, element);
                    else script_value_add_member(v, std::to_string(n), element);
                    EXPECT_NE(v->members_serial, serial) << c.what << " " << k;
                }
            }
            ASSERT_EQ(script_value_array_length(by_number), script_value_array_length(by_name)) << c.what << " " << k;
            for (int32_t i = -1; i < 45; ++i) {
                const ScriptMember* a = script_value_find_element(by_number, i);
                const ScriptMember* b = script_value_find_element(by_name, i);
                // The two lists hold different member objects, so their pointers cannot be
                // compared: presence is checked first, then the values.
                ASSERT_EQ(!a, !b) << c.what << " " << k << " element " << i;
                if (a) {
                    ASSERT_EQ(a->value->int_value, b->value->int_value) << c.what << " " << k << " element " << i;
                }
            }
        }
        // Joins the names in list order, which also covers the "x" members that lookup by number
        // does not reach.
        std::string list_a, list_b;
        for (const ScriptMember* m = by_number->first_member; m; m = m->next) list_a += std::string(m->name) + ",";
        for (const ScriptMember* m = by_name->first_member; m; m = m->next) list_b += std::string(m->name) + ",";
        EXPECT_EQ(list_a, list_b) << c.what;
        // A renamed member meets an element of its new name: the one first in the list keeps the name.
        for (ScriptValue* v : {by_number, by_name}) script_member_set_index(v->first_member, 25);
        EXPECT_EQ(script_value_find_element(by_number, 25)->value->int_value,
                  script_value_find_element(by_name, 25)->value->int_value)
            << c.what;
        for (ScriptValue* v : {by_number, by_name}) script_value_unref(v);
        script_heap_free_all(&heap);
    }
}

// An interpreter heap keeps its values' and members' blocks itself: blocks given back are
// handed out again, members made with another heap's or a standalone value go back where they
// came from, and the heap's counts follow every value and name whatever block holds it.
TEST(ScriptValues, HeapBlocksAreReusedAndGivenBack) {
    ScriptHeap a, b;
    script_heap_start(&a);
    script_heap_start(&b);
    const std::string long_name = "a member name too long for a string's own buffer";
    // Enough elements for slabs of every size, the large mapped ones included.
    constexpr int32_t count = 40000;
    ScriptValue* list = script_value_new_from_text(&a, "", SCRIPT_TYPE_ARRAY);
    script_value_ref(list);
    auto element_text = [](int32_t i) { return "text of " + std::to_string(i); };
    // Elements are identified by name, not by position: rebuilt ones are appended at the end, so
    // the list is out of numeric order by the second call.
    auto check = [&](const char* stage) {
        int32_t seen = 0;
        for (ScriptMember* m = list->first_member; m; m = m->next, ++seen) {
            const int32_t i = script_member_index(m);
            ASSERT_EQ(m->name, std::to_string(i)) << stage;
            ASSERT_EQ(script_value_get_int(m->value), i) << stage;
            ScriptMember* inner = script_value_find_member(m->value, long_name);
            ASSERT_NE(inner, nullptr) << stage << ": " << i;
            ASSERT_EQ(inner->value->text, element_text(i)) << stage;
        }
        EXPECT_EQ(seen, script_value_member_count(list)) << stage;
    };
    size_t name_bytes = 0, text_bytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue* e = script_value_new_int(&a, i);
        // An int can carry members, so an element brings two values into the heap, itself and the
        // string below it.
        script_value_add_member(e, long_name, script_value_new_string(&a, element_text(i)));
        script_value_set_index(list, i, e);
        // Mirrors what the heap counts: the element's decimal name, the inner member's name and
        // the string's text. Short names count as well, even where a string object can hold them
        // without allocating.
        name_bytes += std::to_string(i).size() + long_name.size();
        text_bytes += element_text(i).size();
    }
    // The list, 40000 ints and 40000 strings make 80001.
    EXPECT_EQ(a.value_count, static_cast<size_t>(1 + 2 * count));
    EXPECT_EQ(a.text_bytes, name_bytes + text_bytes);
    check("built");
    // Every other element goes and comes back as a new value in blocks given back.
    for (int32_t i = 0; i < count; i += 2) script_value_set_index(list, i, nullptr);
    EXPECT_EQ(a.value_count, static_cast<size_t>(1 + count));
    for (int32_t i = 0; i < count; i += 2) {
        ScriptValue* e = script_value_new_int(&a, i);
        script_value_add_member(e, long_name, script_value_new_string(&a, element_text(i)));
        script_value_set_index(list, i, e);
    }
    EXPECT_EQ(a.value_count, static_cast<size_t>(1 + 2 * count));
    EXPECT_EQ(a.text_bytes, name_bytes + text_bytes);
    check("rebuilt");

    // Members whose values come from elsewhere: a standalone one in a's list, b's value in a
    // member then replaced by a's, and a member of a's value that then holds a standalone one.
    ScriptValue* mixed = script_value_new_from_text(&a, "", SCRIPT_TYPE_OBJECT);
    script_value_ref(mixed);
    script_value_add_member(mixed, "alone", script_value_new_string(nullptr, "standalone"));
    // The value counts in b although an object of a holds it. Replacing it releases its last
    // reference, and b drops back to 0 at once.
    ScriptMember* from_b = script_value_add_member(mixed, "from b", script_value_new_int(&b, 7));
    EXPECT_EQ(b.value_count, 1u);
    script_member_replace(from_b, script_value_new_int(&a, 8));
    EXPECT_EQ(b.value_count, 0u);
    // A member outside any list, which the test must destroy itself. By then it holds a standalone
    // value, so that value cannot tell where the member's own block belongs.
    ScriptMember* handle = script_member_new(long_name, script_value_new_int(&a, 9));
    script_member_replace(handle, script_value_new_int(nullptr, 10));
    script_member_destroy(handle);
    // Outlives list and mixed, but has to be destroyed before b is freed.
    ScriptMember* of_b = script_member_new("kept", script_value_new_int(&b, 11));
    EXPECT_EQ(script_value_get_int(script_value_find_member(mixed, "from b")->value), 8);
    EXPECT_EQ(script_value_find_member(mixed, "alone")->value->text, "standalone");

    // A cycle that counting alone never frees: the heap frees it, long texts and all.
    ScriptValue* x = script_value_new_from_text(&a, "", SCRIPT_TYPE_OBJECT);
    ScriptValue* y = script_value_new_string(&a, long_name + long_name);
    // x and y hold one another and nothing else refers to them, so neither count can reach 0. They
    // are the two values left in a once list and mixed are gone.
    script_value_add_member(x, long_name, y);
    script_value_add_member(y, long_name, x);
    script_value_unref(list);
    script_value_unref(mixed);
    EXPECT_EQ(a.value_count, 2u);
    script_member_destroy(of_b);
    script_heap_free_all(&a);
    script_heap_free_all(&b);
    EXPECT_EQ(a.value_count, 0u);
    EXPECT_EQ(a.text_bytes, 0u);
    EXPECT_EQ(b.value_count, 0u);
    // A heap freed is ready for values again.
    ScriptValue* again = script_value_new_string(&a, long_name);
    script_value_ref(again);
    EXPECT_EQ(again->text, long_name);
    script_value_unref(again);
    EXPECT_EQ(a.value_count, 0u);
    script_heap_free_all(&a);
}

#if defined(__SANITIZE_ADDRESS__)
// A block the heap keeps for reuse stays out of bounds to the address sanitizer until then.
TEST(ScriptValuesDeathTest, ReadingAFreedHeapValueIsCaught) {
    // The statement runs in a child process, because the sanitizer ends the process at the bad
    // read. The volatile target keeps the compiler from dropping that read.
    EXPECT_DEATH(
        {
            ScriptHeap heap;
            script_heap_start(&heap);
            ScriptValue* v = script_value_new_int(&heap, 5);
            script_value_ref(v);
            script_value_unref(v);
            volatile int32_t n = v->int_value;
            (void)n;
        },
        "use-after-poison");
}
#endif

TEST(ScriptValues, LongChainsAreFreedWithoutRecursion) {
    // No Val is used here: the head has no reference and is destroyed directly, and each further
    // object is held by the member of the one before it.
    ScriptValue* head = script_value_new_from_text(nullptr, "", SCRIPT_TYPE_OBJECT);
    ScriptValue* tail = head;
    for (int i = 0; i < 1000000; ++i) {
        ScriptValue* next = script_value_new_from_text(nullptr, "", SCRIPT_TYPE_OBJECT);
        script_value_add_member(tail, "next", next);
        tail = next;
    }
    script_value_destroy(head);  // a recursive release would overflow the stack here
}

TEST(ScriptOperators, Table) {
    // The Vals own the operands for the whole test. The table stores bare pointers and its rows
    // share operands, so an operation must leave them fit for the next row.
    Val i7 = make_int(7), im7 = make_int(-7), i2 = make_int(2), im2 = make_int(-2), i0 = make_int(0), i5 = make_int(5);
    // Integer results wrap at 32 bits: max + 1 gives -2147483648. min / -1 is a case of its own,
    // because plain int division would overflow there in C++; it yields min, with a remainder of
    // 0.
    Val i1 = make_int(1), i10 = make_int(10), max = make_int(INT32_MAX), min = make_int(INT32_MIN), im1 = make_int(-1);
    Val d25 = make_double(2.5), d10 = make_double(1.0), d15 = make_double(1.5), d55 = make_double(5.5), d0 = make_double(0);
    // NaN is neither equal to itself nor less than 0, so == and < give 0 and != gives 1.
    Val nan = make_double(std::nan(""));
    // When a number meets a string, + joins and comparisons go by text: 10 < "9" holds because '1'
    // sorts before '9', and 1.0 == "1" fails because the left side reads "1.000000".
    Val sa = make_string("a"), s1 = make_string("1"), s9 = make_string("9"), sx = make_string("x");
    Val sab = make_string("ab"), sabc = make_string("abc"), sabd = make_string("abd"), sB = make_string("B");
    // Null and undefined count as 0 beside a number, so null + 1 is 1, but are spelled out beside
    // a string, as in "xnull". Undefined + undefined remains undefined.
    Val null = make_null(), undef = make_undefined(), undef2 = make_undefined();
    // Object equality goes by identity, so two empty objects differ. With an array the order of
    // operands matters: "x" + arr takes the array's empty text and gives "x", while arr + "x" is
    // an error.
    Val obj = make_object(), obj2 = make_object(), arr = make_array();
    struct Case {
        ScriptValue* a;
        ScriptValue* b;
        int op;
        const char* want;
    };
    // Integer division truncates toward zero and the remainder takes the sign of the left operand:
    // -7 / 2 is -3 and 7 % -2 is 1. Dividing ints by 0 gives 0, while 1.0 / 0 gives inf because
    // one double makes the operation a double one. Typed equality also compares the types, so 1
    // and 1.0 differ there.
    const Case cases[] = {
        {i7, i2, '/', "INTEGER :3"},
        {im7, i2, '/', "INTEGER :-3"},
        {i7, im2, '%', "INTEGER :1"},
        {im7, i2, '%', "INTEGER :-1"},
        {i5, i0, '/', "INTEGER :0"},
        {i5, i0, '%', "INTEGER :0"},
        {min, im1, '/', "INTEGER :-2147483648"},
        {min, im1, '%', "INTEGER :0"},
        {min, im1, '*', "INTEGER :-2147483648"},
        {i1, d25, '+', "DOUBLE :3.500000"},
        {d10, i0, '/', "DOUBLE :inf"},
        {max, i1, '+', "INTEGER :-2147483648"},
        {min, i1, '-', "INTEGER :2147483647"},
        {i5, i2, '&', "INTEGER :0"},
        {i5, i2, '|', "INTEGER :7"},
        {i5, i1, '^', "INTEGER :4"},
        {null, i1, '+', "INTEGER :1"},
        {undef, i1, '+', "INTEGER :1"},
        {undef, i0, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {null, i0, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {null, undef, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {undef, undef2, '+', ":undefined"},
        {undef, undef2, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {undef, undef2, SCRIPT_TOKEN_NEQUAL, "INTEGER :0"},
        {sa, i1, '+', "STRING :a1"},
        {i1, sa, '+', "STRING :1a"},
        {d15, sx, '+', "STRING :1.500000x"},
        {sx, null, '+', "STRING :xnull"},
        {undef, sx, '+', "STRING :undefinedx"},
        {i1, s1, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {d10, s1, SCRIPT_TOKEN_EQUAL, "INTEGER :0"},
        {i10, s9, '<', "INTEGER :1"},
        {sab, sabc, '<', "INTEGER :1"},
        {sB, sa, '<', "INTEGER :1"},
        {sabc, sabd, '<', "INTEGER :1"},
        {sabd, sabc, SCRIPT_TOKEN_GEQUAL, "INTEGER :1"},
        {sx, arr, '+', "STRING :x"},
        {arr, sx, '+', "Operation '+' not supported on the Array datatype"},
        {obj, sx, '+', "Operation '+' not supported on the Object datatype"},
        {obj, obj2, SCRIPT_TOKEN_EQUAL, "INTEGER :0"},
        {obj, obj, SCRIPT_TOKEN_EQUAL, "INTEGER :1"},
        {obj, obj2, SCRIPT_TOKEN_NEQUAL, "INTEGER :1"},
        {i1, i1, SCRIPT_TOKEN_TYPEEQUAL, "INTEGER :1"},
        {i1, d10, SCRIPT_TOKEN_TYPEEQUAL, "INTEGER :0"},
        {s1, i1, SCRIPT_TOKEN_TYPEEQUAL, "INTEGER :0"},
        {null, null, SCRIPT_TOKEN_TYPEEQUAL, "INTEGER :1"},
        {undef, undef2, SCRIPT_TOKEN_TYPEEQUAL, "INTEGER :1"},
        {i1, d10, SCRIPT_TOKEN_NTYPEEQUAL, "INTEGER :1"},
        {d55, i2, '%', "Operation '%' not supported on the Double datatype"},
        {d55, i2, '&', "Operation '&' not supported on the Double datatype"},
        {i5, i2, SCRIPT_TOKEN_LSHIFT, "Operation << not supported on the Int datatype"},
        {sa, sx, '-', "Operation '-' not supported on the string datatype"},
        {nan, nan, SCRIPT_TOKEN_EQUAL, "INTEGER :0"},
        {nan, d0, '<', "INTEGER :0"},
        {nan, d0, SCRIPT_TOKEN_NEQUAL, "INTEGER :1"},
        {d0, d0, SCRIPT_TOKEN_LEQUAL, "INTEGER :1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(op(c.a, c.b, c.op), c.want) << script_value_to_string(c.a) << " " << script_token_text(c.op) << " "
                                              << script_value_to_string(c.b);
    }
}

TEST(ScriptTextForms, JsonLayout) {
    Val o = make_object();
    script_value_add_member(o, "a", script_value_new_int(nullptr, 1));
    script_value_add_member(o, "b", script_value_new_string(nullptr, "x"));
    EXPECT_EQ(json(o), "{ \n  \"a\" : 1,\n  \"b\" : \"x\"\n}");
    EXPECT_EQ(json(make_object()), "{ \n\n}");
    EXPECT_EQ(json(make_array()), "[\n\n]");

    Val a = make_array();
    script_value_add_member(a, "0", script_value_new_int(nullptr, 1));
    script_value_add_member(a, "1", script_value_new_int(nullptr, 2));
    EXPECT_EQ(json(a), "[\n1,\n2\n]");

    Val gap = make_array();
    script_value_add_member(gap, "3", script_value_new_double(nullptr, 0.5));
    // Missing elements are written as null up to the length: index 3 gives four entries.
    EXPECT_EQ(json(gap), "[\nnull,\nnull,\nnull,\n0.500000\n]");

    // Nested: members of an object element and a nested array's bracket carry the prefix.
    Val nested = make_object();
    ScriptValue* list = script_value_new_from_text(nullptr, "", SCRIPT_TYPE_ARRAY);
    ScriptValue* element = script_value_new_from_text(nullptr, "", SCRIPT_TYPE_OBJECT);
    script_value_add_member(element, "k", nullptr);
    script_value_add_member(list, "0", element);
    script_value_add_member(nested, "l", list);
    // The element's brace opens at the start of the line, its member is indented by six spaces,
    // its closing brace by four and the array's bracket by two. Closing lines follow the nesting
    // depth; the opening one does not.
    EXPECT_EQ(json(nested), "{ \n  \"l\" : [\n{ \n      \"k\" : undefined\n    }\n  ]\n}");

    Val big = make_array();
    script_value_add_member(big, "20000", script_value_new_int(nullptr, 1));
    // The length is 20001, but writing stops after 10000 elements, so the member at 20000 does not
    // appear.
    const std::string text = json(big);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 10000u + 1);  // "[", 10000 elements, "]"

    // The tab comes out in hex as \x09, while newline, return and bell have short forms. The byte
    // E9, above ASCII, is escaped as well; 7F passes through as it is.
    Val quoted = make_string("\"\\\t\n\r\a\xE9\x7f");
    EXPECT_EQ(script_value_parsable_text(quoted), "\"\\\"\\\\\\x09\\n\\r\\a\\xE9\x7f\"");

    // A value that holds itself is written once, then as its parsable text.
    Val self = make_object();
    script_value_add_member(self, "me", self);
    EXPECT_EQ(json(self), "{ \n  \"me\" : undefined\n}");
    // The member holds a reference to self, so without this the count would not reach 0 when the
    // Val goes.
    script_value_clear_members(self);
}

TEST(ScriptTextForms, ParsableTextFlagsAndTrace) {
    Val native(script_value_new_from_text(nullptr, "", SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE));
    script_value_add_member(native, "a", nullptr);
    script_value_add_member(native, "b", nullptr);
    // The parameters are the function's members in order of addition; nothing follows them for a
    // native function, which has no script body.
    EXPECT_EQ(script_value_parsable_text(native), "function (a,b) ");
    EXPECT_EQ(script_value_parsable_text(make_undefined()), "undefined");
    EXPECT_EQ(script_value_parsable_text(make_null()), "null");
    EXPECT_EQ(script_value_parsable_text(make_object()), "undefined");
    EXPECT_EQ(script_value_flags_text(native), "FUNCTION NATIVE ");
    EXPECT_EQ(script_value_flags_text(make_double(1.5)), "DOUBLE ");
    EXPECT_EQ(script_value_flags_text(make_object()), "OBJECT ");
    // Null has no name in the flags text, so a reader of that text cannot tell it from undefined.
    EXPECT_EQ(script_value_flags_text(make_null()), "");

    Val root = make_object();
    script_value_add_member(root, "a", script_value_new_int(nullptr, 1));
    script_value_add_member(root, "self", root);
    testing::internal::CaptureStdout();
    script_value_trace(root, "", "root");
    // Children are indented by one space. The member "self" gets its line, but root's members are
    // not listed again beneath it, which is what ends the trace on a cycle.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "'root' = '' OBJECT \n"
              " 'a' = '1' INTEGER \n"
              " 'self' = '' OBJECT \n");
    script_value_clear_members(root);
}

}  // namespace
