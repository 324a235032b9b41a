#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and runs the whole test suite; builds
# the core and zelmora-report without Qt Widgets (build-nogui/) and runs their
# tests; then builds everything again with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, Debug, no benchmarks) and runs the
# suite once more under them. ZELMORA_SKIP_ASAN=1 leaves the last run out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The tests wait on their processes, servers and timers more than they
# compute: twice as many at a time as there are cores keep the cores busy.
test_jobs=$((2 * $(nproc)))

# The test build honours ZELMORA_DEV, which some tests use; it is never installed.
bash scripts/build.sh build -DZELMORA_DEVELOPMENT=ON

# The database tests run their server cases against a throwaway PostgreSQL
# cluster, natively and through ODBC; without one they skip those cases. One
# cluster serves both runs.
root=$(pwd)
if pg_env=$(bash scripts/pg-test-cluster.sh start); then
    eval "$pg_env"
    trap 'bash "$root/scripts/pg-test-cluster.sh" stop "$ZELMORA_TEST_PG_DIR"' EXIT
elif [[ -n ${CI:-} ]]; then
    echo "run-tests: the PostgreSQL test cluster did not start" >&2
    exit 1
else
    echo "run-tests: no PostgreSQL test cluster; its cases will be skipped" >&2
fi

# Without a GUI: the core, zelmora-report and their tests, linked without Qt
# Widgets or print support. It compiles while the test build's tests, which
# leave most of the cores idle, run; its log follows theirs.
mkdir -p build-nogui
bash scripts/build.sh build-nogui -DZELMORA_GUI=OFF -DZELMORA_DEVELOPMENT=ON -DZELMORA_BUILD_BENCH=OFF \
    >build-nogui/build.log 2>&1 &
nogui_build=$!
if ! (cd build && ctest --output-on-failure -j "$test_jobs"); then
    kill "$nogui_build" 2>/dev/null || true
    exit 1
fi
nogui_status=0
wait "$nogui_build" || nogui_status=$?
cat build-nogui/build.log
((nogui_status == 0)) || exit "$nogui_status"
if ldd build-nogui/cli/zelmora-report | grep -E 'libQt6(Widgets|PrintSupport)'; then
    echo "run-tests: zelmora-report of the build without a GUI links Qt Widgets" >&2
    exit 1
fi
(cd build-nogui && ctest --output-on-failure -j "$test_jobs")

[[ ${ZELMORA_SKIP_ASAN:-} == 1 ]] && exit 0

# This one is built as installations are, without development mode: its tests
# check that ZELMORA_DEV changes nothing there.
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZELMORA_SANITIZE=ON -DZELMORA_BUILD_BENCH=OFF \
    -DZELMORA_DEVELOPMENT=OFF

# Leaks are reported, but for the one-time allocations of the libraries that
# scripts/lsan.supp names; a leak of our own code still fails its test.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$test_jobs")
