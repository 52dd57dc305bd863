#include "program/ConfigFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace program {

std::optional<QString> firstLine(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()).toStdString());
    }
    // One line is wanted; anything past this is not read.
    const QByteArray content = file.read(64 * 1024);
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()).toStdString());
    }
    QString text;
    if (const auto marked = QStringConverter::encodingForData(content)) {
        // Notepad's "UTF-8 com BOM" and "Unicode": the byte-order mark says
        // how the text is written and is dropped with the decoding.
        text = QStringDecoder(*marked).decode(content);
    } else {
        // Notepad's "UTF-8" has no mark; a line that is not valid UTF-8 was
        // written by hand on the school's machine, in its own code page.
        const qsizetype end = content.indexOf('\n');
        const QByteArray line = end < 0 ? content : content.left(end);
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8.decode(line);
        if (utf8.hasError())
            text = QStringDecoder(QStringDecoder::System).decode(line);
    }
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

std::optional<FoundLine> findConfigLine(const QString& fileName, const ConfigPlaces& places,
                                        const QString& configFolder)
{
    for (const QString& folder : places.lineFileFolders(configFolder)) {
        const QString path = QDir(folder).filePath(fileName);
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue;
        places.requireTrusted(path);
        if (auto line = firstLine(path))
            return FoundLine{*line, QDir::toNativeSeparators(path), places.openFolderWarning(path)};
    }
    return std::nullopt;
}

std::optional<QString> configLine(const QString& fileName, const ConfigPlaces& places, const QString& configFolder)
{
    if (auto found = findConfigLine(fileName, places, configFolder))
        return found->text;
    return std::nullopt;
}

} // namespace program
