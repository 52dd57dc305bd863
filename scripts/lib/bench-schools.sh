# shellcheck shell=bash
#
# Many schools, one cloud: scripts/bench's last table. Each of
# ${PERALUZ_BENCH_SCHOOLS:-50} generated schools (70 students: about 1,000
# grades; 200 pending announcements; 200 devices in the cloud; a CNPJ of its
# own) has its own local database, its own folder with sys.txt, banco.txt and
# peraluz.ini, and its own data folder, as a school's own machine would. All
# of them run `peraluz --ciclo` at the same moment against one cloud database
# on the benchmark's server. Beside them, one school with all their students,
# announcements and devices runs alone against a cloud of its own. Two
# rounds: the first publication, into a cloud without these schools' rows,
# and the next hour's, which replaces them (the announcements made pending
# again, so that each school sends its 200 once more).
#
# Each school is a process of its own, the program itself: that is how the
# schools meet at the cloud, each with its own sessions, and what the
# program does there (the window's start-up, the three jobs) is exactly what
# a school's scheduler runs. This machine runs the fifty processes and the
# server on the same two cores; the table gives the processor time they took,
# so that the cloud's waits can be told from the machine's.
#
# Needs, from scripts/bench: sql, $generator, $program, $runner, $PMDB_DIR,
# _PMDB_PID and the PERALUZ_TEST_DB_* variables of the private server.
# shellcheck disable=SC2154 # generator, program and runner: scripts/bench's

_bench_schools_students=70
_bench_schools_notices=200
_bench_schools_devices=200

# folder local_database cloud_database [cloud_port cloud_user cloud_password]:
# the school's configuration; the cloud on the benchmark's own server unless
# told otherwise (a node of the cluster, say).
_bench_school_folder() {
    local folder=$1 local_db=$2 cloud_db=$3 cloud_port=${4:-$PERALUZ_TEST_DB_PORT}
    local cloud_user=${5:-$PERALUZ_TEST_DB_USER} cloud_password=${6:-$PERALUZ_TEST_DB_PASSWORD}
    mkdir -p "$folder/dados"
    printf '127.0.0.1\n' >"$folder/sys.txt"
    printf '%s\n' "$local_db" >"$folder/banco.txt"
    printf '%s\n' "$cloud_db" >"$folder/nuvem.txt"
    (
        umask 077
        cat >"$folder/peraluz.ini" <<EOF
[local]
port=$PERALUZ_TEST_DB_PORT
user=$PERALUZ_TEST_DB_USER
password=$PERALUZ_TEST_DB_PASSWORD
configFolder=$folder

[cloud]
server=127.0.0.1
port=$cloud_port
database=$cloud_db
user=$cloud_user
password=$cloud_password

[timeouts]
read=600
write=600
EOF
    )
}

# local_db cloud_db seed students notices devices
_bench_school_load() {
    local local_db=$1 cloud_db=$2 seed=$3 students=$4 notices=$5 devices=$6
    local options=(--students "$students" --announcements "$notices" --devices "$devices" --seed "$seed")
    sql <<<"CREATE DATABASE $local_db CHARACTER SET utf8mb4;"
    sql "$local_db" <tests/support/schema/local.sql
    "$generator" --part local "${options[@]}" 2>>"$PMDB_DIR/gerador.log" | sql "$local_db"
    "$generator" --part cloud "${options[@]}" 2>>"$PMDB_DIR/gerador.log" | sql "$cloud_db"
}

# mode folder: one run of the school whose folder this is, its output in
# folder/saida.txt and its exit code in folder/codigo. Mode "ciclo" is the
# program's own headless run, started at once; mode "largada" is the bench
# runner's two publishing jobs of that run (announcements, grades) on the
# same window, begun only when $_bench_schools_go exists, once the run has
# started and connected.
_bench_school_run() {
    local mode=$1 folder=$2 code=0
    if [[ $mode == ciclo ]]; then
        PERALUZ_CONFIG=$folder/peraluz.ini XDG_DATA_HOME=$folder/dados \
            "$program" --ciclo >"$folder/saida.txt" 2>&1 || code=$?
    else
        XDG_DATA_HOME=$folder/dados "$runner" --job publicar --way novo --local "$(cat "$folder/banco.txt")" \
            --cloud "$(cat "$folder/nuvem.txt")" --cloud-port "$PERALUZ_TEST_DB_PORT" \
            --ready "$folder/pronta" --go "$_bench_schools_go" >"$folder/saida.txt" 2>&1 || code=$?
    fi
    echo "$code" >"$folder/codigo"
}

# Processor time, in seconds, of this shell's finished children, into
# b_children. Not in a subshell: a subshell has children of its own.
_bench_children_cpu() {
    times >"$PMDB_DIR/times"
    # The second line, "0m1.234s 0m0.567s", is the children's.
    b_children=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.2f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
        "$PMDB_DIR/times")
}

# Processor time, in seconds, of the server so far ("-" when unknown).
_bench_server_cpu() {
    local ticks
    if [[ -z ${_PMDB_PID:-} || ! -r /proc/$_PMDB_PID/stat ]]; then
        echo -
        return
    fi
    ticks=$(getconf CLK_TCK)
    awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / t }' "/proc/$_PMDB_PID/stat"
}

# b - a, to two decimals ("-" when either is unknown).
_bench_minus() {
    if [[ $1 == - || $2 == - ]]; then
        echo -
    else
        printf '%.2f' "$(echo "$1 - $2" | bc)"
    fi
}

# The server's count of row lock waits and of deadlocks so far.
_bench_lock_counts() {
    sql --skip-column-names <<<"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
        WHERE VARIABLE_NAME IN ('INNODB_ROW_LOCK_WAITS', 'INNODB_DEADLOCKS') ORDER BY VARIABLE_NAME DESC" | paste -sd ' '
}

# mode folders... -> b_seconds b_cpu b_server b_failed b_locks b_waits
# b_deadlocks (the last two: the server's own counts). In mode
# "largada" the time runs from the moment every run is ready and told to go
# until the last one's jobs end, and b_cpu (the runs' processor time, which
# there includes their start-up) is "-".
_bench_schools_round() {
    local mode=$1 start cpu server folder pids=() failed=0 locks=0 ended last=0 waits deadlocks
    shift
    read -r waits deadlocks <<<"$(_bench_lock_counts)"
    rm -f "$_bench_schools_go"
    _bench_children_cpu
    cpu=$b_children
    server=$(_bench_server_cpu)
    start=$(date +%s.%N)
    for folder in "$@"; do
        rm -f "$folder/pronta" "$folder/codigo"
        _bench_school_run "$mode" "$folder" &
        pids+=($!)
    done
    if [[ $mode == largada ]]; then
        for folder in "$@"; do
            # A run that failed before it was ready has its code already.
            until [[ -e $folder/pronta || -e $folder/codigo ]]; do
                sleep 0.05
            done
        done
        server=$(_bench_server_cpu)
        start=$(date +%s.%N)
        touch "$_bench_schools_go"
    fi
    wait "${pids[@]}"
    b_seconds=$(_bench_minus "$(date +%s.%N)" "$start")
    _bench_children_cpu
    b_cpu=$(_bench_minus "$b_children" "$cpu")
    b_server=$(_bench_minus "$(_bench_server_cpu)" "$server")
    for folder in "$@"; do
        if [[ $(cat "$folder/codigo") != 0 ]]; then
            failed=$((failed + 1))
            echo "scripts/bench: $folder terminou com o código $(cat "$folder/codigo"):" >&2
            tail -n 5 "$folder/saida.txt" >&2
        fi
        locks=$((locks + $(grep -ciE 'deadlock|lock wait' "$folder/saida.txt" || true)))
        if [[ $mode == largada ]]; then
            # "publicar novo rows seconds peak started_ms ended_ms"
            ended=$(awk '$1 == "publicar" { print $7 }' "$folder/saida.txt")
            ((${ended:-0} > last)) && last=$ended
        fi
    done
    if [[ $mode == largada ]]; then
        # Until the last run's jobs ended, not until its process did.
        b_seconds=$(printf '%.2f' "$(echo "$last / 1000 - $start" | bc -l)")
        b_cpu=-
    fi
    b_failed=$failed
    b_locks=$locks
    read -r b_waits b_deadlocks <<<"$(_bench_lock_counts)"
    b_waits=$((b_waits - waits))
    b_deadlocks=$((b_deadlocks - deadlocks))
}

# The school's rows in the cloud: what its run says it published.
_bench_schools_published() {
    local folder total=0 count
    for folder in "$@"; do
        count=$(sed -n -e 's/.* \([0-9]*\) nota(s) publicada(s)$/\1/p' -e 's/^publicar novo \([0-9]*\) .*/\1/p' \
            "$folder/saida.txt")
        total=$((total + ${count:-0}))
    done
    echo "$total"
}

bench_schools() {
    local count=${PERALUZ_BENCH_SCHOOLS:-50}
    local students=$_bench_schools_students notices=$_bench_schools_notices devices=$_bench_schools_devices
    local base=$PMDB_DIR/escolas folders=() i start
    _bench_schools_go=$base/largada

    echo "scripts/bench: generating and loading $count schools and one with all their rows..." >&2
    start=$(date +%s.%N)
    sql <<<'CREATE DATABASE nuvem_escolas CHARACTER SET utf8mb4; CREATE DATABASE nuvem_sozinha CHARACTER SET utf8mb4;'
    sql nuvem_escolas <tests/support/schema/cloud.sql
    sql nuvem_sozinha <tests/support/schema/cloud.sql
    for i in $(seq "$count"); do
        _bench_school_load "escola_$i" nuvem_escolas $((1000 + i)) "$students" "$notices" "$devices"
        _bench_school_folder "$base/$i" "escola_$i" nuvem_escolas
        folders+=("$base/$i")
    done

    local union="" school_students school_notices school_devices extra_students extra_devices
    for i in $(seq "$count"); do
        union+="${union:+ UNION ALL }SELECT '$i' escola, (SELECT cnpj FROM escola_$i.cadempresa LIMIT 1) cnpj,"
        union+=" (SELECT COUNT(*) FROM escola_$i.cadcliente) alunos,"
        union+=" (SELECT COUNT(*) FROM escola_$i.cadcomunicado WHERE Enviado = 'N') comunicados"
    done
    read -r school_students school_notices <<<"$(sql --skip-column-names <<<"SELECT SUM(alunos), SUM(comunicados) FROM ($union) todas")"
    school_devices=$(sql --skip-column-names nuvem_escolas <<<"SELECT COUNT(*) FROM cadaparelho")
    # The generator adds the same few students and devices of its matching
    # cases to every school: the school alone gets them once.
    extra_students=$(((school_students - count * students) / count))
    extra_devices=$(((school_devices - count * devices) / count))
    _bench_school_load escola_sozinha nuvem_sozinha 1000 $((school_students - extra_students)) "$school_notices" \
        $((school_devices - extra_devices))
    _bench_school_folder "$base/sozinha" escola_sozinha nuvem_sozinha
    echo "scripts/bench: loaded in $(echo "$(date +%s.%N) - $start" | bc) s" >&2

    local cnpjs alone_students alone_notices alone_devices
    cnpjs=$(sql --skip-column-names <<<"SELECT COUNT(DISTINCT cnpj) FROM ($union) todas")
    alone_students=$(sql --skip-column-names escola_sozinha <<<"SELECT COUNT(*) FROM cadcliente")
    alone_notices=$(sql --skip-column-names escola_sozinha <<<"SELECT COUNT(*) FROM cadcomunicado WHERE Enviado = 'N'")
    alone_devices=$(sql --skip-column-names nuvem_sozinha <<<"SELECT COUNT(*) FROM cadaparelho")
    if ((cnpjs != count)); then
        echo "scripts/bench: only $cnpjs different CNPJs among the $count schools" >&2
        return 1
    fi

    printf '\n%d escolas publicando ao mesmo tempo numa nuvem: %d alunos, %d comunicados pendentes e %d aparelhos\n' \
        "$count" "$school_students" "$school_notices" "$school_devices"
    printf 'ao todo; a escola sozinha: %d alunos, %d comunicados e %d aparelhos.\n' \
        "$alone_students" "$alone_notices" "$alone_devices"
    printf 'A escola sozinha publica na sua própria nuvem. Cada escola é um processo. "largada":\n'
    printf 'as duas publicações da execução automática (comunicados, notas), todas as escolas abertas e\n'
    printf 'conectadas antes, começando juntas. "--ciclo": o próprio peraluz --ciclo (abertura, IMEIs,\n'
    printf 'comunicados, notas), todas iniciadas juntas. CPU: segundos de processador.\n'
    printf 'falhas: execuções que não terminaram com 0; erros: linhas de saída com "deadlock" ou "lock wait";\n'
    printf 'esperas e deadlocks: as contas do próprio servidor durante a rodada das escolas; notas: as notas\n'
    printf 'das escolas na nuvem depois da rodada (entre parênteses, as da escola sozinha, que tem os mesmos\n'
    printf 'alunos, mas mais deles com notas na extração); "p/ nota": a razão com o tempo da escola\n'
    printf 'sozinha levado ao número de notas das escolas.\n'
    # printf pads by bytes: "razão" needs one more.
    printf '\n%-18s | %10s %6s %8s | %9s %6s %8s | %7s %8s | %6s %5s %7s %9s | %s\n' \
        rodada "sozinha(s)" CPU servidor "todas (s)" CPU servidor razão "p/ nota" falhas erros esperas deadlocks \
        "notas (sozinha)"
    printf '%s\n' "----------------------------------------------------------------------------------------------------------------------"
    local round mode alone_seconds alone_cpu alone_server ratio per_grade published held alone_held
    for round in "largada primeira" "largada seguinte" "ciclo seguinte"; do
        mode=${round%% *}
        if [[ $round == *seguinte ]]; then
            # The next hour: the same grades replace the cloud's, and the
            # announcements go once more.
            for i in $(seq "$count"); do
                sql "escola_$i" <<<"UPDATE cadcomunicado SET Enviado = 'N'"
            done
            sql escola_sozinha <<<"UPDATE cadcomunicado SET Enviado = 'N'"
        fi
        _bench_schools_round "$mode" "$base/sozinha"
        if ((b_failed > 0)); then
            echo "scripts/bench: the school alone failed" >&2
            return 1
        fi
        alone_seconds=$b_seconds alone_cpu=$b_cpu alone_server=$b_server
        _bench_schools_round "$mode" "${folders[@]}"
        ratio=$(printf '%.2f' "$(echo "$b_seconds / $alone_seconds" | bc -l)")
        # The same time per grade: the school alone's, scaled to the grades
        # the fifty sent.
        published=$(_bench_schools_published "${folders[@]}")
        alone_held=$(sql --skip-column-names nuvem_sozinha <<<"SELECT COUNT(*) FROM notas WHERE cnpj = (SELECT REPLACE(REPLACE(REPLACE(cnpj, '.', ''), '/', ''), '-', '') FROM escola_sozinha.cadempresa LIMIT 1)")
        held=$(sql --skip-column-names nuvem_escolas <<<"SELECT COUNT(*) FROM notas WHERE cnpj IN (SELECT REPLACE(REPLACE(REPLACE(cnpj, '.', ''), '/', ''), '-', '') FROM ($union) todas)")
        per_grade=$(printf '%.2f' "$(echo "$b_seconds / ($alone_seconds * $held / $alone_held)" | bc -l)")
        [[ $mode == ciclo ]] && mode=--ciclo
        printf '%-18s | %10s %6s %8s | %9s %6s %8s | %5sx %7sx | %6s %5s %7s %9s | %s (%s)\n' \
            "$mode ${round#* }" "$alone_seconds" "$alone_cpu" "$alone_server" "$b_seconds" "$b_cpu" "$b_server" \
            "$ratio" "$per_grade" "$b_failed" "$b_locks" "$b_waits" "$b_deadlocks" "$held" "$alone_held"
        if ((published != held)); then
            echo "scripts/bench: the runs published $published grades, the cloud holds $held of theirs" >&2
        fi
    done
}
