// A publication on one node of the cluster meets a write of another node to
// the school's rows while its transaction is open: the cluster gives up on
// the publication's transaction (a certification conflict, error 1213) and
// rolls it back; the publication then goes again from its extracted rows, a
// bounded number of times.

#include "ClusterSupport.h"

#include "AndamentoGravado.h"
#include "TestDatabases.h"
#include "TestPrinting.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>

#include <ostream>
#include <utility>

namespace {

// At the start of each attempt's inserts (the school's rows deleted in the
// publication's transaction on node 0), while it still has `conflitos` to
// make, another session on node 1 changes one of the school's rows as
// committed and commits.
class AndamentoComConflito : public support::AndamentoGravado {
public:
    AndamentoComConflito(cluster::CloudOnCluster& nuvem, QString cnpj, int conflitos)
        : nuvem_(nuvem)
        , cnpj_(std::move(cnpj))
        , conflitos_(conflitos)
    {
    }

    void inicio(int total) override
    {
        support::AndamentoGravado::inicio(total);
        ++tentativas;
        if (tentativas <= conflitos_) {
            // A value of its own each time: an update that changes nothing
            // writes nothing, and meets nobody.
            nuvem_.run(1,
                       QStringLiteral("update notas set situacao = 'ALTERADA NO NÓ 2, %2' where cnpj = '%1' order by id"
                                      " limit 1")
                           .arg(cnpj_)
                           .arg(tentativas));
        }
    }

    int tentativas = 0;

private:
    cluster::CloudOnCluster& nuvem_;
    QString cnpj_;
    int conflitos_;
};

struct Conflict {
    const char* name;
    int conflicts;
    bool published;
    int attempts;
};

void PrintTo(const Conflict& c, std::ostream* out)
{
    *out << c.name;
}

class ConflictAtCommit : public testing::TestWithParam<Conflict> {};

TEST_P(ConflictAtCommit, IsRetriedFromTheExtractedRowsABoundedNumberOfTimes)
{
    support::TestDatabases escola;
    cluster::loadSchool(escola, 1, 6, 3);
    cluster::CloudOnCluster nuvem;
    const QString cnpj = cluster::cnpj(1);
    nuvem.run(0, QStringLiteral("insert into notas (cnpj, cliente, situacao) values ('%1', 'ANTIGA 1', 'ANTIGA'),"
                                " ('%1', 'ANTIGA 2', 'ANTIGA'), ('99999999000199', 'OUTRA ESCOLA', 'DE OUTRA')")
                     .arg(cnpj));

    db::Connection local(QStringLiteral("ConexaoLocal"));
    local.settings() = escola.localSettings();
    db::Connection remota(QStringLiteral("ConexaoRemota"));
    remota.settings() = nuvem.on(0);
    AndamentoComConflito andamento(nuvem, cnpj, GetParam().conflicts);
    grades::Publicacao publicacao(local, remota, andamento, jobs::semConcorrencia());

    const QString ano = QString::number(QDate::currentDate().year());
    const QString daEscola =
        QStringLiteral("select cliente, situacao from notas where cnpj = '%1' order by cliente, disciplina").arg(cnpj);
    if (GetParam().published) {
        ASSERT_NO_THROW(publicacao.executar(ano));
        const QStringList rows = nuvem.rows(2, daEscola);
        EXPECT_EQ(rows.size(), 18) << rows.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(rows.filter(QStringLiteral("ANTIGA")).isEmpty()) << rows.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(rows.filter(QStringLiteral("NÓ 2")).isEmpty()) << rows.join(QLatin1Char('\n')).toStdString();
    } else {
        try {
            publicacao.executar(ano);
            FAIL() << "published";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.code(), 1213u) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("Nenhuma nota foi alterada na nuvem")))
                << error.message().toStdString();
        }
        // What node 1 committed last, and nothing of the publication.
        EXPECT_EQ(nuvem.rows(2, daEscola),
                  (QStringList{QStringLiteral("ANTIGA 1|ALTERADA NO NÓ 2, %1").arg(GetParam().attempts),
                               QStringLiteral("ANTIGA 2|ANTIGA")}));
    }
    EXPECT_EQ(andamento.tentativas, GetParam().attempts);
    EXPECT_EQ(nuvem.rows(1, QStringLiteral("select cliente from notas where cnpj <> '%1'").arg(cnpj)),
              QStringList{QStringLiteral("OUTRA ESCOLA")});
}

INSTANTIATE_TEST_SUITE_P(Cluster, ConflictAtCommit,
                         testing::Values(Conflict{"once", 1, true, 2}, Conflict{"twice", 2, true, 3},
                                         Conflict{"everyTime", 100, false, 3}),
                         support::CaseName());

} // namespace
