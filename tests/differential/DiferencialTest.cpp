// Whatever changed between two runs, at the school or in the cloud, the next
// hourly run leaves what one run from nothing leaves over the same data.
// Each sequence of changes is drawn from a seed: after each step the
// deployed run goes on school A and its cloud, and a copy of both (school B,
// cloud B) is run with the program's own tables emptied; the students'
// slots, the read dates, the cloud's grades and devices must be the same
// row by row, and every announcement queued is in cloud A once and marked
// as sent.

#include "Empates.h"
#include "HeadlessProcess.h"
#include "Mudancas.h"
#include "ScriptDaNuvem.h"
#include "TestDatabases.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <vector>

namespace {

using namespace std::chrono_literals;
using diferencial::Copias;
using diferencial::Mudancas;
using support::HeadlessProcess;
using support::TestDatabases;

constexpr int passosPorSequencia = 4;

// PERALUZ_DIFERENCIAL_SEQUENCIAS: that many seeds, with the kinds of change
// that only the extended run draws; PERALUZ_DIFERENCIAL_SEMENTE: that seed
// only (of the extended run, with both); otherwise the few of every build.
bool estendida()
{
    return !qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEQUENCIAS").isEmpty();
}

// What a seed's report adds to PERALUZ_DIFERENCIAL_SEMENTE for it to draw
// the same steps again.
QString repeticao()
{
    QString mais;
    if (estendida())
        mais += QStringLiteral(" PERALUZ_DIFERENCIAL_SEQUENCIAS=1");
    if (Mudancas::temRelogios())
        mais += QStringLiteral(" PERALUZ_DIFERENCIAL_RELOGIO=1");
    if (const QString sem = qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEM"); !sem.isEmpty())
        mais += QStringLiteral(" PERALUZ_DIFERENCIAL_SEM=") + sem;
    return mais;
}

// Besides the first seeds, each build runs these: on the program as it was
// when they were drawn, each found a fault the first ones did not (a slot
// taken by a device of a short key; a new enrolment whose mother's phone
// matched a device already in the cloud left without its slot and its
// grades; an announcement sent again after the school's database was
// restored); 1566 has two devices of one name competing for one slot,
// which the two runs may give either of them.
constexpr unsigned sementesGuardadas[] = {35, 50, 106, 1566};

std::vector<unsigned> sementes()
{
    bool ok = false;
    const unsigned uma = qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEMENTE").toUInt(&ok);
    if (ok)
        return {uma};
    std::vector<unsigned> todas;
    const unsigned quantas = qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEQUENCIAS").toUInt(&ok);
    for (unsigned semente = 1; semente <= (ok && quantas > 0 ? quantas : 12); ++semente)
        todas.push_back(semente);
    if (!ok)
        todas.insert(todas.end(), std::begin(sementesGuardadas), std::end(sementesGuardadas));
    return todas;
}

// The sequences whose steps also move the servers' clocks: only where
// scripts/lib/with-clock-server started a server of its own for the
// school's databases and one for the cloud's, as the extended run does for
// PERALUZ_DIFERENCIAL_RELOGIO of them; none anywhere else.
std::vector<unsigned> sementesDoRelogio()
{
    if (!Mudancas::temRelogios())
        return {};
    bool ok = false;
    const unsigned uma = qEnvironmentVariable("PERALUZ_DIFERENCIAL_SEMENTE").toUInt(&ok);
    if (ok)
        return {uma};
    std::vector<unsigned> todas;
    const unsigned quantas = qEnvironmentVariable("PERALUZ_DIFERENCIAL_RELOGIO").toUInt(&ok);
    for (unsigned semente = 1; ok && semente <= quantas; ++semente)
        todas.push_back(semente);
    return todas;
}

// Where the school's databases and the cloud's are made: the test server,
// or the two whose clocks move.
db::ConnectionSettings servidor(bool nuvem)
{
    if (!Mudancas::temRelogios())
        return support::testServer();
    return support::serverOf(nuvem ? "PERALUZ_RELOGIO_NUVEM_DB_" : "PERALUZ_RELOGIO_ESCOLA_DB_");
}

QString conjuntoDaNuvem()
{
    return qEnvironmentVariable("PERALUZ_TEST_CLOUD_CHARSET", QStringLiteral("utf8mb4"));
}

QString gerado(const char* parte, unsigned semente)
{
    QProcess gerador;
    gerador.start(QStringLiteral(PERALUZ_GENERATOR),
                  {QStringLiteral("--part"), QLatin1String(parte), QStringLiteral("--students"), QStringLiteral("6"),
                   QStringLiteral("--subjects"), QStringLiteral("3"), QStringLiteral("--devices"), QStringLiteral("8"),
                   QStringLiteral("--announcements"), QStringLiteral("4"), QStringLiteral("--seed"),
                   QString::number(semente), QStringLiteral("--year"), QString::number(QDate::currentDate().year())});
    EXPECT_TRUE(gerador.waitForFinished(60'000));
    EXPECT_EQ(gerador.exitCode(), 0) << gerador.readAllStandardError().toStdString();
    return QString::fromUtf8(gerador.readAllStandardOutput());
}

// What the rules leave, compared between the two runs.
struct Comparacao {
    const char* nome;
    bool nuvem;
    const char* select;
};

const Comparacao comparacoes[] = {
    {"vagas dos alunos (cadcliente)", false,
     "select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente order by codcli"},
    {"datas de leitura (cadcomunicado da escola)", false,
     "select codcomunicado, Enviado, DtLido, HrLido from cadcomunicado order by codcomunicado"},
    {"notas da nuvem", true,
     "select cnpj, codcli, disciplina, fantasia, imeiPai, imeiMae, imeiResponsavel, cliente, m1, m2, m3, m4, media,"
     " recuperacao, premio, situacao, turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3,"
     " DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio, ordemboletim from notas order by 1, 2, 3, 4, 5, 6, 7, 8,"
     " 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26"},
    {"aparelhos da nuvem", true, "select codaparelho, imei, tel, responsavel from cadaparelho order by codaparelho"},
};
// The slots' and the cloud's grades, in that list.
constexpr std::size_t vagas = 0;
constexpr std::size_t notas = 2;

class Diferencial : public testing::TestWithParam<unsigned> {
protected:
    Diferencial()
        : mudancas(a, backup, GetParam(), estendida())
    {
        a.local(gerado("local", GetParam()));
        a.cloud(gerado("cloud", GetParam()));
        // Half the clouds with the index script's column of phone keys.
        if (GetParam() % 2 == 1) {
            a.cloudStatement(QStringLiteral("alter table cadaparelho add column peraluz_chave_telefone varchar(8) as"
                                            " (if(regexp_replace(ifnull(tel, ''), '[^0-9]', '') = '', '00000000',"
                                            " right(regexp_replace(ifnull(tel, ''), '[^0-9]', ''), 8))) stored,"
                                            " add index peraluz_chave_telefone (peraluz_chave_telefone)"));
            // The rest of the script over that older column: the table of
            // the schools' keys among them.
            const auto [status, saida] = support::runCloudScript(a.cloudSettings(),
                                                                 QStringLiteral(PERALUZ_SOURCE_DIR
                                                                                "/packaging/cloud/indices.sql"));
            EXPECT_EQ(status, 0) << saida.toStdString();
        }
        EXPECT_TRUE(incremental.configure(a.localSettings(), a.cloudSettings(), {5, 60, 60}));
        EXPECT_TRUE(completa.configure(b.localSettings(), b.cloudSettings(), {5, 60, 60}));
    }

    // One run on each side: A as it is, B a copy of A from nothing. What
    // differs, empty when nothing does.
    QString passo();
    QString exatamenteUmaVez();
    QString chavesCurtas(const QStringList& antes);

    TestDatabases a{servidor(false), servidor(true), conjuntoDaNuvem()};
    TestDatabases b{servidor(false), servidor(true), conjuntoDaNuvem()};
    TestDatabases backup{servidor(false), servidor(true), conjuntoDaNuvem()};
    Mudancas mudancas;
    HeadlessProcess incremental{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
    HeadlessProcess completa{HeadlessProcess::programUnderTest(QStringLiteral(PERALUZ_EXECUTABLE))};
};

QString resultado(const HeadlessProcess::Result& r)
{
    if (!r.finished)
        return QStringLiteral("não terminou");
    return QStringLiteral("saída %1%2").arg(r.exitCode).arg(r.exitCode == 0 ? QString() : QStringLiteral(": ") + r.err);
}

QString Diferencial::passo()
{
    Copias::copiar(a, false, b);
    Copias::copiar(a, true, b);
    Copias::esvaziarTabelasDoPrograma(b);
    const QStringList vagasAntes = a.localRows(QLatin1String(comparacoes[0].select));
    incremental.start({QStringLiteral("--ciclo")});
    completa.start({QStringLiteral("--ciclo")});
    const HeadlessProcess::Result ra = incremental.finish(180'000ms);
    const HeadlessProcess::Result rb = completa.finish(180'000ms);
    // Both runs failing alike is no agreement: no change the sequences make
    // leaves the program unable to finish, except grades the cloud refuses
    // (6 when some are, 1 when all are, and then the refusals are all the
    // run complains of).
    const auto aceita = [](const HeadlessProcess::Result& r) {
        if (r.exitCode == 0 || r.exitCode == 6)
            return true;
        if (r.exitCode != 1)
            return false;
        const QStringList linhas = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return !linhas.isEmpty() && std::all_of(linhas.begin(), linhas.end(), [](const QString& linha) {
            return linha.startsWith(QLatin1String("  ")) || linha.endsWith(QLatin1String(" recusada(s) pela nuvem:"));
        });
    };
    if (!ra.finished || !rb.finished || ra.exitCode != rb.exitCode || !aceita(ra))
        return QStringLiteral("a execução incremental: %1\n a completa: %2").arg(resultado(ra), resultado(rb));
    std::array<QStringList, std::size(comparacoes)> daIncremental;
    std::array<QStringList, std::size(comparacoes)> daCompleta;
    for (std::size_t i = 0; i < std::size(comparacoes); ++i) {
        const QString select = QLatin1String(comparacoes[i].select);
        daIncremental[i] = comparacoes[i].nuvem ? a.cloudRows(select) : a.localRows(select);
        daCompleta[i] = comparacoes[i].nuvem ? b.cloudRows(select) : b.localRows(select);
    }
    // Devices of equal names may fill a slot either way (Empates.h).
    diferencial::LinhasDoEmpate empate{daIncremental[vagas], daCompleta[vagas], daIncremental[notas],
                                       daCompleta[notas]};
    QString diferencas = diferencial::aceitarEmpates(a, QString::number(QDate::currentDate().year()), empate);
    daIncremental[vagas] = empate.vagasDaIncremental;
    daCompleta[vagas] = empate.vagasDaCompleta;
    daIncremental[notas] = empate.notasDaIncremental;
    daCompleta[notas] = empate.notasDaCompleta;
    for (std::size_t n = 0; n < std::size(comparacoes); ++n) {
        const Comparacao& c = comparacoes[n];
        const QStringList& deA = daIncremental[n];
        const QStringList& deB = daCompleta[n];
        if (deA == deB)
            continue;
        qsizetype i = 0;
        while (i < deA.size() && i < deB.size() && deA[i] == deB[i])
            ++i;
        diferencas += QStringLiteral("%1, linha %2\n  incremental: %3\n  completa:    %4\n")
                          .arg(QLatin1String(c.nome))
                          .arg(i + 1)
                          .arg(deA.value(i, QStringLiteral("(nenhuma)")), deB.value(i, QStringLiteral("(nenhuma)")));
    }
    return diferencas + exatamenteUmaVez() + chavesCurtas(vagasAntes);
}

// Beside the comparison, what both runs could get wrong alike: a slot that
// this run wrote holds the IMEI of a device whose phone key has fewer than
// eight digits, or only zeros, and so is no one family's.
QString Diferencial::chavesCurtas(const QStringList& antes)
{
    QString erros;
    const QString digitos = QStringLiteral("regexp_replace(ifnull(tel, ''), '[^0-9]', '')");
    const QStringList depois = a.localRows(QLatin1String(comparacoes[0].select));
    for (const QString& linha : depois) {
        if (antes.contains(linha))
            continue;
        const QStringList valores = linha.split(QLatin1Char('|'));
        const QStringList anterior =
            antes.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(valores[0]))).value(0).split(QLatin1Char('|'));
        for (qsizetype i = 1; i < valores.size(); ++i) {
            if (valores[i] == anterior.value(i) || valores[i] == QLatin1String("NULL"))
                continue;
            const QString inteiras =
                a.cloudRows(QStringLiteral("select count(*) from cadaparelho where imei = '%1' and length(%2) >= 8"
                                           " and right(%2, 8) <> '00000000'")
                                .arg(valores[i], digitos))
                    .value(0);
            if (inteiras == QLatin1String("0"))
                erros += QStringLiteral("vaga preenchida por um aparelho de chave curta: %1\n").arg(linha);
        }
    }
    return erros;
}

// Every announcement the changes queued that the school still holds is
// marked as sent and in the cloud once; none is in the cloud twice.
QString Diferencial::exatamenteUmaVez()
{
    const QString marca = Mudancas::marcaDosComunicados();
    QString erros;
    for (const QString& linha : a.cloudRows(QStringLiteral("select Comunicado, count(*) from cadcomunicado"
                                                           " where Comunicado like '%1%' group by Comunicado"
                                                           " having count(*) <> 1 order by 1")
                                                .arg(marca)))
        erros += QStringLiteral("comunicado na nuvem mais de uma vez: %1\n").arg(linha);
    const QStringList naNuvem = a.cloudRows(
        QStringLiteral("select distinct Comunicado from cadcomunicado where Comunicado like '%1%'").arg(marca));
    for (const QString& linha : a.localRows(
             QStringLiteral("select Comunicado, Enviado from cadcomunicado where Comunicado like '%1%' order by 1")
                 .arg(marca))) {
        const QStringList valores = linha.split(QLatin1Char('|'));
        if (valores.value(1) != QLatin1String("S") || !naNuvem.contains(valores.value(0)))
            erros += QStringLiteral("comunicado não entregue uma vez: %1 (%2 na nuvem)\n")
                         .arg(linha, naNuvem.contains(valores.value(0)) ? "está" : "não está");
    }
    return erros;
}

TEST_P(Diferencial, OCicloDeixaOQueUmaExecucaoCompletaDeixa)
{
    QStringList passos;
    const auto relatorio = [&](int n, const QString& diferencas) {
        QString texto = QStringLiteral(
                            "semente %1 (repete-se com PERALUZ_DIFERENCIAL_SEMENTE=%1%3), depois do passo %2:\n")
                            .arg(GetParam())
                            .arg(n)
                            .arg(repeticao());
        for (qsizetype i = 0; i < passos.size(); ++i)
            texto += QStringLiteral("  %1\n").arg(passos[i]);
        return (texto + QStringLiteral("primeira diferença: ") + diferencas).toStdString();
    };
    passos << QStringLiteral("0. a escola gerada, primeira execução");
    QString diferencas = passo();
    ASSERT_TRUE(diferencas.isEmpty()) << relatorio(0, diferencas);
    for (int n = 1; n <= passosPorSequencia; ++n) {
        QStringList deste;
        for (int k = 0, quantas = 1 + static_cast<int>(GetParam() * 7 + n) % 3; k < quantas; ++k)
            deste << mudancas.uma();
        passos << QStringLiteral("%1. %2").arg(n).arg(deste.join(QStringLiteral("; ")));
        // Each step starts its copy from A anew: the steps after a
        // difference still tell what each of them finds.
        diferencas = passo();
        EXPECT_TRUE(diferencas.isEmpty()) << relatorio(n, diferencas);
    }
}

std::string nomeDaSemente(const testing::TestParamInfo<unsigned>& param)
{
    return "semente_" + std::to_string(param.param);
}

INSTANTIATE_TEST_SUITE_P(Sequencias, Diferencial, testing::ValuesIn(sementes()), nomeDaSemente);
INSTANTIATE_TEST_SUITE_P(Relogio, Diferencial, testing::ValuesIn(sementesDoRelogio()), nomeDaSemente);

} // namespace
