// The boxes the school sees speak Portuguese, Qt's own buttons included.

#include "program/Translations.h"
#include "app/QtDialogs.h"
#include "program/Dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace {

// The buttons of the box the call shows, without their mnemonics; the box
// is then closed with its escape button.
QStringList buttonsOf(const std::function<void()>& showBox)
{
    QStringList texts;
    // The box blocks showBox() until it is closed, so the work is queued beforehand and runs
    // inside the box's own event loop.
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up, the list stays empty and the caller's comparison fails.
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            texts << button->text().remove(QLatin1Char('&'));
        // The order of the buttons depends on the platform, so they are sorted; expected lists
        // must be in that order too, "Cancelar" before "OK".
        texts.sort();
        // Something must be clicked, or showBox() would never return. A box without an escape
        // button is closed with its first one.
        if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->buttons().first()->click();
    });
    showBox();
    return texts;
}

TEST(Portuguese, QuestionsAnswerSimOrNaoAndTheRestAreOkOrCancelar)
{
    // Stops here when the translations are absent, since each comparison below would then fail for
    // that one reason.
    ASSERT_TRUE(program::usePortuguese(*qApp)) << "Qt's pt_BR translations were not found";
    app::QtDialogs dialogs;
    dialogs.setApplicationTitle(QStringLiteral("Peraluz"));
    EXPECT_EQ(buttonsOf([&] { dialogs.ask(QStringLiteral("Enviar mensagem agora?")); }),
              (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
    EXPECT_EQ(buttonsOf([&] { dialogs.confirm(QStringLiteral("Delete record?")); }),
              (QStringList{QStringLiteral("Cancelar"), QStringLiteral("OK")}));
    EXPECT_EQ(buttonsOf([&] { dialogs.inform(QStringLiteral("Processo concluído com sucesso")); }),
              QStringList{QStringLiteral("OK")});
    EXPECT_EQ(buttonsOf([&] { dialogs.warn(QStringLiteral("Não há mensagem a ser enviada")); }),
              QStringList{QStringLiteral("OK")});
}

// What a box shows comes mostly from a server: text that looks like HTML is
// shown as it is, never as a link to click.
TEST(Boxes, ShowAServersTextAsPlainText)
{
    // The tags are ones that Qt's automatic detection would take for rich text, so a box left at
    // its default format fails.
    const QString text = QStringLiteral("Erro <a href=\"http://exemplo.invalid/\">clique aqui</a><br><b>já</b>");
    app::QtDialogs dialogs;
    // The lambdas hold text and dialogs by reference; both must outlive the loop. A new kind of
    // box needs an entry here to be covered.
    const std::vector<std::pair<const char*, std::function<void()>>> boxes{
        {"ask", [&] { dialogs.ask(text); }},
        {"confirm", [&] { dialogs.confirm(text); }},
        {"inform", [&] { dialogs.inform(text); }},
        {"warn", [&] { dialogs.warn(text); }},
        {"error", [&] { dialogs.error(QStringLiteral("Peraluz"), text); }},
    };
    for (const auto& [name, showBox] : boxes) {
        // Starts with the value that must not come out, so a box that is never found fails the
        // check.
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            format = box->textFormat();
            shown = box->text();
            // The answer is not used, so any button will do to end the box.
            box->buttons().first()->click();
        });
        showBox();
        EXPECT_EQ(format, Qt::PlainText) << name;
        EXPECT_EQ(shown, text) << name;
    }
}

TEST(Portuguese, TheCalendarNamesMonthsAndDaysInPortuguese)
{
    ASSERT_TRUE(program::usePortuguese(*qApp));
    QDateEdit picker(QDate(2019, 3, 29));
    picker.setCalendarPopup(true);
    // Qt gives a calendar only when the popup is switched on, hence the call before this.
    ASSERT_NE(picker.calendarWidget(), nullptr);
    EXPECT_EQ(picker.calendarWidget()->locale().monthName(3), QStringLiteral("março"));
    // Qt counts days from Monday as 1, so 5 is Friday. Short names may carry a capital or a final
    // dot, as in "Sex.", so only the first three letters are compared, in lower case.
    EXPECT_EQ(picker.calendarWidget()->locale().dayName(5, QLocale::ShortFormat).toLower().left(3),
              QStringLiteral("sex"));
}

} // namespace
