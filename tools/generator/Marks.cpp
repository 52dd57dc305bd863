/*
 * Draws one student's marks in a subject as whole hundredths, so that 675 means 6.75. Each
 * bimester may be missing, and the average counts only those present.
 */
#include "Marks.h"

#include <algorithm>

namespace generator {

namespace {

std::optional<int> mark(Random& random, int ability, int chance)
{
    if (!random.percent(chance))
        return std::nullopt;
    int value = std::clamp(ability + random.between(-250, 200), 0, 1000);
    // Teachers give tenths, halves, and now and then a quarter.
    const int style = random.below(10);
    // Integer division rounds down to the chosen step: 678 becomes 670, 650 or 675.
    value = style < 6 ? value / 10 * 10 : style < 9 ? value / 50 * 50 : value / 25 * 25;
    return value;
}

} // namespace

Marks marksFor(Random& random, int ability, bool transferred)
{
    Marks marks;
    marks.m1 = mark(random, ability, 97);
    marks.m2 = mark(random, ability, 85);
    marks.m3 = mark(random, ability, 30);
    marks.m4 = mark(random, ability, 5);
    int sum = 0;
    int count = 0;
    for (const auto& m : {marks.m1, marks.m2, marks.m3, marks.m4}) {
        if (m) {
            sum += *m;
            ++count;
        }
    }
    // Adding half the count rounds to the nearest: 670 and 675 give (1345 + 1) / 2 = 673. Without
    // marks the average stays null, and so does recuperacao.
    if (count > 0)
        marks.media = (sum + count / 2) / count;
    if (marks.media && *marks.media < 600 && random.percent(50))
        marks.recuperacao = mark(random, ability + 100, 100);
    if (random.percent(2))
        marks.premio = "MENÇÃO HONROSA";
    if (transferred)
        marks.situacao = "TRANSFERIDO";
    else if (random.percent(92))
        marks.situacao = "CURSANDO";
    return marks;
}

} // namespace generator
