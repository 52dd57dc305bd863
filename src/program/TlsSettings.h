#pragma once

// The keys of peraluz.ini that say how a connection is encrypted, checked
// together once the file is read.

#include "db/ConnectionSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace program {

// Whether every server of the list is this machine: a loopback address,
// localhost, or the local socket (no host). False for an empty list.
bool onThisMachine(const QString& server);

// A list of SHA-1 fingerprints, each "AB:CD:…" as openssl prints it or the
// 40 digits alone, as the digits in upper case separated by commas; empty
// for an empty text; nothing when an entry is no such fingerprint.
std::optional<QString> sha1Fingerprints(const QString& text);

// The section's encryption, from the keys its lines gave (lineOf: the line
// of a key of the section, 0 when the file has none): the cloud's is on
// unless the cloud is this machine or tls=não says otherwise; the school's
// server's is off unless tls=sim says so. A CA file or a fingerprint asks
// for TLS by itself, and contradicts tls=não; tlsVerify=não needs a
// fingerprint. What cannot be right goes to problems.
void settleEncryption(const QString& section, db::ConnectionSettings& connection,
                      const std::function<int(const char*)>& lineOf, QStringList& problems);

} // namespace program
