#pragma once

// The school's database for the commands that only read it.

namespace db {
class Connection;
}

namespace cycle {

// Connects `local` to the school's database as peraluz.ini, sys.txt and
// banco.txt name it. Done when connected; otherwise it says what went wrong
// and returns the code the command ends with: 5 when peraluz.ini cannot be
// read, 3 when sys.txt or banco.txt cannot, 4 when the server cannot be
// reached. `diasDeLeitura`, when given, gets the days whose announcements'
// reads are followed, as peraluz.ini says. `nuvem`, when given, is set up
// for the cloud as peraluz.ini names it, to connect on its first question.
int conectarBancoDaEscola(db::Connection& local, int* diasDeLeitura = nullptr, db::Connection* nuvem = nullptr);

} // namespace cycle
