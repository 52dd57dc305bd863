/*
 * Splits the bytes of an INI file into numbered lines and sorts each into a section, a value or
 * one of two error kinds. Lines are decoded one by one, so a bad byte spoils only its own.
 */
#include "program/IniFile.h"

#include <QStringDecoder>

namespace program {

namespace {

IniLine readLine(const QByteArray& bytes, int number)
{
    IniLine line;
    line.number = number;
    // Stateless: a character cut off at the line's end is an error at once, not held back for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(utf8(bytes)).trimmed();
    if (utf8.hasError()) {
        line.kind = IniLine::NotUtf8;
        return line;
    }
    // "[]" is too short to name a section and, having no "=", ends as Malformed.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) && text.size() > 2) {
        line.kind = IniLine::Section;
        line.name = text.mid(1, text.size() - 2).trimmed();
        return line;
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // The kind is still Malformed here, for "=x" as for a line without "=".
    if (equals < 0 || text.left(equals).trimmed().isEmpty())
        return line;
    line.kind = IniLine::Value;
    line.name = text.left(equals).trimmed();
    line.value = text.mid(equals + 1).trimmed();
    // Quotes keep blanks at either end of a value.
    if (line.value.size() >= 2 && line.value.startsWith(QLatin1Char('"')) && line.value.endsWith(QLatin1Char('"')))
        line.value = line.value.mid(1, line.value.size() - 2);
    return line;
}

} // namespace

QList<IniLine> readIni(const QByteArray& content)
{
    QByteArray text = content;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<IniLine> lines;
    int number = 0;
    for (const QByteArray& bytes : text.split('\n')) {
        // Skipped lines count too, so the number is the one an editor shows.
        ++number;
        const QByteArray trimmed = bytes.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        lines << readLine(bytes, number);
    }
    return lines;
}

} // namespace program
