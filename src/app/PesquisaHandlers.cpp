// The device list of the "CADASTROS" tab: search and delete.

#include "app/UCadAparelho.h"
#include "devices/Aparelhos.h"
#include "program/Dialogs.h"

#include <QLineEdit>

// Closes the list and opens it again with a query built from the text in Edit1.
void TfrmCadAparelho::Button1Click()
{
    qryLista.close();
    qryLista.clearSql();
    qryLista.setSql(devices::sqlPesquisa(ConexaoRemota.escape(Edit1->text())));
    qryLista.open();
}

void TfrmCadAparelho::DBGrid1CtrlDelete()
{
    // Held while the question is open, so that the hourly run cannot read
    // the list again under it.
    const Job job(*this);
    if (!qryLista.active() || qryLista.recordCount() == 0)
        return;
    // Remembered by code, not by position, because the list may move while the question is open.
    const std::optional<QString> escolhido = aparelhoEscolhido();
    if (!environment_.dialogs->confirm(QStringLiteral("Delete record?")))
        return;
    voltarAoAparelho(escolhido);
    qryLista.remove();
}

// Empty when the list is closed or has no rows; voltarAoAparelho() then does nothing.
std::optional<QString> TfrmCadAparelho::aparelhoEscolhido()
{
    if (!qryLista.active() || qryLista.recordCount() == 0)
        return std::nullopt;
    return qryLista.fieldByName(QStringLiteral("codaparelho")).asString();
}

// Puts the list back on the remembered device. If it is gone, the operator is warned and
// SilentAbort is thrown, so the caller never reaches the step that would act on another row.
void TfrmCadAparelho::voltarAoAparelho(const std::optional<QString>& codigo)
{
    if (!codigo)
        return;
    if (qryLista.active()) {
        const std::size_t chave = qryLista.indexOf(QStringLiteral("codaparelho"));
        for (std::size_t row = 0; row < qryLista.recordCount(); ++row) {
            if (qryLista.text(row, chave) == *codigo) {
                // Records count from 1, so row 4 is record 5; nothing moves if the list is already
                // there.
                if (qryLista.recNo() != row + 1)
                    qryLista.setRecNo(row + 1);
                return;
            }
        }
    }
    environment_.dialogs->warn(QStringLiteral("O aparelho escolhido não está mais na lista: nada foi feito."));
    throw SilentAbort{};
}
