/*
 * Reads one-line configuration files, looking in the executable's folder first and in a fallback
 * folder second.
 */
#include "app/ConfigFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace app {

std::optional<QString> firstLine(const QString& path)
{
    // A folder of that name counts as no file, so configLine goes on to the fallback.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()).toStdString());
    }
    QByteArray line = file.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    // Checked after the line feed is gone, as it comes before it: "abc\r\n" becomes "abc\r", then
    // "abc".
    if (line.endsWith('\r'))
        line.chop(1);
    // Written by hand on the school's machine, in its own code page.
    QStringDecoder decode(QStringDecoder::System);
    return QString(decode(line));
}

std::optional<QString> configLine(const QString& fileName, const QString& exeFolder, const QString& fallbackFolder)
{
    // An empty file still yields a value, an empty string, and so stops the search here; an
    // unreadable one throws.
    if (auto line = firstLine(QDir(exeFolder).filePath(fileName)))
        return line;
    if (fallbackFolder.isEmpty())
        return std::nullopt;
    return firstLine(QDir(fallbackFolder).filePath(fileName));
}

} // namespace app
