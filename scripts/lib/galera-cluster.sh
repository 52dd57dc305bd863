# shellcheck shell=bash
#
# A private, throw-away three-node Galera cluster on loopback, for the tests
# of the cloud's connection to a multi-primary cluster.
#
# Source this file, then:
#
#   trap 'gcl_stop' EXIT
#   gcl_start
#
# Each node has its own data directory under ${TMPDIR:-/tmp}, its own client
# port and socket, and its own group communication, IST and SST ports, all on
# 127.0.0.1. There is no state transfer at start-up: one data directory is
# initialised, started once as a cluster of its own (which gives it the
# cluster's state UUID), given the test account, shut down cleanly and
# copied; the three copies then start at the same state, node 1 bootstrapping
# the cluster and the other two joining it. On success it exports
#
#   PERALUZ_TEST_CLUSTER_HOST      127.0.0.1
#   PERALUZ_TEST_CLUSTER_PORTS     the three client ports, "p1,p2,p3"
#   PERALUZ_TEST_CLUSTER_PIDS      the three servers' pids, in the same order
#   PERALUZ_TEST_CLUSTER_USER      peraluz_admin (ALL PRIVILEGES, every node)
#   PERALUZ_TEST_CLUSTER_PASSWORD  random, hex
#   GCL_DIR                        the cluster's temporary directory
#
# gcl_stop shuts every node down and removes the directory; safe to call more
# than once, after a gcl_start that failed halfway and after a test killed a
# node. Knobs: GCL_START_TIMEOUT (seconds to wait for each step, default 60);
# GCL_DURABLE=1 keeps each node's own durable commits (each commit flushed to
# disk, as on a production server) instead of the faster test settings.

# The private server's helpers: finding programs, free ports, liveness.
# shellcheck source-path=SCRIPTDIR source=private-mariadb.sh
source "$(dirname -- "${BASH_SOURCE[0]}")/private-mariadb.sh"

_GCL_DIR=${_GCL_DIR:-}
_GCL_PIDS=()

_gcl_err() {
    printf 'galera-cluster: %s\n' "$*" >&2
}

_gcl_provider() {
    local path
    for path in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so \
        /usr/lib/galera-4/libgalera_smm.so; do
        if [[ -e $path ]]; then
            printf '%s\n' "$path"
            return 0
        fi
    done
    return 1
}

# Free ports, none of them twice: n -> the ports on one line.
_gcl_pick_ports() {
    local wanted=$1 ports=() port known
    while ((${#ports[@]} < wanted)); do
        port=$(_pmdb_pick_port) || return 1
        known=0
        for p in "${ports[@]}"; do
            [[ $p == "$port" ]] && known=1
        done
        ((known)) || ports+=("$port")
    done
    printf '%s\n' "${ports[*]}"
}

_gcl_sql() {
    local socket=$1 client
    shift
    client=$(_pmdb_find mariadb mysql) || return 1
    env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
        "$client" --no-defaults --socket="$socket" --user=root --batch --silent --skip-column-names "$@"
}

# node number, extra options...: starts that node's server in the
# background and records its pid.
_gcl_launch() {
    local n=$1 dir=$_GCL_DIR
    shift
    local node=$dir/node$n
    local launcher=()
    if command -v setsid >/dev/null 2>&1; then
        launcher=(setsid)
    fi
    # Durability buys nothing on a cluster deleted after the run, unless
    # what is measured is how a real one commits.
    _GCL_DURABILITY=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0)
    if [[ ${GCL_DURABLE:-0} == 1 ]]; then
        _GCL_DURABILITY=()
    fi
    local address="gcomm://127.0.0.1:${_GCL_GCOMM[0]},127.0.0.1:${_GCL_GCOMM[1]},127.0.0.1:${_GCL_GCOMM[2]}"
    local i=$((n - 1))
    # Failure detection shorter than Galera's own: a killed node leaves the
    # others waiting for it some seconds before they go on without it. Not
    # much shorter: on a busy machine with two cores (the whole suite runs
    # beside the cluster) a live node that was not scheduled for two seconds
    # was taken for dead, and a starting cluster fell apart.
    local provider_options="gmcast.listen_addr=tcp://127.0.0.1:${_GCL_GCOMM[i]};base_host=127.0.0.1"
    provider_options+=";base_port=${_GCL_GCOMM[i]};ist.recv_addr=127.0.0.1:${_GCL_IST[i]};gcache.size=64M"
    provider_options+=";evs.keepalive_period=PT1S;evs.inactive_check_period=PT1S;evs.suspect_timeout=PT5S"
    provider_options+=";evs.inactive_timeout=PT10S;evs.install_timeout=PT10S;pc.wait_prim_timeout=PT20S"
    "${launcher[@]}" "$_GCL_MARIADBD" --no-defaults "${_GCL_USER[@]}" \
        --datadir="$node/data" \
        --tmpdir="$node/tmp" \
        --socket="$node/mysqld.sock" \
        --pid-file="$node/mysqld.pid" \
        --log-error="$node/error.log" \
        --bind-address=127.0.0.1 \
        --port="${_GCL_CLIENT[i]}" \
        --skip-name-resolve \
        --innodb-buffer-pool-size=64M \
        --innodb-log-file-size=48M \
        "${_GCL_DURABILITY[@]}" \
        --character-set-server=utf8mb4 \
        --collation-server=utf8mb4_general_ci \
        --max-connections=500 \
        --binlog-format=ROW \
        --default-storage-engine=InnoDB \
        --innodb-autoinc-lock-mode=2 \
        --wsrep-on=ON \
        --wsrep-provider="$_GCL_PROVIDER" \
        --wsrep-cluster-name=peraluz_teste \
        --wsrep-cluster-address="$address" \
        --wsrep-node-name="node$n" \
        --wsrep-node-address="127.0.0.1:${_GCL_GCOMM[i]}" \
        --wsrep-node-incoming-address="127.0.0.1:${_GCL_CLIENT[i]}" \
        --wsrep-sst-method=rsync \
        --wsrep-sst-receive-address="127.0.0.1:${_GCL_SST[i]}" \
        --wsrep-provider-options="$provider_options" \
        --wsrep-slave-threads=2 \
        "$@" \
        </dev/null >>"$node/mariadbd.out" 2>&1 &
    _GCL_PIDS[i]=$!
}

# node number: waits until the node answers and is ready for writes.
_gcl_wait_ready() {
    local n=$1 i=$(($1 - 1)) deadline=$((SECONDS + ${GCL_START_TIMEOUT:-60})) ready
    local node=$_GCL_DIR/node$n
    while ((SECONDS <= deadline)); do
        if ready=$(_gcl_sql "$node/mysqld.sock" --connect-timeout=2 \
            -e "SHOW GLOBAL STATUS LIKE 'wsrep_ready'" 2>/dev/null) && [[ $ready == *ON ]]; then
            return 0
        fi
        if ! _pmdb_alive "${_GCL_PIDS[i]}"; then
            _gcl_err "o nó $n terminou ao iniciar"
            _pmdb_show_log "$node/error.log" "registro de erros do nó $n"
            return 1
        fi
        sleep 0.1
    done
    _gcl_err "o nó $n não ficou pronto em ${GCL_START_TIMEOUT:-60} s"
    _pmdb_show_log "$node/error.log" "registro de erros do nó $n"
    return 1
}

_gcl_cluster_size() {
    _gcl_sql "$_GCL_DIR/node$1/mysqld.sock" --connect-timeout=2 \
        -e "SHOW GLOBAL STATUS LIKE 'wsrep_cluster_size'" 2>/dev/null | awk '{ print $2 }'
}

# node number: a clean shutdown, waited for.
_gcl_shutdown() {
    local n=$1 i=$(($1 - 1)) admin pid
    local node=$_GCL_DIR/node$n
    pid=${_GCL_PIDS[i]:-}
    [[ -n $pid ]] || return 0
    if [[ -r $node/mysqld.pid ]]; then
        local from_file
        from_file=$(<"$node/mysqld.pid") || true
        [[ $from_file =~ ^[0-9]+$ ]] && pid=$from_file
    fi
    if _pmdb_alive "$pid" && _pmdb_is_ours "$pid" "$node"; then
        if [[ -S $node/mysqld.sock ]] && admin=$(_pmdb_find mariadb-admin mysqladmin); then
            timeout 30 env -u MYSQL_PWD -u MYSQL_HOST -u MYSQL_TCP_PORT -u MYSQL_UNIX_PORT \
                "$admin" --no-defaults --socket="$node/mysqld.sock" --user=root \
                --connect-timeout=5 --shutdown-timeout=20 shutdown >/dev/null 2>&1 || true
        fi
        if ! _pmdb_wait_gone "$pid" 20; then
            kill -TERM "$pid" 2>/dev/null || true
            if ! _pmdb_wait_gone "$pid" 10; then
                kill -KILL "$pid" 2>/dev/null || true
                _pmdb_wait_gone "$pid" 5 || _gcl_err "o nó $n (pid $pid) não terminou"
            fi
        fi
    fi
    _GCL_PIDS[i]=
}

gcl_start() {
    if [[ -n $_GCL_DIR ]]; then
        _gcl_err "já iniciado em $_GCL_DIR"
        return 1
    fi
    _GCL_MARIADBD=$(_pmdb_find mariadbd mysqld) || {
        _gcl_err "mariadbd não encontrado (Debian: apt-get install mariadb-server)"
        return 1
    }
    local install_db
    install_db=$(_pmdb_find mariadb-install-db mysql_install_db) || {
        _gcl_err "mariadb-install-db não encontrado (Debian: apt-get install mariadb-server)"
        return 1
    }
    _GCL_PROVIDER=$(_gcl_provider) || {
        _gcl_err "libgalera_smm.so não encontrada (Debian: apt-get install galera-4)"
        return 1
    }
    command -v rsync >/dev/null 2>&1 || {
        _gcl_err "rsync não encontrado (Debian: apt-get install rsync)"
        return 1
    }

    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/peraluz-galera.XXXXXX") || return 1
    # Unix sockets must fit in 108 bytes.
    if ((${#dir} > 80)); then
        rmdir -- "$dir"
        dir=$(mktemp -d /tmp/peraluz-galera.XXXXXX) || return 1
    fi
    chmod 0700 "$dir"
    _GCL_DIR=$dir
    export GCL_DIR=$dir

    local ports picked
    picked=$(_gcl_pick_ports 12) || {
        _gcl_err "não há portas TCP livres"
        gcl_stop
        return 1
    }
    read -r -a ports <<<"$picked"
    _GCL_CLIENT=("${ports[@]:0:3}")
    _GCL_GCOMM=("${ports[@]:3:3}")
    _GCL_IST=("${ports[@]:6:3}")
    _GCL_SST=("${ports[@]:9:3}")

    # As root the servers run as the mysql account: the rsync daemon that
    # carries a joiner's incremental transfer drops root for "nobody", who
    # could not write into root's data directories, but keeps any other
    # account it is started as.
    _GCL_USER=()
    if ! mkdir -p "$dir/node1/data" "$dir/node1/tmp" || ! chmod 0700 "$dir/node1" "$dir/node1/data" "$dir/node1/tmp"; then
        gcl_stop
        return 1
    fi
    if ((EUID == 0)); then
        if ! id mysql >/dev/null 2>&1; then
            _gcl_err "como root, o cluster roda com a conta mysql, que não existe (Debian: apt-get install mariadb-server)"
            gcl_stop
            return 1
        fi
        _GCL_USER=(--user=mysql)
        chown -R mysql: "$dir"
    fi
    if ! "$install_db" --no-defaults "${_GCL_USER[@]}" --force --datadir="$dir/node1/data" \
        --tmpdir="$dir/node1/tmp" --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
        --innodb-log-file-size=48M </dev/null >"$dir/install.log" 2>&1; then
        _gcl_err "o mariadb-install-db falhou"
        _pmdb_show_log "$dir/install.log" "saída do mariadb-install-db"
        gcl_stop
        return 1
    fi

    # The first start gives the data its cluster state; the account made
    # there is in every copy.
    _gcl_launch 1 --wsrep-new-cluster
    _gcl_wait_ready 1 || {
        gcl_stop
        return 1
    }
    local password host sql
    password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    sql="DELETE FROM mysql.global_priv WHERE User = 'root' AND Host <> 'localhost';
DELETE FROM mysql.proxies_priv WHERE Host <> 'localhost';
FLUSH PRIVILEGES;"
    for host in 127.0.0.1 localhost %; do
        sql+="
CREATE USER 'peraluz_admin'@'$host' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'peraluz_admin'@'$host' WITH GRANT OPTION;"
    done
    if ! printf '%s\n' "$sql" | _gcl_sql "$dir/node1/mysqld.sock" >"$dir/setup.log" 2>&1; then
        _gcl_err "não foi possível criar a conta peraluz_admin"
        _pmdb_show_log "$dir/setup.log" "saída do cliente"
        gcl_stop
        return 1
    fi
    _gcl_shutdown 1
    if ! grep -q '^safe_to_bootstrap: *1' "$dir/node1/data/grastate.dat" 2>/dev/null; then
        _gcl_err "o nó 1 não terminou de forma limpa"
        _pmdb_show_log "$dir/node1/error.log" "registro de erros do nó 1"
        gcl_stop
        return 1
    fi
    rm -f "$dir/node1/error.log" "$dir/node1/data/galera.cache" "$dir/node1/data/gvwstate.dat"
    local n
    for n in 2 3; do
        cp -a "$dir/node1" "$dir/node$n" || {
            gcl_stop
            return 1
        }
    done

    _gcl_launch 1 --wsrep-new-cluster
    _gcl_wait_ready 1 || {
        gcl_stop
        return 1
    }
    _gcl_launch 2
    _gcl_launch 3
    for n in 2 3; do
        _gcl_wait_ready "$n" || {
            gcl_stop
            return 1
        }
    done
    local deadline=$((SECONDS + ${GCL_START_TIMEOUT:-60})) all
    while :; do
        all=1
        for n in 1 2 3; do
            [[ $(_gcl_cluster_size "$n") == 3 ]] || all=0
        done
        ((all)) && break
        if ((SECONDS > deadline)); then
            _gcl_err "o cluster não chegou a 3 nós em ${GCL_START_TIMEOUT:-60} s"
            gcl_stop
            return 1
        fi
        sleep 0.1
    done

    # The pid files name the servers themselves, whatever the launcher did.
    local pid
    for n in 1 2 3; do
        pid=$(cat "$dir/node$n/mysqld.pid" 2>/dev/null) || true
        [[ $pid =~ ^[0-9]+$ ]] && _GCL_PIDS[n - 1]=$pid
    done

    export PERALUZ_TEST_CLUSTER_HOST=127.0.0.1
    export PERALUZ_TEST_CLUSTER_PORTS="${_GCL_CLIENT[0]},${_GCL_CLIENT[1]},${_GCL_CLIENT[2]}"
    export PERALUZ_TEST_CLUSTER_PIDS="${_GCL_PIDS[0]},${_GCL_PIDS[1]},${_GCL_PIDS[2]}"
    export PERALUZ_TEST_CLUSTER_USER=peraluz_admin
    export PERALUZ_TEST_CLUSTER_PASSWORD=$password
    printf 'Cluster Galera particular em 127.0.0.1:%s\n' "$PERALUZ_TEST_CLUSTER_PORTS" >&2
    return 0
}

gcl_stop() {
    local dir=$_GCL_DIR n
    [[ -n $dir ]] || return 0
    # The joiners first, the one that bootstrapped last.
    for n in 3 2 1; do
        _gcl_shutdown "$n"
    done
    case $dir in
    */peraluz-galera.*) rm -rf -- "$dir" || _gcl_err "não foi possível apagar $dir" ;;
    esac
    _GCL_DIR=
    _GCL_PIDS=()
    unset GCL_DIR PERALUZ_TEST_CLUSTER_HOST PERALUZ_TEST_CLUSTER_PORTS PERALUZ_TEST_CLUSTER_PIDS \
        PERALUZ_TEST_CLUSTER_USER PERALUZ_TEST_CLUSTER_PASSWORD
    return 0
}
