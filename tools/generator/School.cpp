/*
 * Builds a made-up school in memory from the options: its name and numbers, classes, subjects,
 * students and devices. buildSchool() runs the steps in a fixed order, as each feeds the next.
 * Enrolment fills in the students and lists the guardian mobiles that can be found, a third of
 * those phones are given devices, and the IMEIs of these devices then go into some students'
 * slots. The values are drawn from seeded streams, so adding, dropping or reordering a draw shifts
 * the later draws of its stream.
 */
#include "School.h"

#include "MatchingCases.h"
#include "Phones.h"
#include "Random.h"
#include "Vocabulary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>

namespace generator {

namespace {

// Each concern draws from a stream of its own.
enum Stream : std::uint64_t { People = 1, Slots, Devices, Names };

// Decides which IMEI field of the student a phone leads to: buildSchool() takes Pai to imeiPai,
// Mae to imeiMae and anything else to imeiResponsavel, so a new value would end up there too.
enum class Slot { Pai, Mae, Responsavel };

// A guardian's mobile, as the office typed it in a slot Peraluz searches.
struct GuardianPhone {
    Slot slot;
    // Also the key by which buildSchool() looks up the phone's device in deviceOfLine.
    std::string line;
};

std::string firstName(Random& random, bool boy)
{
    return random.pick(boy ? words::boysNames() : words::girlsNames());
}

// The names of a string of draws, in order: the operands of + are not
// sequenced, and the output must not depend on the compiler.
std::string anyone(Random& random)
{
    std::string name = firstName(random, random.percent(30));
    name += " " + random.pick(words::surnames());
    name += " " + random.pick(words::surnames());
    return name;
}

// Eight random digits and a fixed 0001 make the first twelve; the two check digits follow, the
// second one computed over the first as well.
std::string cnpjDigits(Random& random)
{
    std::string digits;
    for (int i = 0; i < 8; ++i)
        digits += static_cast<char>('0' + random.below(10));
    digits += "0001";
    for (const int length : {12, 13}) {
        int sum = 0;
        // The weights fall to 2 and start again at 9: for 12 digits 5 4 3 2 9 8 7 6 5 4 3 2, for
        // 13 the same with a 6 in front.
        int weight = length - 7;
        for (int i = 0; i < length; ++i) {
            sum += (digits[static_cast<std::size_t>(i)] - '0') * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        const int rest = sum % 11;
        // A remainder of 4 gives 7. Remainders 0 and 1 give 0, since 11 or 10 would not fit in one
        // digit.
        digits += static_cast<char>('0' + (rest < 2 ? 0 : 11 - rest));
    }
    return digits;
}

// Expects the 14 bare digits of cnpjDigits(); with fewer than 12, substr() throws.
std::string punctuated(const std::string& cnpj)
{
    return cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" + cnpj.substr(8, 4) + "-"
         + cnpj.substr(12, 2);
}

std::vector<SchoolClass> classesFor(int students)
{
    const auto& levels = words::levels();
    // Rounded up to classes of 30: 3000 students make 100 classes, 3001 make 101, and none still
    // make one.
    const int count = std::max(1, (students + 29) / 30);
    std::vector<SchoolClass> classes;
    for (int k = 0; k < count; ++k) {
        const auto level = static_cast<std::size_t>(k) % levels.size();
        // Every level gets its group A before any gets a B: with 12 levels, k = 13 is level 1,
        // group 1, or "2º ANO B".
        const int group = k / static_cast<int>(levels.size());
        std::string name = levels[level] + " " + static_cast<char>('A' + group % 26);
        // After Z the letters start again with a number: group 26 is A2, group 52 is A3.
        if (group >= 26)
            name += std::to_string(group / 26 + 1);
        // Index 9 is the first secondary level in words::levels(), so the two must change
        // together. Secondary groups from G on (group 6) are taught at night.
        const bool secondary = level >= 9;
        const char* shift = secondary && group >= 6 ? "NOTURNO" : group % 2 == 0 ? "MATUTINO" : "VESPERTINO";
        classes.push_back({k + 1, name, shift});
    }
    return classes;
}

std::vector<Subject> subjectsFor(int count)
{
    const auto& names = words::subjects();
    std::vector<Subject> subjects;
    for (int j = 0; j < count; ++j) {
        // Past the end of the list the names start again with a number: with 18 names, j = 18 is
        // the first name followed by 2.
        const auto index = static_cast<std::size_t>(j) % names.size();
        std::string name = names[index];
        if (j >= static_cast<int>(names.size()))
            name += " " + std::to_string(j / static_cast<int>(names.size()) + 1);
        // The last one, an elective, never got a place on the report card.
        const std::optional<int> order = j == count - 1 && count > 1 ? std::nullopt : std::optional<int>(j + 1);
        subjects.push_back({j + 1, name, order});
    }
    return subjects;
}

// Builds the students and notes down the guardians' mobiles that Peraluz
// can find, each once (brothers and sisters share their parents' phones).
class Enrolment {
public:
    Enrolment(School& school, PhoneBook& phones)
        : school_(school)
        , phones_(phones)
        , random_(school.options.seed, People)
    {
    }

    void run()
    {
        const int year = school_.options.year;
        for (int i = 0; i < school_.options.students; ++i) {
            Student student{};
            student.code = i + 1;
            student.classIndex = std::min(i / 30, static_cast<int>(school_.classes.size()) - 1);
            student.callNumber = i % 30 + 1;
            student.transferred = random_.percent(2);
            // The same remainder as in classesFor(), so that age fits class: for 2024, level 0
            // gives births in 2018 or 2017.
            const int level = student.classIndex % static_cast<int>(words::levels().size());
            const int born = year - 6 - level - random_.below(2);
            student.birthDate = dateIn(born, random_.below(365));
            const bool boy = random_.percent(50);
            std::string given = firstName(random_, boy);
            if (random_.percent(30))
                given += " " + firstName(random_, boy);
            // The elder one is the student stored last, hence the test for i > 0. Several siblings
            // can follow one another, all with the same parents.
            if (i > 0 && random_.percent(5)) {
                sibling(student, school_.students.back());
            } else {
                family(student);
            }
            // family() or sibling() has just added this student's surnames, so the full name
            // cannot be put together before.
            student.name = given + " " + surnames_.back();
            household(student);
            school_.students.push_back(std::move(student));
        }
    }

    // Each student's guardian mobiles, in the slots they were typed in.
    std::vector<std::vector<GuardianPhone>> mobiles;
    // Every guardian mobile that Peraluz can find, with the guardian's name.
    std::vector<std::pair<Phone, Value>> findable;

private:
    // Draws a mobile and returns it as typed. It is noted in both lists only if typed.found is
    // set, and mobiles must already have this student's entry, as back() is where it goes.
    Value mobile(Slot slot, const Value& guardian)
    {
        const Phone phone = phones_.mobile(random_);
        const Typed typed = typedAtSchool(phone, random_);
        if (typed.found) {
            mobiles.back().push_back({slot, phone.line});
            findable.emplace_back(phone, guardian);
        }
        return typed.text;
    }

    // Landlines are not noted in mobiles or findable, so no device is made for them.
    Value landline() { return typedAtSchool(phones_.landline(random_), random_).text; }

    // What an office leaves in a field it has no number for.
    Value nothing()
    {
        static const std::vector<Value> blanks{std::nullopt, std::nullopt, std::nullopt, "", "   "};
        return random_.pick(blanks);
    }

    void family(Student& student)
    {
        const auto& surnames = words::surnames();
        const std::string fathers = random_.pick(surnames);
        const std::string mothers = random_.pick(surnames);
        // The mother's surname comes first: LIMA from her and COSTA from him give LIMA COSTA.
        surnames_.push_back(mothers + " " + fathers);
        // One entry for each student, even if it stays empty, because buildSchool() reads
        // mobiles[i] for students[i]. It has to be there before the first call of mobile().
        mobiles.emplace_back();
        if (random_.percent(92)) {
            std::string father = firstName(random_, true);
            father += " " + random_.pick(surnames) + " " + fathers;
            student.father = std::move(father);
        }
        std::string mother = firstName(random_, false);
        mother += " " + mothers;
        if (random_.percent(50))
            mother += " " + fathers;
        student.mother = std::move(mother);
        // Without a father nothing is drawn for his three fields, and they stay as Student{} made
        // them.
        if (student.father) {
            student.telpai = random_.percent(88) ? mobile(Slot::Pai, student.father) : nothing();
            student.telemppai = random_.percent(25) ? landline() : std::nullopt;
            student.telcontatopai = random_.percent(8) ? mobile(Slot::Pai, student.father) : nothing();
        }
        student.telmae = random_.percent(93) ? mobile(Slot::Mae, student.mother) : nothing();
        student.telampmae = random_.percent(15) ? landline() : std::nullopt;
        student.telcontatomae = random_.percent(8) ? mobile(Slot::Mae, student.mother) : nothing();
        student.respFone = random_.percent(20) ? landline() : nothing();
        student.respCelular = random_.percent(30) ? mobile(Slot::Responsavel, anyone(random_)) : nothing();
    }

    // Repeats the parents and their numbers exactly as typed for the elder one. It does not go
    // through mobile(), so findable gets no second copy of a phone, while mobiles still gets an
    // entry for this student.
    void sibling(Student& student, const Student& elder)
    {
        std::string surnames = surnames_.back();
        surnames_.push_back(std::move(surnames));
        std::vector<GuardianPhone> shared = mobiles.back();
        mobiles.push_back(std::move(shared));
        student.father = elder.father;
        student.mother = elder.mother;
        student.telpai = elder.telpai;
        student.telemppai = elder.telemppai;
        student.telcontatopai = elder.telcontatopai;
        student.telmae = elder.telmae;
        student.telampmae = elder.telampmae;
        student.telcontatomae = elder.telcontatomae;
        student.respFone = elder.respFone;
        student.respCelular = elder.respCelular;
    }

    // The student's own contact numbers, which Peraluz does not search.
    void household(Student& student)
    {
        student.tel1 = random_.percent(45) ? landline() : nothing();
        // Copies a parent's field as it stands, blank or missing included, so family() or
        // sibling() must have run.
        student.tel2 = random_.percent(25) ? (random_.percent(50) ? student.telpai : student.telmae) : std::nullopt;
        // Does not go through mobile(), which would note the student's own number as a guardian's.
        student.tel3 = random_.percent(5) ? Value(typedAtSchool(phones_.mobile(random_), random_).text) : std::nullopt;
        student.telcontato = random_.percent(10) ? landline() : std::nullopt;
    }

    School& school_;
    PhoneBook& phones_;
    Random random_;
    std::vector<std::string> surnames_;
};

std::string registration(Random& random, int year)
{
    // Up to 394 days after 1 January of the year before, so a few dates fall in the school year
    // itself: for 2024 the latest is 2024-01-30.
    const std::string date = dateIn(year - 1, random.below(395));
    // Drawn one by one into variables, because the order in which function arguments are evaluated
    // is not fixed.
    const int hour = random.between(6, 22);
    const int minute = random.below(60);
    const int second = random.below(60);
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", hour, minute, second);
    return date + time;
}

} // namespace

std::string dateIn(int year, int days)
{
    using namespace std::chrono;
    // The sum is made in days, so months, years and leap days carry over: day 59 is 29 February in
    // 2024 and 1 March in 2023.
    const year_month_day date{sys_days{std::chrono::year{year} / January / 1} + std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string imei(std::uint64_t n, std::uint64_t seed)
{
    const auto& codes = words::allocationCodes();
    // The codes take turns, and the serial moves on once per round. As 7368787 shares no factor
    // with 1'000'000, serials repeat only after a million rounds, provided the sum stays within 64
    // bits. With seed 1 and eight codes, n = 0 gives 7919 and n = 8 gives 376706.
    const std::uint64_t serial = ((n / codes.size()) * 7368787 + seed * 7919) % 1'000'000;
    std::string digits = codes[n % codes.size()];
    const std::string number = std::to_string(serial);
    // Padded to six digits, 7919 becoming 007919, so that code and serial always make 14.
    digits += std::string(6 - number.size(), '0') + number;
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int digit = digits[digits.size() - 1 - i] - '0';
        // The Luhn sum, from the right. The last digit so far is doubled, because the check digit
        // will stand after it.
        if (i % 2 == 0) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    // A sum of 51 gives 9; the outer remainder turns the 10 from a sum of 50 into 0.
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
    return digits;
}

std::string onlyDigits(const std::string& text)
{
    std::string digits;
    // Compared directly because char may be negative for the bytes of accented letters, which
    // std::isdigit does not accept.
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

School buildSchool(const Options& options)
{
    School school;
    school.options = options;
    Random names(options.seed, Names);
    static const std::vector<std::string> patrons{"SÃO JOSÉ DE ANCHIETA", "NOSSA SENHORA DE NAZARÉ",
                                                  "SANTA ROSA DE LIMA", "DOM PEDRO II", "PADRE ANTÔNIO VIEIRA"};
    const std::string patron = names.pick(patrons);
    school.name = "COLÉGIO " + patron;
    school.company = "SOCIEDADE EDUCACIONAL " + patron + " LTDA";
    school.cnpj = punctuated(cnpjDigits(names));
    // Drawn again until it differs from the school's own number, which is kept punctuated while
    // this one is bare digits.
    do
        school.neighbourCnpj = cnpjDigits(names);
    while (punctuated(school.neighbourCnpj) == school.cnpj);
    // Must come before the enrolment, which needs the number of classes to place the students.
    school.classes = classesFor(options.students);
    school.subjects = subjectsFor(options.subjects);

    PhoneBook phones(options.seed);
    Enrolment enrolment(school, phones);
    enrolment.run();

    // A third of the findable guardian mobiles get devices. About a third of
    // the devices are theirs: when that is more devices than phones, some
    // guardians installed the app twice.
    Random devices(options.seed, Devices);
    auto& findable = enrolment.findable;
    // Counted before the list is cut down, as the summary reports all findable mobiles.
    school.guardianPhones = findable.size();
    devices.shuffle(findable);
    // A third, rounded up: 10 phones leave 4, and an empty list stays empty.
    findable.resize((findable.size() + 2) / 3);
    const auto total = static_cast<std::size_t>(std::max(0, options.devices));
    const std::size_t matching = findable.empty() ? 0 : std::min(total, (total + 1) / 3);
    std::map<std::string, std::string> deviceOfLine;
    std::uint64_t imeis = 0;
    for (std::size_t j = 0; j < total; ++j) {
        Device device;
        device.imei = imei(imeis++, options.seed);
        device.registered = registration(devices, options.year);
        if (j < matching) {
            // Goes round the phones again when there are more matching devices than phones.
            const auto& [phone, guardian] = findable[j % findable.size()];
            device.phone = typedInApp(phone, devices);
            device.holder = guardian;
            // emplace() keeps the first device of a line, so a second installation changes neither
            // the IMEI found later nor the count of matched phones.
            deviceOfLine.emplace(phone.line, device.imei);
        } else {
            device.phone = typedInApp(phones.mobile(devices), devices);
            device.holder = anyone(devices);
        }
        if (devices.percent(2))
            device.holder.reset();
        school.devices.push_back(std::move(device));
    }
    // Mixes the matching devices, made first, with the rest. deviceOfLine holds IMEIs and not
    // positions, so it stays valid.
    devices.shuffle(school.devices);
    school.matchedPhones = deviceOfLine.size();
    school.matchingDevices = matching;

    // Slots filled before: a tenth by a parent's device, and most students'
    // by a responsible adult's device that has since gone from the registry.
    Random slots(options.seed, Slots);
    for (std::size_t i = 0; i < school.students.size(); ++i) {
        Student& student = school.students[i];
        if (slots.percent(10) && !enrolment.mobiles[i].empty()) {
            const GuardianPhone& phone = enrolment.mobiles[i].front();
            const auto device = deviceOfLine.find(phone.line);
            Value& slot = phone.slot == Slot::Pai ? student.imeiPai
                        : phone.slot == Slot::Mae ? student.imeiMae
                                                  : student.imeiResponsavel;
            // A phone without a device gets a new IMEI. The counter runs on from the devices, so
            // as not to hand out one of theirs.
            slot = device != deviceOfLine.end() ? device->second : imei(imeis++, options.seed);
        }
        if (!student.imeiResponsavel && slots.percent(93))
            student.imeiResponsavel = imei(imeis++, options.seed);
        if (!student.imeiPai && slots.percent(3)) {
            static const std::vector<std::string> junk{"0", "", "   ", "N/D"};
            student.imeiPai = slots.pick(junk);
        }
    }
    addMatchingCases(school, phones);
    return school;
}

} // namespace generator
