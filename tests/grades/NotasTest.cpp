// Publishing the school year's grades to the cloud.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "app/Gauge.h"
#include "grades/Notas.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <string_view>

namespace {

using support::WindowFixture;

// Runs the window's grade upload from end to end between a school database and a cloud database,
// and checks the boxes shown, the cloud's rows, the labels and gauge, the error list and how often
// the program was ended. The constructor fills both databases; a test then alters data or
// settings, calls open() and publish(), and reads the outcome through published() and
// otherSchools(). The row counts expected rest on the constructor's data: three grades qualify for
// sending, and two earlier rows of the school wait in the cloud. CloudGoneBeforehand reuses that
// data but kills the window's cloud session between open() and publish().
class NotasTest : public testing::Test, public WindowFixture {
protected:
    NotasTest()
    {
        // The tests hand the window no year, and the grades expected in the cloud are the current
        // year's, so the data has to follow the calendar.
        year = QDate::currentDate().year();
        // Six grades, of which three are to be sent: two of ANA's and one of ÉRICA's, whose only
        // device number is the mother's. BRUNO stays out because '12345' and blanks do not qualify
        // (a later test gives him '351222' and his grade goes), CAIO because he is 'transferido',
        // and DORA because her enrolment and grade belong to the year before. The NULL dates,
        // grades and texts are there to show what the upload puts in their place.
        dbs.local(
            QStringLiteral(
                "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO SÃO JOSÉ', '01.234.567/0001-95');"
                "insert into cadparametos (DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
                " DtDigResultadoFinal, DtLimDigPremio) values ('%1-04-12', '%1-06-20', NULL, '%1-11-20', '%1-12-15', NULL);"
                "insert into cadturmas values (1, '1º ANO A', 'manhã', %1), (2, '5º ANO B', 'tarde', %1);"
                "insert into caddisciplina values (1, 'Educação Física', 1), (2, 'Matemática', NULL);"
                "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae, IMEIResponsavel) values"
                " (1, 'ANA D''ÁVILA', '351', NULL, ' 353111 '), (2, 'BRUNO', '12345', '  ', NULL),"
                " (3, 'CAIO', '351333', NULL, NULL), (4, 'DORA', '351444', NULL, NULL), (5, 'ÉRICA', NULL, '351555', NULL);"
                "insert into cadmatricula (codcli, periodoletivo, codturma, status) values"
                " (1, %1, 1, 'cursando'), (2, %1, 1, 'cursando'), (3, %1, 1, 'transferido'), (4, %2, 1, 'cursando'),"
                " (5, %1, 2, 'cursando');"
                "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4, media, recuperacao,"
                " premio, situacao) values"
                " (1, 1, 1, %1, 7.5, 10, NULL, NULL, 8.75, NULL, NULL, 'APROVADO'),"
                " (1, 2, 1, %1, 6, 5.25, 4, NULL, 5.08, 7, 'MENÇÃO', 'RECUPERAÇÃO'),"
                " (2, 1, 1, %1, 9, 9, 9, 9, 9, NULL, NULL, NULL), (3, 1, 1, %1, 9, 9, 9, 9, 9, NULL, NULL, NULL),"
                " (4, 1, 1, %2, 9, 9, 9, 9, 9, NULL, NULL, NULL), (5, 2, 2, %1, 3, NULL, NULL, NULL, 3, NULL, NULL, NULL)")
                .arg(year)
                .arg(year - 1));
        // Another school's grades, and this school's from an earlier run,
        // one of them keyed without its leading zero.
        dbs.cloud(QStringLiteral(
            "insert into notas (cnpj, cliente) values ('98765432000110', 'OUTRA ESCOLA'), ('0', 'CHAVE ZERO'),"
            " ('01234567000195', 'ANTIGA 1'), ('1234567000195', 'ANTIGA 2')"));
    }

    // The pattern leaves the start open so that it matches the key with and without its leading
    // zero. No arg() is applied to this text, so "%1" is the LIKE wildcard followed by the digit
    // 1, not a placeholder. Ordering by student and subject makes the lists comparable between
    // runs.
    QStringList published()
    {
        return dbs.cloudRows(QStringLiteral(
            "select fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina, m1, m2, m3, m4, media,"
            " premio, recuperacao, situacao, turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre3, DtLimDigPremio,"
            " ordemboletim from notas where cnpj like '%1234567000195' order by codcli, disciplina"));
    }
    // The complement of published() for rows that have a cnpj. Ordering by id gives the order of
    // insertion, so a deleted or rewritten row would show in the list.
    QStringList otherSchools()
    {
        return dbs.cloudRows(
            QStringLiteral("select cliente from notas where cnpj not like '%1234567000195' order by id"));
    }
    // The answer is prepared first because the question is asked from inside enviarNotas(). The
    // tests check the results as soon as this returns, so they rely on the upload being over by
    // then.
    void publish()
    {
        dialogs.answer(true);
        janela().enviarNotas();
    }

    int year = 0;
};

// Follows each kind of value into the cloud. Accents are dropped and letters raised, so 'manhã'
// becomes MANHA; the apostrophe in D'ÁVILA and the sign in '1º' each become a blank, which gives
// "1  ANO A" two of them. A NULL grade arrives as 0.00, a NULL date as 1899-12-30 and a NULL text
// as empty, while the blanks around ' 353111 ' are kept.
TEST_F(NotasTest, ReplacesTheSchoolsRowsWithTheYearsGrades)
{
    open();
    publish();
    const QString y = QString::number(year);
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    EXPECT_EQ(
        published(),
        (QStringList{
            QStringLiteral(
                "COLEGIO SAO JOSE|01234567000195|351|| 353111 |1|ANA D AVILA|Educacao Fisica|7.50|10.00|0.00|0.00|8.75||0.00|APROVADO|1  ANO A|MANHA|%1|%1-04-12|1899-12-30|1899-12-30|1")
                .arg(y),
            QStringLiteral(
                "COLEGIO SAO JOSE|01234567000195|351|| 353111 |1|ANA D AVILA|Matematica|6.00|5.25|4.00|0.00|5.08|MENCAO|7.00|RECUPERACAO|1  ANO A|MANHA|%1|%1-04-12|1899-12-30|1899-12-30|0")
                .arg(y),
            QStringLiteral(
                "COLEGIO SAO JOSE|01234567000195||351555||5|ERICA|Matematica|3.00|0.00|0.00|0.00|3.00||0.00||5  ANO B|TARDE|%1|%1-04-12|1899-12-30|1899-12-30|0")
                .arg(y)}));
    // CHAVE ZERO has '0' as its cnpj and must survive as well: it would be lost if the search for
    // the school's rows also took in keys worth zero.
    EXPECT_EQ(otherSchools(), (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("CHAVE ZERO")}));
    // The labels show the last row as read, the gauge every row.
    EXPECT_EQ(janela().textoDe("Label12"), QStringLiteral("ALUNO.....: ÉRICA"));
    // The accents are still there: the labels take the text as read from the school, not as
    // cleaned for the cloud.
    EXPECT_EQ(janela().textoDe("Label13"), QStringLiteral("DISCIPLINA: Matemática"));
    EXPECT_EQ(janela().textoDe("Label14"), QStringLiteral("TURMA.....: 5º ANO B"));
    // Three rows extracted, not the six grades in the table, set the gauge's range.
    EXPECT_EQ(janela().andamento().maxValue(), 3);
    EXPECT_EQ(janela().andamento().progress(), 3);
    EXPECT_EQ(janela().erros(), QString());
    EXPECT_EQ(terminations, 0);
}

TEST_F(NotasTest, ARejectedRowIsListedAndTheRestStillGo)
{
    // The trigger refuses just one of the three rows, ANA's Matematica, so two must still reach
    // the cloud and the run must still end with the success box.
    dbs.cloudStatement(QStringLiteral(
        "create trigger recusa before insert on notas for each row"
        " begin if new.disciplina = 'Matematica' and new.codcli = '1' then signal sqlstate '45000' set message_text = 'recusado'; end if; end"));
    open();
    // Text already in the field shows whether the run appends to it or replaces it.
    janela().campoDosErros().setPlainText(QStringLiteral("anterior"));
    publish();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    EXPECT_EQ(published().size(), 2);

    const QString y = QString::number(year);
    // The refused statement is listed line by line as it was sent, so grades appear as '6' and '4'
    // and not in the two decimals the cloud's column gives back. Dates go unquoted as year, month
    // and day run together, with 18991230 for a NULL one. The empty line and the two lines with a
    // single blank at the end are part of the expected text.
    const QString expected = QStringList{QStringLiteral("anterior"),
                                         QStringLiteral("insert into notas "),
                                         QStringLiteral(" set fantasia='COLEGIO SAO JOSE'"),
                                         QStringLiteral(",  cnpj='01234567000195'"),
                                         QStringLiteral(",  imeiPai='351'"),
                                         QStringLiteral(",  imeiMae=''"),
                                         QStringLiteral(",  imeiResponsavel=' 353111 '"),
                                         QStringLiteral(",  codcli='1'"),
                                         QStringLiteral(",  cliente='ANA D AVILA'"),
                                         QStringLiteral(",  disciplina='Matematica'"),
                                         QStringLiteral(",  m1='6'"),
                                         QStringLiteral(",  m2='5.25'"),
                                         QStringLiteral(",  m3='4'"),
                                         QStringLiteral(",  m4='0'"),
                                         QStringLiteral(",  media='5.08'"),
                                         QStringLiteral(",  premio='MENCAO'"),
                                         QStringLiteral(",  recuperacao='7'"),
                                         QStringLiteral(",  situacao='RECUPERACAO'"),
                                         QStringLiteral(",  turma='1  ANO A'"),
                                         QStringLiteral(",  turno='MANHA'"),
                                         QStringLiteral(",  codperiodo='%1'").arg(y),
                                         QStringLiteral(",  DtDigBimestre1=") + y + QStringLiteral("0412"),
                                         QStringLiteral(",  DtDigBimestre2=") + y + QStringLiteral("0620"),
                                         QStringLiteral(",  DtDigBimestre3=18991230"),
                                         QStringLiteral(",  DtDigBimestre4=") + y + QStringLiteral("1120"),
                                         QStringLiteral(",  DtDigResultadoFinal=") + y + QStringLiteral("1215"),
                                         QStringLiteral(",  DtLimDigPremio=18991230"),
                                         QStringLiteral(",  ordemboletim=00000000000"),
                                         QString(),
                                         QStringLiteral(" "),
                                         QStringLiteral(" ")}
                                 .join(QLatin1Char('\n'));
    EXPECT_EQ(janela().erros(), expected);

    // The list is never cleared: a second run adds its own.
    publish();
    // "anterior" has 8 characters, so mid(8) starts at the line break after it: the second run
    // must add that break and the same statement once more, without the earlier text.
    EXPECT_EQ(janela().erros(), expected + expected.mid(QStringLiteral("anterior").size()));
}

TEST_F(NotasTest, NoChangesNothing)
{
    open();
    // A value no upload of this data would leave, since a finished run ends at 3. Finding 9
    // afterwards shows that the gauge was not touched.
    janela().andamento().setProgress(9);
    dialogs.answer(false);
    janela().enviarNotas();
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(janela().textoDe("Label12"), QString());
    EXPECT_EQ(janela().andamento().progress(), 9);
    // The two rows from the earlier run are still there, so refusing the question comes before any
    // deletion.
    EXPECT_EQ(published().size(), 2);
}

TEST_F(NotasTest, WithTheBoxTickedTheProgramEndsAfterAConfirmedUploadOnly)
{
    open();
    janela().encerrarAoTerminar(true);
    publish();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));

    // Without this table the extraction fails. The box is still ticked, so the second run shows
    // that an error does not end the program: the count stays at 1.
    dbs.local(QStringLiteral("drop table cadparametos"));
    dialogs.shown.clear();
    publish();
    EXPECT_EQ(terminations, 1);
    // Stops here if a box is missing, because the checks below index the list: position 0 is the
    // question, position 1 the error.
    ASSERT_EQ(dialogs.shown.size(), 2);
    // The extraction's own error, not a follow-on one.
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("error|peraluz|Table '"))) << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].contains(QStringLiteral("cadparametos"))) << dialogs.shown[1].toStdString();
}

TEST_F(NotasTest, AnUnreachableCloudIsAnErrorAndNothingIsDeleted)
{
    // Changed before open() so that the window starts with a port it cannot connect to. The test's
    // own access to the cloud does not go through this setting, so published() can still read the
    // rows.
    settings.cloud.port = 1;
    open();
    publish();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("error|peraluz|Can't connect")))
        << dialogs.shown[1].toStdString();
    EXPECT_EQ(published().size(), 2);
}

TEST_F(NotasTest, ARowThatCannotBeReadLeavesTheSchoolsGradesAsTheyWere)
{
    // A school whose calendar keeps its dates as text, one of them not a date.
    dbs.local(QStringLiteral("alter table cadparametos modify DtDigBimestre3 varchar(20);"
                             "update cadparametos set DtDigBimestre3 = 'a definir'"));
    // The column is now text holding 'a definir', which has to be read as a date for each row. The
    // failure must come before the school's rows are replaced, so the full contents are compared
    // before and after, not just their number.
    open();
    const QStringList before = published();
    publish();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("error|"))) << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].contains(QStringLiteral("a definir"))) << dialogs.shown[1].toStdString();
    EXPECT_EQ(published(), before);
    EXPECT_EQ(before.size(), 2);
}

TEST_F(NotasTest, AnEmptyExtractionDeletesAndSendsNothing)
{
    // With no device number left no student qualifies and nothing is extracted. The run still
    // counts as a success, but the school's two earlier rows must stay: deleting them would leave
    // the school without grades and with nothing to replace them.
    dbs.local(QStringLiteral("update cadcliente set IMEIPai = NULL, IMEIMae = NULL, IMEIResponsavel = NULL"));
    open();
    publish();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    EXPECT_EQ(published().size(), 2);
    EXPECT_EQ(otherSchools(), (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("CHAVE ZERO")}));
}

TEST_F(NotasTest, ASchoolWithoutCnpjDigitsIsWarnedAndNothingIsTouched)
{
    // No digits at all, and digits that are all zeros, must both stop the upload. Read as a number
    // either would be 0, which is also the key of CHAVE ZERO, so a deletion by that number would
    // hit a row that is not this school's.
    for (const char* cnpj : {"", "000.000.000/0000-00"}) {
        dbs.local(QStringLiteral("update cadempresa set cnpj = '%1'").arg(QLatin1String(cnpj)));
        dialogs.shown.clear();
        open();
        // Ticked again for each window opened in the loop; the warning must not end the program
        // either.
        janela().encerrarAoTerminar(true);
        publish();
        EXPECT_EQ(
            dialogs.shown,
            (QStringList{
                QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                QStringLiteral(
                    "warn|Atenção|O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros: as notas não foram enviadas.")}))
            << cnpj;
        EXPECT_EQ(otherSchools(), (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("CHAVE ZERO")}));
        EXPECT_EQ(published().size(), 2);
        EXPECT_EQ(terminations, 0);
    }
}

TEST_F(NotasTest, ValuesWithQuotesAndBackslashesCannotChangeTheStatement)
{
    dbs.local(
        QStringLiteral("update cadcliente set IMEIPai = '35''1\\\\', cliente = 'ANA \\\\ SILVA' where codcli = 1"));
    open();
    publish();
    EXPECT_EQ(janela().erros(), QString());
    // ANA has two grades, so distinct folds her two rows into one and also shows that both carry
    // the same values.
    EXPECT_EQ(dbs.cloudRows(QStringLiteral("select distinct imeiPai, cliente from notas where codcli = '1'")),
              QStringList{QStringLiteral("35'1\\|ANA \\ SILVA")});
    EXPECT_EQ(otherSchools(), (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("CHAVE ZERO")}));
}

// The cloud is asked about its table while the school's server runs the
// extraction. A cloud session that died since the last job must still fail
// only where the publication first needs the cloud: after an extraction that
// fails, finds nothing or finds no CNPJ, the operator sees what they saw
// before, and the cloud's loss undoes nothing that was there.
struct GoneCloudCase {
    const char* name;
    const char* local; // what the school's database holds
    const char* shown; // how the second box the operator sees begins
    std::size_t published; // the school's rows after the next run; 0: none
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter as its
// name rather than as raw bytes.
void PrintTo(const GoneCloudCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloudGoneBeforehand : public NotasTest, public testing::WithParamInterface<GoneCloudCase> {};

TEST_P(CloudGoneBeforehand, FailsOnlyWhereTheCloudIsNeeded)
{
    // An empty text means the school's data stays as the constructor left it.
    if (*GetParam().local)
        dbs.local(QString::fromUtf8(GetParam().local));
    open();
    // The id has to come from the window's own connection, since that is the session to be killed.
    // The killing is done from another one, after open(), so the window is left holding a
    // connection that has died.
    const qint64 id = window->conexaoRemota().query(QStringLiteral("select connection_id()")).value(0, 0)->toLongLong();
    dbs.admin().execute(QStringLiteral("KILL %1").arg(id));
    publish();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith(QString::fromUtf8(GetParam().shown))) << dialogs.shown[1].toStdString();
    // Whatever the second box says, the earlier rows must be untouched at this point.
    EXPECT_EQ(published().size(), 2u);
    EXPECT_EQ(otherSchools(), (QStringList{QStringLiteral("OUTRA ESCOLA"), QStringLiteral("CHAVE ZERO")}));

    // Only the cloud's own loss speaks of the cloud.
    EXPECT_EQ(dialogs.shown[1].endsWith(QStringLiteral(" Nenhuma nota foi alterada na nuvem.")),
              std::string_view(GetParam().name) == "so_a_nuvem")
        << dialogs.shown[1].toStdString();
    // In this case the table the extraction needs has been dropped, so no later run could succeed.
    if (GetParam().published == 0)
        return;

    // The next publication finds a new session.
    dbs.local(QStringLiteral("update cadempresa set cnpj = '01.234.567/0001-95';"
                             "update cadcliente set IMEIPai = '351222' where codcli = 2"));
    dialogs.shown.clear();
    publish();
    EXPECT_EQ(dialogs.shown.last(), QStringLiteral("inform|Atenção|Processo concluído com sucesso"));
    EXPECT_EQ(published().size(), GetParam().published);
}

// One case for each way a run can end before or at the cloud: extraction failing, nothing
// extracted, no usable CNPJ, and the cloud itself being needed.
INSTANTIATE_TEST_SUITE_P(
    Grades, CloudGoneBeforehand,
    testing::Values(GoneCloudCase{"extracao_com_erro", "drop table cadparametos", "error|peraluz|Table '", 0},
                    GoneCloudCase{"nada_extraido",
                                  "update cadcliente set IMEIPai = NULL, IMEIMae = NULL, IMEIResponsavel = NULL",
                                  "inform|Atenção|Processo concluído com sucesso", 1},
                    GoneCloudCase{"cnpj_sem_digitos", "update cadempresa set cnpj = ''",
                                  "warn|Atenção|O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros",
                                  4},
                    GoneCloudCase{"so_a_nuvem", "", "error|peraluz|", 4}),
    support::CaseName());

TEST_F(NotasTest, NoUploadStartsInsideAnother)
{
    open();
    // The timer fires once events are handled, which happens while publish() is running, so the
    // second call arrives inside the first. It must be turned away with a warning and no question
    // of its own, and the first must finish as usual with its three rows sent once.
    QTimer::singleShot(0, window.get(), [this] { janela().enviarNotas(); });
    publish();
    EXPECT_EQ(dialogs.shown, (QStringList{QStringLiteral("ask|Atenção|Deseja gerar agora as notas?"),
                                          QStringLiteral("warn|Atenção|Aguarde: outra tarefa ainda está em andamento."),
                                          QStringLiteral("inform|Atenção|Processo concluído com sucesso")}));
    EXPECT_EQ(published().size(), 3);
}

} // namespace
