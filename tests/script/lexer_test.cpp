// Script lexer: token codes and texts, number and string forms, comments, positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_local.h"

namespace {

struct Token {
    int code;
    std::string text;
    bool operator==(const Token&) const = default;
};

std::vector<Token> tokens(std::string_view text) {
    std::vector<Token> out;
    ScriptLexerPtr lex = script_lex_create(text);
    for (int guard = 0; lex->token != SCRIPT_TOKEN_EOF && guard < 100; ++guard) {
        out.push_back({lex->token, std::string(lex->token_text)});
        script_lex_next(*lex);
    }
    return out;
}

std::string match_error(std::string_view text, int expected) {
    ScriptLexerPtr lex = script_lex_create(text);
    try {
        script_lex_match(*lex, expected);
    } catch (const CScriptException& e) {
        return e.text;
    }
    return "no error";
}

constexpr int ID = SCRIPT_TOKEN_ID, INT = SCRIPT_TOKEN_INT, FLOAT = SCRIPT_TOKEN_FLOAT, STRING = SCRIPT_TOKEN_STRING;

TEST(ScriptLexer, CutsTextIntoTokens) {
    struct Case {
        const char* text;
        std::vector<Token> want;
    };
    const Case cases[] = {
        {"0X1F", {{INT, "0"}, {ID, "X1F"}}},
        {"0x1F", {{INT, "0x1F"}}},
        {"00x5", {{INT, "00"}, {ID, "x5"}}},
        {"1e+5", {{FLOAT, "1e"}, {'+', ""}, {INT, "5"}}},
        {"1.5e-3", {{FLOAT, "1.5e-3"}}},
        {".5", {{'.', ""}, {INT, "5"}}},
        {"1.5.3", {{FLOAT, "1.5"}, {'.', ""}, {INT, "3"}}},
        {">>>=", {{SCRIPT_TOKEN_RSHIFTUNSIGNED, ""}, {'=', ""}}},
        {"a<<=b", {{ID, "a"}, {SCRIPT_TOKEN_LSHIFTEQUAL, ""}, {ID, "b"}}},
        {"a>>=b", {{ID, "a"}, {SCRIPT_TOKEN_RSHIFTEQUAL, ""}, {ID, "b"}}},
        {"=== !== == != <= >= && || ++ -- += -= &= |= ^=",
         {{SCRIPT_TOKEN_TYPEEQUAL, ""}, {SCRIPT_TOKEN_NTYPEEQUAL, ""}, {SCRIPT_TOKEN_EQUAL, ""},
          {SCRIPT_TOKEN_NEQUAL, ""}, {SCRIPT_TOKEN_LEQUAL, ""}, {SCRIPT_TOKEN_GEQUAL, ""},
          {SCRIPT_TOKEN_ANDAND, ""}, {SCRIPT_TOKEN_OROR, ""}, {SCRIPT_TOKEN_PLUSPLUS, ""},
          {SCRIPT_TOKEN_MINUSMINUS, ""}, {SCRIPT_TOKEN_PLUSEQUAL, ""}, {SCRIPT_TOKEN_MINUSEQUAL, ""},
          {SCRIPT_TOKEN_ANDEQUAL, ""}, {SCRIPT_TOKEN_OREQUAL, ""}, {SCRIPT_TOKEN_XOREQUAL, ""}}},
        {"/* a /* b */ c */", {{ID, "c"}, {'*', ""}, {'/', ""}}},
        {"a // rest\nb", {{ID, "a"}, {ID, "b"}}},
        {"if else do while for break continue function return var true false null undefined new If",
         {{280, "if"}, {281, "else"}, {282, "do"}, {283, "while"}, {284, "for"}, {285, "break"},
          {286, "continue"}, {287, "function"}, {288, "return"}, {289, "var"}, {290, "true"},
          {291, "false"}, {292, "null"}, {293, "undefined"}, {294, "new"}, {ID, "If"}}},
        {"\"a\\\"b\\tc\\nd\"", {{STRING, "a\"btc\nd"}}},
        {"'\\101\\x41'", {{STRING, "AA"}}},
        {"'\\a\\r\\t\\n\\'\\\\\\q'", {{STRING, "\a\r\t\n'\\q"}}},
        {"\"open", {{STRING, "open"}}},
        {"a\v\fb", {{ID, "a"}, {11, ""}, {12, ""}, {ID, "b"}}},
        {"\xE9", {{-23, ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.want) << c.text;
    // A NUL byte ends the script.
    EXPECT_EQ(tokens(std::string_view("a\0b", 3)), (std::vector<Token>{{ID, "a"}}));
}

TEST(ScriptLexer, TokenTexts) {
    EXPECT_EQ(script_token_text(0), "EOF");
    EXPECT_EQ(script_token_text(';'), "';'");
    EXPECT_EQ(script_token_text(127), "'\x7f'");
    EXPECT_EQ(script_token_text(11), "?[11]");
    EXPECT_EQ(script_token_text(-23), "?[-23]");
    EXPECT_EQ(script_token_text(ID), "ID");
    EXPECT_EQ(script_token_text(INT), "INT");
    EXPECT_EQ(script_token_text(FLOAT), "FLOAT");
    EXPECT_EQ(script_token_text(STRING), "STRING");
    EXPECT_EQ(script_token_text(SCRIPT_TOKEN_RSHIFTUNSIGNED), ">>>");
    EXPECT_EQ(script_token_text(SCRIPT_TOKEN_XOREQUAL), "^=");
    EXPECT_EQ(script_token_text(SCRIPT_TOKEN_NEW), "new");
    EXPECT_EQ(script_token_text(295), "?[295]");
}

TEST(ScriptLexer, MismatchNamesBothTokensAndThePosition) {
    EXPECT_EQ(match_error(";", ')'), "Got ';' expected ')' at (line: 1, col: 1)");
    EXPECT_EQ(match_error("\n\n   x", ';'), "Got ID expected ';' at (line: 3, col: 4)");
    EXPECT_EQ(match_error("", SCRIPT_TOKEN_ID), "Got EOF expected ID at (line: 1, col: 1)");
    EXPECT_EQ(match_error(";", ';'), "no error");
}

TEST(ScriptLexer, SubLexerReplaysItsRegionWithWholeScriptLines) {
    ScriptLexerPtr lex = script_lex_create("a\n(b + c) d");
    script_lex_next(*lex);  // at '('
    script_lex_next(*lex);
    const int32_t from = lex->token_start;  // b
    script_lex_next(*lex);
    script_lex_next(*lex);
    script_lex_next(*lex);  // past c, at ')'
    ScriptLexerPtr sub = script_lex_sub_lexer(*lex, from);
    std::vector<std::string> seen;
    for (; sub->token != SCRIPT_TOKEN_EOF; script_lex_next(*sub)) seen.push_back(script_token_text(sub->token));
    EXPECT_EQ(seen, (std::vector<std::string>{"ID", "'+'", "ID"}));
    EXPECT_EQ(script_lex_position(*sub, from), "(line: 2, col: 2)");
    EXPECT_EQ(script_lex_substring(*lex, from), "b + c");
}

}  // namespace
