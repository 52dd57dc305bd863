// The announcements' rules and the record of the rows on their way to the
// cloud, without a database.

#include "TestPrinting.h"

#include "announcements/Comunicados.h"
#include "announcements/EmVoo.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

namespace {

struct SlotCase {
    const char* name;
    const char* imei;
    bool filled;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const SlotCase& c, std::ostream* out)
{
    *out << c.name;
}

class FilledSlots : public testing::TestWithParam<SlotCase> {};

TEST_P(FilledSlots, HaveMoreThanFiveCharactersOnceTrimmed)
{
    EXPECT_EQ(announcements::slotPreenchido(QString::fromUtf8(GetParam().imei)), GetParam().filled);
}

// The limit lies between five and six UTF-16 code units after trimming: "  123456" leaves six and
// is filled, "   12345  " leaves five and is not. No-break and ideographic spaces count as
// characters, so "1234" with two of them reaches six. "\x03" and "123" are separate literals
// because a hex escape would otherwise swallow the digits that follow it.
INSTANTIATE_TEST_SUITE_P(Slots, FilledSlots,
                         testing::Values(SlotCase{"five", "12345", false},
                                         SlotCase{"fiveWithBlanks", "   12345  ", false},
                                         SlotCase{"sixAfterBlanks", "  123456", true}, SlotCase{"empty", "", false},
                                         SlotCase{"tabsAndNewlines", "\t12345\n", false},
                                         // Trim takes every code unit up to the blank from both
                                         // ends, and nothing else.
                                         SlotCase{"otherControlCharacters",
                                                  "\x01\x02\x03"
                                                  "123",
                                                  false},
                                         SlotCase{"controlCharacterAtTheEnd", "12345\x1f", false},
                                         SlotCase{"noBreakSpacesStay", "1234\u00a0\u00a0", true},
                                         SlotCase{"ideographicSpacesStay",
                                                  "\u3000\u3000\u3000"
                                                  "123",
                                                  true},
                                         SlotCase{"deleteAndNextLineStay",
                                                  "\x7f"
                                                  "1234\u0085",
                                                  true}),
                         support::CaseName());

TEST(AnnouncementRules, TheMemosTextAndTheSendingOption)
{
    using announcements::ModoDeEnvio;
    EXPECT_EQ(announcements::textoComunicado(QStringLiteral("Aviso\nAmanhã")), QStringLiteral("Aviso\r\nAmanhã"));
    EXPECT_EQ(announcements::textoComunicado(QStringLiteral("Aviso\n")), QStringLiteral("Aviso\r\n"));
    // A fixed day handed in as an argument, so the result does not depend on the clock.
    const QDate today(2026, 12, 13);
    // An empty string means no refusal. An immediate sending passes even with a date years before
    // today.
    EXPECT_EQ(announcements::recusaDoEnvio(ModoDeEnvio::Imediato, QDate(2019, 3, 29), today), QString());
    EXPECT_EQ(announcements::recusaDoEnvio(ModoDeEnvio::Programado, today, today), QString());
    EXPECT_FALSE(announcements::recusaDoEnvio(ModoDeEnvio::Programado, today.addDays(-1), today).isEmpty());
    EXPECT_FALSE(announcements::recusaDoEnvio(ModoDeEnvio::Nenhum, today, today).isEmpty());
}

TEST(QuestionToTheCloud, AsksOnceForEachDistinctIdentityAndNamesItByItsFirstPosition)
{
    // Six cells, one of them null; the null has to be bound like the others.
    const db::Row a{QByteArrayLiteral("Aviso"), std::nullopt,           QByteArrayLiteral("14:05:09"),
                    QByteArrayLiteral("7"),     QByteArrayLiteral("1"), QByteArrayLiteral("351111")};
    db::Row b = a;
    b[5] = QByteArrayLiteral("352222");
    // The third row repeats the first, so the command numbers the identities 0 and 1 and has no 2.
    const announcements::PerguntaANuvem pergunta = announcements::perguntaDeIdentidade({a, b, a});
    EXPECT_TRUE(pergunta.comando.contains(QStringLiteral(" THEN 0 ")));
    EXPECT_TRUE(pergunta.comando.contains(QStringLiteral(" THEN 1 ")));
    EXPECT_FALSE(pergunta.comando.contains(QStringLiteral(" THEN 2 ")));
    // Bound, never pasted: once to name the identity, once to pick the rows.
    EXPECT_FALSE(pergunta.comando.contains(QStringLiteral("351111")));
    // Two distinct identities of six cells, each bound twice: 2 x 6 x 2 = 24.
    EXPECT_EQ(pergunta.comando.count(QLatin1Char('?')), 24);
    // The order matters, as the marks are positional: both identities in full for the naming part,
    // then both again for the part that picks rows.
    std::vector<db::Cell> esperados = a;
    esperados.insert(esperados.end(), b.begin(), b.end());
    esperados.insert(esperados.end(), a.begin(), a.end());
    esperados.insert(esperados.end(), b.begin(), b.end());
    EXPECT_EQ(pergunta.parametros, esperados);
}

// Which rows of a lot in flight the cloud holds, counted: `nuvem` and
// `enviados` give, for each identity (a letter), how many copies the cloud
// has and how many local rows with it were marked as sent before.
struct InFlightCase {
    const char* name;
    const char* lote;
    const char* nuvem;
    const char* enviados;
    // One flag for each letter of lote, in the same order.
    std::vector<bool> presentes;
};

void PrintTo(const InFlightCase& c, std::ostream* out)
{
    *out << c.name;
}

class RowsInFlight : public testing::TestWithParam<InFlightCase> {};

TEST_P(RowsInFlight, AreHeldAsManyTimesAsTheCloudHasCopiesNotAccountedFor)
{
    // The letter goes into the first cell and the other five are constant, so two rows are equal
    // exactly when their letters are.
    const auto linhas = [](const char* letras) {
        std::vector<db::Row> rows;
        for (const char* c = letras; *c; ++c)
            rows.push_back({QByteArray(1, *c), std::nullopt, QByteArrayLiteral("14:05:09"), QByteArrayLiteral("7"),
                            QByteArrayLiteral("1"), QByteArrayLiteral("351111")});
        return rows;
    };
    std::vector<announcements::ComunicadoEmVoo> lote;
    for (const db::Row& row : linhas(GetParam().lote))
        lote.push_back({row, row});
    EXPECT_EQ(announcements::jaNaNuvem(lote, linhas(GetParam().nuvem), linhas(GetParam().enviados)),
              GetParam().presentes);
}

// For each identity, the cloud's copies less the rows sent before are handed out to the lot from
// its front. In "ab" against "aab" with one a sent before, 2 - 1 = 1 copy of a and 1 of b remain,
// so both rows are held. "aa" against a single a gives the copy to the first row and none to the
// second; "a" against "a" with one sent before leaves 1 - 1 = 0.
INSTANTIATE_TEST_SUITE_P(
    Counting, RowsInFlight,
    testing::Values(InFlightCase{"noneStored", "ab", "", "", {false, false}},
                    InFlightCase{"allStored", "ab", "ba", "", {true, true}},
                    InFlightCase{"oneOfTwoEqualRowsStored", "aa", "a", "", {true, false}},
                    InFlightCase{"theCopyOfARowSentBefore", "a", "a", "a", {false}},
                    InFlightCase{"aRowSentBeforeAndTheOneInFlight", "ab", "aab", "a", {true, true}},
                    InFlightCase{"otherIdentitiesDoNotCount", "a", "bb", "", {false}}),
    support::CaseName());

} // namespace
