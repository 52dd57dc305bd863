#pragma once

// A school of generated students whose grades a test publishes to the cloud
// under test, and a mirror cloud beside it where a publication of every
// grade, the school's record of publications left as it was, shows the rows
// every publication must leave.

#include "AndamentoGravado.h"
#include "EscolaDeAlunos.h"
#include "TestDatabases.h"

#include "db/Connection.h"
#include "grades/Publicacao.h"
#include "jobs/Trava.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <QStringList>

namespace support {

// The cloud's columns of a grade row, as the publication writes them.
inline const char* const colunasDaNota =
    "fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina,"
    " m1, m2, m3, m4, media, premio, recuperacao, situacao, turma, turno, codperiodo,"
    " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4,"
    " DtDigResultadoFinal, DtLimDigPremio, ordemboletim";

class PublicacaoNoEspelho {
protected:
    explicit PublicacaoNoEspelho(int alunos)
    {
        criarEscolaDeAlunos(dbs, year, alunos);
        local.settings() = dbs.localSettings();
        nuvem.settings() = dbs.cloudSettings();
        copia.settings() = espelho.cloudSettings();
    }

    void conectar()
    {
        local.connect();
        nuvem.connect();
        copia.connect();
    }

    grades::Publicacao::Resultado publicar(db::Connection& destino)
    {
        grades::Publicacao publicacao(local, destino, andamento, jobs::semConcorrencia());
        publicacao.executar(QString::number(year));
        return publicacao.resultado();
    }

    // Every grade published on the mirror, the record of the cloud under
    // test left as it was.
    grades::Publicacao::Resultado publicarTudoNaCopia()
    {
        dbs.local(QStringLiteral("create table guarda_nuvem as select * from peraluz_notas_nuvem;"
                                 "create table guarda_alunos as select * from peraluz_notas_alunos"));
        const grades::Publicacao::Resultado resultado = publicar(copia);
        dbs.local(QStringLiteral("delete from peraluz_notas_nuvem; delete from peraluz_notas_alunos;"
                                 "insert into peraluz_notas_nuvem select * from guarda_nuvem;"
                                 "insert into peraluz_notas_alunos select * from guarda_alunos;"
                                 "drop table guarda_nuvem, guarda_alunos"));
        return resultado;
    }

    // The rows every publication leaves when it sends everything.
    QStringList completa()
    {
        const grades::Publicacao::Resultado resultado = publicarTudoNaCopia();
        EXPECT_EQ(resultado.enviadas, resultado.extraidas);
        return daEscola(espelho);
    }

    QStringList daEscola(TestDatabases& em)
    {
        return em.cloudRows(QStringLiteral("select %1 from notas where %2 order by %3")
                                .arg(QLatin1String(colunasDaNota), daEscolaOnde, daEscolaEm));
    }

    TestDatabases dbs;
    TestDatabases espelho;
    db::Connection local;
    db::Connection nuvem;
    db::Connection copia;
    AndamentoGravado andamento;
    int year = QDate::currentDate().year();
    // Which of the cloud's rows are the school's, and in what order they
    // are compared.
    QString daEscolaOnde = QStringLiteral("cnpj = '01234567000195'");
    QString daEscolaEm = QStringLiteral("codcli, disciplina");
};

} // namespace support
