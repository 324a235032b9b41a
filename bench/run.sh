#!/bin/sh
# Runs every benchmark built in the build folder's bench/ and prints its figures.
#   bench/run.sh [BUILD_FOLDER]   (default: build, beside this script's folder)
# bench_monthly measures PostgreSQL too, directly and through delay_proxy,
# when ZELMORA_BENCH_PG names a server over TCP at 127.0.0.1, for example
#   ZELMORA_BENCH_PG='Provider=PostgreSQL;Server=127.0.0.1;Port=5432;Database=bench;User ID=u;Password=p'
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

found=0
status=0
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    found=1
    echo "== $(basename "$bench")"
    "$bench" || { echo "   failed with status $?"; status=1; }
done
if [ "$found" = 0 ]; then
    echo "no bench_* executable in $build/bench: build the project first" >&2
    exit 1
fi
exit $status
