/*
 * Gathers into one RetratoDoAluno what the school's database and the cloud hold about a student.
 * retratoDoAluno() reads the student's record first; without one it goes straight to
 * motivoDoRetrato(), which works on the finished picture and so comes last. In between the order
 * counts: lerAparelhos() needs the phone keys taken from the record, planejar() needs the devices
 * it finds, and lerQuemGravou() compares the recorded writes with the slots already read.
 */
#include "program/RetratoDoAluno.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/ResultSet.h"
#include "db/Schema.h"
#include "devices/Aparelhos.h"
#include "devices/Correspondencia.h"
#include "devices/PelasChaves.h"
#include "grades/Notas.h"
#include "jobs/TabelasDoPrograma.h"
#include "text/Normalizacao.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace program {

namespace {

// Taken by position together with devices::responsaveis, so both must keep the same order.
const std::array<const char*, 3> nomes{"pai", "mãe", "responsável"};

QString juntas(const QStringList& linhas)
{
    // The line feed keeps the last word of one SQL line apart from the first of the next.
    return linhas.join(QLatin1Char('\n'));
}

std::uint64_t numero(const db::ResultSet& lidas, std::size_t linha, std::size_t coluna)
{
    const auto valor = lidas.value(linha, coluna);
    // NULL and text that is not an unsigned whole number both give 0.
    return valor ? valor->toByteArray().toULongLong() : 0;
}

// A date or a moment as the office reads it.
QString quando(const QString& texto)
{
    // Ten characters are a date alone: "2026-03-05" becomes "05/03/2026".
    if (texto.size() == 10)
        return QDate::fromString(texto, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    // Nineteen characters leave out fractions of a second: "2026-03-05 14:00:02.123" becomes
    // "05/03/2026 14:00". Text that does not parse, an empty one included, comes back unchanged.
    const QDateTime momento = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return momento.isValid() ? momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : texto;
}

// Why a guardian's phone gives no key (text::ChaveTelefoneCadastrado).
QString semChave(const QString& telefone)
{
    // The first reason that fits is given, so the order of the tests matters. Only hyphens are
    // dropped before the last eight characters are taken: "9999 8888" has eight digits, but its
    // last eight characters are "999 8888", and it falls through to the last reason.
    QString semHifens = telefone;
    semHifens.remove(QLatin1Char('-'));
    const QString digitos = text::SoNumeros(semHifens);
    // Eleven zeros are caught here, before the test for eight zeros at the end, which they would
    // also meet.
    if (semHifens.trimmed().isEmpty() || digitos == QStringLiteral("00000000000"))
        return QStringLiteral("não tem algarismos");
    const QString oito = semHifens.right(8);
    if (oito.size() == 8 && text::SoNumeros(oito) == QString(8, QLatin1Char('0')))
        return QStringLiteral("termina com oito zeros, que não são de um telefone");
    if (digitos.size() < 8)
        return QStringLiteral("tem menos de oito algarismos");
    return QStringLiteral("não termina com oito algarismos seguidos (só os hífens são ignorados)");
}

// The tables of the runs' record, read where they are: a school whose user
// may not read them, or where no run has made them, gets no record.
template <class Ler>
void seHouver(db::Connection& local, Ler ler)
{
    try {
        ler();
    } catch (const db::Error&) {
        // A lost connection says nothing about the tables, so it goes on to the caller. After any
        // other error the picture keeps what ler had set up to then, which is why ler should
        // finish its queries before it fills fields.
        if (!local.connected())
            throw;
    }
}

// The enrolments of the year as the hourly matching reads them.
std::vector<devices::Matricula> matriculasDoAno(db::Connection& local, const QString& ano)
{
    const db::ResultSet lidas = local.query(juntas(devices::sqlAlunosComTelefones(ano)));
    std::vector<devices::Matricula> matriculas;
    for (std::size_t linha = 0; linha < lidas.rowCount(); ++linha) {
        devices::Matricula matricula{lidas.text(linha, 0), {}, {}};
        std::size_t coluna = 4; // the phones follow the code and the three slots
        for (std::size_t r = 0; r < devices::responsaveis.size(); ++r) {
            matricula.imeis[r] = lidas.text(linha, 1 + r);
            // The column moves on even when a phone is NULL and left out; otherwise the following
            // phones would go to the wrong guardian. Were there two phone columns for each, the
            // second guardian's would start at 6.
            for (qsizetype i = 0; i < devices::colunasDeTelefone(devices::responsaveis[r]).size(); ++i, ++coluna) {
                if (lidas.value(linha, coluna))
                    matricula.telefones[r] << lidas.text(linha, coluna);
            }
        }
        matriculas.push_back(std::move(matricula));
    }
    return matriculas;
}

// The devices of the student's keys, in the list's order.
std::vector<devices::Aparelho> lerAparelhos(db::Connection& nuvem, RetratoDoAluno& retrato)
{
    QStringList chaves;
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
        for (const TelefoneDoRetrato& telefone : responsavel.telefones) {
            if (!telefone.chave.isEmpty())
                chaves << telefone.chave;
        }
    }
    // Guardians may share a phone; its key is looked up once.
    chaves.removeDuplicates();
    chaves.sort();
    // With no key the cloud is not asked at all.
    if (chaves.isEmpty())
        return {};
    const db::TableKeys& colunas = nuvem.schema().tableKeys(nuvem.settings().database, QStringLiteral("cadaparelho"));
    retrato.nuvemPorIndice = colunas.comparable.contains(devices::colunaDaChaveDeTelefone, Qt::CaseInsensitive);
    // The column is named only when it is the table's single auto-increment one; otherwise the
    // lookup gets an empty name.
    const QString chave = colunas.autoIncrement.size() == 1 ? colunas.autoIncrement.front() : QString();
    std::vector<devices::AparelhoDaChave> achados = devices::aparelhosPelasChaves(nuvem, chaves, chave,
                                                                                  retrato.nuvemPorIndice, true);
    // In the list's order, as the hourly run applies them.
    std::stable_sort(achados.begin(), achados.end(), [](const auto& a, const auto& b) {
        // Within one responsavel, codes 9 and 4 come out as 4, 9. Devices equal in both keep the
        // order the lookup gave.
        return a.responsavel != b.responsavel ? a.responsavel < b.responsavel : a.codigo < b.codigo;
    });
    std::vector<devices::Aparelho> naOrdem;
    for (const devices::AparelhoDaChave& achado : achados) {
        naOrdem.push_back(achado.aparelho);
        const QString daChave = text::ChaveTelefone(achado.aparelho.tel);
        // A device goes to each guardian who has a phone with its key, so a phone shared by two
        // shows it under both. The list returned holds it once for each row found, whether or not
        // a guardian matched.
        for (ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
            const bool dele = std::any_of(responsavel.telefones.cbegin(), responsavel.telefones.cend(),
                                          [&daChave](const TelefoneDoRetrato& t) { return t.chave == daChave; });
            if (dele) {
                responsavel.aparelhos.push_back(
                    {achado.aparelho.imei, achado.aparelho.tel, achado.responsavel, quando(achado.cadastro), daChave});
            }
        }
    }
    return naOrdem;
}

// What the next run leaves in each slot, and who gets the device instead.
void planejar(db::Connection& local, RetratoDoAluno& retrato, const std::vector<devices::Aparelho>& aparelhos)
{
    // The whole year's enrolments are read, not the student's alone: another student with the same
    // phone can be the one who gets the device.
    const std::vector<devices::Matricula> matriculas = matriculasDoAno(local, retrato.ano);
    const auto minha = std::find_if(matriculas.cbegin(), matriculas.cend(),
                                    [&](const devices::Matricula& m) { return m.codcli == retrato.codcli; });
    // The matching's own list may lack the student; the planned values then keep their defaults.
    if (minha == matriculas.cend())
        return;
    for (std::size_t r = 0; r < retrato.responsaveis.size(); ++r) {
        ResponsavelDoRetrato& responsavel = retrato.responsaveis[r];
        // Starts from what the slot holds now, so a slot the plan does not touch shows as
        // unchanged.
        responsavel.aGravar = minha->imeis[r];
        const devices::IndiceDeTelefones indice(matriculas, r);
        for (const AparelhoDoRetrato& aparelho : responsavel.aparelhos) {
            // The answer is a position in matriculas. If it is 0 and the student stands at 3, the
            // student at 0 is named as the other one; the first such name found for a guardian is
            // kept.
            const std::optional<std::size_t> primeira = indice.primeira(aparelho.chave);
            if (primeira && matriculas[*primeira].codcli != retrato.codcli && responsavel.outroAluno.isEmpty())
                responsavel.outroAluno = matriculas[*primeira].codcli;
        }
    }
    // The plan speaks of enrolments by their position, so it must be read against the same list it
    // was made from. Of several entries for one slot, the last one stands.
    for (const devices::Gravacao& gravacao : devices::planejarGravacoes(matriculas, aparelhos)) {
        if (matriculas[gravacao.matricula].codcli == retrato.codcli)
            retrato.responsaveis[gravacao.responsavel].aGravar = gravacao.imei;
    }
}

void lerQuemGravou(db::Connection& local, RetratoDoAluno& retrato, const QString& codcli)
{
    seHouver(local, [&] {
        const db::ResultSet gravados = local.query(
            QStringLiteral("SELECT t.campo, t.novo, t.execucao, e.inicio, e.origem, e.maquina FROM %1 t"
                           " LEFT JOIN %2 e ON e.id = t.execucao WHERE t.codcli = %3 ORDER BY t.id DESC")
                .arg(jobs::tabelaDasTrocas, jobs::tabelaDasExecucoes, codcli));
        for (ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
            // Rows come newest first, so the first one for this slot is its latest write, and the
            // break leaves the older ones out.
            for (std::size_t linha = 0; linha < gravados.rowCount(); ++linha) {
                if (gravados.text(linha, 0) != responsavel.campo)
                    continue;
                QString execucao = QStringLiteral("execução %1").arg(gravados.text(linha, 2));
                // The LEFT JOIN keeps a write whose run has no row of its own; the text then stays
                // at "execução 12", without moment, origin and machine.
                if (gravados.value(linha, 3)) {
                    execucao += QStringLiteral(" de %1 (%2, %3)")
                                    .arg(quando(gravados.text(linha, 3)), gravados.text(linha, 4),
                                         gravados.text(linha, 5));
                }
                // The last run that wrote the slot wrote what it holds, or
                // someone wrote it since, outside the program's runs.
                if (gravados.text(linha, 1).trimmed() == responsavel.imei.trimmed()
                    && !responsavel.imei.trimmed().isEmpty()) {
                    responsavel.gravadoPor = execucao;
                } else {
                    // An empty slot always ends here, even if the run itself emptied it: the text
                    // is then "execução 12 gravou o campo vazio", after the run's details if there
                    // are any.
                    responsavel.ultimaGravacao = QStringLiteral("%1 gravou %2")
                                                     .arg(execucao, gravados.text(linha, 1).trimmed().isEmpty()
                                                                        ? QStringLiteral("o campo vazio")
                                                                        : gravados.text(linha, 1));
                }
                break;
            }
        }
    });
}

void lerNotas(db::Connection& local, RetratoDoAluno& retrato, const QString& codcli, const QString& ano)
{
    const db::ResultSet naEscola = local.query(
        QStringLiteral("SELECT COUNT(*) FROM notas WHERE codcli = %1 AND codperiodo = %2").arg(codcli, ano));
    // COUNT without GROUP BY gives one row even when nothing matches, so row 0 is there to read.
    retrato.notasNaEscola = numero(naEscola, 0, 0);
    // The publication's own extraction, narrowed to the student: its rule
    // of who is published, not a copy of it.
    const db::ResultSet aPublicar = local.query(QStringLiteral("SELECT COUNT(*) FROM (%1) e WHERE e.codcli = %2")
                                                    .arg(juntas(grades::sqlExtracao(retrato.ano)), codcli));
    retrato.notasAPublicar = numero(aPublicar, 0, 0);
    seHouver(local, [&] {
        const db::ResultSet publicada = local.query(
            QStringLiteral("SELECT publicada_em FROM %1").arg(jobs::tabelaDaPublicacao));
        // No publication yet: publicadaEm keeps its default. That tells this case from a
        // publication without rows for the student, where the moment is set and notasNaNuvem is 0.
        if (publicada.rowCount() == 0)
            return;
        // Read before either field is set: if this query fails, no moment of publication is left
        // standing without its count.
        const db::ResultSet doAluno = local.query(
            QStringLiteral("SELECT linhas FROM %1 WHERE codcli = %2").arg(jobs::tabelaDosAlunosPublicados, codcli));
        retrato.publicadaEm = quando(publicada.text(0, 0));
        retrato.notasNaNuvem = doAluno.rowCount() > 0 ? numero(doAluno, 0, 0) : 0;
    });
}

void lerComunicados(db::Connection& local, RetratoDoAluno& retrato, const QString& codcli)
{
    // SUM over no rows is NULL, which COALESCE turns into 0. The period starts on a whole day:
    // with dias at 30, a run on 31 March counts from 1 March.
    const db::ResultSet lidas = local.query(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(Enviado = 'S'), 0), COALESCE(SUM(DtLido IS NOT NULL), 0),"
                       " MAX(DtLido) FROM cadcomunicado WHERE CodCli = %1"
                       " AND dtComunicado >= CURRENT_DATE - INTERVAL %2 DAY")
            .arg(codcli)
            .arg(retrato.dias));
    retrato.enviados = numero(lidas, 0, 1);
    // Five announcements with three sent leave two in the queue. A row adds at most 1 to the sent
    // ones, so the unsigned difference cannot fall below zero; a NULL in Enviado counts as queued.
    retrato.naFila = numero(lidas, 0, 0) - retrato.enviados;
    retrato.lidos = numero(lidas, 0, 2);
    retrato.ultimaLeitura = quando(lidas.text(0, 3));
}

} // namespace

RetratoDoAluno retratoDoAluno(db::Connection& local, db::Connection& nuvem, const QString& codcli, const QString& ano,
                              int dias)
{
    RetratoDoAluno retrato;
    retrato.codcli = codcli;
    retrato.ano = ano;
    retrato.dias = dias;
    // The helpers put this text straight into their SQL, so they get the literal; comparisons with
    // values already read use retrato.codcli.
    const QString aluno = local.literal(codcli);
    // Going through toInt() lets only a whole number into the SQL; text that is not a number
    // becomes 0.
    const QString periodo = db::literalAsIs(QString::number(ano.toInt()));
    for (std::size_t r = 0; r < devices::responsaveis.size(); ++r) {
        retrato.responsaveis[r].nome = QString::fromUtf8(nomes[r]);
        retrato.responsaveis[r].campo = devices::slot(devices::responsaveis[r]);
    }

    // The reads below go by position: the name at 0, the three slots at 1 to 3, the phones from 4
    // on in the order of devices::responsaveis. A column added here must go at the end.
    QStringList colunas{QStringLiteral("cliente")};
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis)
        colunas << responsavel.campo;
    for (const devices::Responsavel responsavel : devices::responsaveis)
        colunas << devices::colunasDeTelefone(responsavel);
    const db::ResultSet cadastro = local.query(
        QStringLiteral("SELECT %1 FROM cadcliente WHERE codcli = %2").arg(colunas.join(QStringLiteral(", ")), aluno));
    retrato.encontrado = cadastro.rowCount() > 0;
    if (retrato.encontrado) {
        retrato.nome = cadastro.text(0, 0);
        std::size_t coluna = 4;
        for (std::size_t r = 0; r < devices::responsaveis.size(); ++r) {
            ResponsavelDoRetrato& responsavel = retrato.responsaveis[r];
            responsavel.imei = cadastro.text(0, 1 + r);
            for (const QString& nome : devices::colunasDeTelefone(devices::responsaveis[r])) {
                const QString telefone = cadastro.text(0, coluna++);
                // A blank phone is left out, but its column has already been counted, so the next
                // read stays in step.
                if (telefone.trimmed().isEmpty())
                    continue;
                const QString chave = text::ChaveTelefoneCadastrado(telefone);
                // The reason is filled in only where the key is empty: each phone listed has one
                // or the other.
                responsavel.telefones.push_back(
                    {nome, telefone, chave, chave.isEmpty() ? semChave(telefone) : QString()});
            }
        }
        const db::ResultSet matriculas = local.query(
            QStringLiteral("SELECT periodoletivo, status FROM cadmatricula WHERE codcli = %1 ORDER BY periodoletivo")
                .arg(aluno));
        for (std::size_t linha = 0; linha < matriculas.rowCount(); ++linha) {
            // For 2026, rows of 2024, 2025, 2025 and 2026 give outrosAnos 2024 and 2025 once
            // duplicates are gone, and matricula the status of the 2026 row. With several rows for
            // the year, the last one read stands.
            if (matriculas.text(linha, 0) == QString::number(ano.toInt()))
                retrato.matricula = matriculas.text(linha, 1);
            else
                retrato.outrosAnos << matriculas.text(linha, 0);
        }
        retrato.outrosAnos.removeDuplicates();
        const std::vector<devices::Aparelho> aparelhos = lerAparelhos(nuvem, retrato);
        // Without an enrolment in the year there is nothing to plan, and the whole year's list is
        // not read.
        if (retrato.matricula)
            planejar(local, retrato, aparelhos);
        lerQuemGravou(local, retrato, aluno);
        lerNotas(local, retrato, aluno, periodo);
        lerComunicados(local, retrato, aluno);
    }
    retrato.motivo = motivoDoRetrato(retrato);
    return retrato;
}

} // namespace program
