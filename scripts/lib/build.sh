# shellcheck shell=bash
#
# Configures and builds Peraluz from the current directory (the repository
# root) into ${PERALUZ_BUILD_DIR:-build}: everything, or only the targets
# named.
#
#   source scripts/lib/build.sh
#   build_peraluz                  # the program, its tests and benchmarks
#   build_peraluz peraluz          # only what the demonstration runs

build_peraluz() {
    local build_dir=${PERALUZ_BUILD_DIR:-build}
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)

    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done

    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
}
