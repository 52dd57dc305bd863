// The clocks of the school's server and of the cloud's, moved forward and
// back between two runs. Only where each side has a server of its own under
// libfaketime (scripts/lib/with-clock-server, which the extended run
// starts): the server reads its offset from a file at every look at the
// clock, so writing the file moves the clock of every session at once, the
// program's and ours.

#include "Mudancas.h"

#include <QDateTime>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace diferencial {

using support::TestDatabases;

namespace {

// The file of one side's clock, empty when its server is the usual one.
QString arquivoDoRelogio(bool nuvem)
{
    return qEnvironmentVariable(nuvem ? "PERALUZ_RELOGIO_NUVEM" : "PERALUZ_RELOGIO_ESCOLA");
}

// Sets one side's clock this many hours away from the true time, and checks
// that its server sees it so.
void acertar(TestDatabases& dbs, bool nuvem, int horas)
{
    QSaveFile arquivo(arquivoDoRelogio(nuvem));
    if (!arquivo.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the clock's file " + arquivo.fileName().toStdString());
    arquivo.write(QStringLiteral("%1%2h\n").arg(horas < 0 ? "" : "+").arg(horas).toLatin1());
    if (!arquivo.commit())
        throw std::runtime_error("cannot write the clock's file " + arquivo.fileName().toStdString());
    const QString agora = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString select =
        QStringLiteral("select round(timestampdiff(second, '%1', utc_timestamp()) / 3600)").arg(agora);
    const QString visto = (nuvem ? dbs.cloudRows(select) : dbs.localRows(select)).value(0);
    if (visto != QString::number(horas))
        throw std::runtime_error("the server's clock is " + visto.toStdString() + " h away, not "
                                 + std::to_string(horas));
}

} // namespace

bool Mudancas::temRelogios()
{
    return !arquivoDoRelogio(false).isEmpty() && !arquivoDoRelogio(true).isEmpty();
}

void Mudancas::relogiosCertos()
{
    if (!temRelogios())
        return;
    horas_ = {0, 0};
    acertar(escola_, false, 0);
    acertar(escola_, true, 0);
}

// One clock or both, by hours or days, forward or back, or back to the true
// time; a month at most at once (past the days whose reads are followed),
// never more than forty days away from the true time.
QString Mudancas::relogio()
{
    if (!temRelogios())
        return QStringLiteral("nenhum relógio a mover");
    static const int horas[] = {1, 3, 5, 24, 48, 72, 24 * 31};
    const int lados = ate(3); // the school's, the cloud's, both
    const bool certo = ate(5) == 0;
    const int mudanca = horas[ate(static_cast<int>(std::size(horas)))] * (ate(2) == 0 ? -1 : 1);
    QStringList feitas;
    for (const bool nuvem : {false, true}) {
        if ((nuvem && lados == 0) || (!nuvem && lados == 1))
            continue;
        int& deste = horas_[nuvem ? 1 : 0];
        deste = certo ? 0 : std::clamp(deste + mudanca, -24 * 40, 24 * 40);
        acertar(escola_, nuvem, deste);
        feitas << QStringLiteral("%1: relógio do servidor a %2 h da hora certa")
                      .arg(nuvem ? QStringLiteral("nuvem") : QStringLiteral("escola"))
                      .arg(deste);
    }
    return feitas.join(QStringLiteral("; "));
}

} // namespace diferencial
