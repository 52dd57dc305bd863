#include "cycle/Headless.h"

#include "cycle/Interrupcao.h"
#include "cycle/Testar.h"

#include "announcements/Envio.h"
#include "app/Console.h"
#include "app/Dialogs.h"
#include "app/Environment.h"
#include "app/Settings.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "devices/Aparelhos.h"
#include "devices/Aplicacao.h"
#include "grades/Publicacao.h"
#include "jobs/Andamento.h"
#include "jobs/Falhas.h"
#include "jobs/Trava.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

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
    SchoolBusy = 7,
    Interrupted = 8,
};

// How long a run waits for another run of the school to end, by default.
constexpr int esperaPadrao = 60;

const char* const ajuda =
    "Uso: peraluz --ciclo [--ano AAAA] [--espera SEGUNDOS]\n"
    "     peraluz --testar [--pausa]\n"
    "Sem opções, o peraluz abre a janela. Os valores vão depois de um espaço ou\n"
    "de um \"=\" (--ano 2026 ou --ano=2026).\n"
    "\n"
    "Faz, sem abrir janela, uma execução do envio automático: grava os IMEIs dos\n"
    "aparelhos cadastrados nos alunos, envia os comunicados pendentes e publica\n"
    "as notas do período letivo. Serve para agendar o Peraluz num servidor sem\n"
    "tela (cron, systemd timer, Agendador de Tarefas).\n"
    "\n"
    "  --ciclo      faz a execução e termina\n"
    "  --testar     confere a configuração sem gravar nada: conecta aos dois\n"
    "               bancos, diz com quais valores (e de qual arquivo veio cada\n"
    "               um), se a conexão é criptografada e se o usuário pode, em\n"
    "               cada tabela, o que as tarefas fazem; termina com 0 só quando\n"
    "               está tudo certo (4: banco local inacessível; 5: peraluz.ini\n"
    "               com erro; 1: outro problema)\n"
    "  --pausa      com --testar: no fim, espera Enter (para o menu, que abre um\n"
    "               terminal e o fecharia ao terminar)\n"
    "  --ano AAAA   período letivo das notas e dos alunos (padrão: o ano atual)\n"
    "  --espera SEGUNDOS\n"
    "               quanto esperar por outra tarefa do Peraluz que esteja em\n"
    "               andamento na mesma escola, nesta ou em outra máquina\n"
    "               (padrão: 60)\n"
    "  --help       mostra esta ajuda\n"
    "  --version    mostra a versão do Peraluz\n"
    "\n"
    "A configuração é a mesma da janela: sys.txt, banco.txt e peraluz.ini\n"
    "(ou o arquivo indicado em PERALUZ_CONFIG). A primeira linha da execução diz\n"
    "qual arquivo foi lido e qual banco local, em qual servidor, será usado (e de\n"
    "qual arquivo veio cada um); cada linha começa com a data e a hora.\n"
    "\n"
    "Códigos de saída:\n"
    "  0  tudo foi feito\n"
    "  1  uma tarefa falhou; as anteriores foram concluídas\n"
    "  2  argumentos inválidos\n"
    "  3  erro ao iniciar, antes das tarefas (sys.txt, banco.txt, dados da escola,\n"
    "     tabelas peraluz_* do banco local, trava da escola recusada pelo banco local)\n"
    "  4  não foi possível conectar ao banco local\n"
    "  5  peraluz.ini com erro, ilegível, ou ausente onde PERALUZ_CONFIG indica\n"
    "  6  a nuvem recusou notas; as demais foram publicadas\n"
    "  7  outra tarefa do Peraluz esteve em andamento na escola durante toda a\n"
    "     espera (a mensagem diz qual, em que máquina e desde quando); nada foi feito\n"
    "  8  interrompido (SIGTERM ou fim da tarefa); o que foi feito até ali fica\n";

void say(const QString& text)
{
    app::printLines(stdout, text);
}

void complain(const QString& text, app::Priority priority = app::Priority::Error)
{
    app::printLines(stderr, text, priority);
}

// The usage after what was wrong with the command line.
int badArguments(const QString& problem)
{
    complain(problem);
    app::printText(stderr, QLatin1Char('\n') + QString::fromUtf8(ajuda));
    return BadArguments;
}

// A job stopped because the run was asked to stop: to the jobs, a silent
// abort like the one a closed window raises.
struct Interrompida : SilentAbort {};

// The jobs' progress where nobody watches. A job looks here between its
// statements, and stops there when the run has been asked to stop. The
// refused rows are told at the end from the publication's own list.
class AndamentoNoConsole : public jobs::SemAndamento {
public:
    void eventos() override
    {
        if (paradaPedida())
            throw Interrompida{};
    }
};

// Whether the cloud's grades table undid the publication cut short: the
// publication asked, and the answer is kept, unless the line dropped since.
bool notasTransacionais(db::Connection& nuvem)
{
    try {
        return nuvem.schema().transactional(nuvem.settings().database, QStringLiteral("notas"));
    } catch (const db::Error&) {
        return false;
    }
}

// A failure as the window's error box would tell it, on standard error.
// A failure to connect also says where it tried to go.
void report(app::Dialogs& dialogs, const QString& title, const std::exception_ptr& raised)
{
    const std::optional<jobs::Report> told = jobs::reportOf(raised);
    if (!told)
        return;
    QString text = jobs::errorText(told->text);
    try {
        std::rethrow_exception(raised);
    } catch (const db::Error& error) {
        if (!error.target().isEmpty())
            text += QLatin1Char('\n') + error.target();
    } catch (...) {
    }
    dialogs.error(title, text);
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
    bool testar = false;
    bool pausa = false;
    QString ano;
    QString espera;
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
        } else if (argument == QLatin1String("--testar")) {
            testar = true;
        } else if (argument == QLatin1String("--pausa")) {
            pausa = true;
        } else if (argument == QLatin1String("--ano") && i + 1 < arguments.size()) {
            ano = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--ano="))) {
            ano = argument.mid(6);
        } else if (argument == QLatin1String("--espera") && i + 1 < arguments.size()) {
            espera = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--espera="))) {
            espera = argument.mid(9);
        } else {
            return badArguments(QStringLiteral("Argumento inválido: ") + argument);
        }
    }
    bool anoValido = true;
    const int anoLetivo = ano.toInt(&anoValido);
    if (testar && (ciclo || !ano.isEmpty() || !espera.isEmpty()))
        return badArguments(QStringLiteral("--testar não se combina com outras opções."));
    if (pausa && !testar)
        return badArguments(QStringLiteral("--pausa só vale com --testar."));
    if (testar) {
        const int codigo = testarConexoes();
        if (pausa) {
            app::printText(stdout, QStringLiteral("\nTecle Enter para fechar."));
            std::getchar();
        }
        return codigo;
    }
    if (!ciclo)
        return badArguments(QStringLiteral("Falta --ciclo (ou --testar)."));
    if (!ano.isEmpty() && (!anoValido || ano.size() != 4))
        return badArguments(QStringLiteral("O ano deve ter quatro algarismos: ") + ano);
    bool esperaValida = true;
    const int segundos = espera.isEmpty() ? esperaPadrao : espera.toInt(&esperaValida);
    if (!esperaValida || segundos < 0 || segundos > 24 * 3600)
        return badArguments(QStringLiteral("A espera deve ser um número de segundos entre 0 e 86400: ") + espera);

    // From here on SIGTERM and the like stop the run between two statements.
    anotarPedidosDeParada();
    app::ConsoleDialogs dialogs;
    std::optional<app::Environment> environment = app::Environment::ofThisProgram(dialogs);
    if (!environment)
        return BadSettings;
    const QString& source = environment->settings.source;
    const QString aberta = app::plainTextCloud(environment->settings);
    // Which school's database, and which file named it: sys.txt and
    // banco.txt, where found, override peraluz.ini.
    app::LocalTarget escola;
    try {
        escola = app::localTarget(*environment);
    } catch (const std::exception& error) {
        dialogs.error(QString(), QString::fromUtf8(error.what()));
        return StartupFailed;
    }
    say(QStringLiteral("Configuração: ")
        + (source.isEmpty() ? QStringLiteral("valores padrão (não há %1)")
                                  .arg(app::Settings::besideExecutable(QFileInfo(environment->exePath).absolutePath()))
                            : source)
        + QStringLiteral("; banco local: %1 (%2) em %3 (%4)")
              .arg(escola.database, escola.databaseFrom, escola.server, escola.serverFrom)
        + (aberta.isEmpty() ? QString() : QStringLiteral("; atenção: ") + aberta));
    const QString title = app::applicationTitle(environment->exePath);

    // The window's start-up, without a window: the local database, the
    // columns the announcements need, and the school.
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    app::configureConnections(local, nuvem, *environment);
    QString failure;
    if (!app::connectLocal(local, *environment, &failure)) {
        dialogs.warn(app::localConnectionFailed(failure));
        return LocalUnreachable;
    }
    db::Query qryEu(QStringLiteral("qryEu"), local);
    app::addAnnouncementColumns(qryEu);
    if (!app::prepareProgramTables(local, dialogs))
        return StartupFailed;
    try {
        db::Query qryEmpresa(QStringLiteral("qryEmpresa"), local);
        qryEmpresa.setSql({QStringLiteral("select * from cadempresa")});
        qryEmpresa.open();
        qryEmpresa.fieldByName(QStringLiteral("fantasia")).asString();
        qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString();
    } catch (...) {
        report(dialogs, title, std::current_exception());
        return StartupFailed;
    }
    // One run of the school at a time: a run of the window, of another
    // scheduler or of another machine may be at it now.
    std::unique_ptr<jobs::TravaDaEscola> trava;
    try {
        bool avisou = false;
        trava = std::make_unique<jobs::TravaDaEscola>(
            local.settings(), QStringLiteral("execução automática (--ciclo)"), std::chrono::seconds(segundos),
            [&avisou](const jobs::Detentor& quem) {
                if (paradaPedida())
                    throw Interrompida{};
                if (!std::exchange(avisou, true))
                    say(QStringLiteral("Aguardando a vez da escola: ") + quem.descricao());
            });
    } catch (const jobs::VezOcupada& ocupada) {
        complain(QString::fromUtf8(ocupada.what()), app::Priority::Warning);
        return SchoolBusy;
    } catch (const Interrompida&) {
        complain(QStringLiteral("Interrompido (%1) enquanto aguardava a vez da escola: nada foi feito.")
                     .arg(quemPediuParada()),
                 app::Priority::Warning);
        return Interrupted;
    } catch (...) {
        report(dialogs, title, std::current_exception());
        return StartupFailed;
    }

    const QString periodo = ano.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy")) : QString::number(anoLetivo);

    say(QStringLiteral("Peraluz: execução automática do período letivo ") + periodo);
    AndamentoNoConsole andamento;
    // What a stop leaves undone, told when the run stops.
    QString restante = QStringLiteral("antes das tarefas: nenhuma foi feita");
    bool publicando = false;
    try {
        andamento.eventos();
        say(QStringLiteral("Gravando os IMEIs dos aparelhos nos alunos..."));
        restante = QStringLiteral("ao gravar os IMEIs dos aparelhos: os já gravados ficam; os comunicados e as notas "
                                  "ficam para a próxima execução");
        db::Query qryLista(QStringLiteral("qryLista"), nuvem);
        qryLista.setSql(devices::sqlPesquisa(nuvem.escape(QString())));
        qryLista.open();
        devices::Aplicacao aplicacao(local, periodo, andamento, *trava);
        const std::size_t aparelhos = aplicacao.aplicarLista(qryLista);
        say(QStringLiteral("  %1 aparelho(s) verificado(s), %2 IMEI(s) gravado(s) em alunos")
                .arg(aparelhos)
                .arg(aplicacao.gravadas()));
        andamento.eventos();

        say(QStringLiteral("Enviando os comunicados pendentes..."));
        announcements::Envio envio(local, nuvem, announcements::registroEmVoo(environment->dataFolder), andamento,
                                     *trava);
        // What reached the cloud, whether or not the upload got to the end.
        const auto enviados = [&] { say(QStringLiteral("  %1 comunicado(s) enviado(s)").arg(envio.enviados())); };
        try {
            envio.executar();
        } catch (...) {
            enviados();
            restante = QStringLiteral("ao enviar os comunicados: %1 comunicado(s) ficam pendentes, e as notas, para a "
                                      "próxima execução")
                           .arg(envio.pendentes() - envio.enviados());
            throw;
        }
        enviados();
        andamento.eventos();

        say(QStringLiteral("Publicando as notas..."));
        publicando = true;
        grades::Publicacao publicacao(local, nuvem, andamento, *trava);
        publicacao.executar(periodo);
        const std::size_t extraidas = publicacao.resultado().extraidas;
        const std::size_t recusadas = publicacao.resultado().recusadas.size();
        // Whose grade, which subject, and why: what the operator needs to
        // mend it at the school, and no more of the student (the statements
        // carry the guardians' devices, and logs travel).
        const auto listaDasRecusadas = [&] {
            QStringList linhas;
            for (const auto& recusa : publicacao.resultado().motivos)
                linhas << QStringLiteral("%1, %2: %3").arg(recusa.aluno, recusa.disciplina, recusa.motivo);
            complain(QStringLiteral("%1 nota(s) recusada(s) pela nuvem:\n").arg(recusadas) + linhas.join(QLatin1Char('\n')));
        };
        if (extraidas == 0) {
            say(QStringLiteral("  nenhuma nota do período letivo %1 no banco local; as da nuvem ficaram como estavam")
                    .arg(periodo));
        } else if (recusadas == extraidas) {
            // The school's earlier grades were replaced by nothing.
            say(QStringLiteral("  nenhuma nota foi publicada: a nuvem recusou todas as %1 nota(s) e ficou sem notas "
                               "da escola")
                    .arg(recusadas));
            listaDasRecusadas();
            return JobFailed;
        } else {
            say(QStringLiteral("  %1 nota(s) publicada(s)").arg(extraidas - recusadas));
            if (recusadas > 0) {
                say(QStringLiteral("  %1 nota(s) recusada(s) pela nuvem").arg(recusadas));
                listaDasRecusadas();
                return GradesRefused;
            }
        }
        say(QStringLiteral("Concluído."));
        return Done;
    } catch (const Interrompida&) {
        if (publicando && notasTransacionais(nuvem)) {
            restante = QStringLiteral("ao publicar as notas: a publicação foi desfeita, e a nuvem tem as notas "
                                      "anteriores da escola");
        } else if (publicando) {
            restante = QStringLiteral("ao publicar as notas: as já enviadas ficam na nuvem no lugar das anteriores; "
                                      "a próxima execução publica todas");
        }
        complain(QStringLiteral("Interrompido (%1) %2.").arg(quemPediuParada(), restante), app::Priority::Warning);
        return Interrupted;
    } catch (...) {
        report(dialogs, title, std::current_exception());
        return JobFailed;
    }
}

} // namespace cycle
