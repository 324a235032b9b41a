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
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # ccache caches the compiles that use a precompiled header only with this
    # sloppiness. Paths taken relative to the tree, and no build folder in the
    # hash, let build/, build-nogui/ and another clone share what they compile.
    sloppiness=$(ccache -k sloppiness)
    export CCACHE_SLOPPINESS=${sloppiness:+$sloppiness,}pch_defines,time_macros,include_file_mtime,include_file_ctime
    [[ -n $(ccache -k base_dir) ]] || export CCACHE_BASEDIR=$PWD
    export CCACHE_NOHASHDIR=1
fi
# Line tables and functions (-g1) give backtraces and sanitizer reports their
# file:line at a fraction of the compile and link time of full debug
# information; -DCMAKE_CXX_FLAGS_DEBUG=-g among the options brings that back.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${options[@]}" >/dev/null
if ((${#targets[@]})); then
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
else
    cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
