# shellcheck shell=bash
#
# Loads the demonstration school (scripts/demo-data over the test schema)
# into the private MariaDB server and writes a peraluz.ini that points at it.
#
#   source scripts/lib/private-mariadb.sh
#   source scripts/lib/demo-school.sh
#   pmdb_start
#   demo_school_load "$folder"     # exports PERALUZ_CONFIG=$folder/peraluz.ini
#
# The folder must exist; sys.txt, banco.txt and peraluz.ini go into it. The
# school's database is escola_demo, reached as root with the program's
# built-in password; the cloud is nuvem_demo, reached as peraluz_nuvem. Call it
# once per server: the accounts it creates must not exist yet.

readonly DEMO_SCHOOL_LOCAL_DATABASE=escola_demo
readonly DEMO_SCHOOL_CLOUD_DATABASE=nuvem_demo
readonly DEMO_SCHOOL_CLOUD_USER=peraluz_nuvem

_demo_school_err() {
    printf 'demo-school: %s\n' "$*" >&2
}

# Runs the client as the private server's administrator; SQL on stdin.
demo_school_sql() {
    local client
    client=$(command -v mariadb || command -v mysql) || {
        _demo_school_err "nenhum cliente mariadb (ou mysql) encontrado"
        return 1
    }
    env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
        "$client" --defaults-file="$PMDB_DEFAULTS_FILE" \
        --default-character-set=utf8mb4 --batch "$@"
}

demo_school_load() {
    local folder=${1:?demo_school_load: falta a pasta}
    local repo_root
    repo_root=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd -P)
    # The program's built-in local login: the school's server has a root
    # account with this password, and Peraluz tries it first.
    local local_user=root local_password=4061748
    local local_db=$DEMO_SCHOOL_LOCAL_DATABASE cloud_db=$DEMO_SCHOOL_CLOUD_DATABASE
    local cloud_user=$DEMO_SCHOOL_CLOUD_USER

    if [[ -z ${PMDB_DEFAULTS_FILE:-} || -z ${PERALUZ_TEST_DB_PORT:-} ]]; then
        _demo_school_err "o MariaDB particular não foi iniciado (pmdb_start)"
        return 1
    fi

    demo_school_sql <<EOF || return 1
CREATE DATABASE $local_db CHARACTER SET utf8mb4;
CREATE DATABASE $cloud_db CHARACTER SET utf8mb4;
EOF
    local database file
    for file in local cloud; do
        database=$local_db
        [[ $file == cloud ]] && database=$cloud_db
        if ! demo_school_sql "$database" <"$repo_root/tests/support/schema/$file.sql" ||
            ! demo_school_sql "$database" <"$repo_root/scripts/demo-data/$file.sql"; then
            _demo_school_err "não foi possível carregar $file.sql em $database"
            return 1
        fi
    done

    local cloud_password
    cloud_password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    if [[ ${#cloud_password} -ne 32 ]]; then
        _demo_school_err "não foi possível ler /dev/urandom"
        return 1
    fi

    # Through stdin, so that no password shows up in a process listing.
    demo_school_sql <<EOF || return 1
CREATE USER '$local_user'@'127.0.0.1' IDENTIFIED BY '$local_password';
GRANT ALL PRIVILEGES ON $local_db.* TO '$local_user'@'127.0.0.1';
CREATE USER '$cloud_user'@'127.0.0.1' IDENTIFIED BY '$cloud_password';
GRANT SELECT, INSERT, UPDATE, DELETE ON $cloud_db.* TO '$cloud_user'@'127.0.0.1';
EOF

    # Peraluz looks for sys.txt and banco.txt next to its executable first
    # and then in configFolder.
    printf '127.0.0.1\n' >"$folder/sys.txt"
    printf '%s\n' "$local_db" >"$folder/banco.txt"
    (
        umask 077
        cat >"$folder/peraluz.ini" <<EOF
[local]
server=127.0.0.1
port=$PERALUZ_TEST_DB_PORT
database=escola
user=$local_user
password=$local_password
password2=${local_password}qx
configFolder=$folder

[cloud]
server=127.0.0.1
port=$PERALUZ_TEST_DB_PORT
database=$cloud_db
user=$cloud_user
password=$cloud_password

[timeouts]
connect=10
read=120
write=120
EOF
    ) || return 1
    export PERALUZ_CONFIG=$folder/peraluz.ini
}
