// A change to two of the school's grade rows in the cloud that leaves their
// count, and the sum of a CRC32 of each row, as they were: the CRC32 of rows
// of one length is linear in their bits, so ten letters of a text column can
// be chosen to give any CRC32 wanted.

#include "Mudancas.h"

#include <array>
#include <cstdint>
#include <optional>

namespace diferencial {

namespace {

// A row's CRC32 over its values each quoted, joined by commas; the prize
// column replaced by `premio`, when given.
QString crcDaLinha(const std::optional<QString>& premio = std::nullopt)
{
    static const char* const colunas[] = {"fantasia",
                                          "cnpj",
                                          "imeiPai",
                                          "imeiMae",
                                          "imeiResponsavel",
                                          "codcli",
                                          "cliente",
                                          "disciplina",
                                          "m1",
                                          "m2",
                                          "m3",
                                          "m4",
                                          "media",
                                          "premio",
                                          "recuperacao",
                                          "situacao",
                                          "turma",
                                          "turno",
                                          "codperiodo",
                                          "DtDigBimestre1",
                                          "DtDigBimestre2",
                                          "DtDigBimestre3",
                                          "DtDigBimestre4",
                                          "DtDigResultadoFinal",
                                          "DtLimDigPremio",
                                          "ordemboletim"};
    QStringList valores;
    for (const char* coluna : colunas) {
        if (premio && QLatin1String(coluna) == QLatin1String("premio"))
            valores << QStringLiteral("quote('%1')").arg(*premio);
        else
            valores << QStringLiteral("quote(`%1`)").arg(QLatin1String(coluna));
    }
    return QStringLiteral("crc32(concat_ws(',', %1))").arg(valores.join(QStringLiteral(", ")));
}

constexpr int letras = 10;
constexpr int bits = letras * 4;

// Ten letters from '@' to 'O': four free bits each.
QString texto(std::uint64_t escolha)
{
    QString t;
    for (int i = 0; i < letras; ++i)
        t += QChar(0x40 + static_cast<int>((escolha >> (4 * i)) & 0xF));
    return t;
}

// The bits to flip in `texto(0)` for its CRC32 to change by `alvo`, given
// what each bit alone changes it by; none when no combination does.
std::optional<std::uint64_t> resolver(const std::array<std::uint32_t, bits>& efeito, std::uint32_t alvo)
{
    std::array<std::uint32_t, 32> base{};
    std::array<std::uint64_t, 32> combinacao{};
    for (int i = 0; i < bits; ++i) {
        std::uint32_t v = efeito[i];
        std::uint64_t c = std::uint64_t{1} << i;
        for (int b = 31; b >= 0 && v != 0; --b) {
            if (((v >> b) & 1) == 0)
                continue;
            if (base[b] == 0) {
                base[b] = v;
                combinacao[b] = c;
                v = 0;
                break;
            }
            v ^= base[b];
            c ^= combinacao[b];
        }
    }
    std::uint64_t escolha = 0;
    for (int b = 31; b >= 0; --b) {
        if (((alvo >> b) & 1) == 0)
            continue;
        if (base[b] == 0)
            return std::nullopt;
        alvo ^= base[b];
        escolha ^= combinacao[b];
    }
    return escolha;
}

} // namespace

QString Mudancas::notasComSomaIgual()
{
    const QString cnpj =
        escola_.localRows(QStringLiteral("select regexp_replace(cnpj, '[^0-9]', '') from cadempresa")).value(0);
    const QStringList ids = escola_.cloudRows(
        QStringLiteral("select id from notas where cnpj = '%1' order by id").arg(cnpj));
    if (ids.size() < 2)
        return QStringLiteral("nuvem: notas da escola de menos para duas mudarem");
    const QString x = umDe(ids);
    QString y = umDe(ids);
    while (y == x)
        y = umDe(ids);
    const auto numero = [this](const QString& select) { return escola_.cloudRows(select).value(0).toULongLong(); };
    const std::uint64_t soma = numero(
        QStringLiteral("select sum(%1) from notas where id in (%2, %3)").arg(crcDaLinha(), x, y));
    // Another grade in one row, until the other can make up the difference.
    std::optional<std::uint32_t> alvo;
    for (int tentativa = 0; tentativa < 20 && !alvo; ++tentativa) {
        escola_.cloudStatement(
            QStringLiteral("update notas set m2 = %1.%2 where id = %3").arg(ate(11)).arg(ate(100)).arg(x));
        const std::uint64_t crcX = numero(QStringLiteral("select %1 from notas where id = %2").arg(crcDaLinha(), x));
        if (soma >= crcX && soma - crcX <= 0xFFFFFFFFu)
            alvo = static_cast<std::uint32_t>(soma - crcX);
    }
    if (!alvo)
        return QStringLiteral("nuvem: nota %1 alterada por fora").arg(x);
    QStringList variantes{crcDaLinha(texto(0))};
    for (int i = 0; i < bits; ++i)
        variantes << crcDaLinha(texto(std::uint64_t{1} << i));
    const QStringList crcs = escola_
                                 .cloudRows(QStringLiteral("select concat_ws('|', %1) from notas where id = %2")
                                                .arg(variantes.join(QStringLiteral(", ")), y))
                                 .value(0)
                                 .split(QLatin1Char('|'));
    std::array<std::uint32_t, bits> efeito{};
    const auto crcBase = static_cast<std::uint32_t>(crcs.value(0).toULongLong());
    for (int i = 0; i < bits; ++i)
        efeito[i] = crcBase ^ static_cast<std::uint32_t>(crcs.value(i + 1).toULongLong());
    const std::optional<std::uint64_t> escolha = resolver(efeito, crcBase ^ *alvo);
    if (!escolha)
        return QStringLiteral("nuvem: nota %1 alterada por fora").arg(x);
    escola_.cloudStatement(QStringLiteral("update notas set premio = '%1' where id = %2").arg(texto(*escolha), y));
    return QStringLiteral("nuvem: notas %1 e %2 alteradas por fora, a contagem e a soma dos CRC32 iguais").arg(x, y);
}

} // namespace diferencial
