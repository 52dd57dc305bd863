// The device list of the "CADASTROS" tab: search and delete.

#include "app/Dialogs.h"
#include "app/UCadAparelho.h"
#include "devices/Aparelhos.h"

#include <QLineEdit>

// AplicarTelefones also calls this, after clearing Edit1, to reload the list it reads.
void TfrmCadAparelho::Button1Click()
{
    qryLista.close();
    qryLista.clearSql();
    qryLista.setSql(devices::sqlPesquisa(ConexaoRemota.escape(Edit1->text())));
    qryLista.open();
}

void TfrmCadAparelho::DBGrid1CtrlDelete()
{
    // Checked before asking, so the question appears only when there is a row to delete.
    if (!qryLista.active() || qryLista.recordCount() == 0)
        return;
    if (environment_.dialogs->confirm(QStringLiteral("Delete record?")))
        qryLista.remove();
}
