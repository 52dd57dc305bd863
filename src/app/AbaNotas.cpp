/*
 * Builds the grades tab and turns a publication's progress into text on it. A click on the button
 * only emits enviarPedido; the publishing itself is done by whoever listens. Progress comes back
 * through the MostradorDeAndamento overrides, which fill three labels and append refused
 * statements to Memo2.
 */
#include "app/AbaNotas.h"

#include "app/PecasDaJanela.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace app {

AbaNotas::AbaNotas(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    resize(672, 400);
    btnEnviarNotas = botao(this, QStringLiteral("ENVIAR NOTAS PARA A NUVEM"), 0, 3, 217, 25);
    btnEnviarNotas->setObjectName(QStringLiteral("btnEnviarNotas"));
    CheckBox1 = caixaDeMarcar(this, QStringLiteral("Encerrar o sistema ao terminar"), 505, 0, 165, 17);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label12 = rotuloDaJanela(this, QString(), 0, 35);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label13 = rotuloDaJanela(this, QString(), 0, 54);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label14 = rotuloDaJanela(this, QString(), 0, 73);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label16 = rotuloDaJanela(this, QStringLiteral("ERROS"), 0, 99, Rotulo::Titulo);
    Label16->setObjectName(QStringLiteral("Label16"));
    Label16->setGeometry(0, 99, 672, 13);
    Label16->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Memo2 = memo(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(0, 112, 672, 288);
    connect(btnEnviarNotas, &QPushButton::clicked, this, &AbaNotas::enviarPedido);
}

bool AbaNotas::encerrarAoTerminar() const
{
    return CheckBox1->isChecked();
}

void AbaNotas::limparRotulos()
{
    Label12->clear();
    Label13->clear();
    Label14->clear();
}

void AbaNotas::setLivre(bool livre)
{
    btnEnviarNotas->setEnabled(livre);
}

// Both gauge calls are pure virtual in MostradorDeAndamento, so they need a body here for the tab
// to be created at all.
void AbaNotas::inicio(int) {}

void AbaNotas::posicao(int) {}

void AbaNotas::rotulos(const QStringList& linhas)
{
    int linha = 0;
    // value() gives an empty string past the end of the list: with two lines, Label14 is blanked
    // instead of keeping the previous grade's text. Lines after the third are ignored.
    for (QLabel* label : {Label12, Label13, Label14})
        label->setText(linhas.value(linha++));
}

void AbaNotas::recusada(const QStringList& comando)
{
    // The trailing line break and the two paragraphs of one space set each refused statement apart
    // from the next.
    Memo2->appendPlainText(comando.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    Memo2->appendPlainText(QStringLiteral(" "));
    Memo2->appendPlainText(QStringLiteral(" "));
}

} // namespace app
