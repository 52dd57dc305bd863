// The run without a window, as a scheduler starts it: what it publishes,
// what it says, and how it fails.

#include "CicloFixture.h"
#include "ScriptPorEscola.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

using cyclefixture::HeadlessRun;

TEST_F(HeadlessRun, PublishesEverythingAndSaysSo)
{
    queueAnnouncement();
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(err, QString());
    EXPECT_EQ(unstamped, 0);
    EXPECT_EQ(out, configLine()
                       + QStringLiteral("Peraluz: execução automática do período letivo %1\n"
                                        "Gravando os IMEIs dos aparelhos nos alunos...\n"
                                        "  1 aparelho(s) verificado(s), 1 IMEI(s) gravado(s) em alunos\n"
                                        "Enviando os comunicados pendentes...\n"
                                        "  1 comunicado(s) enviado(s)\n"
                                        "  0 leitura(s) nova(s)\n"
                                        "Publicando as notas...\n"
                                        "  1 nota(s) publicada(s)\n"
                                        "Concluído.\n")
                             .arg(QDate::currentDate().year()));
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111"));

    // The slot holds the device already: nothing to write, and it says so.
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n  1 aparelho(s) verificado(s), 0 IMEI(s) gravado(s) em alunos\n")))
        << out.toStdString();
}

// sys.txt and banco.txt, where found, override peraluz.ini: the first line
// says which file named the school's server and database.
TEST_F(HeadlessRun, TheFirstLineSaysWhichFileNamedTheSchoolsDatabase)
{
    const db::ConnectionSettings local = dbs.localSettings();
    configure([](db::ConnectionSettings& spoilt, db::ConnectionSettings&) {
        spoilt.server = QStringLiteral("servidor-do-ini");
        spoilt.database = QStringLiteral("banco_do_ini");
    });
    const QString sys = QDir(peraluz.folder()).filePath(QStringLiteral("sys.txt"));
    const QString banco = QDir(peraluz.folder()).filePath(QStringLiteral("banco.txt"));
    for (const auto& [path, line] : {std::pair{sys, local.server}, std::pair{banco, local.database}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line.toUtf8() + "\n");
    }
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Configuração: %1; banco local: %2 (de %3) em %4 (de %5)\n")
                                   .arg(peraluz.configPath(), local.database, QDir::toNativeSeparators(banco),
                                        local.server, QDir::toNativeSeparators(sys))))
        << out.toStdString();
}

TEST_F(HeadlessRun, TheYearComesFromTheCommandLine)
{
    EXPECT_EQ(run({QStringLiteral("--ciclo"), QStringLiteral("--ano"), QStringLiteral("2019")}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.startsWith(configLine() + QStringLiteral("Peraluz: execução automática do período letivo 2019\n")))
        << out.toStdString();
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));

    // The same with "=", as most programs take their options.
    EXPECT_EQ(run({QStringLiteral("--ciclo"), QStringLiteral("--ano=2019"), QStringLiteral("--espera=5")}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.startsWith(configLine() + QStringLiteral("Peraluz: execução automática do período letivo 2019\n")))
        << out.toStdString();
}

// The run fails and says why on its error output, every line stamped: what
// went wrong, where it tried to go and as whom, and nothing a server or a
// password could use to forge or leak a line. The jobs before the failure
// stay done.
enum class Spoilt { Nothing, CloudPort, LocalPassword };

struct FailureCase {
    const char* name;
    bool announcement; // an announcement waits to go up
    const char* local; // statements for the school's database
    const char* cloud; // one statement for the cloud: a trigger that refuses
    Spoilt spoilt;
    int exitCode;
    // The error output's start, what it holds and what it must not: {cloud.server},
    // {cloud.database}, {cloud.user}, {cloud.password}, {local.server},
    // {local.port}, {local.database}, {local.user} and {config} stand for the
    // run's settings.
    const char* starts;
    std::vector<const char*> holds;
    std::vector<const char*> never;
    const char* progress;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeadlessRunFails : public HeadlessRun, public testing::WithParamInterface<FailureCase> {
protected:
    QString filled(const char* text) const
    {
        const db::ConnectionSettings local = dbs.localSettings();
        const db::ConnectionSettings cloud = dbs.cloudSettings();
        return QString::fromUtf8(text)
            .replace(QStringLiteral("{cloud.server}"), cloud.server)
            .replace(QStringLiteral("{cloud.database}"), cloud.database)
            .replace(QStringLiteral("{cloud.user}"), cloud.user)
            .replace(QStringLiteral("{cloud.password}"), cloud.password)
            .replace(QStringLiteral("{local.server}"), local.server)
            .replace(QStringLiteral("{local.port}"), QString::number(local.port))
            .replace(QStringLiteral("{local.database}"), local.database)
            .replace(QStringLiteral("{local.user}"), local.user)
            .replace(QStringLiteral("{config}"), peraluz.configPath());
    }
};

TEST_P(HeadlessRunFails, WithAnErrorThatSaysWhy)
{
    const FailureCase& c = GetParam();
    if (c.announcement)
        queueAnnouncement();
    if (*c.local)
        dbs.local(QString::fromUtf8(c.local));
    if (*c.cloud)
        dbs.cloudStatement(QString::fromUtf8(c.cloud));
    configure([&c](db::ConnectionSettings& local, db::ConnectionSettings& cloud) {
        if (c.spoilt == Spoilt::CloudPort)
            cloud.port = 1;
        if (c.spoilt == Spoilt::LocalPassword)
            local.password = QStringLiteral("errada");
    });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), c.exitCode) << err.toStdString();
    EXPECT_TRUE(err.startsWith(filled(c.starts))) << err.toStdString();
    for (const char* held : c.holds)
        EXPECT_TRUE(err.contains(filled(held))) << held << "\n" << err.toStdString();
    for (const char* never : c.never) {
        EXPECT_FALSE(err.contains(filled(never))) << never << "\n" << err.toStdString();
        EXPECT_FALSE(out.contains(filled(never))) << never << "\n" << out.toStdString();
    }
    EXPECT_EQ(unstamped, 0);
    EXPECT_EQ(progress(), QString::fromUtf8(c.progress));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HeadlessRunFails,
    testing::Values(
        FailureCase{"aMissingTableAfterTheJobsBeforeIt",
                    true,
                    "drop table cadparametos",
                    "",
                    Spoilt::Nothing,
                    1,
                    "Erro: Table '",
                    {},
                    {},
                    "0 notas, 1 comunicados, IMEIPai 351111"},
        // Where it tried to go, and as whom.
        FailureCase{
            "anUnreachableCloud",
            false,
            "",
            "",
            Spoilt::CloudPort,
            1,
            "Erro: Can't connect",
            {"\n  Ao conectar: servidor {cloud.server}, porta 1, banco {cloud.database}, usuário {cloud.user}.\n"},
            {"{cloud.password}"},
            "0 notas, 0 comunicados, IMEIPai -"},
        // A message of several lines: those after the first are indented, so
        // that nothing in a server's text can pass for a line of the run's own.
        FailureCase{"aMessageOfSeveralLines",
                    false,
                    "",
                    "create trigger recusa before insert on notas for each row"
                    " signal sqlstate 'HY000' set mysql_errno = 1142, message_text = 'recusado\nConcluído.'",
                    Spoilt::Nothing,
                    1,
                    "Erro: ",
                    {"recusado\n  Concluído."},
                    {"\nConcluído."},
                    "0 notas, 0 comunicados, IMEIPai 351111"},
        // What was tried, where each value came from, and the server's answer.
        FailureCase{"anUnreachableLocalDatabase",
                    false,
                    "",
                    "",
                    Spoilt::LocalPassword,
                    4,
                    "Atenção: Não foi possível conectar ao banco de dados.\n  Servidor {local.server} (de {config}), "
                    "porta {local.port}, banco {local.database} (de {config}), usuário {local.user} "
                    "(de {config}): Access denied",
                    {},
                    {"errada"},
                    "0 notas, 0 comunicados, IMEIPai -"},
        // A server's message is the server's to write: a carriage return or a
        // terminal's escape sequence in it would overwrite or forge lines of
        // the log and of the terminal. They come out as escapes, on a line of
        // their own. The server writes the escape and the bell as "\\001B"
        // and "\\0007" by itself; the carriage return it passes on as it is.
        FailureCase{"controlCharactersInAServersMessage",
                    false,
                    "",
                    "create trigger recusa before insert on notas for each row begin"
                    " declare m varchar(200) default concat('recusado', char(13), '2026-01-01 00:00:00 Concluído.',"
                    " char(27), '[2K', char(7));"
                    " signal sqlstate 'HY000' set mysql_errno = 1142, message_text = m; end",
                    Spoilt::Nothing,
                    1,
                    "Erro: ",
                    {"recusado\\x0D2026-01-01 00:00:00 Concluído."},
                    {"\r", "\x1b", "\x07"},
                    "0 notas, 0 comunicados, IMEIPai 351111"}),
    support::CaseName());

// A cloud on another machine reached without encryption is the school's
// choice (tls=não), and every run says so first.
TEST_F(HeadlessRun, APlainTextCloudElsewhereIsSaidOnTheFirstLine)
{
    configure([](db::ConnectionSettings&, db::ConnectionSettings& cloud) {
        cloud.server = QStringLiteral("192.0.2.1");
        cloud.tls = false;
    });
    run({QStringLiteral("--ciclo")});
    EXPECT_TRUE(out.startsWith(
        configLine().chopped(1)
        + QStringLiteral("; atenção: a conexão com a nuvem (192.0.2.1) não é criptografada (tls=não)\n")))
        << out.toStdString();
}

#ifndef Q_OS_WIN
// Under systemd the journal takes each line's priority from the line itself
// ("<3>"), so that journalctl -p err lists the errors. Only the stream that
// JOURNAL_STREAM names is the journal's: a run whose output systemd handed
// on and someone sent to a file writes plain lines there.
TEST_F(HeadlessRun, UnderSystemdEachLineCarriesItsPriority)
{
    configure([](db::ConnectionSettings&, db::ConnectionSettings& cloud) { cloud.port = 1; });
    const QString outPath = QDir(peraluz.folder()).filePath(QStringLiteral("saida.log"));
    const QString errPath = QDir(peraluz.folder()).filePath(QStringLiteral("erros.log"));
    const auto lines = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    for (const bool journalTakesErrors : {true, false}) {
        SCOPED_TRACE(journalTakesErrors ? "standard error to the journal" : "standard output to the journal");
        for (const QString& path : {outPath, errPath}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        struct stat journal {};
        ASSERT_EQ(stat(QFile::encodeName(journalTakesErrors ? errPath : outPath).constData(), &journal), 0);
        const QString named = QStringLiteral("%1:%2")
                                  .arg(static_cast<qulonglong>(journal.st_dev))
                                  .arg(static_cast<qulonglong>(journal.st_ino));
        peraluz.beforeStart = [&](QProcess& process) {
            QProcessEnvironment environment = process.processEnvironment();
            environment.insert(QStringLiteral("JOURNAL_STREAM"), named);
            process.setProcessEnvironment(environment);
            process.setStandardOutputFile(outPath);
            process.setStandardErrorFile(errPath);
        };
        EXPECT_EQ(run({QStringLiteral("--ciclo")}), 1);

        const QStringList errors = lines(errPath);
        const QStringList said = lines(outPath);
        ASSERT_FALSE(errors.isEmpty());
        ASSERT_FALSE(said.isEmpty());
        static const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
        for (const QString& line : journalTakesErrors ? errors : said) {
            EXPECT_TRUE(line.startsWith(journalTakesErrors ? QLatin1String("<3>") : QLatin1String("<6>")))
                << line.toStdString();
            EXPECT_TRUE(stamped.match(line.mid(3)).hasMatch()) << line.toStdString();
        }
        for (const QString& line : journalTakesErrors ? said : errors)
            EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    }
}
#endif

TEST_F(HeadlessRun, RefusedGradesFailTheRunAndAreCounted)
{
    dbs.local(
        QStringLiteral("insert into cadcliente (codcli, cliente, telmae) values (2, 'BIA', '91234-5678');"
                       "insert into cadmatricula (codcli, periodoletivo, codturma) values (2, %1, 1);"
                       "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (2, 1, 1, %1, 8);"
                       "update cadcliente set IMEIMae = '352222222' where codcli = 2")
            .arg(QDate::currentDate().year()));
    dbs.cloudStatement(QStringLiteral("create trigger recusa before insert on notas for each row"
                                      " begin if new.codcli = '2' then signal sqlstate '45000' set message_text ="
                                      " 'recusado'; end if; end"));
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 6);
    EXPECT_TRUE(out.endsWith(QStringLiteral("  1 nota(s) publicada(s)\n  1 nota(s) recusada(s) pela nuvem\n")))
        << out.toStdString();
    // Whose grade, which subject, and the cloud's reason; nothing else of
    // the student (the guardian's device, say) goes to the log.
    EXPECT_EQ(err, QStringLiteral("1 nota(s) recusada(s) pela nuvem:\n  BIA, MATEMÁTICA: recusado\n"));
    EXPECT_FALSE(err.contains(QStringLiteral("352222222")));
    EXPECT_EQ(unstamped, 0);
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select codcli from notas")), QStringList{QStringLiteral("1")});
}

// The counts in the output are of what reached the cloud, whatever stopped
// the run, and a publication that placed nothing does not say it did.
struct SaysCase {
    const char* name;
    const char* local; // besides the school of one student with one grade
    const char* cloud; // a statement for the cloud: a trigger that refuses
    const char* year; // for --ano, or empty
    int exitCode;
    const char* outEnd; // the output's last lines
    int schoolGrades; // the school's grades in the cloud afterwards
};

void PrintTo(const SaysCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeadlessRunSays : public HeadlessRun, public testing::WithParamInterface<SaysCase> {};

TEST_P(HeadlessRunSays, WhatHappened)
{
    const SaysCase& c = GetParam();
    // A grade of the school from an earlier run.
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('12345678000195', 'ANTIGA')"));
    if (*c.local)
        dbs.local(QString::fromUtf8(c.local));
    if (*c.cloud)
        dbs.cloudStatement(QString::fromUtf8(c.cloud));
    QStringList arguments{QStringLiteral("--ciclo")};
    if (*c.year)
        arguments << QStringLiteral("--ano") << QString::fromUtf8(c.year);
    EXPECT_EQ(run(arguments), c.exitCode) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.endsWith(QString::fromUtf8(c.outEnd))) << out.toStdString();
    EXPECT_EQ(unstamped, 0);
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from notas where cnpj = '12345678000195'")),
              QStringList{QString::number(c.schoolGrades)});
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HeadlessRunSays,
    testing::Values(
        SaysCase{
            "someAnnouncementsRefused",
            "insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado) values"
            " ('Aviso 1', 1, '351111', 'S', 'N'), ('Aviso 2', 1, '351111', 'S', 'N'),"
            " ('Aviso 3', 1, '351111', 'S', 'N')",
            "create trigger recusa before insert on cadcomunicado for each row begin"
            " if new.Comunicado = 'Aviso 2' then signal sqlstate '45000' set message_text = 'recusado'; end if; end",
            "", 1, "Enviando os comunicados pendentes...\n  1 comunicado(s) enviado(s)\n", 1},
        SaysCase{"everyGradeRefused", "",
                 "create trigger recusa before insert on notas for each row"
                 " signal sqlstate '45000' set message_text = 'recusado'",
                 "", 1,
                 "Publicando as notas...\n"
                 "  nenhuma nota foi publicada: a nuvem recusou todas as 1 nota(s) e ficou sem notas da escola\n",
                 0},
        SaysCase{"noGradesForTheYear", "", "", "2019", 0,
                 "Publicando as notas...\n"
                 "  nenhuma nota do período letivo 2019 no banco local; as da nuvem ficaram como estavam\n"
                 "Concluído.\n",
                 1}),
    support::CaseName());

TEST_F(HeadlessRun, SettingsThatCannotBeRightStopTheRunBeforeItStarts)
{
    queueAnnouncement();
    ASSERT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));
    QFile ini(peraluz.configPath());
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[local]\ntls=ture\n");
    ini.close();
    configured = true;
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 5);
    EXPECT_EQ(out, QString());
    EXPECT_TRUE(
        err.startsWith(QStringLiteral("Erro: Configuração inválida em %1:\n  linha ").arg(peraluz.configPath())))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("[local] tls=ture: não é sim nem não"))) << err.toStdString();
    EXPECT_EQ(unstamped, 0);
    EXPECT_EQ(progress(), QStringLiteral("0 notas, 0 comunicados, IMEIPai -"));

    // A file that PERALUZ_CONFIG names but is not there.
    ASSERT_TRUE(QFile::remove(peraluz.configPath()));
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 5);
    EXPECT_EQ(err, QStringLiteral("Erro: O arquivo de configuração %1, indicado em PERALUZ_CONFIG, não existe.\n")
                       .arg(peraluz.configPath()));
}

#ifndef Q_OS_WIN
// A cloud whose administrator gave each school a user of its own, as the
// cloud's optional script sets it up: the run works unchanged with that
// user, and the user writes no other school's rows.
TEST_F(HeadlessRun, ASchoolsOwnCloudUserPublishesAndWritesNoOtherSchoolsRows)
{
    const db::ConnectionSettings admin = dbs.cloudSettings();
    support::loadTheSchoolsScript(admin);
    if (testing::Test::HasFatalFailure())
        return;

    // Another school's grade and announcement, already in the cloud.
    const QStringList others = {QStringLiteral("99888777000166|OUTRA"), QStringLiteral("99.888.777/0001-66|Da outra")};
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('99888777000166', 'OUTRA');"
                             "insert into cadcomunicado (cnpj, Comunicado) values ('99.888.777/0001-66', 'Da outra')"));
    const auto othersLeft = [this] {
        return dbs.cloudRows(
            QStringLiteral("select cnpj, cliente from notas where cliente = 'OUTRA' union all "
                           "select cnpj, Comunicado from cadcomunicado where Comunicado = 'Da outra'"));
    };
    const db::ConnectionSettings school = dbs.cloudUserWithGrants({QStringLiteral("SELECT, DELETE ON cadaparelho"),
                                                                   QStringLiteral("SELECT, INSERT ON cadcomunicado"),
                                                                   QStringLiteral("SELECT, INSERT, DELETE ON notas")});
    dbs.cloud(QStringLiteral("insert into peraluz_escolas (usuario, cnpj) values ('%1', '12.345.678/0001-95')")
                  .arg(school.user));

    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado, cnpj)"
                             " values ('Aviso', 1, '351111', 'S', 'N', '12345678000195')"));
    configure([&school](db::ConnectionSettings&, db::ConnectionSettings& cloud) { cloud = school; });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cnpj, cliente from notas where cliente <> 'OUTRA'")),
              QStringList{QStringLiteral("12345678000195|ANA")});
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select cnpj from cadcomunicado where Comunicado = 'Aviso'")),
              QStringList{QStringLiteral("12345678000195")});
    EXPECT_EQ(othersLeft(), others);

    // What a leaked peraluz.ini would try.
    db::Connection leaked;
    leaked.settings() = school;
    for (const char* statement :
         {"insert into notas (cnpj, cliente) values ('99888777000166', 'FALSA')",
          "insert into notas (cnpj, cliente) values (NULL, 'FALSA')", "delete from notas where cnpj = 99888777000166",
          "delete from notas", "insert into cadcomunicado (cnpj, Comunicado) values ('99888777000166', 'Falso')",
          "delete from peraluz_escolas", "update peraluz_escolas set cnpj = '99888777000166'"}) {
        SCOPED_TRACE(statement);
        EXPECT_THROW(leaked.execute(QString::fromLatin1(statement)), db::Error);
    }
    EXPECT_EQ(othersLeft(), others);
    // Its own school's rows, with the CNPJ written in another way, it does.
    EXPECT_EQ(leaked.execute(QStringLiteral("insert into notas (cnpj, cliente) values ('012.345.678/0001-95', 'BIA')")),
              1u);
}
#endif

// Passwords are taken as written, blanks at the ends and all, and the
// servers accept them.
TEST_F(HeadlessRun, PasswordsWithSemicolonsQuotesAndBlanksConnect)
{
    queueAnnouncement();
    const QString password = QStringLiteral(" a;b,c\\d\"e=f#g ");
    QString quoted = password;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    struct Account {
        db::Connection& admin;
        QString name;
        ~Account() { admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name)); }
    };
    const Account local{dbs.admin(), dbs.localName()};
    const Account cloud{dbs.admin(), dbs.cloudName()};
    for (const Account* account : {&local, &cloud}) {
        dbs.admin().execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(account->name, quoted));
        dbs.admin().execute(QStringLiteral("GRANT ALL ON `%1`.* TO '%1'@'%'").arg(account->name));
    }
    configure([&](db::ConnectionSettings& localSettings, db::ConnectionSettings& cloudSettings) {
        localSettings.user = local.name;
        cloudSettings.user = cloud.name;
        localSettings.password = password;
        cloudSettings.password = password;
    });
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(progress(), QStringLiteral("1 notas, 1 comunicados, IMEIPai 351111"));
}

// The exit codes, one per way a run can end, listed alike in --help and in
// the operation guide (docs/OPERACAO.md).
QStringList exitCodes(const QString& text, const QString& heading = QStringLiteral("Códigos de saída:\n"))
{
    QStringList codes;
    const qsizetype start = text.indexOf(heading);
    if (start < 0)
        return codes;
    const QStringList lines = text.mid(start).split(QLatin1Char('\n'));
    static const QRegularExpression code(QStringLiteral("^\\s+(\\d+)\\s+(.*)$"));
    static const QRegularExpression more(QStringLiteral("^\\s+(\\S.*)$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = code.match(lines[i]);
        const QRegularExpressionMatch continued = more.match(lines[i]);
        if (match.hasMatch())
            codes << match.captured(1) + QLatin1Char(' ') + match.captured(2);
        else if (continued.hasMatch() && !codes.isEmpty())
            codes.last() += QLatin1Char(' ') + continued.captured(1); // a code's text on more lines
        else
            break;
    }
    return codes;
}

TEST_F(HeadlessRun, TheHelpAndTheDocsListTheSameExitCodes)
{
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    const QStringList help = exitCodes(out);
    QFile readme(QStringLiteral(PERALUZ_SOURCE_DIR "/docs/OPERACAO.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(exitCodes(QString::fromUtf8(readme.readAll())), help);
    for (qsizetype i = 0; i < help.size(); ++i)
        EXPECT_TRUE(help[i].startsWith(QString::number(i) + QLatin1Char(' '))) << help[i].toStdString();
    EXPECT_GE(help.size(), 9);

    // --saude answers monitoring tools in their own codes, listed apart.
    const QString ofTheCheck = QStringLiteral("Códigos de saída de --saude (os dos plugins de monitoramento, não os de "
                                              "cima):\n");
    const QStringList check = exitCodes(out, ofTheCheck);
    readme.seek(0);
    EXPECT_EQ(exitCodes(QString::fromUtf8(readme.readAll()), ofTheCheck), check);
    ASSERT_EQ(check.size(), 4);
    for (qsizetype i = 0; i < check.size(); ++i)
        EXPECT_TRUE(check[i].startsWith(QString::number(i) + QLatin1Char(' '))) << check[i].toStdString();
    EXPECT_TRUE(check[0].startsWith(QStringLiteral("0 OK")));
    EXPECT_TRUE(check[1].startsWith(QStringLiteral("1 WARNING")));
    EXPECT_TRUE(check[2].startsWith(QStringLiteral("2 CRITICAL")));
    EXPECT_TRUE(check[3].startsWith(QStringLiteral("3 UNKNOWN")));
}

TEST_F(HeadlessRun, BadArgumentsGetTheHelp)
{
    EXPECT_EQ(run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("Uso: peraluz --ciclo [--ano AAAA]")));
    EXPECT_EQ(run({QStringLiteral("--ciclo"), QStringLiteral("--ano"), QStringLiteral("dois mil")}), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("Uso: peraluz"))) << err.toStdString();
    EXPECT_EQ(run({QStringLiteral("--apagar-tudo")}), 2);
}

TEST_F(HeadlessRun, TheVersionIsTheProjects)
{
    EXPECT_EQ(run({QStringLiteral("--version")}), 0);
    EXPECT_EQ(out, QStringLiteral("Peraluz " PERALUZ_VERSION "\n"));
}

// The program's own tables that no run goes without: one dropped by hand (or
// lost to a restore of some tables) while the version row stays is made
// again by the next run, as a first run would make it.
class TabelaApagada : public HeadlessRun, public testing::WithParamInterface<const char*> {};

TEST_P(TabelaApagada, IsMadeAgainByTheNextRun)
{
    queueAnnouncement();
    ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    dbs.local(QStringLiteral("drop table %1").arg(QString::fromLatin1(GetParam())));
    dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado)"
                             " values ('Outro aviso', 1, '351111', 'S', 'N')"));

    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Necessarias, TabelaApagada, testing::Values("peraluz_trava", "peraluz_em_voo"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

} // namespace
