// What the LEITURAS tab costs on a large school: 3,000 students in 100
// classes, 200 announcements in the last 30 days to every student's
// father's device (600,000 rows of cadcomunicado, a third of them read; the
// newest day's still to be sent). Measures, each the median of seven:
//   guardar      the run making the whole board (peraluz_quadro and
//                peraluz_quadro_leituras), as where none was kept
//   hora_sem_nada   the run's board after an hour when no row changed
//   hora_10_lidas   the same after an hour of 10 new reads, of 10
//                announcements
//   hora_turma   the same after a student changed class
//   abrir        the tab opening: its check of the board
//                (quadroEmDiaParaAba), the board, the newest announcement's
//                students and its reads by class
//   turma        choosing a class after: the same, for that class, on the
//                board trusted as the tab opened
//   abrir_exato  the same as abrir through quadroDeLeituras, whose check is
//                the run's fingerprints
//   abrir_somado the tab opening with no board kept, summed from the rows
// Prints one line per measure: name rows seconds. Then the indexes of
// cadcomunicado, to show that none is ours.
// The server comes from PERALUZ_TEST_DB_*, as for the tests.

#include "TestDatabases.h"

#include "announcements/NaoLeram.h"
#include "announcements/Quadro.h"
#include "announcements/QuadroGuardado.h"
#include "db/Connection.h"
#include "jobs/TabelasDoPrograma.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double mediana(const std::function<void()>& passo, int vezes = 7)
{
    std::vector<double> tempos;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer relogio;
        relogio.start();
        passo();
        tempos.push_back(static_cast<double>(relogio.nsecsElapsed()) / 1e9);
    }
    std::sort(tempos.begin(), tempos.end());
    return tempos[tempos.size() / 2];
}

// What the tab reads as it opens, or as a class is chosen (`conferido`).
std::size_t abrir(db::Connection& local, const announcements::FiltroDeTurma& filtro, bool conferido = false,
                  bool exato = false)
{
    const std::vector<announcements::LinhaDoQuadro> linhas = exato
                                                               ? announcements::quadroDeLeituras(local, 30, 30, filtro)
                                                               : announcements::quadroDaAba(local, 30, 30, filtro,
                                                                                            conferido);
    if (linhas.empty())
        return 0;
    const std::vector<announcements::LeituraDoAluno> leituras = announcements::leiturasDoComunicado(local,
                                                                                                    linhas.front(),
                                                                                                    filtro);
    announcements::resumoPorTurma(leituras);
    return linhas.size() + leituras.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    support::TestDatabases dbs;
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyyy"));
    dbs.local(
        QStringLiteral(
            "insert into cadturmas (codturmas, turma, turno, codperiodoletivo) select seq, concat('TURMA ', seq), 'M', %1"
            " from seq_1_to_100;"
            "insert into cadcliente (codcli, cliente, IMEIPai, IMEIMae, tel1) select seq, concat('ALUNO ', seq),"
            " concat('35', lpad(seq, 8, '0')), if(seq % 3 = 0, concat('36', lpad(seq, 8, '0')), null),"
            " concat('(11) 3333-', lpad(seq, 4, '0')) from seq_1_to_3000;"
            "insert into cadmatricula (codcli, periodoletivo, codturma, numchamada) select seq, %1, 1 + seq % 100,"
            " seq div 100 from seq_1_to_3000;"
            "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,"
            " DtLido, HrLido)"
            " select concat('Comunicado ', a.seq, ': ', repeat('texto da escola ', 10)),"
            " current_date - interval (a.seq % 30) day, sec_to_time(28800 + a.seq * 60), 'S', c.codcli, s.imei, '1',"
            " if(a.seq % 30 = 0, 'N', 'S'), if(a.seq % 30 <> 0 and (a.seq + c.codcli) % 3 = 0, current_date, null),"
            " if(a.seq % 30 <> 0 and (a.seq + c.codcli) % 3 = 0, '12:00:00', null)"
            " from seq_1_to_200 a join (select codcli, IMEIPai imei from cadcliente) s"
            " join cadcliente c on c.codcli = s.codcli")
            .arg(ano));
    db::Connection local;
    local.settings() = dbs.localSettings();
    local.connect();
    jobs::prepararTabelas(local);
    const QString linhas = local.query(QStringLiteral("SELECT COUNT(*) FROM cadcomunicado")).text(0, 0);

    const announcements::FiltroDeTurma todas{ano};
    const announcements::FiltroDeTurma umaTurma{ano, 42};
    std::size_t lidas = 0;
    // Summed from the rows: no board kept.
    std::printf("abrir_somado %s %.3f\n", qPrintable(linhas),
                mediana([&] { lidas = abrir(local, todas, false, true); }, 3));
    std::printf("guardar %s %.3f\n", qPrintable(linhas),
                mediana(
                    [&] {
                        local.execute(QStringLiteral("DELETE FROM peraluz_quadro WHERE codturma = -1"));
                        announcements::guardarQuadro(local, ano);
                    },
                    3));
    std::printf("hora_sem_nada %s %.3f\n", qPrintable(linhas),
                mediana([&] { announcements::guardarQuadro(local, ano); }));
    int vez = 0;
    std::printf("hora_10_lidas %s %.3f\n", qPrintable(linhas), mediana([&] {
                    ++vez;
                    local.execute(QStringLiteral("UPDATE cadcomunicado SET DtLido = CURRENT_DATE, HrLido = '13:%1:00'"
                                                 " WHERE DtLido IS NULL AND Enviado = 'S' AND CodCli = %2"
                                                 " AND dtComunicado > CURRENT_DATE - INTERVAL 29 DAY LIMIT 10")
                                      .arg(vez % 60, 2, 10, QLatin1Char('0'))
                                      .arg(100 + vez));
                    announcements::guardarQuadro(local, ano);
                }));
    std::printf("hora_turma %s %.3f\n", qPrintable(linhas),
                mediana(
                    [&] {
                        ++vez;
                        local.execute(
                            QStringLiteral("UPDATE cadmatricula SET codturma = 1 + codturma % 100 WHERE codcli = %1")
                                .arg(200 + vez));
                        announcements::guardarQuadro(local, ano);
                    },
                    3));
    std::printf("abrir %s %.3f\n", qPrintable(linhas), mediana([&] { lidas = abrir(local, todas); }));
    std::printf("turma %s %.3f\n", qPrintable(linhas), mediana([&] { lidas = abrir(local, umaTurma, true); }));
    std::printf("abrir_exato %s %.3f\n", qPrintable(linhas),
                mediana([&] { lidas = abrir(local, todas, false, true); }));
    if (!announcements::quadroDaAba(local, 30, 30, todas, false).front().guardada
        || !announcements::quadroDeLeituras(local, 30, 30, todas).front().guardada)
        std::printf("(o quadro guardado não foi lido)\n");
    const db::ResultSet indices = local.query(QStringLiteral("SHOW INDEX FROM cadcomunicado"));
    for (std::size_t r = 0; r < indices.rowCount(); ++r)
        std::printf("indice %s %s\n", qPrintable(indices.text(r, 2)), qPrintable(indices.text(r, 4)));
    std::fflush(stdout);
    return lidas > 0 ? 0 : 1;
}
