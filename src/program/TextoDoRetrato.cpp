/*
 * Turns a filled RetratoDoAluno into the Portuguese text the office reads. motivoDoRetrato walks
 * the conditions for the app to show something, from the student's record to the published grades,
 * and returns a sentence for the first that fails. partesDoRetrato describes the whole picture in
 * four blocks, whatever the reason is. textoDoRetrato joins those blocks under the stored motivo,
 * which therefore has to be filled in beforehand. Nothing here asks a server or changes the
 * picture.
 */
#include "program/RetratoDoAluno.h"

#include <algorithm>

namespace program {

namespace {

// A slot is filled when its text, without blanks around it, is longer than
// five characters: what the publication and the announcements look at.
bool preenchido(const QString& imei)
{
    return imei.trimmed().size() > 5;
}

QString finais(const ResponsavelDoRetrato& responsavel, QStringList& todos)
{
    QStringList deste;
    for (const TelefoneDoRetrato& telefone : responsavel.telefones) {
        if (!telefone.chave.isEmpty() && !todos.contains(finalDoTelefone(telefone.chave)))
            deste << finalDoTelefone(telefone.chave);
    }
    todos << deste;
    return deste.join(QStringLiteral(" ou "));
}

// The first guardian's device that the slot does not carry: why that
// guardian's app stays empty. Empty when every guardian with a device has it.
QString motivoDosAparelhos(const RetratoDoAluno& retrato)
{
    // Guardians are taken in the picture's order and the first with something to tell ends the
    // search; one without devices is passed over here.
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
        if (responsavel.aparelhos.empty())
            continue;
        // The last device in the list's order is the one the first two sentences name. back()
        // needs the test for an empty list above.
        const AparelhoDoRetrato& ultimo = responsavel.aparelhos.back();
        const bool noCampo = std::any_of(responsavel.aparelhos.cbegin(), responsavel.aparelhos.cend(),
                                         [&](const AparelhoDoRetrato& a) { return a.imei == responsavel.imei; });
        // The slot holds none of the guardian's devices, another student comes first with the same
        // key, and the next run would leave the slot as it is. Waiting does not help then, so this
        // has to be told before the sentence that promises the next run will write the device.
        if (!noCampo && !responsavel.outroAluno.isEmpty() && responsavel.aGravar == responsavel.imei) {
            return QStringLiteral("O aparelho do final %1 fica no aluno %2, que tem o mesmo telefone do %3 e vem antes"
                                  " na lista: um aparelho vai para um aluno só. Cadastre o telefone no aluno certo.")
                .arg(finalDoTelefone(ultimo.chave), responsavel.outroAluno, responsavel.nome);
        }
        if (!noCampo) {
            return QStringLiteral("O aparelho %1 (final %2) ainda não foi gravado no campo %3 do aluno: a próxima"
                                  " execução grava.")
                .arg(ultimo.imei, finalDoTelefone(ultimo.chave), responsavel.campo);
        }
        // Here the slot already holds one of the devices, so any other one in the list gets
        // nothing. With devices A and B and A in the slot, the sentence is about B; with A alone
        // the loop finds nothing and the next guardian is looked at.
        for (const AparelhoDoRetrato& outro : responsavel.aparelhos) {
            if (outro.imei != responsavel.imei) {
                // The arguments go in with a single arg call, which fills both places of %2 and
                // does not search the inserted texts for further markers.
                return QStringLiteral(
                           "O campo %1 do aluno está com o aparelho %2; o aparelho %3, do mesmo final %4, não"
                           " recebe nada: fica no aluno um aparelho só por responsável. Peça ao responsável que use"
                           " o aparelho %2, ou apague no aplicativo o cadastro do que não é usado.")
                    .arg(responsavel.campo, responsavel.imei, outro.imei, finalDoTelefone(outro.chave));
            }
        }
    }
    return QString();
}

} // namespace

// Splits after the fourth digit. An empty key would give a lone "-", so the code that lists phones
// tests the key first.
QString finalDoTelefone(const QString& chave)
{
    return chave.left(4) + QLatin1Char('-') + chave.mid(4);
}

// The order of the tests matters: each sentence assumes the earlier ones did not apply, and the
// later code reads values that the earlier tests made sure of.
QString motivoDoRetrato(const RetratoDoAluno& retrato)
{
    if (!retrato.encontrado)
        return QStringLiteral("Nenhum aluno com o código %1 no banco da escola. Confira o código do aluno.")
            .arg(retrato.codcli);
    // Past this test the enrolment has a value, which the comparison with "cursando" further down
    // dereferences.
    if (!retrato.matricula) {
        if (retrato.outrosAnos.isEmpty())
            return QStringLiteral("O aluno não tem matrícula no período letivo %1.").arg(retrato.ano);
        return QStringLiteral("O aluno não tem matrícula no período letivo %1 (tem em %2): o aplicativo mostra só os"
                              " alunos do período letivo.")
            .arg(retrato.ano, retrato.outrosAnos.join(QStringLiteral(", ")));
    }
    // Points at the first phone without a key, inside the picture itself, so nothing is copied.
    const TelefoneDoRetrato* semChave = nullptr;
    bool algumTelefone = false;
    bool algumaChave = false;
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
        for (const TelefoneDoRetrato& telefone : responsavel.telefones) {
            algumTelefone = true;
            algumaChave = algumaChave || !telefone.chave.isEmpty();
            if (telefone.chave.isEmpty() && !semChave)
                semChave = &telefone;
        }
    }
    if (!algumTelefone)
        return QStringLiteral("Nenhum telefone dos responsáveis está no cadastro do aluno. Cadastre o celular com que o"
                              " responsável instalou o aplicativo.");
    // There is a phone and none gives a key, so semChave was set in the loop and cannot be null
    // here. If just one of several phones lacks a key, this sentence is not given: the others can
    // still link the app.
    if (!algumaChave) {
        return QStringLiteral("O telefone %1 (%2) %3: não dá o final de oito algarismos que liga o aplicativo ao"
                              " aluno. Corrija o telefone no cadastro do aluno.")
            .arg(semChave->telefone, semChave->coluna, semChave->semChave);
    }
    const bool algumAparelho = std::any_of(retrato.responsaveis.cbegin(), retrato.responsaveis.cend(),
                                           [](const ResponsavelDoRetrato& r) { return !r.aparelhos.empty(); });
    if (!algumAparelho) {
        QStringList todos;
        for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis)
            finais(responsavel, todos);
        return QStringLiteral("Nenhum aparelho cadastrado no aplicativo com o final %1. Confira o telefone cadastrado"
                              " no aplicativo.")
            .arg(todos.join(QStringLiteral(" ou ")));
    }
    // Devices come before the enrolment's state and the grades, because a guardian whose slot
    // lacks the device is told that first.
    if (const QString aparelhos = motivoDosAparelhos(retrato); !aparelhos.isEmpty())
        return aparelhos;
    // Another state, such as "transferido", stops the grades only, which is why the sentence
    // speaks of grades and not of the whole app.
    if (*retrato.matricula != QLatin1String("cursando")) {
        return QStringLiteral("A matrícula do aluno em %1 está como \"%2\", não \"cursando\": as notas dele não vão"
                              " para o aplicativo.")
            .arg(retrato.ano, *retrato.matricula);
    }
    if (retrato.notasNaEscola == 0)
        return QStringLiteral("A escola não tem notas do aluno no período letivo %1: o aplicativo não tem notas para"
                              " mostrar.")
            .arg(retrato.ano);
    // No recorded publication is different from a recorded one with zero grades: the first has no
    // value at all, the second is the next test, which may dereference it thanks to this one.
    if (!retrato.notasNaNuvem)
        return QStringLiteral("Nenhuma publicação das notas está registrada no banco da escola: a próxima execução"
                              " publica as notas do aluno.");
    // With 0 in the cloud and 12 to publish, the grades are simply waiting for the next run.
    if (*retrato.notasNaNuvem == 0 && retrato.notasAPublicar > 0)
        return QStringLiteral("As notas do aluno ainda não foram publicadas: a próxima execução as publica.");
    QStringList ligados;
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
        // Goes by the slot's own text, so the closing sentence names the guardians whose slot
        // counts as filled.
        if (preenchido(responsavel.imei))
            ligados << QStringLiteral("do %1 (aparelho %2)").arg(responsavel.nome, responsavel.imei);
    }
    return QStringLiteral("Tudo certo: o aplicativo %1 recebe as notas e os comunicados do aluno.")
        .arg(ligados.join(QStringLiteral(" e ")));
}

PartesDoRetrato partesDoRetrato(const RetratoDoAluno& retrato)
{
    PartesDoRetrato partes;
    // With no student there is nothing else to describe: the other three parts stay empty and
    // textoDoRetrato leaves them out.
    if (!retrato.encontrado) {
        partes.aluno = QStringLiteral("Aluno %1: não está no banco da escola").arg(retrato.codcli);
        return partes;
    }
    partes.aluno = QStringLiteral("Aluno %1, %2, período letivo %3: %4")
                       .arg(retrato.codcli, retrato.nome, retrato.ano,
                            retrato.matricula ? QStringLiteral("matrícula \"%1\"").arg(*retrato.matricula)
                                              : QStringLiteral("sem matrícula"));
    if (!retrato.outrosAnos.isEmpty())
        partes.aluno += QStringLiteral(" (matrícula também em %1)").arg(retrato.outrosAnos.join(QStringLiteral(", ")));

    QStringList linhas;
    for (const ResponsavelDoRetrato& responsavel : retrato.responsaveis) {
        QString campo = QStringLiteral("%1: campo %2 ").arg(responsavel.nome, responsavel.campo);
        // Tests for blanks only, unlike preenchido: a slot holding "123" is shown with its content
        // here, though it is too short to count as filled.
        if (responsavel.imei.trimmed().isEmpty()) {
            campo += QStringLiteral("vazio");
        } else {
            campo += QStringLiteral("com %1, ").arg(responsavel.imei);
            // A known run comes first; next, a record that the last run wrote something else,
            // which means the slot was changed outside the runs; and last, no record at all.
            if (!responsavel.gravadoPor.isEmpty())
                campo += QStringLiteral("gravado por %1").arg(responsavel.gravadoPor);
            else if (!responsavel.ultimaGravacao.isEmpty())
                campo += QStringLiteral("gravado fora das execuções do Peraluz (a última que gravou o campo, a %1)")
                             .arg(responsavel.ultimaGravacao);
            else
                campo += QStringLiteral("gravado por execução desconhecida (antes de o Peraluz guardar as gravações "
                                        "dos campos, ou fora dele)");
        }
        // Said only when the next run would change the slot, so its absence means the content
        // stays.
        if (responsavel.aGravar != responsavel.imei)
            campo += QStringLiteral("; a próxima execução grava %1").arg(responsavel.aGravar);
        linhas << campo;
        if (responsavel.telefones.empty())
            linhas << QStringLiteral("  nenhum telefone no cadastro");
        for (const TelefoneDoRetrato& telefone : responsavel.telefones) {
            // A phone shows either its ending or the reason it has none, so the office sees which
            // number to correct.
            linhas << (telefone.chave.isEmpty()
                           ? QStringLiteral("  %1 %2: sem final (%3)")
                                 .arg(telefone.coluna, telefone.telefone, telefone.semChave)
                           : QStringLiteral("  %1 %2: final %3")
                                 .arg(telefone.coluna, telefone.telefone, finalDoTelefone(telefone.chave)));
        }
        for (const AparelhoDoRetrato& aparelho : responsavel.aparelhos) {
            linhas << QStringLiteral("  aparelho %1 de %2, telefone %3, cadastrado em %4")
                          .arg(aparelho.imei, aparelho.responsavel, aparelho.tel,
                               aparelho.cadastro.isEmpty() ? QStringLiteral("data não informada") : aparelho.cadastro);
        }
        // Said only if some phone gives a key. Without one, no device could have been found, and
        // the lines above already tell that the phones are missing or give no ending.
        if (responsavel.aparelhos.empty()
            && std::any_of(responsavel.telefones.cbegin(), responsavel.telefones.cend(),
                           [](const TelefoneDoRetrato& t) { return !t.chave.isEmpty(); }))
            linhas << QStringLiteral("  nenhum aparelho no aplicativo com esse final");
        if (!responsavel.outroAluno.isEmpty())
            linhas << QStringLiteral("  o aluno %1 vem antes com o mesmo telefone").arg(responsavel.outroAluno);
    }
    partes.telefones = linhas.join(QLatin1Char('\n'));

    partes.notas = QStringLiteral("Notas: %1 na escola, %2 na próxima publicação; ")
                       .arg(retrato.notasNaEscola)
                       .arg(retrato.notasAPublicar);
    // Without a value the publication is told as not recorded, rather than as zero grades in the
    // cloud.
    partes.notas += retrato.notasNaNuvem ? QStringLiteral("%1 na nuvem na última publicação (%2)")
                                               .arg(*retrato.notasNaNuvem)
                                               .arg(retrato.publicadaEm)
                                         : QStringLiteral("nenhuma publicação registrada");
    partes.comunicados = QStringLiteral("Comunicados dos últimos %1 dias: %2 na fila, %3 enviado(s), %4 lido(s)")
                             .arg(retrato.dias)
                             .arg(retrato.naFila)
                             .arg(retrato.enviados)
                             .arg(retrato.lidos);
    // An empty date means no reading is known, and the phrase is left out.
    if (!retrato.ultimaLeitura.isEmpty())
        partes.comunicados += QStringLiteral(", a última leitura em %1").arg(retrato.ultimaLeitura);
    return partes;
}

// Puts the reason first, then a blank line, then the blocks, ending with a line break. It prints
// motivo as stored and does not work it out, so an empty motivo would leave the first line blank.
QString textoDoRetrato(const RetratoDoAluno& retrato)
{
    const PartesDoRetrato partes = partesDoRetrato(retrato);
    QStringList texto{retrato.motivo, QString(), partes.aluno};
    for (const QString& parte : {partes.telefones, partes.notas, partes.comunicados}) {
        // Skips the parts left empty for a student who was not found, which would otherwise show
        // as blank lines.
        if (!parte.isEmpty())
            texto << parte;
    }
    return texto.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace program
