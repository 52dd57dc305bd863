#pragma once

// What the cluster tests share: the three nodes of the test cluster that
// scripts/lib/with-cluster starts, a cloud database on it, and schools whose
// local databases live on the private test server.

#include "TestDatabases.h"

#include "db/Connection.h"
#include "db/ConnectionSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cluster {

inline constexpr int nodes = 3;

// Node `n` (0, 1, 2) of the cluster, from the environment with-cluster
// exports. Throws when there is none: an unreachable cluster is a failure.
db::ConnectionSettings node(int n);
// The node's server process, as the cluster script started it.
long long nodePid(int n);

// Waits until every node still running counts `size` members in the
// cluster; whether it came to that within a bound.
bool clusterSize(int size);

// A cloud database on the cluster, from the cloud schema, made through node
// 0 and dropped again at the end (through whichever node still runs).
class CloudOnCluster {
public:
    CloudOnCluster();
    ~CloudOnCluster();
    CloudOnCluster(const CloudOnCluster&) = delete;
    CloudOnCluster& operator=(const CloudOnCluster&) = delete;

    const QString& name() const { return name_; }
    // The cloud database through node `n`.
    db::ConnectionSettings on(int n) const;
    // Runs statements through node `n`, once the node has applied everything
    // the cluster committed before them (wsrep_sync_wait).
    void run(int n, const QString& statements);
    // The rows of a SELECT through node `n`, likewise, each row's values
    // joined by "|".
    QStringList rows(int n, const QString& select);

private:
    db::Connection& admin(int n);

    QString name_;
    std::vector<std::unique_ptr<db::Connection>> admins_;
};

// A school's CNPJ, digits only, numbered.
QString cnpj(int school);

// A small school in `dbs`'s local database: `students` students, each with a
// grade in each of `subjects` subjects, under the school's own CNPJ.
void loadSchool(support::TestDatabases& dbs, int school, int students, int subjects);

} // namespace cluster
