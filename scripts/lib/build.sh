# shellcheck shell=bash
#
# Configures and builds Peraluz from the current directory (the repository
# root) into ${PERALUZ_BUILD_DIR:-build}: everything, or only the targets
# named, or only what some tests need.
#
#   source scripts/lib/build.sh
#   build_peraluz                  # the program, its tests and benchmarks
#   build_peraluz peraluz          # only what the demonstration runs
#   build_for_ctest -R Post        # only the programs of the tests that
#                                  # `ctest -R Post` runs
#
# With build_sanitizers=1 set before, the build is made with GCC's
# AddressSanitizer and UndefinedBehaviorSanitizer instead of Debian's
# hardening flags (scripts/test --sanitizers, in a folder of its own).
# A folder new to CMake takes the flags and the generator of its preset in
# CMakePresets.json.

build_sanitizers=${build_sanitizers:-0}

# A new build folder is configured by the preset of its kind in
# CMakePresets.json, the one an IDE or `cmake --preset` uses: "default",
# Ninja with Debian's hardening flags, all of them (stack protector,
# fortified calls, full RELRO), so that what the tests check is the very
# binary scripts/package ships; "sanitizers" with GCC's sanitizers, where any
# undefined behaviour stops the program as an address fault does. A folder
# configured before keeps its generator and its flags, which CMake reads only
# when it first configures a folder.
configure_peraluz() {
    local build_dir=${PERALUZ_BUILD_DIR:-build}
    local preset=default
    if ((build_sanitizers)); then
        preset=sanitizers
    fi
    if [[ -f $build_dir/CMakeCache.txt ]]; then
        cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    elif command -v ninja >/dev/null 2>&1; then
        cmake --preset "$preset" -B "$build_dir"
    else
        # A script whose package list has no ninja-build yet.
        cmake --preset "$preset" -B "$build_dir" -G "Unix Makefiles"
    fi
}

# Builds the targets named (none: everything) in a configured build folder.
build_targets() {
    local build_dir=${PERALUZ_BUILD_DIR:-build}
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)

    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
}

build_peraluz() {
    configure_peraluz
    build_targets "$@"
}

# Reads `ctest -N` for the given ctest arguments into the file $1, and the
# targets those tests need (scripts/lib/ctest-targets.cmake) into $2.
_ctest_targets() {
    local list=$1 out=$2
    shift 2
    local build_dir=${PERALUZ_BUILD_DIR:-build}
    # ctest lists a GoogleTest program's tests by running it: a window's
    # test program must find no screen, as when its tests run.
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" -N --show-only=json-v1 "$@" >"$list"
    cmake -DLIST="$list" -DOUT="$out" -DBUILD_DIR="$build_dir" -DSOURCE_DIR=. \
        -P scripts/lib/ctest-targets.cmake
}

# Builds only what the tests that `ctest ARGS...` would run need: a
# developer's loop over a few tests (scripts/test -R X) then compiles the
# programs of those tests, and not the window's program, the benchmarks and
# every other test program. It runs in a subshell of its own.
#
# ctest only knows the tests of a GoogleTest program once it was built
# (gtest_discover_tests lists them by running it), so any test program that
# was never built is built first. The tests are then chosen from the programs
# as they are, which may be older than their sources: when no test matches
# (a suite just written), everything is built, and ctest is asked again when
# it runs. A test added to a suite that already matched is found as well,
# since ctest lists a rebuilt program's tests again before running them.
build_for_ctest() (
    configure_peraluz

    work=$(mktemp -d "${TMPDIR:-/tmp}/peraluz-ctest-targets.XXXXXX")
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf -- '$work'" EXIT

    # Programs never built: they show in ctest as <target>_NOT_BUILT.
    _ctest_targets "$work/all.json" "$work/all" -R '_NOT_BUILT$'
    local never_built=()
    mapfile -t never_built < <(sed -n 's/^not-built //p' "$work/all")
    if ((${#never_built[@]} > 0)); then
        echo "$(_build_me): compilando os programas de teste ainda não compilados: ${never_built[*]}" >&2
        build_targets "${never_built[@]}"
    fi

    _ctest_targets "$work/chosen.json" "$work/chosen" "$@"
    local count
    count=$(sed -n 's/^tests //p' "$work/chosen")
    if ((count == 0)); then
        echo "$(_build_me): nenhum teste escolhido pelos programas já compilados; compilando tudo" >&2
        build_targets
        return
    fi

    local targets=()
    mapfile -t targets < <(sed -n 's/^test //p' "$work/chosen")
    if grep -qx program "$work/chosen"; then
        targets+=(peraluz)
    fi
    if ((${#targets[@]} == 0)); then
        echo "$(_build_me): os testes escolhidos ($count) não rodam nenhum programa compilado" >&2
        return
    fi
    echo "$(_build_me): compilando só o que os testes escolhidos ($count) rodam: ${targets[*]}" >&2
    build_targets "${targets[@]}"
)

# The name messages start with: "scripts/test".
_build_me() {
    printf 'scripts/%s\n' "${0##*/}"
}
