#include "Markdown.h"

#include <QHash>
#include <QRegularExpression>

namespace docs {

namespace {

// The page's lines outside code blocks, with `spans` blanked; a line in a
// block comes as an empty one, so that line numbers hold.
QStringList prose(const QString& page)
{
    QStringList lines = page.split(QLatin1Char('\n'));
    bool fenced = false;
    bool previousBlank = true;
    bool indentedBlock = false;
    static const QRegularExpression span(QStringLiteral("`[^`]*`"));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool blank = line.trimmed().isEmpty();
        if (line.startsWith(QLatin1String("```"))) {
            fenced = !fenced;
            line.clear();
            continue;
        }
        // An indented block starts after a blank line and ends at the first
        // line that is not indented (a list's own indented lines follow
        // their item, never a blank line between them and it).
        if (!fenced && previousBlank && line.startsWith(QLatin1String("    ")))
            indentedBlock = true;
        else if (!blank && !line.startsWith(QLatin1String("    ")))
            indentedBlock = false;
        previousBlank = blank;
        if (fenced || indentedBlock) {
            line.clear();
            continue;
        }
        line.replace(span, QStringLiteral(" "));
    }
    return lines;
}

} // namespace

QString anchorOf(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

QStringList anchors(const QString& page)
{
    QStringList lines = page.split(QLatin1Char('\n'));
    const QStringList outside = prose(page);
    static const QRegularExpression heading(QStringLiteral("^#{1,6} +(.*?) *#* *$"));
    QStringList result;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (outside[i].isEmpty())
            continue;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QRegularExpressionMatch match = heading.match(line);
        if (!match.hasMatch())
            continue;
        // The heading's text as shown: code spans lose their backquotes.
        const QString anchor = anchorOf(match.captured(1).remove(QLatin1Char('`')));
        const int times = seen.value(anchor, 0);
        seen.insert(anchor, times + 1);
        result << (times == 0 ? anchor : anchor + QLatin1Char('-') + QString::number(times));
    }
    return result;
}

std::vector<Link> relativeLinks(const QString& page)
{
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^()\s]+)(?:\s+"[^"]*")?\))"));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    std::vector<Link> links;
    const QStringList lines = prose(page);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (auto m = link.globalMatch(lines[i]); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (!scheme.match(target).hasMatch())
                links.push_back({static_cast<int>(i + 1), target});
        }
    }
    return links;
}

} // namespace docs
