/*
 * Writes the SQL script for the cloud database inside one transaction: the school's registered
 * devices first, then the grades of a neighbouring school. The devices come ready from School,
 * while the neighbour's students are made up here, one after the other, from a single Random. An
 * added or moved draw therefore changes the rows that follow it. Names, subjects, classes and
 * prizes pass through plain before they are quoted.
 */
#include "Marks.h"
#include "Parts.h"
#include "Vocabulary.h"

#include <string>
#include <utility>

namespace generator {

namespace {

// Goes to Random beside the seed. The other writers use 10, 11 and 30, so this number keeps the
// neighbour's draws on a stream of their own.
enum Stream : std::uint64_t { Neighbour = 20 };

// Text as Peraluz publishes it: without accents.
std::string plain(std::string text)
{
    // Only capitals and the two ordinal signs are listed, so a small accented letter passes
    // through unchanged.
    static const std::pair<const char*, const char*> letters[]{{"Á", "A"}, {"À", "A"}, {"Â", "A"}, {"Ã", "A"},
                                                               {"É", "E"}, {"Ê", "E"}, {"Í", "I"}, {"Ó", "O"},
                                                               {"Ô", "O"}, {"Õ", "O"}, {"Ú", "U"}, {"Ü", "U"},
                                                               {"Ç", "C"}, {"º", "o"}, {"ª", "a"}};
    for (const auto& [accented, bare] : letters) {
        const std::string from(accented);
        // The search resumes at the letter just put in, which cannot match again, so the loop
        // ends. The length comes from the string because these letters take more than one byte in
        // UTF-8.
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), bare);
    }
    return text;
}

void writeDevices(const School& school, std::ostream& out)
{
    Inserts devices(out, "INSERT INTO cadaparelho (imei, tel, responsavel, dtcadastro) VALUES");
    for (const Device& device : school.devices)
        devices.row({quoted(device.imei), quoted(device.phone), quoted(device.holder), quoted(device.registered)});
}

// A few hundred grades that another school published: Peraluz must leave
// them alone when it replaces this school's.
void writeNeighbourGrades(const School& school, std::ostream& out)
{
    Random random(school.options.seed, Neighbour);
    const int year = school.options.year;
    const std::string common = quoted("ESCOLA ESTADUAL PROFESSOR JOSE VERISSIMO") + "," + quoted(school.neighbourCnpj);
    // One string fills six columns, as common fills two, so the 20 strings of a row cover the 26
    // columns of the insert.
    const std::string dates = quoted(dateIn(year, 119)) + "," + quoted(dateIn(year, 190)) + ",NULL,NULL,NULL,NULL";
    const auto& subjects = words::subjects();
    Inserts grades(out, "INSERT INTO notas (fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente,"
                        " disciplina, m1, m2, m3, m4, media, recuperacao, premio, situacao, turma, turno, codperiodo,"
                        " DtDigBimestre1, DtDigBimestre2, DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal,"
                        " DtLimDigPremio, ordemboletim) VALUES");
    for (int student = 1; student <= 20; ++student) {
        const bool boy = random.percent(50);
        std::string name = random.pick(boy ? words::boysNames() : words::girlsNames());
        name += " " + random.pick(words::surnames());
        name += " " + random.pick(words::surnames());
        name = plain(name);
        const std::string device = quoted(imei(5'000'000 + static_cast<std::uint64_t>(student), school.options.seed));
        // The index runs from 6 to 8 (student 1 gets 7, student 3 gets 6), so levels() needs at
        // least nine entries.
        const std::string group = quoted(plain(words::levels()[static_cast<std::size_t>(6 + student % 3)] + " A"));
        // Drawn once per student, so that the marks in all subjects lie around the same level.
        const int ability = random.between(450, 950);
        for (std::size_t subject = 0; subject < 15 && subject < subjects.size(); ++subject) {
            const Marks m = marksFor(random, ability, false);
            grades.row({common,
                        "NULL",
                        "''",
                        device,
                        quoted(std::to_string(student)),
                        quoted(name),
                        quoted(plain(subjects[subject])),
                        hundredths(m.m1),
                        hundredths(m.m2),
                        hundredths(m.m3),
                        hundredths(m.m4),
                        hundredths(m.media),
                        hundredths(m.recuperacao),
                        quoted(m.premio ? Value(plain(*m.premio)) : std::nullopt),
                        quoted(m.situacao),
                        group,
                        "'MATUTINO'",
                        std::to_string(year),
                        dates,
                        std::to_string(subject + 1)});
        }
    }
}

} // namespace

void writeCloud(const School& school, std::ostream& out)
{
    // The character set must be declared before the first row that holds accented text.
    out << "SET NAMES utf8mb4;\n"
           "START TRANSACTION;\n";
    writeDevices(school, out);
    writeNeighbourGrades(school, out);
    out << "COMMIT;\n";
}

} // namespace generator
