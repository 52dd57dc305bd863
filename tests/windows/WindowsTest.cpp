// What only the Windows build does: the "C:\bkp" folder, the files as the
// school's Notepad writes them, the executable's time in the title as
// Windows keeps it, and the run without a window started from a prompt.

#include "HeadlessProcess.h"
#include "TestPrinting.h"
#include "WindowFixture.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "program/ConfigFiles.h"
#include "program/Environment.h"
#include "program/Settings.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>

namespace {

// Whether this runs under Wine rather than Windows: Wine's ntdll says so.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

using support::HeadlessProcess;
using support::WindowFixture;

class WindowsTest : public testing::Test, public WindowFixture {};

// The files a test puts into C:\bkp, taken away again with the folder when
// the test made it.
class BkpFiles {
public:
    BkpFiles()
        : folder_(QStringLiteral("C:\\bkp"))
    {
        made_ = !QFileInfo::exists(folder_);
        if (made_)
            QDir().mkpath(folder_);
    }
    ~BkpFiles()
    {
        for (const QString& path : written_)
            QFile::remove(path);
        if (made_)
            QDir().rmdir(folder_);
    }
    // False when the machine already has such a file, which is left alone.
    bool write(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(folder_).filePath(name);
        if (QFileInfo::exists(path))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
        written_ << path;
        return true;
    }

private:
    QString folder_;
    bool made_ = false;
    QStringList written_;
};

TEST_F(WindowsTest, WithoutFilesBesideTheExecutableTheyComeFromCBkp)
{
    EXPECT_EQ(program::Settings::defaults().configFolder, QStringLiteral("C:\\bkp"));
    settings.configFolder = program::Settings::defaults().configFolder;
    settings.local.server = QStringLiteral("localhost");
    settings.local.database = QStringLiteral("guardado");
    BkpFiles bkp;
    if (!bkp.write(QStringLiteral("sys.txt"), "127.0.0.1\r\n")
        || !bkp.write(QStringLiteral("banco.txt"), dbs.localName().toUtf8() + "\r\n"))
        GTEST_SKIP() << "C:\\bkp already holds sys.txt or banco.txt of this machine";

    TfrmCadAparelho& w = open();
    EXPECT_EQ(w.conexaoLocal().settings().server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.conexaoLocal().settings().database, dbs.localName());
    EXPECT_TRUE(w.conexaoLocal().connected());
    EXPECT_EQ(dialogs.shown, QStringList());

    // One beside the executable still comes first.
    w.close();
    writeExeFile(QStringLiteral("banco.txt"), "outro\r\n");
    EXPECT_EQ(open().conexaoLocal().settings().database, QStringLiteral("outro"));
}

// Where a run finds the school's files, and which of them a run as SYSTEM or
// elevated trusts.
class ConfigPlacesTest : public testing::Test {
protected:
    void SetUp() override { qunsetenv("PERALUZ_CONFIG"); }
    program::ConfigPlaces places(bool privileged) const
    {
        program::ConfigPlaces places;
        places.exeFolder = exe.path();
        places.programData = programData.path();
        places.fallbackFolder = QStringLiteral("C:\\bkp");
        places.privileged = privileged;
        return places;
    }
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QString cloudServer(const program::ConfigPlaces& places)
    {
        return program::Settings::load(places).cloud.server;
    }
    static QString refusal(const std::function<void()>& read)
    {
        try {
            read();
        } catch (const program::SettingsError& error) {
            return error.message();
        }
        return {};
    }
    // Gives Everyone the right to change the file or folder, as a careless
    // share would. False when the system keeps no access list for it.
    static bool letEveryoneWrite(const QString& path)
    {
        const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
        PACL old = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                                  nullptr, &descriptor)
            != ERROR_SUCCESS)
            return false;
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        EXPLICIT_ACCESSW access{};
        access.grfAccessPermissions = FILE_GENERIC_WRITE | FILE_GENERIC_READ;
        access.grfAccessMode = GRANT_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
        PACL changed = nullptr;
        bool done = SetEntriesInAclW(1, &access, old, &changed) == ERROR_SUCCESS
                 && SetNamedSecurityInfoW(const_cast<LPWSTR>(name.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, changed, nullptr)
                        == ERROR_SUCCESS;
        LocalFree(changed);
        LocalFree(descriptor);
        FreeSid(everyone);
        return done;
    }

    QTemporaryDir exe;
    QTemporaryDir programData;
};

TEST_F(ConfigPlacesTest, PeraluzIniComesFromProgramDataBeforeTheProgramsFolder)
{
    const QString installed = QDir(programData.path()).filePath(QStringLiteral("peraluz.ini"));
    write(installed, "[cloud]\nserver=da-programdata\n");
    write(QDir(exe.path()).filePath(QStringLiteral("peraluz.ini")), "[cloud]\nserver=da-pasta-do-programa\n");
    for (const bool privileged : {false, true}) {
        SCOPED_TRACE(privileged ? "privileged" : "unprivileged");
        EXPECT_EQ(cloudServer(places(privileged)), QStringLiteral("da-programdata"));
    }
    QFile::remove(installed);
    EXPECT_EQ(cloudServer(places(true)), QStringLiteral("da-pasta-do-programa"));
}

// C:\bkp is a folder any user may create: a run as SYSTEM that read it would
// connect wherever that user wanted, with both passwords.
TEST_F(ConfigPlacesTest, APrivilegedRunNeverReadsCBkp)
{
    BkpFiles bkp;
    if (!bkp.write(QStringLiteral("sys.txt"), "servidor-do-bkp\r\n")
        || !bkp.write(QStringLiteral("peraluz.ini"), "[cloud]\nserver=do-bkp\n"))
        GTEST_SKIP() << "C:\\bkp already holds sys.txt or peraluz.ini of this machine";

    EXPECT_EQ(program::configLine(QStringLiteral("sys.txt"), places(false), QStringLiteral("C:\\bkp")),
              QStringLiteral("servidor-do-bkp"));
    EXPECT_EQ(cloudServer(places(false)), QStringLiteral("do-bkp"));

    EXPECT_EQ(program::configLine(QStringLiteral("sys.txt"), places(true), QStringLiteral("C:\\bkp")), std::nullopt);
    EXPECT_EQ(cloudServer(places(true)), QString());
    // The installer's copy in ProgramData serves it.
    write(QDir(programData.path()).filePath(QStringLiteral("sys.txt")), "servidor-da-programdata\r\n");
    EXPECT_EQ(program::configLine(QStringLiteral("sys.txt"), places(true), QStringLiteral("C:\\bkp")),
              QStringLiteral("servidor-da-programdata"));
}

TEST_F(ConfigPlacesTest, APrivilegedRunRefusesAFileOthersCanChange)
{
    const QString ini = QDir(exe.path()).filePath(QStringLiteral("peraluz.ini"));
    write(ini, "[cloud]\nserver=nuvem.example\n");
    EXPECT_EQ(refusal([&] { program::Settings::load(places(true)); }), QString());

    if (!letEveryoneWrite(ini))
        GTEST_SKIP() << "this system keeps no access list for " << ini.toStdString();
    const QString refused = refusal([&] { program::Settings::load(places(true)); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("O arquivo %1 não foi lido: ").arg(QDir::toNativeSeparators(ini))))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("pode alterar o arquivo"))) << refused.toStdString();
    // The window of an ordinary user reads what that user may write.
    EXPECT_EQ(cloudServer(places(false)), QStringLiteral("nuvem.example"));

    // A folder where others may put a file of their own.
    const QString sys = QDir(programData.path()).filePath(QStringLiteral("sys.txt"));
    write(sys, "servidor\r\n");
    EXPECT_EQ(program::configLine(QStringLiteral("sys.txt"), places(true), QString()), QStringLiteral("servidor"));
    ASSERT_TRUE(letEveryoneWrite(programData.path()));
    const QString folder = refusal([&] { program::configLine(QStringLiteral("sys.txt"), places(true), QString()); });
    EXPECT_TRUE(folder.contains(QStringLiteral("pode alterar a pasta do arquivo"))) << folder.toStdString();
}

// Whoever creates C:\bkp writes in it: the administrator's copy in
// ProgramData wins, in the window too.
TEST_F(ConfigPlacesTest, TheCopyInProgramDataWinsOverCBkp)
{
    BkpFiles bkp;
    if (!bkp.write(QStringLiteral("sys.txt"), "servidor-do-bkp\r\n"))
        GTEST_SKIP() << "C:\\bkp already holds sys.txt of this machine";
    write(QDir(programData.path()).filePath(QStringLiteral("sys.txt")), "servidor-da-programdata\r\n");
    for (const bool privileged : {false, true}) {
        SCOPED_TRACE(privileged ? "privileged" : "unprivileged");
        EXPECT_EQ(program::configLine(QStringLiteral("sys.txt"), places(privileged), QStringLiteral("C:\\bkp")),
                  QStringLiteral("servidor-da-programdata"));
    }
}

// The certificate authority a run trusts chooses whom it takes for the
// cloud: it is held to what the settings are held to.
TEST_F(ConfigPlacesTest, APrivilegedRunRefusesACertificateFileOthersCanChange)
{
    QTemporaryDir elsewhere;
    const QString ca = QDir::toNativeSeparators(QDir(elsewhere.path()).filePath(QStringLiteral("ca-nuvem.pem")));
    write(ca, "-----BEGIN CERTIFICATE-----\n");
    write(QDir(programData.path()).filePath(QStringLiteral("peraluz.ini")),
          "[cloud]\nserver=nuvem.example\ntlsCa=" + ca.toUtf8() + "\n");
    EXPECT_EQ(refusal([&] { program::Settings::load(places(true)); }), QString());

    if (!letEveryoneWrite(ca))
        GTEST_SKIP() << "this system keeps no access list for " << ca.toStdString();
    const QString refused = refusal([&] { program::Settings::load(places(true)); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("O arquivo %1 não foi lido: ").arg(ca))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("pode alterar o arquivo"))) << refused.toStdString();
    EXPECT_EQ(cloudServer(places(false)), QStringLiteral("nuvem.example"));
}

// --testar names each folder and file of the configuration whose owner or
// access list lets someone other than the administrators change it.
TEST_F(ConfigPlacesTest, UntrustedFoldersAndFilesAreNamed)
{
    const QString ini = QDir(exe.path()).filePath(QStringLiteral("peraluz.ini"));
    write(ini, "[cloud]\nserver=nuvem.example\n");
    EXPECT_EQ(program::untrustedPlaces(places(false), {ini}), QStringList());

    ASSERT_TRUE(letEveryoneWrite(programData.path()));
    ASSERT_TRUE(letEveryoneWrite(ini));
    const QStringList found = program::untrustedPlaces(places(false), {ini});
    ASSERT_EQ(found.size(), 2) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found[0].startsWith(QDir::toNativeSeparators(programData.path()) + QStringLiteral(": ")))
        << found[0].toStdString();
    EXPECT_TRUE(found[0].endsWith(QStringLiteral("pode alterar a pasta"))) << found[0].toStdString();
    EXPECT_TRUE(found[1].startsWith(QDir::toNativeSeparators(ini) + QStringLiteral(": "))) << found[1].toStdString();
    EXPECT_TRUE(found[1].endsWith(QStringLiteral("pode alterar o arquivo"))) << found[1].toStdString();
}

// A folder made by an ordinary user before the installer ran keeps that
// user as its owner, who may give themselves any right back.
TEST_F(ConfigPlacesTest, AFolderOwnedByAnotherAccountIsNamed)
{
    const std::wstring name = QDir::toNativeSeparators(programData.path()).toStdWString();
    PSID users = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users);
    const DWORD set = SetNamedSecurityInfoW(const_cast<LPWSTR>(name.c_str()), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION, users, nullptr, nullptr, nullptr);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const bool kept = set == ERROR_SUCCESS
                   && GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                            nullptr, nullptr, &descriptor)
                          == ERROR_SUCCESS
                   && owner && EqualSid(owner, users);
    LocalFree(descriptor);
    FreeSid(users);
    // Wine (8.0) takes the new owner and keeps none: the folder's stays the
    // one it makes up from the file's Unix owner.
    if (!kept)
        GTEST_SKIP() << "this system does not keep another owner given to the folder (" << set << ")";
    const QStringList found = program::untrustedPlaces(places(false), {});
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral(": o dono da pasta é "))) << found[0].toStdString();
}

// The window still reads C:\bkp, last, and tells which file it read there.
TEST_F(ConfigPlacesTest, AFileFromCBkpIsReadByAnOrdinaryRunWithAWarning)
{
    BkpFiles bkp;
    if (!bkp.write(QStringLiteral("banco.txt"), "banco-do-bkp\r\n"))
        GTEST_SKIP() << "C:\\bkp already holds banco.txt of this machine";
    program::ConfigPlaces ordinary = places(false);
    ordinary.openFolder = QStringLiteral("C:\\bkp");
    const auto found = program::findConfigLine(QStringLiteral("banco.txt"), ordinary, QStringLiteral("C:\\bkp"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text, QStringLiteral("banco-do-bkp"));
    EXPECT_TRUE(found->warning.startsWith(QStringLiteral("O arquivo C:\\bkp\\banco.txt foi lido de C:\\bkp")))
        << found->warning.toStdString();
    program::ConfigPlaces privileged = ordinary;
    privileged.privileged = true;
    EXPECT_EQ(program::findConfigLine(QStringLiteral("banco.txt"), privileged, QStringLiteral("C:\\bkp")),
              std::nullopt);
}

// The file's properties in Explorer, and "Aplicativos e recursos", show the
// program's version.
TEST(VersionResource, TheExecutableCarriesTheProjectsVersion)
{
    const std::wstring exe = QDir::toNativeSeparators(
                                 HeadlessProcess::programUnderTest(
                                     QFileInfo(QStringLiteral(PERALUZ_EXECUTABLE)).absoluteFilePath()))
                                 .toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << QString::fromStdWString(exe).toStdString();
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041604b0\\") + name;
        if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
            return QString();
        return QString::fromWCharArray(value);
    };
    EXPECT_EQ(text(L"ProductVersion"), QStringLiteral(PERALUZ_VERSION));
    EXPECT_EQ(text(L"ProductName"), QStringLiteral("Peraluz"));
    EXPECT_TRUE(text(L"FileDescription").contains(QStringLiteral("responsáveis")))
        << text(L"FileDescription").toStdString();
}

// Notepad's "ANSI" is the machine's code page (1252 on a Brazilian
// Windows); its "UTF-8" has no byte-order mark.
TEST_F(WindowsTest, AFileIsInUtf8OrElseInTheAnsiCodePage)
{
    const QByteArray ansi("escola_s\xE3o_jos\xE9");
    writeExeFile(QStringLiteral("banco.txt"), ansi + "\r\n");
    std::wstring expected(64, L'\0');
    expected.resize(
        static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.constData(), static_cast<int>(ansi.size()),
                                                     expected.data(), static_cast<int>(expected.size()))));
    EXPECT_EQ(open().conexaoLocal().settings().database, QString::fromStdWString(expected));
    if (GetACP() == 1252) {
        EXPECT_EQ(window->conexaoLocal().settings().database, QStringLiteral("escola_são_josé"));
    }

    window.reset();
    writeExeFile(QStringLiteral("banco.txt"), QStringLiteral("escola_são_josé\r\n").toUtf8());
    EXPECT_EQ(open().conexaoLocal().settings().database, QStringLiteral("escola_são_josé"));
}

// The title shows the executable's time as Explorer shows it: the file's
// UTC time in the machine's time zone, to the even second.
TEST_F(WindowsTest, TheTitleHasTheExecutablesLocalTime)
{
    const HANDLE exe = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(exePath()).utf16()),
                                   FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exe, INVALID_HANDLE_VALUE);
    SYSTEMTIME utc{};
    utc.wYear = 2019;
    utc.wMonth = 6;
    utc.wDay = 26;
    utc.wHour = 17;
    utc.wMinute = 35;
    utc.wSecond = 13;
    FILETIME written{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &written));
    ASSERT_TRUE(SetFileTime(exe, nullptr, nullptr, &written));
    CloseHandle(exe);

    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    const QString expected = QStringLiteral("PERALUZ | ATUALIZADO EM %1/%2/%3 - %4:%5:%6")
                                 .arg(local.wDay, 2, 10, QLatin1Char('0'))
                                 .arg(local.wMonth, 2, 10, QLatin1Char('0'))
                                 .arg(local.wYear)
                                 .arg(local.wHour, 2, 10, QLatin1Char('0'))
                                 .arg(local.wMinute, 2, 10, QLatin1Char('0'))
                                 .arg(local.wSecond - local.wSecond % 2, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(open().windowTitle(), expected);
}

// The program started as cmd starts a desktop program: no standard handles
// of its own, in the console of the one that started it; or with its output
// sent to a file.
class PromptRun : public testing::Test {
protected:
    struct Outcome {
        DWORD exitCode = STILL_ACTIVE;
        QString console;
        QString file;
    };

    static void SetUpTestSuite()
    {
        // The console this test was started in, else one of its own; Wine
        // without a terminal gives one that cannot be read back.
        if (!readableConsole()) {
            FreeConsole();
            AllocConsole();
        }
        consoleReady = readableConsole();
    }

    static bool readableConsole()
    {
        const HANDLE screen = consoleScreen();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        const bool readable = screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info);
        if (screen != INVALID_HANDLE_VALUE)
            CloseHandle(screen);
        return readable;
    }

    void SetUp() override
    {
        // Only Wine without a terminal gives a console that cannot be read
        // back; on Windows the console made above always can be.
        if (!consoleReady && underWine())
            GTEST_SKIP() << "Wine started without a terminal gives a console that cannot be read back"
                            " (run this test in a terminal)";
        ASSERT_TRUE(consoleReady) << "no console that can be read back: " << GetLastError();
        // Room for what the run writes, on a clean screen.
        const HANDLE screen = consoleScreen();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen, &info);
        const COORD size{200, 300};
        SetConsoleScreenBufferSize(screen, size);
        DWORD written = 0;
        FillConsoleOutputCharacterW(screen, L' ', DWORD(size.X) * DWORD(size.Y), COORD{0, 0}, &written);
        SetConsoleCursorPosition(screen, COORD{0, 0});
        CloseHandle(screen);
    }

    static HANDLE consoleScreen()
    {
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    static QString screenText()
    {
        const HANDLE screen = consoleScreen();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen, &info);
        QStringList lines;
        std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
            lines << QString::fromWCharArray(row.data(), static_cast<qsizetype>(read)).trimmed();
        }
        CloseHandle(screen);
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.join(QLatin1Char('\n'));
    }

    // Runs peraluz with PERALUZ_CONFIG naming config; standard output goes
    // to outputFile when one is given.
    Outcome start(const QString& arguments, const QString& config, const QString& outputFile = {})
    {
        const QString program = QDir::toNativeSeparators(
            HeadlessProcess::programUnderTest(QFileInfo(QStringLiteral(PERALUZ_EXECUTABLE)).absoluteFilePath()));
        SetEnvironmentVariableW(L"PERALUZ_CONFIG", reinterpret_cast<const wchar_t*>(config.utf16()));
        SetEnvironmentVariableW(L"QT_QPA_PLATFORM", nullptr);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        HANDLE file = INVALID_HANDLE_VALUE;
        if (!outputFile.isEmpty()) {
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            file = CreateFileW(reinterpret_cast<const wchar_t*>(outputFile.utf16()), GENERIC_WRITE, FILE_SHARE_READ,
                               &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            startup.hStdOutput = file;
        }
        std::wstring commandLine = L"\"" + program.toStdWString() + L"\" " + arguments.toStdWString();
        PROCESS_INFORMATION process{};
        Outcome outcome;
        const bool started = CreateProcessW(reinterpret_cast<const wchar_t*>(program.utf16()), commandLine.data(),
                                            nullptr, nullptr, file != INVALID_HANDLE_VALUE, 0, nullptr, nullptr,
                                            &startup, &process);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        SetEnvironmentVariableW(L"PERALUZ_CONFIG", nullptr);
        EXPECT_TRUE(started) << GetLastError();
        if (!started)
            return outcome;
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 120'000), WAIT_OBJECT_0);
        GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        outcome.console = screenText();
        if (!outputFile.isEmpty()) {
            QFile written(outputFile);
            if (written.open(QIODevice::ReadOnly))
                outcome.file = QString::fromUtf8(written.readAll());
        }
        return outcome;
    }

    QTemporaryDir folder;
    static bool consoleReady;
};
bool PromptRun::consoleReady = false;

TEST_F(PromptRun, TheErrorAndTheExitCodeReachThePrompt)
{
    const QString missing = QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("não-há.ini")));
    const Outcome outcome = start(QStringLiteral("--ciclo"), missing);
    EXPECT_EQ(outcome.exitCode, 5u);
    EXPECT_TRUE(outcome.console.contains(
        QStringLiteral("O arquivo de configuração %1, indicado em PERALUZ_CONFIG, não existe.").arg(missing)))
        << outcome.console.toStdString();
}

TEST_F(PromptRun, TheProgressOfARunReachesThePromptAndARedirectionStillWins)
{
    support::TestDatabases dbs;
    dbs.local(QStringLiteral("insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95')"));
    HeadlessProcess config(QString{});
    ASSERT_TRUE(config.configure(dbs.localSettings(), dbs.cloudSettings(), {10, 120, 120}));
    const QString ini = QDir::toNativeSeparators(config.configPath());

    Outcome outcome = start(QStringLiteral("--ciclo"), ini);
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.contains(QStringLiteral("Configuração: ") + ini)) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.endsWith(QStringLiteral("Concluído."))) << outcome.console.toStdString();

    SetUp();
    const QString log = QDir(folder.path()).filePath(QStringLiteral("peraluz.log"));
    outcome = start(QStringLiteral("--ciclo --ano 2019"), ini, QDir::toNativeSeparators(log));
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.file.contains(QStringLiteral("Configuração: ") + ini)) << outcome.file.toStdString();
    EXPECT_TRUE(outcome.file.contains(QStringLiteral("período letivo 2019\r\n"))) << outcome.file.toStdString();
    EXPECT_EQ(outcome.console, QString());
}

// The server chooses how an account logs in; the ways other than MySQL's
// old native password (MySQL 8's caching_sha2_password, MariaDB's ed25519)
// are plugins of Connector/C, loaded from the "plugin" folder beside the
// program.
TEST(AuthenticationPlugins, AnEd25519AccountLogsIn)
{
    db::Connection admin;
    admin.settings() = support::testServer();
    admin.connect();
    try {
        admin.execute(QStringLiteral("INSTALL SONAME 'auth_ed25519'"));
    } catch (const db::Error&) {
        // Installed by an earlier run.
    }
    admin.execute(QStringLiteral("DROP USER IF EXISTS 'pz_ed25519'@'127.0.0.1'"));
    admin.execute(
        QStringLiteral("CREATE USER 'pz_ed25519'@'127.0.0.1' IDENTIFIED VIA ed25519 USING PASSWORD('segredo')"));

    db::Connection connection;
    connection.settings() = support::testServer();
    connection.settings().user = QStringLiteral("pz_ed25519");
    connection.settings().password = QStringLiteral("segredo");
    connection.settings().database.clear();
    connection.settings().pluginFolder = program::clientPluginFolder();
    QString refused;
    try {
        connection.connect();
    } catch (const db::Error& error) {
        refused = error.message();
    }
    admin.execute(QStringLiteral("DROP USER 'pz_ed25519'@'127.0.0.1'"));
    EXPECT_EQ(refused, QString());
}

// TLS through Windows' own Schannel, against the test server when the script
// that started it gave it a certificate for 127.0.0.1 from a test authority
// (PERALUZ_TEST_TLS_DIR: ca.pem, outra-ca.pem, and the certificate the server
// reads, cert.pem and cert.key, with outro-nome.pem and .key beside them).
class SchannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("PERALUZ_TEST_TLS_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "PERALUZ_TEST_TLS_DIR is not set: the test server offers no TLS";
    }
    QString path(const char* name) const { return QDir(folder).filePath(QLatin1String(name)); }
    db::ConnectionSettings encrypted(const char* ca) const
    {
        db::ConnectionSettings settings = support::testServer();
        settings.tls = true;
        settings.tlsVerify = true;
        if (ca)
            settings.tlsCaFile = QDir::toNativeSeparators(path(ca));
        return settings;
    }
    static QString cipherOf(const db::ConnectionSettings& settings)
    {
        db::Connection connection;
        connection.settings() = settings;
        connection.connect();
        const db::ResultSet result = connection.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
        return QString::fromUtf8(result.value(0, 1)->toByteArray());
    }
    static QString refusal(const db::ConnectionSettings& settings)
    {
        try {
            cipherOf(settings);
        } catch (const db::Error& error) {
            return error.message();
        }
        return {};
    }
    // Makes the server present the certificate named, from its next
    // connection on.
    void present(const char* name)
    {
        for (const char* ending : {".pem", ".key"}) {
            const QString target = path(ending == QLatin1String(".pem") ? "cert.pem" : "cert.key");
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(path(name) + QLatin1String(ending), target));
        }
        db::Connection admin;
        admin.settings() = support::testServer();
        admin.connect();
        admin.execute(QStringLiteral("FLUSH SSL"));
    }

    // The SHA-1 of the certificate's DER bytes, as hexadecimal digits.
    QString fingerprint(const char* name) const
    {
        QFile pem(path(name));
        if (!pem.open(QIODevice::ReadOnly))
            return {};
        QByteArray base64;
        for (const QByteArray& line : pem.readAll().split('\n')) {
            if (!line.startsWith("-----"))
                base64 += line.trimmed();
        }
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromBase64(base64), QCryptographicHash::Sha1).toHex());
    }

    QString folder;
};

TEST_F(SchannelTest, WithoutVerificationOnlyThePinnedCertificateIsTaken)
{
    db::ConnectionSettings unverified = encrypted(nullptr);
    unverified.tlsVerify = false;
    EXPECT_FALSE(refusal(unverified).isEmpty());
    unverified.tlsFingerprint = fingerprint("servidor.pem");
    EXPECT_FALSE(cipherOf(unverified).isEmpty());
    unverified.tlsFingerprint = fingerprint("outro-nome.pem");
    EXPECT_FALSE(refusal(unverified).isEmpty());
}

// Connector/C checks the chain against a CA file through a certificate chain
// engine of its own, which Wine (8.0) refuses to create: there the check is
// skipped with the error it gives.
TEST_F(SchannelTest, ACaFileNamesTheOneTrustedAuthority)
{
    const QString accepted = refusal(encrypted("ca.pem"));
    if (accepted.contains(QLatin1String("CertCreateCertificateChainEngine")) && underWine())
        GTEST_SKIP() << "Wine cannot create the certificate chain engine that the check against a CA file needs: "
                     << accepted.toStdString();
    EXPECT_EQ(accepted, QString());
    EXPECT_FALSE(refusal(encrypted("outra-ca.pem")).isEmpty());

    present("outro-nome");
    const QString otherName = refusal(encrypted("ca.pem"));
    present("servidor");
    EXPECT_FALSE(otherName.isEmpty());
}

} // namespace
