/*
 * Connects through conectarBancoDaEscola, gathers one student's picture from both databases and
 * prints it only once it is complete.
 */
#include "cycle/AlunoNoConsole.h"

#include "cycle/BancoDaEscola.h"
#include "cycle/Opcoes.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "program/Console.h"
#include "program/RetratoDoAluno.h"

#include <QDate>

namespace cycle {

int mostrarAluno(const QString& codcli, const QString& ano)
{
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    // The failure has already been told there, so its code is passed on as it is; the null says
    // the reading days are not wanted.
    if (const int codigo = conectarBancoDaEscola(local, nullptr, &nuvem); codigo != Done)
        return codigo;
    // Without a year, the one on this machine's clock is used.
    const QString periodo = ano.isEmpty() ? QString::number(QDate::currentDate().year()) : ano;
    program::RetratoDoAluno retrato;
    try {
        retrato = program::retratoDoAluno(local, nuvem, codcli, periodo);
    } catch (const db::Error& erro) {
        QString texto = QStringLiteral("O retrato do aluno %1 não pôde ser feito: %2").arg(codcli, erro.message());
        if (!erro.target().isEmpty())
            texto += QLatin1Char('\n') + erro.target();
        program::printLines(stderr, texto);
        return JobFailed;
    }
    program::printText(stdout, program::visible(program::textoDoRetrato(retrato)));
    return Done;
}

} // namespace cycle
