// What happens when the window is created and when it closes.

#include "app/UCadAparelho.h"
#include "db/Error.h"
#include "program/Dialogs.h"
#include "text/RegionalFormats.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// The executable's modification time as the file system keeps it on the
// school's machines: local time, to the even second.
QDateTime buildStamp(const QString& exePath)
{
    QDateTime stamp = QFileInfo(exePath).lastModified();
    const QTime time = stamp.time();
    stamp.setTime(QTime(time.hour(), time.minute(), time.second() - time.second() % 2));
    return stamp;
}

} // namespace

void TfrmCadAparelho::FormCreate()
{
    guarded([this] {
        const text::RegionalFormats& formats = text::RegionalFormats::current();
        const QDateTime stamp = buildStamp(environment_.exePath);
        setWindowTitle(QStringLiteral("PERALUZ | ATUALIZADO EM ") + formats.formatDate(stamp.date())
                       + QStringLiteral(" - ") + formats.formatTime(stamp.time()));

        ConexaoLocal.disconnect();
        Label12->clear();
        Label13->clear();
        Label14->clear();

        QString failure;
        if (!program::connectLocal(ConexaoLocal, environment_, &failure)) {
            environment_.dialogs->warn(program::localConnectionFailed(failure));
            terminated_ = true;
            return;
        }

        SpinEdit1->setValue(QDate::currentDate().toString(QStringLiteral("yyyy")).toInt());
        Memo1->clear();

        program::addAnnouncementColumns(qryEu);
        program::prepareProgramTables(ConexaoLocal, *environment_.dialogs);
        jobs::prepararHistorico(ConexaoLocal);
        lerUltimaExecucao();

        qryEmpresa.open();
        Label8->setText(qryEmpresa.fieldByName(QStringLiteral("fantasia")).asString());
        Label9->setText(qryEmpresa.fieldByName(QStringLiteral("cnpj")).asString());

        PageControl1->setCurrentWidget(TabSheet1);

        qryTurmas.close();
        qryTurmas.clearSql();
        qryTurmas.addSql(QStringLiteral("select  codturmas, turma from cadturmas"));
        qryTurmas.addSql(QStringLiteral("where codperiodoletivo=") + SpinEdit1->text());
        qryTurmas.addSql(QStringLiteral("union"));
        qryTurmas.addSql(QStringLiteral("select 0 codturmas, ' << TODAS >> ' turma"));
        qryTurmas.addSql(QStringLiteral("order by turma "));
        try {
            qryTurmas.open();
            selectClass(0);
            Edit2Change();
        } catch (const std::exception&) {
            environment_.dialogs->warn(QStringLiteral("Ocorreu algum problema com a tabela de turmas"));
        }
    });
}

void TfrmCadAparelho::FormClose()
{
    ConexaoRemota.disconnect();
    ConexaoLocal.disconnect();
}

void TfrmCadAparelho::selectClass(qint64 key)
{
    int row = -1;
    for (qryTurmas.first(); !qryTurmas.eof(); qryTurmas.next()) {
        if (qryTurmas.fieldByName(QStringLiteral("codturmas")).asInteger() == key) {
            row = static_cast<int>(qryTurmas.recNo()) - 1;
            break;
        }
    }
    const QSignalBlocker quiet(DBLookupComboBox1);
    DBLookupComboBox1->setCurrentIndex(row);
}
