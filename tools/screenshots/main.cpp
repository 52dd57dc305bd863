// The README's pictures of the window, taken against whatever databases
// peraluz.ini names (the demo school, when run by scripts/demo --screenshots):
// the four tabs after a device search, a student selection, a grade
// publication and the choice of an announcement some guardians read, and a
// question box. On a real X server when the caller gives
// one (scripts/demo starts Xvfb for it), else on Qt's offscreen platform.
//
//   peraluz-screenshots OUTPUT_FOLDER

#include "app/Fonts.h"
#include "app/ModelosDoQuadro.h"
#include "app/UCadAparelho.h"
#include "program/Dialogs.h"
#include "program/Settings.h"
#include "program/Translations.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

#include <exception>

namespace {

bool save(QWidget& widget, const QDir& output, const QString& name)
{
    const QString file = output.filePath(QStringLiteral("tela-%1.png").arg(name));
    if (widget.grab().save(file))
        return true;
    QTextStream(stderr) << "não foi possível gravar " << file << '\n';
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    program::usePortuguese(application);
    app::provideTahoma();
    if (argc != 2) {
        QTextStream(stderr) << "uso: peraluz-screenshots PASTA\n";
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    program::ConsoleDialogs dialogs;
    TfrmCadAparelho::Environment environment;
    try {
        environment.settings = program::Settings::load(QCoreApplication::applicationDirPath());
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    environment.dialogs = &dialogs;
    environment.exePath = QCoreApplication::applicationDirPath() + QStringLiteral("/peraluz");
    environment.pause = [](int) {};
    TfrmCadAparelho window(environment);
    if (window.terminated())
        return 1;
    window.show();

    // What the operator would have done: a search, a student selection and
    // a publication, so that every tab shows what it is for.
    window.Edit1->setText(QStringLiteral("MA"));
    window.guarded([&] { window.Button1Click(); });
    window.Edit2->setText(QStringLiteral("MA"));
    window.guarded([&] { window.EnviarNotas(); });

    const QStringList names{QStringLiteral("cadastros"), QStringLiteral("comunicados"), QStringLiteral("enviar-notas"),
                            QStringLiteral("leituras")};
    for (int tab = 0; tab < window.PageControl1->count(); ++tab) {
        window.PageControl1->setCurrentIndex(tab);
        // The second newest announcement: some of its guardians read it.
        if (window.PageControl1->currentWidget() == window.TabSheet4 && window.DataSource4->rowCount() > 1)
            window.DBGrid3->setCurrentIndex(window.DataSource4->index(1, 0));
        QCoreApplication::processEvents();
        if (!save(window, output, names.value(tab)))
            return 1;
    }

    // A question as the boxes ask it: Portuguese buttons, the window's title.
    window.PageControl1->setCurrentIndex(1);
    QMessageBox question(QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("Enviar mensagem agora?"),
                         QMessageBox::Yes | QMessageBox::No, &window);
    question.show();
    QCoreApplication::processEvents();
    return save(question, output, QStringLiteral("pergunta")) ? 0 : 1;
}
