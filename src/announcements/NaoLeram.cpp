/*
 * Turns the reading rows of announcements into two answers: how far each class has read, and which
 * families are still to be called. The summaries and the lists of those who have not read are
 * computed from rows handed in, so one announcement and a span of days go through the same code.
 * Families without a device come instead from a query over the year's enrolments. Each route to a
 * family fills the same record, and the field list and the CSV are both built from that record.
 */
#include "announcements/NaoLeram.h"

#include "announcements/Comunicados.h"
#include "db/Connection.h"
#include "db/Literal.h"
#include "text/Csv.h"

#include <algorithm>

#include <QMap>
#include <QSet>

namespace announcements {

namespace {

// Serves both as the grouping key and as the name shown, so rows with an empty class fall into one
// group.
const QString semTurma = QStringLiteral("(sem turma)");

// Enrolled students with their slots and phones. A student enrolled twice
// in the year (moved to another class) comes once, in the first class.
const char* const matriculados =
    "SELECT cl.codcli, cl.cliente, MIN(t.turma), cl.IMEIPai, cl.IMEIMae, cl.IMEIResponsavel, cl.tel1, cl.telmae,"
    " cl.telpai, cl.resp_celular"
    " FROM cadmatricula m JOIN cadcliente cl ON cl.codcli = m.codcli LEFT JOIN cadturmas t ON t.codturmas = m.codturma"
    " WHERE m.periodoletivo = ?%1"
    " GROUP BY cl.codcli, cl.cliente, cl.IMEIPai, cl.IMEIMae, cl.IMEIResponsavel, cl.tel1, cl.telmae, cl.telpai,"
    " cl.resp_celular"
    " ORDER BY MIN(t.turma), cl.cliente, cl.codcli";

} // namespace

// Without a valid year the comparison is with NULL, which matches no row, so the list still comes
// back with its TODAS entry alone. That entry has code 0, which semAplicativo() takes as no
// restriction by class.
QString comandoDasTurmas(const QString& ano)
{
    // A year is a number: anything else is no year's, and names no class.
    const bool numero = !ano.isEmpty() && std::all_of(ano.cbegin(), ano.cend(), [](QChar c) { return c.isDigit(); });
    return QStringLiteral("SELECT codturmas, turma FROM cadturmas WHERE codperiodoletivo = %1"
                          " UNION SELECT 0 codturmas, ' << TODAS >> ' turma ORDER BY turma")
        .arg(numero ? db::literalAsIs(ano) : QStringLiteral("NULL"));
}

std::vector<Turma> turmasDoAno(db::Connection& local, const QString& ano)
{
    const db::ResultSet r = local.query(comandoDasTurmas(ano));
    std::vector<Turma> turmas;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        turmas.push_back({r.text(i, 0).toLongLong(), r.text(i, 1)});
    return turmas;
}

// Borrows the board row's calculation, with the guardians in the place of the devices, so that a
// class and an announcement get their percentage by the same rule.
int ResumoDaTurma::percentual() const
{
    LinhaDoQuadro linha;
    linha.aparelhos = responsaveis;
    linha.lidos = lidos;
    return linha.percentual();
}

// Students are counted once per class through a set, while guardians and reads are counted by row.
// A student with two sent rows, one of them read, gives 1 student, 2 guardians and 1 read.
std::vector<ResumoDaTurma> resumoPorTurma(const std::vector<LeituraDoAluno>& leituras)
{
    QMap<QString, ResumoDaTurma> turmas;
    QMap<QString, QSet<QString>> alunos;
    for (const LeituraDoAluno& leitura : leituras) {
        const QString nome = leitura.turma.isEmpty() ? semTurma : leitura.turma;
        ResumoDaTurma& turma = turmas[nome];
        turma.turma = nome;
        alunos[nome].insert(leitura.codcli);
        if (leitura.enviado)
            ++turma.responsaveis;
        if (leitura.lido())
            ++turma.lidos;
    }
    std::vector<ResumoDaTurma> resumo;
    for (auto turma = turmas.begin(); turma != turmas.end(); ++turma) {
        turma->alunos = static_cast<int>(alunos.value(turma.key()).size());
        // The map runs in key order and "(" sorts before letters and digits, so this group would
        // otherwise come out ahead of the named classes.
        if (turma.key() != semTurma)
            resumo.push_back(*turma);
    }
    // Those with no class last.
    if (turmas.contains(semTurma))
        resumo.push_back(turmas.value(semTurma));
    return resumo;
}

QString tabelaPorTurma(const std::vector<ResumoDaTurma>& turmas)
{
    // Padding never cuts: a class name longer than 24 characters pushes the rest of its line to
    // the right. The header goes through the same function, so its widths cannot drift from those
    // of the rows.
    const auto linha = [](const QString& turma, const QString& alunos, const QString& responsaveis,
                          const QString& lidos, const QString& percentual) {
        return QStringLiteral("  ") + turma.leftJustified(24) + QStringLiteral("  ") + alunos.rightJustified(6)
             + QStringLiteral("  ") + responsaveis.rightJustified(12) + QStringLiteral("  ") + lidos.rightJustified(5)
             + QStringLiteral("  ") + percentual.rightJustified(4) + QLatin1Char('\n');
    };
    QString tabela = linha(QStringLiteral("TURMA"), QStringLiteral("ALUNOS"), QStringLiteral("RESPONSÁVEIS"),
                           QStringLiteral("LIDOS"), QStringLiteral("%"));
    // The name is simplified because a line break or tab inside it would break the alignment.
    for (const ResumoDaTurma& turma : turmas)
        tabela += linha(turma.turma.simplified(), QString::number(turma.alunos), QString::number(turma.responsaveis),
                        QString::number(turma.lidos), textoDoPercentual(turma.percentual()));
    return tabela;
}

// Gives one entry per unread row, not per student: two guardians who have not read make two
// entries. Rows not sent yet are listed too, told apart by their situation.
std::vector<FamiliaAChamar> quemNaoLeu(const LinhaDoQuadro& linha, const std::vector<LeituraDoAluno>& leituras)
{
    std::vector<FamiliaAChamar> familias;
    for (const LeituraDoAluno& leitura : leituras) {
        if (leitura.lido())
            continue;
        familias.push_back({linha.data, linha.texto,
                            leitura.aluno.isEmpty()
                                ? QStringLiteral("(código %1, fora do cadastro)").arg(leitura.codcli)
                                : leitura.aluno,
                            leitura.turma, leitura.responsavel, leitura.telefone, leitura.imei,
                            leitura.enviado ? QStringLiteral("NÃO LEU") : QStringLiteral("A ENVIAR")});
    }
    return familias;
}

// `linha` lends only its date and text to the entries; the query does not look at who received
// that announcement.
std::vector<FamiliaAChamar> semAplicativo(db::Connection& local, const FiltroDeTurma& filtro,
                                          const LinhaDoQuadro& linha)
{
    std::vector<db::Cell> parametros{filtro.ano.toUtf8()};
    if (filtro.codturma > 0)
        parametros.push_back(QByteArray::number(filtro.codturma));
    // The class condition and its parameter depend on the same test, so the placeholders and the
    // values keep the same number and order: year first, then class.
    const db::ResultSet r = local.queryBound(
        QString::fromLatin1(matriculados).arg(QLatin1String(filtro.codturma > 0 ? " AND m.codturma = ?" : "")),
        parametros);
    std::vector<FamiliaAChamar> familias;
    QSet<QString> vistos;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        // One filled slot is enough to leave the student out.
        if (slotPreenchido(r.text(i, 3)) || slotPreenchido(r.text(i, 4)) || slotPreenchido(r.text(i, 5)))
            continue;
        // The query groups by name, slots and phones as well as by code, so a code could still
        // come in more than one row; the first one without a device stays.
        if (vistos.contains(r.text(i, 0)))
            continue;
        vistos.insert(r.text(i, 0));
        QString telefone;
        // The first phone that is not blank wins, in the order tel1, telmae, telpai, resp_celular;
        // with all four blank the family is still listed, without a phone.
        for (const std::size_t coluna : {6, 7, 8, 9}) {
            if (!r.text(i, coluna).trimmed().isEmpty()) {
                telefone = r.text(i, coluna).trimmed();
                break;
            }
        }
        familias.push_back({linha.data, linha.texto, r.text(i, 1), r.text(i, 2), QString(), telefone, QString(),
                            QStringLiteral("SEM APLICATIVO")});
    }
    return familias;
}

// The board gives the order and the text of the announcements, and the readings are looked up by
// day and key. An announcement with no readings under the filter adds nothing.
std::vector<FamiliaAChamar> quemNaoLeuNosDias(db::Connection& local, int dias, int acompanhados,
                                              const FiltroDeTurma& filtro)
{
    // Two readings, whatever the number of announcements.
    const auto leituras = leiturasDosDias(local, dias, filtro);
    std::vector<FamiliaAChamar> familias;
    for (const LinhaDoQuadro& linha : quadroDeLeituras(local, dias, acompanhados, filtro)) {
        const auto destas = leituras.find({linha.data, linha.chave.value_or(QByteArray())});
        if (destas == leituras.end())
            continue;
        const std::vector<FamiliaAChamar> naoLeram = quemNaoLeu(linha, destas->second);
        familias.insert(familias.end(), naoLeram.begin(), naoLeram.end());
    }
    return familias;
}

// Pools the rows of all the announcements before counting, so guardians and reads add up across
// them while students do not. One student with one device, sent 3 announcements and having read 2,
// counts as 1 student, 3 guardians and 2 reads.
std::vector<ResumoDaTurma> resumoPorTurmaNosDias(db::Connection& local, int dias, const FiltroDeTurma& filtro)
{
    std::vector<LeituraDoAluno> todas;
    for (auto& [comunicado, leituras] : leiturasDosDias(local, dias, filtro))
        todas.insert(todas.end(), leituras.begin(), leituras.end());
    return resumoPorTurma(todas);
}

// The order here must match that of camposDaFamilia(), since the CSV pairs titles and values by
// position alone.
QStringList colunasDaLista()
{
    return {QStringLiteral("DATA"),  QStringLiteral("COMUNICADO"),  QStringLiteral("ALUNO"),
            QStringLiteral("TURMA"), QStringLiteral("RESPONSÁVEL"), QStringLiteral("TELEFONE"),
            QStringLiteral("IMEI"),  QStringLiteral("SITUAÇÃO")};
}

QStringList camposDaFamilia(const FamiliaAChamar& familia)
{
    return {familia.data.toString(QStringLiteral("dd/MM/yyyy")),
            familia.comunicado,
            familia.aluno,
            familia.turma,
            familia.responsavel,
            familia.telefone,
            familia.imei,
            familia.situacao};
}

QByteArray listaEmCsv(const std::vector<FamiliaAChamar>& familias)
{
    std::vector<QStringList> linhas;
    linhas.reserve(familias.size());
    for (const FamiliaAChamar& familia : familias)
        linhas.push_back(camposDaFamilia(familia));
    return text::arquivoCsv(colunasDaLista(), linhas);
}

} // namespace announcements
