#pragma once

#include <QString>

#include <optional>

namespace app {

// The first line of a one-line configuration file, whole: up to the line
// break, nothing trimmed. Empty for an empty file; nullopt when there is no
// such file. Raises when the file exists but cannot be read.
std::optional<QString> firstLine(const QString& path);

// The first line of fileName from the executable's folder, or, only when it
// is not there, from the fallback folder.
std::optional<QString> configLine(const QString& fileName, const QString& exeFolder, const QString& fallbackFolder);

} // namespace app
