#pragma once

// The changes a school and its cloud go through between two runs, drawn from
// a seed: the same seed draws the same changes in the same order.

#include "TestDatabases.h"

#include <QString>
#include <QStringList>

#include <array>
#include <random>

namespace diferencial {

// The school's copy taken earlier, as a backup would hold it.
struct Copias {
    // Copies every table of one database into another, emptied first.
    static void copiar(support::TestDatabases& origem, bool nuvem, support::TestDatabases& destino);
    // Empties (or drops, with `apagar`) the program's own tables.
    static void esvaziarTabelasDoPrograma(support::TestDatabases& dbs, bool apagar = false);
};

class Mudancas {
public:
    // With `estendida`, also the kinds that only the extended run draws:
    // a table that the program's numbered steps made dropped.
    Mudancas(support::TestDatabases& escola, support::TestDatabases& backup, unsigned semente, bool estendida);

    // Draws one change, makes it, and says what it was.
    QString uma();
    // Whether the school's and the cloud's servers have clocks the changes
    // can move (Relogio.cpp); the kind "relogio" is drawn only then.
    static bool temRelogios();
    // The announcements queued by the changes: their texts all start so.
    static QString marcaDosComunicados();

private:
    int ate(int n); // 0 .. n-1
    QString umDe(const QStringList& valores);
    QString codcliQualquer();
    QString telefoneDeAparelho();
    QString telefoneDeAluno();
    QString telefoneNovo();

    QString nota();
    QString nome();
    QString matricula();
    QString turma();
    QString disciplina();
    QString telefone();
    QString aparelhoNovo();
    QString aparelhoEditado();
    QString aparelhoApagado();
    QString notaNaNuvem();
    QString notasComSomaIgual(); // SomaIgual.cpp
    QString colunaDaNuvem();
    QString comunicado();
    QString leitura();
    QString tabelaDoPrograma();
    QString copiaDaEscola();
    QString restauracao();
    QString restauracaoParcial();
    QString relogio(); // Relogio.cpp
    // Both clocks back to the true time, as every sequence starts.
    void relogiosCertos();

    support::TestDatabases& escola_;
    support::TestDatabases& backup_;
    std::mt19937 sorte_;
    bool estendida_;
    // The kinds PERALUZ_DIFERENCIAL_SEM leaves out ("leitura,soma-igual"):
    // what a fault found often hides of the others.
    QStringList semEspecies_;
    bool temCopia_ = false;
    int contador_ = 0;
    bool colunaCortada_ = false;
    // Hours away from the true time: the school's clock, the cloud's.
    std::array<int, 2> horas_{};
};

} // namespace diferencial
