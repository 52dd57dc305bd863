// Every control stands where the window's layout puts it, at its size.

#include "TestPrinting.h"
#include "WindowFixture.h"

#include "announcements/SelecaoAlunos.h"
#include "app/Gauge.h"
#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

namespace {

using support::WindowFixture;

// A control by its name, its place within its parent and, where the layout
// fixes it, its size (0 by 0: only the place counts, as for labels sized to
// their text).
struct Place {
    // The object name that the test looks the control up by, and what a failing case prints.
    const char* name;
    QRect geometry;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Place. Without it a failing case would print the raw bytes of the struct.
void PrintTo(const Place& c, std::ostream* out)
{
    *out << c.name;
}

class Layout : public testing::TestWithParam<Place>, public WindowFixture {};

// Opens a window for the case at hand, shows all its pages once and then compares a single control
// with its row of the table. A wrong place therefore fails under that control's name and leaves
// the other cases alone.
TEST_P(Layout, EachControlHasItsPlaceAndSize)
{
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    w.show();
    // Each page lays itself out when it is first shown.
    const QStringList pages = j.abas();
    // Going from the last page down to the first leaves the first one current, as four pages are
    // visited as 3, 2, 1, 0. The counter takes the signed type of size(), which the test against
    // zero needs in order to end.
    for (auto page = pages.size() - 1; page >= 0; --page) {
        j.escolherAba(pages[page]);
        // Showing a page only posts its layout requests; they have to be delivered here, before
        // the next page takes its place.
        QCoreApplication::processEvents();
    }
    const QWidget* control = &j.controle(GetParam().name);
    ASSERT_NE(control, nullptr);
    const QRect& expected = GetParam().geometry;
    // Both sides are relative to the control's parent, not to the window.
    EXPECT_EQ(control->pos(), expected.topLeft());
    // QSize::isEmpty() is true when either side is zero or less, so a row has to give both width
    // and height for its size to be compared. Label2 with 0 by 0 is checked for its place alone,
    // Panel1 with 680 by 41 for both.
    if (!expected.size().isEmpty()) {
        EXPECT_EQ(control->size(), expected.size());
    }
}

// The heights hang together: Panel1's 41 and PageControl1's 428 make 469, where Panel2 starts.
// Within a page of 400, Panel3 and DBGrid1 make 41 + 359, Panel4 and DBGrid2 193 + 207, and Memo2
// runs from 112 for 288. Across Panel4, Panel5 starts at 288 and its 384 reach the page's 672.
// Changing one number means changing its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Window, Layout,
    testing::Values(Place{"Panel1", QRect(0, 0, 680, 41)}, Place{"Label2", QRect(9, 2, 0, 0)},
                    Place{"SpinEdit1", QRect(9, 16, 92, 22)}, Place{"CheckBox2", QRect(163, 8, 161, 17)},
                    Place{"Label15", QRect(163, 25, 0, 0)}, Place{"Label7", QRect(432, 0, 0, 0)},
                    Place{"Label8", QRect(432, 12, 0, 0)}, Place{"Label9", QRect(432, 25, 0, 0)},
                    Place{"Panel2", QRect(0, 469, 680, 21)}, Place{"Gauge1", QRect(0, 0, 680, 21)},
                    Place{"PageControl1", QRect(0, 41, 680, 428)}, Place{"TabSheet1", QRect(0, 0, 672, 400)},
                    Place{"TabSheet2", QRect(0, 0, 672, 400)}, Place{"TabSheet3", QRect(0, 0, 672, 400)},
                    Place{"Panel3", QRect(0, 0, 672, 41)}, Place{"Button1", QRect(1, 10, 75, 25)},
                    Place{"Label1", QRect(82, 2, 0, 0)}, Place{"Edit1", QRect(82, 16, 257, 21)},
                    Place{"btnAplicarTelefones", QRect(345, 16, 320, 21)}, Place{"DBGrid1", QRect(0, 41, 672, 359)},
                    Place{"Panel4", QRect(0, 0, 672, 193)}, Place{"Label3", QRect(5, 0, 0, 0)},
                    Place{"DBLookupComboBox1", QRect(5, 14, 276, 21)}, Place{"Label4", QRect(5, 39, 0, 0)},
                    Place{"Edit2", QRect(5, 54, 276, 21)}, Place{"Label6", QRect(5, 76, 0, 0)},
                    Place{"Label11", QRect(5, 98, 0, 0)}, Place{"ComboBox1", QRect(5, 112, 172, 21)},
                    Place{"Label10", QRect(184, 98, 0, 0)}, Place{"DateTimePicker1", QRect(184, 112, 97, 21)},
                    Place{"btnEnviarMensagens", QRect(5, 139, 276, 25)}, Place{"Gauge2", QRect(5, 166, 276, 23)},
                    Place{"Panel5", QRect(288, 0, 384, 193)}, Place{"DBGrid2", QRect(0, 193, 672, 207)},
                    Place{"btnEnviarNotas", QRect(0, 3, 217, 25)}, Place{"CheckBox1", QRect(505, 0, 165, 17)},
                    Place{"Label12", QRect(0, 35, 0, 0)}, Place{"Label13", QRect(0, 54, 0, 0)},
                    Place{"Label14", QRect(0, 73, 0, 0)}, Place{"Label16", QRect(0, 99, 672, 13)},
                    Place{"Memo2", QRect(0, 112, 672, 288)}),
    support::CaseName());

// Panel5's column: the caption at the top, the button 25 high across the
// bottom, the memo between them.
TEST(LayoutOfTheMessage, TheButtonIsAcrossTheBottomAndTheMemoFillsTheMiddle)
{
    // A plain TEST has no fixture class to inherit from, so the fixture is a local here; it is
    // declared first so that it outlives the window reference and the helper taken from it.
    WindowFixture fixture;
    TfrmCadAparelho& w = fixture.open();
    support::Janela j = fixture.janela();
    w.show();
    j.escolherAba(QStringLiteral("COMUNICADOS"));
    QCoreApplication::processEvents();
    const QWidget& button = j.controle("Button4");
    const QWidget& memo = j.controle("Memo1");
    // 193 and 384 are Panel5's height and width in the table above, so the button's top is
    // expected at 168.
    EXPECT_EQ(button.geometry(), QRect(0, 193 - 25, 384, 25));
    EXPECT_EQ(j.controle("Label5").y(), 0);
    EXPECT_EQ(memo.x(), 0);
    EXPECT_EQ(memo.width(), 384);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one is added to
    // get the first row below it. The memo has to end at 167 for the button to start at 168 with
    // neither gap nor overlap.
    EXPECT_EQ(memo.geometry().bottom() + 1, button.y());
}

} // namespace

namespace {

class Grids : public testing::Test, public support::WindowFixture {};

// Moves the current row first from the grid and then from the record set, and checks after each
// move that the other side and the row mark have followed.
TEST_F(Grids, TheRowIndicatorMarksTheCurrentRowAndTheStudentGridSelectsCells)
{
    dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values"
                             " ('351', '1', 'ANA'), ('352', '2', 'BIA'), ('353', '3', 'CAIO')"));
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    const app::QueryTableModel& modelo = j.modeloDosAparelhos();
    QTableView& grade = j.gradeDosAparelhos();
    w.Button1Click();
    // Collects all rows whose vertical header shows something rather than the first one found, so
    // a mark left behind on the old row fails the comparison as surely as a missing one.
    const auto marked = [&modelo] {
        QList<int> rows;
        for (int row = 0; row < modelo.rowCount(); ++row) {
            if (!modelo.headerData(row, Qt::Vertical, Qt::DisplayRole).toString().isEmpty())
                rows << row;
        }
        return rows;
    };
    EXPECT_EQ(marked(), QList<int>{0});
    // Model rows count from 0 and record numbers from 1, so choosing row 2 in the grid has to put
    // the list on record 3.
    grade.setCurrentIndex(modelo.index(2, 1));
    EXPECT_EQ(j.listaDeAparelhos().recNo(), 3u);
    EXPECT_EQ(marked(), QList<int>{2});
    // The opposite direction: record 2 has to move both the mark and the grid's current index to
    // row 1.
    j.listaDeAparelhos().setRecNo(2);
    EXPECT_EQ(marked(), QList<int>{1});
    EXPECT_EQ(grade.currentIndex().row(), 1);

    EXPECT_EQ(grade.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(j.gradeDosAlunos().selectionBehavior(), QAbstractItemView::SelectItems);
}

} // namespace

namespace {

// Whether each text the window shows fits the room its control gives it,
// measured with the font the control actually draws with and the room the
// style leaves beside its indicator, frame or margins.
class TextRoom : public testing::Test, public support::WindowFixture {
protected:
    // Texts that don't fit are gathered here instead of failing on the spot, so a single run names
    // them all. The test passes when the list stays empty.
    QStringList misfits;

    // Compares the width of the text on one line with the room in pixels; a text exactly as wide
    // as its room fits. The font family goes into the message because the same text can fit in one
    // font and not in another.
    void fits(const QWidget* control, const QString& text, int room)
    {
        if (text.isEmpty())
            return;
        const int needed = QFontMetrics(control->font()).horizontalAdvance(text);
        if (needed > room) {
            misfits << QStringLiteral("%1 \"%2\": %3 px in %4 (%5)")
                           .arg(QString::fromLatin1(control->metaObject()->className()), text)
                           .arg(needed)
                           .arg(room)
                           .arg(QFontInfo(control->font()).family());
        }
    }

    // The height is that of the font, not of the letters in the text, so it stands for one line
    // whatever the text says.
    void fitsHeight(const QWidget* control, const QString& text, int room)
    {
        const int needed = QFontMetrics(control->font()).height();
        if (!text.isEmpty() && needed > room)
            misfits << QStringLiteral("%1 \"%2\": %3 px high in %4")
                           .arg(QString::fromLatin1(control->metaObject()->className()), text)
                           .arg(needed)
                           .arg(room);
    }

    // initFrom() fills in what all widgets share, such as the rectangle, state, font metrics and
    // direction. Fields special to a kind of control, like a button's text or a combo's editable
    // flag, are left for the caller to set before asking the style. The option type can't be
    // deduced from the argument and has to be named in the call.
    template <typename Option>
    Option optionOf(const QWidget* control)
    {
        Option option;
        option.initFrom(control);
        return option;
    }

    // Picks the way to measure by the control's class, the first cast that succeeds deciding. A
    // widget of another class adds nothing to misfits.
    void measure(const QWidget* control)
    {
        const QStyle* style = control->style();
        if (const auto* text = qobject_cast<const QLabel*>(control)) {
            // A label that wraps its words may be narrower than its text, so the width of a single
            // line says nothing about it.
            if (!text->wordWrap()) {
                fits(text, text->text(), text->contentsRect().width());
                fitsHeight(text, text->text(), text->contentsRect().height());
            }
        } else if (const auto* check = qobject_cast<const QCheckBox*>(control)) {
            auto option = optionOf<QStyleOptionButton>(check);
            option.text = check->text();
            // The style's rectangle leaves out the indicator; cutting it to the control's own
            // rectangle keeps a style from granting room past the edge, where nothing is drawn.
            const QRect room =
                style->subElementRect(QStyle::SE_CheckBoxContents, &option, check).intersected(check->rect());
            fits(check, check->text(), room.width());
            fitsHeight(check, check->text(), room.height());
        } else if (const auto* push = qobject_cast<const QPushButton*>(control)) {
            auto option = optionOf<QStyleOptionButton>(push);
            option.text = push->text();
            const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            // The ampersand marks the shortcut letter and is not drawn, so counting it would ask
            // for too much room. remove() changes the string in place, hence the copy.
            fits(push, QString(push->text()).remove(QLatin1Char('&')), room.width());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
            auto option = optionOf<QStyleOptionComboBox>(combo);
            option.editable = combo->isEditable();
            const int room =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            // Any item may come to be the one shown, so all are measured and not just the current
            // one.
            for (int item = 0; item < combo->count(); ++item)
                fits(combo, combo->itemText(item), room);
        } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) {
            // Casting to the abstract base catches date editors as well as number boxes. text()
            // includes any prefix and suffix, as drawn.
            auto option = optionOf<QStyleOptionSpinBox>(spin);
            option.frame = spin->hasFrame();
            const int room =
                style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin).width();
            fits(spin, spin->text(), room);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
            // This metric is the whole horizontal padding of a tab, both sides together, so it is
            // subtracted once; the header margin below is for one side and is doubled.
            const int margins = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int tab = 0; tab < tabs->count(); ++tab)
                fits(tabs, tabs->tabText(tab), tabs->tabRect(tab).width() - margins);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(control)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                return;
            const int margins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int section = 0; section < header->count(); ++section) {
                // A hidden section has size 0, so its title would be reported as a misfit though
                // nobody sees it.
                if (header->isSectionHidden(section))
                    continue;
                const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
                fits(header, title, header->sectionSize(section) - margins);
            }
        }
    }
};

TEST_F(TextRoom, EveryTextFitsItsPlace)
{
    // Qt's offscreen platform on Windows has no font database at all; there
    // the window runs on the windows platform, with the system's Tahoma.
    // Anywhere else a platform without fonts is a broken set-up, not a reason
    // to measure nothing.
#ifdef Q_OS_WIN
    if (QFontDatabase::families().isEmpty() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "Qt's offscreen platform on Windows has no font database; the windows platform has";
#endif
    ASSERT_FALSE(QFontDatabase::families().isEmpty())
        << "the platform " << qPrintable(QGuiApplication::platformName()) << " knows no fonts";
    dbs.cloud(QStringLiteral("insert into cadaparelho (imei, tel, responsavel) values"
                             " ('351111111111111', '(11) 98888-7777', 'MARIA APARECIDA DOS SANTOS')"));
    TfrmCadAparelho& w = open();
    support::Janela j = janela();
    w.show();
    w.Button1Click();
    const QStringList pages = j.abas();
    for (auto page = pages.size() - 1; page >= 0; --page) {
        j.escolherAba(pages[page]);
        QCoreApplication::processEvents();
    }
    // The labels that handlers fill, with texts as long as they get.
    j.controle<QLabel>("Label6").setText(announcements::textoQuantidade(99999));
    j.acertarContagem(QStringLiteral("00:59:59"));

    // The search goes down through all levels and also finds the widgets Qt makes for itself,
    // which is how the tab bar and the grids' headers get measured.
    for (const QWidget* control : w.findChildren<QWidget*>())
        measure(control);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
    // QFontInfo tells the font really in use, where QFont tells the one asked for. A substitute
    // font would make the widths above say little about the real window.
    EXPECT_EQ(QFontInfo(j.controle("CheckBox1").font()).family(), QStringLiteral("Tahoma"));
}

} // namespace
