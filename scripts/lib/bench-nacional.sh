# shellcheck shell=bash
#
# A cloud of a thousand schools: scripts/bench's "nacional" table. The cloud
# is shared by every school in the country, so what one school's hourly run
# costs there must not grow with the others' rows. One school (the large
# generated one of the first tables: its local database, its devices, its
# grades) runs `peraluz --ciclo` against clouds of growing size: its own
# rows only, then ${PERALUZ_BENCH_NACIONAL:-100 1000} simulated schools more,
# each with 2,000 rows in `notas` (under a CNPJ of its own) and 500 devices
# in `cadaparelho`. The simulated rows are made by the cloud server itself
# (INSERT ... SELECT from the sequence engine), which takes 20 to 30 s for
# the thousand on a machine of two cores.
#
# The cloud is a server of its own, apart from the one holding the school's
# database, so that its counters count only cloud work: rows read (the
# Handler_read_% counters; Handler_read_rnd_next alone: rows read by
# scanning a whole table), rows written (Handler_write + Handler_update +
# Handler_delete), taken from SHOW GLOBAL STATUS around each run, less what
# taking them costs; and the cloud server's processor time, which the
# machine's other work sways less than the run's time. The bytes are those a
# relay without delay carried between the program and the cloud.
#
# Each size of cloud gets a fresh copy of the school and the scenarios in
# turn: the first run (no state kept by the program), the next hour with
# nothing changed, an hour with the grades of 1% of the students changed,
# an hour when the program's daily full passes fall due and the unchanged
# hour after it; then packaging/cloud/indices.sql runs on the cloud and the
# same hours go again ("índices: ..."), from a fresh copy of the school. Scenarios
# forced through program tables that the program does not have, or through
# a file that is not there, are printed as "—".
#
# Needs, from scripts/bench: sql, copy, relay_start, relay_stop, $generator,
# $program, $PMDB_DIR and the PERALUZ_TEST_DB_* variables of the school's
# server; from bench-schools.sh, _bench_school_folder and _bench_minus.
# shellcheck disable=SC2154 # generator, program, relay_*: scripts/bench's

# The cloud's server: its directory, pid, port, password and client options.
_nacional_dir=
_nacional_pid=
_nacional_port=
_nacional_password=
_nacional_defaults=

# The program's tables that keep what it knows of the cloud between runs.
_nacional_state_tables=(peraluz_notas_nuvem peraluz_notas_alunos peraluz_aparelhos_nuvem)

# Starts a second private server for the cloud. private-mariadb.sh keeps one
# server in its variables: those of the school's server are put aside while
# the cloud's starts, and given back after.
_nacional_cloud_start() {
    local saved_dir=$_PMDB_OWNED_DIR saved_pid=$_PMDB_PID saved_pmdb_dir=$PMDB_DIR
    local saved_defaults=$PMDB_DEFAULTS_FILE saved_port=$PERALUZ_TEST_DB_PORT
    local saved_password=$PERALUZ_TEST_DB_PASSWORD saved_socket=$PERALUZ_TEST_DB_SOCKET code=0
    _PMDB_OWNED_DIR='' _PMDB_PID=''
    # A cloud server holds its hot rows in memory, as a real one would.
    local opts="--innodb-buffer-pool-size=1G --innodb-log-file-size=256M"
    # Asked for, the statements' digests of each run (see _nacional_digests).
    [[ -z ${PERALUZ_BENCH_DIGESTS:-} ]] || opts+=" --performance-schema=ON"
    PMDB_DURABLE=1 PMDB_SERVER_OPTS=$opts pmdb_start || code=$?
    if ((code == 0)); then
        _nacional_dir=$_PMDB_OWNED_DIR _nacional_pid=$_PMDB_PID _nacional_port=$PERALUZ_TEST_DB_PORT
        _nacional_password=$PERALUZ_TEST_DB_PASSWORD _nacional_defaults=$PMDB_DEFAULTS_FILE
    fi
    _PMDB_OWNED_DIR=$saved_dir _PMDB_PID=$saved_pid
    export PMDB_DIR=$saved_pmdb_dir PMDB_DEFAULTS_FILE=$saved_defaults PERALUZ_TEST_DB_HOST=127.0.0.1
    export PERALUZ_TEST_DB_PORT=$saved_port PERALUZ_TEST_DB_USER=peraluz_admin
    export PERALUZ_TEST_DB_PASSWORD=$saved_password PERALUZ_TEST_DB_SOCKET=$saved_socket
    return "$code"
}

# Stops the cloud's server, if it was started; safe to call more than once.
bench_nacional_stop() {
    [[ -n $_nacional_dir ]] || return 0
    local saved_dir=$_PMDB_OWNED_DIR saved_pid=$_PMDB_PID saved_pmdb_dir=${PMDB_DIR:-}
    local saved_defaults=${PMDB_DEFAULTS_FILE:-} saved_port=${PERALUZ_TEST_DB_PORT:-}
    local saved_password=${PERALUZ_TEST_DB_PASSWORD:-} saved_socket=${PERALUZ_TEST_DB_SOCKET:-}
    _PMDB_OWNED_DIR=$_nacional_dir _PMDB_PID=$_nacional_pid
    pmdb_stop
    _nacional_dir=
    _PMDB_OWNED_DIR=$saved_dir _PMDB_PID=$saved_pid
    if [[ -n $saved_dir ]]; then
        export PMDB_DIR=$saved_pmdb_dir PMDB_DEFAULTS_FILE=$saved_defaults PERALUZ_TEST_DB_HOST=127.0.0.1
        export PERALUZ_TEST_DB_PORT=$saved_port PERALUZ_TEST_DB_USER=peraluz_admin
        export PERALUZ_TEST_DB_PASSWORD=$saved_password PERALUZ_TEST_DB_SOCKET=$saved_socket
    fi
}

_nacional_sql() {
    env -u MYSQL_PWD mariadb --defaults-file="$_nacional_defaults" --default-character-set=utf8mb4 --batch "$@"
}

# The cloud server's counters: rows read, rows read by scanning, rows
# written.
_nacional_counters() {
    _nacional_sql --skip-column-names <<<"SHOW GLOBAL STATUS LIKE 'Handler\\_%'" | awk '
        $1 ~ /^Handler_read_/ { read += $2 }
        $1 == "Handler_read_rnd_next" { scan = $2 }
        $1 == "Handler_write" || $1 == "Handler_update" || $1 == "Handler_delete" { written += $2 }
        END { printf "%d %d %d\n", read, scan, written }'
}

# The rows that taking the counters twice costs by itself, into
# _nacional_overhead ("read scan written").
_nacional_overhead=
_nacional_measure_overhead() {
    local r1 s1 w1 r2 s2 w2
    _nacional_counters >/dev/null
    read -r r1 s1 w1 <<<"$(_nacional_counters)"
    read -r r2 s2 w2 <<<"$(_nacional_counters)"
    _nacional_overhead="$((r2 - r1)) $((s2 - s1)) $((w2 - w1))"
}

# Processor time, in seconds, of the cloud's server so far ("-" when
# unknown): less swayed than the run's time by whatever else the machine
# runs.
_nacional_cpu() {
    if [[ ! -r /proc/$_nacional_pid/stat ]]; then
        echo -
        return
    fi
    awk -v t="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / t }' "/proc/$_nacional_pid/stat"
}

# A table of the school's database exists.
_nacional_has_table() {
    [[ $(sql --skip-column-names <<<"SELECT COUNT(*) FROM information_schema.tables
        WHERE table_schema = 'escola' AND table_name = '$1'") == 1 ]]
}

# size: a cloud database nuvem_<size> with the school's own cloud rows and
# <size> simulated schools' grades and devices.
_nacional_cloud_load() {
    local size=$1 db=nuvem_$1 grades devices year
    grades=$((size * 2000))
    devices=$((size * 500))
    year=$(date +%Y)
    _nacional_sql <<<"DROP DATABASE IF EXISTS $db; CREATE DATABASE $db CHARACTER SET utf8mb4;"
    _nacional_sql "$db" <tests/support/schema/cloud.sql
    _nacional_sql "$db" <"$PMDB_DIR/nacional-escola.sql"
    ((size > 0)) || return 0
    # School s (0-based) has the 2,000 rows n = 2000 s ... 2000 s + 1999:
    # 134 students with 15 subjects each (the last with 10), in nine years
    # of three classes. Its CNPJ is "8" and its number in seven digits,
    # then "000100"; the caller checks that the measured school's is not
    # among them.
    _nacional_sql "$db" <<EOF
INSERT INTO notas (fantasia, cnpj, imeiPai, imeiMae, imeiResponsavel, codcli, cliente, disciplina, m1, m2, m3, m4,
                   media, recuperacao, premio, situacao, turma, turno, codperiodo, DtDigBimestre1, DtDigBimestre2,
                   DtDigBimestre3, DtDigBimestre4, DtDigResultadoFinal, DtLimDigPremio, ordemboletim)
SELECT CONCAT('ESCOLA MUNICIPAL ', ELT(1 + s % 6, 'PROFESSORA MARIA DAS DORES', 'SANTOS DUMONT', 'DOM PEDRO II',
                                        'TIRADENTES', 'RUI BARBOSA', 'CASTRO ALVES'), ' ', s),
       CONCAT('8', LPAD(s, 7, '0'), '000100'),
       IF(a % 3 = 0, NULL, CONCAT('35', LPAD((s * 134 + a) * 7919 % 10000000000000, 13, '0'))),
       IF(a % 4 = 0, NULL, CONCAT('86', LPAD((s * 134 + a) * 104729 % 10000000000000, 13, '0'))),
       '',
       a + 1,
       CONCAT(ELT(1 + a % 10, 'ANA', 'JOAO', 'MARIA', 'PEDRO', 'FRANCISCA', 'ANTONIO', 'JULIANA', 'LUCAS', 'BEATRIZ',
                  'GABRIEL'), ' ',
              ELT(1 + (a DIV 10 + s) % 8, 'SILVA', 'SANTOS', 'OLIVEIRA', 'SOUZA', 'LIMA', 'PEREIRA', 'COSTA',
                  'RODRIGUES'), ' ',
              ELT(1 + (a + s) % 7, 'FERREIRA', 'ALVES', 'GOMES', 'RIBEIRO', 'CARVALHO', 'ARAUJO', 'BARBOSA')),
       ELT(1 + d, 'LINGUA PORTUGUESA', 'MATEMATICA', 'CIENCIAS', 'HISTORIA', 'GEOGRAFIA', 'ARTE',
           'EDUCACAO FISICA', 'LINGUA INGLESA', 'ENSINO RELIGIOSO', 'FISICA', 'QUIMICA', 'BIOLOGIA', 'FILOSOFIA',
           'SOCIOLOGIA', 'REDACAO'),
       (500 + n * 37 % 500) / 100, (400 + n * 53 % 600) / 100, NULL, NULL,
       ((500 + n * 37 % 500) + (400 + n * 53 % 600)) / 200, NULL, NULL, 'CURSANDO',
       CONCAT(1 + a % 9, ' ANO ', CHAR(65 + a DIV 9 % 3)), IF(a % 2 = 0, 'MATUTINO', 'VESPERTINO'), $year,
       MAKEDATE($year, 119), MAKEDATE($year, 190), NULL, NULL, NULL, NULL, d + 1
FROM (SELECT seq AS n, seq DIV 2000 AS s, seq % 2000 DIV 15 AS a, seq % 2000 % 15 AS d
      FROM seq_0_to_$((grades - 1))) numeros;
-- Their guardians' devices: lines 40000000 to 79999999, which no
-- generated school's phones use, so that none matches the measured
-- school's guardians.
INSERT INTO cadaparelho (imei, tel, responsavel, dtcadastro)
SELECT CONCAT('35', LPAD(n * 7919 % 10000000000000, 13, '0')),
       CONCAT('(', ELT(1 + n % 5, '61', '62', '71', '81', '85'), ') 9', 40000000 + n * 7 % 40000000),
       CONCAT(ELT(1 + n % 6, 'JOSE', 'ANTONIA', 'CARLOS', 'MARCIA', 'PAULO', 'SANDRA'), ' ',
              ELT(1 + n DIV 6 % 8, 'SILVA', 'SANTOS', 'OLIVEIRA', 'SOUZA', 'LIMA', 'PEREIRA', 'COSTA', 'RODRIGUES')),
       NOW() - INTERVAL n % 900 DAY
FROM (SELECT seq AS n FROM seq_0_to_$((devices - 1))) numeros;
EOF
}

# "—" for a count that was not taken.
_nacional_kb() {
    if [[ $1 == — ]]; then
        echo —
    elif (($1 < 10240)); then
        awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'
    else
        echo $((($1 + 512) / 1024))
    fi
}

# Waits, for at most 30 s, until the cloud's server has purged what earlier
# runs deleted and written to disk the pages that earlier runs changed, so
# that its processor time counts the run alone: a first run or a daily pass
# leaves some thousand pages, which the server would otherwise write, a
# little each second, during the next runs.
_nacional_quiet() {
    local length dirty
    _nacional_sql <<<"SET GLOBAL innodb_max_dirty_pages_pct_lwm = 0.001, GLOBAL innodb_max_dirty_pages_pct = 0.001" \
        2>/dev/null || true
    for _ in $(seq 60); do
        length=$(_nacional_sql --skip-column-names <<<"SELECT count FROM information_schema.INNODB_METRICS
            WHERE name = 'trx_rseg_history_len'" 2>/dev/null) || break
        dirty=$(_nacional_sql --skip-column-names <<<"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
            WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'" 2>/dev/null) || break
        [[ -z $length ]] && break
        ((length < 100 && ${dirty:-0} < 10)) && break
        sleep 0.5
    done
    _nacional_sql <<<"SET GLOBAL innodb_max_dirty_pages_pct_lwm = DEFAULT, GLOBAL innodb_max_dirty_pages_pct = DEFAULT" \
        2>/dev/null || true
}

# With PERALUZ_BENCH_DIGESTS=file, where each run's rows and time went in
# the cloud, statement by statement (performance_schema's digests: calls,
# rows examined, rows sent, milliseconds), appended to the file under the
# scenario's name; the digests are emptied before each run.
_nacional_digests() {
    [[ -n ${PERALUZ_BENCH_DIGESTS:-} ]] || return 0
    if [[ $1 == antes ]]; then
        _nacional_sql <<<"TRUNCATE performance_schema.events_statements_summary_by_digest"
        return 0
    fi
    {
        printf '\n== %s escolas, %s\n' "$3" "$2"
        _nacional_sql --table <<<"SELECT COUNT_STAR AS vezes, SUM_ROWS_EXAMINED AS examinadas, SUM_ROWS_SENT AS
                enviadas, ROUND(SUM_TIMER_WAIT / 1e9, 2) AS ms, LEFT(REGEXP_REPLACE(DIGEST_TEXT, '[[:space:]]+', ' '), 150)
                AS comando
            FROM performance_schema.events_statements_summary_by_digest
            WHERE SCHEMA_NAME LIKE 'nuvem%' ORDER BY SUM_TIMER_WAIT DESC LIMIT 15"
    } >>"$PERALUZ_BENCH_DIGESTS"
}

# One measured `peraluz --ciclo` of the school against cloud database $1;
# prints the row of scenario $2 of size $3.
_nacional_run() {
    local db=$1 scenario=$2 size=$3 folder=$PMDB_DIR/nacional code=0 start seconds
    local r1 s1 w1 r2 s2 w2 ro so wo held cpu
    relay_start 0 0 "$_nacional_port"
    _bench_school_folder "$folder" escola "$db" "$relay_port" peraluz_admin "$_nacional_password"
    _nacional_quiet
    _nacional_digests antes
    read -r r1 s1 w1 <<<"$(_nacional_counters)"
    cpu=$(_nacional_cpu)
    start=$(date +%s.%N)
    PERALUZ_CONFIG=$folder/peraluz.ini XDG_DATA_HOME=$folder/dados \
        "$program" --ciclo >"$folder/saida.txt" 2>&1 || code=$?
    seconds=$(printf '%.2f' "$(echo "$(date +%s.%N) - $start" | bc)")
    cpu=$(_bench_minus "$(_nacional_cpu)" "$cpu")
    read -r r2 s2 w2 <<<"$(_nacional_counters)"
    relay_stop
    _nacional_digests depois "$scenario" "$size"
    read -r ro so wo <<<"$_nacional_overhead"
    held=$(_nacional_sql --skip-column-names "$db" <<<"SELECT COUNT(*) FROM notas WHERE cnpj = '$_nacional_cnpj'")
    if ((code != 0)); then
        echo "scripts/bench: peraluz --ciclo terminou com o código $code ($scenario, $size escolas):" >&2
        tail -n 5 "$folder/saida.txt" >&2
        seconds="falhou"
    fi
    _nacional_row "$size" "$scenario" "$seconds" "$cpu" $((r2 - r1 - ro)) $((s2 - s1 - so)) $((w2 - w1 - wo)) \
        "$(_nacional_kb "$relay_up")" "$(_nacional_kb "$relay_down")" "$held"
    _nacional_results["$size $scenario"]="$seconds $((r2 - r1 - ro)) ${relay_up:-0} ${relay_down:-0} $cpu"
}

# What the cloud's writes of every other school cost: 20,000 rows of a
# school that is not the measured one inserted (one statement of a thousand
# rows at a time, as a publication sends them) and deleted again in
# nuvem_<size>; prints the seconds and the cloud's processor seconds, label $2.
_nacional_write_cost() {
    local db=$1 label=$2 start cpu seconds lote
    _nacional_quiet
    cpu=$(_nacional_cpu)
    start=$(date +%s.%N)
    for lote in $(seq 0 19); do
        _nacional_sql "$db" <<<"INSERT INTO notas (fantasia, cnpj, codcli, cliente, disciplina, m1, m2, media, situacao,
                turma, turno, codperiodo, ordemboletim)
            SELECT 'ESCOLA DE FORA', '99999999000191', seq DIV 15, CONCAT('ALUNO ', seq DIV 15), 'MATEMATICA',
                   7, 8, 7.5, 'CURSANDO', '1 ANO A', 'MATUTINO', 2026, 1
            FROM seq_$((lote * 1000))_to_$((lote * 1000 + 999))"
    done
    _nacional_sql "$db" <<<"DELETE FROM notas WHERE cnpj = '99999999000191'"
    seconds=$(printf '%.2f' "$(echo "$(date +%s.%N) - $start" | bc)")
    printf '  %s: 20.000 notas de outra escola gravadas e apagadas em %s s, CPU nuvem %s s\n' "$label" "$seconds" \
        "$(_bench_minus "$(_nacional_cpu)" "$cpu")"
    # 20,000 devices registered one by one (as the app registers them) and
    # deleted, their phones, where the cloud has the table of the schools'
    # keys, those of the measured school's keys: each write then counts in
    # its summary.
    _nacional_quiet
    local chaves=0
    if [[ -n $(_nacional_sql --skip-column-names "$db" <<<"SHOW TABLES LIKE 'peraluz_chaves_das_escolas'") ]]; then
        chaves=$(_nacional_sql --skip-column-names "$db" <<<"SELECT COUNT(*) FROM peraluz_chaves_das_escolas")
    fi
    if ((chaves > 0)); then
        _nacional_sql --skip-column-names "$db" <<<"SELECT CONCAT('INSERT INTO cadaparelho (imei, tel, responsavel) ',
                'VALUES (''00', n, ''', ''(99) 9', chave, ''', ''APARELHO DE FORA'');')
            FROM (SELECT ROW_NUMBER() OVER (ORDER BY chave) AS n, chave FROM peraluz_chaves_das_escolas) k
            JOIN seq_0_to_19 ON n + seq * $chaves <= 20000" >"$PMDB_DIR/aparelhos.sql"
    else
        _nacional_sql --skip-column-names "$db" <<<"SELECT CONCAT('INSERT INTO cadaparelho (imei, tel, responsavel) ',
                'VALUES (''00', seq, ''', ''(99) 9', LPAD(seq, 8, '0'), ''', ''APARELHO DE FORA'');')
            FROM seq_1_to_20000" >"$PMDB_DIR/aparelhos.sql"
    fi
    cpu=$(_nacional_cpu)
    start=$(date +%s.%N)
    _nacional_sql "$db" <"$PMDB_DIR/aparelhos.sql"
    _nacional_sql "$db" <<<"DELETE FROM cadaparelho WHERE responsavel = 'APARELHO DE FORA'"
    seconds=$(printf '%.2f' "$(echo "$(date +%s.%N) - $start" | bc)")
    printf '  %s: %s aparelhos gravados um a um e apagados em %s s, CPU nuvem %s s\n' "$label" \
        "$(wc -l <"$PMDB_DIR/aparelhos.sql")" "$seconds" "$(_bench_minus "$(_nacional_cpu)" "$cpu")"
}

# What each scenario measured, by "size scenario": seconds, rows read, bytes
# sent and received, the cloud's processor seconds.
declare -A _nacional_results

# The IMEIs the school's run filled in. None of the simulated devices is a
# guardian's of the school, yet they may differ with the size of the cloud:
# the devices are read in the order of their holder's name, the last one
# that matches a guardian wins, and a guardian with two devices under one
# name (a new phone) gets whichever the server sorts last among equals.
_nacional_imeis() {
    sql --skip-column-names escola <<<"SELECT MD5(GROUP_CONCAT(codcli, IFNULL(IMEIPai, '-'), IFNULL(IMEIMae, '-'),
        IFNULL(IMEIResponsavel, '-') ORDER BY codcli)) FROM cadcliente"
}

# "a → b (×ratio)" for two counts of the same scenario.
_nacional_growth() {
    awk -v a="$1" -v b="$2" -v unit="${3:-}" 'BEGIN {
        if (a > 0) printf "%s%s → %s%s (%.1fx)", a, unit, b, unit, b / a; else printf "%s%s → %s%s", a, unit, b, unit }'
}

# printf pads by bytes: the width to give text $2 so that it takes $1
# columns.
_nacional_width() {
    local bytes
    bytes=$(LC_ALL=C printf '%s' "$2" | wc -c)
    echo $(($1 + bytes - ${#2}))
}

# size scenario seconds cpu read scanned written kb_up kb_down held
_nacional_row() {
    local w
    w=$(_nacional_width 24 "$2")
    printf "%8s  %-${w}s| %9s %9s | %11s %11s | %9s | %9s %9s | %s\n" "$@"
}

# size scenario: the row of a scenario the program has no way to force.
_nacional_skip() {
    local w
    w=$(_nacional_width 24 "$2")
    # Each dash takes three bytes and one column.
    printf "%8s  %-${w}s| %11s %11s | %13s %13s | %11s | %11s %11s | %s\n" "$1" "$2" — — — — — — — —
}

# size prefix: a fresh copy of the school and the hours in turn against
# nuvem_<size>, each row's scenario named with the prefix.
_nacional_scenarios() {
    local size=$1 prefix=$2 state_tables changed scenario imeis
    copy modelo_local escola
    rm -rf "$PMDB_DIR/nacional"

    # The first run: nothing kept from an earlier one.
    for state_tables in "${_nacional_state_tables[@]}"; do
        if _nacional_has_table "$state_tables"; then
            sql escola <<<"DELETE FROM $state_tables"
        fi
    done
    _nacional_run "nuvem_$size" "${prefix}primeira" "$size"
    imeis=$(_nacional_imeis)
    if [[ -n $_nacional_first_imeis && $imeis != "$_nacional_first_imeis" ]]; then
        echo "scripts/bench: with $size simulated schools the school got other IMEIs than alone" \
            "(a guardian's devices under one name, sorted otherwise among equals)" >&2
    fi
    _nacional_first_imeis=$imeis

    # The next hour, nothing changed.
    _nacional_run "nuvem_$size" "${prefix}sem mudança" "$size"

    # The grades of 1% of the students changed.
    changed=$(sql --skip-column-names escola <<<"UPDATE notas SET m1 = IF(m1 IS NULL OR m1 >= 9.5, 5, m1 + 0.5)
        WHERE codcli % 100 = 7; SELECT ROW_COUNT()")
    echo "scripts/bench: $changed grades changed" >&2
    _nacional_run "nuvem_$size" "${prefix}1% das notas" "$size"

    # The daily full passes fall due.
    scenario=
    if _nacional_has_table peraluz_notas_nuvem; then
        sql escola <<<"UPDATE peraluz_notas_nuvem SET verificada_em = verificada_em - INTERVAL 2 DAY"
        scenario=1
    fi
    if _nacional_has_table peraluz_aparelhos_nuvem; then
        sql escola <<<"UPDATE peraluz_aparelhos_nuvem SET completa_em = completa_em - INTERVAL 2 DAY"
        scenario=1
    fi
    if [[ -n $scenario ]]; then
        _nacional_run "nuvem_$size" "${prefix}passe diário" "$size"
    else
        _nacional_skip "$size" "${prefix}passe diário"
    fi

    # The hour after it, nothing changed.
    _nacional_run "nuvem_$size" "${prefix}sem mudança" "$size"
}
_nacional_first_imeis=

bench_nacional() {
    local sizes=(0) _nacional_costs=()
    local size
    for size in ${PERALUZ_BENCH_NACIONAL:-100 1000}; do
        sizes+=("$size")
    done
    local start scenario

    echo "scripts/bench: starting the cloud's own server..." >&2
    _nacional_cloud_start || return 1
    _nacional_measure_overhead

    if [[ -z $(sql --skip-column-names <<<"SHOW DATABASES LIKE 'modelo_local'") ]]; then
        echo "scripts/bench: generating the school of 3000 students..." >&2
        sql <<<'CREATE DATABASE modelo_local CHARACTER SET utf8mb4;'
        sql modelo_local <tests/support/schema/local.sql
        "$generator" --part local 2>>"$PMDB_DIR/gerador.log" | sql modelo_local
    fi
    "$generator" --part cloud 2>>"$PMDB_DIR/gerador.log" >"$PMDB_DIR/nacional-escola.sql"
    _nacional_cnpj=$(sql --skip-column-names modelo_local <<<"SELECT REPLACE(REPLACE(REPLACE(cnpj, '.', ''), '/', ''), '-', '') FROM cadempresa LIMIT 1")
    if [[ $_nacional_cnpj == 8???????000100 ]]; then
        echo "scripts/bench: the school's CNPJ $_nacional_cnpj is one of the simulated schools'" >&2
        return 1
    fi

    printf '\nUma nuvem de mil escolas: uma escola de 3.000 alunos (peraluz --ciclo) numa nuvem só com ela e numa com\n'
    printf 'mais escolas, cada uma com 2.000 notas e 500 aparelhos. Nuvem num servidor só dela; lidas: linhas que\n'
    printf 'a nuvem leu (Handler_read_%%), das quais varridas: lidas percorrendo uma tabela inteira\n'
    printf '(Handler_read_rnd_next); gravadas: Handler_write + Handler_update + Handler_delete; KB enviados à nuvem\n'
    printf 'e recebidos dela; notas: as da escola na nuvem depois da execução; CPU nuvem: segundos de processador\n'
    printf 'do servidor da nuvem durante a execução. "—": cenário que o programa não tem como forçar.\n'
    printf '\n%8s  %-25s| %9s %9s | %11s %11s | %9s | %9s %9s | %s\n' escolas cenário "tempo (s)" "CPU nuvem" lidas varridas \
        gravadas "KB env" "KB rec" notas
    printf '%s\n' "-------------------------------------------------------------------------------------------------------------------------"
    for size in "${sizes[@]}"; do
        echo "scripts/bench: loading a cloud of $size simulated schools..." >&2
        start=$(date +%s.%N)
        _nacional_cloud_load "$size" || return 1
        echo "scripts/bench: loaded in $(echo "$(date +%s.%N) - $start" | bc) s" >&2
        _nacional_scenarios "$size" ""
        _nacional_costs+=("$(_nacional_write_cost "nuvem_$size" "$size escolas, sem o script")")

        # The same hours on the cloud with packaging/cloud/indices.sql, from
        # a fresh copy of the school again.
        if [[ -r packaging/cloud/indices.sql ]]; then
            start=$(date +%s.%N)
            _nacional_sql "nuvem_$size" <packaging/cloud/indices.sql || return 1
            echo "scripts/bench: indices.sql took $(echo "$(date +%s.%N) - $start" | bc) s on $size schools" >&2
            _nacional_scenarios "$size" "índices: "
            _nacional_costs+=("$(_nacional_write_cost "nuvem_$size" "$size escolas, com o script")")
        else
            for scenario in primeira "sem mudança" "1% das notas" "passe diário"; do
                _nacional_skip "$size" "índices: $scenario"
            done
        fi
        _nacional_sql <<<"DROP DATABASE nuvem_$size"
    done

    printf '\nO que custam as gravações das outras escolas (os gatilhos dos resumos):\n'
    printf '%s\n' "${_nacional_costs[@]}"

    # From the school alone to the largest cloud.
    local largest=${sizes[-1]} a b
    printf '\nDe 0 a %d escolas:\n' "$largest"
    for scenario in primeira "sem mudança" "1% das notas" "passe diário" "índices: primeira" "índices: sem mudança" \
        "índices: 1% das notas" "índices: passe diário"; do
        [[ -n ${_nacional_results["0 $scenario"]:-} && -n ${_nacional_results["$largest $scenario"]:-} ]] || continue
        read -r -a a <<<"${_nacional_results["0 $scenario"]}"
        read -r -a b <<<"${_nacional_results["$largest $scenario"]}"
        printf '  %s: lidas %s; KB recebidos %s; tempo %s; CPU nuvem %s\n' "$scenario" \
            "$(_nacional_growth "${a[1]}" "${b[1]}")" "$(_nacional_growth $((a[3] / 1024)) $((b[3] / 1024)))" \
            "$(_nacional_growth "${a[0]}" "${b[0]}" " s")" "$(_nacional_growth "${a[4]}" "${b[4]}" " s")"
    done
}
