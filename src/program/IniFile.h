#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace program {

// One line of a settings file that says something.
struct IniLine {
    enum Kind {
        Section, // "[name]": name holds the name
        Value, // "key=value"
        Malformed, // none of the above, nor blank, nor a comment
        NotUtf8,
    };
    Kind kind = Malformed;
    // Counted from 1.
    int number = 0;
    QString name;
    QString value;
};

// The lines of an INI file, read literally: a value is the whole text after
// the first "=" of its line, blanks around it trimmed and one pair of double
// quotes around it taken off; "\", ",", ";" and "#" in it mean nothing.
// Blank lines and lines that start with ";" or "#" are left out. The text is
// UTF-8, with or without a byte order mark, its lines ending in LF or CR LF.
QList<IniLine> readIni(const QByteArray& content);

} // namespace program
