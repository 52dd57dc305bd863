#include "cycle/Headless.h"

#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/UCadAparelho.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextStream>

#include <cstring>

namespace cycle {

namespace {

const char* const ajuda =
    "Uso: peraluz --ciclo [--ano AAAA]\n"
    "\n"
    "Faz, sem abrir janela, uma rodada do envio automático: grava os IMEIs dos\n"
    "aparelhos cadastrados nos alunos, envia os comunicados pendentes e publica\n"
    "as notas do período letivo. Serve para agendar o Peraluz num servidor sem\n"
    "tela (cron, systemd timer, Agendador de Tarefas).\n"
    "\n"
    "  --ciclo      faz a rodada e termina\n"
    "  --ano AAAA   período letivo das notas e dos alunos (padrão: o ano atual)\n"
    "  --help       mostra esta ajuda\n"
    "\n"
    "A configuração é a mesma da janela: sys.txt, banco.txt e peraluz.ini\n"
    "(ou o arquivo indicado em PERALUZ_CONFIG).\n"
    "Códigos de saída: 0 tudo enviado; 1 uma tarefa falhou (as anteriores ficam\n"
    "feitas); 2 argumentos inválidos ou banco local inacessível; 3 erro na\n"
    "abertura.\n";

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
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ciclo = false;
    QString ano;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            out << ajuda;
            return 0;
        }
        if (argument == QLatin1String("--ciclo")) {
            ciclo = true;
        } else if (argument == QLatin1String("--ano") && i + 1 < arguments.size()) {
            ano = arguments[++i];
        } else {
            err << "Argumento inválido: " << argument << "\n\n" << ajuda;
            return 2;
        }
    }
    bool anoValido = true;
    const int anoLetivo = ano.toInt(&anoValido);
    if (!ciclo || (!ano.isEmpty() && (!anoValido || ano.size() != 4))) {
        err << (ciclo ? "O ano deve ter quatro algarismos: " + ano + "\n\n" : QString()) << ajuda;
        return 2;
    }

    app::ConsoleDialogs dialogs;
    TfrmCadAparelho::Environment environment = TfrmCadAparelho::Environment::ofThisProgram(dialogs);
    environment.trayAvailable = false;
    environment.pause = [](int) {};

    TfrmCadAparelho window(environment);
    if (window.terminated())
        return 2;
    if (dialogs.errors > 0)
        return 3;
    if (!ano.isEmpty())
        window.SpinEdit1->setValue(anoLetivo);

    out << "Peraluz: rodada automática do período letivo " << window.SpinEdit1->text() << Qt::endl;
    try {
        const TfrmCadAparelho::Job job(window);
        out << "Gravando os IMEIs dos aparelhos nos alunos..." << Qt::endl;
        window.AplicarTelefones();
        out << "  " << window.qryLista.recordCount() << " aparelho(s) verificado(s)" << Qt::endl;

        out << "Enviando os comunicados pendentes..." << Qt::endl;
        window.EnviarMensagens();
        out << "  " << window.qryEu.recordCount() << " comunicado(s) enviado(s)" << Qt::endl;

        out << "Publicando as notas..." << Qt::endl;
        window.EnviarNotas();
        const auto extraidas = static_cast<int>(window.eu.recordCount());
        out << "  " << extraidas - window.notasRecusadas() << " nota(s) publicada(s)" << Qt::endl;
        if (window.notasRecusadas() > 0) {
            err << window.notasRecusadas() << " nota(s) recusada(s) pela nuvem:\n"
                << window.Memo2->toPlainText() << Qt::endl;
        }
        out << "Concluído." << Qt::endl;
        return 0;
    } catch (...) {
        window.report(std::current_exception(), true);
        return 1;
    }
}

} // namespace cycle
