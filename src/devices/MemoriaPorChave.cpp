/*
 * Counts the devices of each phone key and digests their position, IMEI and phone, so that stored
 * figures can be compared with ones recomputed from the stored devices.
 */
#include "devices/MemoriaPorChave.h"

#include "text/Normalizacao.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace devices {

QHash<QString, DaChave> aparelhosPorChave(const QStringList& chavesDaEscola, const std::vector<Aparelho>& aparelhos)
{
    QHash<QString, QByteArray> conteudo;
    QHash<QString, DaChave> porChave;
    for (const QString& chave : chavesDaEscola)
        porChave.insert(chave, {});
    for (std::size_t i = 0; i < aparelhos.size(); ++i) {
        const QString chave = text::ChaveTelefone(aparelhos[i].tel);
        // A device whose key is not among the school's gets an entry too, which makes the map
        // unequal to one holding the school's keys alone.
        ++porChave[chave].aparelhos;
        conteudo[chave] += QStringLiteral("%1\t%2\t%3\n").arg(i).arg(aparelhos[i].imei, aparelhos[i].tel).toUtf8();
    }
    for (auto it = conteudo.cbegin(); it != conteudo.cend(); ++it) {
        const QByteArray md5 = QCryptographicHash::hash(it.value(), QCryptographicHash::Md5);
        // 63 bits: the column is signed.
        porChave[it.key()].resumo = qFromBigEndian<quint64>(md5.constData()) >> 1;
    }
    return porChave;
}

} // namespace devices
