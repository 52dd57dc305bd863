# shellcheck shell=bash
#
# The fifty schools again, each its own `peraluz --ciclo` process with its
# own local database on the benchmark's server, publishing at the same moment
# to a cloud on one server (the benchmark's own) and to a cloud on a
# three-node Galera cluster (scripts/lib/galera-cluster.sh), the schools
# spread over the nodes in turn. Two rounds on each: the first publication,
# and the next hour's, which replaces the rows (the announcements made
# pending again before every round). scripts/bench's "cluster" table.
#
# Needs, from scripts/bench and bench-schools.sh: sql, $generator, $program,
# $PMDB_DIR, the PERALUZ_TEST_DB_* variables, _bench_school_folder and
# _bench_schools_round.
# shellcheck disable=SC2154 # generator and the rest: scripts/bench's

# shellcheck source-path=SCRIPTDIR source=galera-cluster.sh
source scripts/lib/galera-cluster.sh

_bench_cluster_sql() {
    env -u MYSQL_PWD mariadb --no-defaults --host=127.0.0.1 --port="${PERALUZ_TEST_CLUSTER_PORTS%%,*}" \
        --user="$PERALUZ_TEST_CLUSTER_USER" --password="$PERALUZ_TEST_CLUSTER_PASSWORD" \
        --default-character-set=utf8mb4 --batch "$@"
}

bench_cluster() {
    local count=${PERALUZ_BENCH_SCHOOLS:-50} students=${_bench_schools_students:-70}
    local notices=${_bench_schools_notices:-200} devices=${_bench_schools_devices:-200}
    local base=$PMDB_DIR/cluster one=() three=() i ports start
    _bench_schools_go=$base/largada
    echo "scripts/bench: starting the three-node cluster..." >&2
    # Each node commits as the benchmark's own server does.
    GCL_DURABLE=1 gcl_start || return 1
    IFS=, read -r -a ports <<<"$PERALUZ_TEST_CLUSTER_PORTS"

    echo "scripts/bench: generating and loading $count schools for the cluster table..." >&2
    start=$(date +%s.%N)
    sql <<<'CREATE DATABASE nuvem_um CHARACTER SET utf8mb4;'
    sql nuvem_um <tests/support/schema/cloud.sql
    _bench_cluster_sql <<<'CREATE DATABASE nuvem_cluster CHARACTER SET utf8mb4;'
    _bench_cluster_sql nuvem_cluster <tests/support/schema/cloud.sql
    for i in $(seq "$count"); do
        local options=(--students "$students" --announcements "$notices" --devices "$devices" --seed $((2000 + i)))
        sql <<<"CREATE DATABASE cluster_$i CHARACTER SET utf8mb4;"
        sql "cluster_$i" <tests/support/schema/local.sql
        "$generator" --part local "${options[@]}" 2>>"$PMDB_DIR/gerador.log" | sql "cluster_$i"
        "$generator" --part cloud "${options[@]}" 2>>"$PMDB_DIR/gerador.log" >"$PMDB_DIR/nuvem.sql"
        sql nuvem_um <"$PMDB_DIR/nuvem.sql"
        _bench_cluster_sql nuvem_cluster <"$PMDB_DIR/nuvem.sql"
        _bench_school_folder "$base/um/$i" "cluster_$i" nuvem_um
        _bench_school_folder "$base/tres/$i" "cluster_$i" nuvem_cluster "${ports[$(((i - 1) % 3))]}" \
            "$PERALUZ_TEST_CLUSTER_USER" "$PERALUZ_TEST_CLUSTER_PASSWORD"
        one+=("$base/um/$i")
        three+=("$base/tres/$i")
    done
    echo "scripts/bench: loaded in $(echo "$(date +%s.%N) - $start" | bc) s" >&2

    printf '\n%d escolas (peraluz --ciclo cada uma, todas iniciadas juntas) publicando numa nuvem de um servidor\n' "$count"
    printf 'e numa nuvem num cluster Galera de três nós (as escolas distribuídas pelos nós, uma a uma). Todos os\n'
    printf 'servidores nos mesmos 2 núcleos das escolas, cada um gravando cada commit em disco. falhas: execuções que não terminaram com 0; erros: linhas\n'
    printf 'de saída com "deadlock" ou "lock wait"; notas: as das escolas na nuvem depois da rodada.\n'
    printf '\n%-10s %-10s | %9s %7s | %6s %5s | %s\n' nuvem rodada "todas (s)" CPU falhas erros notas
    printf '%s\n' "-------------------------------------------------------------------"
    local round cloud held
    for round in primeira seguinte; do
        for cloud in um tres; do
            for i in $(seq "$count"); do
                sql "cluster_$i" <<<"UPDATE cadcomunicado SET Enviado = 'N'"
            done
            if [[ $cloud == um ]]; then
                _bench_schools_round ciclo "${one[@]}"
                held=$(sql --skip-column-names nuvem_um <<<"SELECT COUNT(*) FROM notas")
            else
                _bench_schools_round ciclo "${three[@]}"
                held=$(_bench_cluster_sql --skip-column-names nuvem_cluster <<<"SET SESSION wsrep_sync_wait = 1; SELECT COUNT(*) FROM notas")
            fi
            # printf pads by bytes: "nós" needs one more.
            if [[ $cloud == um ]]; then
                printf '%-10s' "1 servidor"
            else
                printf '%-11s' "3 nós"
            fi
            printf ' %-10s | %9s %7s | %6s %5s | %s\n' "$round" "$b_seconds" "$b_cpu" "$b_failed" "$b_locks" "$held"
        done
    done
    gcl_stop
}
