#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ with clang-14 and runs each one
# for the given seconds (default 120), one after another, then prints the
# executions and crashes of each.
#
#   bash fuzz/run-fuzzers.sh [seconds] [target ...]
#
# Each target starts from its committed seeds (fuzz/corpus/<target>/) and a
# working corpus in build-fuzz/corpus/<target>/ that grows from run to run.
# A crash is saved as build-fuzz/artifacts/<target>/crash-* (or leak-,
# timeout-, oom-); the target then starts again for the time that is left, so
# one fault does not end the run. Replay one with
#   build-fuzz/fuzz/fuzz_<target> build-fuzz/artifacts/<target>/crash-…
# Not part of CI: it is a measurement, like bench/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-120}
shift || true
all_targets=(ini dates quotstr strpadb table csv connstr args decimal)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

if ! command -v clang++-14 >/dev/null || [[ ! -e /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "run-fuzzers: clang-14 with libFuzzer is missing; install clang-14 and libclang-rt-14-dev" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
fi

build=$root/build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DZELMORA_BUILD_FUZZERS=ON -DZELMORA_BUILD_TESTS=OFF -DZELMORA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

# Longer inputs only slow the search down: a settings line, a date, a
# connection string or a page of table rows fits.
max_len() {
    case $1 in
    table | csv | ini) echo 4096 ;;
    *) echo 1024 ;;
    esac
}

export QT_QPA_PLATFORM=offscreen
# The date code builds a pattern per call; JIT-compiling each one costs far
# more than matching it, and a smaller quarantine keeps ASan from mapping
# fresh memory at every run. Both only speed the search up.
export QT_ENABLE_REGEXP_JIT=0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}

results=()
run_log=$(mktemp)
trap 'rm -f "$run_log"' EXIT
for target in "${targets[@]}"; do
    exe=$build/fuzz/fuzz_$target
    seeds=$root/fuzz/corpus/$target
    work=$build/corpus/$target
    artifacts=$build/artifacts/$target
    log=$build/logs/$target.log
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    : >"$log"
    before=$(find "$artifacts" -type f | wc -l)
    execs=0
    runs=0
    start=$(date +%s)
    while :; do
        left=$((seconds - ($(date +%s) - start)))
        ((left > 0)) || break
        runs=$((runs + 1))
        set +e
        "$exe" -max_total_time="$left" -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$run_log" 2>&1
        status=$?
        set -e
        # The executions of this run: the last count libFuzzer printed.
        n=$(grep -aoE 'stat::number_of_executed_units: [0-9]+|^#[0-9]+' "$run_log" | tail -n 1 | grep -oE '[0-9]+$' || true)
        execs=$((execs + ${n:-0}))
        cat "$run_log" >>"$log"
        echo "--- run $runs ended with status $status" >>"$log"
        ((status == 0)) && break
        # A target that fails at once (not built, no seeds) would spin.
        ((${n:-0} > 0)) || break
    done
    crashes=$(($(find "$artifacts" -type f | wc -l) - before))
    results+=("$(printf '%-8s %12d %8d  %s' "$target" "$execs" "$crashes" "$log")")
done

printf '%-8s %12s %8s  %s\n' target executions crashes log
printf '%s\n' "${results[@]}"
