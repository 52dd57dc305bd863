// The record of the window's runs, the hourly one and those of its buttons,
// and the school's last run in the window's header.

#include "CicloDaJanela.h"
#include "TestPrinting.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QSysInfo>
#include <QSystemTrayIcon>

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

} // namespace
