#include "cycle/Headless.h"

#include "cycle/Alarme.h"
#include "cycle/AlunoNoConsole.h"
#include "cycle/HistoricoNoConsole.h"
#include "cycle/Interrupcao.h"
#include "cycle/LeiturasNoConsole.h"
#include "cycle/Opcoes.h"
#include "cycle/Saude.h"
#include "cycle/Testar.h"

#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Query.h"
#include "devices/Sincronia.h"
#include "grades/Publicacao.h"
#include "jobs/Andamento.h"
#include "jobs/Falhas.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"
#include "program/Ciclo.h"
#include "program/Console.h"
#include "program/Dialogs.h"
#include "program/Environment.h"
#include "program/Partida.h"
#include "program/Settings.h"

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

void say(const QString& text)
{
    program::printLines(stdout, text);
}

void complain(const QString& text, program::Priority priority = program::Priority::Error)
{
    program::printLines(stderr, text, priority);
    anotarErro(text);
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
// Returns the message's first line, for the run's record.
QString report(program::Dialogs& dialogs, const QString& title, const std::exception_ptr& raised)
{
    const std::optional<jobs::Report> told = jobs::reportOf(raised);
    if (!told)
        return QString();
    QString text = jobs::errorText(told->text);
    try {
        std::rethrow_exception(raised);
    } catch (const db::Error& error) {
        if (!error.target().isEmpty())
            text += QLatin1Char('\n') + error.target();
    } catch (...) {
    }
    dialogs.error(title, text);
    return told->text.section(QLatin1Char('\n'), 0, 0);
}

// A run without its record still runs; the operator learns why the history
// has a hole, and how to mend it.
void avisarSemHistorico(const QString& motivo, const QString& usuario)
{
    if (motivo.isEmpty())
        return;
    complain(QStringLiteral(
                 "Atenção: esta execução não fica no histórico (peraluz --historico): %1\n"
                 "O usuário %2 do banco local precisa de CREATE, SELECT, INSERT, UPDATE e DELETE na tabela %3.")
                 .arg(motivo, usuario, jobs::tabelaDasExecucoes),
             program::Priority::Warning);
}

// What the run tells on the console around the hourly jobs, and what a stop
// leaves undone.
class AcompanhamentoNoConsole : public program::Acompanhamento {
public:
    jobs::Andamento& andamento(jobs::Etapa) override { return andamento_; }

    void antes(jobs::Etapa etapa) override
    {
        andamento_.eventos();
        switch (etapa) {
        case jobs::Etapa::Imeis:
            say(QStringLiteral("Gravando os IMEIs dos aparelhos nos alunos..."));
            restante = QStringLiteral("ao gravar os IMEIs dos aparelhos: os já gravados ficam; os comunicados e as "
                                      "notas ficam para a próxima execução");
            break;
        case jobs::Etapa::Comunicados:
            say(QStringLiteral("Enviando os comunicados pendentes..."));
            break;
        case jobs::Etapa::Notas:
            say(QStringLiteral("Publicando as notas..."));
            publicando = true;
            break;
        }
    }
    void antesDasLeituras() override { andamento_.eventos(); }

    void aparelhos(const devices::ResultadoDaSincronia& imeis) override
    {
        say(QStringLiteral("  %1 aparelho(s) verificado(s), %2 IMEI(s) gravado(s) em alunos")
                .arg(imeis.verificados)
                .arg(imeis.gravadas));
    }
    void trocas(const std::vector<jobs::TrocaDeImei>& trocas) override
    {
        // Another device with the family's phone key came later in the list:
        // the school should know whose slot changed hands.
        for (const jobs::TrocaDeImei& troca : trocas) {
            say(QStringLiteral(
                    "  aluno %1, %2: o IMEI %3 deu lugar ao %4 (outro aparelho com o mesmo final de telefone)")
                    .arg(troca.codcli, troca.campo, troca.antigo, troca.novo));
        }
    }
    void comunicados(std::size_t enviados, std::size_t pendentes) override
    {
        say(QStringLiteral("  %1 comunicado(s) enviado(s)").arg(enviados));
        restante = QStringLiteral("ao enviar os comunicados: %1 comunicado(s) ficam pendentes, e as notas, para a "
                                  "próxima execução")
                       .arg(pendentes - enviados);
    }
    void leituras(const announcements::ResultadoDasLeituras& leituras) override
    {
        say(QStringLiteral("  %1 leitura(s) nova(s)").arg(leituras.novas));
        if (!leituras.falha.isEmpty()) {
            complain(QStringLiteral("Atenção: as datas de leitura dos comunicados não vieram todas da nuvem (%1); "
                                    "a próxima execução as procura de novo.")
                         .arg(leituras.falha),
                     program::Priority::Warning);
        }
    }
    void notas(const grades::Publicacao& publicacao) override { resultado = publicacao.resultado(); }

    // What a stop leaves undone, told when the run stops.
    QString restante = QStringLiteral("antes das tarefas: nenhuma foi feita");
    bool publicando = false;
    grades::Publicacao::Resultado resultado;

private:
    AndamentoNoConsole andamento_;
};

// The grades' part of the run's end: what the publication did, in words, and
// the run's exit code.
int contarNotas(const grades::Publicacao::Resultado& resultado, const QString& periodo, jobs::Execucao& execucao)
{
    const std::size_t extraidas = resultado.extraidas;
    const std::size_t recusadas = resultado.recusadas.size();
    // Whose grade, which subject, and why: what the operator needs to mend
    // it at the school, and no more of the student (the statements carry the
    // guardians' devices, and logs travel).
    const auto listaDasRecusadas = [&] {
        QStringList linhas;
        for (const auto& recusa : resultado.motivos)
            linhas << QStringLiteral("%1, %2: %3").arg(recusa.aluno, recusa.disciplina, recusa.motivo);
        complain(QStringLiteral("%1 nota(s) recusada(s) pela nuvem:\n").arg(recusadas)
                 + linhas.join(QLatin1Char('\n')));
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
        execucao.falhou(QStringLiteral("a nuvem recusou todas as %1 nota(s)").arg(recusadas));
        return JobFailed;
    } else if (resultado.atualizadas) {
        say(QStringLiteral("  as notas já estavam atualizadas na nuvem (%1 nota(s)): nada foi enviado").arg(extraidas));
    } else {
        say(QStringLiteral("  %1 nota(s) publicada(s)").arg(extraidas - recusadas));
        if (resultado.enviadas < extraidas) {
            say(QStringLiteral("  só as alteradas foram à nuvem: %1 nota(s) de %2 aluno(s)")
                    .arg(resultado.enviadas)
                    .arg(resultado.alunos));
        }
        if (recusadas > 0) {
            say(QStringLiteral("  %1 nota(s) recusada(s) pela nuvem").arg(recusadas));
            listaDasRecusadas();
            execucao.concluida();
            return GradesRefused;
        }
    }
    say(QStringLiteral("Concluído."));
    execucao.concluida();
    return Done;
}

// Where the run's settings came from, and which school's database it works on.
void dizerConfiguracao(const program::Environment& environment, const program::LocalTarget& escola)
{
    const QString& source = environment.settings.source;
    const QString aberta = program::plainTextCloud(environment.settings);
    say(QStringLiteral("Configuração: ")
        + (source.isEmpty()
               ? QStringLiteral("valores padrão (não há %1)")
                     .arg(program::Settings::besideExecutable(QFileInfo(environment.exePath).absolutePath()))
               : source)
        + QStringLiteral("; banco local: %1 (%2) em %3 (%4)")
              .arg(escola.database, escola.databaseFrom, escola.server, escola.serverFrom)
        + (aberta.isEmpty() ? QString() : QStringLiteral("; atenção: ") + aberta));
    // A file read from the folder any user can write, as --testar and the
    // window tell it.
    for (const QString& aviso : escola.warnings)
        complain(QStringLiteral("Atenção: ") + aviso, program::Priority::Warning);
}

// One run of the school at a time: a run of the window, of another scheduler
// or of another machine may be at it now. Null, with the exit code in
// `codigo`, when this run does not get its turn.
std::unique_ptr<jobs::TravaDaEscola> esperarAVez(db::Connection& local, const Opcoes& opcoes, program::Dialogs& dialogs,
                                                 const QString& title, int& codigo)
{
    try {
        bool avisou = false;
        return std::make_unique<jobs::TravaDaEscola>(local.settings(), QStringLiteral("execução automática (--ciclo)"),
                                                     std::chrono::seconds(opcoes.espera),
                                                     [&avisou](const jobs::Detentor& quem) {
                                                         if (paradaPedida())
                                                             throw Interrompida{};
                                                         if (!std::exchange(avisou, true))
                                                             say(QStringLiteral("Aguardando a vez da escola: ")
                                                                 + quem.descricao());
                                                     });
    } catch (const jobs::VezOcupada& ocupada) {
        complain(QString::fromUtf8(ocupada.what()), program::Priority::Warning);
        codigo = SchoolBusy;
    } catch (const Interrompida&) {
        complain(QStringLiteral("Interrompido (%1) enquanto aguardava a vez da escola: nada foi feito.")
                     .arg(quemPediuParada()),
                 program::Priority::Warning);
        codigo = Interrupted;
    } catch (...) {
        report(dialogs, title, std::current_exception());
        codigo = StartupFailed;
    }
    return nullptr;
}

// One run of the three jobs.
int executarCiclo(const Opcoes& opcoes)
{
    // From here on SIGTERM and the like stop the run between two statements.
    anotarPedidosDeParada();
    DialogsQueAnotam dialogs;
    std::optional<program::Environment> environment = program::Environment::ofThisProgram(dialogs);
    if (!environment)
        return BadSettings;
    // Which school's database, and which file named it: sys.txt and
    // banco.txt, where found, override peraluz.ini.
    try {
        dizerConfiguracao(*environment, program::localTarget(*environment));
    } catch (const std::exception& error) {
        dialogs.error(QString(), QString::fromUtf8(error.what()));
        return StartupFailed;
    }
    const QString title = program::applicationTitle(environment->exePath);

    // The window's start-up, without a window.
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    program::configureConnections(local, nuvem, *environment);
    program::Partida partida;
    try {
        partida = program::iniciar(local, *environment, dialogs, {.pararSemTabelas = true, .preparada = {}});
    } catch (...) {
        report(dialogs, title, std::current_exception());
        return StartupFailed;
    }
    if (!partida.conectada)
        return LocalUnreachable;
    if (!partida.tabelasProntas)
        return StartupFailed;
    int codigo = Done;
    const std::unique_ptr<jobs::TravaDaEscola> trava = esperarAVez(local, opcoes, dialogs, title, codigo);
    if (!trava)
        return codigo;

    const QString periodo = opcoes.ano.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyy"))
                                                 : QString::number(opcoes.ano.toInt());

    say(QStringLiteral("Peraluz: execução automática do período letivo ") + periodo);
    // Declared after the lock: the run's row is ended on the lock's session.
    jobs::Execucao execucao(*trava, QStringLiteral("execução automática (--ciclo)"));
    avisarSemHistorico(partida.semHistorico.isEmpty() ? execucao.falha() : partida.semHistorico, local.settings().user);
    AcompanhamentoNoConsole acompanhamento;
    try {
        program::Ciclo(local, nuvem, periodo, announcements::arquivoAntigoEmVoo(environment->dataFolder), *trava,
                       execucao, acompanhamento, environment->settings.diasDeLeitura)
            .executar();
        return contarNotas(acompanhamento.resultado, periodo, execucao);
    } catch (const Interrompida&) {
        QString& restante = acompanhamento.restante;
        if (acompanhamento.publicando && notasTransacionais(nuvem)) {
            restante = QStringLiteral("ao publicar as notas: a publicação foi desfeita, e a nuvem tem as notas "
                                      "anteriores da escola");
        } else if (acompanhamento.publicando) {
            restante = QStringLiteral("ao publicar as notas: as já enviadas ficam na nuvem no lugar das anteriores; "
                                      "a próxima execução publica todas");
        }
        complain(QStringLiteral("Interrompido (%1) %2.").arg(quemPediuParada(), restante), program::Priority::Warning);
        execucao.interrompida(QStringLiteral("%1 %2").arg(quemPediuParada(), restante));
        return Interrupted;
    } catch (...) {
        execucao.falhou(report(dialogs, title, std::current_exception()));
        return JobFailed;
    }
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
    const LeituraDasOpcoes lida = lerOpcoes(arguments);
    if (!lida.problema.isEmpty())
        return argumentosInvalidos(lida.problema);
    const Opcoes& opcoes = lida.opcoes;
    switch (opcoes.modo) {
    case Opcoes::Modo::Ajuda:
        program::printText(stdout, ajuda());
        return Done;
    case Opcoes::Modo::Versao:
        program::printText(stdout, QStringLiteral("Peraluz " PERALUZ_VERSION "\n"));
        return Done;
    case Opcoes::Modo::Testar: {
        const int codigo = testarConexoes();
        if (opcoes.pausa) {
            program::printText(stdout, QStringLiteral("\nTecle Enter para fechar."));
            std::getchar();
        }
        return codigo;
    }
    case Opcoes::Modo::Historico:
        return listarExecucoes(opcoes.linhas);
    case Opcoes::Modo::Leituras:
        return listarLeituras(opcoes.dias);
    case Opcoes::Modo::Saude:
        return mostrarSaude();
    case Opcoes::Modo::Aluno:
        return mostrarAluno(opcoes.aluno, opcoes.ano);
    case Opcoes::Modo::Ciclo:
        break;
    }
    const int codigo = executarCiclo(opcoes);
    // The Task Scheduler keeps only the code: the Event Log keeps why.
    if (const std::optional<program::Event> evento = eventoDoCiclo(codigo, errosAnotados()))
        program::writeToEventLog(*evento);
    return codigo;
}

} // namespace cycle
