// Rows written through a query: an INSERT of the set columns, an UPDATE of
// the changed ones, both with bound values, and the row found by its key.

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"

#include "TestPrinting.h"

#include <gtest/gtest.h>

namespace {

using support::TestDatabases;

// Gives each test its databases and a connection set up for the local one. No test connects
// explicitly: opening a query on `local` has to be enough.
class PostTest : public testing::Test {
protected:
    PostTest() { local.settings() = dbs.localSettings(); }

    // Turns the outcome of an action into text that can be compared. Only db::Error is caught, so
    // an exception of another type still fails the test.
    QString errorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const db::Error& error) {
            return error.message();
        }
        // A fixed text, so that success cannot be confused with an error whose message is empty.
        return QStringLiteral("no error");
    }

    // Declared before `local`, so it is built first, when the constructor needs its settings, and
    // destroyed last, after the connection is gone.
    TestDatabases dbs;
    db::Connection local{QStringLiteral("ConexaoLocal")};
};

TEST_F(PostTest, InsertNamesOnlyTheSetColumnsSoTheRestTakeTheirDefaults)
{
    db::Query comunicado(QStringLiteral("tblComunicado"), local);
    // The condition is never true, so no rows come back, but the result still describes the
    // columns, which fieldByName needs before the insert.
    comunicado.addSql(QStringLiteral("select * from cadcomunicado where 0 = 1"));
    comunicado.open();
    comunicado.insert();
    comunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(QStringLiteral("Reunião de pais\r\namanhã"));
    // The date is given in the regional form and must arrive as a real date: the server shows
    // 2019-06-25 below.
    comunicado.fieldByName(QStringLiteral("dtComunicado")).setAsString(QStringLiteral("25/06/2019"));
    comunicado.fieldByName(QStringLiteral("CodCli")).setAsString(QStringLiteral("7"));
    // The leading blanks belong to the value and must survive the trip.
    comunicado.fieldByName(QStringLiteral("IMEI")).setAsString(QStringLiteral("  3512"));
    comunicado.fieldByName(QStringLiteral("DtLido")).setAsString(QString()); // NULL: left out
    comunicado.post();

    // Enviado was never set and reads N, its default, while Ativo has none and reads NULL. An
    // INSERT naming every column would have put NULL in both.
    EXPECT_EQ(dbs.localRows(QStringLiteral(
                  "select Comunicado, dtComunicado, CodCli, IMEI, Enviado, DtLido, Ativo from cadcomunicado")),
              QStringList{QStringLiteral("Reunião de pais\r\namanhã|2019-06-25|7|  3512|N|NULL|NULL")});
    // The new row is current, with the key the server gave it.
    EXPECT_EQ(comunicado.recordCount(), 1u);
    EXPECT_EQ(comunicado.fieldByName(QStringLiteral("codcomunicado")).asString(),
              dbs.localRows(QStringLiteral("select codcomunicado from cadcomunicado")).value(0));
}

TEST_F(PostTest, ARefusedInsertIsDiscardedAndNeverSentAgain)
{
    // The trigger refuses just the text RECUSADO, so the same query can first fail and then
    // succeed. Its message text is what errorOf returns.
    dbs.localStatement(QStringLiteral(
        "create trigger recusa before insert on cadcomunicado for each row"
        " begin if new.Comunicado = 'RECUSADO' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    db::Query comunicado(QStringLiteral("tblComunicado"), local);
    comunicado.addSql(QStringLiteral("select * from cadcomunicado where 0 = 1"));
    comunicado.open();
    const auto append = [&](const QString& text) {
        comunicado.insert();
        comunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(text);
        comunicado.post();
    };
    EXPECT_EQ(errorOf([&] { append(QStringLiteral("RECUSADO")); }), QStringLiteral("recusado"));
    // Back in Browse with no rows, the query holds nothing that a later insert, post or move could
    // send again.
    EXPECT_EQ(comunicado.state(), db::Query::State::Browse);
    EXPECT_EQ(comunicado.recordCount(), 0u);

    append(QStringLiteral("primeiro"));
    comunicado.insert();
    comunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(QStringLiteral("segundo"));
    comunicado.next(); // moving on posts the row being inserted
    // Had the refused row been kept, it would have met the trigger again or shown up here as a
    // third row.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Comunicado from cadcomunicado order by codcomunicado")),
              (QStringList{QStringLiteral("primeiro"), QStringLiteral("segundo")}));
    EXPECT_EQ(comunicado.recordCount(), 2u);
}

// An explicit NULL does not make the server use a default; on a NOT NULL column it is an error.
// The column therefore has to be absent from the INSERT, and then status becomes 'cursando'.
TEST_F(PostTest, ANotNullColumnLeftUnsetGetsItsDefaultInsteadOfFailing)
{
    db::Query matricula(QStringLiteral("tblMatricula"), local);
    matricula.addSql(QStringLiteral("select * from cadmatricula where 0 = 1"));
    matricula.open();
    matricula.insert();
    matricula.fieldByName(QStringLiteral("codcli")).setAsString(QStringLiteral("1"));
    matricula.fieldByName(QStringLiteral("periodoletivo")).setAsString(QStringLiteral("2019"));
    matricula.fieldByName(QStringLiteral("codturma")).setAsString(QStringLiteral("3"));
    matricula.post();
    EXPECT_EQ(dbs.localRows(QStringLiteral("select status from cadmatricula")),
              QStringList{QStringLiteral("cursando")});
}

TEST_F(PostTest, ValuesTravelAsBoundParametersNeverAsStatementText)
{
    dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-90')"));
    // Closes a quoted value and a parenthesis, adds a second statement and a comment, then a
    // backslash, both kinds of quotes and the LIKE wildcards. Pasted into a statement, it would
    // break it or change its meaning.
    const QString hostile = QStringLiteral("x'); delete from cadempresa; -- \\' \" %_");
    db::Query comunicado(QStringLiteral("tblComunicado"), local);
    comunicado.addSql(QStringLiteral("select * from cadcomunicado where 0 = 1"));
    comunicado.open();
    comunicado.insert();
    comunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(hostile);
    comunicado.post();
    // Editing right after the insert sends the same text through the UPDATE as well, on the row
    // just inserted.
    comunicado.edit();
    comunicado.fieldByName(QStringLiteral("IMEI")).setAsString(hostile);
    comunicado.post();

    // The server compares the two columns itself and answers 1 when they are equal; the second
    // column then shows that the text is also the one sent.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select Comunicado = IMEI, Comunicado from cadcomunicado")),
              QStringList{QStringLiteral("1|") + hostile});
    // The row in cadempresa is still there, so the DELETE inside the text never ran.
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from cadempresa")), QStringList{QStringLiteral("1")});
}

// Starts with two students joined to their enrolments and `alunos` open on the first, ANA. Tests
// then change the tables through `dbs`, behind the back of the query, which keeps the values it
// has read.
class EditTest : public PostTest {
protected:
    EditTest()
    {
        dbs.local(QStringLiteral(
            "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae) values"
            " (1, 'ANA', NULL, '111111'), (2, 'BRUNO', NULL, NULL);"
            "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, 2019, 1), (2, 2019, 1)"));
        // The first selected column is from cadcliente, and that makes it the table to update,
        // although FROM names cadmatricula first.
        alunos.setSql({QStringLiteral("SELECT  cadcliente.codcli, cadcliente.cliente, cadcliente.IMEIPai,"),
                       QStringLiteral(" cadcliente.IMEIMae, cadmatricula.periodoletivo"),
                       QStringLiteral(" FROM cadmatricula,cadcliente"),
                       QStringLiteral(" where cadmatricula.codcli= cadcliente.codcli"),
                       QStringLiteral(" order by cadcliente.codcli")});
        alunos.open();
    }
    // Reads the table through `dbs` instead of `alunos`, to show what the server holds and not
    // what the query remembers. A NULL appears as the word NULL.
    QStringList clientes()
    {
        return dbs.localRows(
            QStringLiteral("select codcli, cliente, IMEIPai, IMEIMae from cadcliente order by codcli"));
    }

    // Built after the base class, so `local` already has its settings, and destroyed before it,
    // while the connection still exists.
    db::Query alunos{QStringLiteral("qryAlunos"), local};
};

TEST_F(EditTest, UpdatesOnlyTheChangedColumnsOfTheFirstSelectedColumnsTable)
{
    alunos.next();
    // Someone else renames the student after the query was read.
    dbs.local(QStringLiteral("update cadcliente set cliente = 'BRUNO SILVA' where codcli = 2"));
    // The query still holds the old name BRUNO. An UPDATE that sent every column would undo the
    // rename made above.
    alunos.edit();
    alunos.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("352222"));
    // This column comes from cadmatricula, not from the table being updated. Setting it raises no
    // error, but post does not write it: both enrolments keep 2019.
    alunos.fieldByName(QStringLiteral("periodoletivo")).setAsString(QStringLiteral("2020"));
    alunos.post();

    EXPECT_EQ(clientes(),
              (QStringList{QStringLiteral("1|ANA|NULL|111111"), QStringLiteral("2|BRUNO SILVA|352222|NULL")}));
    EXPECT_EQ(dbs.localRows(QStringLiteral("select distinct periodoletivo from cadmatricula")),
              QStringList{QStringLiteral("2019")});
    EXPECT_EQ(alunos.fieldByName(QStringLiteral("IMEIPai")).asString(), QStringLiteral("352222"));
}

TEST_F(EditTest, NothingChangedSendsNothing)
{
    // With the row gone, any UPDATE sent for it would fail, so a post without an error proves that
    // none was sent.
    dbs.local(QStringLiteral("delete from cadcliente where codcli = 1"));
    alunos.edit();
    // The value equals the one read at open, so setting it does not count as a change.
    alunos.fieldByName(QStringLiteral("IMEIMae")).setAsString(QStringLiteral("111111"));
    EXPECT_EQ(errorOf([&] { alunos.post(); }), QStringLiteral("no error")); // an UPDATE would have found no row
}

TEST_F(EditTest, AValueAlreadyEqualOnTheServerStillCountsAsTheRowFound)
{
    // The query read NULL here, so for it 351111 is a change, while the server already holds that
    // value. MySQL by default counts only rows whose values really change, which would be 0; the
    // row must count as found because the key matches.
    dbs.local(QStringLiteral("update cadcliente set IMEIPai = '351111' where codcli = 1"));
    alunos.edit();
    alunos.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("351111"));
    EXPECT_EQ(errorOf([&] { alunos.post(); }), QStringLiteral("no error"));
}

TEST_F(EditTest, ARowThatIsGoneFailsAfterTheUpdateRan)
{
    dbs.local(QStringLiteral("delete from cadcliente where codcli = 1"));
    alunos.edit();
    alunos.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("351111"));
    // The missing row is noticed by the count of rows found after the UPDATE, not by a check
    // beforehand.
    EXPECT_EQ(errorOf([&] { alunos.post(); }), QStringLiteral("Update failed. Found 0 records"));
    // The change is dropped with its error: nothing sends it again.
    EXPECT_EQ(alunos.state(), db::Query::State::Browse);
    // The field shows its value from before the edit again: a NULL, which asString gives as empty
    // text.
    EXPECT_EQ(alunos.fieldByName(QStringLiteral("IMEIPai")).asString(), QString());
    // In Browse state, moving on has nothing to post, so the second student is reached without a
    // new error.
    alunos.next();
    EXPECT_EQ(alunos.fieldByName(QStringLiteral("cliente")).asString(), QStringLiteral("BRUNO"));
}

TEST_F(EditTest, ARefusedUpdateIsDiscardedAndNeverSentAgain)
{
    dbs.localStatement(QStringLiteral(
        "create trigger recusa before update on cadcliente for each row"
        " begin if new.IMEIPai = 'RECUSADO' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    alunos.edit();
    alunos.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("RECUSADO"));
    EXPECT_EQ(errorOf([&] { alunos.post(); }), QStringLiteral("recusado"));
    EXPECT_EQ(alunos.state(), db::Query::State::Browse);
    // The second edit starts from the values read, not from the refused ones. If RECUSADO were
    // still pending, this post would meet the trigger again; instead IMEIPai stays NULL and only
    // IMEIMae changes.
    alunos.edit();
    alunos.fieldByName(QStringLiteral("IMEIMae")).setAsString(QStringLiteral("353333"));
    alunos.post();
    EXPECT_EQ(clientes(), (QStringList{QStringLiteral("1|ANA|NULL|353333"), QStringLiteral("2|BRUNO|NULL|NULL")}));
}

TEST_F(EditTest, ColumnsCanOnlyBeSetWhileEditingOrInserting)
{
    // The field refuses the value at once, before anything is stored, and post refuses on its own
    // as well. Both messages begin with the name of the query.
    EXPECT_EQ(errorOf([&] { alunos.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("1")); }),
              QStringLiteral("qryAlunos: Dataset not in edit or insert mode"));
    EXPECT_EQ(errorOf([&] { alunos.post(); }), QStringLiteral("qryAlunos: Dataset not in edit or insert mode"));
}

TEST_F(EditTest, AQueryWithoutTheKeyColumnRefusesToGuessTheRow)
{
    db::Query semChave(QStringLiteral("qryAlunos"), local);
    // cadcliente is keyed by codcli, which is not selected here, and names need not be unique, so
    // the values at hand cannot single out a row.
    semChave.addSql(QStringLiteral("select cliente, IMEIPai from cadcliente order by cliente"));
    semChave.open();
    semChave.edit();
    semChave.fieldByName(QStringLiteral("IMEIPai")).setAsString(QStringLiteral("351111"));
    // The refusal comes at post, not at edit, and names both the table and the missing key column.
    EXPECT_EQ(errorOf([&] { semChave.post(); }),
              QStringLiteral(
                  "qryAlunos: cannot find the row to update in cadcliente: the query does not select codcli"));
    EXPECT_EQ(clientes(), (QStringList{QStringLiteral("1|ANA|NULL|111111"), QStringLiteral("2|BRUNO|NULL|NULL")}));
}

// How the row is found in tables with other kinds of key. Each table holds
// three rows; the second is edited and must be the only one that changes.
// The last column of every table is the one edited.
struct KeyCase {
    const char* name;
    const char* table;
    // The VALUES list as it stands in the INSERT, one parenthesised group for each row.
    const char* rows;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

// PostTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second testing::Test base.
class RowFinding : public PostTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(RowFinding, ChangesExactlyTheEditedRow)
{
    dbs.local(QString::fromUtf8(GetParam().table));
    dbs.local(QStringLiteral("insert into chave values ") + QString::fromUtf8(GetParam().rows));
    // Rows are compared by position further down, so both reads have to return them in the same
    // order. The edited column is in none of the keys.
    const QStringList before = dbs.localRows(QStringLiteral("select * from chave"));

    db::Query query(QStringLiteral("qryEu"), local);
    query.addSql(QStringLiteral("select * from chave"));
    query.open();
    // Moves from the first row to the second, `before[1]` in the list.
    query.next();
    query.edit();
    query.fieldByName(QStringLiteral("marca")).setAsString(QStringLiteral("S"));
    query.post();

    QStringList after = dbs.localRows(QStringLiteral("select * from chave"));
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            ++changed;
            EXPECT_TRUE(after[i].endsWith(QLatin1String("|S"))) << after[i].toStdString();
        }
    }
    // An UPDATE that matched too much would be caught here: with three identical rows and no limit
    // to one, the count would be 3.
    EXPECT_EQ(changed, 1);
    // Rows that differ nowhere are interchangeable: any one of them will do.
    EXPECT_TRUE(after.contains(before[1].chopped(1) + QLatin1Char('S'))) << after.join(QLatin1Char(' ')).toStdString();
}

// Shared by the update and the delete tests. In the composite key, a = 1 matches two rows, so both
// columns are needed. A unique index over a nullable column accepts several NULLs and so
// identifies nothing; there the text has to tell the rows apart. In the last case dia is NULL,
// which a plain = never matches, and only one of three equal rows may be touched.
const KeyCase keyCases[] = {
    KeyCase{"autoIncrementBesidesAPrimaryKey",
            "create table chave (id int auto_increment unique, codigo varchar(10) primary key, marca char(1))",
            "(1, 'A', 'N'), (2, 'B', 'N'), (3, 'C', 'N')"},
    KeyCase{"compositePrimaryKey", "create table chave (a int, b int, marca char(1), primary key (a, b))",
            "(1, 1, 'N'), (1, 2, 'N'), (2, 1, 'N')"},
    KeyCase{"uniqueIndexOverNotNullColumns",
            "create table chave (codigo varchar(10) not null, nome varchar(10), marca char(1), unique key (codigo))",
            "('A', 'x', 'N'), ('B', 'x', 'N'), ('C', 'x', 'N')"},
    KeyCase{"uniqueIndexOverANullableColumnIsNoKey",
            "create table chave (codigo varchar(10) unique, texto text, marca char(1))",
            "(NULL, 'um', 'N'), (NULL, 'dois', 'N'), (NULL, 'tres', 'N')"},
    KeyCase{"noKeyRowsTellApartByTheirText", "create table chave (texto text, dia date, marca char(1))",
            "('um', '2019-06-25', 'N'), ('dois', '2019-06-25', 'N'), ('tres', '2019-06-25', 'N')"},
    KeyCase{"noKeyIdenticalRows", "create table chave (texto text, dia date, marca char(1))",
            "('um', NULL, 'N'), ('um', NULL, 'N'), ('um', NULL, 'N')"}};

INSTANTIATE_TEST_SUITE_P(Keys, RowFinding, testing::ValuesIn(keyCases), support::CaseName());

class RowDeleting : public PostTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(RowDeleting, RemovesExactlyTheCurrentRow)
{
    dbs.local(QString::fromUtf8(GetParam().table));
    dbs.local(QStringLiteral("insert into chave values ") + QString::fromUtf8(GetParam().rows));
    // Read before the removal, so that the expected rows come from the server in the same text
    // form as the actual ones.
    QStringList expected = dbs.localRows(QStringLiteral("select * from chave"));

    db::Query query(QStringLiteral("qryEu"), local);
    query.addSql(QStringLiteral("select * from chave"));
    query.open();
    query.next();
    query.remove();

    // Index 1 is the second row, the one that is current after a single next().
    expected.removeAt(1);
    QStringList after = dbs.localRows(QStringLiteral("select * from chave"));
    // Without ORDER BY the server promises no order, so both lists are sorted and only their
    // contents are compared.
    after.sort();
    expected.sort();
    EXPECT_EQ(after, expected);
    // The result loses the row too; the one after it becomes current.
    EXPECT_EQ(query.recordCount(), 2u);
    // recNo counts from 1: once row 2 of 3 is gone, the former third row is number 2.
    EXPECT_EQ(query.recNo(), 2u);
    // This removes the last row of the result. None follows it, so the one before becomes current,
    // as number 1.
    query.remove();
    EXPECT_EQ(query.recNo(), 1u);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from chave")), QStringList{QStringLiteral("1")});
}

INSTANTIATE_TEST_SUITE_P(Keys, RowDeleting, testing::ValuesIn(keyCases), support::CaseName());

TEST_F(PostTest, DeletingARowThatIsGoneFails)
{
    dbs.local(QStringLiteral("insert into cadempresa (fantasia) values ('A'), ('B')"));
    db::Query query(QStringLiteral("qryEmpresa"), local);
    query.addSql(QStringLiteral("select * from cadempresa order by fantasia"));
    query.open();
    // Deletes the row that is current in the query, since 'A' sorts first, without the query
    // knowing.
    dbs.local(QStringLiteral("delete from cadempresa where fantasia = 'A'"));
    EXPECT_EQ(errorOf([&] { query.remove(); }), QStringLiteral("Delete failed. Found 0 records"));
    // A failed delete leaves the result as it was: the row stays in it, although the server no
    // longer has it.
    EXPECT_EQ(query.recordCount(), 2u);
}

} // namespace
