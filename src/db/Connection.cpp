#include "db/Connection.h"

#include "db/Error.h"
#include "db/Options.h"
#include "db/Query.h"
#include "db/ServerList.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <utility>

namespace db {

namespace {

// The client library is set up once, before the first connection, and torn
// down when the program ends.
class ClientLibrary {
public:
    ClientLibrary()
    {
        if (mysql_library_init(0, nullptr, nullptr) != 0)
            throw Error(QStringLiteral("Não foi possível iniciar a biblioteca cliente do MySQL"));
    }
    ~ClientLibrary() { mysql_library_end(); }
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;
};

void useClientLibrary()
{
    static ClientLibrary library;
}

bool connectionLost(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED
        || code == 1927 /* connection killed */ || code == 4031 /* idle client disconnected */;
}

// "10.0.0.2:3307", "[::1]:3306": as the list writes it.
QString serverName(const ServerAddress& server)
{
    const QString host = server.host.isEmpty() ? QStringLiteral("localhost") : server.host;
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(host).arg(server.port);
    return QStringLiteral("%1:%2").arg(host).arg(server.port);
}

struct CloseSession {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
};
using Session = std::unique_ptr<MYSQL, CloseSession>;

// The fingerprint the server at `index` of a list of `count` must present;
// empty when none is pinned.
QByteArray fingerprintFor(const ConnectionSettings& settings, std::size_t index, std::size_t count)
{
    const QStringList pinned = settings.tlsFingerprint.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pinned.isEmpty())
        return {};
    if (pinned.size() == 1)
        return pinned.front().trimmed().toLatin1();
    if (static_cast<std::size_t>(pinned.size()) != count) {
        throw Error(QStringLiteral("tlsFingerprint tem %1 impressões digitais para %2 servidores: dê uma só, ou uma "
                                   "por servidor, na ordem da lista")
                        .arg(pinned.size())
                        .arg(count));
    }
    return pinned[static_cast<qsizetype>(index)].trimmed().toLatin1();
}

// A new session on one server of the list, with the settings' options.
Session openSession(const ConnectionSettings& settings, const ServerAddress& server, const QByteArray& fingerprint)
{
    if (settings.tls && !settings.tlsVerify && fingerprint.isEmpty()) {
        throw Error(QStringLiteral("TLS sem conferir o certificado (tlsVerify=não) precisa da impressão digital do "
                                   "certificado do servidor em tlsFingerprint: sem nenhuma das duas conferências, "
                                   "qualquer um no caminho se passaria pelo servidor"));
    }

    Session handle(mysql_init(nullptr));
    if (!handle)
        throw Error(QStringLiteral("Memória insuficiente para conectar ao banco de dados"));

    SessionOptions options(settings, fingerprint);
    setOptions(handle.get(), options.list());

    const QByteArray host = server.host.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    // Rows matched, not rows changed: writing a value a row already holds
    // still counts that row.
    if (!mysql_real_connect(handle.get(), host.constData(), user.constData(), password.constData(),
                            database.constData(), server.port, nullptr, CLIENT_FOUND_ROWS)) {
        throw Error(QString::fromUtf8(mysql_error(handle.get())), mysql_errno(handle.get()),
                    QString::fromLatin1(mysql_sqlstate(handle.get())));
    }
    // Never a session in plain text where one was asked for encrypted,
    // whatever the library let through.
    if (settings.tls && !mysql_get_ssl_cipher(handle.get()))
        throw Error(QStringLiteral("O servidor aceitou a conexão sem criptografia, e tls=sim a exige"));
    if (mysql_autocommit(handle.get(), 1) != 0) {
        throw Error(QString::fromUtf8(mysql_error(handle.get())), mysql_errno(handle.get()),
                    QString::fromLatin1(mysql_sqlstate(handle.get())));
    }
    return handle;
}

} // namespace

void Connection::CloseHandle::operator()(st_mysql* handle) const
{
    mysql_close(handle);
}

Connection::Connection(QString name)
    : name_(std::move(name))
    , schema_(*this)
{
    useClientLibrary();
}

Connection::~Connection()
{
    disconnect();
    for (Query* query : queries_)
        query->connection_ = nullptr;
}

void Connection::connect()
{
    disconnect();
    brokenTransaction_.reset();
    if (beforeConnect)
        beforeConnect();
    // Each server of the list in turn: a school whose cloud runs on several
    // machines keeps working while one of them is down. One that fails is
    // told with its address, and the next is tried; only when none takes us
    // does the connect fail, telling each one's error.
    try {
        openFirstServer();
    } catch (Error& error) {
        error.setTarget(QStringLiteral("Ao conectar: servidor %1, porta %2, banco %3, usuário %4.")
                            .arg(settings_.server.isEmpty() ? QStringLiteral("localhost") : settings_.server)
                            .arg(settings_.port)
                            .arg(settings_.database, settings_.user));
        throw;
    }
    if (afterConnect)
        afterConnect(*this);
}

void Connection::openFirstServer()
{
    const std::vector<ServerAddress> servers = serverList(settings_.server, settings_.port);
    std::vector<QByteArray> fingerprints;
    for (std::size_t i = 0; i < servers.size(); ++i)
        fingerprints.push_back(fingerprintFor(settings_, i, servers.size()));
    QStringList failures;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        try {
            handle_.reset(openSession(settings_, servers[i], fingerprints[i]).release());
            break;
        } catch (const Error& error) {
            if (servers.size() == 1)
                throw;
            failures << QStringLiteral("%1: %2").arg(serverName(servers[i]), error.message());
            if (i + 1 == servers.size()) {
                throw Error(QStringLiteral("Não foi possível conectar a nenhum dos servidores da lista:\n")
                                + failures.join(QLatin1Char('\n')),
                            error.code(), error.sqlState());
            }
        }
    }
}

void Connection::disconnect() noexcept
{
    if (!handle_)
        return;
    if (inTransaction_)
        brokenTransaction_ = Error(QStringLiteral("A conexão foi fechada no meio de uma transação"));
    for (Query* query : queries_)
        query->close();
    forgetSession();
}

void Connection::dropSession(const Error& loss) noexcept
{
    if (inTransaction_)
        brokenTransaction_ = loss;
    // The queries' results are gone with the session. A job walking one must
    // hear of it, not take the closed result for the end of its data.
    for (Query* query : queries_)
        query->closeLost(loss);
    forgetSession();
}

void Connection::forgetSession() noexcept
{
    handle_.reset();
    inTransaction_ = false;
    unanswered_.clear();
    schema_.forget();
}

void Connection::ensureConnected()
{
    if (brokenTransaction_)
        throw *brokenTransaction_;
    if (!handle_)
        connect();
}

void Connection::fail(const QString& statement)
{
    Error error(QString::fromUtf8(mysql_error(handle_.get())), mysql_errno(handle_.get()),
                QString::fromLatin1(mysql_sqlstate(handle_.get())), statement);
    // A session the server dropped is of no further use; the next call
    // connects afresh.
    if (connectionLost(error.code()))
        dropSession(error);
    throw error;
}

void Connection::requireAnswered() const
{
    if (!unanswered_.empty())
        throw Error(QStringLiteral("Um comando enviado antes ainda aguarda resposta"));
}

ResultSet Connection::query(const QString& statement)
{
    requireAnswered();
    ensureConnected();
    const QByteArray text = statement.toUtf8();
    if (mysql_real_query(handle_.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail(statement);
    return storeRows(statement);
}

ResultSet Connection::storeRows(const QString& statement)
{
    MYSQL_RES* stored = mysql_store_result(handle_.get());
    if (!stored) {
        // A session lost while its rows came in may have forgotten that
        // there were any: the error tells.
        if (mysql_errno(handle_.get()) != 0 || mysql_field_count(handle_.get()) != 0)
            fail(statement);
        throw Error(QStringLiteral("O comando não retornou resultados"), 0, {}, statement);
    }
    return ResultSet(stored);
}

std::uint64_t Connection::execute(const QString& statement)
{
    requireAnswered();
    ensureConnected();
    const QByteArray text = statement.toUtf8();
    if (mysql_real_query(handle_.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail(statement);
    if (dropRows(statement))
        return 0;
    return mysql_affected_rows(handle_.get());
}

bool Connection::dropRows(const QString& statement)
{
    if (mysql_field_count(handle_.get()) == 0)
        return false;
    // Rows nobody asked for: read and drop them so the session stays usable.
    MYSQL_RES* unwanted = mysql_store_result(handle_.get());
    if (!unwanted)
        fail(statement);
    mysql_free_result(unwanted);
    return true;
}

void Connection::send(const QString& statement)
{
    ensureConnected();
    const QByteArray text = statement.toUtf8();
    if (mysql_send_query(handle_.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail(statement);
    unanswered_.push_back(statement);
}

QString Connection::awaitAnswer()
{
    if (unanswered_.empty()) {
        // Gone with a session that closed meanwhile, if there were any.
        if (brokenTransaction_)
            throw *brokenTransaction_;
        throw Error(QStringLiteral("Nenhum comando enviado aguarda resposta"));
    }
    QString statement = unanswered_.front();
    unanswered_.pop_front();
    if (mysql_read_query_result(handle_.get()) != 0)
        fail(statement);
    return statement;
}

std::uint64_t Connection::finish()
{
    const QString statement = awaitAnswer();
    if (dropRows(statement))
        return 0;
    return mysql_affected_rows(handle_.get());
}

ResultSet Connection::receive()
{
    return storeRows(awaitAnswer());
}

bool Connection::sessionLost(unsigned code)
{
    return connectionLost(code);
}

QString Connection::escape(const QString& text)
{
    // Most values hold nothing to escape.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\'') || c == QLatin1Char('\\') || c == QLatin1Char('"') || c.unicode() == 0
            || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x1a;
    });
    if (plain && handle_)
        return text;
    ensureConnected();
    const QByteArray raw = text.toUtf8();
    QByteArray escaped(raw.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length = mysql_real_escape_string(handle_.get(), escaped.data(), raw.constData(),
                                                          static_cast<unsigned long>(raw.size()));
    escaped.truncate(static_cast<qsizetype>(length));
    return QString::fromUtf8(escaped);
}

QString Connection::literal(const QString& value)
{
    return db::literal(value, escaper());
}

QString Connection::literal(const std::optional<QString>& value)
{
    return db::literal(value, escaper());
}

Escape Connection::escaper()
{
    return [this](const QString& text) { return escape(text); };
}

void Connection::attach(Query* query)
{
    queries_.push_back(query);
}

void Connection::detach(Query* query)
{
    std::erase(queries_, query);
}

} // namespace db
