#!/bin/sh
# Runs a short bench_repeat (every report kind a few times) under valgrind's
# leak checker and reports the leaks whose allocation passes through
# Zelmora's own code. Qt's, fontconfig's and the C library's one-time
# allocations are counted in valgrind's summary but not reported here.
#
#   bench/memcheck.sh [BUILD_FOLDER] [ROUNDS]   (defaults: build beside this script, 5)
#
# Exit status 0 when no block allocated by our code is definitely or
# indirectly lost, 1 when one is (the loss records are printed), 2 when
# the run itself could not be made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
rounds=${2:-5}
bench="$build/bench/bench_repeat"

if [ ! -x "$bench" ]; then
    echo "memcheck: $bench not found: cmake --build $build --target bench_repeat" >&2
    exit 2
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "memcheck: valgrind is not installed (apt-get install valgrind)" >&2
    exit 2
fi

log=$(mktemp "${TMPDIR:-/tmp}/zelmora-memcheck.XXXXXX")
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== valgrind --leak-check=full $bench --runs $rounds"
valgrind --leak-check=full --show-leak-kinds=definite,indirect,possible --num-callers=50 \
    --log-file="$log" "$bench" --runs "$rounds"
status=$?
if [ "$status" -ne 0 ]; then
    echo "memcheck: bench_repeat failed with status $status" >&2
    tail -n 30 "$log" >&2
    exit 2
fi

echo "== valgrind's summary (everything, Qt and the libraries included)"
sed -n 's/^==[0-9]*== //p' "$log" | sed -n '/LEAK SUMMARY/,/suppressed/p'

# A loss record runs from its "... lost in loss record" line to the next
# empty line; keep those that name a function of ours.
sed 's/^==[0-9]*== \{0,1\}//' "$log" | awk '
    /are (definitely|indirectly|possibly) lost in loss record/ { record = $0; inside = 1; next }
    inside && /^$/ {
        if (record ~ /zelmora::/) {
            kind = record ~ /definitely lost/ ? "definite" : record ~ /indirectly lost/ ? "indirect" : "possible"
            count[kind]++
            split(record, first, " ")
            gsub(/,/, "", first[1])
            bytes[kind] += first[1] + 0
            print record "\n"
        }
        inside = 0; next
    }
    inside { record = record "\n" $0 }
    END {
        printf "== leaks through our code: %d definite (%d bytes), %d indirect (%d bytes), %d possible (%d bytes)\n", \
            count["definite"], bytes["definite"], count["indirect"], bytes["indirect"], \
            count["possible"], bytes["possible"]
        exit (count["definite"] + count["indirect"] > 0)
    }'
