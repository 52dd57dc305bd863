// Text that the window reads from the servers, which other accounts than
// the operator's can write, is shown as the characters it has: a label or a
// tool tip never takes it for markup (an image there would make Windows open
// the network path it names, and hand over the user's login).

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "app/PecasDaJanela.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTableView>

namespace {

using support::Aparencia;
using support::WindowFixture;

// Markup that would load an image from another machine.
const QString marca = QStringLiteral("<img src=\"\\\\host\\x\">");

// Where the window shows a server's text.
enum class Onde { Rotulo, DicaDoRotulo, DicaDaGrade };

struct ShownCase {
    const char* name;
    // Statements in the school's database once the window has started
    // (its tables are there), "%1" the markup as a literal; the window then
    // starts again.
    const char* local;
    // A trigger of the school's, if any.
    const char* trigger;
    // Announcements sent to the cloud, read there ("%1" the markup), and
    // the read dates brought back, on the "LEITURAS" tab.
    const char* cloud;
    const char* control;
    Onde onde;
};

void PrintTo(const ShownCase& c, std::ostream* out)
{
    *out << c.name;
}

// A statement with the markup in place of "%1", where it has one.
QString comMarca(const char* statement, const QString& literal)
{
    const QString text = QString::fromUtf8(statement);
    return text.contains(QLatin1String("%1")) ? text.arg(literal) : text;
}

class TextoDoServidor : public testing::TestWithParam<ShownCase>, public WindowFixture {};

TEST_P(TextoDoServidor, IsShownAsItsCharacters)
{
    const ShownCase& c = GetParam();
    open();
    const QString literal = dbs.admin().literal(marca);
    dbs.local(comMarca(c.local, literal));
    if (*c.trigger)
        dbs.localStatement(comMarca(c.trigger, literal));
    window.reset();
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    w.show();
    j.escolherAba(QStringLiteral("LEITURAS"));
    QCoreApplication::processEvents();
    if (*c.cloud) {
        w.EnviarMensagens();
        dbs.cloud(comMarca(c.cloud, literal));
        w.EnviarMensagens();
    }

    Aparencia aparencia;
    switch (c.onde) {
    case Onde::Rotulo: {
        const QLabel& rotulo = j.controle<QLabel>(c.control);
        EXPECT_EQ(rotulo.textFormat(), Qt::PlainText);
        aparencia = support::rotuloComoAparece(rotulo);
        break;
    }
    case Onde::DicaDoRotulo:
        aparencia = support::dicaComoAparece(j.controle<QLabel>(c.control).toolTip());
        break;
    case Onde::DicaDaGrade: {
        const QAbstractItemModel* modelo = j.controle<QTableView>(c.control).model();
        ASSERT_GT(modelo->rowCount(), 0);
        aparencia = support::dicaComoAparece(modelo->index(0, 0).data(Qt::ToolTipRole).toString());
        break;
    }
    }
    EXPECT_TRUE(aparencia.texto.contains(marca)) << aparencia.texto.toStdString();
    EXPECT_FALSE(aparencia.imagem);
}

const char* const execucao =
    "insert into peraluz_execucoes (inicio, fim, maquina, usuario, origem, sessao, etapa, resultado) values"
    " (now(), now(), %1, 'maria', %1, 1, 'notas', 'concluida')";
const char* const comunicado =
    "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', '12.345.678/0001-95');"
    "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj, Enviado,"
    " envioImediato) values (%1, current_date, '07:00:00', 'S', 1, '111', '12345678000195', 'N', 'S')";
const char* const recusaDaLeitura = "create trigger recusa before update on cadcomunicado for each row begin"
                                    " if new.DtLido is not null then signal sqlstate '45000' set message_text = %1;"
                                    " end if; end";
const char* const leitura = "update cadcomunicado set DtLido = current_date, HrLido = '07:30:00'";

INSTANTIATE_TEST_SUITE_P(
    Fields, TextoDoServidor,
    testing::Values(
        ShownCase{"machineOfTheLastRunInTheHeadersTip", execucao, "", "", "ultimaExecucao", Onde::DicaDoRotulo},
        ShownCase{"schoolsNameInTheHeader", "insert into cadempresa (fantasia, cnpj) values (%1, '12.345.678/0001-95')",
                  "", "", "Label8", Onde::Rotulo},
        ShownCase{"schoolsCnpjInTheHeader", "insert into cadempresa (fantasia, cnpj) values ('ESCOLA', %1)", "", "",
                  "Label9", Onde::Rotulo},
        ShownCase{"announcementInTheReadingsGridsTip", comunicado, "", "", "gradeDosComunicados", Onde::DicaDaGrade},
        ShownCase{"readDateRefusalInTheReadingsWarning", comunicado, recusaDaLeitura, leitura, "falhaDasLeituras",
                  Onde::Rotulo},
        ShownCase{"readDateRefusalInTheReadingsWarningsTip", comunicado, recusaDaLeitura, leitura, "falhaDasLeituras",
                  Onde::DicaDoRotulo}),
    support::CaseName());

// A tool tip of a text shows that text, character for character.
class DicaDoTexto : public testing::TestWithParam<const char*> {};

TEST_P(DicaDoTexto, ShowsTheTextAsItIs)
{
    const QString texto = QString::fromUtf8(GetParam());
    const Aparencia aparencia = support::dicaComoAparece(app::dicaDoTexto(texto));
    EXPECT_EQ(aparencia.texto, texto);
    EXPECT_FALSE(aparencia.imagem);
}

INSTANTIATE_TEST_SUITE_P(Texts, DicaDoTexto,
                         testing::Values("<img src=\"\\\\host\\x\">", "<b>negrito</b> &amp; &lt;",
                                         "dois  espaços e   três", "uma linha\noutra\n\n  recuada",
                                         "<!DOCTYPE html><p>isto</p>", "", "só texto"));

} // namespace
