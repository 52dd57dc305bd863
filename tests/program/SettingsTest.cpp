// peraluz.ini: where it is found, what it sets, and what it may not say.

#include "ScriptedDialogs.h"
#include "TestPrinting.h"

#include "program/Environment.h"
#include "program/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <utility>

namespace {

// Returns void because ASSERT_TRUE leaves the function with a bare return. A failed open therefore
// ends only this helper: the calling test records the failure and goes on.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // WriteOnly empties a file that is already there, so a test can write the same path again and
    // again. Without the Text flag the bytes reach the disk as given, which the byte order mark
    // and CRLF cases depend on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when the QFile goes out of scope at the end of this function,
    // so a load that follows the call finds the whole content.
    file.write(content);
}

// Both folders exist but are empty, so the search runs through every place and ends with nothing
// found.
TEST(Settings, WithoutAFileTheBuiltInValuesHold)
{
    QTemporaryDir folder;
    QTemporaryDir fallback;
    // A value left in the shell that runs the tests would win over both folders, so it is cleared
    // before the load.
    qunsetenv("PERALUZ_CONFIG");
    const program::Settings settings = program::Settings::load(folder.path(), fallback.path());
    // An empty source is how the settings say that no file was read.
    EXPECT_EQ(settings.source, QString());
    EXPECT_EQ(settings.local.server, QStringLiteral("localhost"));
    EXPECT_EQ(settings.local.port, 3306u);
    EXPECT_EQ(settings.local.user, QStringLiteral("root"));
    // The order counts: the value of password comes first and that of password2 second. The next
    // test sets only password2 and sees only the second entry change.
    EXPECT_EQ(settings.localPasswords, (QStringList{QStringLiteral("4061748"), QStringLiteral("4061748qx")}));
    // The answer has the form section/key, the same form settingKeys() uses. There is no built-in
    // cloud server, so that is the setting named.
    EXPECT_EQ(program::missingCloudSetting(settings), QStringLiteral("cloud/server"));
    // Only zero is ruled out here, so the default may be changed without touching this test.
    EXPECT_GT(settings.local.readTimeout, 0u);
    // The local server sits beside the program: nothing to gain there.
    EXPECT_FALSE(settings.local.compress);
    EXPECT_FALSE(settings.cloud.compress);
    EXPECT_EQ(settings.diasDeLeitura, 30);
}

// Two loads from the same folder: the first takes the file in it, the second the one
// PERALUZ_CONFIG names. The second must start again from the built-in values and take nothing from
// the first file.
TEST(Settings, TheFileBesideTheExecutableOrTheOneTheEnvironmentNames)
{
    QTemporaryDir folder;
    // Some keys are left out on purpose, among them the local user, the first local password, the
    // cloud's port and its tlsVerify: the checks below see each of them keep its default while its
    // neighbours change.
    write(QDir(folder.path()).filePath(QStringLiteral("peraluz.ini")),
          "[local]\nport=3307\ndatabase=colegio\npassword2=outra\nconfigFolder=/srv/peraluz\n"
          "[cloud]\nserver=nuvem.example\ndatabase=app\nuser=escola\npassword=segredo\n"
          "tls=sim\ntlsCa=/etc/peraluz/ca.pem\ncompress=não\ndiasDeLeitura=45\n"
          "[timeouts]\nconnect=5\nread=30\nwrite=40\n");
    qunsetenv("PERALUZ_CONFIG");
    program::Settings settings = program::Settings::load(folder.path());
    EXPECT_EQ(settings.local.port, 3307u);
    EXPECT_EQ(settings.local.database, QStringLiteral("colegio"));
    EXPECT_EQ(settings.local.user, QStringLiteral("root")); // not in the file
    // password2 alone is in the file, so the first entry stays the built-in one and only the
    // second is replaced.
    EXPECT_EQ(settings.localPasswords, (QStringList{QStringLiteral("4061748"), QStringLiteral("outra")}));
    EXPECT_EQ(settings.configFolder, QStringLiteral("/srv/peraluz"));
    EXPECT_EQ(settings.cloud.server, QStringLiteral("nuvem.example"));
    EXPECT_EQ(settings.cloud.port, 3306u);
    // The single [timeouts] section serves both connections: connect and write are checked on the
    // cloud's, read on the local one.
    EXPECT_EQ(settings.cloud.connectTimeout, 5u);
    EXPECT_EQ(settings.local.readTimeout, 30u);
    EXPECT_EQ(settings.cloud.writeTimeout, 40u);
    // An empty answer means the cloud has all it needs.
    EXPECT_EQ(program::missingCloudSetting(settings), QString());
    EXPECT_TRUE(settings.cloud.tls);
    // tlsVerify is not in the file: with encryption on, the certificate is checked unless the file
    // says otherwise.
    EXPECT_TRUE(settings.cloud.tlsVerify);
    EXPECT_EQ(settings.cloud.tlsCaFile, QStringLiteral("/etc/peraluz/ca.pem"));
    EXPECT_FALSE(settings.local.tls);
    EXPECT_FALSE(settings.cloud.compress);
    EXPECT_EQ(settings.diasDeLeitura, 45);

    const QString elsewhere = QDir(folder.path()).filePath(QStringLiteral("outro.ini"));
    // This file gives no port, while the one beside the executable says 3307, so a mixture of the
    // two would show in the port.
    write(elsewhere, "[cloud]\nserver=outra.example\nuser=escola\n");
    qputenv("PERALUZ_CONFIG", elsewhere.toUtf8());
    settings = program::Settings::load(folder.path());
    qunsetenv("PERALUZ_CONFIG");
    EXPECT_EQ(settings.source, elsewhere);
    // Back to 3306 and not 3307: the file beside the executable is not read at all once the
    // variable names another.
    EXPECT_EQ(settings.local.port, 3306u);
    // The server is given this time, so the check moves on to the next setting the file leaves
    // out.
    EXPECT_EQ(program::missingCloudSetting(settings), QStringLiteral("cloud/database"));
}

// Which peraluz.ini is read: the one PERALUZ_CONFIG names, else the one
// beside the executable, else the one in the fallback folder (where the
// Debian package installs it), else none.
struct WhereCase {
    const char* name;
    bool named;
    bool beside;
    bool inFallback;
    const char* expected; // the folder the file comes from; empty: none
    // The port tells which file was read: 1001, 1002 or 1003 for the three folders, 3306 when the
    // built-in values hold.
    unsigned port;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Without it a failure would print the struct as raw bytes. The other PrintTo functions
// below serve their own case types in the same way.
void PrintTo(const WhereCase& c, std::ostream* out)
{
    *out << c.name;
}

class WhereTheFileIs : public testing::TestWithParam<WhereCase> {};

// The three folders exist in every case and only the files in them vary, so the outcome depends on
// which files are there and on the variable.
TEST_P(WhereTheFileIs, IsLookedForInTurn)
{
    const WhereCase& c = GetParam();
    QTemporaryDir root;
    QDir folders(root.path());
    for (const char* name : {"named", "beside", "fallback"})
        ASSERT_TRUE(folders.mkdir(QLatin1StringView(name)));
    // The folder names double as the values of WhereCase::expected, so the same function writes
    // the files and rebuilds the path the settings should report.
    const auto ini = [&](const char* folder) { return folders.filePath(QLatin1StringView(folder)) + "/peraluz.ini"; };
    // Each file gives a port of its own, so the test sees which one was read.
    if (c.named)
        write(ini("named"), "[local]\nport=1001\n");
    if (c.beside)
        write(ini("beside"), "[local]\nport=1002\n");
    if (c.inFallback)
        write(ini("fallback"), "[local]\nport=1003\n");
    // Both branches act on the variable, so neither the shell nor an earlier case can decide what
    // this one reads.
    if (c.named)
        qputenv("PERALUZ_CONFIG", ini("named").toUtf8());
    else
        qunsetenv("PERALUZ_CONFIG");
    // The first argument stands for the executable's folder and the second for the fallback. The
    // "named" folder is passed in neither, so its file can be reached only through the variable.
    const program::Settings settings = program::Settings::load(folders.filePath(QStringLiteral("beside")),
                                                               folders.filePath(QStringLiteral("fallback")));
    qunsetenv("PERALUZ_CONFIG");

    // For "theNamedOneBeforeAll", expected is "named" and the source must be that folder's
    // peraluz.ini. For "none", the first character is the terminator, so the source must be empty.
    EXPECT_EQ(settings.source, *c.expected ? ini(c.expected) : QString());
    // The source only says which file was chosen; the port shows that its content was really used.
    EXPECT_EQ(settings.local.port, c.port);
}

// Each case after the first adds a place that ranks higher while the lower ones keep their files,
// so a winner is seen to win over something: beside gives 1002 although the fallback offers 1003.
INSTANTIATE_TEST_SUITE_P(Places, WhereTheFileIs,
                         testing::Values(WhereCase{"none", false, false, false, "", 3306},
                                         WhereCase{"onlyInTheFallbackFolder", false, false, true, "fallback", 1003},
                                         WhereCase{"besideBeforeTheFallbackFolder", false, true, true, "beside", 1002},
                                         WhereCase{"theNamedOneBeforeAll", true, true, true, "named", 1001}),
                         support::CaseName());

// Every value as the file has it: the whole text after the first "=",
// blanks around it trimmed, and one pair of double quotes around it taken
// off, so that blanks at either end can be kept.
struct LiteralCase {
    const char* name;
    // Bytes and not a QString, so that a case can hold exactly what is on the disk, a byte order
    // mark included.
    QByteArray content;
    // Picks the one setting the case looks at, so a single table can cover passwords, paths and
    // server lists. Plain functions such as those below fit this pointer.
    QString (*value)(const program::Settings&);
    QString expected;
};

void PrintTo(const LiteralCase& c, std::ostream* out)
{
    *out << c.name;
}

QString cloudPassword(const program::Settings& settings)
{
    return settings.cloud.password;
}

QString firstLocalPassword(const program::Settings& settings)
{
    // value(0) gives an empty string for an empty list, where at(0) would stop the whole test
    // program; the case then simply fails on the comparison.
    return settings.localPasswords.value(0);
}

QString configFolder(const program::Settings& settings)
{
    return settings.configFolder;
}

QString tlsCa(const program::Settings& settings)
{
    return settings.cloud.tlsCaFile;
}

QString cloudServer(const program::Settings& settings)
{
    return settings.cloud.server;
}

// A peraluz.ini of the test's own, in a folder of its own.
struct OwnIni {
    // Must stay declared before path, whose initializer asks this folder for its name: members are
    // initialized in the order of their declaration. The folder and all in it are removed when the
    // object goes.
    QTemporaryDir folder;
    // Only the name is made here. No file is there until the test writes one or, in one test,
    // makes a folder of that name.
    QString path = QDir(folder.path()).filePath(QStringLiteral("peraluz.ini"));
};

// Why the settings were refused; empty when they were not.
QString refusal(const std::function<void()>& load)
{
    // Only a SettingsError counts as a refusal. Any other exception passes through and fails the
    // test, so it cannot be mistaken for a message to the user.
    try {
        load();
    } catch (const program::SettingsError& error) {
        return error.message();
    }
    // Reached only when load ran to its end. Tests that expect a refusal compare with a full
    // message, so a file wrongly accepted fails them through this empty string.
    return {};
}

class LiteralValues : public testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralValues, AreReadAsWritten)
{
    const OwnIni ini;
    write(ini.path, GetParam().content);
    // The inner check compares the value, the outer one that the file was accepted. If loadFile
    // throws, the inner comparison never happens and the outer one shows the refusal's text.
    EXPECT_EQ(refusal([&] { EXPECT_EQ(GetParam().value(program::Settings::loadFile(ini.path)), GetParam().expected); }),
              QString());
}

// Blanks are trimmed before the quotes come off: a value of blanks, a quote, two blanks, abc, two
// blanks, a quote, blanks ends as abc with two blanks on each side. Only one pair goes, so doubled
// quotes leave a single pair, and a quote at one end alone stays. A semicolon or # makes a comment
// only as the first thing on a line, never inside a value. Backslashes are ordinary characters,
// even the last on a line; those doubled here are C++ escapes.
INSTANTIATE_TEST_SUITE_P(
    Values, LiteralValues,
    testing::Values(
        LiteralCase{"windowsFolder", "[local]\nconfigFolder=C:\\bkp\n", configFolder, QStringLiteral("C:\\bkp")},
        LiteralCase{"windowsFile", "[cloud]\ntlsCa=C:\\certs\\ca.pem\n", tlsCa, QStringLiteral("C:\\certs\\ca.pem")},
        LiteralCase{"uncPath", "[local]\nconfigFolder=\\\\servidor\\bkp\\\n", configFolder,
                    QStringLiteral("\\\\servidor\\bkp\\")},
        LiteralCase{"semicolon", "[cloud]\npassword=abc;def\n", cloudPassword, QStringLiteral("abc;def")},
        LiteralCase{"leadingSemicolon", "[cloud]\npassword=;abc\n", cloudPassword, QStringLiteral(";abc")},
        LiteralCase{"comma", "[cloud]\npassword=a,b,c\n", cloudPassword, QStringLiteral("a,b,c")},
        LiteralCase{"backslashes", "[cloud]\npassword=a\\b\\\\c\\n\\\n", cloudPassword,
                    QStringLiteral("a\\b\\\\c\\n\\")},
        LiteralCase{"quoteInside", "[cloud]\npassword=a\"b\n", cloudPassword, QStringLiteral("a\"b")},
        LiteralCase{"quoteAtOneEnd", "[cloud]\npassword=\"abc\n", cloudPassword, QStringLiteral("\"abc")},
        LiteralCase{"equals", "[cloud]\npassword=a=b==\n", cloudPassword, QStringLiteral("a=b==")},
        LiteralCase{"hash", "[cloud]\npassword=#1 a#b\n", cloudPassword, QStringLiteral("#1 a#b")},
        LiteralCase{"accents", "[cloud]\npassword=Ação São João ç\n", cloudPassword, QStringLiteral("Ação São João ç")},
        LiteralCase{"blanksInside", "[cloud]\npassword=duas  palavras\n", cloudPassword,
                    QStringLiteral("duas  palavras")},
        LiteralCase{"blanksAroundTrimmed", "[cloud]\n  password \t=   abc \t \n", cloudPassword, QStringLiteral("abc")},
        LiteralCase{"quotesKeepBlanks", "[cloud]\npassword=  \"  abc  \"  \n", cloudPassword,
                    QStringLiteral("  abc  ")},
        LiteralCase{"quotesAroundQuotes", "[cloud]\npassword=\"\"abc\"\"\n", cloudPassword, QStringLiteral("\"abc\"")},
        LiteralCase{"quotedSemicolon", "[cloud]\npassword=\"; a \"\n", cloudPassword, QStringLiteral("; a ")},
        LiteralCase{"emptyQuotes", "[cloud]\npassword=\"\"\n", cloudPassword, QString()},
        LiteralCase{"empty", "[cloud]\nserver=\n", cloudServer, QString()},
        LiteralCase{"serverList", "[cloud]\nserver=10.0.0.1, 10.0.0.2:3307, [::1]:3306\n", cloudServer,
                    QStringLiteral("10.0.0.1, 10.0.0.2:3307, [::1]:3306")},
        LiteralCase{"localPassword", "[local]\npassword=4061;748\n", firstLocalPassword, QStringLiteral("4061;748")},
        LiteralCase{"commentLines", "; comentário\n# outro\n[cloud]\n  ; password=x\n#password=y\npassword=z\n",
                    cloudPassword, QStringLiteral("z")},
        LiteralCase{"byteOrderMarkAndCrLf", "\xEF\xBB\xBF[cloud]\r\npassword=\" a;b \"\r\nserver=nuvem\r\n",
                    cloudPassword, QStringLiteral(" a;b ")},
        LiteralCase{"lastLineWithoutBreak", "[cloud]\npassword=fim", cloudPassword, QStringLiteral("fim")},
        LiteralCase{"namesInAnyCase", "[CLOUD]\nPassword=x\n", cloudPassword, QStringLiteral("x")}),
    support::CaseName());

// Each word is tried on three keys at once. The yes words move tls and compress away from their
// defaults and the no words do so for tlsVerify, so neither loop passes just because the keys were
// ignored.
TEST(Settings, YesAndNoInEveryWordTheFileMayUse)
{
    const OwnIni ini;
    const QString& path = ini.path;
    for (const char* yes : {"true", "TRUE", "sim", "Sim", "yes", "on", "1"}) {
        // No server is needed for a file to load: what the cloud still lacks is left to
        // missingCloudSetting, not treated as an error in the file.
        write(path, QByteArray("[cloud]\ntls=") + yes + "\ntlsVerify=" + yes + "\ncompress=" + yes + "\n");
        const program::Settings settings = program::Settings::loadFile(path);
        EXPECT_TRUE(settings.cloud.tls) << yes;
        EXPECT_TRUE(settings.cloud.tlsVerify) << yes;
        EXPECT_TRUE(settings.cloud.compress) << yes;
    }
    // The accented spellings need a comparison that folds case beyond ASCII, for the capital and
    // small letters with a tilde differ in their bytes. The unaccented "nao" is a word of its own
    // in the list.
    for (const char* no : {"false", "False", "não", "NÃO", "nao", "no", "off", "0"}) {
        // tlsVerify may be off here without a fingerprint because tls is off as well; with
        // encryption on, the same line would be refused.
        write(path, QByteArray("[cloud]\ntls=") + no + "\ntlsVerify=" + no + "\ncompress=" + no + "\n");
        const program::Settings settings = program::Settings::loadFile(path);
        EXPECT_FALSE(settings.cloud.tls) << no;
        EXPECT_FALSE(settings.cloud.tlsVerify) << no;
        EXPECT_FALSE(settings.cloud.compress) << no;
    }
}

// Whether each connection is encrypted, when the file does not say: the
// cloud's unless it is this machine, the school's server's not.
struct EncryptionCase {
    const char* name;
    QByteArray content;
    // What both flags hold after loading, whether the file says so or the default was worked out
    // from the server's name.
    bool cloudTls;
    bool localTls;
};

void PrintTo(const EncryptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Encryption : public testing::TestWithParam<EncryptionCase> {};

// Checks the flags after all the rules have been applied, so a case can combine a server with keys
// that imply encryption.
TEST_P(Encryption, IsOnWhereTheLineLeavesThisMachine)
{
    const OwnIni ini;
    write(ini.path, GetParam().content);
    // Declared outside the lambda so that the loaded settings outlive the call to refusal().
    program::Settings settings;
    // Fatal, for after a refusal the settings would still be the untouched object above and the
    // checks below would say nothing about the file.
    ASSERT_EQ(refusal([&] { settings = program::Settings::loadFile(ini.path); }), QString());
    EXPECT_EQ(settings.cloud.tls, GetParam().cloudTls);
    EXPECT_EQ(settings.local.tls, GetParam().localTls);
}

// Loopback is recognized by the whole host, in any case and with or without a port, so a longer
// name that merely begins like it counts as another machine. One outside server in a list is
// enough to turn encryption on. An authority or a fingerprint turns it on by itself, even for
// loopback or the school's server, while an explicit tls=não wins over the default for a remote
// cloud.
INSTANTIATE_TEST_SUITE_P(
    Servers, Encryption,
    testing::Values(
        EncryptionCase{"cloudByName", "[cloud]\nserver=nuvem.example\n", true, false},
        EncryptionCase{"cloudByAddress", "[cloud]\nserver=200.10.0.7\n", true, false},
        EncryptionCase{"cloudOnLoopback", "[cloud]\nserver=127.0.0.1\n", false, false},
        EncryptionCase{"cloudOnLocalhost", "[cloud]\nserver=LocalHost\n", false, false},
        EncryptionCase{"cloudOnIpv6Loopback", "[cloud]\nserver=[::1]:3307\n", false, false},
        EncryptionCase{"cloudNamedLikeLoopback", "[cloud]\nserver=127.0.0.1.nip.io\n", true, false},
        EncryptionCase{"aListThatLeavesTheMachine", "[cloud]\nserver=127.0.0.1, 10.0.0.2\n", true, false},
        EncryptionCase{"cloudNotConfigured", "[cloud]\n", false, false},
        EncryptionCase{"remoteCloudSaidNo", "[cloud]\nserver=nuvem.example\ntls=não\n", false, false},
        EncryptionCase{"loopbackCloudWithAnAuthority", "[cloud]\nserver=127.0.0.1\ntlsCa=/etc/peraluz/ca.pem\n", true,
                       false},
        EncryptionCase{"localSaidYes", "[local]\nserver=10.0.0.3\ntls=sim\n", false, true},
        EncryptionCase{
            "localWithAFingerprint",
            "[local]\ntlsVerify=não\ntlsFingerprint=00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00:11:22:33\n",
            false, true}),
    support::CaseName());

// Covers both spellings the file may use, pairs parted by colons and digits run together, and the
// single form they are stored in: no colons or blanks, capital letters, a comma between
// fingerprints.
TEST(Settings, AFingerprintIsKeptAsItsDigits)
{
    const OwnIni ini;
    // Two servers go with two fingerprints, since the numbers must agree when there is more than
    // one fingerprint. They are also what makes tlsVerify=não acceptable.
    write(ini.path,
          "[cloud]\nserver=a,b\ntlsVerify=não\ntlsFingerprint=00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:"
          "00:11:22:33 , "
              + QByteArray(40, 'f') + "\n");
    const program::Settings settings = program::Settings::loadFile(ini.path);
    // Twenty pairs make 40 digits, then a comma, then 40 more: 81 characters in the order of the
    // server list.
    EXPECT_EQ(settings.cloud.tlsFingerprint,
              QStringLiteral("00112233445566778899AABBCCDDEEFF00112233,") + QString(40, QLatin1Char('F')));
    EXPECT_FALSE(settings.cloud.tlsVerify);
}

// A value that cannot be right stops the program, and the message says
// where: the file, the line, the key and (never for a password) the value.
struct BadFileCase {
    const char* name;
    QByteArray content;
    // After "Configuração inválida em <file>:\n".
    QString problems;
};

void PrintTo(const BadFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, AreRefusedByLineKeyAndValue)
{
    const OwnIni ini;
    write(ini.path, GetParam().content);
    // The problems are appended after arg() has run, so a percent sign in them would not be taken
    // for a place marker.
    EXPECT_EQ(refusal([&] { program::Settings::loadFile(ini.path); }),
              QStringLiteral("Configuração inválida em %1:\n").arg(ini.path) + GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    testing::Values(
        BadFileCase{"portWithALetter", "[local]\nport=33o6\n",
                    QStringLiteral("linha 2, [local] port=33o6: não é um número de 1 a 65535")},
        BadFileCase{"portTooHigh", "[cloud]\nserver=x\nport=70000\n",
                    QStringLiteral("linha 3, [cloud] port=70000: não é um número de 1 a 65535")},
        BadFileCase{"serverListWithABadPort", "[cloud]\nserver=10.0.0.1, 10.0.0.2:33o7\n",
                    QStringLiteral("linha 2, [cloud] server=10.0.0.1, 10.0.0.2:33o7: não é uma lista de servidores (O "
                                   "servidor \"10.0.0.2:33o7\" da lista de servidores não tem uma porta de 1 a 65535 "
                                   "depois do \":\")")},
        BadFileCase{"localServerListWithAnEmptyEntry", "[local]\nserver=a,,b\n",
                    QStringLiteral("linha 2, [local] server=a,,b: não é uma lista de servidores (A lista de servidores "
                                   "\"a,,b\" tem uma entrada vazia entre vírgulas)")},
        BadFileCase{"portZero", "[cloud]\nport=0\n",
                    QStringLiteral("linha 2, [cloud] port=0: não é um número de 1 a 65535")},
        BadFileCase{"portNegative", "[cloud]\nport=-1\n",
                    QStringLiteral("linha 2, [cloud] port=-1: não é um número de 1 a 65535")},
        BadFileCase{"portEmpty", "[cloud]\nport=\n",
                    QStringLiteral("linha 2, [cloud] port=: não é um número de 1 a 65535")},
        BadFileCase{"timeoutInWords", "[timeouts]\nconnect=dez\n",
                    QStringLiteral("linha 2, [timeouts] connect=dez: não é um número de 1 a 3600")},
        BadFileCase{"timeoutZero", "[timeouts]\nread=0\n",
                    QStringLiteral("linha 2, [timeouts] read=0: não é um número de 1 a 3600")},
        BadFileCase{"timeoutWithUnit", "[timeouts]\nwrite=30s\n",
                    QStringLiteral("linha 2, [timeouts] write=30s: não é um número de 1 a 3600")},
        BadFileCase{
            "misspeltYes", "[cloud]\ntls=ture\n",
            QStringLiteral("linha 2, [cloud] tls=ture: não é sim nem não (true/false, sim/não, yes/no, on/off, 1/0)")},
        BadFileCase{"emptyYesNo", "[cloud]\ntlsVerify=\n",
                    QStringLiteral(
                        "linha 2, [cloud] tlsVerify=: não é sim nem não (true/false, sim/não, yes/no, on/off, 1/0)")},
        BadFileCase{
            "compressInOtherWords", "[cloud]\ncompress=zlib\n",
            QStringLiteral(
                "linha 2, [cloud] compress=zlib: não é sim nem não (true/false, sim/não, yes/no, on/off, 1/0)")},
        BadFileCase{"compressOfTheLocalServer", "[local]\ncompress=sim\n",
                    QStringLiteral("linha 2, [local] compress: chave desconhecida (as de [local] são server, port, "
                                   "database, user, password, password2, configFolder, tls, tlsVerify, tlsCa, "
                                   "tlsFingerprint)")},
        // A misspelt password's key: its value stays out of the message.
        BadFileCase{"misspeltKey", "[cloud]\npasword=segredo\n",
                    QStringLiteral("linha 2, [cloud] pasword: chave desconhecida (as de [cloud] são server, port, "
                                   "database, user, password, tls, tlsVerify, tlsCa, tlsFingerprint, compress, "
                                   "diasDeLeitura)")},
        BadFileCase{"noDaysOfReads", "[cloud]\ndiasDeLeitura=0\n",
                    QStringLiteral("linha 2, [cloud] diasDeLeitura=0: não é um número de 1 a 366")},
        BadFileCase{"keyOfAnotherSection", "[timeouts]\ntls=sim\n",
                    QStringLiteral("linha 2, [timeouts] tls: chave desconhecida (as de [timeouts] são connect, read, "
                                   "write)")},
        // Encryption asked for and refused in the same breath.
        BadFileCase{"authorityWithTlsOff", "[cloud]\nserver=nuvem.example\ntls=não\ntlsCa=/etc/peraluz/ca.pem\n",
                    QStringLiteral("linha 4, [cloud] tlsCa: não vale com tls=não (linha 3); apague uma das duas")},
        BadFileCase{"fingerprintWithTlsOff",
                    "[local]\ntlsFingerprint=00112233445566778899AABBCCDDEEFF00112233\ntls=0\n",
                    QStringLiteral("linha 2, [local] tlsFingerprint: não vale com tls=não (linha 3); apague uma das "
                                   "duas")},
        // Neither the certificate nor its fingerprint checked: whoever is on
        // the way could stand in for the server.
        BadFileCase{
            "unverifiedWithoutFingerprint", "[cloud]\nserver=nuvem.example\ntlsVerify=não\n",
            QStringLiteral("linha 3, [cloud] tlsVerify=não: só é aceito com a impressão digital do "
                           "certificado do servidor em tlsFingerprint (sem conferir nem uma nem outra, qualquer "
                           "um no caminho se passaria pelo servidor)")},
        BadFileCase{
            "unverifiedLocalWithoutFingerprint", "[local]\ntls=sim\ntlsVerify=não\n",
            QStringLiteral("linha 3, [local] tlsVerify=não: só é aceito com a impressão digital do "
                           "certificado do servidor em tlsFingerprint (sem conferir nem uma nem outra, qualquer "
                           "um no caminho se passaria pelo servidor)")},
        BadFileCase{"shortFingerprint", "[cloud]\ntlsFingerprint=AB:CD:EF\n",
                    QStringLiteral("linha 2, [cloud] tlsFingerprint=AB:CD:EF: não é uma impressão digital SHA-1 (40 "
                                   "algarismos hexadecimais, com ou sem \":\" entre os pares), nem uma lista delas "
                                   "separadas por vírgula")},
        BadFileCase{"sha256Fingerprint", "[cloud]\ntlsFingerprint=" + QByteArray(64, 'a') + "\n",
                    QStringLiteral("linha 2, [cloud] tlsFingerprint=%1: não é uma impressão digital SHA-1 (40 "
                                   "algarismos hexadecimais, com ou sem \":\" entre os pares), nem uma lista delas "
                                   "separadas por vírgula")
                        .arg(QString(64, QLatin1Char('a')))},
        BadFileCase{"fingerprintsForAnotherNumberOfServers",
                    "[cloud]\nserver=a, b, c\ntlsVerify=não\ntlsFingerprint=" + QByteArray(40, '1') + ","
                        + QByteArray(40, '2') + "\n",
                    QStringLiteral("linha 4, [cloud] tlsFingerprint: 2 impressões digitais para 3 servidor(es) em "
                                   "server; dê uma só, ou uma por servidor, na ordem da lista")},
        BadFileCase{
            "misspeltSection", "[clould]\nserver=x\npassword=segredo\n",
            QStringLiteral("linha 1, [clould]: seção desconhecida (as seções são [local], [cloud] e [timeouts])")},
        BadFileCase{"keyBeforeAnySection", "server=x\n[local]\n",
                    QStringLiteral("linha 1, server: chave fora de uma seção")},
        BadFileCase{"lineWithoutEquals", "[local]\nserver localhost\n",
                    QStringLiteral("linha 2: não é \"chave=valor\", \"[seção]\" nem um comentário")},
        BadFileCase{"unclosedSection", "[local\n",
                    QStringLiteral("linha 1: não é \"chave=valor\", \"[seção]\" nem um comentário")},
        BadFileCase{"noKey", "[cloud]\n=segredo\n",
                    QStringLiteral("linha 2: não é \"chave=valor\", \"[seção]\" nem um comentário")},
        BadFileCase{"sameKeyTwice", "[cloud]\npassword=a\n[local]\n[cloud]\nPassword=b\n",
                    QStringLiteral("linha 5, [cloud] Password: repetida (já aparece na linha 2)")},
        BadFileCase{"notUtf8", "[local]\ndatabase=escola\nuser=Jo\xE3o\n",
                    QStringLiteral("linha 3: o texto não está em UTF-8 (salve o arquivo com a codificação UTF-8)")},
        BadFileCase{
            "everyProblemAtOnce", "[local]\nport=33o6\n[cloud]\ntls=ture\n",
            QStringLiteral("linha 2, [local] port=33o6: não é um número de 1 a 65535\n"
                           "linha 4, [cloud] tls=ture: não é sim nem não (true/false, sim/não, yes/no, on/off, 1/0)")}),
    support::CaseName());

// An error in the chosen file must stop the program, not send it on to the next place: a school
// would otherwise run with settings nobody asked for.
TEST(Settings, AFileTheEnvironmentNamesMustBeThereAndReadable)
{
    QTemporaryDir folder;
    // A good file beside the executable, there to be passed over: if the load fell back to it, no
    // refusal would come and the comparison below would fail.
    write(QDir(folder.path()).filePath(QStringLiteral("peraluz.ini")), "[local]\nport=3307\n");
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("nao-existe.ini"));
    // A folder cannot be read as a file, whoever runs the test (root reads
    // any file whatever its permissions).
    const QString unreadable = QDir(folder.path()).filePath(QStringLiteral("pasta.ini"));
    // If the folder could not be made, the second case would meet an absent file and get the other
    // message, so the test stops here.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pasta.ini")));
    const std::pair<QString, QString> cases[] = {
        {missing, QStringLiteral("O arquivo de configuração %1, indicado em PERALUZ_CONFIG, não existe.").arg(missing)},
        {unreadable, QStringLiteral("Não foi possível ler o arquivo de configuração %1: é uma pasta.").arg(unreadable)},
    };
    for (const auto& [path, message] : cases) {
        qputenv("PERALUZ_CONFIG", path.toUtf8());
        // The folder with the good file is passed each time, so only the variable can cause the
        // refusal.
        EXPECT_EQ(refusal([&] { program::Settings::load(folder.path()); }), message);
        // Cleared in every round, the last included: the load further down has to search beside
        // the executable, and a variable still set would take its place.
        qunsetenv("PERALUZ_CONFIG");
    }

    // The same for a peraluz.ini beside the executable that is there but
    // cannot be read; only one that is not there at all means the built-in
    // values.
    const OwnIni beside;
    // Takes the path where the file would be, so something is found there that cannot be read as a
    // file.
    ASSERT_TRUE(QDir(beside.folder.path()).mkdir(QStringLiteral("peraluz.ini")));
    EXPECT_EQ(refusal([&] { program::Settings::load(beside.folder.path()); }),
              QStringLiteral("Não foi possível ler o arquivo de configuração %1: é uma pasta.").arg(beside.path));
}

// Goes through the program's own start rather than Settings alone, to see that a refusal ends as a
// message on the screen and not as an exception that escapes.
TEST(Settings, TheWindowShowsWhyTheyCannotBeUsedAndDoesNotOpen)
{
    const OwnIni ini;
    const QString& path = ini.path;
    write(path, "[cloud]\nport=33o6\n");
    // ofThisProgram takes no folder, so the variable is the way to hand it this file.
    qputenv("PERALUZ_CONFIG", path.toUtf8());
    support::ScriptedDialogs dialogs;
    const auto environment = program::Environment::ofThisProgram(dialogs);
    // Cleared before the checks, so that the tests that follow in this process do not find it.
    qunsetenv("PERALUZ_CONFIG");
    EXPECT_FALSE(environment.has_value());
    // The whole list is compared, so a second dialog would fail this as surely as a wrong text.
    // Each entry joins the kind, the title and the message with bars.
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|test_program|Configuração inválida em %1:\n"
                                                        "linha 2, [cloud] port=33o6: não é um número de 1 a 65535")
                                             .arg(path)});
}

// The example peraluz.ini each package installs (the Debian one in
// /etc/peraluz, the Windows one in the program's folder) names every key,
// commented out, with its default: a key added to the program and not to an
// example fails here, and so does a default an example gets wrong.
struct ExampleCase {
    const char* name;
    const char* path;
    const char* configFolder; // the default of the platform the example is for
};

void PrintTo(const ExampleCase& c, std::ostream* out)
{
    *out << c.name;
}

class InstalledExample : public testing::TestWithParam<ExampleCase> {};

// Three things are checked: that the example lists the program's keys, that it loads as it stands
// to the defaults, and that it still does with every key uncommented. The last is what catches a
// wrong default, since a commented value is never read.
TEST_P(InstalledExample, NamesEveryKeyCommentedWithItsDefault)
{
    QFile example(QString::fromUtf8(GetParam().path));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly)) << GetParam().path;
    const QString text = QString::fromUtf8(example.readAll());

    // ";key=value" at the start of a line; prose comments start with "; ".
    static const QRegularExpression commentedKey(QStringLiteral("^;([A-Za-z][A-Za-z0-9]*)="));
    // Takes the name between the brackets. It stays in force for the lines after it until another
    // header comes.
    static const QRegularExpression sectionHeader(QStringLiteral("^\\[(.*)\\]$"));
    QString section;
    QStringList found;
    QStringList uncommented;
    // The lines are split and later joined on the same character, so the second file differs from
    // the example only by the semicolons taken off.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (const auto header = sectionHeader.match(line); header.hasMatch())
            section = header.captured(1);
        if (const auto key = commentedKey.match(line); key.hasMatch()) {
            // Joined as section/key, so that keys of the same name in two sections, such as port,
            // remain apart.
            found << section + QLatin1Char('/') + key.captured(1);
            // Drops only the leading semicolon: a line ";port=3306" becomes "port=3306".
            uncommented << line.mid(1);
        } else {
            // Headers and prose are kept as they are. Without the headers, the uncommented keys
            // would stand outside any section and be refused.
            uncommented << line;
        }
    }
    // Lists are compared entry by entry, so the example must also keep the program's order and
    // name no key twice.
    EXPECT_EQ(found, program::settingKeys());

    program::Settings expected = program::Settings::defaults();
    // The example's platform, whichever this test runs on.
    expected.configFolder = QString::fromUtf8(GetParam().configFolder);
    QTemporaryDir folder;
    const QString asShipped = QDir(folder.path()).filePath(QStringLiteral("como-vem.ini"));
    const QString allSet = QDir(folder.path()).filePath(QStringLiteral("tudo-escrito.ini"));
    write(asShipped, text.toUtf8());
    write(allSet, uncommented.join(QLatin1Char('\n')).toUtf8());
    for (const QString& path : {asShipped, allSet}) {
        // A fresh object for each file, so nothing the first load set can hide what the second
        // leaves out.
        program::Settings read;
        EXPECT_EQ(refusal([&] { read = program::Settings::loadFile(path); }), QString()) << path.toStdString();
        // Loading records the path of the file, which the defaults do not have; it would make the
        // comparison fail for a reason of no interest here.
        read.source.clear();
        // With every key commented out, the folder is the default of the platform running the
        // test, which may not be the example's. The uncommented file names the folder itself, so
        // there the value read is really compared.
        if (path == asShipped)
            read.configFolder = expected.configFolder;
        // The cloud's tls line names the default of a cloud on another
        // machine; written out, it holds for a cloud on this one too.
        program::Settings wanted = expected;
        // The defaults name no cloud server, and with none tls is worked out as off; the
        // uncommented line turns it on explicitly.
        if (path == allSet)
            wanted.cloud.tls = true;
        EXPECT_TRUE(read == wanted) << path.toStdString();
    }
}

// Both examples are tested on every platform; the build supplies their paths through the two
// macros.
INSTANTIATE_TEST_SUITE_P(Packages, InstalledExample,
                         testing::Values(ExampleCase{"debian", PERALUZ_DEBIAN_EXAMPLE_INI, "/etc/peraluz"},
                                         ExampleCase{"windows", PERALUZ_WINDOWS_EXAMPLE_INI, "C:\\bkp"}),
                         support::CaseName());

// The configuration guide's table of every key ("| `[local]` | `server` |
// ..."), one row per key the program reads, in its order: a key added to the
// program and not to the table fails here.
TEST(Settings, TheGuidesTableNamesEveryKey)
{
    QFile guide(QStringLiteral(PERALUZ_CONFIGURATION_GUIDE));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly)) << PERALUZ_CONFIGURATION_GUIDE;
    // Matches from the start of the line through the first two columns only, so the table's
    // heading and rule are passed over and the wording of the other columns is free.
    static const QRegularExpression row(QStringLiteral("^\\| `\\[([A-Za-z]+)\\]` \\| `([A-Za-z0-9]+)` \\|"));
    QStringList rows;
    // Every line of the guide is tried, so a row of this shape anywhere in the document counts as
    // part of the table.
    for (const QString& line : QString::fromUtf8(guide.readAll()).split(QLatin1Char('\n'))) {
        if (const auto match = row.match(line); match.hasMatch())
            rows << match.captured(1) + QLatin1Char('/') + match.captured(2);
    }
    // Order and number count too: a row out of place, repeated or left behind after its key was
    // removed fails just as an absent one does.
    EXPECT_EQ(rows, program::settingKeys());
}

} // namespace
