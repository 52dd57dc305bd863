/*
 * Turns values into SQL text and joins rows into INSERT statements on a stream. row() writes its
 * values unchanged, so text must go through quoted() first. The row count alone tells row() and
 * the destructor whether a statement is open.
 */
#include "Sql.h"

#include <cstdio>
#include <utility>

namespace generator {

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    for (const char c : text) {
        switch (c) {
        case '\'':
            result += "''";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\0':
            result += "\\0";
            break;
        default:
            result += c;
        }
    }
    result += '\'';
    return result;
}

std::string quoted(const Value& value)
{
    // A missing value becomes the bare word NULL, while an empty text becomes ''.
    return value ? quoted(*value) : "NULL";
}

std::string hundredths(std::optional<int> value)
{
    if (!value)
        return "NULL";
    char text[32];
    // Two digits after the point keep the zero: 705 gives 7.05.
    std::snprintf(text, sizeof text, "%d.%02d", *value / 100, *value % 100);
    return text;
}

Inserts::Inserts(std::ostream& out, std::string head, std::size_t rowsPerStatement)
    : out_(out)
    , head_(std::move(head))
    , perStatement_(rowsPerStatement)
{
}

Inserts::~Inserts()
{
    // A full last statement was already ended by row(), and with no rows nothing is written.
    if (rows_ % perStatement_ != 0)
        out_ << ";\n";
}

void Inserts::row(std::initializer_list<std::string_view> values)
{
    out_ << (rows_ % perStatement_ == 0 ? head_ + "\n (" : ",\n (");
    bool first = true;
    for (const std::string_view value : values) {
        if (!first)
            out_ << ',';
        out_ << value;
        first = false;
    }
    out_ << ')';
    if (++rows_ % perStatement_ == 0)
        out_ << ";\n";
}

} // namespace generator
