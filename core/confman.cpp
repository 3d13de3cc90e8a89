// Record reader of the per-module list files.
#include "core/confman.h"

#include "core/text.h"

namespace {
// Walks a record's columns left to right. Each column starts where the previous one ended,
// so a quoted text with blanks inside does not shift the columns behind it.
struct ColumnCursor {
    std::string_view line;
    size_t pos = 0;  // start of the next column, npos when the line has no more

    // The next column, trimmed. With `quoted` a column that starts with '"' runs to the next
    // '"' (blanks included) and the character behind the closing quote counts as its separator.
    std::string take(bool quoted) {
        if (pos == std::string_view::npos || pos >= line.size()) {
            pos = std::string_view::npos;
            return {};
        }
        std::string column;
        if (quoted && line[pos] == '"') {
            const size_t close = line.find('"', pos + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            column.assign(line.substr(pos + 1, end - pos - 1));
            pos = (close == std::string_view::npos || close + 2 > line.size()) ? std::string_view::npos : close + 2;
        } else {
            const size_t blank = line.find(' ', pos);
            const size_t end = blank == std::string_view::npos ? line.size() : blank;
            column.assign(line.substr(pos, end - pos));
            pos = (blank == std::string_view::npos || blank + 1 >= line.size()) ? std::string_view::npos : blank + 1;
        }
        trim_lower(column);
        return column;
    }
};

template <typename T>
void store(const ConfmanDest& destination, T value) {
    if (T* const* target = std::get_if<T*>(&destination); target && *target) **target = value;
}

int32_t bounded(int32_t value, const ConfmanField& field) {
    if (field.min == field.max) return value;
    if (value < field.min) return field.min;
    if (value > field.max) return field.max;
    return value;
}

// Stores one column by its row's type; false stops the record.
bool apply_column(const ConfmanField& field, const std::string& column) {
    if (column.size() > static_cast<size_t>(CONFMAN_COLUMN_MAX)) return false;
    switch (field.type) {
    case CONFMAN_BYTE: {
        const int32_t b = decimal_value(column) & 0xff;
        if (b == 0 && column[0] != '0') return false;
        store<uint8_t>(field.destination, static_cast<uint8_t>(bounded(b, field)));
        return true;
    }
    case CONFMAN_INT: {
        const int32_t v = decimal_value(column);
        if (v == 0 && column[0] != '0') return false;
        store<int32_t>(field.destination, bounded(v, field));
        return true;
    }
    case CONFMAN_KEY: {
        if (column.size() != 1) return false;
        const char c = column[0];
        if (c >= 'a' && c <= 'z') store<char>(field.destination, static_cast<char>(c - 'a' + 'A'));
        else if (c >= 'A' && c <= 'Z') store<char>(field.destination, c);
        else return false;
        return true;
    }
    case CONFMAN_TEXT:
    case CONFMAN_WORD:
        if (field.text_limit <= 0 || column.size() >= static_cast<size_t>(field.text_limit)) return false;
        if (std::string* const* target = std::get_if<std::string*>(&field.destination); target && *target)
            **target = column;
        return true;
    default:  // CONFMAN_SKIP and codes 7 and above
        return true;
    }
}
}  // namespace

void confman_open_buffer(ConfmanDesc& desc) {
    text_reader_open_memory(desc.reader, desc.buffer);
    desc.records_read = 0;
}

int confman_parse_line(std::string_view line, ConfmanField* fields) {
    ColumnCursor cursor{line};
    std::string column = cursor.take(false);
    if (column.empty() || !fields) return 1;  // a blank line, or one starting with a blank
    for (const ConfmanField* field = fields; field->type != CONFMAN_END; ++field) {
        if (!apply_column(*field, column)) return 1;
        const ConfmanField& next = field[1];
        column = cursor.take(next.type == CONFMAN_TEXT || next.type == CONFMAN_END);
        if (column.empty()) return 1;
    }
    return 1;
}

int confman_read_line(ConfmanDesc& desc, ConfmanField* fields) {
    std::string line;
    if (!text_reader_read_line(desc.reader, line, CONFMAN_LINE_SIZE)) return 0;
    if (desc.records_read >= desc.max_records) return 0;
    if (!line.empty() && (line[0] == ';' || line[0] == '#')) {
        desc.reader.position = desc.reader.size;  // a comment ends the file for every later call too
        return 0;
    }
    ++desc.records_read;
    return confman_parse_line(line, fields);
}

void confman_close(ConfmanDesc& desc) {
    text_reader_close(desc.reader);
    std::vector<char>().swap(desc.buffer);
}
