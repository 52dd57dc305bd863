#include "TestDatabases.h"

#include "db/Error.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

QString environment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name)
                                 + " is not set: run the tests through scripts/test, which starts the test server");
    }
    return value;
}

QString schema(const QString& name)
{
    QFile file(QStringLiteral(PERALUZ_TEST_SCHEMA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read schema file " + file.fileName().toStdString());
    return QString::fromUtf8(file.readAll());
}

// Splits at semicolons outside quoted text, leaving "--" comments out.
QStringList splitStatements(const QString& statements)
{
    QStringList result;
    QString current;
    QChar quote;
    const auto finish = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            result << statement;
        current.clear();
    };
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QChar c = statements[i];
        if (quote.isNull() && c == QLatin1Char(';')) {
            finish();
            continue;
        }
        if (quote.isNull() && statements.mid(i, 3) == QLatin1String("-- ")) {
            while (i + 1 < statements.size() && statements[i + 1] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        current += c;
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                quote = c;
        } else if (c == QLatin1Char('\\') && i + 1 < statements.size()) {
            current += statements[++i];
        } else if (c == quote) {
            quote = QChar();
        }
    }
    finish();
    return result;
}

QString uniqueName(const char* role)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("pz_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(QLatin1String(role));
}

} // namespace

bool untilSessions(const QString& condition, bool present, std::chrono::milliseconds bound)
{
    db::Connection observer;
    observer.settings() = testServer();
    const QString count = QStringLiteral("select count(*) from information_schema.PROCESSLIST where ") + condition;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const bool found = observer.query(count).value(0, 0)->toByteArray() != "0";
        if (found == present)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

db::ConnectionSettings testServer()
{
    db::ConnectionSettings settings;
    settings.server = environment("PERALUZ_TEST_DB_HOST");
    settings.port = environment("PERALUZ_TEST_DB_PORT").toUInt();
    settings.user = environment("PERALUZ_TEST_DB_USER");
    settings.password = environment("PERALUZ_TEST_DB_PASSWORD");
    settings.connectTimeout = 10;
    settings.readTimeout = 60;
    settings.writeTimeout = 60;
    return settings;
}

TestDatabases::TestDatabases()
    : admin_(std::make_unique<db::Connection>(QStringLiteral("admin")))
    , local_(uniqueName("local"))
    , cloud_(uniqueName("cloud"))
{
    admin_->settings() = testServer();
    admin_->connect();
    for (const QString& name : {local_, cloud_})
        admin_->execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name));
    run(local_, schema(QStringLiteral("local.sql")));
    run(cloud_, schema(QStringLiteral("cloud.sql")));
}

TestDatabases::~TestDatabases()
{
    try {
        admin_->connect();
        for (const QString& name : {local_, cloud_})
            admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
        for (const QString& user : users_)
            admin_->execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(user));
    } catch (const std::exception&) {
        // A test that stopped the server leaves its databases to the
        // server's removal at the end of the run.
    }
}

db::ConnectionSettings TestDatabases::localSettings() const
{
    db::ConnectionSettings settings = testServer();
    settings.database = local_;
    return settings;
}

db::ConnectionSettings TestDatabases::cloudSettings() const
{
    db::ConnectionSettings settings = testServer();
    settings.database = cloud_;
    return settings;
}

db::ConnectionSettings TestDatabases::cloudUserWith(const QString& privileges)
{
    const QString user = uniqueName("user");
    admin_->ensureConnected();
    admin_->execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%1'").arg(user));
    users_ << user;
    admin_->execute(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%'").arg(privileges, cloud_, user));
    db::ConnectionSettings settings = cloudSettings();
    settings.user = user;
    settings.password = user;
    return settings;
}

void TestDatabases::local(const QString& statements)
{
    run(local_, statements);
}

void TestDatabases::localStatement(const QString& statement)
{
    admin_->ensureConnected();
    admin_->execute(QStringLiteral("USE `%1`").arg(local_));
    admin_->execute(statement);
}

void TestDatabases::cloudStatement(const QString& statement)
{
    admin_->ensureConnected();
    admin_->execute(QStringLiteral("USE `%1`").arg(cloud_));
    admin_->execute(statement);
}

void TestDatabases::cloud(const QString& statements)
{
    run(cloud_, statements);
}

QStringList TestDatabases::localRows(const QString& select)
{
    return rows(local_, select);
}

QStringList TestDatabases::cloudRows(const QString& select)
{
    return rows(cloud_, select);
}

void TestDatabases::run(const QString& database, const QString& statements)
{
    admin_->ensureConnected();
    admin_->execute(QStringLiteral("USE `%1`").arg(database));
    for (const QString& statement : splitStatements(statements))
        admin_->execute(statement);
}

QStringList TestDatabases::rows(const QString& database, const QString& select)
{
    admin_->ensureConnected();
    admin_->execute(QStringLiteral("USE `%1`").arg(database));
    const db::ResultSet result = admin_->query(select);
    QStringList rows;
    for (std::size_t row = 0; row < result.rowCount(); ++row) {
        QStringList values;
        for (std::size_t column = 0; column < result.columns().size(); ++column) {
            const auto value = result.value(row, column);
            values << (value ? QString::fromUtf8(*value) : QStringLiteral("NULL"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace support
