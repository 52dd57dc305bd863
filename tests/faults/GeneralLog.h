#pragma once

// The statements the server received, from its general log, and taken apart
// into their text outside literals and the literals themselves.

#include "db/Connection.h"
#include "db/ResultSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace hostile {

// A statement as the server received it: its text outside literals, and the
// literals as the server reads them.
struct Dissected {
    QByteArray skeleton;
    std::vector<QByteArray> literals;
    bool complete = true;
};

Dissected dissect(const QByteArray& sql, bool backslashEscapes);

// The server's general log, in its table, while any test of this program
// needs it. Tests may run in parallel against one server: they register
// under a lock, and the last one out puts the log back as it found it (and
// empties the table it filled).
class GeneralLog {
public:
    GeneralLog();
    ~GeneralLog();

    struct Entry {
        QString thread;
        QString command;
        QByteArray statement;
    };

    // The statements of these sessions since the log was switched on, in order.
    std::vector<Entry> statements(const QStringList& threads);

private:
    static QString text(const db::ResultSet& result, std::size_t row, std::size_t column);

    template <typename Body>
    void locked(Body body);

    // A test that ended without switching back no longer counts.
    void forgetGoneUsers();

    int users();

    db::Connection connection_{QStringLiteral("generalLog")};
    QString since_;
};

} // namespace hostile
