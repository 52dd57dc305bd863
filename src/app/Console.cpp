/*
 * Writes a text to a stream line by line, each under the same timestamp, taken once per call.
 */
#include "app/Console.h"

#include <QDateTime>
#include <QStringList>
#include <QTextStream>

namespace app {

void printLines(std::FILE* stream, const QString& text)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\n" splits into "a" and an empty piece, which would print as a bare timestamp.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QTextStream out(stream);
    for (const QString& line : lines)
        out << stamp << line << '\n';
    out.flush();
}

} // namespace app
