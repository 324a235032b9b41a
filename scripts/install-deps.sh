#!/usr/bin/env bash
# Installs what building, running and testing Zelmora needs on Debian 12;
# "install-deps.sh programs" only what building and running the programs needs
# (run-demo.sh), which leaves out the database servers, the browser and the
# tools of the tests and the package.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ ccache pkg-config
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc qt6-serialport-dev qt6-svg-dev libgl-dev
    fonts-noto-cjk qt6-translations-l10n python3-fonttools mdbtools-dev libsqlite3-dev
    libmicrohttpd-dev libsodium-dev libpq-dev
)
if [[ ${1:-} != programs ]]; then
    PACKAGES+=(
        xvfb xauth poppler-utils openssl chromium chromium-driver python3-selenium
        help2man dpkg-dev file man-db desktop-file-utils x11-utils faketime
        postgresql odbc-postgresql unixodbc unixodbc-dev tdsodbc
    )
fi

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages: ${missing[*]}; run this script as root (or install them)." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
