#pragma once

// The lists of families to call read back by tools that are not ours: a
// CSV file through Python's csv module (as a spreadsheet would split it),
// a PDF's text through pdftotext (poppler-utils).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace support {

// Whether the tools that read the lists back are here: always where the
// suite is set up (scripts/test installs them, and a missing one fails the
// test); the Windows build, run under Wine, has neither.
inline bool leitoresDasListas()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Each line's fields; the byte order mark must be there, and is not a field.
inline std::vector<QStringList> csvLido(const QString& arquivo)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "raw = open(sys.argv[1], 'rb').read()\n"
                                 "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no byte order mark'\n"
                                 "rows = list(csv.reader(raw[3:].decode('utf-8').splitlines(True), delimiter=';'))\n"
                                 "print(json.dumps(rows))"),
                  arquivo});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<QStringList> linhas;
    for (const QJsonValue& linha : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList campos;
        for (const QJsonValue& campo : linha.toArray())
            campos << campo.toString();
        linhas.push_back(campos);
    }
    return linhas;
}

inline QString textoDoPdf(const QString& arquivo)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(30000));
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace support
