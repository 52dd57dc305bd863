#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace generator {

using Value = std::optional<std::string>; // no value is NULL

// A string literal, escaped for MariaDB's default SQL mode.
std::string quoted(std::string_view text);
inline std::string quoted(const std::string& text)
{
    return quoted(std::string_view(text));
}
inline std::string quoted(const char* text)
{
    return quoted(std::string_view(text));
}
std::string quoted(const Value& value);
// 735 -> 7.35; no value is NULL.
std::string hundredths(std::optional<int> value);

// Multi-row INSERT statements of a few hundred rows each, which the
// command-line client loads many times faster than one row at a time. The
// last statement ends when the object goes, so one table's rows must be
// done before the next table's begin.
class Inserts {
public:
    // head: "INSERT INTO table (column, ...) VALUES"
    Inserts(std::ostream& out, std::string head, std::size_t rowsPerStatement = 500);
    ~Inserts();
    Inserts(const Inserts&) = delete;
    Inserts& operator=(const Inserts&) = delete;

    // One row; the values are SQL already (quoted text, numbers, NULL).
    void row(std::initializer_list<std::string_view> values);
    std::size_t rows() const { return rows_; }

private:
    std::ostream& out_;
    std::string head_;
    std::size_t perStatement_;
    std::size_t rows_ = 0;
};

} // namespace generator
