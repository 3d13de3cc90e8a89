// Script lexer: tokens of a range of a text buffer, positions for error texts.
#include <algorithm>
#include <cstring>
#include <string>

#include "script/script_local.h"

namespace {

struct Keyword {
    std::string_view text;
    int token;
};
// The order must follow the token numbers from SCRIPT_TOKEN_IF to SCRIPT_TOKEN_NEW, since
// script_token_text indexes this table by token minus SCRIPT_TOKEN_IF. The count below catches a
// missing row but not a swapped one.
constexpr Keyword keywords[] = {
    {"if", SCRIPT_TOKEN_IF},         {"else", SCRIPT_TOKEN_ELSE},         {"do", SCRIPT_TOKEN_DO},
    {"while", SCRIPT_TOKEN_WHILE},   {"for", SCRIPT_TOKEN_FOR},           {"break", SCRIPT_TOKEN_BREAK},
    {"continue", SCRIPT_TOKEN_CONTINUE}, {"function", SCRIPT_TOKEN_FUNCTION}, {"return", SCRIPT_TOKEN_RETURN},
    {"var", SCRIPT_TOKEN_VAR},       {"true", SCRIPT_TOKEN_TRUE},         {"false", SCRIPT_TOKEN_FALSE},
    {"null", SCRIPT_TOKEN_NULL},     {"undefined", SCRIPT_TOKEN_UNDEFINED}, {"new", SCRIPT_TOKEN_NEW},
};
static_assert(sizeof keywords / sizeof keywords[0] == 15);

// Spellings of the operator tokens 260..279.
constexpr const char* operator_texts[] = {
    "==", "===", "!=", "!==", "<=", "<<", "<<=", ">=", ">>", ">>>",
    ">>=", "+=", "-=", "++", "--", "&=", "&&", "|=", "||", "^=",
};
static_assert(sizeof operator_texts / sizeof operator_texts[0] == SCRIPT_TOKEN_IF - SCRIPT_TOKEN_EQUAL);

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Moves the two-character window on by one. Past the end of the range it feeds zeros while
// read_pos keeps counting, so the offsets computed from read_pos stay consistent. The signed cast
// makes bytes above 127 negative: 0xC3 becomes -61, which is neither letter nor digit.
void step(ScriptLexer& lex) {
    lex.cur_char = lex.next_char;
    lex.next_char = lex.read_pos < lex.text_end ? static_cast<signed char>(lex.text[lex.read_pos]) : 0;
    ++lex.read_pos;
}

// Reads up to `count` characters of `digits` as a number in `base`; stops at the first that
// does not fit. The characters are taken from the text whatever they are.
int read_escape_number(const std::string& digits, int base) {
    int n = 0;
    for (char c : digits) {
        int d;
        if (is_digit(c)) d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // Rejects digits too large for the base: "19" in base 8 stops at the 9 and gives 1, while
        // "41" in base 16 gives 4 * 16 + 1 = 65.
        if (d >= base) break;
        n = n * base + d;
    }
    return n;
}

// Collects the spelling only; script_lex_read converts INT tokens afterwards. The token starts as
// INT and turns to FLOAT on a '.' or an exponent: "2.5e-3" switches at the '.' and stays FLOAT. A
// sign in front of a number is not part of it and arrives as a separate '-' token.
void read_number(ScriptLexer& lex) {
    lex.token = SCRIPT_TOKEN_INT;
    bool hex = false;
    if (lex.cur_char == '0') {
        lex.reading += lex.cur_char;
        step(lex);
        if (lex.cur_char == 'x') {
            hex = true;
            lex.reading += lex.cur_char;
            step(lex);
        }
    }
    while (is_digit(lex.cur_char) || (hex && is_hex(lex.cur_char))) {
        lex.reading += lex.cur_char;
        step(lex);
    }
    // Hex numbers have no fraction or exponent, so in "0x1F.a" the token ends before the '.'.
    if (hex) return;
    if (lex.cur_char == '.') {
        lex.token = SCRIPT_TOKEN_FLOAT;
        lex.reading += '.';
        step(lex);
        while (is_digit(lex.cur_char)) {
            lex.reading += lex.cur_char;
            step(lex);
        }
    }
    if (lex.cur_char == 'e' || lex.cur_char == 'E') {
        lex.token = SCRIPT_TOKEN_FLOAT;
        lex.reading += lex.cur_char;
        step(lex);
        if (lex.cur_char == '-') {
            lex.reading += '-';
            step(lex);
        }
        while (is_digit(lex.cur_char)) {
            lex.reading += lex.cur_char;
            step(lex);
        }
    }
}

// Knows a single named escape, \n; any other escaped character stands for itself, so \t gives the
// letter t here, unlike in single quotes.
void read_double_quoted(ScriptLexer& lex) {
    step(lex);
    while (lex.cur_char && lex.cur_char != '"') {
        if (lex.cur_char == '\\') {
            step(lex);
            // A backslash as the last character of the range must not append the zero that marks
            // the end.
            if (!lex.cur_char) break;
            lex.reading += lex.cur_char == 'n' ? '\n' : static_cast<char>(lex.cur_char);
        } else {
            lex.reading += lex.cur_char;
        }
        step(lex);
    }
    step(lex);
    lex.token = SCRIPT_TOKEN_STRING;
}

// The richer string form, with named, hex and octal escapes. Each case leaves cur_char on the last
// character it used, because the step at the bottom of the loop moves past it.
void read_single_quoted(ScriptLexer& lex) {
    step(lex);
    while (lex.cur_char && lex.cur_char != '\'') {
        if (lex.cur_char == '\\') {
            step(lex);
            switch (lex.cur_char) {
            case 'n': lex.reading += '\n'; break;
            case 'a': lex.reading += '\a'; break;
            case 'r': lex.reading += '\r'; break;
            case 't': lex.reading += '\t'; break;
            case 'x': {
                std::string digits;
                step(lex);
                digits += lex.cur_char;
                step(lex);
                digits += lex.cur_char;
                // \x takes exactly two characters: \x41 gives 65, the letter A.
                lex.reading += static_cast<char>(read_escape_number(digits, 16));
                break;
            }
            default:
                // An octal escape takes three characters, the first already known to be 0 to 7:
                // \101 gives 64 + 0 + 1 = 65.
                if (lex.cur_char >= '0' && lex.cur_char <= '7') {
                    std::string digits(1, lex.cur_char);
                    step(lex);
                    digits += lex.cur_char;
                    step(lex);
                    digits += lex.cur_char;
                    lex.reading += static_cast<char>(read_escape_number(digits, 8));
                } else {
                    lex.reading += lex.cur_char;  // backslash, quote and the rest as themselves
                }
            }
        } else {
            lex.reading += lex.cur_char;
        }
        step(lex);
    }
    step(lex);
    lex.token = SCRIPT_TOKEN_STRING;
}

// The two- and three-character operators, the '=' form tested before the doubled form.
void read_operator(ScriptLexer& lex) {
    const int first = lex.cur_char;
    // A character with no longer form is its own token number, which is why the parser can write
    // match(';') or compare tok() with '{'.
    lex.token = first;
    step(lex);
    auto take = [&lex](int token) {
        lex.token = token;
        step(lex);
    };
    // c is a snapshot of the second character. After a take the window has moved, so tests for a
    // third character must read lex.cur_char. For ">>=", c is the second '>', take sets RSHIFT,
    // and the '=' now in cur_char turns it into RSHIFTEQUAL.
    const int c = lex.cur_char;
    switch (first) {
    case '=':
        if (c == '=') {
            take(SCRIPT_TOKEN_EQUAL);
            if (lex.cur_char == '=') take(SCRIPT_TOKEN_TYPEEQUAL);
        }
        break;
    case '!':
        if (c == '=') {
            take(SCRIPT_TOKEN_NEQUAL);
            if (lex.cur_char == '=') take(SCRIPT_TOKEN_NTYPEEQUAL);
        }
        break;
    case '<':
        if (c == '=') {
            take(SCRIPT_TOKEN_LEQUAL);
        } else if (c == '<') {
            take(SCRIPT_TOKEN_LSHIFT);
            if (lex.cur_char == '=') take(SCRIPT_TOKEN_LSHIFTEQUAL);
        }
        break;
    case '>':
        if (c == '=') {
            take(SCRIPT_TOKEN_GEQUAL);
        } else if (c == '>') {
            take(SCRIPT_TOKEN_RSHIFT);
            if (lex.cur_char == '=') take(SCRIPT_TOKEN_RSHIFTEQUAL);
            else if (lex.cur_char == '>') take(SCRIPT_TOKEN_RSHIFTUNSIGNED);
        }
        break;
    case '+':
        if (c == '=') take(SCRIPT_TOKEN_PLUSEQUAL);
        else if (c == '+') take(SCRIPT_TOKEN_PLUSPLUS);
        break;
    case '-':
        if (c == '=') take(SCRIPT_TOKEN_MINUSEQUAL);
        else if (c == '-') take(SCRIPT_TOKEN_MINUSMINUS);
        break;
    case '&':
        if (c == '=') take(SCRIPT_TOKEN_ANDEQUAL);
        else if (c == '&') take(SCRIPT_TOKEN_ANDAND);
        break;
    case '|':
        if (c == '=') take(SCRIPT_TOKEN_OREQUAL);
        else if (c == '|') take(SCRIPT_TOKEN_OROR);
        break;
    case '^':
        if (c == '=') take(SCRIPT_TOKEN_XOREQUAL);
        break;
    default: break;
    }
}

}  // namespace

// Errors start without a loop position; note_loop_position fills it in if the exception passes
// through a replaying loop.
void script_throw(std::string text) { throw CScriptException{std::move(text), {}, false}; }

void script_native_error(std::string_view text) { script_throw(std::string(text)); }

// Gives the token names used in mismatch messages. Printable characters come out quoted, operators
// and keywords by table lookup, and anything else, such as a negative byte, as its number: -61
// becomes "?[-61]".
std::string script_token_text(int token) {
    if (token == SCRIPT_TOKEN_EOF) return "EOF";
    if (token >= 33 && token <= 127) return std::string("'") + static_cast<char>(token) + "'";
    if (token == SCRIPT_TOKEN_ID) return "ID";
    if (token == SCRIPT_TOKEN_INT) return "INT";
    if (token == SCRIPT_TOKEN_FLOAT) return "FLOAT";
    if (token == SCRIPT_TOKEN_STRING) return "STRING";
    if (token >= SCRIPT_TOKEN_EQUAL && token < SCRIPT_TOKEN_IF) return operator_texts[token - SCRIPT_TOKEN_EQUAL];
    if (token >= SCRIPT_TOKEN_IF && token <= SCRIPT_TOKEN_NEW) return std::string(keywords[token - SCRIPT_TOKEN_IF].text);
    return "?[" + std::to_string(token) + "]";
}

// Builds the root lexer, which owns a copy of the text up to the first zero byte, and the line
// table. Sub-lexers borrow both, so it has to outlive them. text points into owned, and a short
// string may sit inside the object itself, so the lexer is handled by pointer and must not be
// moved.
ScriptLexerPtr script_lex_create(std::string_view text) {
    auto lex = std::make_unique<ScriptLexer>();
    const size_t nul = text.find('\0');
    lex->owned.assign(text.substr(0, nul));
    // Checked before the size is narrowed to int32_t for text_end.
    if (lex->owned.size() > SCRIPT_MAX_TEXT) script_throw("Script longer than " + std::to_string(SCRIPT_MAX_TEXT) + " bytes");
    lex->text = lex->owned.c_str();
    lex->text_start = 0;
    lex->text_end = static_cast<int32_t>(lex->owned.size());
    lex->own_lines = std::make_unique<ScriptLines>();
    lex->lines = lex->own_lines.get();
    script_lex_reset(*lex);
    return lex;
}

// Covers the text from the given offset through the last character of the token before the
// parent's current one. prev_token_end is inclusive, hence the + 1. Callers must therefore create
// it before matching the token that follows the part. Text and line table are shared, so offsets
// and positions still refer to the whole script.
ScriptLexerPtr script_lex_sub_lexer(const ScriptLexer& parent, int32_t from) {
    auto lex = std::make_unique<ScriptLexer>();
    lex->text = parent.text;
    lex->lines = parent.lines;
    lex->text_start = from;
    lex->text_end = parent.prev_token_end + 1 < parent.text_end ? parent.prev_token_end + 1 : parent.text_end;
    script_lex_reset(*lex);
    return lex;
}

namespace {

// Reads the lexer's whole range from its start, token by token, as a live pass would.
ScriptTapeRef record(ScriptLexer& lex, std::unique_ptr<ScriptTape> tape) {
    // Without a tape the reset below takes the live path, so real characters are read rather than
    // an older recording.
    lex.tape.reset();
    lex.cur = nullptr;
    script_lex_reset(lex);
    for (;;) {
        // Each mark stores where its text begins in the joined texts, so the offset is taken
        // before appending. Operators have empty text: "i<3" joins to "i3", with i at 0, '<' at 1
        // with length 0, and 3 at 1. The end token is recorded too, before the loop stops.
        tape->marks.push_back({lex.token, lex.token_start, lex.token_end, static_cast<uint32_t>(tape->texts.size()),
                               static_cast<uint32_t>(lex.token_text.size()), lex.token_number, lex.token_hash,
                               nullptr, nullptr, 0, 0});
        tape->texts += lex.token_text;
        if (lex.token == SCRIPT_TOKEN_EOF) break;
        script_lex_next(lex);
    }
    return ScriptTapeRef(tape.release());
}

}  // namespace

void script_tape_free(ScriptTapeShare* tape) { delete static_cast<ScriptTape*>(tape); }

// Rewinds a loop part for another round. The first call records a tape if the range is short
// enough; longer ranges are read again from their characters each time.
void script_lex_replay(ScriptLexer& lex) {
    if (!lex.tape && lex.text_end - lex.text_start <= SCRIPT_MAX_TAPE_TEXT)
        lex.tape = record(lex, std::make_unique<ScriptTape>());
    script_lex_reset(lex);
}

// Points lex at the function's text through a tape kept with the function, so later calls need not
// read the characters again. On false, for text over the limit, lex has not been touched.
bool script_lex_body(ScriptLexer& lex, ScriptValue* function) {
    // A kept body stands for the text as it is: any change of the text drops it.
    if (!script_value_body(function)) {
        const std::string_view text = std::string_view(function->text).substr(0, function->text.find('\0'));
        if (text.size() > static_cast<size_t>(SCRIPT_MAX_TAPE_TEXT)) return false;
        auto tape = std::make_unique<ScriptTape>();
        tape->source.assign(text);
        ScriptLexer reader;
        // The reader works on the tape's own copy. Handing the tape over by pointer does not move
        // that string, so the address stays good.
        reader.text = tape->source.c_str();
        reader.text_end = static_cast<int32_t>(tape->source.size());
        script_value_rare(function).body = record(reader, std::move(tape));
    }
    lex.tape = function->rare->body;
    const ScriptTape* tape = script_lex_tape(lex);
    // Text and line table both live in the tape, so lex.tape must be set first and kept while lex
    // reads from them. Lines and columns count from the start of the function's text.
    lex.text = tape->source.c_str();
    lex.text_start = 0;
    lex.text_end = static_cast<int32_t>(tape->source.size());
    lex.lines = &tape->lines;
    script_lex_reset(lex);
    return true;
}

void script_lex_reset(ScriptLexer& lex) {
    // An error before a replayed part's first token is placed at the part's start.
    if (lex.tape) {
        lex.prev_token_end = lex.text_start;
        script_lex_load_mark(lex, 0);
        return;
    }
    lex.cur = nullptr;
    lex.read_pos = lex.text_start;
    lex.token_start = lex.token_end = lex.prev_token_end = lex.text_start;
    lex.token = 0;
    lex.reading.clear();
    // Two steps fill cur_char and next_char and leave read_pos at text_start + 2; the offsets in
    // script_lex_read rely on that distance.
    step(lex);
    step(lex);
    script_lex_next(lex);
}

// Reads one token from the characters. Blanks and comments may alternate, so each skipped comment
// restarts the loop. At the end of the range cur_char is 0, no reader is called, and token keeps
// the 0 set at the top.
void script_lex_read(ScriptLexer& lex) {
    for (;;) {
        lex.token = 0;
        lex.reading.clear();
        while (lex.cur_char == '\t' || lex.cur_char == '\n' || lex.cur_char == '\r' || lex.cur_char == ' ') step(lex);
        if (lex.cur_char == '/' && lex.next_char == '/') {
            while (lex.cur_char && lex.cur_char != '\n') step(lex);
            step(lex);
            continue;
        }
        if (lex.cur_char == '/' && lex.next_char == '*') {
            while (lex.cur_char && !(lex.cur_char == '*' && lex.next_char == '/')) step(lex);
            step(lex);
            step(lex);
            continue;
        }
        break;
    }
    // cur_char lies two behind read_pos. For "ab;" the a is seen with read_pos 2, so the start is
    // 0; after the word read_pos is 4, and token_end becomes 4 - 3 = 1, the inclusive index of b.
    lex.token_start = lex.read_pos - 2;
    const int c = lex.cur_char;
    if (is_letter(c)) {
        while (is_letter(lex.cur_char) || is_digit(lex.cur_char)) {
            lex.reading += lex.cur_char;
            step(lex);
        }
        lex.token = SCRIPT_TOKEN_ID;
        // The whole word is compared, after reading it to its end, so "iffy" stays an ID.
        for (const Keyword& k : keywords)
            if (lex.reading == k.text) lex.token = k.token;
    } else if (is_digit(c)) {
        read_number(lex);
    } else if (c == '"') {
        read_double_quoted(lex);
    } else if (c == '\'') {
        read_single_quoted(lex);
    } else if (c) {
        read_operator(lex);
    }
    // Must precede the update of token_end: sub-lexer ends, substrings and default error positions
    // all depend on the previous token's end.
    lex.prev_token_end = lex.token_end;
    lex.token_end = lex.read_pos - 3;
    lex.token_text = lex.reading;
    lex.token_hash = lex.token == SCRIPT_TOKEN_ID ? script_name_hash(lex.token_text) : 0;
    lex.token_number = lex.token == SCRIPT_TOKEN_INT ? script_parse_int(lex.token_text) : 0;
}

// Reports the start of the offending token, whereas a negative offset in script_lex_place stands
// for the end of the token before it.
void script_lex_mismatch(const ScriptLexer& lex, int expected) {
    script_throw("Got " + script_token_text(lex.token) + " expected " + script_token_text(expected) + " at " +
                 script_lex_position(lex, script_lex_token_start(lex)));
}

ScriptPlace script_lex_place(const ScriptLexer& lex, int32_t offset) {
    if (offset < 0) offset = lex.prev_token_end;
    const int32_t end = offset < lex.text_end ? offset : lex.text_end;
    int line = 1;
    int32_t line_start = 0;
    if (ScriptLines* lines = lex.lines) {
        // The newline list grows only as far as positions are asked for, so each character is
        // scanned once however many errors or calls need a place. The table is shared by lexers
        // over the same text, and scanning starts at 0, not at text_start.
        for (; lines->scanned < end; ++lines->scanned)
            if (lex.text[lines->scanned] == '\n') lines->breaks.push_back(lines->scanned);
        const auto before = std::lower_bound(lines->breaks.begin(), lines->breaks.end(), end);
        line += static_cast<int>(before - lines->breaks.begin());
        if (before != lines->breaks.begin()) line_start = before[-1] + 1;
    } else {
        for (int32_t i = 0; i < end; ++i) {
            if (lex.text[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
    }
    // Columns count from 1, a tab as one character.
    const int col = (end > line_start ? end - line_start : 0) + 1;
    return {line, col};
}

std::string script_place_text(ScriptPlace place) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "(line: %d, col: %d)", place.line, place.col);
    return buffer;
}

std::string script_lex_position(const ScriptLexer& lex, int32_t offset) {
    return script_place_text(script_lex_place(lex, offset));
}

// Uses the same end as script_lex_sub_lexer, the last character of the token before the current
// one. A negative start or an empty range gives an empty string.
std::string script_lex_substring(const ScriptLexer& lex, int32_t from) {
    const int32_t last = lex.prev_token_end + 1 < lex.text_end ? lex.prev_token_end + 1 : lex.text_end;
    if (from < 0 || last <= from) return {};
    return std::string(lex.text + from, lex.text + last);
}
