// Start-up and shut-down of the window against the test databases.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "db/Error.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTabWidget>

namespace {

using support::WindowFixture;

// The parametrised classes below derive from this one and add WithParamInterface. TestWithParam
// would bring in a second testing::Test base.
class StartupTest : public testing::Test, public WindowFixture {
protected:
    QStringList announcementColumns()
    {
        // Returns whichever of the two columns exist, in name order. The test schema starts
        // without them, so an empty list means that start-up never reached the step that adds
        // them.
        return dbs.localRows(
            QStringLiteral("select column_name from information_schema.columns where table_schema = '%1'"
                           " and table_name = 'cadcomunicado' and column_name in ('dtParaEnvio', 'envioImediato')"
                           " order by column_name")
                .arg(dbs.localName()));
    }
};

TEST_F(StartupTest, OpensOnTheSchoolWithTheCurrentYearAndEveryClass)
{
    const int year = QDate::currentDate().year();
    // %1 is this year and %2 the last one. CARLA and the class 9º ANO A belong to last year, so
    // neither may appear: two students and two classes remain.
    dbs.local(QStringLiteral(
                  "insert into cadempresa (fantasia, cnpj) values ('COLÉGIO SÃO JOSÉ', '12.345.678/0001-95');"
                  "insert into cadturmas values (1, '5º ANO B', 'VESPERTINO', %1), (2, '1º ANO A', 'MATUTINO', %1),"
                  " (3, '9º ANO A', 'MATUTINO', %2);"
                  "insert into cadcliente (codcli, cliente) values (10, 'BRUNO'), (11, 'ANA'), (12, 'CARLA');"
                  "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) values"
                  " (10, %1, 1, 1), (11, %1, 2, 1), (12, %2, 3, 1)")
                  .arg(year)
                  .arg(year - 1));
    QFile exe(exePath());
    // Changing a file's time needs an open handle, with write access on Windows. It is closed
    // again before the window reads the time.
    ASSERT_TRUE(exe.open(QIODevice::ReadWrite));
    ASSERT_TRUE(exe.setFileTime(QDateTime(QDate(2019, 6, 26), QTime(14, 35, 13)), QFileDevice::FileModificationTime));
    exe.close();

    TfrmCadAparelho& w = open();

    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_FALSE(w.terminated());
    // The file was given 14:35:13 and the title must say 14:35:12. The two differ on purpose, so
    // do not make them equal.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("PERALUZ | ATUALIZADO EM 26/06/2019 - 14:35:12"));
    EXPECT_EQ(janela().escola(), QStringLiteral("COLÉGIO SÃO JOSÉ"));
    EXPECT_EQ(janela().cnpj(), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(janela().anoLetivo(), year);
    EXPECT_EQ(janela().abaAtual(), QStringLiteral("CADASTROS"));
    EXPECT_EQ(announcementColumns(), (QStringList{QStringLiteral("dtParaEnvio"), QStringLiteral("envioImediato")}));

    // The entry for all classes comes first, then the classes by name and not by number: class 2,
    // 1º ANO A, stands before class 1, 5º ANO B.
    EXPECT_EQ(janela().turmas(),
              (QStringList{QStringLiteral(" << TODAS >> "), QStringLiteral("1º ANO A"), QStringLiteral("5º ANO B")}));
    EXPECT_EQ(janela().turmaEscolhida(), QStringLiteral(" << TODAS >> "));
    EXPECT_EQ(janela().alunos().recordCount(), 2u);
    // The count is padded to two digits, so 2 reads 02.
    EXPECT_EQ(janela().quantidade(), QStringLiteral("QUANTIDADE: 02"));
    EXPECT_TRUE(w.conexaoLocal().connected());
    // Start-up leaves the cloud alone; that connection is made when a query first needs it.
    EXPECT_FALSE(w.conexaoRemota().connected());
}

TEST_F(StartupTest, TheSecondPasswordIsTriedSilently)
{
    // Put before the passwords the fixture supplies, so the first attempt is refused and a later
    // one succeeds. Settings must be changed before open(), which is when they are used.
    settings.localPasswords.prepend(QStringLiteral("4061748"));
    TfrmCadAparelho& w = open();
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_TRUE(w.conexaoLocal().connected());
}

TEST_F(StartupTest, BothPasswordsRejectedGiveOneWarningAndNothingElse)
{
    settings.localPasswords = {QStringLiteral("4061748"), QStringLiteral("4061748qx")};
    TfrmCadAparelho& w = open();
    // One warning, saying what was tried and what the server answered, and
    // no password.
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    const QString shown = dialogs.shown.front();
    // The recorder keeps each box as kind, title and text joined by bars. The open parenthesis
    // after the server begins the note of where the value came from, which is not checked here.
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("warn|Atenção|Não foi possível conectar ao banco de dados.\nServidor %1 (")
                             .arg(settings.local.server)))
        << shown.toStdString();
    // Each part is looked for by itself, because the notes in parentheses between them vary.
    // "Access denied" is the database server's own answer.
    for (const QString& part :
         {QStringLiteral(", porta %1, banco %2 (").arg(settings.local.port).arg(settings.local.database),
          QStringLiteral(", usuário %1 (").arg(settings.local.user), QStringLiteral("Access denied")})
        EXPECT_TRUE(shown.contains(part)) << part.toStdString() << "\n" << shown.toStdString();
    // The second password begins with the first, so this one search covers both.
    EXPECT_FALSE(shown.contains(QStringLiteral("4061748")));
    EXPECT_TRUE(w.terminated());
    EXPECT_FALSE(w.conexaoLocal().connected());
    // Year 0, the first tab and the missing columns together show that no later start-up step ran
    // after the refusal.
    EXPECT_EQ(janela().anoLetivo(), 0);
    EXPECT_EQ(janela().abaAtual(), QStringLiteral("ENVIAR NOTAS"));
    EXPECT_EQ(announcementColumns(), QStringList());
}

TEST_F(StartupTest, ColumnsAlreadyPresentChangeNothingAndSayNothing)
{
    // Adding a column that exists is an error in MySQL, so a start-up that did not look first
    // would show a box here.
    dbs.local(QStringLiteral("alter table cadcomunicado add dtParaEnvio date;"
                             "alter table cadcomunicado add envioImediato char(1) default 'N'"));
    open();
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(announcementColumns(), (QStringList{QStringLiteral("dtParaEnvio"), QStringLiteral("envioImediato")}));
}

TEST_F(StartupTest, AnEmptySchoolTableLeavesTheHeaderEmpty)
{
    open();
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_EQ(janela().escola(), QString());
    EXPECT_EQ(janela().cnpj(), QString());
}

TEST_F(StartupTest, AFailingClassListIsReportedAndTheWindowStillOpens)
{
    // This failure is dealt with inside its own step: one warning, and the sequence goes on to
    // choose the CADASTROS tab. Compare the next failure, which ends the sequence.
    dbs.local(QStringLiteral("drop table cadturmas"));
    TfrmCadAparelho& w = open();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("warn|Atenção|Ocorreu algum problema com a tabela de turmas")});
    EXPECT_FALSE(w.terminated());
    EXPECT_EQ(janela().abaAtual(), QStringLiteral("CADASTROS"));
}

TEST_F(StartupTest, AnyOtherFailureIsShownAndStopsTheSequenceWhereItWas)
{
    dbs.local(QStringLiteral("drop table cadempresa"));
    TfrmCadAparelho& w = open();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The text between holds the test database's name, which can differ from run to run, so only
    // the beginning and the end are compared. The final full stop is part of what is checked.
    EXPECT_TRUE(dialogs.shown[0].startsWith(QStringLiteral("error|peraluz|Table '"))) << dialogs.shown[0].toStdString();
    EXPECT_TRUE(dialogs.shown[0].endsWith(QStringLiteral("doesn't exist."))) << dialogs.shown[0].toStdString();
    EXPECT_FALSE(w.terminated());
    EXPECT_EQ(janela().abaAtual(), QStringLiteral("ENVIAR NOTAS")); // the steps after the header did not run
}

// Where the local database's name comes from: banco.txt in the executable's
// folder, else in the fallback folder, else the stored name.
struct FileCase {
    // A null pointer and an empty string differ in the two folder fields: null writes no file,
    // while "" writes an empty one, which is still found and read.
    const char* name;
    const char* exeFolder; // nullptr: no file there
    const char* fallbackFolder; // nullptr: no file there
    const char* database; // what the connection is given; "@" stands for the test database
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigurationFiles : public StartupTest, public testing::WithParamInterface<FileCase> {};

TEST_P(ConfigurationFiles, NameTheLocalDatabase)
{
    // Files and expected value go through the same replacement, so "@\nsegunda linha\n" writes the
    // real name on line one and "@" expects just that name.
    const auto content = [this](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1Char('@'), dbs.localName()).toUtf8();
    };
    if (GetParam().exeFolder)
        writeExeFile(QStringLiteral("banco.txt"), content(GetParam().exeFolder));
    if (GetParam().fallbackFolder)
        writeFallbackFile(QStringLiteral("banco.txt"), content(GetParam().fallbackFolder));
    // A value that neither the files nor the fixture use, so a name that comes from here can be
    // told from one that was read.
    settings.local.database = QStringLiteral("guardado");
    TfrmCadAparelho& w = open();
    // Only the settings are compared, not the connection: names such as "guardado" or " @ " need
    // not exist on the server.
    EXPECT_EQ(w.conexaoLocal().settings().database, QString::fromUtf8(content(GetParam().database)));
}

// The first file found decides, even when empty: "" in the executable's folder beats a good name
// in the fallback and gives an empty name. Only the line end is cut, CR included, so
// "@\r\nsegunda" gives the bare name while " @ " keeps both blanks.
INSTANTIATE_TEST_SUITE_P(BancoTxt, ConfigurationFiles,
                         testing::Values(FileCase{"executableFolderFirst", "@", "outro", "@"},
                                         FileCase{"fallbackWhenTheExecutableFolderHasNone", nullptr, "@", "@"},
                                         FileCase{"storedNameWhenNeitherHasOne", nullptr, nullptr, "guardado"},
                                         FileCase{"anEmptyFileStillCounts", "", "@", ""},
                                         FileCase{"onlyTheFirstLine", "@\nsegunda linha\n", nullptr, "@"},
                                         FileCase{"windowsLineEnd", "@\r\nsegunda", nullptr, "@"},
                                         FileCase{"blanksAreKept", " @ ", nullptr, " @ "}),
                         support::CaseName());

// A file read from the folder anyone may write in (C:\bkp on Windows) is
// told in the header, by name, and how to move it in the tool tip.
TEST_F(StartupTest, AFileFromTheOpenFolderIsWarnedOfInTheHeader)
{
    // The fallback folder plays the open folder here. The first start, with no file in it, shows
    // that the folder alone raises no warning.
    places.openFolder = fallbackFolder();
    open();
    EXPECT_EQ(janela().avisoDeConfiguracao(), QString());
    // The old window must be gone before the next open(), since the files are read at start-up.
    window.reset();

    writeFallbackFile(QStringLiteral("banco.txt"), dbs.localName().toUtf8());
    open();
    const QString file = QDir::toNativeSeparators(QDir(fallbackFolder()).filePath(QStringLiteral("banco.txt")));
    // The label may be cut short to fit. Its last character is dropped and the rest must begin
    // "AVISO: " plus the path, so both a whole and a shortened path pass.
    EXPECT_TRUE(QStringLiteral("AVISO: ").append(file).startsWith(janela().avisoDeConfiguracao().chopped(1)))
        << janela().avisoDeConfiguracao().toStdString();
    EXPECT_TRUE(
        janela().detalheDoAvisoDeConfiguracao().startsWith(QStringLiteral("O arquivo %1 foi lido de").arg(file)))
        << janela().detalheDoAvisoDeConfiguracao().toStdString();
    EXPECT_EQ(dialogs.shown, QStringList());
}

// What Notepad writes when told to save as "UTF-8 com BOM" or "Unicode":
// the byte-order mark says how the text is written and is no part of the
// name; the line still ends at the CR LF.
struct EncodingCase {
    const char* name;
    QStringConverter::Encoding encoding;
};

void PrintTo(const EncodingCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotepadEncodings : public StartupTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(NotepadEncodings, GiveTheNameWithoutTheByteOrderMark)
{
    // encode() returns a proxy that still refers to the encoder, so it is turned into a QByteArray
    // in the same expression, before the temporary encoder is destroyed.
    const auto encoded = [this](const QString& text) {
        return QByteArray(QStringEncoder(GetParam().encoding, QStringEncoder::Flag::WriteBom).encode(text));
    };
    // The second line makes sure the CR LF is also recognised in UTF-16, where each of the two
    // characters takes two bytes.
    writeExeFile(QStringLiteral("sys.txt"), encoded(QStringLiteral("127.0.0.1\r\nsegunda linha\r\n")));
    writeExeFile(QStringLiteral("banco.txt"), encoded(dbs.localName() + QStringLiteral("\r\n")));
    settings.local.server = QStringLiteral("localhost");
    TfrmCadAparelho& w = open();
    EXPECT_EQ(w.conexaoLocal().settings().server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.conexaoLocal().settings().database, dbs.localName());
    EXPECT_TRUE(w.conexaoLocal().connected());
}

INSTANTIATE_TEST_SUITE_P(SysEBancoTxt, NotepadEncodings,
                         testing::Values(EncodingCase{"utf8", QStringConverter::Utf8},
                                         EncodingCase{"utf16LittleEndian", QStringConverter::Utf16LE},
                                         EncodingCase{"utf16BigEndian", QStringConverter::Utf16BE}),
                         support::CaseName());

TEST_F(StartupTest, SysTxtNamesTheServerTheSameWay)
{
    writeExeFile(QStringLiteral("sys.txt"), "127.0.0.1\n");
    // Both folders have the file; the one beside the executable must win.
    writeFallbackFile(QStringLiteral("sys.txt"), "127.0.0.2\n");
    settings.local.server = QStringLiteral("localhost");
    TfrmCadAparelho& w = open();
    EXPECT_EQ(w.conexaoLocal().settings().server, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(w.conexaoLocal().connected());

    // When it cannot connect, it says that the server came from sys.txt, and
    // from which one.
    w.close();
    // This destroys the window that w refers to, so w must not be used from here on. Clearing the
    // recorded boxes next makes the count below cover the second start alone.
    window.reset();
    dialogs.shown.clear();
    // Port 1 is given inside the server text, and the connection is expected to fail. The message
    // must repeat the text as written and name the file's full path.
    writeExeFile(QStringLiteral("sys.txt"), "127.0.0.1:1\n");
    open();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.front().contains(
        QStringLiteral("Servidor 127.0.0.1:1 (de %1)")
            .arg(QDir::toNativeSeparators(QFileInfo(exePath()).dir().filePath(QStringLiteral("sys.txt"))))))
        << dialogs.shown.front().toStdString();
}

TEST_F(StartupTest, ClosingDisconnectsTheCloudThenTheLocalDatabase)
{
    TfrmCadAparelho& w = open();
    db::Query& lista = janela().listaDeAparelhos();
    lista.setSql({QStringLiteral("SELECT * FROM cadaparelho")});
    // Opening the query is what connects the cloud, and the ASSERT after it makes sure that
    // closing has a cloud connection to end.
    lista.open();
    ASSERT_TRUE(w.conexaoRemota().connected());
    w.close();
    EXPECT_FALSE(w.conexaoRemota().connected());
    EXPECT_FALSE(w.conexaoLocal().connected());
    EXPECT_EQ(dialogs.shown, QStringList());
}

TEST_F(StartupTest, ClosingWhenTheCloudWasNeverUsedSaysNothing)
{
    TfrmCadAparelho& w = open();
    // Closing must not try to reach the cloud just to disconnect from it; a failed attempt would
    // leave a box.
    w.close();
    EXPECT_FALSE(w.conexaoLocal().connected());
    EXPECT_EQ(dialogs.shown, QStringList());
}

// A long job lets the window handle events between rows; when the operator
// closes the window meanwhile, the job ends there without a word, with what
// it had written kept.
TEST_F(StartupTest, AJobRunningWhenTheWindowClosesEndsQuietly)
{
    TfrmCadAparelho& w = open();
    // Kept outside the job so that the count survives when the job is broken off.
    int rowsDone = 0;
    w.guarded([&] {
        for (; rowsDone < 10; ++rowsDone) {
            // Rows 0, 1 and 2 finish. On row 3 the window closes, and ProcessMessages must then
            // leave the loop before the increment, so the count stays 3. guarded() ends the job
            // without a box and returns here.
            if (rowsDone == 3)
                w.close();
            w.ProcessMessages();
        }
    });
    EXPECT_EQ(rowsDone, 3);
    EXPECT_EQ(dialogs.shown, QStringList());
    EXPECT_FALSE(w.conexaoLocal().connected());
}

TEST_F(StartupTest, AMissingCloudSettingIsNamedWhenTheCloudIsFirstUsed)
{
    settings.cloud.server.clear();
    TfrmCadAparelho& w = open();
    db::Query& lista = janela().listaDeAparelhos();
    lista.setSql({QStringLiteral("SELECT * FROM cadaparelho")});
    // The missing setting surfaces as an error when the query opens, and guarded() turns it into a
    // box. A single box in all also proves that start-up said nothing about it.
    w.guarded([&] { lista.open(); });
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith(
        QStringLiteral("error|peraluz|A conexão com a nuvem não está configurada: falta \"cloud/server\" em ")))
        << dialogs.shown[0].toStdString();
    // Every string contains the empty one, so this check needs the fixture's cloud password to be
    // non-empty.
    EXPECT_FALSE(dialogs.shown[0].contains(settings.cloud.password));
}

struct ErrorTextCase {
    const char* name;
    const char* message;
    const char* shown;
};

void PrintTo(const ErrorTextCase& c, std::ostream* out)
{
    *out << c.name;
}

// errorText is static, so these cases need neither a window nor the databases.
class ErrorBoxText : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorBoxText, GetsAFullStopWhenItsLastCharacterComesAfterOne)
{
    EXPECT_EQ(TfrmCadAparelho::errorText(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

// The last character's code is compared with that of the full stop, 46. "!" is 33 and ")" is 41,
// so they get nothing; "/" is 47 and "0" is 48, so both get a stop. A full stop is not doubled,
// and an empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorBoxText,
    testing::Values(ErrorTextCase{"letter", "qryLista: Field 'imei' not found", "qryLista: Field 'imei' not found."},
                    ErrorTextCase{"fullStop", "Fim.", "Fim."}, ErrorTextCase{"exclamation", "Erro!", "Erro!"},
                    ErrorTextCase{"closingParenthesis", "(erro)", "(erro)"},
                    ErrorTextCase{"digit", "Found 0", "Found 0."}, ErrorTextCase{"slash", "a/", "a/."},
                    ErrorTextCase{"empty", "", ""}),
    support::CaseName());

} // namespace
