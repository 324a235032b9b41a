#!/usr/bin/env bash
# Builds the tests that run reports on several threads with ThreadSanitizer
# (build-tsan/: -O2 with line tables, no GUI, no benchmarks) and runs them:
# the code page, Access files and the message catalogue on several threads,
# reports on two threads, the web server's report workers and the web tests,
# the browser's included. A race reported in a test or in a program a test
# starts (zelmora-web, zelmora-report) fails the run; the reports are printed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
root=$(pwd)

tests=(tst_codepage tst_connection tst_messagecatalogue tst_concurrentreports tst_reportworkers tst_webparts
    tst_websecurity tst_webusercommand tst_webchain)
bash scripts/build.sh build-tsan -DZELMORA_SANITIZE=thread -DZELMORA_GUI=OFF -DZELMORA_BUILD_BENCH=OFF \
    -DZELMORA_DEVELOPMENT=ON -- "${tests[@]}"

# The chain's web test runs against a throwaway PostgreSQL cluster.
if pg_env=$(bash scripts/pg-test-cluster.sh start); then
    eval "$pg_env"
    trap 'bash "$root/scripts/pg-test-cluster.sh" stop "$ZELMORA_TEST_PG_DIR"' EXIT
elif [[ -n ${CI:-} ]]; then
    echo "run-tsan: the PostgreSQL test cluster did not start" >&2
    exit 1
else
    echo "run-tsan: no PostgreSQL test cluster; the chain's cases will be skipped" >&2
fi

reports=$root/build-tsan/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
# Each process that finds a race writes its reports to a file of its own there.
# Qt and the C library are not built with ThreadSanitizer, which sees none of
# the locks inside them (Qt's mutexes wait on futexes, glibc's time zone code
# has a lock of its own) and would report their own memory as raced: only the
# accesses of code built here, Qt's inline code in it included, are checked.
# That leaves no race to suppress.
export TSAN_OPTIONS="log_path=$reports/race ignore_noninstrumented_modules=1 second_deadlock_stack=1"
# QProcess starts a program by a clone that shares the test's memory until
# the exec, which this runtime takes for a fork of the test: the test's next
# thread would end it.
TSAN_OPTIONS+=" die_after_fork=0"
# GCC 12's ThreadSanitizer expects the program's memory in fixed address
# ranges, which a kernel's high-entropy address randomisation (vm.mmap_rnd_bits
# above 28) can miss ("unexpected memory mapping"); without randomisation it
# never does. Where the sandbox refuses that, it runs as is.
arch=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    arch=(setarch "$(uname -m)" -R)
fi
status=0
regex="^($(IFS='|'; echo "${tests[*]}")|web_browser)\$"
(cd build-tsan && "${arch[@]}" ctest --output-on-failure -j "$(nproc)" -R "$regex") || status=$?
if compgen -G "$reports/race*" >/dev/null; then
    cat "$reports"/race*
    echo "run-tsan: ThreadSanitizer reported the races above" >&2
    status=1
fi
exit "$status"
