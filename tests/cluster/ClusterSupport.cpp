/*
 * Gives the cluster tests their connections, a cloud database of their own and generated school
 * data. Settings are read from environment variables on each call, and a missing one throws rather
 * than skipping the test. CloudOnCluster keeps one administrative connection per node, opened on
 * first use: the constructor creates the database and its tables through node 0, run() and rows()
 * select that database before working through the node asked for, and the destructor drops it
 * through the first node that lets it. loadSchool() writes to a school's local database, not to
 * the cluster.
 */
#include "ClusterSupport.h"

#include "db/Error.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace cluster {

namespace {

QString environment(const char* name)
{
    // Qt returns an empty string for an unset variable, so unset and empty end in the same error.
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string(name)
                                 + " is not set: run the cluster tests through scripts/lib/with-cluster");
    }
    return value;
}

QStringList listed(const char* name)
{
    const QStringList values = environment(name).split(QLatin1Char(','));
    // A list of any other length throws here, so at(n) in the callers is within range for nodes 0
    // to 2.
    if (values.size() != nodes)
        throw std::runtime_error(std::string(name) + " does not name three nodes");
    return values;
}

QString schema()
{
    QFile file(QStringLiteral(PERALUZ_TEST_SCHEMA_DIR "/cloud.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the cloud schema");
    return QString::fromUtf8(file.readAll());
}

// The schema's statements: separated by ";" at a line end, "--" comments left out.
QStringList statements(const QString& text)
{
    QStringList result;
    QString current;
    // Only a semicolon at the end of a line closes a statement; one in mid-line stays inside it.
    // For example "CREATE TABLE a (", "id int", ");" on three lines become one statement.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            // After trimming, the last character is the semicolon, and chopped(1) leaves it out.
            result << current.trimmed().chopped(1);
            current.clear();
        }
    }
    // A last statement without its semicolon still counts; blank lines at the end do not.
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

} // namespace

db::ConnectionSettings node(int n)
{
    // No database is named here, so these settings also serve for connecting before one exists;
    // on() adds the name.
    db::ConnectionSettings settings;
    settings.server = environment("PERALUZ_TEST_CLUSTER_HOST");
    settings.port = listed("PERALUZ_TEST_CLUSTER_PORTS").at(n).toUInt();
    settings.user = environment("PERALUZ_TEST_CLUSTER_USER");
    settings.password = environment("PERALUZ_TEST_CLUSTER_PASSWORD");
    settings.connectTimeout = 5;
    settings.readTimeout = 60;
    settings.writeTimeout = 60;
    return settings;
}

long long nodePid(int n)
{
    return listed("PERALUZ_TEST_CLUSTER_PIDS").at(n).toLongLong();
}

bool clusterSize(int size)
{
    // A steady clock keeps the 30-second bound unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool all = true;
        for (int n = 0; n < nodes; ++n) {
            // A new connection for each node on each pass, so a session broken by a stopped node
            // is never reused.
            db::Connection observer;
            observer.settings() = node(n);
            // Shorter than in node(), so that a node that is down uses up little of the bound.
            observer.settings().connectTimeout = 2;
            try {
                const QByteArray value =
                    observer
                        .query(QStringLiteral(
                            "select variable_value from"
                            " information_schema.GLOBAL_STATUS where variable_name = 'wsrep_cluster_size'"))
                        .value(0, 0)
                        ->toByteArray();
                if (value.toInt() != size)
                    all = false;
            } catch (const db::Error&) {
                // A node that is down has no say.
            }
        }
        if (all)
            return true;
        // Tested after a full pass: the nodes are asked at least once, and the call may last
        // somewhat longer than 30 seconds.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

CloudOnCluster::CloudOnCluster()
{
    // The process id separates test programs running at once, the counter the objects within one:
    // the first in process 4242 is pz_4242_1_nuvem.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("pz_%1_%2_nuvem").arg(QCoreApplication::applicationPid()).arg(++counter);
    for (int n = 0; n < nodes; ++n) {
        // Only the objects are made here; admin() connects when a node is first used, so a test
        // can run with a node it never touches being down.
        admins_.push_back(std::make_unique<db::Connection>(QStringLiteral("no%1").arg(n)));
        admins_.back()->settings() = node(n);
    }
    admin(0).execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name_));
    admin(0).execute(QStringLiteral("USE `%1`").arg(name_));
    for (const QString& statement : statements(schema()))
        admin(0).execute(statement);
}

CloudOnCluster::~CloudOnCluster()
{
    for (int n = 0; n < nodes; ++n) {
        // An exception leaving a destructor would end the program, so failures are caught here.
        // One successful drop is enough, since the cluster replicates it to the other nodes.
        try {
            admins_[static_cast<std::size_t>(n)]->connect();
            admins_[static_cast<std::size_t>(n)]->execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
            return;
        } catch (const std::exception&) {
            // That node is down: the next one drops it for the cluster.
        }
    }
}

db::ConnectionSettings CloudOnCluster::on(int n) const
{
    db::ConnectionSettings settings = node(n);
    settings.database = name_;
    return settings;
}

db::Connection& CloudOnCluster::admin(int n)
{
    // at() throws for a node number out of range, negative ones included, as they turn into huge
    // unsigned values.
    db::Connection& connection = *admins_.at(static_cast<std::size_t>(n));
    // The wait setting belongs to the session, so it has to be made again whenever the connection
    // is opened anew.
    if (!connection.connected()) {
        connection.connect();
        // Every statement of the test's own sees what the cluster committed
        // before it, whichever node committed it.
        connection.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 15"));
    }
    return connection;
}

void CloudOnCluster::run(int n, const QString& statements)
{
    // Repeated on each call, because this node's session may be new and have no database selected.
    admin(n).execute(QStringLiteral("USE `%1`").arg(name_));
    // Splits only where a semicolon is followed by a line break, so semicolons within a line stay
    // in their statement; a trailing break adds no empty one.
    for (const QString& statement : statements.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        admin(n).execute(statement);
}

QStringList CloudOnCluster::rows(int n, const QString& select)
{
    db::Connection& connection = admin(n);
    connection.execute(QStringLiteral("USE `%1`").arg(name_));
    const db::ResultSet result = connection.query(select);
    QStringList rows;
    for (std::size_t row = 0; row < result.rowCount(); ++row) {
        QStringList values;
        for (std::size_t column = 0; column < result.columns().size(); ++column) {
            // A row of ANA, NULL and 3 becomes "ANA|NULL|3", while an empty string leaves nothing
            // between the bars. A SELECT that finds nothing gives an empty list.
            const auto value = result.value(row, column);
            values << (value ? QString::fromUtf8(*value) : QStringLiteral("NULL"));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

QString cnpj(int school)
{
    return QStringLiteral("11%1000155").arg(school, 5, 10, QLatin1Char('0'));
}

void loadSchool(support::TestDatabases& dbs, int school, int students, int subjects)
{
    const QString digits = cnpj(school);
    const QString formatted = QStringLiteral("%1.%2.%3/%4-%5")
                                  .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4),
                                       digits.mid(12, 2));
    // The seq_1_to_N tables are MariaDB's generated sequences. Joining students with subjects
    // gives one grade per pair: 6 students and 3 subjects make 18 rows. Enrolment and grades use
    // the same 1 + seq mod 2 for the class, so they agree: student 1 is in class 2, student 2 in
    // class 1. The remainder by 101 over 10 keeps grades from 0 to 10: student 2, subject 3,
    // school 1 gives 14 + 9 + 1 = 24, so 2.4. Dates and school period use the current year, which
    // a test must ask for too.
    dbs.local(
        QStringLiteral(
            "insert into cadempresa (fantasia, cnpj) values ('ESCOLA %4', '%5');"
            "insert into cadparametos (DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
            " DtDigResultadoFinal, DtLimDigPremio) values ('%1-04-12', '%1-06-20', NULL, '%1-11-20', '%1-12-15', NULL);"
            "insert into cadturmas values (1, '1º ANO A', 'manhã', %1), (2, '2º ANO B', 'tarde', %1);"
            "insert into caddisciplina select seq, concat('DISCIPLINA ', seq), seq from seq_1_to_%3;"
            "insert into cadcliente (codcli, cliente, telmae, IMEIPai)"
            " select seq, concat('ALUNO ', seq, ' DA ESCOLA %4'), concat('9', lpad(seq, 4, '0'), '-', lpad(seq, 4, '0')),"
            " concat('35', lpad(seq, 6, '0')) from seq_1_to_%2;"
            "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) select seq, %1, 1 + seq mod 2, seq"
            " from seq_1_to_%2;"
            "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4, media, recuperacao, premio, situacao)"
            " select a.seq, d.seq, 1 + a.seq mod 2, %1, ((a.seq * 7 + d.seq * 3 + %4) mod 101) / 10, NULL, NULL, 9.5,"
            " ((a.seq * 3 + d.seq) mod 101) / 10, NULL, NULL, 'APROVADO' from seq_1_to_%2 a, seq_1_to_%3 d")
            .arg(QDate::currentDate().year())
            .arg(students)
            .arg(subjects)
            .arg(school)
            .arg(formatted));
}

} // namespace cluster
