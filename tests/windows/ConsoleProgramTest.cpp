// peraluz-ciclo.exe, the console build that cmd, batch files and the Task
// Scheduler wait for, and the hourly task the installer registers with it.

#include "HeadlessProcess.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "program/ConfigPlaces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using support::HeadlessProcess;

// The installed (or built) programs, side by side.
QString program(const QString& name)
{
    const QString window = HeadlessProcess::programUnderTest(
        QFileInfo(QStringLiteral(PERALUZ_EXECUTABLE)).absoluteFilePath());
    return QDir::toNativeSeparators(QFileInfo(window).dir().filePath(name));
}

QString consoleProgram()
{
    return program(QStringLiteral("peraluz-ciclo.exe"));
}

QString systemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return QString::fromWCharArray(folder);
}

// Starts `application` with this command line, as the Task Scheduler and
// cmd do, with PERALUZ_CONFIG naming `config` and, when `output` is given,
// standard output and standard error sent to that file; waits for it and
// returns its exit code.
DWORD run(const QString& application, const QString& commandLine, const QString& config, const QString& output = {})
{
    SetEnvironmentVariableW(L"PERALUZ_CONFIG", reinterpret_cast<const wchar_t*>(config.utf16()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!output.isEmpty()) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        file = CreateFileW(reinterpret_cast<const wchar_t*>(output.utf16()), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = file;
        startup.hStdError = file;
    }
    std::wstring line = commandLine.toStdWString();
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(reinterpret_cast<const wchar_t*>(application.utf16()), line.data(), nullptr,
                                        nullptr, file != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetEnvironmentVariableW(L"PERALUZ_CONFIG", nullptr);
    EXPECT_TRUE(started) << commandLine.toStdString() << ": " << error;
    if (!started)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120'000), WAIT_OBJECT_0) << commandLine.toStdString();
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// What a file holds, its lines without the date and time each starts with;
// nothing when there is no such file.
QString withoutTimes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "),
                                          QRegularExpression::MultilineOption);
    return QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")).remove(stamp);
}

class ConsoleProgram : public testing::Test {
protected:
    ConsoleProgram()
    {
        dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
    }

    // cmd /c with the output sent to a file, as a batch file or the hourly
    // task runs it; the file's text is left in `output`.
    DWORD throughCmd(const QString& arguments, const QString& config)
    {
        const QString log = QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("saida.log")));
        const QString cmd = systemFolder() + QStringLiteral("\\cmd.exe");
        const DWORD code = run(
            cmd, QStringLiteral("\"%1\" /d /c \"\"%2\" %3 >\"%4\" 2>&1\"").arg(cmd, consoleProgram(), arguments, log),
            config);
        output = withoutTimes(log);
        // cmd's own "not recognised" (9009), seen once on a loaded machine:
        // whether the program was there at that moment, for whoever meets it
        // again.
        if (code == 9009) {
            output += QStringLiteral("\n[cmd 9009: %1 %2]")
                          .arg(consoleProgram(), QFileInfo::exists(consoleProgram()) ? QStringLiteral("is there")
                                                                                     : QStringLiteral("is missing"));
        }
        return code;
    }

    QString configure(const db::ConnectionSettings& cloud)
    {
        EXPECT_TRUE(settings.configure(dbs.localSettings(), cloud, {5, 30, 30}));
        return QDir::toNativeSeparators(settings.configPath());
    }

    support::TestDatabases dbs;
    QTemporaryDir folder;
    HeadlessProcess settings{QString{}};
    QString output;
};

TEST_F(ConsoleProgram, ABadOptionEndsWithTwoAndIsToldInTheRedirectedFile)
{
    EXPECT_EQ(throughCmd(QStringLiteral("--ciclo --nenhuma"), configure(dbs.cloudSettings())), 2u)
        << output.toStdString();
    EXPECT_TRUE(output.startsWith(QStringLiteral("Argumento inválido: --nenhuma\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Códigos de saída:"))) << output.toStdString();
}

TEST_F(ConsoleProgram, WithoutOptionsItNeverOpensTheWindow)
{
    EXPECT_EQ(throughCmd(QString(), configure(dbs.cloudSettings())), 2u) << output.toStdString();
    EXPECT_TRUE(output.startsWith(QStringLiteral("Falta --ciclo (ou --testar, --historico ou --leituras).\n")))
        << output.toStdString();
}

// --testar ends as on Linux: 0 when both databases are right, 1 when the
// cloud is not named; and writes what peraluz.exe writes.
TEST_F(ConsoleProgram, TestarEndsWithTheCodeOfTheCheckAndWritesWhatTheWindowsProgramWrites)
{
    const QString good = configure(dbs.cloudSettings());
    EXPECT_EQ(throughCmd(QStringLiteral("--testar"), good), 0u) << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("Tudo certo: uma execução tem o que precisa nos dois bancos.\n")))
        << output.toStdString();
    const QString companion = output;
    const QString windowProgram = program(QStringLiteral("peraluz.exe"));
    const QString file = QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("janela.log")));
    EXPECT_EQ(run(windowProgram, QStringLiteral("\"%1\" --testar").arg(windowProgram), good, file), 0u);
    EXPECT_EQ(companion, withoutTimes(file));

    db::ConnectionSettings cloud = dbs.cloudSettings();
    cloud.server.clear();
    EXPECT_EQ(throughCmd(QStringLiteral("--testar"), configure(cloud)), 1u) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("falta \"cloud/server\""))) << output.toStdString();
}

// C:\bkp, which any user may create, is read only by a run that is not
// privileged, last, and --testar says which file it read there and how to
// move it into ProgramData.
TEST_F(ConsoleProgram, TestarTellsAFileReadFromCBkp)
{
    QFile made(configure(dbs.cloudSettings()));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(made.readAll());
    text.replace(QRegularExpression(QStringLiteral("configFolder=[^\n]*")), QStringLiteral("configFolder=C:\\bkp"));
    const QString ini = QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("bkp.ini")));
    QFile written(ini);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(text.toUtf8());
    written.close();

    const QString bkp = QStringLiteral("C:\\bkp");
    const bool madeBkp = !QFileInfo::exists(bkp);
    QDir().mkpath(bkp);
    const QString banco = bkp + QStringLiteral("\\banco.txt");
    if (QFileInfo::exists(banco))
        GTEST_SKIP() << "C:\\bkp already holds banco.txt of this machine";
    QFile file(banco);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dbs.localName().toUtf8() + "\r\n");
    file.close();

    const DWORD code = throughCmd(QStringLiteral("--testar"), ini);
    QFile::remove(banco);
    if (madeBkp)
        QDir().rmdir(bkp);
    if (program::ConfigPlaces::ofThisProcess(QString()).privileged) {
        // Wine runs every program as an elevated administrator.
        EXPECT_FALSE(output.contains(banco)) << output.toStdString();
    } else {
        EXPECT_EQ(code, 0u) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Atenção: O arquivo %1 foi lido de C:\\bkp").arg(banco)))
            << output.toStdString();
    }
}

// Explorer shows both files as Peraluz's, each with its own name, and with
// the icon.
TEST(ConsoleProgramFile, CarriesTheVersionItsOwnNameAndTheIcon)
{
    for (const QString& name : {QStringLiteral("peraluz.exe"), QStringLiteral("peraluz-ciclo.exe")}) {
        SCOPED_TRACE(name.toStdString());
        const std::wstring exe = program(name).toStdWString();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
        ASSERT_GT(size, 0u);
        std::vector<char> data(size);
        ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
        const auto text = [&](const wchar_t* value) {
            wchar_t* found = nullptr;
            UINT length = 0;
            const std::wstring path = std::wstring(L"\\StringFileInfo\\041604b0\\") + value;
            if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&found), &length) || !found)
                return QString();
            return QString::fromWCharArray(found);
        };
        EXPECT_EQ(text(L"ProductVersion"), QStringLiteral(PERALUZ_VERSION));
        EXPECT_EQ(text(L"OriginalFilename"), name);

        const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
        const HRSRC group = FindResourceW(module, L"IDI_ICON1", reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
        EXPECT_NE(group, nullptr) << "no icon";
        if (group) {
            // The sizes Explorer picks from: 16, 32, 48 and 256 pixels.
            // The group: three words, then an entry of 14 bytes for each
            // picture, its width first (0 for 256).
            const auto* directory = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
            ASSERT_NE(directory, nullptr);
            const int count = directory[4] | directory[5] << 8;
            std::vector<int> widths;
            for (int i = 0; i < count; ++i)
                widths.push_back(directory[6 + 14 * i] == 0 ? 256 : directory[6 + 14 * i]);
            EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 256}));
        }
        FreeLibrary(module);
    }
}

// ---- The hourly task ------------------------------------------------------

// The text of each innermost element of a task's XML, by name ("UserId"),
// the first of each name; empty when the file cannot be read.
std::map<QString, QString> taskElements(const QString& path)
{
    std::map<QString, QString> elements;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return elements;
    // The reader finds the encoding (UTF-16, or Wine's UTF-8) from the bytes.
    QXmlStreamReader xml(file.readAll());
    QString text;
    bool innermost = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            text.clear();
            innermost = true;
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (innermost)
                elements.emplace(xml.name().toString(), text.trimmed());
            innermost = false;
            break;
        default:
            break;
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return elements;
}

// Run only where the installer ran: PERALUZ_TEST_TASK names the task it
// registered (scripts/windows --test sets it).
class HourlyTask : public testing::Test {
protected:
    void SetUp() override
    {
        name = qEnvironmentVariable("PERALUZ_TEST_TASK");
        if (name.isEmpty())
            GTEST_SKIP() << "PERALUZ_TEST_TASK is not set: no installed task to look at";
        definition = taskElements(program(QStringLiteral("peraluz-tarefa.xml")));
        ASSERT_FALSE(definition.empty()) << "the installer left no peraluz-tarefa.xml beside the program";
        logFile = qEnvironmentVariable("ProgramData") + QStringLiteral("\\Peraluz\\logs\\peraluz.log");
    }

    QString name;
    std::map<QString, QString> definition;
    QString logFile;
};

TEST_F(HourlyTask, RunsAsSystemEveryHourAtTheMinuteDrawnWhenMissedAndNeverTwiceAtOnce)
{
    EXPECT_EQ(definition["UserId"], QStringLiteral("S-1-5-18"));
    EXPECT_EQ(definition["Interval"], QStringLiteral("PT1H"));
    // No end to the repetition.
    EXPECT_EQ(definition.count(QStringLiteral("Duration")), 0u);
    EXPECT_EQ(definition.count(QStringLiteral("EndBoundary")), 0u);
    const QRegularExpressionMatch start =
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT00:(\\d\\d):00$")).match(definition["StartBoundary"]);
    ASSERT_TRUE(start.hasMatch()) << definition["StartBoundary"].toStdString();
    EXPECT_LE(start.captured(1).toInt(), 59);
    EXPECT_EQ(definition["StartWhenAvailable"], QStringLiteral("true"));
    EXPECT_EQ(definition["MultipleInstancesPolicy"], QStringLiteral("IgnoreNew"));
    EXPECT_EQ(definition["ExecutionTimeLimit"], QStringLiteral("PT50M"));
    EXPECT_EQ(definition["DisallowStartIfOnBatteries"], QStringLiteral("false"));
    EXPECT_EQ(definition["Enabled"], QStringLiteral("true"));

    // What the system registered. Wine (8.0) keeps only the settings of a
    // task, not its triggers, account or actions; Windows keeps them all.
    const std::map<QString, QString> registered = taskElements(qEnvironmentVariable("SystemRoot")
                                                               + QStringLiteral("\\System32\\Tasks\\") + name);
    ASSERT_FALSE(registered.empty()) << "the task " << name.toStdString() << " is not registered";
    for (const auto& [element, value] : definition) {
        if (registered.count(element)) {
            EXPECT_EQ(registered.at(element), value) << element.toStdString();
        }
    }
    for (const char* kept : {"StartWhenAvailable", "MultipleInstancesPolicy", "ExecutionTimeLimit"})
        EXPECT_EQ(registered.count(QString::fromLatin1(kept)), 1u) << kept;
}

// The task's action, run as the Task Scheduler runs it: the program's exit
// code is the task's, and what it writes is appended to the log.
TEST_F(HourlyTask, ItsActionEndsWithTheProgramsCodeAndAppendsToTheLog)
{
    const QString command = definition["Command"];
    const QString arguments = definition["Arguments"];
    EXPECT_EQ(command.toLower(), systemFolder().toLower() + QStringLiteral("\\cmd.exe"));
    EXPECT_TRUE(arguments.contains(QStringLiteral("\"%1\" --ciclo >>\"%2\" 2>&1").arg(consoleProgram(), logFile)))
        << arguments.toStdString();
    const auto logged = [this] { return withoutTimes(logFile); };

    QTemporaryDir folder;
    const QString missing = QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("não-há.ini")));
    const QString before = logged();
    EXPECT_EQ(run(command, QStringLiteral("\"%1\" %2").arg(command, arguments), missing), 5u);
    const QString after = logged();
    EXPECT_TRUE(after.startsWith(before)) << "the log was not appended to";
    EXPECT_TRUE(after.mid(before.size())
                    .startsWith(QStringLiteral("Erro: O arquivo de configuração %1, indicado em PERALUZ_CONFIG, não "
                                               "existe.\n")
                                    .arg(missing)))
        << after.mid(before.size()).toStdString();

    support::TestDatabases dbs;
    dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
    HeadlessProcess settings{QString{}};
    ASSERT_TRUE(settings.configure(dbs.localSettings(), dbs.cloudSettings(), {10, 120, 120}));
    EXPECT_EQ(run(command, QStringLiteral("\"%1\" %2").arg(command, arguments),
                  QDir::toNativeSeparators(settings.configPath())),
              0u)
        << logged().mid(after.size()).toStdString();
    EXPECT_TRUE(logged().mid(after.size()).endsWith(QStringLiteral("Concluído.\n"))) << logged().toStdString();
}

} // namespace
