// The cloud's optional script that gives each school a user of its own: who
// writes which school's rows in `notas` and `cadcomunicado`, as the server
// decides it with the script loaded.

#include "ScriptPorEscola.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// How a user is listed in the script's tables.
enum class Lista { Nenhuma, Escola, QualquerEscola };

// One row of the table below: a user is created, listed or not, and runs a single statement. The
// login name and the listed name are separate fields so that a case can list a name that is close
// to the login but not equal to it.
struct WriteCase {
    const char* name;
    // The user's name after the test's own prefix ("%1" is the prefix).
    const char* user;
    // Picks the table that receives `listed`; with Nenhuma no row is inserted and `listed` goes
    // unused.
    Lista lista;
    // The name the lists give it, when listed ("%1" is the prefix).
    const char* listed;
    // A statement on the cloud's tables; school A is 12.345.678/0001-95,
    // school B 99.888.777/0001-66.
    const char* statement;
    // What the server says, empty when it writes.
    const char* refusal;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the struct's raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Compared whole with the error's message, accents included, so any rewording of the script's
// refusals has to be repeated here.
const char* const notListed = "Este usuário não está em peraluz_escolas nem em peraluz_qualquer_escola";
const char* const otherSchool = "Este usuário só grava as linhas do CNPJ da sua escola";

// Each case gets its own databases with the script loaded and one row per school in both tables.
// Test bodies call schoolUser() to create the login they write with, and the destructor drops it.
class UsuarioPorEscola : public testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override
    {
        support::loadTheSchoolsScript(dbs.cloudSettings());
        // The two tables spell the CNPJ differently, bare digits in `notas` and punctuated in
        // `cadcomunicado`, while the listing is punctuated. The cases therefore need the same
        // school to be recognised across spellings.
        dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('12345678000195', 'DA A'),"
                                 " ('99888777000166', 'DA B');"
                                 "insert into cadcomunicado (cnpj, Comunicado) values ('12.345.678/0001-95', 'Da A'),"
                                 " ('99.888.777/0001-66', 'Da B')"));
    }

    // Accounts belong to the server and not to a database, so they have to be dropped one by one.
    // This body runs before the members are destroyed, which is why `dbs` can still be used here.
    ~UsuarioPorEscola() override
    {
        for (const QString& user : users_)
            dbs.admin().execute(QStringLiteral("DROP USER IF EXISTS %1@'%'").arg(dbs.admin().literal(user)));
    }

    // A user of the cloud with a school's rights, as the script's comments
    // give them, listed as asked.
    db::ConnectionSettings schoolUser(const QString& name, Lista lista, const QString& listed)
    {
        db::Connection& admin = dbs.admin();
        const QString account = admin.literal(name) + QStringLiteral("@'%'");
        admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'senha'").arg(account));
        // Recorded as soon as the account exists, so a grant or a listing that throws afterwards
        // still leaves it to the destructor.
        users_ << name;
        // The rights on `notas` and `cadcomunicado` cover every school's rows, so a refused write
        // in these cases comes from the script's rules and not from a missing privilege.
        for (const char* grant :
             {"SELECT, DELETE ON `%1`.cadaparelho", "SELECT, INSERT, UPDATE, DELETE ON `%1`.cadcomunicado",
              "SELECT, INSERT, UPDATE, DELETE ON `%1`.notas"}) {
            // The inner arg() puts the database's name into the grant first; the outer one fills
            // both places in a single pass, so the % in the account's host is left alone.
            admin.execute(
                QStringLiteral("GRANT %1 TO %2").arg(QString::fromLatin1(grant).arg(dbs.cloudName()), account));
        }
        // A listed school user is always school A's, which makes every row of school B another
        // school's row in the cases.
        if (lista == Lista::Escola) {
            dbs.cloud(QStringLiteral("insert into peraluz_escolas (usuario, cnpj) values (%1, '12.345.678/0001-95')")
                          .arg(admin.literal(listed)));
        } else if (lista == Lista::QualquerEscola) {
            dbs.cloud(
                QStringLiteral("insert into peraluz_qualquer_escola (usuario) values (%1)").arg(admin.literal(listed)));
        }
        // A copy of the cloud's settings with only the login replaced, so the user reaches the
        // same server and database as the script.
        db::ConnectionSettings settings = dbs.cloudSettings();
        settings.user = name;
        settings.password = QStringLiteral("senha");
        return settings;
    }

    support::TestDatabases dbs;

private:
    QStringList users_;
};

TEST_P(UsuarioPorEscola, WritesOnlyWhatItsListingAllows)
{
    const WriteCase& c = GetParam();
    // Unique on the server, as the databases' names are.
    const QString prefix = dbs.cloudName();
    db::Connection user;
    user.settings() = schoolUser(QString::fromUtf8(c.user).arg(prefix), c.lista,
                                 QString::fromUtf8(c.listed).arg(prefix));
    // One line per table, with the rows sorted inside group_concat so that equal contents give
    // equal text. `notas` starts as "12345678000195DA A,99888777000166DA B".
    const QString before = dbs.cloudRows(QStringLiteral("select group_concat(cnpj, cliente order by cnpj, cliente)"
                                                        " from notas union all select group_concat(cnpj, Comunicado"
                                                        " order by cnpj, Comunicado) from cadcomunicado"))
                               .join(QLatin1Char('|'));
    try {
        user.execute(QString::fromUtf8(c.statement));
        // Reached only when the statement did not throw, so a case that expects a refusal fails
        // here.
        EXPECT_STREQ(c.refusal, "") << "the server wrote it";
    } catch (const db::Error& error) {
        // A case that expects a write has an empty refusal, so an unexpected error fails here and
        // shows the statement.
        EXPECT_EQ(error.message(), QString::fromUtf8(c.refusal)) << error.statement().toStdString();
        // A refusal must also leave the rows untouched: "delete from notas" by an unlisted user
        // has to keep both grades.
        const QString after = dbs.cloudRows(QStringLiteral("select group_concat(cnpj, cliente order by cnpj, cliente)"
                                                           " from notas union all select group_concat(cnpj,"
                                                           " Comunicado order by cnpj, Comunicado) from cadcomunicado"))
                                  .join(QLatin1Char('|'));
        EXPECT_EQ(after, before);
    }
}

// With the prefix p, nameWithAtIsNotTheNameBeforeIt logs in as p_a@x while p_a is listed. A lookup
// that cut the name at its first @ would take the user for school A's and let the row in.
INSTANTIATE_TEST_SUITE_P(
    Users, UsuarioPorEscola,
    testing::Values(WriteCase{"schoolWritesItsOwnGrade", "%1_a", Lista::Escola, "%1_a",
                              "insert into notas (cnpj, cliente) values ('012.345.678/0001-95', 'BIA')", ""},
                    WriteCase{"schoolWritesNoOtherSchoolsGrade", "%1_a", Lista::Escola, "%1_a",
                              "insert into notas (cnpj, cliente) values ('99888777000166', 'FALSA')", otherSchool},
                    WriteCase{"schoolDeletesNoOtherSchoolsAnnouncement", "%1_a", Lista::Escola, "%1_a",
                              "delete from cadcomunicado where Comunicado = 'Da B'", otherSchool},
                    WriteCase{"unlistedWritesNoGrade", "%1_n", Lista::Nenhuma, "",
                              "insert into notas (cnpj, cliente) values ('99888777000166', 'FALSA')", notListed},
                    WriteCase{"unlistedDeletesNoGrade", "%1_n", Lista::Nenhuma, "", "delete from notas", notListed},
                    WriteCase{"unlistedChangesNoAnnouncement", "%1_n", Lista::Nenhuma, "",
                              "update cadcomunicado set Comunicado = 'Falso'", notListed},
                    WriteCase{"unlistedQueuesNoAnnouncement", "%1_n", Lista::Nenhuma, "",
                              "insert into cadcomunicado (cnpj, Comunicado) values ('12345678000195', 'Falso')",
                              notListed},
                    WriteCase{"anySchoolUserMarksAnotherSchoolsReading", "%1_app", Lista::QualquerEscola, "%1_app",
                              "update cadcomunicado set DtLido = current_date where Comunicado = 'Da B'", ""},
                    WriteCase{"anySchoolUserDeletesAnySchoolsGrade", "%1_app", Lista::QualquerEscola, "%1_app",
                              "delete from notas where cnpj = '99888777000166'", ""},
                    // A name with @ in it is the whole name up to the host.
                    WriteCase{"nameWithAtWritesItsOwnSchool", "diretor@%1.br", Lista::Escola, "diretor@%1.br",
                              "insert into notas (cnpj, cliente) values ('12345678000195', 'BIA')", ""},
                    WriteCase{"nameWithAtWritesNoOtherSchool", "diretor@%1.br", Lista::Escola, "diretor@%1.br",
                              "insert into notas (cnpj, cliente) values ('99888777000166', 'FALSA')", otherSchool},
                    WriteCase{"nameWithAtIsNotTheNameBeforeIt", "%1_a@x", Lista::Escola, "%1_a",
                              "insert into notas (cnpj, cliente) values ('12345678000195', 'FALSA')", notListed},
                    WriteCase{"nameWithAtIsNotTheAnySchoolNameBeforeIt", "%1_app@x", Lista::QualquerEscola, "%1_app",
                              "delete from notas", notListed},
                    // The server tells 'Escola' from 'escola'.
                    WriteCase{"nameInOtherCaseIsAnotherUser", "%1_A", Lista::Escola, "%1_a",
                              "insert into notas (cnpj, cliente) values ('12345678000195', 'FALSA')", notListed}),
    support::CaseName());

// The administrator who ran the script keeps writing any school's rows.
TEST(UsuarioPorEscolaScript, KeepsTheUserWhoRanItWriting)
{
    support::TestDatabases dbs;
    support::loadTheSchoolsScript(dbs.cloudSettings());
    dbs.cloud(QStringLiteral("insert into notas (cnpj, cliente) values ('99888777000166', 'DA B')"));
    // Loading the script lists the user who ran it, and nobody else, as an any-school user.
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select usuario from peraluz_qualquer_escola")),
              QStringList{dbs.cloudSettings().user});
    // Run again, it keeps the lists as they are.
    dbs.cloud(QStringLiteral("insert into peraluz_escolas (usuario, cnpj) values ('escola_x', '1');"
                             "insert into peraluz_qualquer_escola (usuario) values ('aplicativo')"));
    // The second run must neither empty the lists nor add its user twice; a duplicate would give
    // three names where two are expected.
    support::loadTheSchoolsScript(dbs.cloudSettings());
    QStringList anySchool{QStringLiteral("aplicativo"), dbs.cloudSettings().user};
    // The select has no order, and the administrator's name may sort before or after "aplicativo",
    // so both lists are sorted before they are compared.
    anySchool.sort();
    QStringList listed = dbs.cloudRows(QStringLiteral("select usuario from peraluz_qualquer_escola"));
    listed.sort();
    EXPECT_EQ(listed, anySchool);
    // The user who ran the script is added to the any-school list only, so this one still holds
    // just the row inserted above.
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select usuario from peraluz_escolas")),
              QStringList{QStringLiteral("escola_x")});
}

} // namespace
