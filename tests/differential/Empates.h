#pragma once

// Devices of equal names competing for one slot. The whole list is ordered
// by the guardian's name only, and among equal names the server returns
// them in whatever order it likes: the last of them wins the slot, and
// which one that is may differ between two readings of the same rows. So
// where the two runs fill a slot differently, both are right when each
// holds the IMEI of one of the devices that tie for it, and each cloud's
// grade rows of that student carry what its school's slot holds.

#include "TestDatabases.h"

#include <QString>
#include <QStringList>

namespace diferencial {

// The rows of the comparison that a tie touches, each side's as it read
// them (values joined by "|"): the slots, one row per student (codcli, then
// the three slots), and the cloud's grade rows (cnpj, codcli, subject,
// school, then the three IMEIs).
struct LinhasDoEmpate {
    QStringList vagasDaIncremental;
    QStringList vagasDaCompleta;
    QStringList notasDaIncremental;
    QStringList notasDaCompleta;
};

// Where the two sides' slots differ only by devices that tie, writes the
// same mark in both sides' slot and in their grade rows' IMEI, so that
// the comparison after it sees them equal; what breaks the rule for such a
// slot (a grade row that does not carry its side's slot) comes back as
// text, empty when nothing does. `incremental` and `completa` are the two
// sides after their runs; the devices and the phones are the same on both.
QString aceitarEmpates(support::TestDatabases& incremental, const QString& ano, LinhasDoEmpate& linhas);

} // namespace diferencial
