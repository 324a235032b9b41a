#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the database tests.
#
#   eval "$(bash scripts/pg-test-cluster.sh start)"
#       creates the cluster in a temporary folder, starts it on a unix socket
#       in that folder and on 127.0.0.1 at a free port, creates a database and
#       a role with a password, and prints export lines for
#       ZELMORA_TEST_PG       (Provider=PostgreSQL, through the unix socket)
#       ZELMORA_TEST_PG_ODBC  (Provider=MSDASQL with the PostgreSQL Unicode driver, over TCP)
#       ZELMORA_TEST_PG_DIR   (the folder, for stop)
#   bash scripts/pg-test-cluster.sh stop "$ZELMORA_TEST_PG_DIR"
#       stops the cluster and removes the folder.
#
# Runs as any user; as root the cluster belongs to "postgres" (or "nobody").
set -euo pipefail

find_bindir() {
    if [[ -n ${PG_BINDIR:-} ]]; then
        echo "$PG_BINDIR"
        return
    fi
    local dir
    dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    if [[ -z $dir ]] && command -v pg_config >/dev/null; then
        dir=$(pg_config --bindir)
    fi
    [[ -x $dir/initdb ]] || { echo "pg-test-cluster: initdb not found (install postgresql)" >&2; exit 1; }
    echo "$dir"
}

# Runs a command as the cluster's owner.
as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u "$OWNER" -- "$@"
    else
        "$@"
    fi
}

port_is_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
    local bindir dir port password
    bindir=$(find_bindir)
    OWNER=$(id -un)
    if [[ $(id -u) -eq 0 ]]; then
        OWNER=nobody
        id postgres >/dev/null 2>&1 && OWNER=postgres
    fi
    dir=$(mktemp -d "${TMPDIR:-/tmp}/zelmora-pg.XXXXXX")
    # A start that fails half-way leaves nothing running and nothing behind.
    trap 'as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
    chmod 755 "$dir"
    mkdir "$dir/data" "$dir/sock"
    [[ $(id -u) -eq 0 ]] && chown -R "$OWNER" "$dir"

    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    printf '%s\n' "$password" >"$dir/pwfile"
    [[ $(id -u) -eq 0 ]] && chown "$OWNER" "$dir/pwfile"
    as_owner "$bindir/initdb" -D "$dir/data" -U zelmora_admin --pwfile="$dir/pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; exit 1; }

    local tries=0
    while :; do
        port=$((20000 + RANDOM % 20000))
        if port_is_free "$port"; then
            if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
                -o "-p $port -k $dir/sock -c listen_addresses=127.0.0.1" start >/dev/null 2>&1; then
                break
            fi
        fi
        tries=$((tries + 1))
        if ((tries >= 10)); then
            cat "$dir/server.log" >&2 || true
            echo "pg-test-cluster: could not start the server" >&2
            exit 1
        fi
    done
    echo "$port" >"$dir/port"

    PGPASSWORD=$password "$bindir/psql" -X -q -h "$dir/sock" -p "$port" -U zelmora_admin -d postgres \
        -v ON_ERROR_STOP=1 >/dev/null <<SQL
CREATE ROLE zelmora_test LOGIN PASSWORD '$password';
CREATE DATABASE zelmora_test OWNER zelmora_test ENCODING 'UTF8' TEMPLATE template0;
-- A store of a chain that keeps its sales on the server, beside the central database.
CREATE DATABASE zelmora_test_store OWNER zelmora_test ENCODING 'UTF8' TEMPLATE template0;
SQL

    trap - EXIT
    cat <<ENV
export ZELMORA_TEST_PG_DIR='$dir'
export ZELMORA_TEST_PG='Provider=PostgreSQL;Server=$dir/sock;Port=$port;Database=zelmora_test;User ID=zelmora_test;Password=$password'
export ZELMORA_TEST_PG_ODBC='Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=zelmora_test;Uid=zelmora_test;Pwd=$password'
ENV
}

stop() {
    local dir=${1:-}
    [[ -n $dir && -d $dir/data ]] || { echo "pg-test-cluster: no cluster at '$dir'" >&2; exit 1; }
    local bindir
    bindir=$(find_bindir)
    OWNER=$(stat -c %U "$dir/data")
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

case ${1:-} in
start) start ;;
stop) stop "${2:-}" ;;
*)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
