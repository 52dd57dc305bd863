// What a run of --ciclo that did not end well leaves in the machine's own
// log (the Windows Event Log): the type, the event's number and its text.

#include "cycle/Alarme.h"
#include "cycle/Opcoes.h"

#include <gtest/gtest.h>

namespace {

using program::Event;

// Gives cycle::eventoDoCiclo an exit code and the run's error lines and checks the event it
// returns. Each row pairs a code with the type and opening text expected, and one test body checks
// them all with the same two error lines. Two plain tests cover the ends: a run that did
// everything returns no event, and an overlong text is cut.
struct EventCase {
    const char* name;
    int codigo;
    Event::Type tipo;
    const char* texto;
};

void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

class EventoDoCiclo : public testing::TestWithParam<EventCase> {};

TEST_P(EventoDoCiclo, TellsTheCodeWhatItMeansAndWhatTheRunSaid)
{
    // The row's texto is only the opening; the error lines are the same for every row and are
    // added in the comparison.
    const EventCase& c = GetParam();
    const QStringList erros{QStringLiteral("Can't connect to server on 'nuvem' (110)"),
                            QStringLiteral("Servidor nuvem, porta 3306")};
    const std::optional<Event> evento = cycle::eventoDoCiclo(c.codigo, erros);
    // Ends the test when there is no event, since the lines below dereference the optional.
    ASSERT_TRUE(evento);
    EXPECT_EQ(evento->type, c.tipo);
    // The event's number is the exit code itself, so a log can be filtered by it.
    EXPECT_EQ(evento->id, c.codigo);
    // The opening, a blank line, then the errors one to a line in the order given. The opening
    // goes through fromUtf8 because it holds accented letters.
    EXPECT_EQ(evento->text, QString::fromUtf8(c.texto)
                                + QStringLiteral("\n\nCan't connect to server on 'nuvem' (110)\n"
                                                 "Servidor nuvem, porta 3306"));
}

// Codes 1, 3, 4 and 5 are errors; 6, 7 and 8 are warnings. The texts spell the numbers out, so
// renumbering a constant fails here too. The closing lambda makes each row's name part of the
// test's name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EachCode, EventoDoCiclo,
    testing::Values(
        EventCase{"aJobFailed", cycle::JobFailed, Event::Type::Error,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 1: uma tarefa falhou; as "
                  "anteriores foram concluídas"},
        EventCase{"theStartFailed", cycle::StartupFailed, Event::Type::Error,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 3: erro ao iniciar, antes das "
                  "tarefas (sys.txt, banco.txt, dados da escola, tabelas peraluz_* do banco local, trava da escola "
                  "recusada pelo banco local)"},
        EventCase{"theSchoolsDatabaseCannotBeReached", cycle::LocalUnreachable, Event::Type::Error,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 4: não foi possível conectar ao "
                  "banco local"},
        EventCase{"badSettings", cycle::BadSettings, Event::Type::Error,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 5: peraluz.ini com erro, "
                  "ilegível, ou ausente onde PERALUZ_CONFIG indica"},
        EventCase{"gradesRefused", cycle::GradesRefused, Event::Type::Warning,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 6: a nuvem recusou notas; as "
                  "demais foram publicadas"},
        EventCase{"anotherRunsTurn", cycle::SchoolBusy, Event::Type::Warning,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 7: outra tarefa do Peraluz "
                  "esteve em andamento na escola durante toda a espera (a mensagem diz qual, em que máquina e desde "
                  "quando); nada foi feito"},
        EventCase{"stopped", cycle::Interrupted, Event::Type::Warning,
                  "A execução automática do Peraluz (--ciclo) terminou com o código 8: interrompido (SIGTERM ou fim "
                  "da tarefa); o que foi feito até ali fica"}),
    [](const testing::TestParamInfo<EventCase>& row) { return row.param.name; });

TEST(EventoDoCiclo, ARunThatDidEverythingLeavesNone)
{
    // The empty optional is the answer for Done: there is no event at all, not one with an empty
    // text.
    EXPECT_FALSE(cycle::eventoDoCiclo(cycle::Done, {}));
}

TEST(EventoDoCiclo, AVeryLongTextIsCutWhereWindowsTakesIt)
{
    const std::optional<Event> evento = cycle::eventoDoCiclo(cycle::JobFailed, {QString(100'000, QLatin1Char('x'))});
    ASSERT_TRUE(evento);
    // The length must equal the limit exactly: the opening and the 100,000 letters together are
    // cut at the limit, not short of it.
    EXPECT_EQ(evento->text.size(), program::longestEventText);
}

} // namespace
