// A run records each guardian slot it writes, under its key, for the
// student's picture to say which run wrote what a slot holds. The school's
// line is cut at every point of the slots' writes, one cut per run: each
// slot the run left written has its record, and no record names a slot the
// run did not leave written. Then the same run without a cut writes the
// rest, and a run that finds nothing to change records nothing.

#include "FaultSupport.h"

#include "Eventually.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "devices/Aplicacao.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using namespace faults;
using namespace std::chrono_literals;

constexpr std::uint64_t execucao = 7;
constexpr int alunos = 12;

// The run of key 7, alone at the school.
class VezDaExecucao : public jobs::Vez {
public:
    void confirmar() override {}
    std::uint64_t execucao() const override { return ::execucao; }
};

class FaultSlotRecordCut : public FaultTest {
protected:
    FaultSlotRecordCut()
    {
        loadSchool(dbs, alunos, 1);
        registerDevices(dbs, alunos);
        for (int aluno = 1; aluno <= alunos; ++aluno) {
            aparelhos.push_back({QStringLiteral("36%1").arg(aluno, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("(91) 9%1-%1").arg(aluno, 4, 10, QLatin1Char('0'))});
        }
        // The record's table, as a run's start leaves it.
        dbs.local(jobs::tabelaDoPrograma(jobs::tabelaDasTrocas).criacao);
    }

    // The devices' job over the school's line, cut after `bytes` sent to the
    // school's server (none: not cut). Returns whether it ended well, once
    // the server has let go of the session and whatever it had open.
    bool aplicar(std::optional<std::size_t> bytes)
    {
        db::Connection local(QStringLiteral("ConexaoLocal"));
        local.settings() = dbs.localSettings();
        local.settings().port = localLine.port();
        const QString sessao = local.query(QStringLiteral("SELECT CONNECTION_ID()")).text(0, 0);
        jobs::SemAndamento andamento;
        VezDaExecucao vez;
        devices::Aplicacao aplicacao(local, QString::number(QDate::currentDate().year()), andamento, vez);
        localLine.cutAfter(bytes);
        bool bem = true;
        try {
            aplicacao.aplicarAparelhos(aparelhos);
        } catch (const db::Error&) {
            bem = false;
        }
        localLine.cutAfter(std::nullopt);
        local.disconnect();
        EXPECT_TRUE(support::eventually(
            [&] {
                return dbs.localRows(QStringLiteral("select count(*) from information_schema.processlist where id = %1")
                                         .arg(sessao))
                    == QStringList{QStringLiteral("0")};
            },
            10s));
        return bem;
    }

    // What the slots hold and what the record says they hold.
    QStringList campos()
    {
        return sorted(dbs.localRows(QStringLiteral("select concat(codcli, '|', IMEIMae) from cadcliente"
                                                   " where trim(ifnull(IMEIMae, '')) <> ''")));
    }
    QStringList registro()
    {
        return sorted(dbs.localRows(QStringLiteral("select concat(codcli, '|', novo) from peraluz_trocas"
                                                   " where execucao = %1 and campo = 'IMEIMae'")
                                        .arg(execucao)));
    }

    std::vector<devices::Aparelho> aparelhos;
};

TEST_F(FaultSlotRecordCut, LeavesEachSlotWithItsRecordWhereverTheRunDies)
{
    // Without a cut: every slot filled and recorded, and what it cost.
    const std::size_t antes = localLine.traffic().up;
    ASSERT_TRUE(aplicar(std::nullopt));
    const std::size_t custo = localLine.traffic().up - antes;
    ASSERT_EQ(static_cast<int>(campos().size()), alunos);
    ASSERT_EQ(registro(), campos());
    ASSERT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_trocas where antigo <> ''")),
              QStringList{QStringLiteral("0")});

    // An unchanged hour writes no slot and no record.
    ASSERT_TRUE(aplicar(std::nullopt));
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_trocas")),
              QStringList{QString::number(alunos)});

    // A cut every few bytes falls inside or between every statement; every
    // byte near the end, where the commit is short.
    std::vector<std::size_t> cortes;
    for (std::size_t corte = 0; corte < custo; corte += corte + 64 < custo ? 16 : 1)
        cortes.push_back(corte);
    int mortas = 0;
    for (const std::size_t corte : cortes) {
        dbs.local(QStringLiteral("update cadcliente set IMEIMae = NULL; delete from peraluz_trocas"));
        if (!aplicar(corte))
            ++mortas;
        ASSERT_EQ(registro(), campos()) << "cut after " << corte << " of " << custo << " bytes";
        // The next run writes what the dead one left.
        ASSERT_TRUE(aplicar(std::nullopt)) << "after the cut at " << corte;
        ASSERT_EQ(static_cast<int>(campos().size()), alunos);
        ASSERT_EQ(registro(), campos()) << "after the cut at " << corte;
    }
    EXPECT_GT(mortas, 0);
}

} // namespace
