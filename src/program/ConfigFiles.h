#pragma once

#include "program/ConfigPlaces.h"

#include <QString>

#include <optional>

namespace program {

// The first line of a one-line configuration file, whole: up to the line
// break, nothing trimmed. Empty for an empty file; nullopt when there is no
// such file. Raises when the file exists but cannot be read.
std::optional<QString> firstLine(const QString& path);

// A line found in a file, and where.
struct FoundLine {
    QString text;
    QString path;
    // What the run says of a file read from the open folder (see
    // ConfigPlaces::openFolderWarning); empty elsewhere.
    QString warning;
};

// The same as configLine(), with the file it came from.
std::optional<FoundLine> findConfigLine(const QString& fileName, const ConfigPlaces& places,
                                        const QString& configFolder);

// The first line of fileName from the first of places' folders for such
// files that has it (see ConfigPlaces), with the settings' configFolder. A
// privileged run refuses, with SettingsError, a file others can change.
std::optional<QString> configLine(const QString& fileName, const ConfigPlaces& places, const QString& configFolder);

} // namespace program
