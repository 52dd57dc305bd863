// Publishing the school year's grades: the school's rows in the cloud are
// replaced by the grades extracted from the local database.
//
// On a cloud table with transactions the replacement is one transaction,
// committed at the end: the guardians' app sees the previous grades until
// every new one is in, and a publication that fails leaves them as they
// were. The table is shared by every school: the transaction runs at READ
// COMMITTED and deletes the school's rows by their keys, so that it locks
// those rows only, and other schools publishing meanwhile, and every reader,
// go on without waiting for it.

#include "app/Dialogs.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "db/Error.h"
#include "grades/Notas.h"
#include "text/Normalizacao.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QString nadaAlterado = QStringLiteral("Nenhuma nota foi alterada na nuvem.");
const QString confirmacaoPerdida = QStringLiteral(
    "A conexão caiu ao confirmar a publicação: a nuvem tem as notas anteriores ou as novas, completas.");

// The failure as it was raised, its text followed by what it left in the
// cloud.
[[noreturn]] void comNota(const std::exception_ptr& falha, const QString& nota)
{
    const auto junto = [&](const QString& texto) { return TfrmCadAparelho::errorText(texto) + QLatin1Char(' ') + nota; };
    try {
        std::rethrow_exception(falha);
    } catch (const db::Error& error) {
        throw db::Error(junto(error.message()), error.code(), error.sqlState(), error.statement());
    } catch (const OperatorWarning& warning) {
        throw OperatorWarning(junto(QString::fromUtf8(warning.what())));
    } catch (const std::exception& error) {
        throw std::runtime_error(junto(QString::fromUtf8(error.what())).toStdString());
    } catch (...) {
        throw; // SilentAbort and the like go on as they are
    }
}

} // namespace

void TfrmCadAparelho::btnEnviarNotasClick()
{
    const Job job(*this);
    if (!environment_.dialogs->ask(QStringLiteral("Deseja gerar agora as notas?")))
        return;
    EnviarNotas();
    if (CheckBox1->isChecked() && environment_.terminate)
        environment_.terminate();
    environment_.dialogs->inform(QStringLiteral("Processo concluído com sucesso"));
}

void TfrmCadAparelho::EnviarNotas()
{
    notasRecusadas_ = 0;
    eu.close();
    eu.setSql(grades::sqlExtracao(SpinEdit1->text()));
    // While the school's server runs the extraction, the cloud is asked what
    // the publication needs to know of its table: reads only, each a round
    // trip that a distant cloud makes long. What fails there is told where
    // the publication first needs it, after the extraction, so that every
    // failure comes in the same order as if nothing had gone ahead.
    const QString& nuvem = ConexaoRemota.settings().database;
    const QString tabela = QStringLiteral("notas");
    std::exception_ptr descricaoDaNuvem;
    db::Connection& local = eu.connection();
    if (ConexaoRemota.connected() && ConexaoRemota.unanswered() == 0 && local.unanswered() == 0) {
        local.send(eu.statement());
        try {
            if (ConexaoRemota.transactional(nuvem, tabela))
                ConexaoRemota.tableKeys(nuvem, tabela);
            ConexaoRemota.maxAllowedPacket();
        } catch (...) {
            descricaoDaNuvem = std::current_exception();
        }
        // An extraction that cannot be read stops here with its own error,
        // before anything in the cloud is changed.
        try {
            eu.open(local.receive());
        } catch (const db::Error&) {
            // The school's server gives up on an answer nobody reads for a
            // while (its net_write_timeout), as a slow cloud can make happen
            // here. With the session gone, the extraction runs again.
            if (local.connected())
                throw;
            eu.open();
        }
    } else {
        eu.open();
    }
    // Nothing extracted: the school's rows stay as they are. A delete keyed
    // on zeros would hit rows of other schools instead.
    if (eu.recordCount() == 0)
        return;

    const QString cnpj = text::SoNumeros(eu.fieldByName(QStringLiteral("cnpj")).asString());
    if (cnpj.count(QLatin1Char('0')) == cnpj.size()) {
        throw OperatorWarning(QStringLiteral(
            "O CNPJ da escola (cadastro da empresa) não tem dígitos além de zeros: as notas não foram enviadas."));
    }

    // Until the school's rows are replaced, a failure leaves the cloud as it
    // was: in a transaction, whatever was sent is undone.
    bool semTransacao = false;
    const auto substituir = [&] {
        if (descricaoDaNuvem)
            std::rethrow_exception(descricaoDaNuvem);
        // Looked up once: the loop reads these for every row, each named by
        // the same literal every time, and found by its address after the first.
        std::vector<std::pair<const char*, db::Field>> campos;
        const auto campo = [&](const char* name) -> const db::Field& {
            for (const auto& [nome, field] : campos) {
                if (nome == name)
                    return field;
            }
            return campos.emplace_back(name, eu.fieldByName(QLatin1String(name))).second;
        };
        const auto field = [&](const char* name) { return campo(name).asString(); };
        const auto date = [&](const char* name) { return grades::dataNumerica(campo(name).asDateTime().date()); };
        const grades::Escape escape = [this](const QString& value) { return ConexaoRemota.escape(value); };

        // Rows travel many to a statement, each statement well under what the
        // server takes. A statement the cloud refuses is sent again row by row,
        // so that exactly the refused rows are listed, each in its own INSERT.
        // That needs a table that keeps nothing of a refused statement: on one
        // without transactions a refusal half-way leaves the rows before it, and
        // a value too long for its column in a later row is stored cut down with
        // only a warning. There every row goes on its own, as it always did, and
        // there is no transaction either.
        const bool transacional = ConexaoRemota.transactional(nuvem, tabela);
        // Inside the transaction a refusal undoes its own statement only, unless
        // the server gave up on the transaction itself (a deadlock) or on a lock
        // it waited for; those, like a lost line, end the publication.
        const auto recusada = [&](const db::Error& error) {
            return ConexaoRemota.connected() && !(transacional && db::breaksTransaction(error));
        };
        const qsizetype budget = static_cast<qsizetype>(
            std::min<std::uint64_t>(ConexaoRemota.maxAllowedPacket() / 2, 4u << 20));
        constexpr qsizetype maxRows = 1000;
        struct Linha {
            grades::LinhaNota valores;
            QString tupla;
        };
        std::vector<Linha> lote;
        qsizetype tamanho = 0;
        QStringList ultima; // the labels of the last row read
        const auto listar = [this](const QStringList& insert) {
            ++notasRecusadas_;
            Memo2->appendPlainText(insert.join(QLatin1Char('\n')) + QLatin1Char('\n'));
            Memo2->appendPlainText(QStringLiteral(" "));
            Memo2->appendPlainText(QStringLiteral(" "));
        };
        const auto umPorUm = [&](const std::vector<Linha>& linhas) {
            for (const Linha& linha : linhas) {
                qryNotas.close();
                qryNotas.setSql(grades::sqlInsert(linha.valores, escape));
                try {
                    qryNotas.execSql();
                } catch (const db::Error& error) {
                    // A row lost with the connection was not refused by the
                    // cloud: the run stops with the connection's error.
                    if (!recusada(error))
                        throw;
                    listar(qryNotas.sql());
                }
                ProcessMessages();
            }
        };
        // Batches sent whose answers have not come yet, oldest first. The
        // next batches are read and sent while the server still runs the one
        // before, so that the line, the server and this program do not wait
        // for each other: with two, a distant server sat idle for a round
        // trip after each batch; with four it always has the next one waiting,
        // and more gain nothing.
        std::deque<std::vector<Linha>> emVoo;
        constexpr std::size_t emVooNoMaximo = 4;
        // The answer to the oldest batch in flight. A refused batch goes
        // again row by row once the batches sent after it have their answers.
        const auto receber = [&] {
            std::vector<std::vector<Linha>> recusados;
            do {
                std::vector<Linha> linhas = std::move(emVoo.front());
                emVoo.pop_front();
                try {
                    ConexaoRemota.finish();
                } catch (const db::Error& error) {
                    if (!recusada(error))
                        throw;
                    recusados.push_back(std::move(linhas));
                }
            } while (!recusados.empty() && !emVoo.empty());
            for (const std::vector<Linha>& linhas : recusados)
                umPorUm(linhas);
        };
        const auto enviar = [&] {
            if (lote.empty())
                return;
            if (transacional) {
                QStringList tuplas;
                for (const Linha& linha : lote)
                    tuplas << linha.tupla;
                ConexaoRemota.send(grades::sqlInsertLote(tuplas));
                emVoo.push_back(std::move(lote));
                while (emVoo.size() >= emVooNoMaximo)
                    receber();
            } else {
                umPorUm(lote);
            }
            lote.clear();
            tamanho = 0;
            Label12->setText(ultima.value(0));
            Label13->setText(ultima.value(1));
            Label14->setText(ultima.value(2));
            Gauge1->setProgress(static_cast<int>(eu.recNo()));
            ProcessMessages();
        };
        const auto enviarTudo = [&] {
            enviar();
            while (!emVoo.empty())
                receber();
        };

        const auto ler = [&] {
            const grades::LinhaNota linha = grades::lerLinha(field, date);
            ultima = {QStringLiteral("ALUNO.....: ") + linha.cliente, QStringLiteral("DISCIPLINA: ") + linha.disciplina,
                      QStringLiteral("TURMA.....: ") + linha.turma};
            lote.push_back({linha, grades::tuplaInsert(linha, escape)});
            tamanho += lote.back().tupla.size() * 2;
            eu.next();
        };
        // The next row into the batch; false at the end. A row that cannot be
        // read ends the run; without a transaction, not before the rows read
        // ahead of it are in the cloud.
        const auto lerProxima = [&] {
            try {
                if (eu.eof())
                    return false;
                ler();
                return true;
            } catch (...) {
                if (transacional)
                    throw;
                const std::exception_ptr falha = std::current_exception();
                try {
                    enviar();
                } catch (const SilentAbort&) {
                    throw; // the window closed meanwhile
                } catch (...) {
                    // The first failure is the one the operator is told about.
                }
                std::rethrow_exception(falha);
            }
        };

        // The first row is read before anything in the cloud changes: a value
        // that cannot be read fails there, with the school's grades as they were.
        eu.first();
        ler();
        const auto apagar = [&](const QString& sql) {
            qryNotas.close();
            qryNotas.clearSql();
            qryNotas.addSql(sql);
            qryNotas.execSql();
        };
        // In the transaction the school's rows go by their keys, when the table
        // has a key of one column: read without locks first, then deleted
        // through the key's index, so that the delete holds the school's own
        // rows and waits for no other school's.
        const auto apagarDaEscola = [&] {
            if (!transacional) {
                apagar(grades::sqlDelete(cnpj));
                return;
            }
            QString chave;
            for (const QStringList& colunas : ConexaoRemota.tableKeys(nuvem, tabela).inOrder()) {
                if (colunas.size() == 1) {
                    chave = colunas[0];
                    break;
                }
            }
            if (chave.isEmpty()) {
                apagar(grades::sqlDelete(cnpj));
                return;
            }
            const db::ResultSet daEscola = ConexaoRemota.query(grades::sqlChavesDaEscola(chave, cnpj));
            constexpr std::size_t porComando = 5000;
            for (std::size_t inicio = 0; inicio < daEscola.rowCount(); inicio += porComando) {
                QStringList valores;
                for (std::size_t linha = inicio; linha < std::min(daEscola.rowCount(), inicio + porComando); ++linha) {
                    if (const auto valor = daEscola.value(linha, 0))
                        valores << ConexaoRemota.escape(QString::fromUtf8(valor->toByteArray()));
                }
                // The deletes go one after the other, without waiting in between.
                ConexaoRemota.send(grades::sqlDeletePorChaves(chave, cnpj, valores));
            }
            while (ConexaoRemota.unanswered() > 0)
                ConexaoRemota.finish();
        };
        const auto publicar = [&] {
            apagarDaEscola();

            Gauge1->setMinValue(0);
            Gauge1->setMaxValue(static_cast<int>(eu.recordCount()));
            ProcessMessages();
            while (lerProxima()) {
                if (static_cast<qsizetype>(lote.size()) >= maxRows || tamanho >= budget)
                    enviar();
            }
            enviarTudo();
        };
        if (!transacional) {
            semTransacao = true;
            publicar();
            return;
        }
        ConexaoRemota.begin(db::Connection::Isolation::ReadCommitted);
        publicar();
    };
    try {
        substituir();
    } catch (...) {
        if (semTransacao)
            throw;
        // The window closing, a lost line, a timeout: the server undoes it
        // all, here or when the session ends.
        ConexaoRemota.rollback();
        comNota(std::current_exception(), nadaAlterado);
    }
    if (semTransacao)
        return;
    try {
        ConexaoRemota.commit();
    } catch (...) {
        // A commit that got no answer may have been carried out.
        const bool semResposta = !ConexaoRemota.connected();
        ConexaoRemota.rollback();
        comNota(std::current_exception(), semResposta ? confirmacaoPerdida : nadaAlterado);
    }
}
