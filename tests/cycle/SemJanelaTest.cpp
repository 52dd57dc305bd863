// The runs without a window start none of the window's toolkit: a server
// with no display, and a copy without the platform plugins, runs them.

#include "HeadlessProcess.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using support::HeadlessProcess;

class SemJanela : public testing::TestWithParam<const char*> {
protected:
    SemJanela()
    {
        dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
        EXPECT_TRUE(peraluz.configure(dbs.localSettings(), dbs.cloudSettings(), {5, 30, 30}));
    }

    HeadlessProcess::Result run(const char* platform)
    {
        peraluz.beforeStart = [platform](QProcess& process) {
            if (!platform)
                return;
            QProcessEnvironment environment = process.processEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
            process.setProcessEnvironment(environment);
        };
        return peraluz.run({QString::fromLatin1(GetParam())}, 60'000ms);
    }

    support::TestDatabases dbs;
    HeadlessProcess peraluz{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
};

// A platform that does not exist stops any program that makes a
// QGuiApplication before its first line; these runs end as they would with
// none asked for, whatever their exit code.
TEST_P(SemJanela, RunsWhereNoWindowCouldOpen)
{
    const HeadlessProcess::Result plain = run(nullptr);
    const HeadlessProcess::Result nowhere = run("plataforma-que-nao-existe");
    ASSERT_TRUE(plain.finished);
    ASSERT_TRUE(nowhere.finished);
    EXPECT_EQ(nowhere.exitStatus, QProcess::NormalExit) << nowhere.err.toStdString();
    EXPECT_EQ(nowhere.exitCode, plain.exitCode) << nowhere.err.toStdString();
    EXPECT_FALSE(nowhere.err.contains(QStringLiteral("plugin"))) << nowhere.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Opcoes, SemJanela,
                         testing::Values("--ciclo", "--testar", "--historico", "--leituras", "--version", "--help"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param + 2); });

} // namespace
