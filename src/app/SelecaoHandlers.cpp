// The "COMUNICADOS" tab's student list, rebuilt as the operator types a name
// or picks a class.

#include "announcements/SelecaoAlunos.h"
#include "app/UCadAparelho.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

void TfrmCadAparelho::Edit2Change()
{
    // A dropped connection closed the class list with every other query;
    // it is read again, every class chosen, once the server answers.
    if (!qryTurmas.active())
        qryTurmas.open();
    qryAlunos.close();
    qryAlunos.clearSql();
    const qint64 codturma = qryTurmas.fieldByName(QStringLiteral("codturmas")).asInteger();
    qryAlunos.setSql(announcements::sqlSelecaoAlunos(SpinEdit1->text(), ConexaoLocal.escape(Edit2->text()), codturma));
    qryAlunos.open();
}

void TfrmCadAparelho::DBLookupComboBox1CloseUp()
{
    Edit2Change();
}

void TfrmCadAparelho::qryAlunosAfterOpen()
{
    Label6->setText(announcements::textoQuantidade(static_cast<qint64>(qryAlunos.recordCount())));
}
