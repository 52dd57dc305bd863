# shellcheck shell=bash
#
# Checks that the Debian packages a script needs are installed.
#
#   source scripts/lib/packages.sh
#   ensure_packages cmake g++ qt6-base-dev ...
#
# Run as root, ensure_packages installs whatever is missing with apt-get;
# otherwise it prints the apt-get line to run and exits 1. On a system without
# dpkg it says so and checks nothing.

# The name messages start with: "scripts/test", "scripts/demo".
_pkg_me() {
    printf 'scripts/%s\n' "${0##*/}"
}

# Prints, one a line, those of the given packages that are not installed.
missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        if [[ $status != "install ok installed" ]]; then
            printf '%s\n' "$pkg"
        fi
    done
}

# The packages of the given ones that ensure_packages would install, on one
# line; empty when none is missing (or when this is not a Debian system).
packages_to_install() {
    command -v dpkg-query >/dev/null 2>&1 || return 0
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    printf '%s\n' "${missing[*]}"
}

ensure_packages() {
    local me
    me=$(_pkg_me)

    if ! command -v dpkg-query >/dev/null 2>&1; then
        echo "$me: este sistema não é Debian; os pacotes não foram conferidos" >&2
        return 0
    fi

    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    if ((${#missing[@]} == 0)); then
        return 0
    fi

    if ((EUID != 0)); then
        echo "$me: faltam estes pacotes do Debian: ${missing[*]}" >&2
        echo "Instale-os com:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi

    echo "$me: instalando os pacotes do Debian que faltam: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=300 \
        -o Dpkg::Use-Pty=0 \
        -o Dpkg::Options::=--force-confdef \
        -o Dpkg::Options::=--force-confold \
        "${missing[@]}"

    mapfile -t missing < <(missing_packages "$@")
    if ((${#missing[@]} != 0)); then
        echo "$me: depois do apt-get install ainda faltam: ${missing[*]}" >&2
        exit 1
    fi
}
