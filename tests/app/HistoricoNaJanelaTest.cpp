// The record of the window's runs, the hourly one and those of its buttons,
// and the school's last run in the window's header.

#include "CicloDaJanela.h"
#include "TestPrinting.h"

#include "app/Bandeja.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QSignalSpy>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

using cyclefixture::CicloTest;
using cyclefixture::runs;

// The header's line: the short form, cut to the label's width. Qt's offscreen
// platform on Windows knows no fonts, and cuts anything.
QString headerLine(const QLabel* label, const QString& shortForm)
{
    return label->fontMetrics().elidedText(shortForm, Qt::ElideRight, label->width());
}

bool fontsKnown()
{
    return !QFontDatabase::families().isEmpty();
}

// The window's runs: the hourly one and those of its buttons.
TEST_F(CicloTest, TheHeaderShowsTheSchoolsLastRunFromAnyMachine)
{
    open();
    ASSERT_EQ(runs(dbs), QStringList());
    EXPECT_EQ(janela().ultimaExecucao(), QString());
    // One that ran elsewhere before the window opened.
    dbs.local(QStringLiteral("insert into peraluz_execucoes (inicio, fim, maquina, usuario, origem, sessao, etapa,"
                             " resultado) values ('2026-12-13 14:02:00', '2026-12-13 14:03:00', 'SECRETARIA', 'maria',"
                             " 'execução automática (--ciclo)', 1, 'notas', 'concluida')"));
    window.reset();
    open();
    support::Janela j = janela();
    const QLabel& ultima = j.controle<QLabel>("ultimaExecucao");
    const QLabel& contagem = j.controle<QLabel>("Label15");
    EXPECT_EQ(j.ultimaExecucao(), headerLine(&ultima, QStringLiteral("Última: 13/12 14:02, concluída")));
    EXPECT_EQ(j.detalheDaUltimaExecucao(),
              QStringLiteral("Última execução: 13/12 14:02, concluída (SECRETARIA, execução automática (--ciclo))"));
    // Right of the countdown, inside the header, left of the licence.
    const QRect place = ultima.geometry();
    if (fontsKnown()) {
        EXPECT_GE(place.left(), contagem.x() + contagem.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")));
    }
    EXPECT_LE(place.right(), j.controle("Label7").x());
    EXPECT_EQ(ultima.parentWidget(), &j.controle("Panel1"));

    // The hourly run, now.
    queueAnnouncement();
    j.acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_EQ(runs(dbs).value(1),
              QStringLiteral("execução de hora em hora da janela|concluida|notas|1/1/1/1/0|com fim"));
    EXPECT_TRUE(j.detalheDaUltimaExecucao().endsWith(QStringLiteral(", concluída (%1, execução de hora em hora"
                                                                    " da janela)")
                                                         .arg(QSysInfo::machineHostName())))
        << j.detalheDaUltimaExecucao().toStdString();
    EXPECT_FALSE(j.detalheDaUltimaExecucao().contains(QStringLiteral("13/12 14:02")));
    // Minimised to the notification area, the icon's tooltip says it too.
    window->ApplicationEvents1Minimize();
    ASSERT_TRUE(j.temControle<QSystemTrayIcon>("TrayIcon1"));
    EXPECT_TRUE(j.bandeja().toolTip().endsWith(QStringLiteral("\n") + j.detalheDaUltimaExecucao()))
        << j.bandeja().toolTip().toStdString();
}

TEST_F(CicloTest, AFailedWindowRunRecordsTheErrorItShowed)
{
    // A student with a device has a grade to publish: the job needs the cloud.
    dbs.local(QStringLiteral("update cadcliente set IMEIPai = '351111'"));
    settings.cloud.port = 1;
    open();
    support::Janela j = janela();
    dialogs.answer(true);
    j.enviarNotas();
    ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.shown[1].startsWith(QStringLiteral("error|peraluz|Can't connect")))
        << dialogs.shown[1].toStdString();
    EXPECT_EQ(runs(dbs), QStringList{QStringLiteral("publicação das notas|falhou|notas|-/-/-/-/-|com fim")});
    const QString why = dbs.localRows(QStringLiteral("select motivo from peraluz_execucoes")).value(0);
    EXPECT_TRUE(why.startsWith(QStringLiteral("Can't connect"))) << why.toStdString();
    EXPECT_FALSE(why.contains(QLatin1Char('\n')));
    EXPECT_TRUE(j.detalheDaUltimaExecucao().contains(QStringLiteral(", falhou na publicação das notas (")));
    // Every short form fits the header whole, with the window's fonts.
    if (fontsKnown()) {
        EXPECT_TRUE(j.ultimaExecucao().endsWith(QStringLiteral(", erro nas notas")))
            << j.ultimaExecucao().toStdString();
    }
    const QLabel& ultima = j.controle<QLabel>("ultimaExecucao");
    for (const char* longest : {"erro nos comunicados", "notas recusadas", "não terminou", "concluída, 99 troca(s)"}) {
        if (!fontsKnown())
            break;
        const QString text = QStringLiteral("Última: 31/12 23:59, ") + QString::fromUtf8(longest);
        EXPECT_LE(ultima.fontMetrics().horizontalAdvance(text), ultima.width()) << longest;
    }
    // The lock went with the run: the next one takes it.
    window->conexaoRemota().settings().port = dbs.cloudSettings().port;
    dialogs.answer(true);
    j.enviarNotas();
    EXPECT_EQ(runs(dbs).value(1), QStringLiteral("publicação das notas|concluida|notas|-/-/-/1/0|com fim"));
}

// A slot that changed hands in the window's hour shows in the header's line.
TEST_F(CicloTest, TheHeaderTellsSlotsTakenByAnotherDevice)
{
    open();
    support::Janela j = janela();
    j.acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_FALSE(j.ultimaExecucao().contains(QStringLiteral("troca"))) << j.ultimaExecucao().toStdString();
    dbs.cloud(
        QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('359999', '98765-4321', 'ZZZ')"));
    j.acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    EXPECT_EQ(dbs.localRows(QStringLiteral("select IMEIPai from cadcliente")), QStringList{QStringLiteral("359999")});
    if (fontsKnown()) {
        EXPECT_TRUE(j.ultimaExecucao().endsWith(QStringLiteral(", concluída, 1 troca(s)")))
            << j.ultimaExecucao().toStdString();
    }
}

// A failure keeps the header's line red until a run ends well, and the first
// one after a run that ended well is told beside the clock, once.
struct AvisoCase {
    const char* name;
    bool trayAvailable;
    int avisos; // notifications after two failures, a success and a failure
};

void PrintTo(const AvisoCase& c, std::ostream* os)
{
    *os << c.name;
}

class AvisoDeFalha : public CicloTest, public testing::WithParamInterface<AvisoCase> {};

TEST_P(AvisoDeFalha, TheHeaderStaysRedUntilARunEndsWellAndTheFirstFailureIsTold)
{
    trayAvailable = GetParam().trayAvailable;
    open();
    support::Janela j = janela();
    const QLabel& ultima = j.controle<QLabel>("ultimaExecucao");
    const QColor normal = ultima.palette().color(QPalette::WindowText);
    ASSERT_NE(normal, QColor(Qt::red));
    QSignalSpy avisos(window->findChild<app::Bandeja*>(QStringLiteral("bandeja")), &app::Bandeja::falhaAvisada);
    const auto hora = [&] {
        j.acertarContagem(QStringLiteral("00:00:00"));
        window->Timer1Timer();
    };

    // The cloud goes away: the hourly run fails, twice.
    window->conexaoRemota().settings().port = 1;
    hora();
    EXPECT_EQ(runs(dbs).value(0).section(QLatin1Char('|'), 1, 1), QStringLiteral("falhou"));
    EXPECT_EQ(ultima.palette().color(QPalette::WindowText), QColor(Qt::red));
    const int depoisDaPrimeira = static_cast<int>(avisos.count());
    if (GetParam().trayAvailable) {
        ASSERT_EQ(depoisDaPrimeira, 1);
        const QString texto = avisos.at(0).at(0).toString();
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Uma execução do Peraluz falhou: "))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral(", falhou na gravação dos IMEIs ("))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("): Can't connect"))) << texto.toStdString();
    }
    hora();
    EXPECT_EQ(ultima.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(avisos.count(), depoisDaPrimeira);

    // It comes back: the line is the header's colour again.
    window->conexaoRemota().settings().port = dbs.cloudSettings().port;
    hora();
    EXPECT_EQ(runs(dbs).value(2).section(QLatin1Char('|'), 1, 1), QStringLiteral("concluida"));
    EXPECT_EQ(ultima.palette().color(QPalette::WindowText), normal);

    // And the next failure is told again: the cloud's list of devices is gone.
    dbs.cloud(QStringLiteral("rename table cadaparelho to cadaparelho_fora"));
    hora();
    EXPECT_EQ(runs(dbs).value(3).section(QLatin1Char('|'), 1, 1), QStringLiteral("falhou"));
    EXPECT_EQ(ultima.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(avisos.count(), GetParam().avisos);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutANotificationArea, AvisoDeFalha,
                         testing::Values(AvisoCase{"withANotificationArea", true, 2},
                                         AvisoCase{"withoutOne", false, 0}),
                         [](const testing::TestParamInfo<AvisoCase>& row) { return row.param.name; });

// A run that fails elsewhere while the window is open (the hourly task
// without a window) turns the line red at the next reading, and is told.
TEST_F(CicloTest, ARunThatFailsElsewhereWhileTheWindowIsOpenIsReadAgainAndTold)
{
    open();
    support::Janela j = janela();
    j.acertarContagem(QStringLiteral("00:00:00"));
    window->Timer1Timer();
    const QLabel& ultima = j.controle<QLabel>("ultimaExecucao");
    ASSERT_NE(ultima.palette().color(QPalette::WindowText), QColor(Qt::red));
    QSignalSpy avisos(window->findChild<app::Bandeja*>(QStringLiteral("bandeja")), &app::Bandeja::falhaAvisada);
    dbs.local(QStringLiteral("insert into peraluz_execucoes (inicio, fim, maquina, usuario, origem, sessao, etapa,"
                             " resultado, motivo) values (now(), now(), 'SERVIDOR', 'SYSTEM',"
                             " 'execução automática (--ciclo)', 1, 'notas', 'falhou', 'Access denied')"));
    auto* releitura = window->findChild<QTimer*>(QStringLiteral("releituraDaUltimaExecucao"));
    ASSERT_NE(releitura, nullptr);
    EXPECT_GE(releitura->interval(), 60'000);
    releitura->setInterval(1);
    EXPECT_TRUE(avisos.wait(5'000));
    EXPECT_EQ(ultima.palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(j.detalheDaUltimaExecucao().contains(QStringLiteral("falhou na publicação das notas (SERVIDOR")))
        << j.detalheDaUltimaExecucao().toStdString();
    EXPECT_TRUE(avisos.value(0).value(0).toString().endsWith(QStringLiteral(": Access denied")));
}

// A run that failed elsewhere (the hourly task without a window) is red when
// the window opens.
TEST_F(CicloTest, ARunThatFailedBeforeTheWindowOpenedIsRed)
{
    open();
    dbs.local(QStringLiteral("insert into peraluz_execucoes (inicio, fim, maquina, usuario, origem, sessao, etapa,"
                             " resultado, motivo) values ('2026-12-13 14:02:00', '2026-12-13 14:03:00', 'SERVIDOR',"
                             " 'SYSTEM', 'execução automática (--ciclo)', 1, 'notas', 'falhou', 'Access denied')"));
    window.reset();
    open();
    support::Janela j = janela();
    EXPECT_EQ(j.controle<QLabel>("ultimaExecucao").palette().color(QPalette::WindowText), QColor(Qt::red));
}

} // namespace
