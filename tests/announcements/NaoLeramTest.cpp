// The families to call: who has not read, by class, and the list as a
// spreadsheet opens it.

#include "LembretesDaEscola.h"
#include "ListasLidas.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "announcements/NaoLeram.h"
#include "announcements/Quadro.h"
#include "announcements/QuadroGuardado.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "jobs/Andamento.h"
#include "jobs/Falhas.h"
#include "jobs/TabelasDoPrograma.h"
#include "text/Csv.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <ostream>

namespace {

// A value as it goes in the file.
struct Campo {
    const char* name;
    const char* valor;
    const char* escrito;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Campo; a
// failed case is then reported by its name and not as raw bytes.
void PrintTo(const Campo& c, std::ostream* out)
{
    *out << c.name;
}

class CampoCsv : public testing::TestWithParam<Campo> {};

TEST_P(CampoCsv, IsQuotedWhereNeededAndNeverTakenForAFormula)
{
    // Both texts go through fromUtf8, since the cases hold accented letters as UTF-8 bytes.
    EXPECT_EQ(text::campoCsv(QString::fromUtf8(GetParam().valor)), QString::fromUtf8(GetParam().escrito));
}

// Two rules meet here. A value that starts with =, +, -, @ or a tab gets an apostrophe in front,
// and one that holds a semicolon, a quote or a line break is wrapped in quotes with its inner
// quotes doubled. The apostrophe goes in first: =1;2 becomes '=1;2 and then "'=1;2". A comma needs
// no quotes because the separator is the semicolon, and an equals sign inside the value, as in
// a=b, changes nothing.
INSTANTIATE_TEST_SUITE_P(Campos, CampoCsv,
                         testing::Values(Campo{"plain", "ANA SOUZA", "ANA SOUZA"},
                                         Campo{"accents", "JOÃO AÇAÍ", "JOÃO AÇAÍ"}, Campo{"empty", "", ""},
                                         Campo{"theSeparator", "1º ANO; A", "\"1º ANO; A\""},
                                         Campo{"aQuote", "o \"Tico\"", "\"o \"\"Tico\"\"\""},
                                         Campo{"aLineBreak", "a\r\nb", "\"a\r\nb\""}, Campo{"aComma", "a, b", "a, b"},
                                         Campo{"aFormula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
                                         Campo{"plus", "+55 11 9999", "'+55 11 9999"}, Campo{"minus", "-1", "'-1"},
                                         Campo{"at", "@SUM(A1)", "'@SUM(A1)"}, Campo{"aTab", "\tx", "'\tx"},
                                         Campo{"aFormulaWithTheSeparator", "=1;2", "\"'=1;2\""},
                                         Campo{"anEqualsInside", "a=b", "a=b"}));

// Every test gets its own filled database and a connection to it. The numbers expected below come
// from those rows: ANA and BRUNO in class 901, CAIO, DANI and EVA in class 902.
class NaoLeram : public testing::Test {
protected:
    NaoLeram()
    {
        support::lembretesDaEscola(dbs);
        local.settings() = dbs.localSettings();
        local.connect();
    }

    // The filter for the current year. A codturma of 0 takes in all the classes, as the "<< TODAS
    // >>" entry of turmasDoAno does.
    announcements::FiltroDeTurma turma(qint64 codturma = 0) const
    {
        return {QDate::currentDate().toString(QStringLiteral("yyyy")), codturma};
    }

    support::TestDatabases dbs;
    db::Connection local{QStringLiteral("ConexaoLocal")};
};

TEST_F(NaoLeram, TheReadsOfAnAnnouncementSummedByClassAndOfTheDays)
{
    const std::vector<announcements::LinhaDoQuadro> linhas = announcements::quadroDeLeituras(local);
    ASSERT_EQ(linhas.size(), 2u);
    QStringList resumo;
    // Groups the students of one announcement by class. In 1º ANO A two students have three
    // devices, since ANA is reached on two, and two of them read: 2 * 100 / 3 is 66, rounded down.
    // In 2º ANO B CAIO is still to be sent, so he counts as a student but not as a device.
    for (const announcements::ResumoDaTurma& t :
         announcements::resumoPorTurma(announcements::leiturasDoComunicado(local, linhas[0], turma())))
        resumo << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(t.turma)
                      .arg(t.alunos)
                      .arg(t.responsaveis)
                      .arg(t.lidos)
                      .arg(t.percentual());
    EXPECT_EQ(resumo, (QStringList{"1º ANO A|2|3|2|66", "2º ANO B|2|1|0|0"}));
    resumo.clear();
    // Over the days the devices add up per announcement while a student counts once: 1º ANO A goes
    // from 3 to 4 with ANA's outing row and stays at 2 students, and 2º ANO B gains CAIO's outing
    // row, which was read.
    for (const announcements::ResumoDaTurma& t : announcements::resumoPorTurmaNosDias(local, 30, turma()))
        resumo << QStringLiteral("%1|%2|%3|%4").arg(t.turma).arg(t.alunos).arg(t.responsaveis).arg(t.lidos);
    EXPECT_EQ(resumo, (QStringList{"1º ANO A|2|4|2", "2º ANO B|2|2|1"}));
    // A student enrolled in no class of the year.
    dbs.local(QStringLiteral("delete from cadmatricula where codcli = 15"));
    // The rows of DANI outlive the enrolment. They are gathered under a label of their own, which
    // comes after the real classes.
    EXPECT_EQ(
        announcements::resumoPorTurma(announcements::leiturasDoComunicado(local, linhas[0], turma())).back().turma,
        QStringLiteral("(sem turma)"));
}

TEST_F(NaoLeram, OneClassFiltersTheBoardAndTheStudents)
{
    // Both announcements reached class 902, but the counts of each line now cover just its
    // students: today DANI's device was reached and CAIO's row is pending.
    const std::vector<announcements::LinhaDoQuadro> daB = announcements::quadroDeLeituras(local, 30, 30, turma(902));
    ASSERT_EQ(daB.size(), 2u);
    EXPECT_EQ(daB[0].alunos, 2);
    EXPECT_EQ(daB[0].aparelhos, 1);
    EXPECT_EQ(daB[0].pendentes, 1);
    EXPECT_EQ(daB[1].lidos, 1);
    EXPECT_EQ(announcements::quadroDeLeituras(local, 30, 30, turma(901)).size(), 2u);
    EXPECT_EQ(announcements::leiturasDoComunicado(local, daB[0], turma(902)).size(), 2u);
    dbs.local(QStringLiteral("insert into cadturmas values (903, '3º ANO', null, %1)").arg(turma().ano));
    // A class with no enrolments has no announcements either: lines that would count zero students
    // are dropped, not shown empty.
    EXPECT_EQ(announcements::quadroDeLeituras(local, 30, 30, turma(903)).size(), 0u);
    QStringList nomes;
    // The list of classes opens with the entry of code 0, and a class without a shift, such as
    // 903, is listed as well.
    for (const announcements::Turma& t : announcements::turmasDoAno(local, turma().ano))
        nomes << QString::number(t.codigo) + QLatin1Char('|') + t.nome;
    EXPECT_EQ(nomes, (QStringList{"0| << TODAS >> ", "901|1º ANO A", "902|2º ANO B", "903|3º ANO"}));
}

// Every line and every device of the board as summed from the rows.
// `daAba`: as the LEITURAS tab reads it as it opens.
QStringList tudo(db::Connection& local, const announcements::FiltroDeTurma& filtro, bool* guardado = nullptr,
                 bool daAba = false)
{
    // The flag guardada is left out of the text on purpose, so that a kept board and a summed one
    // compare equal when their contents do.
    QStringList linhas;
    for (const announcements::LinhaDoQuadro& l : daAba ? announcements::quadroDaAba(local, 30, 30, filtro, false)
                                                       : announcements::quadroDeLeituras(local, 30, 30, filtro)) {
        // Overwritten by each line, so the caller ends with the flag of the last one. An empty
        // board leaves it as the caller set it.
        if (guardado)
            *guardado = l.guardada;
        // The announcement's text is the last argument, so a percent sign and digit inside it are
        // not taken for a place marker.
        linhas << QStringLiteral("%1 %2 %3|%4/%5/%6/%7/%8|%9")
                      .arg(l.data.toString(Qt::ISODate), l.hora.toString(Qt::ISODate))
                      .arg(l.acompanhada)
                      .arg(l.alunos)
                      .arg(l.aparelhos)
                      .arg(l.lidos)
                      .arg(l.pendentes)
                      .arg(l.lembretes)
                      .arg(l.texto);
        // The students are asked for with the line itself, so this also covers how a kept line
        // finds its own.
        for (const announcements::LeituraDoAluno& a : announcements::leiturasDoComunicado(local, l, filtro))
            linhas << QStringLiteral("  %1|%2|%3|%4|%5|%6|%7|%8|%9")
                          .arg(a.codcli, a.aluno, a.responsavel, a.imei, a.turma, a.telefone)
                          .arg(a.enviado)
                          .arg(a.aEnviar)
                          .arg(a.lido() ? a.lidoEm.toString(Qt::ISODate) + a.hora.toString(Qt::ISODate) : QString());
    }
    return linhas;
}

TEST_F(NaoLeram, TheBoardKeptIsTheBoardSummedFromTheRowsAndIsLeftOnceTheyChange)
{
    jobs::prepararTabelas(local);
    // A reminder, so that the kept board has one too.
    dbs.local(QStringLiteral("insert into peraluz_lembretes select current_date, md5('Lembrete'), current_date,"
                             " md5('%1'), now(); insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado,"
                             " CodCli, IMEI, Enviado, DtLido, HrLido) values ('Lembrete', current_date, '12:00:00', 11,"
                             " '351112', 'S', current_date, '13:00:00')")
                  .arg(support::reuniao));
    for (const qint64 codturma : {0, 901, 902}) {
        // Summed before guardarQuadro, which changes where the same call reads from.
        const QStringList somado = tudo(local, turma(codturma));
        announcements::guardarQuadro(local, turma().ano);
        bool guardado = false;
        EXPECT_EQ(tudo(local, turma(codturma), &guardado), somado) << codturma;
        // Equal contents don't tell where they came from; the flag does.
        EXPECT_TRUE(guardado);
    }
    // Another year's board is not this one's.
    EXPECT_FALSE(announcements::quadroGuardado(local, 30, 30, {QStringLiteral("1999")}));
    // A read that came back since: the rows are read again.
    dbs.local(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '14:00:00' where CodCli = 15"));
    // A kept board that no longer matches the rows is refused, and quadroDeLeituras falls back to
    // summing them.
    EXPECT_FALSE(announcements::quadroGuardado(local, 30, 30, turma()));
    // Two reads from the start, one from the reminder that ANA's second device answered, and the
    // one just written for DANI make 4.
    EXPECT_EQ(announcements::quadroDeLeituras(local, 30, 30, turma())[0].lidos, 4);
    // Gives back an empty text when the board was kept. The count was 4 before this call too, so
    // it's the flag below that shows the keeping.
    EXPECT_EQ(announcements::guardarQuadroSeDer(local, turma().ano), QString());
    EXPECT_EQ(announcements::quadroDeLeituras(local, 30, 30, turma())[0].lidos, 4);
    EXPECT_TRUE(announcements::quadroDeLeituras(local, 30, 30, turma())[0].guardada);
}

TEST_F(NaoLeram, TheFamiliesWithNoAppAreThoseOfTheClassWithNoSlotFilled)
{
    const announcements::LinhaDoQuadro linha = announcements::quadroDeLeituras(local)[0];
    // One text per family, "student|class|phone|situation", for the class asked for.
    const auto nomes = [&](qint64 codturma) {
        QStringList semApp;
        for (const announcements::FamiliaAChamar& f : announcements::semAplicativo(local, turma(codturma), linha))
            semApp << f.aluno + QLatin1Char('|') + f.turma + QLatin1Char('|') + f.telefone + QLatin1Char('|')
                          + f.situacao;
        return semApp;
    };
    EXPECT_EQ(nomes(0), QStringList{"EVA|2º ANO B|(11) 3333-0016|SEM APLICATIVO"});
    EXPECT_EQ(nomes(902), QStringList{"EVA|2º ANO B|(11) 3333-0016|SEM APLICATIVO"});
    // ANA and BRUNO both have a device, so class 901 leaves nobody to call for this reason.
    EXPECT_EQ(nomes(901), QStringList());
}

TEST_F(NaoLeram, TheCsvOfTheDaysIsReadBackByAnotherParserAsWritten)
{
    // The reading back depends on programs outside the build, so a machine without them skips the
    // test and does not fail it.
    if (!support::leitoresDasListas())
        GTEST_SKIP() << "no python3 nor pdftotext to read the lists back with here";
    // A name someone else wrote that a spreadsheet would run.
    dbs.local(QStringLiteral("update cadcliente set cliente = '=HYPERLINK(\"http://x\";\"DANI\")' where codcli = 15"));
    const std::vector<announcements::FamiliaAChamar> familias = announcements::quemNaoLeuNosDias(local, 30, 30,
                                                                                                 turma());
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nao-leram.csv"));
    QFile saida(arquivo);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(announcements::listaEmCsv(familias));
    // Closed before the other parser opens the file, as what was written may still sit in the
    // buffer of QFile.
    saida.close();
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString antes = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy"));
    // The newest day comes first and the names are in order within it. BRUNO is absent because he
    // read, and EVA because she has no row. ANA is there today for her mother's device alone, her
    // father's having read. DANI is on that same device and still has a line of her own, as the
    // list goes by student and device. The apostrophe before her name is put in by the writing,
    // not stored.
    const std::vector<QStringList> esperadas{
        {"DATA", "COMUNICADO", "ALUNO", "TURMA", "RESPONSÁVEL", "TELEFONE", "IMEI", "SITUAÇÃO"},
        {hoje, support::reuniao, "'=HYPERLINK(\"http://x\";\"DANI\")", "2º ANO B", "MÃE", "(11) 98888-1112", "351112",
         "NÃO LEU"},
        {hoje, support::reuniao, "ANA", "1º ANO A", "MÃE", "(11) 98888-1112", "351112", "NÃO LEU"},
        {hoje, support::reuniao, "CAIO", "2º ANO B", "RESPONSÁVEL", "(11) 3333-0013", "353331", "A ENVIAR"},
        {antes, "Passeio", "ANA", "1º ANO A", "PAI", "(11) 99999-1111", "351111", "NÃO LEU"},
    };
    EXPECT_EQ(support::csvLido(arquivo), esperadas);
}

} // namespace

// A change to the rows the board is made from, by anyone.
struct Mudanca {
    const char* name;
    const char* comando; // %1 the announcement of today, %2 the year
};

// In the global namespace like Mudanca itself, where GoogleTest looks for it.
void PrintTo(const Mudanca& m, std::ostream* out)
{
    *out << m.name;
}

// WithParamInterface adds the parameter to a fixture that is already a testing::Test;
// TestWithParam would bring in a second one.
class QuadroDepoisDe : public NaoLeram, public testing::WithParamInterface<Mudanca> {
protected:
    // In SetUp and not in a constructor because ASSERT_TRUE returns from the function it is in,
    // and a fatal failure here keeps the test body from running.
    void SetUp() override
    {
        jobs::prepararTabelas(local);
        // The first day and text of the link are the reminder's, the second pair the
        // announcement's. The reminder itself is an ordinary row of cadcomunicado, sent and read.
        dbs.local(QStringLiteral("insert into peraluz_lembretes select current_date, md5('Lembrete'), current_date,"
                                 " md5('%1'), now(); insert into cadcomunicado (Comunicado, dtComunicado,"
                                 " HrComunicado, CodCli, IMEI, Enviado, DtLido, HrLido) values ('Lembrete',"
                                 " current_date, '12:00:00', 11, '351112', 'S', current_date, '13:00:00')")
                      .arg(support::reuniao));
        // Made as a run makes it, from the second after the rows were
        // written: the tab would trust it without reading them, were none
        // written since.
        announcements::guardarQuadro(local, turma().ano);
        // The starting point: without a board that both readers accept, their refusal after the
        // change would prove nothing.
        ASSERT_TRUE(announcements::quadroGuardado(local, 30, 30, turma()));
        ASSERT_TRUE(announcements::quadroEmDiaParaAba(local, turma().ano, 30));
    }

    void mudar()
    {
        // Plain replacement leaves a command without a marker as it stands, while arg would warn
        // of a missing one. A command may hold several statements, as aReminderQueued does.
        dbs.local(QString::fromUtf8(GetParam().comando)
                      .replace(QStringLiteral("%1"), support::reuniao)
                      .replace(QStringLiteral("%2"), turma().ano));
    }
};

TEST_P(QuadroDepoisDe, IsNoLongerReadAndIsMadeAgainAsTheRowsSumUp)
{
    mudar();
    EXPECT_FALSE(announcements::quadroGuardado(local, 30, 30, turma()));
    // Nor by the tab, which sees it as it opens and makes the board again.
    EXPECT_FALSE(announcements::quadroEmDiaParaAba(local, turma().ano, 30));
    // Taken while the kept board is refused, so these come from the rows, and held by class for
    // the two comparisons that follow.
    std::map<qint64, QStringList> somados;
    for (const qint64 codturma : {0, 901, 902})
        somados[codturma] = tudo(local, turma(codturma));
    // Read the way the tab reads, before guardarQuadro is called here, so the tab has to get past
    // the outdated board by itself.
    for (const qint64 codturma : {0, 901, 902})
        EXPECT_EQ(tudo(local, turma(codturma), nullptr, true), somados[codturma]) << codturma;
    // Takes the year alone: one call keeps the board for all the classes together and for each
    // class.
    announcements::guardarQuadro(local, turma().ano);
    for (const qint64 codturma : {0, 901, 902}) {
        bool guardado = false;
        EXPECT_EQ(tudo(local, turma(codturma), &guardado), somados[codturma]) << codturma;
        // With every row deleted there is no line to carry the flag, so an empty board passes
        // without it.
        EXPECT_TRUE(guardado || somados[codturma].isEmpty()) << codturma;
    }
}

// Several of these leave the totals as they were, so counting is not enough to notice them. A read
// at another time keeps the number of reads, a changed device keeps the number of devices, and
// giving DANI's row to EVA, of the same class, keeps the students of 902. Others touch no
// announcement row at all, only the enrolments or the reminder links.
INSTANTIATE_TEST_SUITE_P(
    Mudancas, QuadroDepoisDe,
    testing::Values(
        Mudanca{"aRowAdded", "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli, IMEI,"
                             " Enviado) values ('%1', current_date, '08:00:05', 16, '359999', 'N')"},
        Mudanca{"aRowSent", "update cadcomunicado set Enviado = 'S' where CodCli = 13 and Comunicado = '%1'"},
        Mudanca{"aRowRead", "update cadcomunicado set DtLido = current_date, HrLido = '10:00:00' where CodCli = 15"},
        Mudanca{"aReadAtAnotherTime", "update cadcomunicado set HrLido = '09:30:00' where CodCli = 11 and"
                                      " IMEI = '351111' and Comunicado = '%1'"},
        Mudanca{"aRowDeleted", "delete from cadcomunicado where CodCli = 12 and Comunicado = '%1'"},
        Mudanca{"aDeviceChanged", "update cadcomunicado set IMEI = '351119' where CodCli = 11 and IMEI = '351111'"
                                  " and Comunicado = '%1'"},
        Mudanca{"aRowOfAnotherStudent", "update cadcomunicado set CodCli = 16 where CodCli = 15"},
        Mudanca{"aReminderQueued",
                "insert into peraluz_lembretes select current_date, md5('Lembrete 2'), current_date - interval 3 day,"
                " md5('Passeio'), now(); insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, CodCli,"
                " IMEI, Enviado) values ('Lembrete 2', current_date, '14:00:00', 11, '351111', 'N')"},
        Mudanca{"aLinkToRowsAlreadyThere", "insert into peraluz_lembretes select current_date - interval 3 day,"
                                           " md5('Passeio'), current_date, md5('%1'), now()"},
        Mudanca{"aLinkGone", "delete from peraluz_lembretes"},
        Mudanca{"aStudentChangedClass", "update cadmatricula set codturma = 901 where codcli = 13"},
        Mudanca{"aStudentLeftTheYear", "delete from cadmatricula where codcli = 15"},
        Mudanca{"aStudentEnrolledTwice", "insert into cadmatricula (codcli, periodoletivo, codturma) values (16, %2,"
                                         " 901)"},
        Mudanca{"aTextEditedInPlace", "update cadcomunicado set Comunicado = 'Passeio ao zoo' where Comunicado ="
                                      " 'Passeio'"},
        Mudanca{"oneRowsTextEdited", "update cadcomunicado set Comunicado = 'Passeio!' where CodCli = 13 and"
                                     " Comunicado = 'Passeio'"},
        Mudanca{"aTextOfTheSameLettersInOtherCase", "update cadcomunicado set Comunicado = 'PASSEIO' where"
                                                    " Comunicado = 'Passeio'"},
        Mudanca{"aRowMovedToAnotherDay", "update cadcomunicado set dtComunicado = current_date - interval 1 day"
                                         " where CodCli = 11 and Comunicado = 'Passeio'"},
        Mudanca{"anAnnouncementLeftTheDays", "update cadcomunicado set dtComunicado = current_date - interval 40 day"
                                             " where Comunicado = 'Passeio'"},
        Mudanca{"everyRowDeleted", "delete from cadcomunicado"}));

// Nothing changed: the board kept stays, and making it again reads no row.
TEST_F(NaoLeram, AnHourWithNothingNewLeavesTheBoardAsItWas)
{
    jobs::prepararTabelas(local);
    announcements::guardarQuadro(local, turma().ano);
    const QStringList antes = tudo(local, turma());
    // A mark put in the kept board by hand: had the next guardarQuadro written the lines again,
    // the real texts would be back.
    dbs.local(QStringLiteral("update peraluz_quadro set texto = 'intocado' where codturma <> -1"));
    announcements::guardarQuadro(local, turma().ano);
    EXPECT_TRUE(announcements::quadroEmDiaParaAba(local, turma().ano, 30));
    bool guardado = false;
    const QStringList depois = tudo(local, turma(), &guardado);
    EXPECT_TRUE(guardado);
    // The same number of lines, students included, though the marked text is no longer that of an
    // announcement.
    ASSERT_EQ(depois.size(), antes.size());
    EXPECT_TRUE(depois[0].endsWith(QStringLiteral("|intocado")));
}

// How a run that makes the board ends in the middle of it, on tables with or
// without transactions.
struct Corte {
    const char* name;
    // Goes into the alter table statements as the engine's name.
    const char* motor;
    bool linkCaido; // else the window closed (the job's silent end)
};

void PrintTo(const Corte& c, std::ostream* out)
{
    *out << c.name;
}

// Ends the job where the window would handle its events.
class CortaNosEventos : public jobs::SemAndamento {
public:
    // The session number is asked for through local itself, because CONNECTION_ID() answers for
    // the connection that asks. It must be connected by then, and both arguments are used by
    // reference.
    CortaNosEventos(support::TestDatabases& dbs, db::Connection& local, bool linkCaido)
        : dbs_(dbs)
        , sessao_(local.query(QStringLiteral("SELECT CONNECTION_ID()")).text(0, 0))
        , linkCaido_(linkCaido)
    {
    }

    // guardarQuadro calls this in the middle of its work. Throwing unwinds the run from here;
    // killing the session lets it go on until its next statement fails with a db::Error.
    void eventos() override
    {
        if (!linkCaido_)
            throw SilentAbort{};
        dbs_.local(QStringLiteral("KILL ") + sessao_);
    }

private:
    support::TestDatabases& dbs_;
    QString sessao_;
    bool linkCaido_;
};

class QuadroCortado : public NaoLeram, public testing::WithParamInterface<Corte> {};

TEST_P(QuadroCortado, LeavesABoardTheNextReadDoesNotTrustAndTheNextRunMakesWhole)
{
    jobs::prepararTabelas(local);
    // A whole board is kept first, so the cut run has an older one to replace.
    announcements::guardarQuadro(local, turma().ano);
    dbs.local(QStringLiteral("alter table peraluz_quadro engine = %1; alter table peraluz_quadro_leituras engine = %1;"
                             " alter table peraluz_quadro_firmas engine = %1")
                  .arg(QLatin1String(GetParam().motor)));
    // With nothing changed guardarQuadro leaves the board alone, and there would be no half-made
    // one to find. These two make it write again.
    dbs.local(QStringLiteral("update cadcomunicado set DtLido = current_date, HrLido = '10:00:00' where CodCli = 15;"
                             " update cadmatricula set codturma = 901 where codcli = 13"));
    // The right answer, summed from the changed rows before the run is cut.
    const QStringList somado = tudo(local, turma());
    CortaNosEventos corte(dbs, local, GetParam().linkCaido);
    try {
        // The days are given just to reach the last parameter, the progress object that cuts the
        // run.
        announcements::guardarQuadro(local, turma().ano, announcements::diasDoQuadro, &corte);
        ADD_FAILURE() << "the run was not cut";
    } catch (const db::Error&) {
        // Each ending has its own exception, and getting the other one means the run was cut in a
        // way the case didn't ask for.
        EXPECT_TRUE(GetParam().linkCaido);
    } catch (const SilentAbort&) {
        EXPECT_FALSE(GetParam().linkCaido);
    }
    // A new connection, since the session of local may be dead, and because what matters is what
    // others see of the tables.
    db::Connection outra;
    outra.settings() = dbs.localSettings();
    outra.connect();
    EXPECT_FALSE(announcements::quadroGuardado(outra, 30, 30, turma()));
    EXPECT_FALSE(announcements::quadroEmDiaParaAba(outra, turma().ano, 30));
    // The half-made board is passed over and the rows give the right answer meanwhile.
    EXPECT_EQ(tudo(outra, turma()), somado);
    announcements::guardarQuadro(outra, turma().ano);
    bool guardado = false;
    EXPECT_EQ(tudo(outra, turma(), &guardado), somado);
    EXPECT_TRUE(guardado);
}

// InnoDB undoes the unfinished writes of a dropped session, while Aria keeps each one already
// made, so the board must be refused in both states.
INSTANTIATE_TEST_SUITE_P(Cortes, QuadroCortado,
                         testing::Values(Corte{"linkDroppedInATransaction", "InnoDB", true},
                                         Corte{"windowClosedInATransaction", "InnoDB", false},
                                         Corte{"linkDroppedWithoutTransactions", "Aria", true},
                                         Corte{"windowClosedWithoutTransactions", "Aria", false}));
