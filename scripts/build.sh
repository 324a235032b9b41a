#!/usr/bin/env bash
# Configures and builds Zelmora into build/ (or the folder given as $1 with extra
# cmake options after it); targets named after "--" are built alone, for example
#   bash scripts/build.sh build -- zelmora zelmora-report
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
options=()
targets=()
while (($#)); do
    if [[ $1 == -- ]]; then
        shift
        targets=("$@")
        break
    fi
    options+=("$1")
    shift
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${options[@]}" >/dev/null
if ((${#targets[@]})); then
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
else
    cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
