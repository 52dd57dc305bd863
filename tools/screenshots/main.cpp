// The pictures of the window in docs/, taken against whatever databases
// peraluz.ini names (the demo school, when run by scripts/demo --screenshots):
// the four tabs after a device search, a student selection, a grade
// publication and the choice of an announcement some guardians read, a
// question box, and one student's picture, in its dialog and as
// peraluz --aluno prints it. On a real X server when the caller gives
// one (scripts/demo starts Xvfb for it), else on Qt's offscreen platform.
//
// The publication runs before the window opens, on connections of its own,
// as a run without a window does; the window then shows what it left: the
// header its run, the "ENVIAR NOTAS" tab its last grade and its gauge. The
// window is reached through its controls' names, as an operator reaches it
// through what the screens show.
//
//   peraluz-screenshots OUTPUT_FOLDER

#include "app/Fonts.h"
#include "app/Gauge.h"
#include "app/UCadAparelho.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "grades/Publicacao.h"
#include "jobs/Andamento.h"
#include "jobs/Historico.h"
#include "jobs/Trava.h"
#include "program/Dialogs.h"
#include "program/Environment.h"
#include "program/RetratoDoAluno.h"
#include "program/Settings.h"
#include "program/Translations.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

bool save(QWidget& widget, const QDir& output, const QString& name)
{
    const QString file = output.filePath(QStringLiteral("tela-%1.png").arg(name));
    if (widget.grab().save(file))
        return true;
    QTextStream(stderr) << "não foi possível gravar " << file << '\n';
    return false;
}

// A control of the window, by its objectName.
template <class T>
T& controle(QWidget& janela, const char* nome)
{
    T* achado = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!achado)
        throw std::logic_error(std::string("a janela não tem o controle ") + nome);
    return *achado;
}

// What the publication showed as it ran, for the window to show afterwards
// where its own publication shows it.
class AndamentoGuardado : public jobs::Andamento {
public:
    void inicio(int total) override
    {
        iniciada_ = true;
        total_ = total;
    }
    void posicao(int posicao) override { posicao_ = posicao; }
    void rotulos(const QStringList& linhas) override { rotulos_ = linhas; }
    void recusada(const QStringList& comando) override
    {
        recusadas_ << comando.join(QLatin1Char('\n')) + QLatin1Char('\n') << QStringLiteral(" ") << QStringLiteral(" ");
    }
    void eventos() override { QCoreApplication::processEvents(); }

    // Into the status bar's gauge and the "ENVIAR NOTAS" tab.
    void mostrarNa(QWidget& janela) const
    {
        if (iniciada_) {
            auto& gauge = controle<TGauge>(janela, "Gauge1");
            gauge.setMinValue(0);
            gauge.setMaxValue(total_);
            gauge.setProgress(posicao_);
        }
        const char* const nomes[] = {"Label12", "Label13", "Label14"};
        for (int i = 0; i < 3; ++i)
            controle<QLabel>(janela, nomes[i]).setText(rotulos_.value(i));
        for (const QString& linha : recusadas_)
            controle<QPlainTextEdit>(janela, "Memo2").appendPlainText(linha);
    }

private:
    bool iniciada_ = false;
    int total_ = 0;
    int posicao_ = 0;
    QStringList rotulos_;
    QStringList recusadas_;
};

// The school year's grades into the cloud, as the window's button publishes
// them: the window's start-up steps first, then the school's lock and the
// run's record around the publication. A failure is told on standard error,
// and the pictures are taken all the same.
void publicarNotas(const program::Environment& environment, program::Dialogs& dialogs, AndamentoGuardado& andamento)
{
    try {
        db::Connection local(QStringLiteral("ConexaoLocal"));
        db::Connection nuvem(QStringLiteral("ConexaoRemota"));
        program::configureConnections(local, nuvem, environment);
        QString failure;
        if (!program::connectLocal(local, environment, &failure)) {
            QTextStream(stderr) << program::localConnectionFailed(failure) << '\n';
            return;
        }
        db::Query qryEu(QStringLiteral("qryEu"), local);
        program::addAnnouncementColumns(qryEu);
        program::prepareProgramTables(local, dialogs);
        jobs::prepararHistorico(local);
        const QString tarefa = QStringLiteral("publicação das notas");
        jobs::TravaDaEscola trava(local.settings(), tarefa, std::chrono::seconds(0));
        jobs::Execucao execucao(trava, tarefa);
        execucao.etapa(jobs::Etapa::Notas);
        grades::Publicacao publicacao(local, nuvem, andamento, trava);
        publicacao.executar(QDate::currentDate().toString(QStringLiteral("yyyy")));
        const std::size_t recusadas = publicacao.resultado().recusadas.size();
        execucao.notas(publicacao.resultado().extraidas - recusadas, recusadas);
        execucao.concluida();
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
    }
}

// The picture of the first student of the list whose guardians' app shows
// nothing of the student: the dialog, opened from the list as the office
// opens it, and the same picture on a terminal.
bool retratar(TfrmCadAparelho& window, const program::Environment& environment, const QDir& output)
{
    db::Connection local(QStringLiteral("ConexaoLocal"));
    db::Connection nuvem(QStringLiteral("ConexaoRemota"));
    program::configureConnections(local, nuvem, environment);
    QString falha;
    if (!program::connectLocal(local, environment, &falha)) {
        QTextStream(stderr) << program::localConnectionFailed(falha) << '\n';
        return false;
    }
    QTableView& alunos = controle<QTableView>(window, "DBGrid2");
    const QString ano = QDate::currentDate().toString(QStringLiteral("yyyy"));
    int coluna = 0;
    for (int i = 0; i < alunos.model()->columnCount(); ++i) {
        if (alunos.model()
                ->headerData(i, Qt::Horizontal)
                .toString()
                .compare(QStringLiteral("codcli"), Qt::CaseInsensitive)
            == 0)
            coluna = i;
    }
    for (int linha = 0; linha < alunos.model()->rowCount(); ++linha) {
        const QString codcli = alunos.model()->index(linha, coluna).data().toString();
        const program::RetratoDoAluno retrato = program::retratoDoAluno(local, nuvem, codcli, ano);
        if (retrato.motivo.startsWith(QStringLiteral("Tudo certo")) && linha + 1 < alunos.model()->rowCount())
            continue;
        alunos.setCurrentIndex(alunos.model()->index(linha, 0));
        controle<QAction>(window, "verRetratoDoAluno").trigger();
        QCoreApplication::processEvents();
        auto& dialogo = controle<QDialog>(window, "DialogoDoAluno");
        dialogo.adjustSize();
        QCoreApplication::processEvents();
        if (!save(dialogo, output, QStringLiteral("retrato-do-aluno")))
            return false;
        dialogo.close();

        QPlainTextEdit console;
        console.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        console.setStyleSheet(QStringLiteral("background: #1e1e1e; color: #e0e0e0;"));
        console.setPlainText(QStringLiteral("$ peraluz --aluno %1\n").arg(codcli) + program::textoDoRetrato(retrato));
        console.resize(820, 420);
        console.show();
        QCoreApplication::processEvents();
        return save(console, output, QStringLiteral("aluno-no-console"));
    }
    QTextStream(stderr) << "nenhum aluno na lista para o retrato\n";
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
    program::Environment environment;
    try {
        environment.settings = program::Settings::load(QCoreApplication::applicationDirPath());
    } catch (const std::exception& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    environment.dialogs = &dialogs;
    environment.exePath = QCoreApplication::applicationDirPath() + QStringLiteral("/peraluz");
    environment.pause = [](int) {};

    // What the operator would have done: a publication, a search and a
    // student selection, so that every tab shows what it is for.
    AndamentoGuardado publicacao;
    publicarNotas(environment, dialogs, publicacao);

    TfrmCadAparelho window(environment);
    if (window.terminated())
        return 1;
    window.show();
    try {
        publicacao.mostrarNa(window);
        controle<QLineEdit>(window, "Edit1").setText(QStringLiteral("MA"));
        controle<QPushButton>(window, "Button1").click();
        controle<QLineEdit>(window, "Edit2").setText(QStringLiteral("MA"));

        const QStringList names{QStringLiteral("cadastros"), QStringLiteral("comunicados"),
                                QStringLiteral("enviar-notas"), QStringLiteral("leituras")};
        auto& abas = controle<QTabWidget>(window, "PageControl1");
        QWidget& leituras = controle<QWidget>(window, "abaLeituras");
        QTableView& quadro = controle<QTableView>(window, "gradeDosComunicados");
        for (int tab = 0; tab < abas.count(); ++tab) {
            abas.setCurrentIndex(tab);
            // The second newest announcement: some of its guardians read it.
            if (abas.currentWidget() == &leituras && quadro.model()->rowCount() > 1)
                quadro.setCurrentIndex(quadro.model()->index(1, 0));
            QCoreApplication::processEvents();
            if (!save(window, output, names.value(tab)))
                return 1;
        }

        // LEITURAS for one class: the second newest announcement's reads by
        // class, its students of that class, the reminder ready.
        abas.setCurrentWidget(&leituras);
        auto& turmas = controle<QComboBox>(window, "turmaDasLeituras");
        if (turmas.count() > 2) {
            turmas.setCurrentIndex(2);
            emit turmas.activated(2);
        }
        if (quadro.model()->rowCount() > 1)
            quadro.setCurrentIndex(quadro.model()->index(1, 0));
        QCoreApplication::processEvents();
        if (!save(window, output, QStringLiteral("leituras-turma")))
            return 1;

        // A question as the boxes ask it: Portuguese buttons, the window's title.
        abas.setCurrentIndex(1);
        try {
            if (!retratar(window, environment, output))
                return 1;
        } catch (const std::exception& error) {
            QTextStream(stderr) << error.what() << '\n';
            return 1;
        }
        // A question as the boxes ask it: Portuguese buttons, the window's title.
    } catch (const std::logic_error& error) {
        QTextStream(stderr) << error.what() << '\n';
        return 1;
    }
    QMessageBox question(QMessageBox::Question, QStringLiteral("Atenção"), QStringLiteral("Enviar mensagem agora?"),
                         QMessageBox::Yes | QMessageBox::No, &window);
    question.show();
    QCoreApplication::processEvents();
    return save(question, output, QStringLiteral("pergunta")) ? 0 : 1;
}
