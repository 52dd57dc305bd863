#pragma once

// A window over fresh databases, with the students and devices a test puts
// in them, and what the device registry's tests look at afterwards.

#include "WindowFixture.h"

#include "app/QueryTableModel.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace devices_test {

using support::WindowFixture;

class DevicesTest : public testing::Test, public WindowFixture {
protected:
    DevicesTest()
    {
        year = QDate::currentDate().year();
        dbs.local(QStringLiteral("insert into cadturmas values (1, '1º ANO A', 'MATUTINO', %1)").arg(year));
    }

    // Students of the current year (unless told otherwise) and devices.
    void student(int codcli, const QString& assignments, int yearOffset = 0)
    {
        dbs.local(studentRows(codcli, assignments, yearOffset));
    }
    void device(int code, const QString& imei, const QString& tel, const QString& name)
    {
        dbs.cloud(deviceRow(code, imei, tel, name));
    }
    // The statements behind them, for a second copy of the databases. A null
    // text is NULL.
    QString studentRows(int codcli, const QString& assignments, int yearOffset = 0, int enrolments = 1) const
    {
        QString rows = QStringLiteral("insert into cadcliente (codcli, cliente) values (%1, 'ALUNO %1');"
                                      "update cadcliente set %2 where codcli = %1")
                           .arg(codcli)
                           .arg(assignments.isEmpty() ? QStringLiteral("cliente = cliente") : assignments);
        for (int n = 0; n < enrolments; ++n)
            rows += QStringLiteral(";insert into cadmatricula (codcli, periodoletivo, codturma) values (%1, %2, 1)")
                        .arg(codcli)
                        .arg(year + yearOffset);
        return rows;
    }
    static QString deviceRow(int code, const QString& imei, const QString& tel, const QString& name)
    {
        const auto literal = [](const QString& value) {
            return value.isNull() ? QStringLiteral("NULL")
                                  : QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''"))
                                        + QLatin1Char('\'');
        };
        return QStringLiteral("insert into cadaparelho (codaparelho, imei, tel, responsavel) values (%1, %2, %3, %4)")
            .arg(code)
            .arg(literal(imei), literal(tel), literal(name));
    }
    QStringList guardianSlots(const QString& where = QStringLiteral("1=1"))
    {
        return dbs.localRows(QStringLiteral("select codcli, IMEIPai, IMEIMae, IMEIResponsavel from cadcliente where %1"
                                            " order by codcli")
                                 .arg(where));
    }
    QStringList listed()
    {
        QStringList names;
        for (int row = 0; row < janela().modeloDosAparelhos().rowCount(); ++row)
            names << janela().modeloDosAparelhos().index(row, 0).data().toString();
        return names;
    }
    void search(const QString& text) { janela().pesquisar(text); }
    void applyAll()
    {
        dialogs.answer(true);
        janela().aplicarTelefones();
    }
    // Counts the updates that reach cadcliente.
    void countUpdates()
    {
        dbs.local(QStringLiteral("create table updates (n int); insert into updates values (0);"
                                 "create trigger counted after update on cadcliente for each row"
                                 " update updates set n = n + 1"));
    }
    int updates() { return dbs.localRows(QStringLiteral("select n from updates")).value(0).toInt(); }

    int year = 0;
};

} // namespace devices_test
