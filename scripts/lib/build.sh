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

    # Debian's hardening flags, all of them (stack protector, fortified
    # calls, full RELRO), so that what the tests check is the very binary
    # scripts/package ships. CMake reads them only when it first configures
    # a build directory, and has no CPPFLAGS of its own.
    local flags=()
    if command -v dpkg-buildflags >/dev/null 2>&1; then
        local -x DEB_BUILD_MAINT_OPTIONS=hardening=+all
        flags=(
            "-DCMAKE_CXX_FLAGS_INIT=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
            "-DCMAKE_EXE_LINKER_FLAGS_INIT=$(dpkg-buildflags --get LDFLAGS)"
        )
    fi

    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}"
    cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
}
