#pragma once

// A school with one student, one device and one grade, for the window's
// hourly run and for the run without a window.

#include "HeadlessProcess.h"
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <chrono>
#include <functional>

namespace cyclefixture {

using namespace std::chrono_literals;
using support::HeadlessProcess;
using support::WindowFixture;

class CicloTest : public testing::Test, public WindowFixture {
protected:
    CicloTest()
    {
        const int year = QDate::currentDate().year();
        dbs.local(QStringLiteral(
                      "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
                      "insert into cadparametos (DtDigBimestre1) values (NULL);"
                      "insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1);"
                      "insert into caddisciplina values (1, 'MATEMÁTICA', 1);"
                      "insert into cadcliente (codcli, cliente, telpai) values (1, 'ANA', '98765-4321');"
                      "insert into cadmatricula (codcli, periodoletivo, codturma) values (1, %1, 1);"
                      "insert into notas (codcli, coddisciplina, codturma, codperiodo, m1) values (1, 1, 1, %1, 7.5)")
                      .arg(year));
        dbs.cloud(
            QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values ('351111', '98765-4321', 'PAI')"));
    }
    std::vector<QWidget*> locked()
    {
        support::Janela j = janela();
        return {&j.controle("SpinEdit1"),
                &j.controle("Button1"),
                &j.controle("Edit1"),
                &j.controle("btnAplicarTelefones"),
                &j.controle("btnEnviarMensagens"),
                &j.controle("btnEnviarNotas")};
    }
    int enabledControls()
    {
        int enabled = 0;
        for (QWidget* control : locked())
            enabled += control->isEnabled() ? 1 : 0;
        return enabled;
    }
    void queueAnnouncement()
    {
        dbs.local(QStringLiteral("insert into cadcomunicado (Comunicado, CodCli, IMEI, envioImediato, Enviado)"
                                 " values ('Aviso', 1, '351111', 'S', 'N')"));
    }
    // What the cloud and the local slot hold: grades, announcements, IMEI.
    QString progress()
    {
        return QStringLiteral("%1 notas, %2 comunicados, IMEIPai %3")
            .arg(dbs.cloudRows(QStringLiteral("select count(*) from notas")).value(0),
                 dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado")).value(0),
                 dbs.localRows(QStringLiteral("select ifnull(IMEIPai, '-') from cadcliente")).value(0));
    }
};

// The run without a window, as a scheduler starts it.
class HeadlessRun : public CicloTest {
protected:
    HeadlessRun()
    {
        dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                                 "alter table cadcomunicado add envioImediato char(1) default 'N'"));
    }

    // peraluz.ini for the test databases; what the test spoils is changed first.
    void configure(const std::function<void(db::ConnectionSettings& local, db::ConnectionSettings& cloud)>& spoil = {})
    {
        db::ConnectionSettings local = dbs.localSettings();
        db::ConnectionSettings cloud = dbs.cloudSettings();
        if (spoil)
            spoil(local, cloud);
        ASSERT_TRUE(peraluz.configure(local, cloud, {5, 30, 30}));
        configured = true;
    }
    // Runs the program; out and err keep its lines without their date and
    // time, and unstamped counts the lines that had none.
    int run(const QStringList& arguments)
    {
        if (!configured)
            configure();
        const HeadlessProcess::Result result = peraluz.run(arguments, 120'000ms);
        EXPECT_TRUE(result.finished);
        out = result.out;
        err = result.err;
        unstamped = result.unstampedLines;
        return result.exitStatus == QProcess::NormalExit ? result.exitCode : -1;
    }
    // The run's first line: the settings file, and the school's database
    // and server, here both from it.
    QString configLine() const
    {
        const db::ConnectionSettings local = dbs.localSettings();
        return QStringLiteral("Configuração: %1; banco local: %2 (de %1) em %3 (de %1)\n")
            .arg(peraluz.configPath(), local.database, local.server);
    }

    HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
    bool configured = false;
    QString out;
    QString err;
    int unstamped = 0;
};

} // namespace cyclefixture
