/*
 * Builds a read-only dialog from a student's picture: partesDoRetrato splits it into texts, and
 * parte turns each into a label of the dialog. The labels go into one column in a fixed order,
 * above a single close button. Nothing is read again once the dialog is built.
 */
#include "app/DialogoDoAluno.h"

#include "program/RetratoDoAluno.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

DialogoDoAluno::DialogoDoAluno(const program::RetratoDoAluno& retrato, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogoDoAluno"));
    setWindowTitle(QStringLiteral("Retrato do aluno %1").arg(retrato.codcli));
    // Closing destroys the dialog, so it has to be created with new, and a pointer kept to it
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* coluna = new QVBoxLayout(this);
    const program::PartesDoRetrato partes = program::partesDoRetrato(retrato);
    motivoDoAluno = parte("motivoDoAluno", retrato.motivo);
    QFont negrito = motivoDoAluno->font();
    negrito.setBold(true);
    motivoDoAluno->setFont(negrito);
    dadosDoAluno = parte("dadosDoAluno", partes.aluno);
    telefonesDoAluno = parte("telefonesDoAluno", partes.telefones);
    // The phones and IMEIs line up in columns of equal letters.
    telefonesDoAluno->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    notasDoAluno = parte("notasDoAluno", partes.notas);
    comunicadosDoAluno = parte("comunicadosDoAluno", partes.comunicados);
    for (QLabel* rotulo : {motivoDoAluno, dadosDoAluno, telefonesDoAluno, notasDoAluno, comunicadosDoAluno})
        coluna->addWidget(rotulo);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("FECHAR"));
    botoes->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("fecharDialogoDoAluno"));
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    coluna->addWidget(botoes);
    setMinimumWidth(640);
}

// An empty text still gets its label, but hidden, so the column leaves no room for it and the
// members are never null once the constructor ends.
QLabel* DialogoDoAluno::parte(const char* nome, const QString& texto)
{
    auto* rotulo = new QLabel(texto, this);
    rotulo->setObjectName(QString::fromLatin1(nome));
    // QLabel would otherwise guess the format and render text that looks like HTML.
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rotulo->setWordWrap(true);
    rotulo->setVisible(!texto.isEmpty());
    return rotulo;
}

} // namespace app
