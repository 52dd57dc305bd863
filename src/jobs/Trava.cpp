/*
 * Takes a named lock on the school's server and holds it for as long as the object lives, on a
 * connection used for nothing that belongs to a job's transaction. The constructor connects, tries
 * for the lock until the wait is over, notes the session's number and writes the holder's row;
 * confirmar later compares that number with the session the server says holds the lock. The lock
 * itself decides who may run, and the row only lets others name the holder. The destructor takes
 * the row away, releases the lock and ends the session.
 */
#include "jobs/Trava.h"

#include "db/Error.h"
#include "jobs/TabelasDoPrograma.h"

#include <QCryptographicHash>
#include <QSysInfo>

namespace jobs {

namespace {

// Long enough for the longest job: the session is idle between its checks,
// and a server that dropped it would free the lock under a running job.
constexpr int sessaoOcioso = 7 * 24 * 3600;

// Reads the single number a query gives. No row and NULL both become 0, which the callers take as
// no session: IS_USED_LOCK answers NULL when the lock is free.
std::uint64_t numero(const db::ResultSet& resultado)
{
    const auto valor = resultado.rowCount() > 0 ? resultado.value(0, 0) : std::nullopt;
    return valor ? valor->toByteArray().toULongLong() : 0;
}

class SemConcorrencia : public Vez {
public:
    void confirmar() override {}
};

} // namespace

QString usuarioDoSistema()
{
    // The first variable that is set and not empty wins, so USER goes before USERNAME, the one
    // Windows sets.
    for (const char* variavel : {"USER", "USERNAME", "LOGNAME"}) {
        const QString usuario = qEnvironmentVariable(variavel);
        if (!usuario.isEmpty())
            return usuario;
    }
    return QStringLiteral("?");
}

QString nomeDaTrava(const QString& banco)
{
    // The server takes names of up to 64 characters.
    const QString nome = QStringLiteral("peraluz/") + banco;
    if (nome.size() <= 64)
        return nome;
    // A long name is hashed, not cut, so two databases that share their first characters still get
    // different locks. The prefix has 8 characters and the SHA-1 in hex 40, 48 in all; database
    // names of up to 56 characters are kept as they are.
    return QStringLiteral("peraluz/")
         + QString::fromLatin1(QCryptographicHash::hash(banco.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString Detentor::descricao() const
{
    if (!conhecido)
        return QStringLiteral("sessão %1 do banco local").arg(sessao);
    // All four values go in with one call, so a % sign inside a task or user name is not taken for
    // a place to fill.
    return QStringLiteral("%1 em %2 (usuário %3), desde %4")
        .arg(tarefa, maquina, usuario, inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

// The base class is built before the member, so the description is read from quem before it is
// moved from.
VezOcupada::VezOcupada(Detentor quem)
    : OperatorWarning(QStringLiteral("Outra tarefa do Peraluz está em andamento nesta escola: %1."
                                     " Tente de novo quando ela terminar.")
                          .arg(quem.descricao()))
    , detentor(std::move(quem))
{
}

Vez& semConcorrencia()
{
    static SemConcorrencia vez;
    return vez;
}

TravaDaEscola::TravaDaEscola(const db::ConnectionSettings& local, const QString& tarefa, std::chrono::seconds espera,
                             const std::function<void(const Detentor&)>& aguardando)
    : conexao_(QStringLiteral("TravaDaEscola"))
    , nome_(nomeDaTrava(local.database))
{
    conexao_.settings() = local;
    conexao_.connect();
    conexao_.execute(QStringLiteral("SET SESSION wait_timeout = %1").arg(sessaoOcioso));
    const QString nome = conexao_.literal(nome_);
    const auto limite = std::chrono::steady_clock::now() + espera;
    for (;;) {
        // True when less than a second of the wait is left. With an espera of 5 s, tries start at
        // about 0, 1, 2 and 3 s, each waiting up to a second in the server; the one just past 4 s
        // asks with 0 and is the last. An espera of 0 gives a single try that does not wait.
        const bool ultima = std::chrono::steady_clock::now() + std::chrono::seconds(1) > limite;
        db::ResultSet resposta;
        try {
            resposta = conexao_.query(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(nome, ultima ? u"0" : u"1"));
        } catch (const db::Error& error) {
            throw db::Error(QStringLiteral("O banco local recusou a trava que impede duas tarefas do Peraluz"
                                           " ao mesmo tempo na escola: %1")
                                .arg(error.message()),
                            error.code(), error.sqlState(), error.statement());
        }
        const auto valor = resposta.value(0, 0);
        if (!valor)
            throw db::Error(QStringLiteral("O banco local não deu a trava que impede duas tarefas do Peraluz ao mesmo"
                                           " tempo na escola (GET_LOCK respondeu NULL)."));
        if (valor->toByteArray() == "1")
            break;
        const Detentor quem = detentor();
        if (ultima)
            throw VezOcupada(quem);
        if (aguardando)
            aguardando(quem);
    }
    sessao_ = numero(conexao_.query(QStringLiteral("SELECT CONNECTION_ID()")));
    try {
        // REPLACE, because a run that died may have left its row under the same key.
        conexao_.executeBound(QStringLiteral("REPLACE INTO %1 (trava, sessao, maquina, usuario, tarefa, inicio)"
                                             " VALUES (?, ?, ?, ?, ?, NOW())")
                                  .arg(tabelaDaTrava),
                              {nome_.toUtf8(), QByteArray::number(sessao_), QSysInfo::machineHostName().toUtf8(),
                               usuarioDoSistema().toUtf8(), tarefa.toUtf8()});
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the session is
        // ended here.
        conexao_.disconnect(); // and the lock with it
        throw;
    }
}

TravaDaEscola::~TravaDaEscola()
{
    try {
        // The session in the condition spares the row of another run that took the lock after this
        // one lost it.
        conexao_.execute(QStringLiteral("DELETE FROM %1 WHERE trava = %2 AND sessao = %3")
                             .arg(tabelaDaTrava, conexao_.literal(nome_), QString::number(sessao_)));
        conexao_.query(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(conexao_.literal(nome_)));
    } catch (const db::Error&) {
        // Ending the session below lets go of it all the same; a row left
        // behind names a session that holds nothing.
    }
    conexao_.disconnect();
}

void TravaDaEscola::confirmar()
{
    std::uint64_t dono = 0;
    try {
        dono = numero(conexao_.query(QStringLiteral("SELECT IS_USED_LOCK(%1)").arg(conexao_.literal(nome_))));
    } catch (const db::Error& error) {
        throw db::Error(QStringLiteral("A trava da escola se perdeu (%1): a tarefa parou para não gravar o que outra"
                                       " execução do Peraluz pode estar gravando.")
                            .arg(error.message()),
                        error.code(), error.sqlState(), error.statement());
    }
    // A free lock comes as 0 and one taken by another run as that run's session, so both stop the
    // job.
    if (dono != sessao_) {
        throw db::Error(QStringLiteral("A trava da escola se perdeu (a sessão que a segurava no banco local foi"
                                       " encerrada): a tarefa parou para não gravar o que outra execução do Peraluz"
                                       " pode estar gravando."));
    }
}

void TravaDaEscola::tarefa(const QString& tarefa)
{
    conexao_.executeBound(QStringLiteral("UPDATE %1 SET tarefa = ? WHERE trava = ? AND sessao = ?").arg(tabelaDaTrava),
                          {tarefa.toUtf8(), nome_.toUtf8(), QByteArray::number(sessao_)});
}

// Asks the server for the session first and then for the row of that very session, so a row left
// by a dead run is not shown as the holder. If the lock was let go in the meantime, sessao is 0.
Detentor TravaDaEscola::detentor()
{
    Detentor quem;
    quem.sessao = numero(conexao_.query(QStringLiteral("SELECT IS_USED_LOCK(%1)").arg(conexao_.literal(nome_))));
    try {
        // QString::arg fills only a % followed by a number, so the %Y or %H of the date format
        // reach the server untouched.
        const db::ResultSet linha = conexao_.query(
            QStringLiteral("SELECT maquina, usuario, tarefa, DATE_FORMAT(inicio, '%Y-%m-%dT%H:%i:%s') FROM %1"
                           " WHERE trava = %2 AND sessao = %3")
                .arg(tabelaDaTrava, conexao_.literal(nome_), QString::number(quem.sessao)));
        if (linha.rowCount() > 0) {
            const auto texto = [&](std::size_t coluna) {
                const auto valor = linha.value(0, coluna);
                return valor ? QString::fromUtf8(valor->toByteArray()) : QString();
            };
            quem.maquina = texto(0);
            quem.usuario = texto(1);
            quem.tarefa = texto(2);
            quem.inicio = QDateTime::fromString(texto(3), Qt::ISODate);
            quem.conhecido = true;
        }
    } catch (const db::Error&) {
        // Without the program's table the holder is known by its session.
    }
    return quem;
}

} // namespace jobs
