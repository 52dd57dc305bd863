/*
 * Keeps the errors and warnings a run says and turns them, with its exit code, into one event.
 * DialogsQueAnotam shows each text on the console and then adds it to a list shared by the whole
 * process. eventoDoCiclo gets the texts from its caller and takes the code's meaning from the help
 * text.
 */
#include "cycle/Alarme.h"

#include "cycle/Opcoes.h"

namespace cycle {

namespace {

QStringList& anotados()
{
    // Built on first use and never emptied, so the texts pile up in the order they were said.
    static QStringList erros;
    return erros;
}

// The code's line of --help, "1  uma tarefa falhou; as anteriores foram
// concluídas": one text for the help, docs/OPERACAO.md and the event.
QString significado(int codigo)
{
    const QString texto = ajuda();
    const qsizetype inicio = texto.indexOf(QStringLiteral("Códigos de saída:\n"));
    if (inicio < 0)
        return QString();
    QString achado;
    const QStringList linhas = texto.mid(inicio).split(QLatin1Char('\n'));
    // The spaces after the number keep code 1 from matching a line for code 10.
    const QString doCodigo = QStringLiteral("  %1  ").arg(codigo);
    for (qsizetype i = 1; i < linhas.size() && !linhas[i].isEmpty(); ++i) {
        if (linhas[i].startsWith(doCodigo)) {
            achado = linhas[i].mid(doCodigo.size());
        } else if (!achado.isEmpty()) {
            // Five leading spaces mark a continuation, joined with one space; a smaller indent
            // starts another entry and ends this one.
            if (!linhas[i].startsWith(QStringLiteral("     ")))
                break;
            achado += QLatin1Char(' ') + linhas[i].trimmed();
        }
    }
    return achado;
}

} // namespace

void anotarErro(const QString& texto)
{
    anotados() << texto;
}

QStringList errosAnotados()
{
    return anotados();
}

void DialogsQueAnotam::error(const QString& title, const QString& text)
{
    ConsoleDialogs::error(title, text);
    anotarErro(text);
}

void DialogsQueAnotam::warn(const QString& text)
{
    ConsoleDialogs::warn(text);
    anotarErro(text);
}

std::optional<program::Event> eventoDoCiclo(int codigo, const QStringList& erros)
{
    if (codigo == Done)
        return std::nullopt;
    program::Event evento;
    const bool fezSuaParte = codigo == GradesRefused || codigo == SchoolBusy || codigo == Interrupted;
    evento.type = fezSuaParte ? program::Event::Type::Warning : program::Event::Type::Error;
    evento.id = static_cast<unsigned short>(codigo);
    evento.text = QStringLiteral("A execução automática do Peraluz (--ciclo) terminou com o código %1: %2")
                      .arg(codigo)
                      .arg(significado(codigo));
    if (!erros.isEmpty())
        evento.text += QStringLiteral("\n\n") + erros.join(QLatin1Char('\n'));
    // Cut last, so an overlong text loses the end of the error list, not the code at its start.
    evento.text = evento.text.left(program::longestEventText);
    return evento;
}

} // namespace cycle
