// Statements whose values travel as bound parameters, through the client
// library's prepared statements.

#include "db/Connection.h"

#include "db/Error.h"

#include <mysql.h>

#include <memory>
#include <utility>

namespace db {

namespace {

// Lets the unique_ptr close the statement on every way out of runBound(), exceptions included.
struct CloseStatement {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
using StatementHandle = std::unique_ptr<MYSQL_STMT, CloseStatement>;

// The values of a statement's "?" placeholders, bound as text: the server
// converts them as it would the same text in a statement.
class Parameters {
public:
    // The vectors get their final size before the loop, because each bind keeps the address of an
    // element of lengths_ and nulls_; growing them later would leave those addresses dangling.
    explicit Parameters(const std::vector<Cell>& values)
        : binds_(values.size())
        , lengths_(values.size())
        , nulls_(values.size())
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            MYSQL_BIND& bind = binds_[i];
            bind = MYSQL_BIND{};
            bind.buffer_type = MYSQL_TYPE_STRING;
            nulls_[i] = values[i].has_value() ? 0 : 1;
            bind.is_null = &nulls_[i];
            if (values[i]) {
                // The bytes are not copied, so the caller's values must live until the statement
                // has run. The cast is needed because MYSQL_BIND has one non-const pointer for
                // input and output; for a parameter the library only reads it.
                bind.buffer = const_cast<char*>(values[i]->constData());
                lengths_[i] = static_cast<unsigned long>(values[i]->size());
                bind.buffer_length = lengths_[i];
            }
            bind.length = &lengths_[i];
        }
    }
    bool empty() const { return binds_.empty(); }
    MYSQL_BIND* data() { return binds_.data(); }

private:
    std::vector<MYSQL_BIND> binds_;
    std::vector<unsigned long> lengths_;
    std::vector<my_bool> nulls_;
};

} // namespace

// Prepares, binds and executes, then hands the open statement to `use`, whose result it returns.
// The statement closes on return, so `use` must take out everything it needs.
template <typename Use>
auto Connection::runBound(const QString& statement, const std::vector<Cell>& parameters, Use use)
{
    requireAnswered();
    ensureConnected();
    StatementHandle handle(mysql_stmt_init(handle_.get()));
    if (!handle)
        fail(statement);
    const auto statementFailed = [&] {
        // The error is copied out first because its text belongs to the statement, which is closed
        // on the next line, before the session it runs on may be dropped.
        Error error(QString::fromUtf8(mysql_stmt_error(handle.get())), mysql_stmt_errno(handle.get()),
                    QString::fromLatin1(mysql_stmt_sqlstate(handle.get())), statement);
        handle.reset();
        if (sessionLost(error.code()))
            dropSession(error);
        throw error;
    };

    const QByteArray text = statement.toUtf8();
    if (mysql_stmt_prepare(handle.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        statementFailed();
    Parameters binds(parameters);
    if (!binds.empty() && mysql_stmt_bind_param(handle.get(), binds.data()) != 0)
        statementFailed();
    if (mysql_stmt_execute(handle.get()) != 0)
        statementFailed();
    return use(handle.get(), statementFailed);
}

Connection::Outcome Connection::executeBound(const QString& statement, const std::vector<Cell>& parameters)
{
    return runBound(statement, parameters, [](MYSQL_STMT* handle, const auto&) {
        return Outcome{mysql_stmt_affected_rows(handle), mysql_stmt_insert_id(handle)};
    });
}

ResultSet Connection::queryBound(const QString& statement, const std::vector<Cell>& parameters)
{
    return runBound(statement, parameters, [&](MYSQL_STMT* handle, const auto& statementFailed) {
        MYSQL_RES* metadata = mysql_stmt_result_metadata(handle);
        if (!metadata) {
            if (mysql_stmt_errno(handle) != 0)
                statementFailed();
            // No columns and no error means a statement such as an UPDATE. It has already run by
            // now, so this error does not mean that nothing changed.
            throw Error(QStringLiteral("O comando não retornou resultados"), 0, {}, statement);
        }
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> owner(metadata, &mysql_free_result);
        // Brings all the rows to the client, which leaves the connection free and lets a column be
        // fetched a second time.
        if (mysql_stmt_store_result(handle) != 0)
            statementFailed();

        // Every value comes as the text the server would write for it; one
        // longer than its buffer is fetched again whole.
        const std::size_t count = mysql_num_fields(metadata);
        std::vector<QByteArray> buffers(count, QByteArray(64, Qt::Uninitialized));
        std::vector<unsigned long> lengths(count);
        std::vector<my_bool> nulls(count);
        std::vector<my_bool> truncated(count);
        std::vector<MYSQL_BIND> binds(count);
        for (std::size_t i = 0; i < count; ++i) {
            binds[i] = MYSQL_BIND{};
            binds[i].buffer_type = MYSQL_TYPE_STRING;
            // The copies made above share one block of memory; the non-const data() detaches each,
            // so that every column writes to its own.
            binds[i].buffer = buffers[i].data();
            binds[i].buffer_length = static_cast<unsigned long>(buffers[i].size());
            binds[i].length = &lengths[i];
            binds[i].is_null = &nulls[i];
            binds[i].error = &truncated[i];
        }
        if (count > 0 && mysql_stmt_bind_result(handle, binds.data()) != 0)
            statementFailed();
        std::vector<Cell> values;
        for (;;) {
            const int fetched = mysql_stmt_fetch(handle);
            if (fetched == MYSQL_NO_DATA)
                break;
            // 1 is a failure. MYSQL_DATA_TRUNCATED passes through, since the lengths below deal
            // with values that were cut.
            if (fetched == 1)
                statementFailed();
            for (std::size_t i = 0; i < count; ++i) {
                if (nulls[i]) {
                    values.emplace_back();
                    continue;
                }
                // The length is that of the whole value even when it was cut. With 64-byte
                // buffers, 64 bytes still fit, as no terminator is needed, while a value of 200 is
                // fetched again into a buffer of 200.
                if (lengths[i] <= static_cast<unsigned long>(buffers[i].size())) {
                    // A copy, because the next fetch writes over the same buffer.
                    values.emplace_back(QByteArray(buffers[i].constData(), static_cast<qsizetype>(lengths[i])));
                    continue;
                }
                QByteArray whole(static_cast<qsizetype>(lengths[i]), Qt::Uninitialized);
                MYSQL_BIND again = MYSQL_BIND{};
                again.buffer_type = MYSQL_TYPE_STRING;
                again.buffer = whole.data();
                again.buffer_length = lengths[i];
                unsigned long length = 0;
                again.length = &length;
                if (mysql_stmt_fetch_column(handle, &again, static_cast<unsigned int>(i), 0) != 0)
                    statementFailed();
                values.emplace_back(std::move(whole));
            }
        }
        // Cells go row after row, NULLs included, so each row has exactly `count` of them. The
        // metadata passes to the ResultSet; until here `owner` would free it on an error.
        return ResultSet(owner.release(), std::move(values));
    });
}

} // namespace db
