/*
 * Hands out phone numbers and spells them the way the school's office or the guardians' app would
 * hold them. PhoneBook counts its calls and turns each count into eight digits; the Random passed
 * in decides only the area code. The two typing functions then choose a spelling by percentage.
 */
#include "Phones.h"

#include <string_view>

namespace generator {

namespace {

// Odd and not a multiple of 5: a step that visits every number of a range
// of 10^k or 2 * 10^k before it comes back.
constexpr std::uint64_t step = 7368787;

// The value must stay below 100,000,000: with nine digits the unsigned subtraction would wrap
// around.
std::string eightDigits(std::uint64_t value)
{
    std::string text = std::to_string(value);
    return std::string(8 - text.size(), '0') + text;
}

std::string area(Random& random)
{
    static const std::vector<std::string> others{"93", "94", "11", "21", "98", "92"};
    return random.percent(85) ? "91" : random.pick(others);
}

// The view points into the caller's string, which must outlive it; the same holds for tail.
std::string_view head(const std::string& line)
{
    return std::string_view(line).substr(0, 4);
}

std::string_view tail(const std::string& line)
{
    return std::string_view(line).substr(4);
}

std::string join(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text += part;
    return text;
}

} // namespace

PhoneBook::PhoneBook(std::uint64_t seed)
    : offset_(seed * 104729)
{
}

Phone PhoneBook::mobile(Random& random)
{
    // Lines run from 80,000,000 to 99,999,999. With seed 0 the first three are 80000000, 87368787
    // and 94737574. Landlines stay between 30,000,000 and 39,999,999, so the two kinds never meet.
    const std::uint64_t line = 80'000'000 + (mobiles_++ * step + offset_) % 20'000'000;
    return {area(random), eightDigits(line), true};
}

Phone PhoneBook::landline(Random& random)
{
    // A step of its own, so that a home phone does not end like a mobile.
    const std::uint64_t line = 30'000'000 + (landlines_++ * 3'010'349 + offset_ * 7) % 10'000'000;
    return {area(random), eightDigits(line), false};
}

Typed typedAtSchool(const Phone& phone, Random& random)
{
    const std::string_view a = phone.area;
    const std::string_view nine = phone.mobile ? "9" : "";
    const std::string_view h = head(phone.line);
    const std::string_view t = tail(phone.line);
    // The limits below are cumulative: under 30 is 30 percent, under 40 the next 10. The last two
    // styles, 7 percent together, split the eight digits with a space or a dot and so return
    // false.
    const int style = random.below(100);
    if (style < 30)
        return {join({"(", a, ") ", nine, h, "-", t}), true};
    if (style < 40)
        return {join({"(", a, ")", nine, h, "-", t}), true};
    if (style < 50)
        return {join({a, " ", nine, h, "-", t}), true};
    if (style < 60)
        return {join({a, nine, h, t}), true};
    if (style < 75)
        return {join({nine, h, "-", t}), true};
    if (style < 83)
        return {join({nine, h, t}), true};
    if (style < 88)
        return {join({"+55 ", a, " ", nine, h, "-", t}), true};
    if (style < 93)
        return {join({h, "-", t}), true}; // from before mobiles had nine digits
    if (style < 97)
        return {join({a, " ", nine, h, " ", t}), false};
    return {join({"(", a, ") ", nine, " ", h, ".", t}), false};
}

std::string typedInApp(const Phone& phone, Random& random)
{
    const std::string_view a = phone.area;
    const std::string_view h = head(phone.line);
    const std::string_view t = tail(phone.line);
    // Every style ends in the same eight digits, with at most a hyphen between the halves.
    const int style = random.below(100);
    if (style < 40)
        return join({"(", a, ") 9", h, "-", t});
    if (style < 75)
        return join({a, "9", h, t});
    if (style < 85)
        return join({"+55", a, "9", h, t});
    if (style < 95)
        return join({"(", a, ")9", h, "-", t});
    return join({"0", a, "9", h, t});
}

} // namespace generator
