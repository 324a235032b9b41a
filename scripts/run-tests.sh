#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build

# The database tests run their server cases against a throwaway PostgreSQL
# cluster, natively and through ODBC; without one they skip those cases.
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

cd build
ctest --output-on-failure -j "$(nproc)"
