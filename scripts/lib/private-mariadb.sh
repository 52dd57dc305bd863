# shellcheck shell=bash
#
# A private, throw-away MariaDB server for the test suite.
#
# Source this file, then:
#
#   trap 'pmdb_stop' EXIT
#   pmdb_start
#
# pmdb_start initialises a fresh data directory under ${TMPDIR:-/tmp}, starts
# mariadbd on 127.0.0.1 with a random free port and its own unix socket, and
# creates the account the tests log in with. It never reads /etc/mysql and
# never touches a system server. On success it exports
#
#   PERALUZ_TEST_DB_HOST      127.0.0.1
#   PERALUZ_TEST_DB_PORT      the TCP port
#   PERALUZ_TEST_DB_USER      peraluz_admin (ALL PRIVILEGES ... WITH GRANT OPTION)
#   PERALUZ_TEST_DB_PASSWORD  random, hex
#   PERALUZ_TEST_DB_SOCKET    the unix socket
#   PMDB_DIR                  the server's temporary directory
#   PMDB_DEFAULTS_FILE        a client option file for that account, so
#                             `mariadb --defaults-file="$PMDB_DEFAULTS_FILE"`
#                             gets you a prompt while debugging
#
# pmdb_stop shuts the server down and removes its directory. It is safe to call
# more than once, and after a pmdb_start that failed halfway.
#
# Knobs: PMDB_START_TIMEOUT (seconds to wait for the server, default 60);
# PMDB_DURABLE=1 keeps the server's own durable commits (each commit flushed
# to disk, as on a production server) instead of the faster test settings;
# PMDB_TLS_DIR offers TLS (see pmdb_start); PMDB_SERVER_OPTS, options for
# mariadbd separated by blanks (e.g. "--binlog-format=STATEMENT --log-bin"),
# come after ours and so win over them; those that only take effect when the
# data directory is made (lower_case_table_names) go to mariadb-install-db too.

_PMDB_OWNED_DIR=${_PMDB_OWNED_DIR:-}
_PMDB_PID=${_PMDB_PID:-}

_pmdb_err() {
    printf 'private-mariadb: %s\n' "$*" >&2
}

# Prints the path of the first of the given programs that exists. mariadbd
# lives in /usr/sbin, which is not on a normal user's PATH on Debian.
_pmdb_find() {
    local name dir
    for name in "$@"; do
        if command -v "$name" 2>/dev/null; then
            return 0
        fi
        for dir in /usr/sbin /usr/local/sbin /sbin /usr/bin; do
            if [[ -x $dir/$name ]]; then
                printf '%s\n' "$dir/$name"
                return 0
            fi
        done
    done
    return 1
}

# True while the process exists and is not a zombie. A server that we detach
# is reparented, and not every init reaps promptly, so kill -0 alone would
# call a dead server alive.
_pmdb_alive() {
    local pid=$1 stat
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    if [[ -d /proc/$pid ]]; then
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
        stat=${stat##*) }
        # No bare "return" in here: run from an EXIT trap it would hand back
        # the status of whatever failed before the trap, not of the test.
        if [[ ${stat%% *} == [ZX] ]]; then
            return 1
        fi
        return 0
    fi
    if [[ -d /proc/self ]]; then
        return 1
    fi
    kill -0 "$pid" 2>/dev/null && return 0
    return 1
}

# True if the process is the mariadbd we started in the given directory, so a
# stale pid file can never make us kill somebody else's process.
_pmdb_is_ours() {
    local pid=$1 dir=$2 arg args=()
    if [[ ! -r /proc/$pid/cmdline ]]; then
        return 0
    fi
    mapfile -d '' -t args <"/proc/$pid/cmdline" 2>/dev/null || return 1
    for arg in "${args[@]}"; do
        if [[ $arg == "--datadir=$dir/data" ]]; then
            return 0
        fi
    done
    return 1
}

_pmdb_wait_gone() {
    local pid=$1 tenths=$(($2 * 10))
    while ((tenths > 0)); do
        _pmdb_alive "$pid" || return 0
        sleep 0.1
        tenths=$((tenths - 1))
    done
    ! _pmdb_alive "$pid"
}

_pmdb_port_in_use() {
    # Loopback either answers or refuses at once; the timeout is only a guard.
    # shellcheck disable=SC2016 # $1 is meant for the inner shell
    timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' _ "$1" 2>/dev/null
}

# A port some socket already holds in any state: a server listening, and also
# the local end of an outgoing connection, which a connection attempt cannot
# see but which makes a server's bind fail with "Address already in use".
_pmdb_port_held() {
    local hex table
    hex=$(printf ':%04X ' "$1")
    for table in /proc/net/tcp /proc/net/tcp6; do
        [[ -r $table ]] || continue
        # The second column is the local address, "ADDR:PORT" in hex.
        if awk -v port="$hex" 'NR > 1 && index($2 " ", port) { found = 1 } END { exit !found }' "$table"; then
            return 0
        fi
    done
    return 1
}

# A free port outside the range the kernel hands out to outgoing connections
# (Linux's ip_local_port_range, 32768-60999 by default): a port picked there
# could be taken by any connection between the pick and the server's bind.
_pmdb_pick_port() {
    local port _ low=20000 high=60000 ephemeral_low ephemeral_high
    if read -r ephemeral_low ephemeral_high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null; then
        if ((ephemeral_low - 1 - low >= 2000)); then
            high=$((ephemeral_low - 1))
        elif ((ephemeral_high + 2000 < 65000)); then
            low=$((ephemeral_high + 1))
            high=65000
        fi
    fi
    for _ in {1..40}; do
        port=$((low + (RANDOM * 32768 + RANDOM) % (high - low + 1)))
        if ! _pmdb_port_held "$port" && ! _pmdb_port_in_use "$port"; then
            printf '%s\n' "$port"
            return 0
        fi
    done
    return 1
}

# Runs the command-line client as root over the socket; SQL comes on stdin.
# MYSQL_PWD and friends from the caller's environment would otherwise be
# picked up by the client and spoil the password-less root login.
_pmdb_root_sql() {
    local client
    client=$(_pmdb_find mariadb mysql) || {
        _pmdb_err "nenhum cliente mariadb (ou mysql) encontrado"
        return 1
    }
    env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
        "$client" --no-defaults --socket="$_PMDB_OWNED_DIR/mysqld.sock" \
        --user=root --batch --silent
}

_pmdb_ping() {
    env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
        "$1" --no-defaults --socket="$2" --user=root --connect-timeout=2 \
        ping >/dev/null 2>&1
}

_pmdb_show_log() {
    local file=$1 title=$2
    [[ -s $file ]] || return 0
    _pmdb_err "---- $title ($file) ----"
    tail -n 60 "$file" >&2 || true
    _pmdb_err "---- fim de $title ----"
}

pmdb_start() {
    if [[ -n $_PMDB_OWNED_DIR ]]; then
        _pmdb_err "já iniciado em $_PMDB_OWNED_DIR"
        return 1
    fi

    local mariadbd install_db admin
    mariadbd=$(_pmdb_find mariadbd mysqld) || {
        _pmdb_err "mariadbd não encontrado (Debian: apt-get install mariadb-server)"
        return 1
    }
    install_db=$(_pmdb_find mariadb-install-db mysql_install_db) || {
        _pmdb_err "mariadb-install-db não encontrado (Debian: apt-get install mariadb-server)"
        return 1
    }
    admin=$(_pmdb_find mariadb-admin mysqladmin) || {
        _pmdb_err "mariadb-admin não encontrado (Debian: apt-get install mariadb-client)"
        return 1
    }

    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/peraluz-mariadb.XXXXXX") || {
        _pmdb_err "não foi possível criar uma pasta temporária em ${TMPDIR:-/tmp}"
        return 1
    }
    # A unix socket path must fit in 108 bytes; a deep TMPDIR would not do.
    if ((${#dir} > 90)); then
        rmdir -- "$dir"
        dir=$(mktemp -d /tmp/peraluz-mariadb.XXXXXX) || return 1
    fi
    chmod 0700 "$dir"
    _PMDB_OWNED_DIR=$dir
    _PMDB_PID=
    export PMDB_DIR=$dir

    local user_opt=()
    if ((EUID == 0)); then
        user_opt=(--user=root)
    fi

    # Durability buys nothing on a server that is deleted after the run,
    # unless what is measured is how a real server commits.
    local innodb_opts=(
        --innodb-buffer-pool-size=128M
        --innodb-log-file-size=48M
    )
    if [[ ${PMDB_DURABLE:-0} != 1 ]]; then
        innodb_opts+=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0)
    fi

    # Word splitting is the point: one option per word.
    local server_opts=() install_opts=() opt
    read -r -a server_opts <<<"${PMDB_SERVER_OPTS:-}"
    for opt in "${server_opts[@]}"; do
        case ${opt//_/-} in
        --lower-case-table-names=*) install_opts+=("$opt") ;;
        esac
    done

    mkdir -m 0700 "$dir/data" "$dir/tmp" || {
        pmdb_stop
        return 1
    }

    # --force: skip the host name lookup, which fails without an /etc/hosts
    # and can stall on a slow resolver; the accounts it would name go anyway.
    if ! "$install_db" --no-defaults "${user_opt[@]}" \
        --force \
        --datadir="$dir/data" \
        --tmpdir="$dir/tmp" \
        --auth-root-authentication-method=normal \
        --skip-test-db \
        --skip-name-resolve \
        "${innodb_opts[@]}" \
        "${install_opts[@]}" \
        </dev/null >"$dir/install.log" 2>&1; then
        _pmdb_err "o mariadb-install-db falhou"
        _pmdb_show_log "$dir/install.log" "saída do mariadb-install-db"
        pmdb_stop
        return 1
    fi

    # PMDB_TLS_DIR: a folder with ca.pem, cert.pem and cert.key makes the
    # server offer TLS with that certificate (FLUSH SSL reads them again).
    local tls_opts=()
    if [[ -n ${PMDB_TLS_DIR:-} ]]; then
        tls_opts=(--ssl-ca="$PMDB_TLS_DIR/ca.pem" --ssl-cert="$PMDB_TLS_DIR/cert.pem" --ssl-key="$PMDB_TLS_DIR/cert.key")
    fi

    local launcher=()
    if command -v setsid >/dev/null 2>&1; then
        # Own session: a Ctrl-C at the terminal goes to the test script, whose
        # trap then shuts the server down in order.
        launcher=(setsid)
    fi

    local attempt port pid up deadline
    local sock=$dir/mysqld.sock
    local timeout_s=${PMDB_START_TIMEOUT:-60}
    for attempt in 1 2 3 4 5; do
        port=$(_pmdb_pick_port) || {
            _pmdb_err "nenhuma porta TCP livre fora da faixa das conexões de saída"
            pmdb_stop
            return 1
        }
        if [[ -e $dir/error.log ]]; then
            mv -f -- "$dir/error.log" "$dir/error.log.$((attempt - 1))"
        fi

        pid=$(
            "${launcher[@]}" "$mariadbd" --no-defaults "${user_opt[@]}" \
                --datadir="$dir/data" \
                --tmpdir="$dir/tmp" \
                --socket="$sock" \
                --pid-file="$dir/mysqld.pid" \
                --log-error="$dir/error.log" \
                --bind-address=127.0.0.1 \
                --port="$port" \
                --skip-name-resolve \
                --skip-log-bin \
                --sync-binlog=0 \
                "${innodb_opts[@]}" \
                --character-set-server=utf8mb4 \
                --collation-server=utf8mb4_general_ci \
                --max-connections=500 \
                "${tls_opts[@]}" \
                "${server_opts[@]}" \
                </dev/null >>"$dir/mariadbd.out" 2>&1 &
            echo $!
        )
        _PMDB_PID=$pid

        up=0
        deadline=$((SECONDS + timeout_s))
        while ((SECONDS <= deadline)); do
            if _pmdb_ping "$admin" "$sock"; then
                up=1
                break
            fi
            _pmdb_alive "$pid" || break
            sleep 0.1
        done
        ((up)) && break

        if ! _pmdb_alive "$pid" &&
            grep -qE 'Bind on TCP/IP port|Address already in use' "$dir/error.log" 2>/dev/null; then
            # Somebody took the port between our check and the bind.
            _PMDB_PID=
            continue
        fi

        if _pmdb_alive "$pid"; then
            _pmdb_err "o mariadbd não respondeu em ${timeout_s} s"
        else
            _pmdb_err "o mariadbd terminou ao iniciar"
        fi
        _pmdb_show_log "$dir/error.log" "registro de erros do mariadbd"
        _pmdb_show_log "$dir/mariadbd.out" "saída do mariadbd"
        pmdb_stop
        return 1
    done

    if ((!up)); then
        _pmdb_err "o mariadbd não conseguiu abrir uma porta TCP em $attempt tentativas"
        _pmdb_show_log "$dir/error.log" "registro de erros do mariadbd"
        pmdb_stop
        return 1
    fi

    # The pid file names the server itself, whatever the launcher did.
    if [[ -r $dir/mysqld.pid ]]; then
        pid=$(<"$dir/mysqld.pid")
        if [[ $pid =~ ^[0-9]+$ ]]; then
            _PMDB_PID=$pid
        fi
    fi

    local password
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    if [[ ${#password} -ne 32 ]]; then
        _pmdb_err "não foi possível ler /dev/urandom"
        pmdb_stop
        return 1
    fi

    # Only root@localhost (the socket, in our 0700 directory) keeps its empty
    # password; the password-less root accounts reachable over TCP go.
    local host sql
    sql="DELETE FROM mysql.global_priv WHERE User = 'root' AND Host <> 'localhost';
DELETE FROM mysql.proxies_priv WHERE Host <> 'localhost';
FLUSH PRIVILEGES;"
    for host in 127.0.0.1 localhost %; do
        sql+="
CREATE USER 'peraluz_admin'@'$host' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'peraluz_admin'@'$host' WITH GRANT OPTION;"
    done
    if ! printf '%s\n' "$sql" | _pmdb_root_sql >"$dir/setup.log" 2>&1; then
        _pmdb_err "não foi possível criar a conta peraluz_admin"
        _pmdb_show_log "$dir/setup.log" "saída do cliente"
        pmdb_stop
        return 1
    fi

    (
        umask 077
        printf '[client]\nhost=127.0.0.1\nport=%s\nuser=peraluz_admin\npassword=%s\n' \
            "$port" "$password" >"$dir/client.cnf"
    ) || {
        pmdb_stop
        return 1
    }
    chmod 0600 "$dir/client.cnf"

    export PERALUZ_TEST_DB_HOST=127.0.0.1
    export PERALUZ_TEST_DB_PORT=$port
    export PERALUZ_TEST_DB_USER=peraluz_admin
    export PERALUZ_TEST_DB_PASSWORD=$password
    export PERALUZ_TEST_DB_SOCKET=$sock
    export PMDB_DEFAULTS_FILE=$dir/client.cnf

    printf 'MariaDB particular em 127.0.0.1:%s\n' "$port" >&2
    return 0
}

pmdb_stop() {
    local dir=$_PMDB_OWNED_DIR pid=$_PMDB_PID admin
    if [[ -z $dir ]]; then
        return 0
    fi

    if [[ -r $dir/mysqld.pid ]]; then
        local from_file
        from_file=$(<"$dir/mysqld.pid") || true
        if [[ $from_file =~ ^[0-9]+$ ]]; then
            pid=$from_file
        fi
    fi

    if [[ -n $pid ]] && _pmdb_alive "$pid" && _pmdb_is_ours "$pid" "$dir"; then
        local asked=0
        if [[ -S $dir/mysqld.sock ]] && admin=$(_pmdb_find mariadb-admin mysqladmin); then
            if timeout 30 env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
                "$admin" --no-defaults --socket="$dir/mysqld.sock" --user=root \
                --connect-timeout=5 --shutdown-timeout=20 \
                shutdown >/dev/null 2>&1; then
                asked=1
            fi
        fi
        # A server that never got as far as its socket is simply signalled.
        if ((asked == 0)) || ! _pmdb_wait_gone "$pid" 20; then
            kill -TERM "$pid" 2>/dev/null || true
            if ! _pmdb_wait_gone "$pid" 10; then
                kill -KILL "$pid" 2>/dev/null || true
                _pmdb_wait_gone "$pid" 5 || _pmdb_err "o mariadbd (pid $pid) não terminou"
            fi
        fi
    fi

    case $dir in
    */peraluz-mariadb.*) rm -rf -- "$dir" || _pmdb_err "não foi possível apagar $dir" ;;
    esac

    _PMDB_OWNED_DIR=
    _PMDB_PID=
    unset PMDB_DIR PMDB_DEFAULTS_FILE \
        PERALUZ_TEST_DB_HOST PERALUZ_TEST_DB_PORT PERALUZ_TEST_DB_USER \
        PERALUZ_TEST_DB_PASSWORD PERALUZ_TEST_DB_SOCKET
    return 0
}
