// The picture of one student, as the operator opens it from the student
// list of "COMUNICADOS".

#include "Janela.h"

#include "app/QueryTableModel.h"
#include "app/UCadAparelho.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <stdexcept>

namespace support {

namespace {

// Opens, reads and closes the picture through the window's own controls. The functions share no
// stored pointer: each looks the dialog up again by objectName among the window's descendants, or
// gets null. Reading therefore has to follow opening and throws without a dialog, while closing
// with none open does nothing.
QDialog* dialogoDoAluno(TfrmCadAparelho& formulario)
{
    return formulario.findChild<QDialog*>(QStringLiteral("DialogoDoAluno"));
}

} // namespace

void Janela::verRetratoDoAluno(const QString& codcli, bool duploClique)
{
    escolherAba(QStringLiteral("COMUNICADOS"));
    db::Query& lista = alunos();
    const std::size_t coluna = lista.indexOf(QStringLiteral("codcli"));
    for (std::size_t linha = 0; linha < lista.recordCount(); ++linha) {
        // The row number in the query doubles as the row in the grid's model, so both must keep
        // the same order. Only students currently listed can be found, and the first match ends
        // the search.
        if (lista.text(linha, coluna) != codcli)
            continue;
        QTableView& grade = gradeDosAlunos();
        const QModelIndex onde = grade.model()->index(static_cast<int>(linha), 0);
        // Triggering the menu entry passes no row, so the current row has to be set first.
        grade.setCurrentIndex(onde);
        if (duploClique) {
            // What the view says of a double click on the row; the window is
            // not on a screen to click.
            emit grade.doubleClicked(onde);
        } else {
            controle<QAction>("verRetratoDoAluno").trigger();
        }
        QApplication::processEvents();
        return;
    }
    throw std::logic_error("the student list has no student " + codcli.toStdString());
}

bool Janela::retratoAberto() const
{
    const QDialog* dialogo = dialogoDoAluno(formulario_);
    // A dialog that still exists but is hidden counts as closed.
    return dialogo && dialogo->isVisible();
}

QStringList Janela::retratoDoAluno() const
{
    QDialog* dialogo = dialogoDoAluno(formulario_);
    if (!dialogo)
        throw std::logic_error("no student's picture is open");
    QStringList partes;
    for (const char* nome :
         {"motivoDoAluno", "dadosDoAluno", "telefonesDoAluno", "notasDoAluno", "comunicadosDoAluno"}) {
        const QLabel* rotulo = dialogo->findChild<QLabel*>(QString::fromLatin1(nome));
        if (!rotulo)
            throw std::logic_error(std::string("the student's picture has no ") + nome);
        // text() returns the label's source string, which is sure to be what the operator sees
        // only under PlainText; Qt's default AutoText is refused too.
        if (rotulo->textFormat() != Qt::PlainText)
            throw std::logic_error(std::string("the student's picture shows ") + nome + " as markup");
        partes << rotulo->text();
    }
    return partes;
}

void Janela::fecharRetrato()
{
    if (QDialog* dialogo = dialogoDoAluno(formulario_)) {
        dialogo->findChild<QPushButton*>(QStringLiteral("fecharDialogoDoAluno"))->click();
        // processEvents() does not carry out deferred deletions, hence the explicit send after it.
        // Without that, a later lookup could still find the closed dialog, and retratoDoAluno()
        // would read it, since it does not check visibility.
        QApplication::processEvents();
        // WA_DeleteOnClose deletes it later.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace support
