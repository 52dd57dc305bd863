/*
 * Normalises certificate fingerprints and settles whether a connection is encrypted.
 * settleEncryption() first fills in tls when the section has no such key, asking onThisMachine()
 * about the cloud's server, then checks the settled values against each other. Contradictions are
 * added to problems with their line numbers, without stopping at the first. It counts fingerprints
 * by the comma that sha1Fingerprints() puts between them, so both must keep the same separator.
 */
#include "program/TlsSettings.h"

#include "db/ServerList.h"

#include <QRegularExpression>

#include <cctype>
#include <utility>

namespace program {

namespace {

// "AB:CD:…" as openssl prints it, or the 40 digits alone: the same
// fingerprint; an empty optional when the text is neither.
std::optional<QString> sha1Fingerprint(const QString& text)
{
    QString digits = text.trimmed();
    // Colons are dropped wherever they stand: the 59 characters of the openssl form come down to
    // the same 40 digits as the plain form.
    digits.remove(QLatin1Char(':'));
    if (digits.size() != 40)
        return std::nullopt;
    for (const QChar c : digits) {
        // isxdigit() is defined only for unsigned char values and EOF, so a character outside
        // ASCII is swapped for 'x', which is no hexadecimal digit and fails the text.
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return std::nullopt;
    }
    return digits.toUpper();
}

} // namespace

std::optional<QString> sha1Fingerprints(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QString();
    QStringList fingerprints;
    // Empty parts are kept so that a stray comma is an error: a text ending in "," has an empty
    // last entry, which fails the length check.
    for (const QString& entry : text.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        const auto fingerprint = sha1Fingerprint(entry);
        if (!fingerprint)
            return std::nullopt;
        fingerprints << *fingerprint;
    }
    return fingerprints.join(QLatin1Char(','));
}

bool onThisMachine(const QString& server)
{
    if (server.trimmed().isEmpty())
        return false;
    for (const db::ServerAddress& address : db::serverList(server, 3306)) {
        if (address.host.isEmpty() || address.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            continue;
        // Matches 127.x.x.x, ::1 short or in eight groups, and the IPv4-mapped form. Names are not
        // resolved: any name but localhost counts as another machine.
        static const QRegularExpression loopback(
            QStringLiteral(
                "^(127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}|::1|(0{1,4}:){7}0{0,3}1|::ffff:127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})$"),
            QRegularExpression::CaseInsensitiveOption);
        if (!loopback.match(address.host).hasMatch())
            return false;
    }
    return true;
}

void settleEncryption(const QString& section, db::ConnectionSettings& connection,
                      const std::function<int(const char*)>& lineOf, QStringList& problems)
{
    const auto named = [&](const char* name) {
        return QStringLiteral("linha %1, [%2] %3").arg(lineOf(name)).arg(section, QLatin1String(name));
    };
    const bool checks = !connection.tlsCaFile.isEmpty() || !connection.tlsFingerprint.isEmpty();
    if (lineOf("tls") == 0) {
        if (section == QLatin1String("cloud"))
            connection.tls = checks || (!connection.server.trimmed().isEmpty() && !onThisMachine(connection.server));
        else
            connection.tls = checks;
    } else if (!connection.tls) {
        const std::pair<const char*, const QString*> checkKeys[] = {{"tlsCa", &connection.tlsCaFile},
                                                                    {"tlsFingerprint", &connection.tlsFingerprint}};
        for (const auto& [name, value] : checkKeys) {
            if (!value->isEmpty()) {
                problems << named(name)
                                + QStringLiteral(": não vale com tls=não (linha %1); apague uma das duas")
                                      .arg(lineOf("tls"));
            }
        }
    }
    // tls may have been switched on just above without a key of its own; it is held to the same
    // rule.
    if (connection.tls && !connection.tlsVerify && connection.tlsFingerprint.isEmpty()) {
        problems << named("tlsVerify")
                        + QStringLiteral(
                            "=não: só é aceito com a impressão digital do certificado do servidor em tlsFingerprint "
                            "(sem conferir nem uma nem outra, qualquer um no caminho se passaria pelo servidor)");
    }
    // Two fingerprints have one comma between them, hence the + 1; an empty text has to be told
    // apart, or it would count as one.
    const qsizetype fingerprints = connection.tlsFingerprint.isEmpty()
                                     ? 0
                                     : connection.tlsFingerprint.count(QLatin1Char(',')) + 1;
    if (fingerprints > 1 && !connection.server.trimmed().isEmpty()) {
        const std::size_t servers = db::serverList(connection.server, connection.port).size();
        if (static_cast<std::size_t>(fingerprints) != servers) {
            problems << named("tlsFingerprint")
                            + QStringLiteral(
                                  ": %1 impressões digitais para %2 servidor(es) em server; dê uma só, ou uma por "
                                  "servidor, na ordem da lista")
                                  .arg(fingerprints)
                                  .arg(servers);
        }
    }
}

} // namespace program
