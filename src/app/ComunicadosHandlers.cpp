// The "COMUNICADOS" tab: writing an announcement for the guardians of the
// listed students, and uploading every pending one.

#include "announcements/Comunicados.h"
#include "announcements/Envio.h"
#include "announcements/Leituras.h"
#include "app/AndamentoDaJanela.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "db/Conversion.h"
#include "db/Error.h"
#include "program/Dialogs.h"
#include "text/Normalizacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <vector>

namespace {

announcements::ModoDeEnvio envioEscolhido(const QComboBox* combo)
{
    switch (combo->findText(combo->currentText(), Qt::MatchExactly)) {
    case 0:
        return announcements::ModoDeEnvio::Imediato;
    case 1:
        return announcements::ModoDeEnvio::Programado;
    default:
        return announcements::ModoDeEnvio::Nenhum;
    }
}

// The memo's lines as typed, joined by line feeds. toPlainText() would turn
// no-break spaces into blanks and line separators into line breaks.
QString linhasDoMemo(const QPlainTextEdit* memo)
{
    QStringList linhas;
    for (QTextBlock bloco = memo->document()->begin(); bloco.isValid(); bloco = bloco.next())
        linhas << bloco.text();
    return linhas.join(QLatin1Char('\n'));
}

} // namespace

void TfrmCadAparelho::ComboBox1Change()
{
    switch (envioEscolhido(ComboBox1)) {
    case announcements::ModoDeEnvio::Imediato:
        DateTimePicker1->setEnabled(false);
        break;
    case announcements::ModoDeEnvio::Programado:
        DateTimePicker1->setEnabled(true);
        break;
    case announcements::ModoDeEnvio::Nenhum:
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
    if (Memo1->document()->isEmpty()) {
        environment_.dialogs->warn(QStringLiteral("Não há mensagem a ser enviada"));
        throw SilentAbort{};
    }
    const announcements::ModoDeEnvio envio = envioEscolhido(ComboBox1);
    const QDate dataProgramada = DateTimePicker1->date();
    const QString recusa = announcements::recusaDoEnvio(envio, dataProgramada, QDate::currentDate());
    if (!recusa.isEmpty())
        throw OperatorWarning(recusa);
    if (!environment_.dialogs->ask(QStringLiteral("Enviar mensagem agora?")))
        return;
    // Before anything is queued: while another run holds the school, the
    // operator is told and nothing is stored.
    const Vez vez(*this, QStringLiteral("envio de comunicados"));

    qryEmpresa.open();
    const QString cnpj = text::SoNumeros(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());
    const QString comunicado = announcements::textoComunicado(linhasDoMemo(Memo1));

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
            tblComunicado.fieldByName(QStringLiteral("dtComunicado"))
                .setAsDateTime(QDateTime(agora.date(), QTime(0, 0)));
            tblComunicado.fieldByName(QStringLiteral("HrComunicado")).setAsDateTime(agora);
            tblComunicado.fieldByName(QStringLiteral("Ativo")).setAsString(QStringLiteral("S"));
            tblComunicado.fieldByName(QStringLiteral("CodCli")).setAsString(aluno.codcli);
            tblComunicado.fieldByName(QStringLiteral("IMEI")).setAsString(imei);
            tblComunicado.fieldByName(QStringLiteral("cnpj")).setAsString(cnpj);
            if (envio == announcements::ModoDeEnvio::Imediato)
                tblComunicado.fieldByName(QStringLiteral("EnvioImediato")).setAsString(QStringLiteral("S"));
            else
                tblComunicado.fieldByName(QStringLiteral("DtParaEnvio"))
                    .setAsDateTime(QDateTime(dataProgramada, QTime(0, 0)));
            tblComunicado.post();
            tblComunicado.close();
        }
        Gauge2->setProgress(static_cast<int>(numero + 1));
        ProcessMessages();
    }
    EnviarMensagens();
}

QString TfrmCadAparelho::registroEmVoo() const
{
    return announcements::registroEmVoo(environment_.dataFolder);
}

void TfrmCadAparelho::EnviarMensagens()
{
    comunicadosPendentes_ = 0;
    Vez vez(*this, QStringLiteral("envio de comunicados"));
    execucao()->etapa(jobs::Etapa::Comunicados);
    app::AndamentoDaJanela andamento(*this, Gauge2);
    announcements::Envio envio(ConexaoLocal, ConexaoRemota, registroEmVoo(), andamento, vez.daEscola());
    try {
        envio.executar();
    } catch (...) {
        comunicadosPendentes_ = envio.pendentes();
        execucao()->comunicados(envio.enviados());
        throw;
    }
    comunicadosPendentes_ = envio.pendentes();
    execucao()->comunicados(envio.enviados());
    // The read dates since the last run. What keeps them from coming is no
    // failure of the upload: they come with a later run.
    const announcements::ResultadoDasLeituras leituras = announcements::trazerLeituras(ConexaoLocal, ConexaoRemota,
                                                                                       andamento, vez.daEscola());
    falhaDasLeituras_ = leituras.falha;
    AtualizarLeituras();
}
