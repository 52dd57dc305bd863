/*
 * Asks the server, through information_schema and its system variables, what the layer must know
 * before it writes rows, and keeps the answers in memory. Facts about a table are cached under
 * "database.table". Facts about the server and the session come together from one SELECT in
 * askServer(), which the getters call while the member they test still means "not asked". Values
 * the callers cannot do without are read through requiredValue(), so a gap in the reply raises
 * instead of being remembered. forget() sets the cached members back and must run before another
 * session is used.
 */
#include "db/Schema.h"

#include "db/Connection.h"

namespace db {

// An absent auto-increment column or primary key is skipped, not given as an empty list. An
// auto-increment column that is also the primary key comes twice: {id}, {id}, then the unique
// indexes.
std::vector<QStringList> TableKeys::inOrder() const
{
    std::vector<QStringList> keys;
    for (const QStringList& key : {autoIncrement, primaryKey}) {
        if (!key.isEmpty())
            keys.push_back(key);
    }
    keys.insert(keys.end(), uniqueKeys.begin(), uniqueKeys.end());
    return keys;
}

// Caches the keys only once both replies have been read whole. The reference returned points into
// keys_: asking for another table may move the entries and forget() drops them, so a caller that
// needs the keys for longer must copy them.
const TableKeys& Schema::tableKeys(const QString& database, const QString& table)
{
    const QString cacheKey = database + QLatin1Char('.') + table;
    if (auto found = keys_.constFind(cacheKey); found != keys_.cend())
        return *found;

    // Reached only on a cache miss: known keys are given without touching the connection.
    connection_.ensureConnected();
    const QString schema = connection_.literal(database);
    const QString name = connection_.literal(table);
    // One arg() call fills all the places, so a percent sign in a database or table name is not
    // taken for a place still to fill.
    const auto where = [&](const QString& alias) {
        return QStringLiteral("%1TABLE_SCHEMA = %2 AND %1TABLE_NAME = %3").arg(alias, schema, name);
    };
    TableKeys keys;
    const QString aboutColumns = QStringLiteral("pelas colunas da tabela %1.%2").arg(database, table);
    const ResultSet columns = connection_.query(
        QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, EXTRA FROM information_schema.COLUMNS WHERE %1"
                       " ORDER BY ORDINAL_POSITION")
            .arg(where(QString())));
    // Floating-point values need not survive a trip through text, and
    // spatial values do not compare as text; every other column does.
    static const QStringList incomparable = {QStringLiteral("float"),        QStringLiteral("double"),
                                             QStringLiteral("geometry"),     QStringLiteral("point"),
                                             QStringLiteral("linestring"),   QStringLiteral("polygon"),
                                             QStringLiteral("multipoint"),   QStringLiteral("multilinestring"),
                                             QStringLiteral("multipolygon"), QStringLiteral("geometrycollection")};
    // DATA_TYPE is the bare name of the type ("int" for an INT(10) UNSIGNED), so comparing whole
    // names is enough.
    static const QStringList numericTypes = {QStringLiteral("tinyint"),   QStringLiteral("smallint"),
                                             QStringLiteral("mediumint"), QStringLiteral("int"),
                                             QStringLiteral("bigint"),    QStringLiteral("decimal"),
                                             QStringLiteral("float"),     QStringLiteral("double"),
                                             QStringLiteral("bit"),       QStringLiteral("year")};
    for (std::size_t row = 0; row < columns.rowCount(); ++row) {
        const QString column = QString::fromUtf8(requiredValue(columns, row, 0, aboutColumns));
        const QString type = QString::fromUtf8(requiredValue(columns, row, 1, aboutColumns)).toLower();
        // EXTRA may hold other words too, hence contains(). A table has at most one auto-increment
        // column, so the list is assigned, not appended to.
        if (requiredValue(columns, row, 2, aboutColumns).contains("auto_increment"))
            keys.autoIncrement = QStringList{column};
        if (!incomparable.contains(type))
            keys.comparable << column;
        if (numericTypes.contains(type))
            keys.numeric << column;
    }

    // The index's own NULLABLE, not a join with COLUMNS: the server cannot
    // narrow a join's second table to this one, and reads the definition of
    // every table in every database for it.
    const QString aboutIndexes = QStringLiteral("pelos índices únicos da tabela %1.%2").arg(database, table);
    // The loop below depends on this order: an index whose columns did not stand together would be
    // filed in pieces, and SEQ_IN_INDEX gives the order of the columns within the key.
    const ResultSet indexes = connection_.query(
        QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME, NULLABLE FROM information_schema.STATISTICS"
                       " WHERE NON_UNIQUE = 0 AND %1 ORDER BY INDEX_NAME = 'PRIMARY' DESC, INDEX_NAME, SEQ_IN_INDEX")
            .arg(where(QString())));
    QString currentIndex;
    QStringList indexColumns;
    bool nullable = false;
    // Files the index gathered so far; before the first row there is none, and the name is empty.
    // A unique index with a nullable column is left out: it accepts many rows with NULL there, so
    // it cannot single one out.
    const auto finishIndex = [&] {
        if (currentIndex.isEmpty())
            return;
        if (currentIndex == QLatin1String("PRIMARY"))
            keys.primaryKey = indexColumns;
        else if (!nullable)
            keys.uniqueKeys.push_back(indexColumns);
    };
    for (std::size_t row = 0; row < indexes.rowCount(); ++row) {
        const QString index = QString::fromUtf8(requiredValue(indexes, row, 0, aboutIndexes));
        // A new name closes the index before it. With the rows (PRIMARY, id), (uq, ano), (uq,
        // numero), the second files primaryKey {id}, and the call after the loop files {ano,
        // numero}.
        if (index != currentIndex) {
            finishIndex();
            currentIndex = index;
            indexColumns.clear();
            nullable = false;
        }
        indexColumns << QString::fromUtf8(requiredValue(indexes, row, 1, aboutIndexes));
        nullable = nullable || requiredValue(indexes, row, 2, aboutIndexes) == "YES";
    }
    // No later row closes the last index. Without any unique index this does nothing.
    finishIndex();
    return *keys_.insert(cacheKey, keys);
}

bool Schema::transactional(const QString& database, const QString& table)
{
    const QString cacheKey = database + QLatin1Char('.') + table;
    if (auto found = transactional_.constFind(cacheKey); found != transactional_.cend())
        return *found;
    const ResultSet result = connection_.query(
        QStringLiteral("SELECT e.TRANSACTIONS FROM information_schema.TABLES t"
                       " JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE"
                       " WHERE t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2")
            .arg(connection_.literal(database), connection_.literal(table)));
    // No row: a view, or an engine the server does not list.
    const QString question = QStringLiteral("se a tabela %1.%2 tem transações").arg(database, table);
    if (result.rowCount() > 1)
        throw unexpectedReply(question, QStringLiteral("veio %1 linhas, e não uma").arg(result.rowCount()));
    // The count is tested first, so no row gives false without a look at the value. A NULL in a
    // row that did come raises.
    const bool yes = result.rowCount() == 1 && requiredValue(result, 0, 0, question) == "YES";
    // A "no" is kept too: the lookup above asks whether an entry exists, not whether it is true.
    transactional_.insert(cacheKey, yes);
    return yes;
}

// 0 means not asked yet. askServer() refuses sizes below 1024, so no answer can be mistaken for
// it.
std::uint64_t Schema::maxAllowedPacket()
{
    if (maxAllowedPacket_ == 0)
        askServer();
    return maxAllowedPacket_;
}

// The reference is to the member that forget() blanks: to compare sessions across a reconnection,
// keep a copy.
const SessionIdentity& Schema::session()
{
    if (session_.id == 0)
        askServer();
    return session_;
}

bool Schema::insertReturning()
{
    // An optional, because false is an answer here and only the empty state means not asked.
    if (!insertReturning_)
        askServer();
    return *insertReturning_;
}

bool Schema::statementBinlog()
{
    // statementBinlog_ has no state for "not asked", so insertReturning_ is tested in its place:
    // the same reply sets both, and forget() clears both.
    if (!insertReturning_)
        askServer();
    return statementBinlog_;
}

void Schema::askServer()
{
    // One question for all of these, asked by every job that batches its
    // rows: a run without faults sends nothing more for them.
    const ResultSet result = connection_.query(
        QStringLiteral("select @@max_allowed_packet, connection_id(), concat_ws(':', @@hostname, @@port, @@server_id),"
                       " version(), @@log_bin, @@SESSION.binlog_format"));
    // Every job that batches rows sizes its statements by the first answer:
    // one that is missing or no server's would make them empty.
    const QString question = QStringLiteral("pelo servidor e pela sessão");
    const QByteArray packet = requiredValue(result, 0, 0, question);
    const QByteArray id = requiredValue(result, 0, 1, question);
    bool number = false;
    const std::uint64_t largest = packet.toULongLong(&number);
    constexpr std::uint64_t smallestAnyServerTakes = 1024;
    if (!number || largest < smallestAnyServerTakes) {
        throw unexpectedReply(question,
                              QStringLiteral("o tamanho máximo de um comando veio \"%1\", e nenhum servidor o tem"
                                             " abaixo de %2 bytes")
                                  .arg(QString::fromUtf8(packet))
                                  .arg(smallestAnyServerTakes));
    }
    // An id of 0 is refused below because session() reads it as not asked.
    session_.id = id.toULongLong(&number);
    if (!number || session_.id == 0)
        throw unexpectedReply(question, QStringLiteral("o número da sessão veio \"%1\"").arg(QString::fromUtf8(id)));
    // Stored only after the session's id has passed its check: with a bad id the size stays unset,
    // and the next call asks again.
    maxAllowedPacket_ = largest;
    session_.server = QString::fromUtf8(requiredValue(result, 0, 2, question));
    // "10.11.6-MariaDB-log", "8.0.36": MySQL has no INSERT ... RETURNING.
    const QString version = QString::fromUtf8(requiredValue(result, 0, 3, question));
    // "10.4.32-MariaDB" gives 10 and 4, too old; "11.0.2-MariaDB" passes on its major number
    // alone. A missing part reads as 0.
    const QStringList numbers = version.section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    const int major = numbers.value(0).toInt();
    const int minor = numbers.value(1).toInt();
    insertReturning_ = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
                    && (major > 10 || (major == 10 && minor >= 5));
    // A NULL in either value counts as "no" and does not raise, unlike the values above. The
    // format matters only while the log is on, so both must hold.
    statementBinlog_ = result.value(0, 4).value_or(QByteArrayView()).toByteArray() == "1"
                    && result.value(0, 5).value_or(QByteArrayView()).toByteArray().toUpper() == "STATEMENT";
}

// Each value set here is the one a getter tests for, so the next question goes to the server
// again. A member added to askServer() must be cleared here as well, or its answer would outlive
// the session.
void Schema::forget() noexcept
{
    session_ = {};
    keys_.clear();
    transactional_.clear();
    maxAllowedPacket_ = 0;
    insertReturning_.reset();
    statementBinlog_ = false;
}

} // namespace db
