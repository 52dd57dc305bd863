#include "cycle/Headless.h"

#include "app/Console.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/UCadAparelho.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cstring>

namespace cycle {

namespace {

// How a run ends: --help and the README list the same codes.
enum ExitCode : int {
    Done = 0,
    JobFailed = 1,
    BadArguments = 2,
    StartupFailed = 3,
    LocalUnreachable = 4,
    BadSettings = 5,
    GradesRefused = 6,
};

const char* const ajuda =
    "Uso: peraluz --ciclo [--ano AAAA]\n"
    "\n"
    "Faz, sem abrir janela, uma execução do envio automático: grava os IMEIs dos\n"
    "aparelhos cadastrados nos alunos, envia os comunicados pendentes e publica\n"
    "as notas do período letivo. Serve para agendar o Peraluz num servidor sem\n"
    "tela (cron, systemd timer, Agendador de Tarefas).\n"
    "\n"
    "  --ciclo      faz a execução e termina\n"
    "  --ano AAAA   período letivo das notas e dos alunos (padrão: o ano atual)\n"
    "  --help       mostra esta ajuda\n"
    "  --version    mostra a versão do Peraluz\n"
    "\n"
    "A configuração é a mesma da janela: sys.txt, banco.txt e peraluz.ini\n"
    "(ou o arquivo indicado em PERALUZ_CONFIG). A primeira linha da execução diz\n"
    "qual arquivo foi lido, e cada linha começa com a data e a hora.\n"
    "\n"
    "Códigos de saída:\n"
    "  0  tudo foi feito\n"
    "  1  uma tarefa falhou; as anteriores foram concluídas\n"
    "  2  argumentos inválidos\n"
    "  3  erro ao iniciar, antes das tarefas (sys.txt, banco.txt, dados da escola)\n"
    "  4  não foi possível conectar ao banco local\n"
    "  5  peraluz.ini com erro, ilegível, ou ausente onde PERALUZ_CONFIG indica\n"
    "  6  a nuvem recusou notas; as demais foram publicadas\n";

void say(const QString& text)
{
    app::printLines(stdout, text);
}

void complain(const QString& text)
{
    app::printLines(stderr, text);
}

// The usage after what was wrong with the command line.
int badArguments(const QString& problem)
{
    complain(problem);
    app::printText(stderr, QLatin1Char('\n') + QString::fromUtf8(ajuda));
    return BadArguments;
}

} // namespace

bool wantsHeadless(int argc, char* argv[])
{
    // The window takes no options of its own (the toolkit's take one dash).
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

int runHeadless(const QStringList& arguments)
{
    bool ciclo = false;
    QString ano;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            app::printText(stdout, QString::fromUtf8(ajuda));
            return Done;
        }
        if (argument == QLatin1String("--version")) {
            app::printText(stdout, QStringLiteral("Peraluz " PERALUZ_VERSION "\n"));
            return Done;
        }
        if (argument == QLatin1String("--ciclo")) {
            ciclo = true;
        } else if (argument == QLatin1String("--ano") && i + 1 < arguments.size()) {
            ano = arguments[++i];
        } else {
            return badArguments(QStringLiteral("Argumento inválido: ") + argument);
        }
    }
    bool anoValido = true;
    const int anoLetivo = ano.toInt(&anoValido);
    if (!ciclo)
        return badArguments(QStringLiteral("Falta --ciclo."));
    if (!ano.isEmpty() && (!anoValido || ano.size() != 4))
        return badArguments(QStringLiteral("O ano deve ter quatro algarismos: ") + ano);

    app::ConsoleDialogs dialogs;
    std::optional<TfrmCadAparelho::Environment> environment = TfrmCadAparelho::Environment::ofThisProgram(dialogs);
    if (!environment)
        return BadSettings;
    const QString& source = environment->settings.source;
    say(QStringLiteral("Configuração: ")
        + (source.isEmpty() ? QStringLiteral("valores padrão (não há %1)")
                                  .arg(app::Settings::besideExecutable(QFileInfo(environment->exePath).absolutePath()))
                            : source));
    environment->trayAvailable = false;
    environment->pause = [](int) {};

    TfrmCadAparelho window(*environment);
    if (window.terminated())
        return LocalUnreachable;
    if (dialogs.errors > 0)
        return StartupFailed;
    if (!ano.isEmpty())
        window.SpinEdit1->setValue(anoLetivo);

    say(QStringLiteral("Peraluz: execução automática do período letivo ") + window.SpinEdit1->text());
    try {
        const TfrmCadAparelho::Job job(window);
        say(QStringLiteral("Gravando os IMEIs dos aparelhos nos alunos..."));
        window.AplicarTelefones();
        say(QStringLiteral("  %1 aparelho(s) verificado(s)").arg(window.qryLista.recordCount()));

        say(QStringLiteral("Enviando os comunicados pendentes..."));
        window.EnviarMensagens();
        say(QStringLiteral("  %1 comunicado(s) enviado(s)").arg(window.qryEu.recordCount()));

        say(QStringLiteral("Publicando as notas..."));
        window.EnviarNotas();
        const auto extraidas = static_cast<int>(window.eu.recordCount());
        const int recusadas = window.notasRecusadas();
        say(QStringLiteral("  %1 nota(s) publicada(s)").arg(extraidas - recusadas));
        if (recusadas > 0) {
            say(QStringLiteral("  %1 nota(s) recusada(s) pela nuvem").arg(recusadas));
            complain(QStringLiteral("%1 nota(s) recusada(s) pela nuvem:\n").arg(recusadas) + window.Memo2->toPlainText());
            return GradesRefused;
        }
        say(QStringLiteral("Concluído."));
        return Done;
    } catch (...) {
        window.report(std::current_exception(), true);
        return JobFailed;
    }
}

} // namespace cycle
