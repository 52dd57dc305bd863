// One student's picture, for each reason the guardians' app shows nothing of
// the student, and for a student it reaches: the sentence the office reads
// to the guardian, the facts under it, and nothing written on either server.

#include "CicloFixture.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "program/RetratoDoAluno.h"

#include <gtest/gtest.h>

#include <QDate>

#include <ostream>

namespace {

using namespace cyclefixture;

// What both databases hold: every table and its checksum.
QStringList tudo(support::TestDatabases& dbs)
{
    // Each entry reads like "local.<table and checksum>", in the order the tables are listed, so
    // two calls can be compared with one list comparison. A table created in between shows up as
    // an extra entry, even if it is empty.
    QStringList estado;
    // Appends to estado, which it captures by reference. The prefix keeps a table that both sides
    // have, such as cadcomunicado, from being taken for the other side's.
    const auto de = [&](const QString& banco, bool nuvem) {
        const QStringList tabelas = nuvem ? dbs.cloudRows(QStringLiteral("show tables"))
                                          : dbs.localRows(QStringLiteral("show tables"));
        for (const QString& tabela : tabelas) {
            const QString soma = QStringLiteral("checksum table `%1`").arg(tabela);
            estado << banco + QLatin1Char('.')
                          + (nuvem ? dbs.cloudRows(soma) : dbs.localRows(soma)).join(QLatin1Char(' '));
        }
    };
    de(QStringLiteral("local"), false);
    de(QStringLiteral("nuvem"), true);
    return estado;
}

// The year comes from the clock of the machine that runs the tests, as text ready for both the SQL
// and the expected sentences. With 2030 on the clock, ano() gives "2030" and ano(-1) gives "2029".
QString ano(int mais = 0)
{
    return QString::number(QDate::currentDate().year() + mais);
}

// The cases fill this struct by position, so a field added or moved in the middle shifts the
// values of each row. The last three fields have defaults, which lets a row stop at naNuvem.
struct Caso {
    // Also becomes the last part of the test's name, so it must be unique among the cases and hold
    // only characters GoogleTest takes there.
    const char* nome;
    // What the school and the cloud look like, over the school of one
    // student (ANA, father's phone 98765-4321, one device of that phone in
    // the cloud, IMEIPai empty), as statements for each side.
    QString local;
    QString nuvem;
    // Runs --ciclo first, after the cloud's statements and before the
    // school's: slots written, grades published and recorded.
    bool publicar;
    // Passed unchanged to the function and to --aluno. It need not exist in the school:
    // noSuchStudent asks for 77.
    QString aluno;
    // The whole sentence, compared for equality, so a change in the program's wording has to be
    // made here too.
    QString motivo;
    // Facts: the father's devices, what his slot holds and will hold, the
    // grades the next publication sends and those the cloud was left with
    // (-1: no publication recorded).
    int aparelhosDoPai;
    QString imeiDoPai;
    // Differs from imeiDoPai when the next run would change the slot: in
    // slotWrittenByHandAfterARun the slot holds 353333 and 351111 is to be written. In
    // siblingFirstWithThePhone both are empty, because the device goes to the other student.
    QString aGravarNoPai;
    // Zero when the enrolment is not "cursando" or belongs to another year, and also while the
    // father's slot is empty, as in deviceNotWrittenYet.
    int aPublicar;
    int naNuvem;
    // The run that wrote the father's slot, as the picture names it: empty
    // when no record tells.
    QString gravadoPor = {};
    // The run finds the father's slot empty, and fills it.
    bool campoVazio = false;
    // A part of the picture's line of the father's slot.
    QString noRetrato = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Caso.
// Without it a failure would print the struct's raw bytes instead of the case's name.
void PrintTo(const Caso& caso, std::ostream* out)
{
    *out << caso.nome;
}

// HeadlessRun is already a GoogleTest fixture, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class RetratoDoAluno : public HeadlessRun, public testing::WithParamInterface<Caso> {};

// The order of the steps is part of the test: cloud statements, optional run, school statements,
// first snapshot, the picture asked from the library and then from the program, second snapshot.
TEST_P(RetratoDoAluno, SaysWhyInOneSentenceAndWritesNothing)
{
    const Caso& caso = GetParam();
    // Before the run, so that the run sees the changed device list. In
    // slotTakenByTheGuardiansLaterDevice this is how the run finds 352222 and puts it in place of
    // 351111.
    if (!caso.nuvem.isEmpty())
        dbs.cloud(caso.nuvem);
    if (caso.publicar) {
        // With 351111 already in the slot, the run has nothing to write there and leaves no record
        // of it, so everythingFine expects an unknown writer. With campoVazio the run fills the
        // slot itself, and the picture can name "execução 1".
        if (!caso.campoVazio)
            dbs.local(QStringLiteral("update cadcliente set IMEIPai = '351111'"));
        // Fatal, because the publication and the record of the slot that the case expects exist
        // only if this run ended well.
        ASSERT_EQ(run({QStringLiteral("--ciclo")}), 0) << err.toStdString();
    }
    // After the run, so that a case can contradict what the run recorded: 353333 goes over the
    // 351111 that run 1 wrote.
    if (!caso.local.isEmpty())
        dbs.local(caso.local);
    // Taken once the setup and the run are over, so that a difference at the end can only come
    // from asking for the picture.
    const QStringList antes = tudo(dbs);

    // The connections get their settings here and are not opened by the test; they are handed to
    // retratoDoAluno as they are.
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    local.settings() = dbs.localSettings();
    nuvem.settings() = dbs.cloudSettings();
    // The school year is always the current one here. The case anotherYear gets its mismatch by
    // moving the enrolment to ano(-1), not by asking for another year.
    const program::RetratoDoAluno retrato = program::retratoDoAluno(local, nuvem, caso.aluno, ano());
    EXPECT_EQ(retrato.motivo, caso.motivo);
    // Index 0 is the father. It is read in each case, so the entry has to be there even when the
    // student does not exist.
    const program::ResponsavelDoRetrato& pai = retrato.responsaveis[0];
    // Counts the devices that carry the father's phone, whether or not one is in the slot: two
    // when 351111 and 352222 share the ending, and one for the sibling whose device goes to
    // student 1.
    EXPECT_EQ(static_cast<int>(pai.aparelhos.size()), caso.aparelhosDoPai);
    EXPECT_EQ(pai.imei, caso.imeiDoPai);
    EXPECT_EQ(pai.aGravar, caso.aGravarNoPai);
    EXPECT_EQ(static_cast<int>(retrato.notasAPublicar), caso.aPublicar);
    // The optional is empty when no publication is recorded. Mapping that to -1 keeps it apart
    // from a recorded publication of zero grades.
    EXPECT_EQ(retrato.notasNaNuvem ? static_cast<int>(*retrato.notasNaNuvem) : -1, caso.naNuvem);
    // Keeps the first two words only, since what follows them changes with each test run:
    // "execução 1 de ..." becomes "execução 1". An empty text stays empty, which is what the cases
    // without a known writer expect.
    EXPECT_EQ(pai.gravadoPor.section(QLatin1Char(' '), 0, 1), caso.gravadoPor) << pai.gravadoPor.toStdString();
    const QString telefones = program::partesDoRetrato(retrato).telefones;
    // Every string contains the empty one, so a case that leaves noRetrato out passes here and is
    // judged by its other facts.
    EXPECT_TRUE(telefones.contains(caso.noRetrato)) << telefones.toStdString();

    // The same picture without a window.
    EXPECT_EQ(run({QStringLiteral("--aluno"), caso.aluno}), 0) << err.toStdString();
    // The line break is part of the comparison: the sentence must be the whole first line, not
    // just the beginning of a longer one.
    EXPECT_TRUE(out.startsWith(caso.motivo + QLatin1Char('\n'))) << out.toStdString();
    // Ties the two ways together: the text made from the library's picture must appear unchanged
    // in what the program prints.
    EXPECT_TRUE(out.contains(telefones)) << out.toStdString();

    // Covers both pictures, the one made in this process and the one made by the program.
    EXPECT_EQ(tudo(dbs), antes);
}

// Goes in the nuvem field of a case, since the device list is in the cloud.
const QString semAparelho = QStringLiteral("delete from cadaparelho");

// Phones are matched by their last eight digits: 98765-4321 and (91) 98765-4321 both end in
// 8765-4321, so 351111 and 352222 compete for one slot. 5-4321 has only five digits and gives no
// ending. 0000-0000 has eight, but all zeros; its case adds a device with an empty phone, which
// must not be matched to it, so zero devices are expected.
INSTANTIATE_TEST_SUITE_P(
    Motivos, RetratoDoAluno,
    testing::Values(
        Caso{"noPhone",
             QStringLiteral("update cadcliente set telpai = NULL"),
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("Nenhum telefone dos responsáveis está no cadastro do aluno. Cadastre o celular com que o "
                            "responsável instalou o aplicativo."),
             0,
             {},
             {},
             0,
             -1},
        Caso{"shortKey",
             QStringLiteral("update cadcliente set telpai = '5-4321'"),
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("O telefone 5-4321 (telpai) tem menos de oito algarismos: não dá o final de oito "
                            "algarismos que liga o aplicativo ao aluno. Corrija o telefone no cadastro do aluno."),
             0,
             {},
             {},
             0,
             -1},
        Caso{
            "zeroKey",
            QStringLiteral("update cadcliente set telpai = '0000-0000'"),
            QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('350000', '', 'SEM TELEFONE')"),
            false,
            QStringLiteral("1"),
            QStringLiteral("O telefone 0000-0000 (telpai) termina com oito zeros, que não são de um telefone: não dá o "
                           "final de oito algarismos que liga o aplicativo ao aluno. Corrija o telefone no cadastro "
                           "do aluno."),
            0,
            {},
            {},
            0,
            -1},
        Caso{"noDeviceWithTheKey",
             {},
             semAparelho,
             false,
             QStringLiteral("1"),
             QStringLiteral("Nenhum aparelho cadastrado no aplicativo com o final 8765-4321. Confira o telefone "
                            "cadastrado no aplicativo."),
             0,
             {},
             {},
             0,
             -1},
        Caso{"deviceNotWrittenYet",
             {},
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("O aparelho 351111 (final 8765-4321) ainda não foi gravado no campo IMEIPai do aluno: a "
                            "próxima execução grava."),
             1,
             {},
             QStringLiteral("351111"),
             0,
             -1},
        Caso{"slotHeldByAnotherDeviceOfTheGuardian", QStringLiteral("update cadcliente set IMEIPai = '352222'"),
             QStringLiteral(
                 "insert into cadaparelho (imei, tel, responsavel) values ('352222', '(91) 98765-4321', 'PAI')"),
             false, QStringLiteral("1"),
             QStringLiteral("O campo IMEIPai do aluno está com o aparelho 352222; o aparelho 351111, do mesmo final "
                            "8765-4321, não recebe nada: fica no aluno um aparelho só por responsável. Peça ao "
                            "responsável que use o aparelho 352222, ou apague no aplicativo o cadastro do que não é "
                            "usado."),
             2, QStringLiteral("352222"), QStringLiteral("352222"), 1, -1},
        Caso{
            "siblingFirstWithThePhone",
            QStringLiteral("insert into cadcliente (codcli, cliente, telpai) values (2, 'BIA', '98765-4321');"
                           "insert into cadmatricula (codcli, periodoletivo, codturma) values (2, %1, 1)")
                .arg(ano()),
            {},
            false,
            QStringLiteral("2"),
            QStringLiteral("O aparelho do final 8765-4321 fica no aluno 1, que tem o mesmo telefone do pai e vem antes "
                           "na lista: um aparelho vai para um aluno só. Cadastre o telefone no aluno certo."),
            1,
            {},
            {},
            0,
            -1},
        Caso{"enrolmentNotCursando",
             QStringLiteral("update cadcliente set IMEIPai = '351111';"
                            "update cadmatricula set status = 'transferido'"),
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("A matrícula do aluno em %1 está como \"transferido\", não \"cursando\": as notas dele não "
                            "vão para o aplicativo.")
                 .arg(ano()),
             1,
             QStringLiteral("351111"),
             QStringLiteral("351111"),
             0,
             -1},
        Caso{"anotherYear",
             QStringLiteral("update cadmatricula set periodoletivo = %1").arg(ano(-1)),
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("O aluno não tem matrícula no período letivo %1 (tem em %2): o aplicativo mostra só os "
                            "alunos do período letivo.")
                 .arg(ano(), ano(-1)),
             1,
             {},
             {},
             0,
             -1},
        Caso{"gradesNotPublishedYet",
             QStringLiteral("update cadcliente set IMEIPai = '351111'"),
             {},
             false,
             QStringLiteral("1"),
             QStringLiteral("Nenhuma publicação das notas está registrada no banco da escola: a próxima execução "
                            "publica as notas do aluno."),
             1,
             QStringLiteral("351111"),
             QStringLiteral("351111"),
             1,
             -1},
        Caso{"everythingFine",
             {},
             {},
             true,
             QStringLiteral("1"),
             QStringLiteral("Tudo certo: o aplicativo do pai (aparelho 351111) recebe as notas e os comunicados do "
                            "aluno."),
             1,
             QStringLiteral("351111"),
             QStringLiteral("351111"),
             1,
             1,
             {},
             false,
             QStringLiteral("com 351111, gravado por execução desconhecida (antes de o Peraluz guardar as gravações "
                            "dos campos, ou fora dele)")},
        Caso{"slotFilledByARun",
             {},
             {},
             true,
             QStringLiteral("1"),
             QStringLiteral("Tudo certo: o aplicativo do pai (aparelho 351111) recebe as notas e os comunicados do "
                            "aluno."),
             1,
             QStringLiteral("351111"),
             QStringLiteral("351111"),
             1,
             1,
             QStringLiteral("execução 1"),
             true,
             QStringLiteral("com 351111, gravado por execução 1 de ")},
        // Written by hand in the school's database after the run: the record
        // of the run names another IMEI, and the picture does not claim it.
        Caso{
            "slotWrittenByHandAfterARun",
            QStringLiteral("update cadcliente set IMEIPai = '353333'"),
            {},
            true,
            QStringLiteral("1"),
            QStringLiteral("O aparelho 351111 (final 8765-4321) ainda não foi gravado no campo IMEIPai do aluno: a "
                           "próxima execução grava."),
            1,
            QStringLiteral("353333"),
            QStringLiteral("351111"),
            1,
            1,
            {},
            true,
            QStringLiteral("com 353333, gravado fora das execuções do Peraluz (a última que gravou o campo, a execução "
                           "1 de ")},
        Caso{"slotTakenByTheGuardiansLaterDevice",
             {},
             QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('352222', '98765-4321', 'PAI')"),
             true,
             QStringLiteral("1"),
             QStringLiteral("O campo IMEIPai do aluno está com o aparelho 352222; o aparelho 351111, do mesmo final "
                            "8765-4321, não recebe nada: fica no aluno um aparelho só por responsável. Peça ao "
                            "responsável que use o aparelho 352222, ou apague no aplicativo o cadastro do que não é "
                            "usado."),
             2,
             QStringLiteral("352222"),
             QStringLiteral("352222"),
             1,
             1,
             QStringLiteral("execução 1")},
        Caso{"noSuchStudent",
             {},
             {},
             false,
             QStringLiteral("77"),
             QStringLiteral("Nenhum aluno com o código 77 no banco da escola. Confira o código do aluno."),
             0,
             {},
             {},
             0,
             -1}),
    [](const testing::TestParamInfo<Caso>& linha) { return std::string(linha.param.nome); });

// Covers the option that chooses the year and the command lines that are refused.
TEST_F(HeadlessRun, TheStudentsPictureTakesTheSchoolYearAndNeedsACode)
{
    dbs.local(QStringLiteral("update cadmatricula set periodoletivo = %1").arg(ano(-1)));
    // The only enrolment now belongs to last year, so the line with "cursando" can be printed only
    // if --ano replaces the default year.
    EXPECT_EQ(run({QStringLiteral("--aluno"), QStringLiteral("1"), QStringLiteral("--ano"), ano(-1)}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Aluno 1, ANA, período letivo %1: matrícula \"cursando\"").arg(ano(-1))))
        << out.toStdString();
    // Exit code 2 marks a command line that is refused: --aluno without its code here, then
    // --aluno together with --espera, then together with --ciclo.
    EXPECT_EQ(run({QStringLiteral("--aluno")}), 2);
    EXPECT_EQ(run({QStringLiteral("--aluno"), QStringLiteral("1"), QStringLiteral("--espera"), QStringLiteral("5")}),
              2);
    EXPECT_EQ(run({QStringLiteral("--aluno"), QStringLiteral("1"), QStringLiteral("--ciclo")}), 2);
}

} // namespace
