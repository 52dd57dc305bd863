// Uploading every pending announcement to the cloud, each exactly once.

#include "announcements/Comunicados.h"
#include "announcements/EmVoo.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "db/Conversion.h"
#include "db/Error.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

QString TfrmCadAparelho::registroEmVoo() const
{
    const QString pasta = environment_.dataFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        : environment_.dataFolder;
    return QDir(pasta).filePath(QStringLiteral("comunicados-em-voo.json"));
}

namespace {

using announcements::ComunicadoEmVoo;

std::vector<db::Row> linhasDe(const db::ResultSet& resultado)
{
    std::vector<db::Row> linhas;
    for (std::size_t r = 0; r < resultado.rowCount(); ++r) {
        db::Row linha;
        for (std::size_t c = 0; c < resultado.columns().size(); ++c) {
            const auto valor = resultado.value(r, c);
            linha.push_back(valor ? db::Cell(valor->toByteArray()) : db::Cell());
        }
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

// One run of the upload over the pending rows that qryEu holds.
//
// Rows go many to a statement where the cloud's table keeps nothing of a
// statement it refuses, one by one elsewhere. Before a statement goes, its
// rows are written to the record of rows in flight; once they are marked as
// sent, the record goes. After a fault that may have left them in the cloud
// unmarked (the reply lost, the marking failed), the cloud is asked which of
// them it holds, and those are marked without being sent again.
class Envio {
public:
    explicit Envio(TfrmCadAparelho& janela)
        : w_(janela)
        , registro_(janela.registroEmVoo())
    {
    }

    void executar()
    {
        w_.qryEu.close();
        w_.qryEu.setSql(announcements::sqlPendentes());
        w_.qryEu.open();
        total_ = w_.qryEu.recordCount();
        w_.Gauge2->setMinValue(0);
        w_.Gauge2->setMaxValue(static_cast<int>(total_));
        const std::vector<ComunicadoEmVoo> emVoo = registro_.ler();
        if (total_ == 0) {
            // Rows recorded in flight are no longer pending: marked, or no
            // longer due. The cloud is not touched.
            registro_.apagar();
            return;
        }

        prepararColunas();
        marcados_.assign(total_, false);
        if (!emVoo.empty())
            retomar(emVoo);

        const bool emLotes = w_.ConexaoRemota.transactional(w_.ConexaoRemota.settings().database,
                                                            QStringLiteral("cadcomunicado"));
        const std::uint64_t limite = std::min<std::uint64_t>(w_.ConexaoRemota.maxAllowedPacket() / 2, 4u << 20);
        constexpr std::size_t maximoDeLinhas = 500;
        std::size_t proximo = 1;
        while (proximo <= total_) {
            std::vector<std::size_t> numeros;
            std::vector<db::Row> linhas;
            std::vector<ComunicadoEmVoo> lote;
            std::uint64_t tamanho = 0;
            std::exception_ptr falha;
            while (proximo <= total_ && numeros.size() < maximoDeLinhas && tamanho < limite) {
                if (marcados_[proximo - 1]) {
                    ++proximo;
                    continue;
                }
                // A value the cloud's column cannot take stops the run at its
                // row: the rows before it still go, it and those after it wait.
                try {
                    linhas.push_back(linhaDaNuvem(proximo, tamanho));
                } catch (const db::Error&) {
                    falha = std::current_exception();
                    break;
                }
                lote.push_back(emVooDe(proximo, linhas.back()));
                numeros.push_back(proximo++);
            }
            if (emLotes && numeros.size() > 1)
                enviarLote(numeros, linhas, lote);
            else
                enviarUmAUm(numeros, lote);
            w_.Gauge2->setProgress(static_cast<int>(proximo - 1));
            w_.ProcessMessages();
            if (falha)
                std::rethrow_exception(falha);
        }
        w_.qryEu.setRecNo(total_);
        w_.qryEu.next();
    }

private:
    void prepararColunas()
    {
        w_.tblComunicadoNuvem.open();
        const QStringList& copiadas = announcements::colunasCopiadas();
        for (const QString& coluna : copiadas) {
            origem_.push_back(w_.qryEu.fieldByName(coluna));
            destino_.push_back(w_.tblComunicadoNuvem.indexOf(coluna));
        }
        for (const QString& coluna : announcements::colunasDeIdentidade()) {
            identidadeLocal_.push_back(w_.qryEu.indexOf(coluna));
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
        w_.qryEu.setRecNo(numero);
        const auto& colunas = w_.tblComunicadoNuvem.columns();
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
            identidade.push_back(w_.qryEu.value(numero - 1, coluna));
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
        registro_.apagar();
    }

    // Asks the cloud which of these rows it holds and marks those as sent.
    std::vector<bool> conferir(const std::vector<std::size_t>& numeros, const std::vector<ComunicadoEmVoo>& lote)
    {
        std::vector<db::Row> daNuvem;
        std::vector<db::Row> doLocal;
        for (const ComunicadoEmVoo& comunicado : lote) {
            daNuvem.push_back(comunicado.nuvem);
            doLocal.push_back(comunicado.local);
        }
        QStringList colunas;
        for (const QString& coluna : announcements::colunasDeIdentidade())
            colunas << QLatin1Char('`') + coluna + QLatin1Char('`');
        const QString selecao = QStringLiteral("SELECT %1 FROM cadcomunicado WHERE ").arg(colunas.join(QStringLiteral(", ")));
        const auto escapeNuvem = [this](const QString& texto) { return w_.ConexaoRemota.escape(texto); };
        const auto escapeLocal = [this](const QString& texto) { return w_.ConexaoLocal.escape(texto); };
        const std::vector<db::Row> naNuvem = linhasDe(
            w_.ConexaoRemota.query(selecao + announcements::condicaoDeIdentidade(daNuvem, escapeNuvem)));
        const std::vector<db::Row> jaEnviados = linhasDe(w_.ConexaoLocal.query(
            selecao + QStringLiteral("`Enviado` = 'S' AND (%1)").arg(announcements::condicaoDeIdentidade(doLocal, escapeLocal))));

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
        w_.qryEu.setInRows(numeros, QStringLiteral("Enviado"), QStringLiteral("S"));
        for (std::size_t numero : numeros)
            marcados_[numero - 1] = true;
    }

    void enviarLote(const std::vector<std::size_t>& numeros, const std::vector<db::Row>& linhas,
                    const std::vector<ComunicadoEmVoo>& lote)
    {
        registro_.gravar(lote);
        try {
            w_.tblComunicadoNuvem.open(); // again after a dropped connection closed it
            w_.tblComunicadoNuvem.appendRows(linhas);
        } catch (const db::Error&) {
            // Refused with the line up: the statement left nothing behind.
            // The line gone: the cloud may have stored it all before.
            std::vector<bool> presentes(numeros.size(), false);
            if (!w_.ConexaoRemota.connected())
                presentes = conferir(numeros, lote);
            registro_.apagar();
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
        registro_.apagar();
    }

    void enviarUmAUm(const std::vector<std::size_t>& numeros, const std::vector<ComunicadoEmVoo>& lote)
    {
        for (std::size_t i = 0; i < numeros.size(); ++i) {
            enviarUm(numeros[i], lote[i]);
            w_.Gauge2->setProgress(static_cast<int>(numeros[i]));
            w_.ProcessMessages();
        }
    }

    // One row the old way: its cloud row stored, then marked as sent.
    void enviarUm(std::size_t numero, const ComunicadoEmVoo& comunicado)
    {
        registro_.gravar({comunicado});
        w_.qryEu.setRecNo(numero);
        try {
            w_.tblComunicadoNuvem.open();
            w_.tblComunicadoNuvem.insert();
            const QStringList& colunas = announcements::colunasCopiadas();
            for (std::size_t i = 0; i < origem_.size(); ++i)
                w_.tblComunicadoNuvem.fieldByName(colunas[static_cast<qsizetype>(i)]).setAsString(origem_[i].asString());
            w_.tblComunicadoNuvem.post();
        } catch (const db::Error&) {
            w_.tblComunicadoNuvem.cancel();
            const std::exception_ptr falha = std::current_exception();
            if (w_.ConexaoRemota.connected()) {
                registro_.apagar(); // refused: not stored
                throw;
            }
            const bool presente = conferir({numero}, {comunicado}).front();
            registro_.apagar();
            if (!presente)
                std::rethrow_exception(falha);
            return;
        }
        w_.qryEu.edit();
        w_.qryEu.fieldByName(QStringLiteral("Enviado")).setAsString(QStringLiteral("S"));
        w_.qryEu.post();
        marcados_[numero - 1] = true;
        registro_.apagar();
    }

    TfrmCadAparelho& w_;
    announcements::RegistroEmVoo registro_;
    std::size_t total_ = 0;
    std::vector<db::Field> origem_;
    std::vector<std::size_t> destino_;
    std::vector<std::size_t> identidadeLocal_; // in qryEu
    std::vector<std::size_t> identidadeNuvem_; // in the cloud's row
    std::vector<bool> marcados_;               // by row number, from 1
};

} // namespace

void TfrmCadAparelho::EnviarMensagens()
{
    Envio(*this).executar();
}
