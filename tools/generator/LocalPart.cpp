/*
 * Writes the SQL script for the school's own database: two added columns, then all rows in one
 * transaction. Company, classes and students come before the grades and announcements, which refer
 * to them by code. Most rows copy what School already holds; only grades and announcements draw
 * random values, each from a generator of its own. The class of a student is kept as an index into
 * the list of classes and is turned into the class code when a row is written.
 */
#include "Marks.h"
#include "Parts.h"
#include "Vocabulary.h"

#include <cstdio>
#include <string>

namespace generator {

namespace {

// With separate streams, a different number of announcements leaves the grades as they were.
enum Stream : std::uint64_t { Grades = 10, Notices = 11 };

std::string number(int value)
{
    return std::to_string(value);
}

// Gives the text of a slot, or an empty string when it is null, blank or at most five bytes long.
// "12345" counts as empty and "123456" is kept; spaces count towards the length.
std::string filled(const Value& slot)
{
    return slot && slot->find_first_not_of(' ') != std::string::npos && slot->size() > 5 ? *slot : std::string();
}

void writeCompany(const School& school, std::ostream& out)
{
    {
        // The inner block ends the life of this Inserts before the next one starts on the same
        // stream. The classes and students below follow the same pattern.
        Inserts company(out, "INSERT INTO cadempresa (codempresa, fantasia, razaosocial, cnpj) VALUES");
        company.row({"1", quoted(school.name), quoted(school.company), quoted(school.cnpj)});
    }

    // The office set the deadlines of the first two bimesters and of the
    // prizes, not yet the others.
    const int year = school.options.year;
    Inserts parameters(out, "INSERT INTO cadparametos (codparametro, DtDigBimestre1, DtDigBimestre2, DtDigBimestre3,"
                            " DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio) VALUES");
    parameters.row(
        {"1", quoted(dateIn(year, 119)), quoted(dateIn(year, 190)), "NULL", "NULL", "NULL", quoted(dateIn(year, 333))});
}

void writeClasses(const School& school, std::ostream& out)
{
    {
        Inserts classes(out, "INSERT INTO cadturmas (codturmas, turma, turno, codperiodoletivo) VALUES");
        for (const SchoolClass& each : school.classes)
            classes.row({number(each.code), quoted(each.name), quoted(each.shift), number(school.options.year)});
    }

    Inserts subjects(out, "INSERT INTO caddisciplina (coddisciplina, disciplina, ordemboletim) VALUES");
    for (const Subject& each : school.subjects)
        subjects.row({number(each.code), quoted(each.name), each.reportOrder ? number(*each.reportOrder) : "NULL"});
}

void writeStudents(const School& school, std::ostream& out)
{
    {
        // The values of a row are matched to these 20 columns by position alone, so a column added
        // or moved here needs the same change in the row.
        Inserts students(out, "INSERT INTO cadcliente (codcli, cliente, pai, Mae, telpai, telemppai, telcontatopai,"
                              " telmae, telampmae, telcontatomae, resp_fone, resp_celular, tel1, tel2, tel3,"
                              " telcontato, IMEIPai, IMEIMae, IMEIResponsavel, dtnascimento) VALUES");
        for (const Student& s : school.students) {
            students.row({number(s.code),
                          quoted(s.name),
                          quoted(s.father),
                          quoted(s.mother),
                          quoted(s.telpai),
                          quoted(s.telemppai),
                          quoted(s.telcontatopai),
                          quoted(s.telmae),
                          quoted(s.telampmae),
                          quoted(s.telcontatomae),
                          quoted(s.respFone),
                          quoted(s.respCelular),
                          quoted(s.tel1),
                          quoted(s.tel2),
                          quoted(s.tel3),
                          quoted(s.telcontato),
                          quoted(s.imeiPai),
                          quoted(s.imeiMae),
                          quoted(s.imeiResponsavel),
                          quoted(s.birthDate)});
        }
    }

    Inserts enrolments(out, "INSERT INTO cadmatricula (codcli, periodoletivo, codturma, numchamada, status) VALUES");
    for (const Student& s : school.students) {
        // The index is not checked: classIndex must lie within school.classes, even for a student
        // without enrolments.
        const SchoolClass& group = school.classes[static_cast<std::size_t>(s.classIndex)];
        // Two enrolments give two identical rows, and zero gives none. With the school's year at
        // 2025, a student with yearsBack 1 is enrolled in 2024.
        for (int n = 0; n < s.enrolments; ++n) {
            enrolments.row({number(s.code), number(school.options.year - s.yearsBack), number(group.code),
                            number(s.callNumber), s.transferred ? "'transferido'" : "'cursando'"});
        }
    }
}

void writeGrades(const School& school, std::ostream& out)
{
    Random random(school.options.seed, Grades);
    const std::string year = number(school.options.year);
    Inserts grades(out, "INSERT INTO notas (codcli, coddisciplina, codturma, codperiodo, m1, m2, m3, m4, media,"
                        " recuperacao, premio, situacao) VALUES");
    for (const Student& s : school.students) {
        // One level per student, shared by all subjects; marksFor varies each mark around it.
        // Every student gets one row per subject, however many enrolments there are.
        const int ability = random.between(450, 950);
        const std::string student = number(s.code);
        const std::string group = number(school.classes[static_cast<std::size_t>(s.classIndex)].code);
        for (const Subject& subject : school.subjects) {
            const Marks m = marksFor(random, ability, s.transferred);
            grades.row({student, number(subject.code), group, year, hundredths(m.m1), hundredths(m.m2),
                        hundredths(m.m3), hundredths(m.m4), hundredths(m.media), hundredths(m.recuperacao),
                        quoted(m.premio), quoted(m.situacao)});
        }
    }
}

// Picks a text and puts the student's first name in place of its first "%s"; a text without one
// stays as it is. "MARIA SOUZA" gives "MARIA", and a name without a space is used whole, because
// substr then receives npos as its length.
std::string announcement(Random& random, const Student& student)
{
    std::string text = random.pick(words::announcements());
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, student.name.substr(0, student.name.find(' ')));
    return text;
}

// Announcements queued for immediate sending and not sent yet, each to one
// guardian's device.
void writeAnnouncements(const School& school, std::ostream& out)
{
    // The loop picks a student for each announcement, which an empty list cannot supply.
    if (school.students.empty())
        return;
    Random random(school.options.seed, Notices);
    const std::string cnpj = quoted(onlyDigits(school.cnpj));
    Inserts notices(out, "INSERT INTO cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, IMEI, cnpj,"
                         " Enviado, dtParaEnvio, envioImediato) VALUES");
    for (int k = 0; k < school.options.announcements; ++k) {
        const Student& student = random.pick(school.students);
        // The responsible guardian's device is preferred, then the mother's, then the father's. If
        // filled rejects all three, an IMEI is made from 4,000,000 plus the announcement's
        // position, so that the row still has a device.
        std::string device = filled(student.imeiResponsavel);
        if (device.empty())
            device = filled(student.imeiMae);
        if (device.empty())
            device = filled(student.imeiPai);
        if (device.empty())
            device = imei(4'000'000 + static_cast<std::uint64_t>(k), school.options.seed);
        const int hour = random.between(7, 18);
        const int minute = random.below(60);
        const int second = random.below(60);
        // The quotes are part of the format, so the time goes into the row without quoted. A value
        // such as '07:05:09' takes ten characters and the closing zero, which fits in 16.
        char time[16];
        std::snprintf(time, sizeof time, "'%02d:%02d:%02d'", hour, minute, second);
        // The values in braces are evaluated from left to right, so the text is drawn before the
        // date. Swapping them would change both for the same seed.
        notices.row({quoted(announcement(random, student)),
                     quoted(dateIn(school.options.year, random.between(31, 330))), time, "'S'", number(student.code),
                     quoted(device), cnpj, "'N'", "NULL", "'S'"});
    }
}

} // namespace

void writeLocal(const School& school, std::ostream& out)
{
    // In MySQL an ALTER TABLE commits implicitly, so both must come before START TRANSACTION. The
    // announcements name these two columns, so their inserts would fail without them.
    out << "ALTER TABLE cadcomunicado ADD dtParaEnvio date;\n"
           "ALTER TABLE cadcomunicado ADD envioImediato char(1) default 'N';\n"
           "SET NAMES utf8mb4;\n"
           "START TRANSACTION;\n";
    writeCompany(school, out);
    writeClasses(school, out);
    writeStudents(school, out);
    writeGrades(school, out);
    writeAnnouncements(school, out);
    out << "COMMIT;\n";
}

} // namespace generator
