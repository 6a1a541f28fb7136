#!/usr/bin/env bash
# Installs the Debian packages Quillbox needs to build, test and run, when they are missing.
# As root it installs them with apt-get; otherwise it prints the line to run and fails.
#   scripts/setup.sh          everything (card model, command-line tool, window, tests)
#   scripts/setup.sh --nogui  only what the card model, the command-line tool and their tests need
#   scripts/setup.sh --package  everything, and what scripts/package.sh needs to build and check
#                               the .deb
#   scripts/setup.sh --clang    everything, and clang to build it with (the clang preset)
#   scripts/setup.sh --fuzz     what the libFuzzer targets need (scripts/fuzz.sh)
set -euo pipefail

case "${1:-}" in
--fuzz)
    # Debian's clang leaves libFuzzer and the sanitizer runtimes to a package of their own.
    packages=(cmake ninja-build clang libclang-rt-14-dev)
    ;;
*)
    # The packaging tests: desktop-file-utils and appstream validate the desktop entry and the
    # AppStream metadata, shared-mime-info and gio (libglib2.0-bin) map card files to the
    # window, man-db renders the manual pages, and dpkg-dev (dpkg-shlibdeps) with file builds
    # the .deb.
    packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
              libcli11-dev nlohmann-json3-dev libpng-dev desktop-file-utils appstream
              shared-mime-info libglib2.0-bin man-db dpkg-dev file)
    if [ "${1:-}" = "--package" ]; then
        # scripts/package.sh judges the .deb with lintian.
        packages+=(lintian)
    fi
    if [ "${1:-}" = "--clang" ]; then
        packages+=(clang)
    fi
    if [ "${1:-}" != "--nogui" ]; then
        # Liberation Sans has Arial's metrics (the dialog font); Noto CJK draws the Chinese
        # texts.
        packages+=(qt6-base-dev libgl-dev fonts-liberation fonts-noto-cjk)
    fi
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Quillbox needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
