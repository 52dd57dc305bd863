// Writing an announcement for the guardians of the listed students, and
// uploading every pending announcement to the cloud.

#include "announcements/Comunicados.h"
#include "app/Dialogs.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "db/Conversion.h"
#include "db/Error.h"
#include "text/Normalizacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <vector>

namespace {

announcements::Envio envioEscolhido(const QComboBox* combo)
{
    switch (combo->findText(combo->currentText(), Qt::MatchExactly)) {
    case 0:
        return announcements::Envio::Imediato;
    case 1:
        return announcements::Envio::Programado;
    default:
        return announcements::Envio::Nenhum;
    }
}

} // namespace

void TfrmCadAparelho::ComboBox1Change()
{
    switch (envioEscolhido(ComboBox1)) {
    case announcements::Envio::Imediato:
        DateTimePicker1->setEnabled(false);
        break;
    case announcements::Envio::Programado:
        DateTimePicker1->setEnabled(true);
        break;
    case announcements::Envio::Nenhum:
        break;
    }
}

void TfrmCadAparelho::Button4Click()
{
    if (environment_.dialogs->ask(QStringLiteral("Limpar Mensagem?")))
        Memo1->clear();
}

void TfrmCadAparelho::btnEnviarMensagensClick()
{
    const Job job(*this);
    if (Memo1->toPlainText().isEmpty()) {
        environment_.dialogs->warn(QStringLiteral("Não há mensagem a ser enviada"));
        throw SilentAbort{};
    }
    const announcements::Envio envio = envioEscolhido(ComboBox1);
    const QDate dataProgramada = DateTimePicker1->date();
    const QString recusa = announcements::recusaDoEnvio(envio, dataProgramada, QDate::currentDate());
    if (!recusa.isEmpty())
        throw OperatorWarning(recusa);
    if (!environment_.dialogs->ask(QStringLiteral("Enviar mensagem agora?")))
        return;

    qryEmpresa.open();
    const QString cnpj = text::SoNumeros(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());
    const QString comunicado = announcements::textoComunicado(Memo1->toPlainText());

    // The students listed when the operator confirmed: whatever the window
    // does with the student list meanwhile, they are the ones who get it.
    struct Aluno {
        QString codcli;
        std::array<QString, 3> imeis;
    };
    static const std::array<QString, 3> colunasDosSlots{QStringLiteral("IMEIPai"), QStringLiteral("IMEIMae"),
                                                        QStringLiteral("IMEIResponsavel")};
    // A student list whose last opening failed is no list: this raises.
    const db::Field codcli = qryAlunos.fieldByName(QStringLiteral("codcli"));
    std::vector<Aluno> alunos;
    for (qryAlunos.first(); !qryAlunos.eof(); qryAlunos.next()) {
        Aluno aluno{codcli.asString(), {}};
        for (std::size_t i = 0; i < colunasDosSlots.size(); ++i)
            aluno.imeis[i] = qryAlunos.fieldByName(colunasDosSlots[i]).asString();
        alunos.push_back(aluno);
    }

    Gauge2->setMinValue(0);
    Gauge2->setMaxValue(static_cast<int>(alunos.size()));
    for (std::size_t numero = 0; numero < alunos.size(); ++numero) {
        const Aluno& aluno = alunos[numero];
        for (const QString& imei : aluno.imeis) {
            if (!announcements::slotPreenchido(imei))
                continue;
            tblComunicado.open();
            tblComunicado.insert();
            const QDateTime agora = QDateTime::currentDateTime();
            tblComunicado.fieldByName(QStringLiteral("Comunicado")).setAsString(comunicado);
            tblComunicado.fieldByName(QStringLiteral("dtComunicado")).setAsDateTime(QDateTime(agora.date(), QTime(0, 0)));
            tblComunicado.fieldByName(QStringLiteral("HrComunicado")).setAsDateTime(agora);
            tblComunicado.fieldByName(QStringLiteral("Ativo")).setAsString(QStringLiteral("S"));
            tblComunicado.fieldByName(QStringLiteral("CodCli")).setAsString(aluno.codcli);
            tblComunicado.fieldByName(QStringLiteral("IMEI")).setAsString(imei);
            tblComunicado.fieldByName(QStringLiteral("cnpj")).setAsString(cnpj);
            if (envio == announcements::Envio::Imediato)
                tblComunicado.fieldByName(QStringLiteral("EnvioImediato")).setAsString(QStringLiteral("S"));
            else
                tblComunicado.fieldByName(QStringLiteral("DtParaEnvio")).setAsDateTime(QDateTime(dataProgramada, QTime(0, 0)));
            tblComunicado.post();
            tblComunicado.close();
        }
        Gauge2->setProgress(static_cast<int>(numero + 1));
        ProcessMessages();
    }
    EnviarMensagens();
}

void TfrmCadAparelho::EnviarMensagens()
{
    qryEu.close();
    qryEu.setSql(announcements::sqlPendentes());
    qryEu.open();
    const std::size_t total = qryEu.recordCount();
    Gauge2->setMinValue(0);
    Gauge2->setMaxValue(static_cast<int>(total));
    if (total == 0)
        return; // the cloud is not touched

    tblComunicadoNuvem.open();
    const QStringList& colunas = announcements::colunasCopiadas();
    std::vector<db::Field> origem;
    std::vector<std::size_t> destino;
    for (const QString& coluna : colunas) {
        origem.push_back(qryEu.fieldByName(coluna));
        destino.push_back(tblComunicadoNuvem.indexOf(coluna));
    }
    const auto& colunasNuvem = tblComunicadoNuvem.columns();

    // One row the old way: its cloud row stored, then marked as sent.
    const auto enviarUm = [&] {
        tblComunicadoNuvem.open(); // again after a dropped connection closed it
        tblComunicadoNuvem.insert();
        for (std::size_t i = 0; i < origem.size(); ++i)
            tblComunicadoNuvem.fieldByName(colunas[static_cast<qsizetype>(i)]).setAsString(origem[i].asString());
        tblComunicadoNuvem.post();
        qryEu.edit();
        qryEu.fieldByName(QStringLiteral("Enviado")).setAsString(QStringLiteral("S"));
        qryEu.post();
    };

    // Many rows to a statement, within what the cloud server takes; each row
    // is marked as sent only once the statement holding it has been stored.
    const std::uint64_t budget = std::min<std::uint64_t>(ConexaoRemota.maxAllowedPacket() / 2, 4u << 20);
    constexpr std::size_t maxRows = 500;
    qryEu.first();
    std::size_t feitos = 0;
    while (feitos < total) {
        std::vector<db::Row> linhas;
        std::vector<std::size_t> numeros;
        std::uint64_t tamanho = 0;
        while (feitos + linhas.size() < total && linhas.size() < maxRows && tamanho < budget) {
            qryEu.setRecNo(feitos + linhas.size() + 1);
            db::Row linha(colunasNuvem.size());
            for (std::size_t i = 0; i < origem.size(); ++i) {
                linha[destino[i]] = db::conversion::fromText(colunasNuvem[destino[i]].kind, origem[i].asString());
                tamanho += linha[destino[i]] ? static_cast<std::uint64_t>(linha[destino[i]]->size()) + 16 : 16;
            }
            linhas.push_back(std::move(linha));
            numeros.push_back(qryEu.recNo());
        }
        try {
            tblComunicadoNuvem.open();
            tblComunicadoNuvem.appendRows(linhas);
        } catch (const db::Error&) {
            // Row by row, so that the rows before the refused one are sent
            // and it and those after it stay pending.
            for (std::size_t numero : numeros) {
                qryEu.setRecNo(numero);
                enviarUm();
                Gauge2->setProgress(static_cast<int>(numero));
                ProcessMessages();
            }
            feitos += numeros.size();
            continue;
        }
        qryEu.setInRows(numeros, QStringLiteral("Enviado"), QStringLiteral("S"));
        feitos += numeros.size();
        Gauge2->setProgress(static_cast<int>(feitos));
        ProcessMessages();
    }
    qryEu.setRecNo(total);
    qryEu.next();
}
