# shellcheck shell=bash
#
# Configures and builds Peraluz from the current directory (the repository
# root) into ${PERALUZ_BUILD_DIR:-build}.
#
#   source scripts/lib/build.sh
#   build_peraluz

build_peraluz() {
    local build_dir=${PERALUZ_BUILD_DIR:-build}
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)

    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build_dir" -j "$jobs"
}
