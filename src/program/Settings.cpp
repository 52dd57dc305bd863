/*
 * Finds peraluz.ini, checks its text and turns it into Settings, or refuses it with one
 * SettingsError that lists the problems found. Settings::load picks the file and has its place
 * checked, loadFile reads it, and apply lays its lines over the defaults. One table, keys, drives
 * this: a row ties a section and name to a Kind, which valueOf uses to check the text, and to a
 * setter that stores the result. Rules that span several keys run after that, and files named by
 * the settings are checked last. The functions at the end answer questions about finished
 * settings.
 */
#include "program/Settings.h"

#include "db/Error.h"
#include "db/ServerList.h"
#include "program/IniFile.h"
#include "program/TlsSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>
#include <utility>
#include <variant>

namespace program {

namespace {

// The Kind decides both the check in valueOf and which alternative of Value comes out: Text,
// Servers and Fingerprints give a QString, Port, Seconds and Days an unsigned, YesNo a bool. A
// row's setter has to read that same alternative.
enum class Kind { Text, Servers, Port, Seconds, Days, YesNo, Fingerprints };

using Value = std::variant<QString, unsigned, bool>;

// One row of the table below. Adding a key means adding a row: lookup, the error messages and
// settingKeys() all read the table.
struct Key {
    // Spelled as messages show it; the file may use other capitals.
    QLatin1StringView section;
    QLatin1StringView name;
    Kind kind;
    // A plain function pointer, so the lambdas in the table can capture nothing and reach the
    // settings through their argument alone.
    void (*set)(Settings&, const Value&);
};

// The three accessors are for the setters in the table. A setter that asks for an alternative its
// Kind does not produce compiles, but std::get throws std::bad_variant_access once a file uses
// that key.
QString text(const Value& value)
{
    return std::get<QString>(value);
}

// For Port, Seconds and Days, whose range valueOf has already checked.
unsigned number(const Value& value)
{
    return std::get<unsigned>(value);
}

bool flag(const Value& value)
{
    return std::get<bool>(value);
}

// Every key peraluz.ini may hold, section by section, in docs/CONFIGURACAO.md's order.
const Key keys[] = {
    {QLatin1StringView("local"), QLatin1StringView("server"), Kind::Servers,
     [](Settings& s, const Value& v) { s.local.server = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("port"), Kind::Port,
     [](Settings& s, const Value& v) { s.local.port = number(v); }},
    {QLatin1StringView("local"), QLatin1StringView("database"), Kind::Text,
     [](Settings& s, const Value& v) { s.local.database = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("user"), Kind::Text,
     [](Settings& s, const Value& v) { s.local.user = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("password"), Kind::Text,
     [](Settings& s, const Value& v) { s.localPasswords[0] = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("password2"), Kind::Text,
     [](Settings& s, const Value& v) { s.localPasswords[1] = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("configFolder"), Kind::Text,
     [](Settings& s, const Value& v) { s.configFolder = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("tls"), Kind::YesNo,
     [](Settings& s, const Value& v) { s.local.tls = flag(v); }},
    {QLatin1StringView("local"), QLatin1StringView("tlsVerify"), Kind::YesNo,
     [](Settings& s, const Value& v) { s.local.tlsVerify = flag(v); }},
    {QLatin1StringView("local"), QLatin1StringView("tlsCa"), Kind::Text,
     [](Settings& s, const Value& v) { s.local.tlsCaFile = text(v); }},
    {QLatin1StringView("local"), QLatin1StringView("tlsFingerprint"), Kind::Fingerprints,
     [](Settings& s, const Value& v) { s.local.tlsFingerprint = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("server"), Kind::Servers,
     [](Settings& s, const Value& v) { s.cloud.server = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("port"), Kind::Port,
     [](Settings& s, const Value& v) { s.cloud.port = number(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("database"), Kind::Text,
     [](Settings& s, const Value& v) { s.cloud.database = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("user"), Kind::Text,
     [](Settings& s, const Value& v) { s.cloud.user = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("password"), Kind::Text,
     [](Settings& s, const Value& v) { s.cloud.password = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("tls"), Kind::YesNo,
     [](Settings& s, const Value& v) { s.cloud.tls = flag(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("tlsVerify"), Kind::YesNo,
     [](Settings& s, const Value& v) { s.cloud.tlsVerify = flag(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("tlsCa"), Kind::Text,
     [](Settings& s, const Value& v) { s.cloud.tlsCaFile = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("tlsFingerprint"), Kind::Fingerprints,
     [](Settings& s, const Value& v) { s.cloud.tlsFingerprint = text(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("compress"), Kind::YesNo,
     [](Settings& s, const Value& v) { s.cloud.compress = flag(v); }},
    {QLatin1StringView("cloud"), QLatin1StringView("diasDeLeitura"), Kind::Days,
     [](Settings& s, const Value& v) { s.diasDeLeitura = static_cast<int>(number(v)); }},
    {QLatin1StringView("timeouts"), QLatin1StringView("connect"), Kind::Seconds,
     [](Settings& s, const Value& v) { s.local.connectTimeout = s.cloud.connectTimeout = number(v); }},
    {QLatin1StringView("timeouts"), QLatin1StringView("read"), Kind::Seconds,
     [](Settings& s, const Value& v) { s.local.readTimeout = s.cloud.readTimeout = number(v); }},
    {QLatin1StringView("timeouts"), QLatin1StringView("write"), Kind::Seconds,
     [](Settings& s, const Value& v) { s.local.writeTimeout = s.cloud.writeTimeout = number(v); }},
};

// Finds the row whatever the capitals, or nullptr. The pointer leads into the static table, so it
// stays valid and serves as the key's identity in apply's record of lines seen.
const Key* findKey(const QString& section, const QString& name)
{
    for (const Key& key : keys) {
        if (key.section.compare(section, Qt::CaseInsensitive) == 0 && key.name.compare(name, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

// The section's own spelling, or empty when there is no such section.
QString knownSection(const QString& name)
{
    // The table's spelling is returned, not the caller's: "[CLOUD]" gives "cloud". keysOf relies
    // on it.
    for (const Key& key : keys) {
        if (key.section.compare(name, Qt::CaseInsensitive) == 0)
            return key.section;
    }
    return {};
}

// The names a section accepts, for the message about an unknown key: "timeouts" gives "connect,
// read, write". The comparison is exact, so the section has to come from knownSection.
QString keysOf(const QString& section)
{
    QStringList names;
    for (const Key& key : keys) {
        if (key.section == section)
            names << key.name;
    }
    return names.join(QStringLiteral(", "));
}

// Reads a whole number with both limits included, or nothing. Signs, blanks and decimals are
// refused; leading zeros are accepted, so "03306" is 3306.
std::optional<unsigned> numberIn(const QString& text, unsigned lowest, unsigned highest)
{
    // Nine digits at most, because 999999999 still fits in a 32-bit unsigned while ten digits may
    // not. The sum below therefore cannot wrap round into the accepted range.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    unsigned value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // "3306" builds up as 3, 33, 330, 3306.
        value = value * 10 + static_cast<unsigned>(c.unicode() - '0');
    }
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Accepts the listed words in any capitals; other text, the empty one included, is neither yes nor
// no and gives nothing.
std::optional<bool> yesOrNo(const QString& text)
{
    const QString word = text.toLower();
    for (const char* yes : {"true", "sim", "yes", "on", "1"}) {
        if (word == QLatin1StringView(yes))
            return true;
    }
    for (const char* no : {"false", "não", "nao", "no", "off", "0"}) {
        // Read as UTF-8, unlike the yes words, because "não" is not plain ASCII: taken as Latin-1,
        // its two bytes for "ã" would become two characters and never match.
        if (word == QString::fromUtf8(no))
            return false;
    }
    return std::nullopt;
}

// The value the line gives the key, or why it cannot be right.
std::variant<Value, QString> valueOf(Kind kind, const QString& text)
{
    // Each accepted value is wrapped in Value explicitly. A bare QString would select the other
    // alternative of the result and be taken for the reason of a refusal.
    switch (kind) {
    // Text is taken as it stands, even when empty; an empty cloud server, database, user or
    // password is told later by missingCloudSetting.
    case Kind::Text:
        return Value(text);
    case Kind::Servers:
        // Several, tried in order; each entry's port is checked here, the
        // key's own port is whatever `port` says.
        try {
            // Called only for the exception it may throw. Its result is dropped and the text is
            // stored as written, so the 3306 given here does not reach the settings.
            db::serverList(text, 3306);
        } catch (const db::Error& error) {
            return QStringLiteral("não é uma lista de servidores (%1)").arg(error.message());
        }
        return Value(text);
    case Kind::Port:
        if (const auto port = numberIn(text, 1, 65535))
            return Value(*port);
        return QStringLiteral("não é um número de 1 a 65535");
    case Kind::Seconds:
        if (const auto seconds = numberIn(text, 1, 3600))
            return Value(*seconds);
        return QStringLiteral("não é um número de 1 a 3600");
    case Kind::Days:
        // The upper limit also keeps the setter's conversion to int in range.
        if (const auto days = numberIn(text, 1, 366))
            return Value(*days);
        return QStringLiteral("não é um número de 1 a 366");
    case Kind::YesNo:
        if (const auto yes = yesOrNo(text))
            return Value(*yes);
        return QStringLiteral("não é sim nem não (true/false, sim/não, yes/no, on/off, 1/0)");
    case Kind::Fingerprints:
        // What is stored is the text sha1Fingerprints returns, not the one in the line.
        if (const auto fingerprints = sha1Fingerprints(text))
            return Value(*fingerprints);
        return QStringLiteral("não é uma impressão digital SHA-1 (40 algarismos hexadecimais, com ou sem \":\" entre "
                              "os pares), nem uma lista delas separadas por vírgula");
    }
    // Each Kind returns above. A new Kind without a case would end here, and its lines would be
    // refused with an empty reason.
    return QString();
}

// Applies the file's lines over the defaults; every line that cannot be
// right goes to problems instead.
Settings apply(const QList<IniLine>& lines, QStringList& problems)
{
    // Starting from the defaults is what lets a key absent from the file keep its value.
    Settings settings = Settings::defaults();
    // Empty before the first section header and under an unknown one.
    QString section;
    // Tells apart the two ways section can be empty: before the first header a key is a problem of
    // its own, under an unknown header it is passed over.
    bool inUnknownSection = false;
    // The line where each key first appeared, used to report repetitions and to point at lines in
    // the encryption check.
    QHash<const Key*, int> seen;
    for (const IniLine& line : lines) {
        const QString where = QStringLiteral("linha %1").arg(line.number);
        // The continue statements in this switch move on to the next line of the file; only a key
        // line breaks out and reaches the code below.
        switch (line.kind) {
        case IniLine::NotUtf8:
            problems << where + QStringLiteral(": o texto não está em UTF-8 (salve o arquivo com a codificação UTF-8)");
            continue;
        case IniLine::Malformed:
            problems << where + QStringLiteral(": não é \"chave=valor\", \"[seção]\" nem um comentário");
            continue;
        case IniLine::Section:
            section = knownSection(line.name);
            inUnknownSection = section.isEmpty();
            if (inUnknownSection) {
                problems << where
                                + QStringLiteral(
                                      ", [%1]: seção desconhecida (as seções são [local], [cloud] e [timeouts])")
                                      .arg(line.name);
            }
            continue;
        case IniLine::Value:
            break;
        }
        // The header has already been reported, so one misspelt section gives one problem and not
        // one more for each key under it.
        if (inUnknownSection)
            continue;
        if (section.isEmpty()) {
            problems << where + QStringLiteral(", %1: chave fora de uma seção").arg(line.name);
            continue;
        }
        const QString named = QStringLiteral("%1, [%2] %3").arg(where, section, line.name);
        const Key* key = findKey(section, line.name);
        if (!key) {
            // Its value stays out: a misspelt password's key is the usual case.
            problems << named
                            + QStringLiteral(": chave desconhecida (as de [%1] são %2)").arg(section, keysOf(section));
            continue;
        }
        // The record goes by table row, so "Port" and "port" in the same section are the same key,
        // even when the section header appears twice. The first line stands.
        if (seen.contains(key)) {
            problems << named + QStringLiteral(": repetida (já aparece na linha %1)").arg(seen.value(key));
            continue;
        }
        // Recorded before the value is checked, so a repetition is reported even when the first
        // line was refused.
        seen.insert(key, line.number);
        const auto value = valueOf(key->kind, line.value);
        // The refused value is printed with its reason. Passwords stay out of the message because
        // their keys are Kind::Text, which valueOf does not refuse; giving them a stricter Kind
        // would print them.
        if (const auto* reason = std::get_if<QString>(&value))
            problems << named + QLatin1Char('=') + line.value + QStringLiteral(": ") + *reason;
        else
            key->set(settings, std::get<Value>(value));
    }
    // Only when each line was accepted: a refused line leaves the default in place, and judging
    // keys together on such a mix could report problems the file does not have.
    if (problems.isEmpty()) {
        // Pointers, because an initializer list copies its elements: settleEncryption has to work
        // on the settings returned below, not on copies.
        for (const auto& [name, connection] : {std::pair{QStringLiteral("local"), &settings.local},
                                               std::pair{QStringLiteral("cloud"), &settings.cloud}}) {
            // The line that set the key, or 0 when the file does not set it.
            const auto lineOf = [&seen, &name](const char* key) {
                return seen.value(findKey(name, QLatin1String(key)), 0);
            };
            settleEncryption(name, *connection, lineOf, problems);
        }
    }
    // Returned even when there are problems, so the caller has to look at those before using the
    // settings.
    return settings;
}

// The settings, once each file they name is as trusted as they are.
Settings trusted(Settings settings, const ConfigPlaces& places)
{
    // This comes after loading because the names are known only once the file has been read.
    // Without any tlsCa the loop does nothing.
    for (const QString& named : namedFiles(settings))
        places.requireTrusted(named);
    return settings;
}

} // namespace

// The base that apply builds on, and the whole result of load when no file is found.
Settings Settings::defaults()
{
    Settings settings;
    settings.local.server = QStringLiteral("localhost");
    settings.local.port = 3306;
    settings.local.database = QStringLiteral("escola");
    settings.local.user = QStringLiteral("root");
    settings.localPasswords = {QStringLiteral("4061748"), QStringLiteral("4061748qx")};
    // Left empty so that missingCloudSetting names cloud/server until a file gives one.
    settings.cloud.server.clear();
    settings.cloud.port = 3306;
    // Off: on a fast line the processor time it takes at both ends costs
    // more than the bytes it saves (scripts/bench measures both); a school
    // behind a slow line turns it on.
    settings.cloud.compress = false;
#ifdef Q_OS_WIN
    // This folder is also where load(exeFolder) looks for peraluz.ini after the executable's own.
    settings.configFolder = QStringLiteral("C:\\bkp");
#else
    settings.configFolder = QStringLiteral("/etc/peraluz");
#endif
    return settings;
}

// Only builds the path; whether the file exists is not looked at.
QString Settings::besideExecutable(const QString& exeFolder)
{
    return QDir(exeFolder).filePath(QStringLiteral("peraluz.ini"));
}

Settings Settings::load(const QString& exeFolder)
{
    // The fallback comes from the defaults because the file is not read yet: a configFolder
    // written in peraluz.ini cannot change where peraluz.ini itself is sought.
    return load(exeFolder, defaults().configFolder);
}

Settings Settings::load(const QString& exeFolder, const QString& fallbackFolder)
{
    ConfigPlaces places;
    places.exeFolder = exeFolder;
    places.fallbackFolder = fallbackFolder;
    return load(places);
}

Settings Settings::load(const ConfigPlaces& places)
{
    // An empty variable counts as unset. One that names a missing file stops with an error instead
    // of falling back to the folders, so a mistyped path does not silently start the program on
    // other settings.
    const QString configured = qEnvironmentVariable("PERALUZ_CONFIG");
    if (!configured.isEmpty()) {
        if (!QFileInfo(configured).exists()) {
            throw SettingsError(QStringLiteral("O arquivo de configuração %1, indicado em PERALUZ_CONFIG, não existe.")
                                    .arg(configured));
        }
        // Before reading, so nothing is taken from a file the check refuses.
        places.requireTrusted(configured);
        return trusted(loadFile(configured), places);
    }
    // Only a file that is not there at all means looking further; a link
    // to nowhere is a mistake to tell.
    for (const QString& folder : places.settingsFolders()) {
        const QFileInfo file(QDir(folder).filePath(QStringLiteral("peraluz.ini")));
        // The first folder that has the file decides: files are not merged, and an error in this
        // one does not lead to the next folder.
        if (file.exists() || file.isSymLink()) {
            places.requireTrusted(file.filePath());
            return trusted(loadFile(file.filePath()), places);
        }
    }
    // Having no file is not an error: the defaults come back with source empty.
    return defaults();
}

Settings Settings::loadFile(const QString& path)
{
    // Builds the exception without throwing it, so the throw stays visible at each place of
    // failure.
    const auto unreadable = [&path](const QString& why) {
        return SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2.").arg(path, why));
    };
    const QFileInfo info(path);
    if (info.isDir())
        throw unreadable(QStringLiteral("é uma pasta"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw unreadable(info.exists() && !info.isReadable()
                             ? QStringLiteral("o usuário que roda o Peraluz não tem permissão de leitura")
                             : file.errorString());
    }
    const QByteArray content = file.readAll();
    // readAll has no failure result of its own: it returns what it got. Without this test, a file
    // cut short by a read error would be parsed as if it were whole.
    if (file.error() != QFileDevice::NoError)
        throw unreadable(file.errorString());

    QStringList problems;
    Settings settings = apply(readIni(content), problems);
    // The problems go out together, one to a line, so the file can be corrected in one pass.
    if (!problems.isEmpty())
        throw SettingsError(QStringLiteral("Configuração inválida em %1:\n").arg(path)
                            + problems.join(QLatin1Char('\n')));
    settings.source = path;
    return settings;
}

// A file named for both connections is listed once. Paths are compared as written, so two
// spellings of one path are two entries.
QStringList namedFiles(const Settings& settings)
{
    QStringList files;
    for (const QString& file : {settings.local.tlsCaFile, settings.cloud.tlsCaFile}) {
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

QStringList settingKeys()
{
    QStringList names;
    for (const Key& key : keys)
        names << QString(key.section) + QLatin1Char('/') + QString(key.name);
    return names;
}

QString plainTextCloud(const Settings& settings)
{
    // Trimmed once, so that blanks around the name affect neither the tests nor the message.
    const QString server = settings.cloud.server.trimmed();
    if (settings.cloud.tls || server.isEmpty() || onThisMachine(server))
        return {};
    return QStringLiteral("a conexão com a nuvem (%1) não é criptografada (tls=não)").arg(server);
}

// The order of the tests decides which key is named when several are missing. The port is not
// asked for: it has a default, and valueOf refuses one out of range.
QString missingCloudSetting(const Settings& settings)
{
    if (settings.cloud.server.isEmpty())
        return QStringLiteral("cloud/server");
    if (settings.cloud.database.isEmpty())
        return QStringLiteral("cloud/database");
    if (settings.cloud.user.isEmpty())
        return QStringLiteral("cloud/user");
    if (settings.cloud.password.isEmpty())
        return QStringLiteral("cloud/password");
    return {};
}

} // namespace program
