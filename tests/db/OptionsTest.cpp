// The client library's options of a new session: this library takes every
// one the settings ask for, and one it refuses (as an older library refuses
// an option it does not know) ends the session before it opens.

#include "TestPrinting.h"

#include "db/Error.h"
#include "db/Options.h"

#include <gtest/gtest.h>

#include <mysql.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Checks, option by option, that nothing the settings ask of the client library can be dropped in
// silence. Each case fills settings, turns them into a list of client options and applies the list
// to a fresh MYSQL handle. The first pass leaves the list alone and must not throw; the second
// makes one entry unknown to the library and must end in a db::Error that names it. The test
// itself opens no connection, so only the option calls are under test.
struct CloseHandle {
    void operator()(MYSQL* handle) const { mysql_close(handle); }
};

struct OptionCase {
    const char* name;
    // Edits default settings in place, so whatever a case does not set stays at the default.
    std::function<void(db::ConnectionSettings&)> settings;
    // The option the library is made to refuse.
    const char* refused;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase; without it a failing case would not be printed by name.
void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SessionOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(SessionOptionsTest, ARefusedOptionKeepsTheSessionFromOpening)
{
    const OptionCase& c = GetParam();
    db::ConnectionSettings settings;
    c.settings(settings);
    // Declared ahead of both SessionOptions, so it outlives each of them.
    const QByteArray fingerprint = settings.tlsFingerprint.toLatin1();

    // This library takes them all.
    {
        db::SessionOptions options(settings, fingerprint);
        // Created after the options and therefore closed before they are destroyed.
        std::unique_ptr<MYSQL, CloseHandle> handle(mysql_init(nullptr));
        ASSERT_TRUE(handle);
        EXPECT_NO_THROW(db::setOptions(handle.get(), options.list()));
    }

    // A library that does not know this one.
    db::SessionOptions options(settings, fingerprint);
    std::vector<db::ClientOption>& list = options.list();
    const auto option = std::find_if(list.begin(), list.end(), [&c](const db::ClientOption& o) {
        // Compares the characters: == between two bare char pointers would compare addresses.
        return QByteArray(o.name) == QByteArray(c.refused);
    });
    // Has to stop the test here, since the next line writes through the iterator and end() must
    // not be dereferenced.
    ASSERT_NE(option, list.end()) << "the settings ask for no " << c.refused;
    // Only the number changes. The entry keeps its name, which the error must still report.
    option->option = 0x7fff0000;
    std::unique_ptr<MYSQL, CloseHandle> handle(mysql_init(nullptr));
    ASSERT_TRUE(handle);
    try {
        db::setOptions(handle.get(), list);
        ADD_FAILURE() << "the session would open without " << c.refused;
    } catch (const db::Error& error) {
        // Takes the version from the library at run time, so the expected text follows whichever
        // one is linked. The two-argument arg() fills %1 and %2 in one pass.
        EXPECT_EQ(error.message(),
                  QStringLiteral("A biblioteca cliente do MariaDB (libmariadb %1) não aceitou a opção %2, e a "
                                 "conexão não foi aberta sem ela. O Peraluz precisa da libmariadb 3.3 ou mais nova.")
                      .arg(QString::fromLatin1(mysql_get_client_info()), QString::fromLatin1(c.refused)));
    }
}

void plain(db::ConnectionSettings&) {}

// Leaves tlsVerify at its default, so the certificateVerified case also holds that default to
// asking for verification.
void verified(db::ConnectionSettings& settings)
{
    settings.tls = true;
    settings.tlsCaFile = QStringLiteral("/etc/peraluz/ca.pem");
}

void pinned(db::ConnectionSettings& settings)
{
    settings.tls = true;
    settings.tlsVerify = false;
    settings.tlsFingerprint = QStringLiteral("AB:CD");
}

void withPlugins(db::ConnectionSettings& settings)
{
    settings.pluginFolder = QStringLiteral("/usr/lib/peraluz/plugin");
    settings.compress = true;
}

// MARIADB_OPT_RESTRICTED_AUTH is refused twice, once with default settings and once with TLS on.
INSTANTIATE_TEST_SUITE_P(Options, SessionOptionsTest,
                         testing::Values(OptionCase{"restrictedLogins", plain, "MARIADB_OPT_RESTRICTED_AUTH"},
                                         OptionCase{"restrictedLoginsOverTls", verified, "MARIADB_OPT_RESTRICTED_AUTH"},
                                         OptionCase{"noLocalFiles", plain, "MYSQL_OPT_LOCAL_INFILE"},
                                         OptionCase{"characterSet", plain, "MYSQL_SET_CHARSET_NAME"},
                                         OptionCase{"readTimeout", plain, "MYSQL_OPT_READ_TIMEOUT"},
                                         OptionCase{"tlsEnforced", verified, "MYSQL_OPT_SSL_ENFORCE"},
                                         OptionCase{"certificateVerified", verified,
                                                    "MYSQL_OPT_SSL_VERIFY_SERVER_CERT"},
                                         OptionCase{"tlsVersion", verified, "MARIADB_OPT_TLS_VERSION"},
                                         OptionCase{"certificateAuthority", verified, "MYSQL_OPT_SSL_CA"},
                                         OptionCase{"pinnedFingerprint", pinned, "MARIADB_OPT_TLS_PEER_FP"},
                                         OptionCase{"pluginFolder", withPlugins, "MYSQL_PLUGIN_DIR"},
                                         OptionCase{"compression", withPlugins, "MYSQL_OPT_COMPRESS"}),
                         support::CaseName());

} // namespace
