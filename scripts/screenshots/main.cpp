// Pictures of the window's three tabs for the README, taken on Qt's
// offscreen platform against whatever databases peraluz.ini names (the demo
// school, when run by scripts/screenshots).
//
//   peraluz-screenshots OUTPUT_FOLDER

#include "app/Dialogs.h"
#include "app/Settings.h"
#include "app/UCadAparelho.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "uso: peraluz-screenshots PASTA\n";
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    app::ConsoleDialogs dialogs;
    TfrmCadAparelho::Environment environment;
    environment.settings = app::Settings::load(QCoreApplication::applicationDirPath());
    environment.dialogs = &dialogs;
    environment.exePath = QCoreApplication::applicationDirPath() + QStringLiteral("/peraluz");
    TfrmCadAparelho window(environment);
    if (window.terminated())
        return 1;
    // The device list as a search with an empty text shows it.
    window.guarded([&] { window.qryLista.open(); });
    window.show();

    const QStringList names{QStringLiteral("cadastros"), QStringLiteral("comunicados"), QStringLiteral("enviar-notas")};
    for (int tab = 0; tab < window.PageControl1->count(); ++tab) {
        window.PageControl1->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QString file = output.filePath(QStringLiteral("tela-%1.png").arg(names.value(tab)));
        if (!window.grab().save(file)) {
            QTextStream(stderr) << "não foi possível gravar " << file << '\n';
            return 1;
        }
    }
    return 0;
}
