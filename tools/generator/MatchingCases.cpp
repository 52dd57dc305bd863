#include "MatchingCases.h"

#include "Random.h"
#include "Vocabulary.h"

#include <cstdint>
#include <string>

namespace generator {

namespace {

enum Stream : std::uint64_t { Cases = 30 };

// As the office types a number when it keeps the digits together.
std::string atSchool(const Phone& phone)
{
    return "(" + phone.area + ") " + (phone.mobile ? "9" : "") + phone.line.substr(0, 4) + "-" + phone.line.substr(4);
}

class Planter {
public:
    Planter(School& school, PhoneBook& phones)
        : school_(school)
        , phones_(phones)
        , random_(school.options.seed, Cases)
    {
    }

    void run()
    {
        // One phone: the father's of one student, the mother's of another.
        const Phone shared = phones_.mobile(random_);
        newStudent().telpai = atSchool(shared);
        newStudent().telmae = atSchool(shared);
        newDevice(shared);

        // A guardian who typed only the last five digits: they end two
        // different fathers' phones.
        const Phone whole = phones_.mobile(random_);
        Phone alike = phones_.mobile(random_);
        alike.line = alike.line.substr(0, 3) + whole.line.substr(3);
        newStudent().telpai = atSchool(whole);
        newStudent().telcontatopai = atSchool(alike);
        newDevice(whole).phone = whole.line.substr(3);

        // Students 2 and 10 share the responsible guardian's home phone.
        const Phone home = phones_.landline(random_);
        school_.students[1].respFone = atSchool(home);
        school_.students[9].respFone = atSchool(home);
        newDevice(home);

        // Enrolled twice in the year.
        const Phone twice = phones_.mobile(random_);
        Student& repeated = newStudent();
        repeated.telmae = atSchool(twice);
        repeated.enrolments = 2;
        newDevice(twice);

        // Enrolled only the year before, with the phone of this year's
        // student that comes after.
        const Phone old = phones_.mobile(random_);
        Student& former = newStudent();
        former.telpai = atSchool(old);
        former.yearsBack = 1;
        newStudent().telpai = atSchool(old);
        newDevice(old);

        // Three devices for one phone; the last in the list has no IMEI.
        const Phone contested = phones_.mobile(random_);
        newStudent().telpai = atSchool(contested);
        newDevice(contested).holder = "ADRIANA MOURA SALES";
        newDevice(contested).holder = "BRUNO MOURA SALES";
        Device& blank = newDevice(contested);
        blank.holder = "CAMILA MOURA SALES";
        blank.imei.clear();

        // Work and home phones.
        const Phone work = phones_.landline(random_);
        newStudent().telemppai = atSchool(work);
        newDevice(work);
        const Phone mothersHome = phones_.landline(random_);
        newStudent().telampmae = atSchool(mothersHome);
        newDevice(mothersHome);
    }

private:
    Student& newStudent()
    {
        const int year = school_.options.year;
        Student student{};
        student.code = static_cast<int>(school_.students.size()) + 1;
        student.classIndex = static_cast<int>(school_.classes.size()) - 1;
        student.callNumber = 31 + planted_++;
        student.birthDate = dateIn(year - 10, random_.below(365));
        student.name = random_.pick(words::girlsNames());
        student.name += " " + random_.pick(words::surnames());
        student.name += " " + random_.pick(words::surnames());
        std::string father = random_.pick(words::boysNames());
        father += " " + random_.pick(words::surnames());
        student.father = std::move(father);
        std::string mother = random_.pick(words::girlsNames());
        mother += " " + random_.pick(words::surnames());
        student.mother = std::move(mother);
        school_.students.push_back(std::move(student));
        return school_.students.back();
    }

    Device& newDevice(const Phone& phone)
    {
        Device device;
        device.imei = imei(6'000'000 + school_.devices.size(), school_.options.seed);
        device.phone = typedInApp(phone, random_);
        std::string holder = random_.pick(words::boysNames());
        holder += " " + random_.pick(words::surnames());
        device.holder = std::move(holder);
        device.registered = dateIn(school_.options.year - 1, random_.below(365)) + " 10:00:00";
        school_.devices.push_back(std::move(device));
        return school_.devices.back();
    }

    School& school_;
    PhoneBook& phones_;
    Random random_;
    int planted_ = 0;
};

} // namespace

void addMatchingCases(School& school, PhoneBook& phones)
{
    if (school.students.size() < 10 || school.devices.empty())
        return;
    Planter(school, phones).run();
}

} // namespace generator
