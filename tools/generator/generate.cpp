// peraluz-generate-school --part local|cloud [--students N] [--subjects N]
//     [--devices N] [--announcements N] [--seed S] [--year YYYY]
//
// Writes the rows of a large school as SQL on standard output, for loading
// with the mariadb client into databases made from tests/support/schema:
// "--part local" for the school's own database, "--part cloud" for the
// cloud one. The same options (seed included) give the same rows, and the
// two parts of a school must be generated with the same options, since the
// devices in the cloud are made for the guardians' phones in the school.
// A summary goes to standard error.

#include "Parts.h"
#include "School.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

int currentYear()
{
    using namespace std::chrono;
    return static_cast<int>(year_month_day{floor<days>(system_clock::now())}.year());
}

template <typename Number>
std::optional<Number> parse(std::string_view text)
{
    Number value{};
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || rest != text.data() + text.size())
        return std::nullopt;
    return value;
}

int usage()
{
    std::cerr << "usage: peraluz-generate-school --part local|cloud [--students N] [--subjects N]\n"
                 "       [--devices N] [--announcements N] [--seed S] [--year YYYY]\n"
                 "defaults: 3000 students, 15 subjects, 10000 devices, 10000 announcements,\n"
                 "          seed 1, the current year\n";
    return 2;
}

void summarise(const generator::School& school, std::string_view part)
{
    const auto& o = school.options;
    std::cerr << "peraluz-generate-school: " << part << " part, year " << o.year << ", seed " << o.seed << ": "
              << school.students.size() << " students in " << school.classes.size() << " classes, "
              << school.subjects.size() << " subjects, " << school.students.size() * school.subjects.size()
              << " grade rows, " << o.announcements << " announcements; " << school.devices.size() << " devices, "
              << school.matchingDevices << " of them matching " << school.matchedPhones << " of the "
              << school.guardianPhones << " guardian mobiles that Peraluz can find\n";
}

} // namespace

int main(int argc, char** argv)
{
    generator::Options options;
    options.year = currentYear();
    std::optional<std::string_view> part;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string_view value = argv[++i];
        std::optional<int> count;
        if (option == "--part") {
            part = value;
            continue;
        }
        if (option == "--seed") {
            const auto seed = parse<std::uint64_t>(value);
            if (!seed)
                return usage();
            options.seed = *seed;
            continue;
        }
        count = parse<int>(value);
        if (!count || *count < 0)
            return usage();
        if (option == "--students")
            options.students = *count;
        else if (option == "--subjects")
            options.subjects = *count;
        else if (option == "--devices")
            options.devices = *count;
        else if (option == "--announcements")
            options.announcements = *count;
        else if (option == "--year" && *count >= 1900 && *count <= 9999)
            options.year = *count;
        else
            return usage();
    }
    if (part != "local" && part != "cloud")
        return usage();

    const generator::School school = generator::buildSchool(options);
    std::ios::sync_with_stdio(false);
    if (*part == "local")
        generator::writeLocal(school, std::cout);
    else
        generator::writeCloud(school, std::cout);
    std::cout.flush();
    summarise(school, *part);
    return std::cout ? 0 : 1;
}
