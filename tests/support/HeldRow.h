#pragma once

// A row that the test holds locked, in a table `tranca` of the school's or
// the cloud's database: a statement that runs `waitForIt` (from a trigger,
// say) or reads the row with `INSERT … SELECT` waits there until the test
// lets go, however slowly the machine goes.

#include "TestDatabases.h"

#include "db/Connection.h"

#include <QString>

#include <chrono>

namespace support {

class HeldRow {
public:
    static const QString waitForIt;

    HeldRow(TestDatabases& dbs, bool local);
    HeldRow(const HeldRow&) = delete;
    HeldRow& operator=(const HeldRow&) = delete;

    // Whether a statement of the test's databases waits for the row, within
    // `within`.
    bool waitedFor(std::chrono::milliseconds within = std::chrono::seconds(60)) const;
    // The session whose statement waits for the row now, if one does.
    QString waiter() const;
    bool held() const { return holder_.inTransaction(); }
    // Lets go of the row; again, nothing.
    void release();

private:
    TestDatabases& dbs_;
    db::Connection holder_;
};

} // namespace support
