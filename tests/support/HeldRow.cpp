#include "HeldRow.h"

namespace support {

const QString HeldRow::waitForIt = QStringLiteral("select id into @w from tranca where id = 1 for update");

HeldRow::HeldRow(TestDatabases& dbs, bool local)
    : dbs_(dbs)
{
    const QString table = QStringLiteral("create table tranca (id int primary key); insert into tranca values (1)");
    if (local)
        dbs.local(table);
    else
        dbs.cloud(table);
    holder_.settings() = local ? dbs.localSettings() : dbs.cloudSettings();
    holder_.begin(db::Connection::Isolation::RepeatableRead);
    holder_.query(QStringLiteral("select id from tranca where id = 1 for update"));
}

bool HeldRow::waitedFor(std::chrono::milliseconds within) const
{
    return dbs_.untilSessions(QStringLiteral("INFO = '%1'").arg(waitForIt), true, within);
}

QString HeldRow::waiter() const
{
    return dbs_.sessions(QStringLiteral("INFO = '%1'").arg(waitForIt)).value(0);
}

void HeldRow::release()
{
    if (holder_.inTransaction())
        holder_.commit();
}

} // namespace support
