# shellcheck shell=bash
# Sourced by the scripts beside it: moves to the project's root, and gets the machine ready.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Debian's own interpreter sees Debian's modules; the first one on PATH may not.
export PYTHON=/usr/bin/python3 PYTHONDONTWRITEBYTECODE=1

# need_packages JOB...: installs what scripts/packages.txt lists for these jobs, where missing.
need_packages() {
    local job packages package missing=() as_root=()
    while read -r job packages; do
        [[ -n $job && " $* " == *" $job "* ]] || continue
        for package in $packages; do
            [[ $(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
                missing+=("$package")
        done
    done <scripts/packages.txt
    ((${#missing[@]} > 0)) || return 0

    ((EUID == 0)) || as_root=(sudo)
    echo "Installing missing packages${as_root:+ through sudo}: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [OPTION...]: configures and builds; the options are those of `cmake --build`.
build() {
    need_packages build
    cmake --preset "$1" --log-level=WARNING >/dev/null
    cmake --build --preset "$@"
}
