/*
 * Prints the announcements of the last days with their reads by class and, when a path is given,
 * saves the guardians who have not read them as CSV. The queries all run before any output, so a
 * refused statement leaves only the error message and no half listing. The text is then built in
 * memory, the file is written, and the listing is printed last.
 */
#include "cycle/LeiturasNoConsole.h"

#include "cycle/BancoDaEscola.h"
#include "cycle/Opcoes.h"

#include "announcements/Leituras.h"
#include "announcements/NaoLeram.h"
#include "announcements/Quadro.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "program/Console.h"

#include <QDate>
#include <QSaveFile>

#include <QSaveFile>
#include <algorithm>

namespace cycle {

int listarLeituras(int dias, const QString& csv)
{
    db::Connection local(QStringLiteral("ConexaoLocal"));
    // Starts at the default and goes by address to the connecting step. The same value then feeds
    // the board, its table and the list of non-readers, which keeps the three in agreement.
    int acompanhados = announcements::diasDasLeituras;
    if (const int codigo = conectarBancoDaEscola(local, &acompanhados); codigo != Done)
        return codigo;
    std::vector<announcements::LinhaDoQuadro> linhas;
    std::vector<announcements::ResumoDaTurma> turmas;
    std::vector<announcements::FamiliaAChamar> naoLeram;
    // The year comes from this machine's clock, and one filter serves both the summary and the
    // CSV, so they cover the same classes.
    const announcements::FiltroDeTurma doAno{QDate::currentDate().toString(QStringLiteral("yyyy"))};
    try {
        linhas = announcements::quadroDeLeituras(local, dias, acompanhados);
        // Without announcements this query is skipped and turmas stays empty. The any_of below is
        // then false, and no summary heading is printed.
        if (!linhas.empty())
            turmas = announcements::resumoPorTurmaNosDias(local, dias, doAno);
        if (!csv.isEmpty())
            naoLeram = announcements::quemNaoLeuNosDias(local, dias, acompanhados, doAno);
    } catch (const db::Error& erro) {
        program::printLines(stderr, QStringLiteral("Os comunicados (tabela cadcomunicado do banco %1) não puderam ser"
                                                   " lidos: %2")
                                        .arg(local.settings().database, erro.message()));
        return JobFailed;
    }
    QString texto = QStringLiteral("Comunicados dos últimos %1 dia(s) no banco %2, o mais recente primeiro:\n")
                        .arg(dias)
                        .arg(local.settings().database);
    if (linhas.empty())
        texto += QStringLiteral("  nenhum comunicado nesses dias\n");
    else
        texto += announcements::tabelaDoQuadro(linhas, acompanhados);
    // Where no student has a class of the year, a summary by class says nothing.
    const bool algumaTurma = std::any_of(turmas.begin(), turmas.end(), [](const announcements::ResumoDaTurma& t) {
        return t.turma != QStringLiteral("(sem turma)");
    });
    if (algumaTurma) {
        texto += QStringLiteral("\nPor turma (%1), cada aparelho uma vez por comunicado:\n").arg(doAno.ano);
        texto += announcements::tabelaPorTurma(turmas);
    }
    if (!csv.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed open or write leaves an earlier file at that path untouched. The || chain stops
        // at the first step that fails.
        QSaveFile arquivo(csv);
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(announcements::listaEmCsv(naoLeram)) < 0
            || !arquivo.commit()) {
            // The listing was read before the file failed, so it is still shown, but the exit code
            // tells the scheduler or the user that the file is not there.
            program::printText(stdout, program::visible(texto));
            program::printLines(stderr,
                                QStringLiteral("Não foi possível gravar %1: %2").arg(csv, arquivo.errorString()));
            return JobFailed;
        }
        texto += QStringLiteral("\n%1 responsável(is) que não leu(ram), em %2\n").arg(naoLeram.size()).arg(csv);
    }
    program::printText(stdout, program::visible(texto));
    return Done;
}

} // namespace cycle
