#include "announcements/Envio.h"

#include "announcements/Comunicados.h"
#include "announcements/EmVoo.h"
#include "announcements/JaNaNuvem.h"
#include "announcements/SessaoAnterior.h"
#include "db/Batches.h"
#include "db/Connection.h"
#include "db/Conversion.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "jobs/Andamento.h"
#include "jobs/Trava.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace announcements {

class Envio::Rodada {
public:
    Rodada(db::Connection& local, db::Connection& nuvem, QString arquivoAntigo, jobs::Andamento& andamento,
           jobs::Vez& vez)
        : local_(local)
        , nuvem_(nuvem)
        , andamento_(andamento)
        , vez_(vez)
        , loteEmVoo_(local)
        , arquivoAntigo_(std::move(arquivoAntigo))
    {
        // Opened for its columns only: rows are added, never read.
        tblComunicadoNuvem.setSql({QStringLiteral("select * from cadcomunicado where 0 = 1")});
    }

    std::size_t pendentes() const { return total_; }
    std::size_t enviados() const { return enviados_; }

    void executar()
    {
        qryEu.close();
        qryEu.setSql(announcements::sqlPendentes());
        qryEu.open();
        total_ = qryEu.recordCount();
        andamento_.inicio(static_cast<int>(total_));
        loteEmVoo_.acolher(arquivoAntigo_);
        const std::vector<ComunicadoEmVoo> emVoo = loteEmVoo_.ler();
        if (total_ == 0) {
            // Rows recorded in flight are no longer pending: marked, or no
            // longer due. The cloud is not touched.
            loteEmVoo_.apagar();
            return;
        }

        prepararColunas();
        marcados_.assign(total_, false);
        if (!emVoo.empty())
            retomar(emVoo);
        conferirOsAntigos();

        const bool emLotes = nuvem_.schema().transactional(nuvem_.settings().database, QStringLiteral("cadcomunicado"));
        constexpr std::size_t maximoDeLinhas = 500;
        db::Batch<Pendente> pendentes(maximoDeLinhas,
                                      std::min(db::batchBytes(nuvem_), announcements::bytesPorLoteEmVoo(local_)));
        std::size_t proximo = 1;
        while (proximo <= total_) {
            std::exception_ptr falha;
            while (proximo <= total_ && !pendentes.full()) {
                if (marcados_[proximo - 1]) {
                    ++proximo;
                    continue;
                }
                // A value the cloud's column cannot take stops the run at its
                // row: the rows before it still go, it and those after it wait.
                std::uint64_t tamanho = 0;
                db::Row linha;
                try {
                    linha = linhaDaNuvem(proximo, tamanho);
                } catch (const db::Error&) {
                    falha = std::current_exception();
                    break;
                }
                ComunicadoEmVoo registrado = emVooDe(proximo, linha);
                pendentes.add({proximo++, std::move(linha), std::move(registrado)}, tamanho);
            }
            std::vector<std::size_t> numeros;
            std::vector<db::Row> linhas;
            std::vector<ComunicadoEmVoo> lote;
            for (Pendente& pendente : pendentes.take()) {
                numeros.push_back(pendente.numero);
                linhas.push_back(std::move(pendente.linha));
                lote.push_back(std::move(pendente.emVoo));
            }
            if (emLotes && numeros.size() > 1)
                enviarLote(numeros, linhas, lote);
            else
                enviarUmAUm(numeros, lote);
            andamento_.posicao(static_cast<int>(proximo - 1));
            andamento_.eventos();
            if (falha)
                std::rethrow_exception(falha);
        }
        qryEu.setRecNo(total_);
        qryEu.next();
    }

private:
    // A pending row on its way into a statement: its number in qryEu, the
    // cloud's row, and what the record of rows in flight keeps of it.
    struct Pendente {
        std::size_t numero;
        db::Row linha;
        ComunicadoEmVoo emVoo;
    };

    void prepararColunas()
    {
        tblComunicadoNuvem.open();
        const QStringList& copiadas = announcements::colunasCopiadas();
        for (const QString& coluna : copiadas) {
            origem_.push_back(qryEu.fieldByName(coluna));
            destino_.push_back(tblComunicadoNuvem.indexOf(coluna));
        }
        for (const QString& coluna : announcements::colunasDeIdentidade()) {
            identidadeLocal_.push_back(qryEu.indexOf(coluna));
            const auto copiada = std::find_if(copiadas.cbegin(), copiadas.cend(), [&](const QString& nome) {
                return nome.compare(coluna, Qt::CaseInsensitive) == 0;
            });
            identidadeNuvem_.push_back(destino_[static_cast<std::size_t>(copiada - copiadas.cbegin())]);
        }
    }

    // The cloud row of a pending row: each copied column's text, converted
    // into the cloud column's type as the single-row insert would.
    db::Row linhaDaNuvem(std::size_t numero, std::uint64_t& tamanho)
    {
        qryEu.setRecNo(numero);
        const auto& colunas = tblComunicadoNuvem.columns();
        db::Row linha(colunas.size());
        for (std::size_t i = 0; i < origem_.size(); ++i) {
            db::Cell& valor = linha[destino_[i]];
            valor = db::conversion::fromText(colunas[destino_[i]].kind, origem_[i].asString());
            tamanho += valor ? static_cast<std::uint64_t>(valor->size()) + 16 : 16;
        }
        return linha;
    }

    db::Row identidadeLocal(std::size_t numero) const
    {
        db::Row identidade;
        for (std::size_t coluna : identidadeLocal_)
            identidade.push_back(qryEu.value(numero - 1, coluna));
        return identidade;
    }

    ComunicadoEmVoo emVooDe(std::size_t numero, const db::Row& daNuvem) const
    {
        ComunicadoEmVoo comunicado{identidadeLocal(numero), {}};
        for (std::size_t coluna : identidadeNuvem_)
            comunicado.nuvem.push_back(daNuvem[coluna]);
        return comunicado;
    }

    // The rows recorded in flight by a run that did not finish: those still
    // pending are marked if the cloud has them, and sent by this run if not.
    // A row is known by the columns that never change once it is queued;
    // equal rows are interchangeable.
    void retomar(const std::vector<ComunicadoEmVoo>& emVoo)
    {
        QHash<QByteArray, std::vector<std::size_t>> pendentes;
        for (std::size_t numero = total_; numero >= 1; --numero)
            pendentes[announcements::chaveDaLinha(identidadeLocal(numero))].push_back(numero);
        std::vector<std::size_t> numeros;
        std::vector<ComunicadoEmVoo> lote;
        for (const ComunicadoEmVoo& comunicado : emVoo) {
            std::vector<std::size_t>& iguais = pendentes[announcements::chaveDaLinha(comunicado.local)];
            if (iguais.empty())
                continue; // marked meanwhile, or no longer due
            numeros.push_back(iguais.back());
            iguais.pop_back();
            lote.push_back(comunicado);
        }
        if (!numeros.empty())
            conferir(numeros, lote);
        loteEmVoo_.apagar();
    }

    // The pending rows the cloud may hold already (JaNaNuvem.h): those it
    // holds are marked, not sent again.
    void conferirOsAntigos()
    {
        std::vector<std::size_t> numeros;
        std::vector<ComunicadoEmVoo> lote;
        for (std::size_t numero = 1; numero <= total_; ++numero) {
            std::uint64_t tamanho = 0;
            try {
                if (!marcados_[numero - 1])
                    lote.push_back(emVooDe(numero, linhaDaNuvem(numero, tamanho)));
            } catch (const db::Error&) {
                break; // the run stops at this row
            }
            if (!marcados_[numero - 1])
                numeros.push_back(numero);
        }
        announcements::porLotesDosQueTalvezTenha(local_, nuvem_, lote, [&](const std::vector<std::size_t>& posicoes) {
            std::vector<std::size_t> estes;
            std::vector<ComunicadoEmVoo> seus;
            for (std::size_t i : posicoes) {
                estes.push_back(numeros[i]);
                seus.push_back(lote[i]);
            }
            conferir(estes, seus);
            andamento_.eventos();
        });
    }

    // Asks the cloud which of these rows it holds and marks those as sent.
    // The cloud compares them with its rows itself, as its columns' types
    // have them (fractions of a second, padding, zeros in front).
    std::vector<bool> conferir(const std::vector<std::size_t>& numeros, const std::vector<ComunicadoEmVoo>& lote)
    {
        std::vector<db::SessionIdentity> sessoes;
        for (const ComunicadoEmVoo& comunicado : lote) {
            if (std::find(sessoes.cbegin(), sessoes.cend(), comunicado.sessao) == sessoes.cend())
                sessoes.push_back(comunicado.sessao);
        }
        for (const db::SessionIdentity& sessao : sessoes)
            announcements::esperarSessaoAnterior(nuvem_, sessao, [this] { andamento_.eventos(); });

        std::vector<db::Row> daNuvem;
        std::vector<db::Row> doLocal;
        for (const ComunicadoEmVoo& comunicado : lote) {
            daNuvem.push_back(comunicado.nuvem);
            doLocal.push_back(comunicado.local);
        }
        const announcements::PerguntaANuvem pergunta = announcements::perguntaDeIdentidade(daNuvem);
        announcements::lerOQueANuvemConfirmou(nuvem_);
        const db::ResultSet respostas = nuvem_.queryBound(pergunta.comando, pergunta.parametros);
        std::vector<db::Row> naNuvem;
        const QString sobreOsEnviados = QStringLiteral("quais dos comunicados em envio a nuvem tem");
        for (std::size_t r = 0; r < respostas.rowCount(); ++r) {
            bool numero = false;
            const QByteArray resposta = db::requiredValue(respostas, r, 0, sobreOsEnviados);
            const auto indice = static_cast<std::size_t>(resposta.toULongLong(&numero));
            if (!numero || indice >= daNuvem.size())
                throw db::unexpectedReply(sobreOsEnviados,
                                          QStringLiteral("veio \"%1\"").arg(QString::fromUtf8(resposta)));
            naNuvem.push_back(daNuvem[indice]);
        }

        QStringList colunas;
        for (const QString& coluna : announcements::colunasDeIdentidade())
            colunas << db::quoted(coluna);
        const std::vector<db::Row> jaEnviados = linhasDe(
            local_.query(QStringLiteral("SELECT %1 FROM cadcomunicado WHERE `Enviado` = 'S' AND (%2)")
                             .arg(colunas.join(QStringLiteral(", ")),
                                  announcements::condicaoDeIdentidade(doLocal, local_.escaper()))));

        const std::vector<bool> presentes = announcements::jaNaNuvem(lote, naNuvem, jaEnviados);
        std::vector<std::size_t> aMarcar;
        for (std::size_t i = 0; i < numeros.size(); ++i) {
            if (presentes[i])
                aMarcar.push_back(numeros[i]);
        }
        marcar(aMarcar);
        return presentes;
    }

    void marcar(const std::vector<std::size_t>& numeros)
    {
        vez_.confirmar();
        qryEu.setInRows(numeros, QStringLiteral("Enviado"), QStringLiteral("S"));
        for (std::size_t numero : numeros)
            marcados_[numero - 1] = true;
        enviados_ += numeros.size();
    }

    // The rows as about to go on the cloud's current session.
    std::vector<ComunicadoEmVoo> naSessaoAtual(std::vector<ComunicadoEmVoo> lote)
    {
        const db::SessionIdentity sessao = nuvem_.schema().session();
        for (ComunicadoEmVoo& comunicado : lote)
            comunicado.sessao = sessao;
        return lote;
    }

    void enviarLote(const std::vector<std::size_t>& numeros, const std::vector<db::Row>& linhas,
                    const std::vector<ComunicadoEmVoo>& lote)
    {
        vez_.confirmar();
        tblComunicadoNuvem.open(); // again after a dropped connection closed it
        // The session that carries the statement goes into the record, so
        // that after a lost reply the question waits until it is gone.
        const std::vector<ComunicadoEmVoo> emVoo = naSessaoAtual(lote);
        loteEmVoo_.gravar(emVoo);
        try {
            tblComunicadoNuvem.appendRows(linhas);
        } catch (const db::Error& error) {
            // Refused with the line up: the statement left nothing behind.
            // The line gone: the cloud may have stored it all before.
            // Refused for no row of its own (a right the user lacks, a
            // server that takes no writes): every row would be, and the run
            // stops with the cloud's error.
            if (nuvem_.connected() && !db::aboutOneRow(error)) {
                loteEmVoo_.apagar();
                throw;
            }
            std::vector<bool> presentes(numeros.size(), false);
            if (!db::refused(nuvem_, error))
                presentes = conferir(numeros, emVoo);
            loteEmVoo_.apagar();
            // The rest one by one, so that the rows before a refused one go
            // and it and those after it stay pending.
            std::vector<std::size_t> restantes;
            std::vector<ComunicadoEmVoo> restantesEmVoo;
            for (std::size_t i = 0; i < numeros.size(); ++i) {
                if (!presentes[i]) {
                    restantes.push_back(numeros[i]);
                    restantesEmVoo.push_back(lote[i]);
                }
            }
            enviarUmAUm(restantes, restantesEmVoo);
            return;
        }
        marcar(numeros);
        loteEmVoo_.apagar();
    }

    void enviarUmAUm(const std::vector<std::size_t>& numeros, const std::vector<ComunicadoEmVoo>& lote)
    {
        for (std::size_t i = 0; i < numeros.size(); ++i) {
            enviarUm(numeros[i], lote[i]);
            andamento_.posicao(static_cast<int>(numeros[i]));
            andamento_.eventos();
        }
    }

    // One row the old way: its cloud row stored, then marked as sent.
    void enviarUm(std::size_t numero, const ComunicadoEmVoo& comunicado)
    {
        vez_.confirmar();
        qryEu.setRecNo(numero);
        tblComunicadoNuvem.open();
        const std::vector<ComunicadoEmVoo> emVoo = naSessaoAtual({comunicado});
        loteEmVoo_.gravar(emVoo);
        try {
            tblComunicadoNuvem.insert();
            const QStringList& colunas = announcements::colunasCopiadas();
            for (std::size_t i = 0; i < origem_.size(); ++i)
                tblComunicadoNuvem.fieldByName(colunas[static_cast<qsizetype>(i)]).setAsString(origem_[i].asString());
            tblComunicadoNuvem.post();
        } catch (const db::Error&) {
            tblComunicadoNuvem.cancel();
            const std::exception_ptr falha = std::current_exception();
            if (nuvem_.connected()) {
                loteEmVoo_.apagar(); // refused: not stored
                throw;
            }
            const bool presente = conferir({numero}, emVoo).front();
            loteEmVoo_.apagar();
            if (!presente)
                std::rethrow_exception(falha);
            return;
        }
        vez_.confirmar();
        qryEu.edit();
        qryEu.fieldByName(QStringLiteral("Enviado")).setAsString(QStringLiteral("S"));
        qryEu.post();
        marcados_[numero - 1] = true;
        ++enviados_;
        loteEmVoo_.apagar();
    }

    db::Connection& local_;
    db::Connection& nuvem_;
    jobs::Andamento& andamento_;
    jobs::Vez& vez_;
    db::Query qryEu{QStringLiteral("qryEu"), local_};
    db::Query tblComunicadoNuvem{QStringLiteral("tblComunicadoNuvem"), nuvem_};
    announcements::LoteEmVoo loteEmVoo_;
    QString arquivoAntigo_;
    std::size_t total_ = 0;
    std::size_t enviados_ = 0;
    std::vector<db::Field> origem_;
    std::vector<std::size_t> destino_;
    std::vector<std::size_t> identidadeLocal_; // in qryEu
    std::vector<std::size_t> identidadeNuvem_; // in the cloud's row
    std::vector<bool> marcados_; // by row number, from 1
};

Envio::Envio(db::Connection& local, db::Connection& nuvem, QString arquivoAntigo, jobs::Andamento& andamento,
             jobs::Vez& vez)
    : rodada_(std::make_unique<Rodada>(local, nuvem, std::move(arquivoAntigo), andamento, vez))
{
}

Envio::~Envio() = default;

void Envio::executar()
{
    rodada_->executar();
}

std::size_t Envio::pendentes() const
{
    return rodada_->pendentes();
}

std::size_t Envio::enviados() const
{
    return rodada_->enviados();
}

} // namespace announcements
