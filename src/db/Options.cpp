#include "db/Options.h"

#include "db/Error.h"

#include <mysql.h>

#include <type_traits>

namespace db {

namespace {

static_assert(std::is_same_v<my_bool, char>, "SessionOptions keeps the library's my_bool values as char");

// The ways to log in that never hand the password itself to the server: the
// native one and ed25519 send a proof made from the server's challenge.
// caching_sha2_password (MySQL 8's default) sends the password itself when
// the session is encrypted, and encrypted with a key the server sends when it
// is not; only over TLS whose server was checked is that the real server.
// Whatever other way a server asks for (mysql_clear_password, dialog,
// sha256_password...) is refused before the password leaves.
QByteArray allowedLogins(const ConnectionSettings& settings)
{
    QByteArray allowed = "mysql_native_password,client_ed25519";
    if (settings.tls)
        allowed += ",caching_sha2_password";
    return allowed;
}

} // namespace

SessionOptions::SessionOptions(const ConnectionSettings& settings, const QByteArray& fingerprint)
    : connectTimeout_(settings.connectTimeout)
    , readTimeout_(settings.readTimeout)
    , writeTimeout_(settings.writeTimeout)
    , verify_(settings.tlsVerify ? 1 : 0)
    , pluginFolder_(settings.pluginFolder.toLocal8Bit())
    , caFile_(settings.tlsCaFile.toLocal8Bit())
    , fingerprint_(fingerprint)
    , allowedLogins_(allowedLogins(settings))
{
    options_ = {
        {MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout_, "MYSQL_OPT_CONNECT_TIMEOUT"},
        {MYSQL_OPT_READ_TIMEOUT, &readTimeout_, "MYSQL_OPT_READ_TIMEOUT"},
        {MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout_, "MYSQL_OPT_WRITE_TIMEOUT"},
        {MYSQL_SET_CHARSET_NAME, "utf8mb4", "MYSQL_SET_CHARSET_NAME"},
        // The library reads an unsigned int here. A server never gets a file
        // of ours, whatever statement it answers with a request for one.
        {MYSQL_OPT_LOCAL_INFILE, &noLocalFiles_, "MYSQL_OPT_LOCAL_INFILE"},
    };
    if (!pluginFolder_.isEmpty())
        options_.push_back({MYSQL_PLUGIN_DIR, pluginFolder_.constData(), "MYSQL_PLUGIN_DIR"});
    if (settings.compress)
        options_.push_back({MYSQL_OPT_COMPRESS, nullptr, "MYSQL_OPT_COMPRESS"});
    if (settings.tls) {
        // With a certificate check or a pinned fingerprint the library
        // refuses a server that offers no TLS before sending it anything.
        options_.push_back({MYSQL_OPT_SSL_ENFORCE, &enforce_, "MYSQL_OPT_SSL_ENFORCE"});
        options_.push_back({MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify_, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT"});
        options_.push_back({MARIADB_OPT_TLS_VERSION, "TLSv1.2,TLSv1.3", "MARIADB_OPT_TLS_VERSION"});
        if (!caFile_.isEmpty())
            options_.push_back({MYSQL_OPT_SSL_CA, caFile_.constData(), "MYSQL_OPT_SSL_CA"});
        if (!fingerprint_.isEmpty())
            options_.push_back({MARIADB_OPT_TLS_PEER_FP, fingerprint_.constData(), "MARIADB_OPT_TLS_PEER_FP"});
    }
    options_.push_back({MARIADB_OPT_RESTRICTED_AUTH, allowedLogins_.constData(), "MARIADB_OPT_RESTRICTED_AUTH"});
}

void setOptions(st_mysql* handle, const std::vector<ClientOption>& options)
{
    for (const ClientOption& option : options) {
        if (mysql_optionsv(handle, static_cast<mysql_option>(option.option), option.value) != 0) {
            throw Error(QStringLiteral("A biblioteca cliente do MariaDB (libmariadb %1) não aceitou a opção %2, e "
                                       "a conexão não foi aberta sem ela. O Peraluz precisa da libmariadb %3 ou "
                                       "mais nova.")
                            .arg(QString::fromLatin1(mysql_get_client_info()), QString::fromLatin1(option.name),
                                 QStringLiteral(PERALUZ_LIBMARIADB_MINIMA)));
        }
    }
}

} // namespace db
