#!/usr/bin/env bash
# Writes every report's CSV, receipt text and ESC/POS bytes on the demo database
# (seed 1) into a folder, under each calendar setting, so that two builds can be
# compared byte for byte while code is reshaped:
#
#   bash scripts/compare-reports.sh build /tmp/before     # on the old commit
#   bash scripts/compare-reports.sh build /tmp/after      # on the new one
#   diff -r /tmp/before /tmp/after
#
# With ZELMORA_TEST_PG set (scripts/pg-test-cluster.sh) the demo database is
# also copied into that PostgreSQL database and every report written from it
# under pg/; this needs the sqlite3 and psql command-line programs. The clock is
# pinned with faketime, so that print times match.
set -euo pipefail
BUILD=$(realpath "${1:?usage: compare-reports.sh BUILD_DIR OUT_DIR}")
OUT=${2:?usage: compare-reports.sh BUILD_DIR OUT_DIR}
REPORT=$BUILD/cli/zelmora-report
[[ -x $REPORT ]] || { echo "compare-reports: $REPORT not built" >&2; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZELMORA_SETTINGS=$work/settings.ini
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

DB=$work/demo.db
"$REPORT" demo-db "$DB" --seed 1 >/dev/null

# Writes one settings file per calendar setting, in the store's code page.
write_ini() { # NAME CALENDAR DATESEP AMTFMT
    printf '[PARAM]\r\nCustName=Zelmora 示範店\r\nCalendar=%s\r\nDateSep=%s\r\nAmtFmt=%s\r\n' "$2" "$3" "$4" \
        | iconv -f UTF-8 -t BIG5 >"$work/$1.ini"
}
write_ini ymd YYYY/MM/DD / '#,##0'
write_ini roc CC/MM/DD / '#,##0'
write_ini yy YY/MM/DD . 'General Number'

# One report into NAME.csv, NAME.txt, NAME.escpos and NAME.status (exit status
# and standard error, so that a refusal or a failure is compared too).
run() { # DEST CONN INI NAME ARGS...
    local dest=$1 conn=$2 ini=$3 name=$4
    shift 4
    local status=0 csv=(--csv "$dest/$name.csv")
    [[ $1 == shift ]] && csv=() # the shift report has no table rows
    faketime '2024-06-01 09:30:00' "$REPORT" --db "$conn" --ini "$work/$ini.ini" "$@" "${csv[@]}" \
        --text "$dest/$name.txt" --print "escpos:file:$dest/$name.escpos" \
        >"$dest/$name.stdout" 2>"$dest/$name.stderr" || status=$?
    echo "$status" >"$dest/$name.status"
}

all_reports() { # DEST CONN
    local dest=$1 conn=$2 ini
    mkdir -p "$dest"
    for ini in ymd roc yy; do
        for d in 2024/02/01 2024/03/15 2024/05/30 2024/05/31 2024/06/01; do
            run "$dest" "$conn" $ini "$ini-daily-${d//\//}" daily --date "$d"
        done
        for s in 1 2 3 9; do
            run "$dest" "$conn" $ini "$ini-shift-20240531-$s" shift --date 2024/05/31 --shift $s
            run "$dest" "$conn" $ini "$ini-shift-20240315-$s" shift --date 2024/03/15 --shift $s
        done
        for kind in f h p; do
            run "$dest" "$conn" $ini "$ini-monthly-$kind-may" monthly-$kind --from 2024/05/01 --to 2024/05/31
            run "$dest" "$conn" $ini "$ini-monthly-$kind-all" monthly-$kind --from 2024/01/20 --to 2024/06/05
        done
    done
}

all_reports "$OUT/sqlite" "$DB"

if [[ -n ${ZELMORA_TEST_PG:-} ]]; then
    field() { sed -n "s/.*[;]$1=\([^;]*\).*/\1/p" <<<";$ZELMORA_TEST_PG"; }
    export PGHOST=$(field Server) PGPORT=$(field Port) PGDATABASE=$(field Database)
    export PGUSER=$(field 'User ID') PGPASSWORD=$(field Password)
    tables=$(sqlite3 "$DB" "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")
    {
        echo "DROP TABLE IF EXISTS ${tables//$'\n'/, } CASCADE;"
        echo "CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
        # The schema as the program creates it, then the rows as CSV.
        sqlite3 "$DB" "SELECT sql || ';' FROM sqlite_master WHERE type IN ('table','index') AND sql IS NOT NULL"
    } | psql -X -q -v ON_ERROR_STOP=1 >/dev/null
    for t in $tables; do
        sqlite3 -csv -header "$DB" "SELECT * FROM $t" >"$work/$t.csv"
        psql -X -q -v ON_ERROR_STOP=1 -c "\\copy $t FROM '$work/$t.csv' WITH (FORMAT csv, HEADER true)" >/dev/null
    done
    all_reports "$OUT/pg" "$ZELMORA_TEST_PG"
fi
echo "compare-reports: wrote $(find "$OUT" -type f | wc -l) files into $OUT"
