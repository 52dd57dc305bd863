#pragma once

// The run without a window, on a school with one student, one device and one
// grade.

#include "EscolaDeUmAluno.h"
#include "HeadlessProcess.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <QDate>

#include <chrono>
#include <functional>

namespace cyclefixture {

using namespace std::chrono_literals;
using support::HeadlessProcess;

// The run without a window, as a scheduler starts it.
class HeadlessRun : public testing::Test {
protected:
    HeadlessRun()
    {
        criarEscolaDeUmAluno(dbs);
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

    void queueAnnouncement() { cyclefixture::queueAnnouncement(dbs); }
    QString progress() { return cyclefixture::progress(dbs); }

    support::TestDatabases dbs;
    HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
    bool configured = false;
    QString out;
    QString err;
    int unstamped = 0;
};

} // namespace cyclefixture
